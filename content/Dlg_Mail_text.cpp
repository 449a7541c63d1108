// The format commands of the body: rewrap, centre, right, justify, and the
// conversion of styled text to plain text.
#include "app/Main.h"
#include "content/TorvaneWrapingLib_v3.h"
#include "controls/Presenter.h"
#include "document/Dlg_Mail.h"

#include <functional>

namespace qlm {

namespace {

namespace Wrap = TorvaneWrapingLib_v3;

// What the wrappers add, drop or turn into one another; every other
// character comes through them unchanged and in order.
bool isLayout(QChar c)
{
    return c == u' ' || c == u'\t' || c == QChar(0xA0) || c == u'\r' || c == u'\n';
}

// Where the command acts: the selection, or the whole body without one.
std::pair<int, int> commandRange(const StyledTextField &body)
{
    if (body.selLength() > 0)
        return {body.selStart(), body.selLength()};
    return {0, int(body.text().size())};
}

// Replaces the range by its wrapped text. The wrappers only move blanks and
// line ends, so each character that stays keeps the style it had; a styled
// body loses none of its styles to a rewrap.
void reflow(Dlg_Mail &d, const std::function<QString(const QString &)> &wrap)
{
    StyledTextField &body = d.ED_Body;
    const auto [start, length] = commandRange(body);
    const QString old = body.text().mid(start, length);
    const QString result = wrap(old);

    QList<TextStyle> styles;
    styles.reserve(result.size());
    TextStyle last = body.styleAt(start);
    int i = 0;
    for (const QChar c : result) {
        if (isLayout(c)) {
            // Blanks take the style of the blanks they stand for, where
            // there were some; added ones that of the text before them.
            if (i < old.size() && isLayout(old.at(i)))
                styles.append(body.styleAt(start + i++));
            else
                styles.append(last);
            continue;
        }
        while (i < old.size() && isLayout(old.at(i)))
            ++i;
        if (i < old.size() && old.at(i) == c)
            last = body.styleAt(start + i++);
        styles.append(last);
    }

    if (result != old) {
        body.replaceText(start, length, result);
        for (int from = 0; from < result.size();) {
            int to = from + 1;
            while (to < result.size() && styles.at(to) == styles.at(from))
                ++to;
            body.setStyle(start + from, to - from, styles.at(from));
            from = to;
        }
    }
    body.setSelection(start, int(result.size()));
}

// The styled format aligns paragraphs instead of moving text.
void align(Dlg_Mail &d, int value)
{
    StyledTextField &body = d.ED_Body;
    if (body.selLength() > 0) {
        body.setSelectionAlignment(value);
        return;
    }
    for (int line = 0; line < body.lineCount(); ++line)
        body.setAlignment(line, value);
}

bool styled(const Dlg_Mail &d) { return d.PopupFormat.listIndex() == Dlg_Mail::FormatStyled; }

void finish(Dlg_Mail &d)
{
    d.DocHasChanged = true;
    d.Interface_EnableAlignmentButtons();
}

} // namespace

void Dlg_Mail::Text_JustifySelectedTextLeft()
{
    if (styled(*this))
        align(*this, StyledTextField::AlignDefault);
    else
        reflow(*this, [](const QString &t) { return Wrap::Text_Hardwrap(t); });
    finish(*this);
}

void Dlg_Mail::Text_JustifySelectedTextCenter()
{
    if (styled(*this))
        align(*this, StyledTextField::AlignCenter);
    else
        reflow(*this, [](const QString &t) { return Wrap::Text_Center(Wrap::Text_Hardwrap(t)); });
    finish(*this);
}

void Dlg_Mail::Text_JustifySelectedTextRight()
{
    if (styled(*this))
        align(*this, StyledTextField::AlignRight);
    else
        reflow(*this, [](const QString &t) { return Wrap::Text_RightJustify(Wrap::Text_Hardwrap(t)); });
    finish(*this);
}

void Dlg_Mail::Text_JustifySelectedText()
{
    Presenter &presenter = m_main.presenter();
    reflow(*this, [&presenter](const QString &t) {
        return Wrap::Text_Justify(Wrap::Text_Hardwrap(t), [&presenter] { return presenter.userCancelled(); });
    });
    finish(*this);
}

void Dlg_Mail::Text_MakePlainText()
{
    Undo_Save(ED_Body);
    TextStyle plain;
    plain.font = m_main.Prefs_CharType;
    if (m_main.Prefs_CharSize > 0)
        plain.size = m_main.Prefs_CharSize;
    // Plain text has no paragraph alignment either: every line goes back to the default.
    ED_Body.setStyledText(ED_Body.text(), {StyleRun{0, plain, {}}});
    ED_Body.setBackgroundColor(Qt::white);
    if (PopupFormat.listIndex() == FormatStyled)
        PopupFormat.setListIndex(FormatPlain);
    Undo_Available = true;
    DocHasChanged = true;
    EnableMenuItems();
}

} // namespace qlm
