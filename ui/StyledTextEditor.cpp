/*
 * Mirrors a StyledTextField into a QTextEdit and back. The field holds the text, the style runs,
 * the line alignments and the selection. The helpers turn runs into character formats and line
 * alignments into paragraph formats. bindStyled redraws the whole widget on each field signal and
 * sends typing back to the field through takeTypedText. A shared pushing flag stops each direction
 * from echoing the other. The style commands at the end change only the field, whose signals then
 * redraw the widget.
 */
#include "ui/StyledTextEditor.h"

#include "controls/StyledTextField.h"
#include "ui/Bindings.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <memory>

namespace qlm::ui {

namespace {

// Turns a field style into a character format. An empty font name leaves the family unset, so the
// widget's own family shows.
QTextCharFormat charFormat(const TextStyle &style)
{
    QTextCharFormat f;
    if (!style.font.isEmpty())
        f.setFontFamilies({style.font});
    f.setFontPointSize(style.size);
    f.setForeground(style.color);
    f.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(style.italic);
    f.setFontUnderline(style.underline);
    return f;
}

// Maps the field's line alignment codes to Qt's. Any value other than centre or right gives left,
// 0 and 1 included.
Qt::Alignment blockAlignment(int value)
{
    switch (value) {
    case StyledTextField::AlignCenter:
        return Qt::AlignHCenter;
    case StyledTextField::AlignRight:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

// Gives the widget's text between from and to the field's styles.
void showStyles(const StyledTextField &field, QTextDocument &doc, int from, int to, bool joinPrevious)
{
    // Each run lasts until the next run's start, and the last one until the end of the text. With
    // runs at 0, 5 and 10, from 3 to 8, and runIndexAt(3) giving 0: run 0 styles 3 to 5, run 1
    // styles 5 to 8, and run 2 ends the loop because 10 is not below 8.
    const QList<StyleRun> &runs = field.styleRuns();
    const int size = doc.characterCount() - 1; // without the document's closing paragraph mark
    to = std::min(to, size);
    QTextCursor c(&doc);
    // Joining the previous edit block puts the restyling in the same undo step as the typing that
    // caused it.
    if (joinPrevious)
        c.joinPreviousEditBlock();
    else
        c.beginEditBlock();
    for (int i = field.runIndexAt(from); i < runs.size() && runs.at(i).start < to; ++i) {
        const int start = std::max(from, runs.at(i).start);
        const int end = std::min(to, i + 1 < runs.size() ? runs.at(i + 1).start : size);
        if (start >= end)
            continue;
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        c.setCharFormat(charFormat(runs.at(i).style));
    }
    c.endEditBlock();
}

bool showsStyle(const QTextCharFormat &shown, const QTextCharFormat &wanted)
{
    // Alignment is not compared here; showAlignments deals with it per block.
    return shown.fontWeight() == wanted.fontWeight() && shown.fontItalic() == wanted.fontItalic() &&
           shown.fontUnderline() == wanted.fontUnderline() && shown.fontPointSize() == wanted.fontPointSize() &&
           shown.foreground() == wanted.foreground() && shown.fontFamilies() == wanted.fontFamilies();
}

// Whether the widget's text between from and to already looks as the field says.
bool showsStyles(const StyledTextField &field, QTextDocument &doc, int from, int to)
{
    QTextCursor c(&doc);
    for (int p = from; p < to; ++p) {
        // A cursor's charFormat is that of the character before it, so position p + 1 reads the
        // character at p.
        c.setPosition(p + 1);
        if (!showsStyle(c.charFormat(), charFormat(field.styleAt(p))))
            return false;
    }
    return true;
}

// The style the field gives typing at its selection, for the widget to type in.
void typeInFieldStyle(const StyledTextField &field, QTextEdit &edit)
{
    if (edit.textCursor().hasSelection())
        return; // the widget would restyle the selection itself
    // With a selection, typing replaces it and takes the style of its first character. With a bare
    // caret it takes the style of the character before it, clamped to 0. A caret at 4 types in the
    // style at 3.
    const int from = field.selLength() > 0 ? field.selStart() : std::max(0, field.selStart() - 1);
    edit.setCurrentCharFormat(charFormat(field.styleAt(from)));
}

void showAlignments(const StyledTextField &field, QTextDocument &doc)
{
    int line = 0;
    // Block n of the document is line n of the field.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next(), ++line) {
        const Qt::Alignment wanted = blockAlignment(field.alignment(line));
        // Only the horizontal bits are compared, and a block that already matches is left
        // untouched.
        if ((b.blockFormat().alignment() & Qt::AlignHorizontal_Mask) == wanted)
            continue;
        QTextCursor c(b);
        QTextBlockFormat f = b.blockFormat();
        f.setAlignment(wanted);
        c.setBlockFormat(f);
    }
}

} // namespace

void bindStyled(StyledTextField &field, QTextEdit &edit)
{
    // Pasted rich text arrives as plain text, so no style reaches the widget except from the
    // field.
    edit.setAcceptRichText(false);
    bindCommon(field, edit);
    watchFocus(field, edit);
    // Shared by show, the widget's textChanged handler and followSelection. It is set while one
    // side writes the other, so the signals that writing raises are ignored.
    auto pushing = std::make_shared<bool>(false);

    // The whole field again. What the field changes itself is not for the
    // widget's undo: undoing it there would part the two.
    const auto show = [&field, &edit, pushing] {
        if (*pushing)
            return;
        *pushing = true;
        QTextDocument &doc = *edit.document();
        const QString text = toWidgetText(field.text());
        // The text is replaced only when it differs, so a style or alignment change leaves the
        // widget's text as it is.
        if (edit.toPlainText() != text)
            edit.setPlainText(text);
        doc.setUndoRedoEnabled(false);
        showStyles(field, doc, 0, int(text.size()), false);
        showAlignments(field, doc);
        doc.setUndoRedoEnabled(true);
        // The new text of a style comes from the field, never from the widget's caret.
        const int caret = std::min(field.selStart(), int(text.size()));
        QTextCursor c = edit.textCursor();
        c.setPosition(caret);
        c.setPosition(std::min(caret + field.selLength(), int(text.size())), QTextCursor::KeepAnchor);
        edit.setTextCursor(c);
        typeInFieldStyle(field, edit);
        *pushing = false;
    };
    show();
    QObject::connect(&field, &TextField::textChanged, &edit, show);
    QObject::connect(&field, &StyledTextField::stylesChanged, &edit, show);
    QObject::connect(&field, &StyledTextField::alignmentChanged, &edit, show);

    QObject::connect(&edit, &QTextEdit::textChanged, &field, [&field, &edit, pushing] {
        if (*pushing)
            return;
        *pushing = true;
        // takeTypedText gets the widget's whole text and caret. When something changed, span gives
        // the start and length of the new text.
        const TypedSpan span = takeTypedText(field, edit.toPlainText(), edit.textCursor().position());
        if (span.changed) {
            // The widget types in the field's style; where it took another one
            // (over a selection), the field's rule decides.
            QTextDocument &doc = *edit.document();
            // The new text is restyled only where its shown formats differ from the field's
            // styles.
            if (span.length > 0 && !showsStyles(field, doc, span.start, span.start + span.length))
                showStyles(field, doc, span.start, span.start + span.length, true);
            showAlignments(field, doc);
            const QTextCursor c = edit.textCursor();
            // The field takes the widget's selection as it is after the edit.
            field.setSelection(c.selectionStart(), c.selectionEnd() - c.selectionStart());
        }
        *pushing = false;
    });
    followSelection(field, edit, pushing);
    // Each caret move sets the typing format again, so the next character takes the field's style
    // at the caret.
    QObject::connect(&edit, &QTextEdit::cursorPositionChanged, &field, [&field, &edit] { typeInFieldStyle(field, edit); });

    const auto showState = [&field, &edit] { edit.setReadOnly(field.readOnly()); };
    showState();
    // Read-only is read again on every change the field announces.
    QObject::connect(&field, &Control::changed, &edit, showState);
}

void toggleStyle(StyledTextField &field, StyleCommand command)
{
    switch (command) {
    case StyleCommand::Bold:
        field.toggleSelectionStyle(&TextStyle::bold);
        break;
    case StyleCommand::Italic:
        field.toggleSelectionStyle(&TextStyle::italic);
        break;
    case StyleCommand::Underline:
        field.toggleSelectionStyle(&TextStyle::underline);
        break;
    }
}

void setFont(StyledTextField &field, const QString &family)
{
    field.changeSelectionStyle([&family](TextStyle &s) { s.font = family; });
}

void setSize(StyledTextField &field, int points)
{
    // Sizes of zero or less are ignored, as are invalid colours below; an empty font family is
    // accepted.
    if (points > 0)
        field.changeSelectionStyle([points](TextStyle &s) { s.size = points; });
}

void setColor(StyledTextField &field, const QColor &color)
{
    if (color.isValid())
        field.changeSelectionStyle([&color](TextStyle &s) { s.color = color; });
}

void setAlignment(StyledTextField &field, int value) { field.setSelectionAlignment(value); }

} // namespace qlm::ui
