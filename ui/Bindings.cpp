/*
 * Binds model controls (text fields, check boxes, popup menus, buttons, labels, progress bars and
 * tab panels) to Qt widgets. bindCommon copies each control's name, enabled state and visibility
 * onto its widget. Each bind then shows the control's value now and again on its change signals,
 * and writes user actions back into the control. In multi-line fields the lambdas share a
 * `pushing` flag, so text or a caret that the binding itself puts into the widget is not read back
 * as typing; a text revision lets a growing log be appended to instead of redrawn. takeTypedText
 * turns the widget's whole new text into one replacement of the span that differs, and the model's
 * "\r" and the widget's "\n" swap one for one.
 */
#include "ui/Bindings.h"

#include "controls/StyledTextField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>

namespace qlm::ui {

namespace {

// Tells a text model when its widget takes or loses the keyboard focus: the
// tag commands insert into the field that has it.
class FocusWatcher : public QObject {
public:
    // The filter is parented to the widget, so it is deleted with it. A QPointer guards against a
    // field that goes first.
    FocusWatcher(TextField &field, QWidget &widget) : QObject(&widget), m_field(&field) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            m_field->setFocus(event->type() == QEvent::FocusIn);
        // Returning false lets the widget still receive its focus events.
        return false;
    }

private:
    QPointer<TextField> m_field;
};

void showVisibility(const Control &control, QWidget &widget)
{
    // A widget the layout has never shown is left to its parent; only one
    // that was hidden on purpose is shown again.
    if (!control.visible())
        widget.hide();
    else if (widget.isHidden() && widget.testAttribute(Qt::WA_WState_ExplicitShowHide))
        widget.show();
}

template <class Edit> void followSelection(TextField &field, Edit &edit, const std::shared_ptr<bool> &pushing)
{
    const auto showSelection = [&field, &edit, pushing] {
        if (*pushing)
            return;
        QTextCursor c = edit.textCursor();
        // A selection that already matches is left alone, so the widget's cursor signals do not
        // loop back into the field.
        if (c.selectionStart() == field.selStart() && c.selectionEnd() == field.selStart() + field.selLength())
            return;
        *pushing = true;
        // The anchor goes to the start and the position to the end, so the widget's caret ends
        // after the selection.
        c.setPosition(field.selStart());
        c.setPosition(field.selStart() + field.selLength(), QTextCursor::KeepAnchor);
        edit.setTextCursor(c);
        *pushing = false;
    };
    QObject::connect(&field, &TextField::selectionChanged, &edit, showSelection);
    const auto takeSelection = [&field, &edit, pushing] {
        if (*pushing)
            return;
        const QTextCursor c = edit.textCursor();
        field.setSelection(c.selectionStart(), c.selectionEnd() - c.selectionStart());
    };
    // Both signals are watched because the caret can move without the selection changing, and the
    // selection can change without the caret moving.
    QObject::connect(&edit, &Edit::cursorPositionChanged, &field, takeSelection);
    QObject::connect(&edit, &Edit::selectionChanged, &field, takeSelection);
}

template <class Edit> void bindMultiLine(TextField &field, Edit &edit)
{
    bindCommon(field, edit);
    watchFocus(field, edit);
    auto pushing = std::make_shared<bool>(false);
    // The revision of the field's text the widget is known to show. Reading
    // the whole text back from the widget costs as much as the text is long,
    // so a log of many thousand lines must not be compared on every line.
    auto shownRevision = std::make_shared<quint64>(field.textRevision() - 1);

    const auto appendToWidget = [&edit, pushing](const QString &widgetPiece) {
        *pushing = true;
        // A growing log is only appended to, so the reader's place and the
        // widget's layout of what is there survive.
        QTextCursor end(edit.document());
        end.movePosition(QTextCursor::End);
        end.insertText(widgetPiece);
        *pushing = false;
    };
    const auto show = [&field, &edit, pushing, shownRevision, appendToWidget] {
        if (*pushing || *shownRevision == field.textRevision())
            return;
        const QString text = toWidgetText(field.text());
        const QString shown = edit.toPlainText();
        if (shown != text) {
            // When the widget shows a prefix of the new text, only the rest is appended. For
            // example, if "a\nb" is shown and the text is "a\nb\nc", "\nc" is inserted at the end.
            // An empty widget is filled with setPlainText.
            if (!shown.isEmpty() && text.startsWith(shown)) {
                appendToWidget(text.mid(shown.size()));
            } else {
                *pushing = true;
                edit.setPlainText(text);
                *pushing = false;
            }
        }
        *shownRevision = field.textRevision();
    };
    show();
    QObject::connect(&field, &TextField::textChanged, &edit, show);
    QObject::connect(&field, &TextField::textAppended, &edit,
                     [&field, pushing, shownRevision, appendToWidget, show](const QString &piece) {
                         if (*pushing)
                             return;
                         // An append is trusted only when the widget was exactly one revision
                         // behind. Otherwise the whole text is compared.
                         if (*shownRevision + 1 != field.textRevision()) {
                             show(); // the widget was behind already
                             return;
                         }
                         appendToWidget(toWidgetText(piece));
                         *shownRevision = field.textRevision();
                     });

    QObject::connect(&edit, &Edit::textChanged, &field, [&field, &edit, pushing] {
        if (*pushing)
            return;
        // The model moves its own caret through the edit; the widget's caret
        // is where the user left it, and it is the one that counts.
        *pushing = true;
        // No caret is passed, so an ambiguous edit is placed by text alone. The selection is read
        // back only when the model actually changed.
        if (takeTypedText(field, edit.toPlainText()).changed) {
            const QTextCursor c = edit.textCursor();
            field.setSelection(c.selectionStart(), c.selectionEnd() - c.selectionStart());
        }
        *pushing = false;
    });
    followSelection(field, edit, pushing);

    // Read-only is reapplied on every change of the control, not only when its text changes.
    const auto showState = [&field, &edit] { edit.setReadOnly(field.readOnly()); };
    showState();
    QObject::connect(&field, &Control::changed, &edit, showState);
}

} // namespace

