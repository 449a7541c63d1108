#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

// Renaming the optional fields of a document: the check of the new names and
// the rewriting of the merge tags already written.
namespace qlm::TagRenaming {

// Names 1 to 20 of the optional fields; entry 0 is unused.
using Names = std::array<QString, 21>;

// The name that clashes, when one does: a name equal (letter case ignored)
// to a built-in tag's name or to an earlier field's name. When several do,
// the last one found. Names are taken as they stand, blanks included.
std::optional<QString> clash(const Names &names);

// One replacement in a text: `length` characters from `start` become `text`.
struct Edit {
    int start = 0;
    int length = 0;
    QString text;
};

// Where the tags of the old names ("[" + name + "]", found ignoring letter
// case) are to become the tags of the new names, in one pass from the start:
// a tag produced for one field is never found again as another field's old
// tag, so renames that swap or chain names stay right. At one place the
// lowest field number whose tag is there wins. A field whose name did not
// change gives no edit. The edits come in text order and do not overlap.
QList<Edit> edits(const QString &text, const Names &oldNames, const Names &newNames);

// The text with those edits made.
QString rename(const QString &text, const Names &oldNames, const Names &newNames);

} // namespace qlm::TagRenaming
