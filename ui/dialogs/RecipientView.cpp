/*
 * Builds the recipient window from Dlg_Recipients: a table bound to the LB_Tags list box, with the
 * field column in bold, above a footer of Cancel and OK. Keys typed into a value go first to the
 * model's LB_Tags_CellKeyDown, which may refuse a character or move the edit on TAB. The model
 * asks for a cell through editCellRequested, and the view opens the current value as soon as the
 * event loop runs. The window is never smaller than the layout's size hint.
 */
#include "ui/dialogs/RecipientView.h"

#include "document/Dlg_Recipients.h"
#include "ui/dialogs/ListTable.h"
#include "ui/dialogs/ViewKit.h"

#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace qlm {

RecipientView::RecipientView(Dlg_Recipients &d, QWidget *parent) : DialogView(d, parent, OwnLayout{})
{
    auto *column = new QVBoxLayout(this);
    auto *model = new ui::ListTableModel(d.LB_Tags);
    // The style answers only the font role of the field column; every other role and column gets
    // an empty QVariant.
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
    // The dialog takes the keys typed into a value first: it refuses some
    // and walks TAB through the values itself.
    QPointer<Dlg_Recipients> dialog(&d);
    table->setItemDelegate(new ui::CellKeysDelegate(
        [dialog](ui::CellKeysDelegate &self, QWidget *editor, const QModelIndex &at, const QKeyEvent &key) {
            // Once the dialog object is gone the QPointer is null and every key is left unclaimed.
            if (!dialog)
                return false;
            bool backwards = false;
            // isTab reports through backwards which way to move. The editor is finished before the
            // model hears of the TAB, so the value is in before the next cell is chosen. An
            // invalid index still ends the edit and takes the key, but the model is not called.
            if (ui::CellKeysDelegate::isTab(key, &backwards)) {
                self.finish(editor);
                if (at.isValid())
                    dialog->LB_Tags_CellKeyDown(at.row(), at.column(), QLatin1Char('\t'), backwards);
                return true;
            }
            // Enter ends the edit and goes no further: the dialog's default
            // button would otherwise read the values before this one is in.
            if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
                self.finish(editor);
                return true;
            }
            // Only keys with exactly one character of text are offered to the model. Keys with no
            // text, such as arrows, are never claimed here, and the model's answer decides whether
            // a typed character is taken here.
            const QString text = key.text();
            return at.isValid() && text.size() == 1 &&
                   dialog->LB_Tags_CellKeyDown(at.row(), at.column(), text.at(0), false);
        },
        table));
    table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // With tab navigation off, TAB reaches the delegate instead of moving the table's current
    // cell.
    table->setTabKeyNavigation(false);
    table->horizontalHeader()->setSectionResizeMode(Dlg_Recipients::ColField, QHeaderView::ResizeToContents);
    column->addWidget(table, 1);

    // Shared by the model's requests and the first-open timer. A row or column outside the model
    // gives an invalid index, and then nothing happens.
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
    // The model's size is a floor only: a width of 300 against a hint of 420 gives 420.
    resize(qMax(d.width, sizeHint().width()), qMax(d.height, sizeHint().height()));
}

} // namespace qlm
