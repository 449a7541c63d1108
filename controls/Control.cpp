/*
 * Implements the setters of the display-free control models. Each setter returns without a signal
 * when the value is unchanged; otherwise it stores the value and emits its own signal, changed, or
 * both. TextField also keeps the selection inside the text and counts each text change in a
 * revision number that views compare against.
 */
#include "controls/Control.h"

#include <QStringList>
#include <algorithm>

namespace qlm {

Control::Control(const QString &name, QObject *parent) : QObject(parent) { setObjectName(name); }

void Control::setEnabled(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    emit enabledChanged(on);
    emit changed();
}

void Control::setVisible(bool on)
{
    if (m_visible == on)
        return;
    m_visible = on;
    emit visibleChanged(on);
    emit changed();
}

void TextField::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    // The revision rises only when the text really differs, since an equal text returns above.
    ++m_revision;
    // The selection shrinks to fit the new text. Start 3 and length 2 on "hello" become start 2
    // and length 0 after setText("ab").
    m_selStart = std::min<int>(m_selStart, m_text.size());
    m_selLength = std::min<int>(m_selLength, m_text.size() - m_selStart);
    emit textChanged();
    emit changed();
}

void TextField::appendText(const QString &text)
{
    // An empty piece changes nothing: no revision step and no signal.
    if (text.isEmpty())
        return;
    m_text.append(text);
    ++m_revision;
    emit textAppended(text);
    emit textChanged();
    emit changed();
}

void TextField::setSelection(int start, int length)
{
    start = std::clamp<int>(start, 0, m_text.size());
    // The length is clamped after the start, so start plus length never passes the end.
    length = std::clamp<int>(length, 0, m_text.size() - start);
    if (start == m_selStart && length == m_selLength)
        return;
    m_selStart = start;
    m_selLength = length;
    emit selectionChanged();
    emit changed();
}

void TextField::replaceSelection(const QString &text)
{
    QString t = m_text;
    t.replace(m_selStart, m_selLength, text);
    // The caret is computed from the old selection start before setText can clamp it. If the new
    // text equals the old one, setText does nothing, but the caret still moves.
    const int caret = m_selStart + text.size();
    setText(t);
    setSelection(caret, 0);
}

void TextField::setBackgroundColor(const QColor &c)
{
    if (m_background == c)
        return;
    m_background = c;
    emit changed();
}

void TextField::setTextColor(const QColor &c)
{
    if (m_textColor == c)
        return;
    m_textColor = c;
    emit changed();
}

void TextField::setReadOnly(bool on)
{
    if (m_readOnly == on)
        return;
    m_readOnly = on;
    emit changed();
}

void TextField::setFocus(bool on)
{
    if (m_focus == on)
        return;
    m_focus = on;
    // Focus raises focusChanged only, not changed.
    emit focusChanged(on);
}

void StaticText::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit changed();
}

void StaticText::setTextColor(const QColor &c)
{
    if (m_textColor == c)
        return;
    m_textColor = c;
    emit changed();
}

CheckBox::CheckBox(const QString &name, const QString &caption, QObject *parent)
    : Control(name, parent), m_caption(caption)
{
}

void CheckBox::setCaption(const QString &c)
{
    if (m_caption == c)
        return;
    m_caption = c;
    emit changed();
}

void CheckBox::setValue(bool on)
{
    if (m_value == on)
        return;
    m_value = on;
    emit changed();
    // action comes after changed, so a handler already sees the new value shown.
    emit action();
}

PushButton::PushButton(const QString &name, const QString &caption, QObject *parent)
    : Control(name, parent), m_caption(caption)
{
}

void PushButton::setCaption(const QString &c)
{
    if (m_caption == c)
        return;
    m_caption = c;
    emit changed();
}

void PushButton::push()
{
    if (enabled())
        emit action();
}

void ProgressBar::setValue(int v)
{
    if (m_value == v)
        return;
    m_value = v;
    emit changed();
}

void ProgressBar::setMaximum(int m)
{
    if (m_maximum == m)
        return;
    m_maximum = m;
    emit changed();
}

TabPanel::TabPanel(const QString &name, const QStringList &captions, QObject *parent)
    : Control(name, parent), m_captions(captions)
{
}

void TabPanel::setValue(int page)
{
    // Pages outside the captions are ignored; change follows changed only on a real page change.
    if (page == m_value || page < 0 || page >= m_captions.size())
        return;
    m_value = page;
    emit changed();
    emit change();
}

} // namespace qlm
