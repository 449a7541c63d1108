#pragma once

#include "controls/Control.h"

namespace qlm {

// Geometry and title shared by document windows and dialogs. A view copies
// these to its widget and reports moves back.
class WindowModel : public QObject {
    Q_OBJECT
public:
    explicit WindowModel(const QString &name = {}, QObject *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);

    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int minWidth = 0;
    int minHeight = 0;

    // Puts this window's centre over the other's (left = parent left +
    // parent width / 2 − own width / 2, top likewise).
    void centreOver(const WindowModel &parent);

    // A control of this window, found by its name.
    template <class T = Control> T *control(const QString &name) const
    {
        return findChild<T *>(name, Qt::FindDirectChildrenOnly);
    }

signals:
    void titleChanged(const QString &title);
    void geometryChanged();

private:
    QString m_title;
};

// Base of the dialog models. The presenter shows a dialog; the dialog's own
// handlers decide when it closes.
class DialogModel : public WindowModel {
    Q_OBJECT
public:
    using WindowModel::WindowModel;

    bool isOpen() const { return m_open; }

    // Called by the presenter when the dialog appears (the dialog's Open event).
    void open();
    // Closes the dialog; a modal presenter returns from showDialog after this.
    void close();

signals:
    void opened();
    void closed();

protected:
    virtual void onOpen() {}

private:
    bool m_open = false;
};

} // namespace qlm
