#include "ui/dialogs/RecipientView.h"

#include "document/Dlg_Recipients.h"
#include "ui/dialogs/ListTable.h"
#include "ui/dialogs/ViewKit.h"

#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace qlm {

namespace {

// Hands the keys typed into a value to the dialog first: it refuses some
// and walks TAB through the values itself.
class ValueDelegate : public QStyledItemDelegate {
public:
    ValueDelegate(Dlg_Recipients &dialog, QObject *parent) : QStyledItemDelegate(parent), m_dialog(&dialog) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor)
            m_open.insert(editor, index);
        return editor;
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        m_open.remove(editor);
        QStyledItemDelegate::destroyEditor(editor, index);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(object);
        if (m_dialog && editor && event->type() == QEvent::KeyPress && m_open.contains(editor)) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const QPersistentModelIndex at = m_open.value(editor);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                const bool shift = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                if (at.isValid())
                    m_dialog->LB_Tags_CellKeyDown(at.row(), at.column(), QLatin1Char('\t'), shift);
                return true;
            }
            // Enter ends the edit and goes no further: the dialog's default
            // button would otherwise read the values before this one is in.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                return true;
            }
            const QString text = key->text();
            if (at.isValid() && text.size() == 1 &&
                m_dialog->LB_Tags_CellKeyDown(at.row(), at.column(), text.at(0), false))
                return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    QPointer<Dlg_Recipients> m_dialog;
    mutable QHash<QWidget *, QPersistentModelIndex> m_open;
};

} // namespace

RecipientView::RecipientView(Dlg_Recipients &d, QWidget *parent) : DialogView(d, parent, OwnLayout{})
{
    auto *column = new QVBoxLayout(this);
    auto *model = new ui::ListTableModel(d.LB_Tags);
    model->setCellStyle([](int, int col, int role) -> QVariant {
        if (role == Qt::FontRole && col == Dlg_Recipients::ColField) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    });
    auto *table = new QTableView(this);
    ui::bindList(d.LB_Tags, *table, model);
    table->setAccessibleName(QStringLiteral("Campi del destinatario"));
    table->setItemDelegate(new ValueDelegate(d, table));
    table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    table->setTabKeyNavigation(false);
    table->horizontalHeader()->setSectionResizeMode(Dlg_Recipients::ColField, QHeaderView::ResizeToContents);
    column->addWidget(table, 1);

    const auto editValue = [table](int row, int col) {
        const QModelIndex index = table->model()->index(row, col);
        if (!index.isValid())
            return;
        table->scrollTo(index);
        table->setCurrentIndex(index);
        table->edit(index);
    };
    connect(&d.LB_Tags, &ListBox::editCellRequested, table, editValue);
    // The first value is ready for typing as the dialog shows.
    QTimer::singleShot(0, table,
                       [editValue, &d] { editValue(qMax(0, d.LB_Tags.listIndex()), Dlg_Recipients::ColValue); });

    column->addLayout(ui::footer({}, ui::bound<QPushButton>(d.PB_Cancel, this), ui::bound<QPushButton>(d.PB_Ok, this)));
    resize(qMax(d.width, sizeHint().width()), qMax(d.height, sizeHint().height()));
}

} // namespace qlm
