/*
 * Builds the field-renaming window from Dlg_RenameTags: a table bound to LB_Tags whose editors
 * open with the name selected, above a footer with the factory-settings button, Cancel and OK. TAB
 * in an editor ends the edit and passes the row to the model. The model then names the next cell
 * through editCellRequested, and the view opens it. When the dialog is open and has rows, the cell
 * at row 0, column 1 opens once the event loop runs.
 */
#include "ui/dialogs/RenameTagsView.h"

#include "content/Dlg_RenameTags.h"
#include "ui/dialogs/ListTable.h"
#include "ui/dialogs/ViewKit.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace qlm {

namespace {

// Opens with the name selected, and gives TAB to the dialog, which says
// which name is edited next.
class NameDelegate : public ui::CellKeysDelegate {
public:
    // Only TAB is handled. Every other key, and any key once the dialog is gone, is returned
    // unclaimed. The row is read before finish, and the model is given the row alone, with no
    // column.
    NameDelegate(Dlg_RenameTags &dialog, QObject *parent)
        : CellKeysDelegate(
              [dialog = QPointer<Dlg_RenameTags>(&dialog)](CellKeysDelegate &self, QWidget *editor,
                                                           const QModelIndex &at, const QKeyEvent &key) {
                  bool backwards = false;
                  if (!dialog || !isTab(key, &backwards))
                      return false;
                  const int row = at.row();
                  self.finish(editor);
                  dialog->LB_Tags_CellKeyDown(row, QLatin1Char('\t'), backwards);
                  return true;
              },
              parent)
    {
    }

    // The base fills the editor first, so selecting afterwards makes typing replace the whole old
    // name. Editors that are not a QLineEdit keep only the base behaviour.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        QStyledItemDelegate::setEditorData(editor, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->selectAll();
    }
};

} // namespace

RenameTagsView::RenameTagsView(Dlg_RenameTags &d, QWidget *parent) : DialogView(d, parent, OwnLayout{})
{
    auto *column = new QVBoxLayout(this);

    auto *table = new QTableView(this);
    ui::bindList(d.LB_Tags, *table);
    table->setAccessibleName(QStringLiteral("Nomi dei campi"));
    table->setItemDelegate(new NameDelegate(d, table));
    // AnyKeyPressed is left out, so typing on a selected cell does not start an edit.
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::SelectedClicked);
    // No sorting and no clickable headers, so the rows shown stay in the model's own order and
    // every row number passed back is the model's.
    table->setSortingEnabled(false);
    table->horizontalHeader()->setSectionsClickable(false);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The dialog asks for a name to be edited: the view opens it.
    connect(&d.LB_Tags, &ListBox::editCellRequested, table, [table](int row, int col) {
        const QModelIndex index = table->model()->index(row, col);
        if (!index.isValid())
            return;
        table->scrollTo(index);
        // NoUpdate moves the current cell without changing the selection.
        table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        table->edit(index);
    });
    column->addWidget(table, 1);

    auto *factory = ui::bound<QPushButton>(d.PB_FactorySettings, this);
    // Not auto-default, so giving it focus does not make it the button that Enter presses.
    factory->setAutoDefault(false);
    column->addLayout(ui::footer({factory}, ui::bound<QPushButton>(d.PB_Cancel, this),
                                 ui::bound<QPushButton>(d.PB_Ok, this)));
    resize(qMax(d.width, sizeHint().width()), qMax(d.height, sizeHint().height()));

    // The first name is open for typing as the dialog comes up.
    if (d.isOpen() && d.LB_Tags.rowCount() > 0)
        QMetaObject::invokeMethod(
            table, [table] { table->edit(table->model()->index(0, 1)); }, Qt::QueuedConnection);
}

} // namespace qlm