void watchFocus(TextField &field, QWidget &widget) { widget.installEventFilter(new FocusWatcher(field, widget)); }

void followSelection(TextField &field, QTextEdit &edit, const std::shared_ptr<bool> &busy)
{
    followSelection<QTextEdit>(field, edit, busy);
}

// Example: the field holds "aa" and the widget now holds "aaa" with the caret at 2. Without the
// caret, head becomes 2 and the insertion lands at the end. With it, tail becomes 3 − 2 = 1, head
// stops at 1, and the result is start 1, removed 0, inserted "a".
TypedSpan takeTypedText(TextField &field, const QString &widgetText, int caret)
{
    const QString before = toWidgetText(field.text());
    const QString &after = widgetText;
    if (before == after)
        return {};
    // The span that differs: what the user typed over, and what came instead.
    // Typing "a" after "a" fits either side; the caret says which it was.
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype tail = 0;
    while (tail < shorter && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;
    // The caret decides only when it falls within the common tail; a caret further left than that
    // cannot be where the typing ended.
    const bool caretDecides = caret >= 0 && caret <= after.size() && after.size() - caret <= tail;
    if (caretDecides)
        tail = after.size() - caret;
    qsizetype head = 0;
    // The caret's tail is kept out of the head, so the head and tail spans never overlap.
    while (head < shorter - (caretDecides ? tail : 0) && before.at(head) == after.at(head))
        ++head;
    if (!caretDecides) {
        tail = 0;
        // The tail is limited to what the head left, so it cannot overlap the head either.
        while (tail < shorter - head && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
            ++tail;
    }
    const int start = int(head);
    const int removed = int(before.size() - head - tail);
    const QString inserted = toModelText(after.mid(head, after.size() - head - tail));
    // A styled field gets a ranged replacement, so the runs on either side keep their styles; a
    // plain field is given its whole new text.
    if (auto *styled = qobject_cast<StyledTextField *>(&field)) {
        styled->replaceText(start, removed, inserted);
    } else {
        QString text = field.text();
        text.replace(start, removed, inserted);
        field.setText(text);
    }
    // The returned start and length count model characters. They match widget positions because
    // the line-break swap is one character for one.
    return {start, int(inserted.size()), true};
}

QString toWidgetText(const QString &modelText)
{
    QString t = modelText;
    // One character is swapped for one, so positions are the same in both forms.
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QString toModelText(const QString &widgetText)
{
    QString t = widgetText;
    t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return t;
}

void bindCommon(Control &control, QWidget &widget)
{
    widget.setObjectName(control.name());
    // An accessible name already given to the widget is kept; the control's name is only a
    // fallback.
    if (widget.accessibleName().isEmpty())
        widget.setAccessibleName(control.name());
    const auto show = [&control, &widget] {
        widget.setEnabled(control.enabled());
        showVisibility(control, widget);
    };
    show();
    QObject::connect(&control, &Control::enabledChanged, &widget, show);
    QObject::connect(&control, &Control::visibleChanged, &widget, show);
}

void bind(TextField &field, QLineEdit &edit)
{
    bindCommon(field, edit);
    watchFocus(field, edit);
    auto typing = std::make_shared<bool>(false);
    // Text is set only when it differs, because QLineEdit::setText moves the caret to the end.
    const auto show = [&field, &edit] {
        if (edit.text() != field.text())
            edit.setText(field.text());
        edit.setReadOnly(field.readOnly());
    };
    show();
    QObject::connect(&field, &Control::changed, &edit, show);
    const auto takeSelection = [&field, &edit] {
        if (edit.hasSelectedText())
            field.setSelection(edit.selectionStart(), int(edit.selectedText().size()));
        else
            field.setSelection(edit.cursorPosition(), 0);
    };
    // textEdited is emitted for user edits only, not for setText, so showing the model's text does
    // not write it back.
    QObject::connect(&edit, &QLineEdit::textEdited, &field, [&field, typing, takeSelection](const QString &text) {
        // The caret the model works out for the new text must not move the user's.
        *typing = true;
        field.setText(text);
        takeSelection();
        *typing = false;
    });

    const auto showSelection = [&field, &edit, typing] {
        if (*typing)
            return;
        // Without a selection, QLineEdit's selectionStart is −1, so the caret position is used as
        // the start.
        const int start = edit.hasSelectedText() ? edit.selectionStart() : edit.cursorPosition();
        if (start == field.selStart() && int(edit.selectedText().size()) == field.selLength())
            return;
        if (field.selLength() > 0)
            edit.setSelection(field.selStart(), field.selLength());
        else
            edit.setCursorPosition(field.selStart());
    };
    QObject::connect(&field, &TextField::selectionChanged, &edit, showSelection);
    QObject::connect(&edit, &QLineEdit::cursorPositionChanged, &field, takeSelection);
    QObject::connect(&edit, &QLineEdit::selectionChanged, &field, takeSelection);
}

void bind(TextField &field, QPlainTextEdit &edit) { bindMultiLine(field, edit); }

void bind(TextField &field, QTextEdit &edit)
{
    // Pasted rich text arrives as plain text, which is all this binding reads back.
    edit.setAcceptRichText(false);
    bindMultiLine(field, edit);
}

void bind(CheckBox &box, QCheckBox &check)
{
    bindCommon(box, check);
    if (!box.caption().isEmpty())
        check.setAccessibleName(box.caption());
    const auto show = [&box, &check] {
        if (!box.caption().isEmpty())
            check.setText(box.caption());
        // The check mark is set only when it differs. Programmatic changes never emit clicked, so
        // nothing is written back.
        if (check.isChecked() != box.value())
            check.setChecked(box.value());
    };
    show();
    QObject::connect(&box, &Control::changed, &check, show);
    QObject::connect(&check, &QCheckBox::clicked, &box, [&box](bool on) { box.setValue(on); });
}

void bind(PopupMenu &menu, QComboBox &combo)
{
    bindCommon(menu, combo);
    const auto showItems = [&menu, &combo] {
        // The combo's signals are blocked while it is rebuilt, so clearing and refilling it do not
        // report index changes.
        const QSignalBlocker quiet(combo);
        combo.clear();
        for (int i = 0; i < menu.listCount(); ++i) {
            if (menu.isSeparator(i))
                combo.insertSeparator(i);
            else
                combo.addItem(menu.text(i));
        }
        combo.setCurrentIndex(menu.listIndex());
    };
    const auto showIndex = [&menu, &combo] {
        if (combo.currentIndex() != menu.listIndex()) {
            const QSignalBlocker quiet(combo);
            combo.setCurrentIndex(menu.listIndex());
        }
    };
    showItems();
    QObject::connect(&menu, &PopupMenu::itemsChanged, &combo, showItems);
    QObject::connect(&menu, &Control::changed, &combo, showIndex);
    // activated is emitted only for a user's choice, so the index set from the model is not
    // written back.
    QObject::connect(&combo, &QComboBox::activated, &menu, [&menu](int index) { menu.setListIndex(index); });
}

void bind(PushButton &button, QPushButton &push)
{
    bindCommon(button, push);
    if (!button.caption().isEmpty())
        push.setAccessibleName(button.caption());
    const auto show = [&button, &push] {
        if (!button.caption().isEmpty())
            push.setText(button.caption());
    };
    show();
    QObject::connect(&button, &Control::changed, &push, show);
    QObject::connect(&push, &QPushButton::clicked, &button, [&button] { button.push(); });
}

void bind(StaticText &text, QLabel &label)
{
    bindCommon(text, label);
    label.setTextFormat(Qt::PlainText);
    const auto show = [&text, &label] {
        label.setText(text.text());
        // The label starts from its parent's palette; a black text colour leaves the inherited
        // text colour in place.
        QPalette p = label.parentWidget() ? label.parentWidget()->palette() : QPalette();
        if (text.textColor() != QColor(Qt::black))
            p.setColor(QPalette::WindowText, text.textColor());
        label.setPalette(p);
    };
    show();
    QObject::connect(&text, &Control::changed, &label, show);
}

void bind(ProgressBar &bar, QProgressBar &progress)
{
    bindCommon(bar, progress);
    const auto show = [&bar, &progress] {
        // The maximum is set before the value, so a larger value is not clamped to the old
        // maximum.
        progress.setMaximum(bar.maximum());
        progress.setValue(bar.value());
    };
    show();
    QObject::connect(&bar, &Control::changed, &progress, show);
}

void bind(TabPanel &panel, QTabWidget &tabs)
{
    bindCommon(panel, tabs);
    // Only the tabs that exist in both the widget and the caption list are retitled.
    for (int i = 0; i < tabs.count() && i < panel.captions().size(); ++i)
        tabs.setTabText(i, panel.captions().at(i));
    const auto show = [&panel, &tabs] {
        if (tabs.currentIndex() != panel.value())
            tabs.setCurrentIndex(panel.value());
    };
    show();
    QObject::connect(&panel, &TabPanel::change, &tabs, show);
    // currentChanged also fires when show() sets the page, but setting the panel to its own value
    // again is expected to emit nothing new.
    QObject::connect(&tabs, &QTabWidget::currentChanged, &panel, [&panel](int page) { panel.setValue(page); });
}

} // namespace qlm::ui
