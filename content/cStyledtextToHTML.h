#pragma once

#include "controls/Control.h"
#include "controls/StyledTextField.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>

namespace qlm {

// Turns a styled text field into the HTML a styled-text message carries; the
// converter callers use, which hands run lists to StyledTextToHTML::ToHTML.
// One object may convert several fields; each call starts afresh.
class cStyledtextToHTML {
public:
    // The HTML of `source`. `work` is a spare field this overwrites (it may
    // not be `source`); `status` shows the progress; `full` adds head and
    // foot, with `charset` named in the head. Line ends come out as CR.
    QString GenerateHTML(const StyledTextField &source, StyledTextField &work, StaticText &status, bool full,
                         const QString &charset);

    // Not 0: the run-list converter serves every field.
    int Prefs_UseNewStyledTextToHTML = 0;
    // The hyperlink merge in its HTML form; unset leaves the text as it is.
    std::function<QString(const QString &)> HyperlinkMerge;
    // The user's cancel request, polled while addresses are linked.
    std::function<bool()> UserCancelled;

    // ---- The passes, in the order GenerateHTML runs them ----
    // Paragraph alignment tags go into the work field as text.
    void Alignment_Insert(const QString &sourceText, const QList<int> &lineAlignments, StyledTextField &work);
    // Result from the work field's style record.
    void StyleRecord_Convert(const StyledTextField &work, StaticText *status);
    // Bullet lists, definition lists, block quotes and <BR>s.
    QString Blocks_Convert(const QString &html);
    // Plain web and mail addresses become links.
    QString Links_Convert(const QString &html);
    // Closes what is still open at the end of Result.
    void CleanUp_Close();
    QString HTML_Head(const QString &charset, const QColor &background) const;
    static QString HTML_Foot();
    // The part between the first "<-- START -->" and the next, when there is one.
    static QString Marker_Select(const QString &html);

    // ---- State ----
    QString Result;
    StyledTextField *mytempEditField = nullptr;
    bool isBold = false;
    bool isItalic = false;
    bool isUnderline = false;
    bool isFont = false;
    bool isColor = false;
    bool isSize = false;
    bool isType = false;
    bool isBulletList = false;
    bool isDefinition = false;
    bool isBlockQuote = false;
    bool isCenterAlignment = false;
    bool isRightAlignment = false;
    QColor Style_LastColor = QColor(0, 0, 0);
    int Style_LastSize = 0;
    QString Style_LastFont;
    QString Style_LastText;
    QString myRed;
    QString myGreen;
    QString myBlue;

    // SIZE of the style-record converter; empty above 200 points.
    static QString StyleRecord_HTMLSize(int points);

private:
    void closeFont();
    void styleTag(bool want, bool &open, QLatin1String on, QLatin1String off);
    void reset();
};

} // namespace qlm
