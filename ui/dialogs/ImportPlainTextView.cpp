/*
 * Builds the plain-text import dialog: an intro, a large text area, a progress bar with its count,
 * and the Cancel/Import footer. The view filters events on the text area's viewport. A drag
 * carrying local files is accepted and dropped files go to the model's `ED_Text_DropFiles`. Other
 * drags and drops reach the text edit unchanged.
 */
#include "ui/dialogs/ImportPlainTextView.h"

#include "document/Dlg_ImportPlainText.h"
#include "ui/dialogs/ViewKit.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qlm {

namespace {

// Only URLs that name local files count. Null MIME data or remote links give an empty list.
QStringList localFiles(const QMimeData *data)
{
    QStringList files;
    if (data)
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    return files;
}

} // namespace

ImportPlainTextView::ImportPlainTextView(Dlg_ImportPlainText &d, QWidget *parent)
    : DialogView(d, parent, OwnLayout{}), m_model(d)
{
    auto *column = new QVBoxLayout(this);
    auto *intro = ui::bound<QLabel>(d.ST_Text, this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto *text = ui::bound<QPlainTextEdit>(d.ED_Text, this, QStringLiteral("Testo da cui importare"));
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Files dropped here are read into the text, not named in it.
    text->viewport()->installEventFilter(this);
    // Kept so `eventFilter` can recognise events coming from this viewport.
    m_textArea = text->viewport();
    column->addWidget(text, 1);

    auto *progress = new QHBoxLayout;
    progress->addWidget(ui::bound<QProgressBar>(d.ProgressBar1, this, QStringLiteral("Importazione in corso")), 1);
    progress->addWidget(ui::bound<QLabel>(d.ST_Count, this, QStringLiteral("Indirizzi esaminati")));
    column->addLayout(progress);

    column->addLayout(
        ui::footer({}, ui::bound<QPushButton>(d.PB_Cancel, this), ui::bound<QPushButton>(d.PB_Import, this)));
    resize(qMax(d.width, sizeHint().width()), qMax(d.height, sizeHint().height()));
}

bool ImportPlainTextView::eventFilter(QObject *watched, QEvent *event)
{
    // Events from any other watched object go straight to the base filter.
    if (watched == m_textArea) {
        // A drag with no local files is not claimed here, so plain dragged text still drops into
        // the editor normally.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // `QDragEnterEvent` derives from `QDragMoveEvent`, so one cast serves both event
            // types.
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (!localFiles(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            const QStringList files = localFiles(drop->mimeData());
            if (!files.isEmpty()) {
                drop->acceptProposedAction();
                m_model.ED_Text_DropFiles(files);
                // Returning true stops the text edit from also inserting the files' URLs.
                return true;
            }
        }
    }
    return DialogView::eventFilter(watched, event);
}

} // namespace qlm
