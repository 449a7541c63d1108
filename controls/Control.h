#pragma once

#include <QColor>
#include <QObject>
#include <QString>

namespace qlm {

// Base of every toolkit-neutral control model. A view binds a widget to the
// model; the model holds the state and raises the events, so documents and
// dialogs work (and are tested) without a display.
class Control : public QObject {
    Q_OBJECT
public:
    explicit Control(const QString &name = {}, QObject *parent = nullptr);

    QString name() const { return objectName(); }

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);

    bool visible() const { return m_visible; }
    void setVisible(bool on);

signals:
    // Any change of state a view has to show.
    void changed();
    void enabledChanged(bool enabled);
    void visibleChanged(bool visible);

private:
    bool m_enabled = true;
    bool m_visible = true;
};

// A single-line or multi-line plain text field.
class TextField : public Control {
    Q_OBJECT
public:
    using Control::Control;

    const QString &text() const { return m_text; }
    // Programmatic changes raise textChanged too, as typing would.
    void setText(const QString &text);
    // Adds text at the end without copying what is there (a growing log).
    // Raises textAppended with the piece, then textChanged.
    void appendText(const QString &text);
    // Goes up by one with every change of the text, so a view that knows
    // which text it shows can tell an append to exactly that text.
    quint64 textRevision() const { return m_revision; }

    int selStart() const { return m_selStart; }
    int selLength() const { return m_selLength; }
    QString selText() const { return m_text.mid(m_selStart, m_selLength); }
    // Clamped to the text.
    void setSelection(int start, int length);
    // Replaces the selection and leaves the caret after the new text.
    void replaceSelection(const QString &text);

    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &c);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &c);

    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on);

    bool hasFocus() const { return m_focus; }
    void setFocus(bool on = true);

signals:
    void textChanged();
    // The text grew by piece at its end and nothing else changed; a view
    // that showed the text before can add the piece alone.
    void textAppended(const QString &piece);
    void selectionChanged();
    void focusChanged(bool focus);

private:
    QString m_text;
    quint64 m_revision = 0;
    int m_selStart = 0;
    int m_selLength = 0;
    QColor m_background = Qt::white;
    QColor m_textColor = Qt::black;
    bool m_readOnly = false;
    bool m_focus = false;
};

class StaticText : public Control {
    Q_OBJECT
public:
    using Control::Control;
    const QString &text() const { return m_text; }
    void setText(const QString &text);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &c);

private:
    QString m_text;
    QColor m_textColor = Qt::black;
};

class CheckBox : public Control {
    Q_OBJECT
public:
    explicit CheckBox(const QString &name = {}, const QString &caption = {}, QObject *parent = nullptr);
    const QString &caption() const { return m_caption; }
    void setCaption(const QString &c);
    bool value() const { return m_value; }
    // Setting a new value raises action, as a click does.
    void setValue(bool on);
    void click() { setValue(!m_value); }

signals:
    void action();

private:
    QString m_caption;
    bool m_value = false;
};

// A radio button; the owner keeps the buttons of a group exclusive.
class RadioButton : public CheckBox {
    Q_OBJECT
public:
    using CheckBox::CheckBox;
};

class PushButton : public Control {
    Q_OBJECT
public:
    explicit PushButton(const QString &name = {}, const QString &caption = {}, QObject *parent = nullptr);
    const QString &caption() const { return m_caption; }
    void setCaption(const QString &c);
    // Does nothing while disabled, as a greyed button would.
    void push();

signals:
    void action();

private:
    QString m_caption;
};

class ProgressBar : public Control {
    Q_OBJECT
public:
    using Control::Control;
    int value() const { return m_value; }
    void setValue(int v);
    int maximum() const { return m_maximum; }
    void setMaximum(int m);

private:
    int m_value = 0;
    int m_maximum = 100;
};

class TabPanel : public Control {
    Q_OBJECT
public:
    explicit TabPanel(const QString &name = {}, const QStringList &captions = {}, QObject *parent = nullptr);
    const QStringList &captions() const { return m_captions; }
    int value() const { return m_value; }
    // Raises change when the page really changes; out-of-range pages are ignored.
    void setValue(int page);

signals:
    void change();

private:
    QStringList m_captions;
    int m_value = 0;
};

} // namespace qlm
