/*
 * Builds the preview page's widgets and binds each one to its control on the Dlg_Mail document, so
 * the document drives what they show and clicks go back to it. The recipient step buttons, the
 * step number, the wrap check box and a browser button with a popup menu sit in a row above the
 * text preview. AddressWatcher filters mouse events on the preview's viewport, turns the pointer
 * into a character position and hands it to the document, which decides whether an address is
 * there. The browser menu is rebuilt whole each time its Menu model changes.
 */
#include "ui/PreviewPage.h"

#include "document/Dlg_Mail.h"
#include "ui/Bindings.h"
#include "ui/StyledTextEditor.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace qlm::ui {

namespace {

// The character under the mouse goes to the document, which selects the
// address there; a click on one opens it instead of placing the caret.
class AddressWatcher : public QObject {
public:
    AddressWatcher(Dlg_Mail &doc, QTextEdit &edit) : QObject(&edit), m_doc(&doc), m_edit(edit)
    {
        // Tracking delivers moves with no button held, which the hover check depends on.
        edit.viewport()->setMouseTracking(true);
        edit.viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // Other events, and every event once the document is gone, pass through untouched.
        if (!m_doc || (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress))
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int position = characterAt(mouse->position().toPoint());
        if (event->type() == QEvent::MouseMove) {
            if (mouse->buttons() != Qt::NoButton)
                return false; // the user is selecting
            m_doc->ED_preview_MouseMove(position);
            // The hand cursor shows while the document reports that the last move landed on a
            // valid address.
            m_edit.viewport()->setCursor(m_doc->URL_wasValid ? Qt::PointingHandCursor : Qt::IBeamCursor);
            return false;
        }
        // Returning true swallows the press so the caret stays put; this happens only for the left
        // button and only when the document says it opened an address.
        return mouse->button() == Qt::LeftButton && m_doc->ED_preview_MouseDown(position);
    }

private:
    int characterAt(const QPoint &viewportPoint) const
    {
        // The layout works in document coordinates, so the scroll offsets are added to the
        // viewport point; with ExactHit, hitTest gives -1 when no character is under it.
        const QPoint p(viewportPoint.x() + m_edit.horizontalScrollBar()->value(),
                       viewportPoint.y() + m_edit.verticalScrollBar()->value());
        return m_edit.document()->documentLayout()->hitTest(p, Qt::ExactHit);
    }

    QPointer<Dlg_Mail> m_doc;
    QTextEdit &m_edit;
};

QToolButton *stepButton(PushButton &model, Qt::ArrowType arrow, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    bindCommon(model, *b);
    b->setArrowType(arrow);
    b->setToolTip(model.caption());
    b->setAccessibleName(model.caption() + QStringLiteral(" destinatario"));
    b->setAutoRaise(true);
    // The model is also the connection's context, so the captured reference is never used after
    // the model is destroyed.
    QObject::connect(b, &QToolButton::clicked, &model, [&model] { model.push(); });
    return b;
}

// The browser menu as the model lists it; its visible entries only.
void fillBrowserMenu(QMenu &menu, Menu &model)
{
    // Clearing first drops the old actions; the index passed to choose stays the model's own,
    // hidden items counted, so skipping entries does not shift it.
    menu.clear();
    for (int i = 0; i < model.count(); ++i) {
        const MenuItem &item = model.item(i);
        if (!item.visible)
            continue;
        if (item.text == QLatin1String("-")) {
            menu.addSeparator();
            continue;
        }
        QAction *a = menu.addAction(item.text);
        a->setEnabled(item.enabled);
        QObject::connect(a, &QAction::triggered, &model, [&model, i] { model.choose(i); });
    }
}

} // namespace

QWidget *buildPreviewPage(Dlg_Mail &d, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);

    auto *back = stepButton(d.backButton, Qt::LeftArrow, page);
    auto *forward = stepButton(d.forwardButton, Qt::RightArrow, page);
    auto *step = new QLabel(page);
    bind(d.CurrentStep, *step);
    step->setAccessibleName(QStringLiteral("Numero del destinatario"));
    // Six digits' width keeps the label from resizing as the number grows.
    step->setMinimumWidth(step->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
    step->setAlignment(Qt::AlignCenter);

    auto *wrap = new QCheckBox(page);
    bind(d.CB_72Chars, *wrap);
    wrap->setToolTip(QStringLiteral(
        "Vedi l’anteprima del tuo documento di email con l’abbreviatura delle righe a 72 caratteri"));

    auto *browser = new QToolButton(page);
    bindCommon(d.PreviewBrowserButton, *browser);
    browser->setText(d.PreviewBrowserButton.caption());
    browser->setAccessibleName(d.PreviewBrowserButton.caption());
    browser->setIcon(QIcon::fromTheme(QStringLiteral("internet-web-browser")));
    browser->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    browser->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(browser);
    menu->setObjectName(d.CM_PreviewInBrowser.objectName());
    menu->setAccessibleName(QStringLiteral("Apri nel browser"));
    fillBrowserMenu(*menu, d.CM_PreviewInBrowser);
    // With the menu as context, the connection ends when the menu is destroyed.
    QObject::connect(&d.CM_PreviewInBrowser, &Menu::changed, menu,
                     [menu, &d] { fillBrowserMenu(*menu, d.CM_PreviewInBrowser); });
    browser->setMenu(menu);

    auto *top = new QHBoxLayout;
    top->addWidget(back);
    top->addWidget(step);
    top->addWidget(forward);
    top->addStretch();
    top->addWidget(wrap);
    top->addWidget(browser);
    column->addLayout(top);

    auto *preview = new QTextEdit(page);
    bindStyled(d.ED_preview, *preview);
    preview->setAccessibleName(QStringLiteral("Anteprima"));
    // Labels are padded with blanks and lines counted in characters: a
    // fixed-pitch font shows them as meant, until the preferences name one.
    preview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The watcher is parented to the preview's editor, so it is destroyed with it.
    new AddressWatcher(d, *preview);
    // A stretch factor of 1 gives the preview all the spare height.
    column->addWidget(preview, 1);
    return page;
}

} // namespace qlm::ui
