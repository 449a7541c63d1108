#pragma once

#include "mime/cMessage.h"

#include <QList>
#include <QString>

// Attachment references in a message's text: the tag a text body names a
// file with, and the names an HTML body quotes.
namespace qlm::Attachments {

// {Archivio:"name"}
QString tag(const QString &fileName);
// Some attachment's name appears quoted ("name") in the text.
bool anyNameQuoted(const QString &text, const QList<cAttachment> &rows);
// Some attachment's tag appears in the text.
bool anyTag(const QString &text, const QList<cAttachment> &rows);
// Every quoted name becomes its quoted "cid:" reference (letter case ignored).
QString replaceNamesWithCIDs(const QString &text, const QList<cAttachment> &rows);
// Every tag becomes a paragraph showing the picture by its content identifier.
QString replaceTagsWithCIDs(const QString &text, const QList<cAttachment> &rows);
// Every tag becomes a paragraph showing the picture by its name.
QString replaceTagsWithNames(const QString &text, const QList<cAttachment> &rows);

} // namespace qlm::Attachments
