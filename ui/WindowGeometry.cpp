/*
 * Keeps a top-level widget and a WindowModel in step through a follower object parented to the
 * widget, so it is deleted with it. The follower applies the model when created and on
 * geometryChanged. Its event filter copies each resize and move of the visible widget back into
 * the model.
 */
#include "ui/WindowGeometry.h"

#include "controls/WindowModel.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace qlm::ui {

namespace {

class GeometryFollower : public QObject {
public:
    GeometryFollower(QWidget &window, WindowModel &model) : QObject(&window), m_window(window), m_model(&model)
    {
        show();
        window.installEventFilter(this);
        connect(&model, &WindowModel::geometryChanged, this, &GeometryFollower::show);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // Events raised while show() applies the model are not written back. Once the model is
        // destroyed, nothing is written.
        if (!m_model || m_showing)
            return false;
        if (event->type() == QEvent::Resize && m_window.isVisible()) {
            m_model->width = m_window.width();
            m_model->height = m_window.height();
        } else if (event->type() == QEvent::Move && m_window.isVisible()) {
            m_model->left = m_window.x();
            m_model->top = m_window.y();
        }
        return false;
    }

private:
    void show()
    {
        if (!m_model)
            return;
        m_showing = true;
        m_window.setMinimumSize(qMax(0, m_model->minWidth), qMax(0, m_model->minHeight));
        // A zero width or height keeps the widget's size. A position of (0,0) counts as none, so
        // the widget is not moved.
        if (m_model->width > 0 && m_model->height > 0)
            m_window.resize(m_model->width, m_model->height);
        if (m_model->left > 0 || m_model->top > 0)
            m_window.move(m_model->left, m_model->top);
        m_showing = false;
    }

    QWidget &m_window;
    QPointer<WindowModel> m_model;
    bool m_showing = false;
};

} // namespace

void followGeometry(QWidget &window, WindowModel &model) { new GeometryFollower(window, model); }

} // namespace qlm::ui
