/*
 * Builds the import-error report. A table bound to the model's `LB_ImportErrors` marks refused
 * addresses with an error icon and lets rows be dragged out as plain text. A delegate sends TAB in
 * an address editor to the dialog. Requests from the list box to edit a cell open that cell's
 * editor. Save, Print, Close and Copy get their standard shortcuts.
 */
#include "ui/dialogs/ImportErrorsView.h"

#include "document/Dlg_ImportErrors.h"
#include "ui/dialogs/ListTable.h"
#include "ui/dialogs/ViewKit.h"

#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace qlm {

namespace {

// The rows, draggable: what leaves is what the dialog says a drag offers.
class ErrorsTableModel : public ui::ListTableModel {
public:
    // Holds the dialog and table through `QPointer`, so a drag started after either is destroyed
    // finds null and offers nothing.
    ErrorsTableModel(Dlg_ImportErrors &dialog, QTableView &table)
        : ListTableModel(dialog.LB_ImportErrors), m_dialog(&dialog), m_table(&table)
    {
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        const Qt::ItemFlags f = ListTableModel::flags(index);
        // Only real cells can be dragged; the invalid root index keeps the base flags.
        return index.isValid() ? f | Qt::ItemIsDragEnabled : f;
    }
    QStringList mimeTypes() const override { return {QStringLiteral("text/plain")}; }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    QMimeData *mimeData(const QModelIndexList &indexes) const override
    {
        if (!m_dialog)
            return nullptr;
        // The table's current row wins over the dragged indexes. With neither, -1 is passed and
        // the dialog's text decides whether a drag happens.
        int dragged = indexes.isEmpty() ? -1 : indexes.first().row();
        if (m_table && m_table->currentIndex().isValid())
            dragged = m_table->currentIndex().row();
        QString text = m_dialog->LB_ImportErrors_DragText(dragged);
        // An empty text means the dialog offers nothing for that row, so no drag starts.
        if (text.isEmpty())
            return nullptr;
        auto *data = new QMimeData;
        // Carriage returns in the dialog's text become newlines in the plain text dropped
        // elsewhere.
        data->setText(text.replace(QLatin1Char('\r'), QLatin1Char('\n')));
        return data;
    }

private:
    QPointer<Dlg_ImportErrors> m_dialog;
    QPointer<QTableView> m_table;
};

} // namespace

ImportErrorsView::ImportErrorsView(Dlg_ImportErrors &d, QWidget *parent) : DialogView(d, parent, OwnLayout{})
{
    auto *column = new QVBoxLayout(this);
    auto *intro = ui::bound<QLabel>(d.ST_Message, this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto *table = new QTableView(this);
    auto *model = new ErrorsTableModel(d, *table);
    const QIcon refused = QIcon::fromTheme(QStringLiteral("dialog-error"),
                                           style()->standardIcon(QStyle::SP_MessageBoxCritical));
    const ListBox &list = d.LB_ImportErrors;
    // Row colours come from the dialog for every cell. The error icon appears only in the address
    // column of rows whose picture is `IconKO`, e.g. a refused row shows it beside its address and
    // nowhere else.
    model->setCellStyle([&list, refused](int row, int col, int role) -> QVariant {
        switch (role) {
        case Qt::BackgroundRole:
            return Dlg_ImportErrors::rowBackground(row, false);
        case Qt::ForegroundRole:
            return Dlg_ImportErrors::rowText(false);
        case Qt::DecorationRole:
            if (col == Dlg_ImportErrors::ColAddress && list.rowPicture(row) == Dlg_ImportErrors::IconKO)
                return refused;
            break;
        }
        return {};
    });
    ui::bindList(d.LB_ImportErrors, *table, model);
    table->setAccessibleName(QStringLiteral("Indirizzi non importati"));
    // TAB in an address being edited goes to the dialog, which moves the
    // editor to the next row's address.
    QPointer<Dlg_ImportErrors> dialog(&d);
    table->setItemDelegate(new ui::CellKeysDelegate(
        [dialog](ui::CellKeysDelegate &self, QWidget *editor, const QModelIndex &at, const QKeyEvent &key) {
            bool backwards = false;
            // Keys other than TAB/Backtab, or any key once the dialog is gone, return false and
            // keep their default editor handling.
            if (!dialog || !ui::CellKeysDelegate::isTab(key, &backwards))
                return false;
            // The edit is committed before the dialog is told, so it moves on from the stored
            // value.
            self.finish(editor);
            if (at.isValid())
                dialog->LB_ImportErrors_CellKeyDown(at.row(), at.column(), QLatin1Char('\t'), backwards);
            return true;
        },
        table));
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Off so TAB inside the table is not used to step between cells; TAB is handled by the
    // delegate instead.
    table->setTabKeyNavigation(false);
    table->setDragEnabled(true);
    table->setDragDropMode(QAbstractItemView::DragOnly);
    table->setDefaultDropAction(Qt::CopyAction);
    table->setIconSize(QSize(16, 16));
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The dialog asks for a cell to be edited. An index outside the table is ignored; otherwise
    // the cell is scrolled into view, made current, then opened.
    connect(&d.LB_ImportErrors, &ListBox::editCellRequested, table, [table](int row, int col) {
        const QModelIndex index = table->model()->index(row, col);
        if (!index.isValid())
            return;
        table->scrollTo(index);
        table->setCurrentIndex(index);
        table->edit(index);
    });
    column->addWidget(table, 1);
    column->addWidget(ui::bound<QProgressBar>(d.PB_Errors, this, QStringLiteral("Avanzamento")));

    auto *close = ui::bound<QPushButton>(d.PB_Close, this);
    // Save, Print and Copy sit on the footer's left. There is no cancel button, only Close.
    column->addLayout(ui::footer({ui::bound<QPushButton>(d.PB_Save, this), ui::bound<QPushButton>(d.PB_Print, this),
                                  ui::bound<QPushButton>(d.PB_Copy, this)},
                                 nullptr, close));

    // The commands of the report: an address being edited keeps its own copy.
    const auto shortcut = [this](QKeySequence keys, QWidget *on, PushButton &button) {
        // The lambda keeps a reference to a button owned by the dialog model.
        auto *s = new QShortcut(keys, on, [&button] { button.push(); });
        // Shortcuts on the window work anywhere in it; the one on the table works only while focus
        // is in the table or its children.
        s->setContext(on == this ? Qt::WindowShortcut : Qt::WidgetWithChildrenShortcut);
    };
    shortcut(QKeySequence::Save, this, d.PB_Save);
    shortcut(QKeySequence::Print, this, d.PB_Print);
    shortcut(QKeySequence::Close, this, d.PB_Close);
    shortcut(QKeySequence::Copy, table, d.PB_Copy);
    resize(qMax(d.width, sizeHint().width()), qMax(d.height, sizeHint().height()));
}

} // namespace qlm
