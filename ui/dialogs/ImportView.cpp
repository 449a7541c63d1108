/*
 * Builds the Qt view of the file import dialog and its progress window. importFieldList puts a
 * table beside two move buttons. The table is bound to a ListBox through ImportFieldListModel.
 * That model adds a tick column and a bold name column. It turns a row dropped onto another row
 * into one call to the drag callback, carrying the source row in a private MIME format. A tick
 * calls the toggle callback only when it differs from the list's state. ImportView stacks the
 * presets, the record navigation, the delimiter and encoding menus, the field list and the footer.
 * ImportProgressView processes pending events whenever its bar changes.
 */
#include "ui/dialogs/ImportView.h"

#include "document/Dlg_Import.h"
#include "ui/dialogs/ListTable.h"
#include "ui/dialogs/ViewKit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace qlm {

namespace {

// This must stay equal to the string mimeTypes() returns in the header, because Qt's default drop
// check only accepts data in a format that list names.
const QString kRowMime = QStringLiteral("application/x-qlm-import-row");

// A caption bound to its static text, naming the field beside it.
QLabel *labelFor(StaticText &text, QWidget *field, QWidget *parent)
{
    // Both the caption and the field's accessible name lose a trailing colon, so "Codifica:"
    // becomes "Codifica".
    QString words = text.text();
    if (words.endsWith(QLatin1Char(':')))
        words.chop(1);
    auto *label = ui::bound<QLabel>(text, parent, words);
    // With the buddy set, the label's mnemonic moves focus to the field.
    label->setBuddy(field);
    field->setAccessibleName(words);
    return label;
}

QPushButton *button(PushButton &model, QWidget *parent)
{
    auto *b = ui::bound<QPushButton>(model, parent);
    // With autoDefault off, this button does not take over Enter when it has focus, so Enter is
    // left to the dialog's default button.
    b->setAutoDefault(false);
    return b;
}

} // namespace

ImportFieldList importFieldList(ListBox &list, std::function<void(int)> toggle, std::function<void(int, int)> drag,
                                PushButton &up, PushButton &down, int nameWidth, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    auto *table = new QTableView(parent);
    // bindList reparents the model to the table and turns on stretchLastSection, which the header
    // settings below then override.
    ui::bindList(list, *table, new ImportFieldListModel(list, std::move(toggle), std::move(drag), table));
    table->setAccessibleName(QStringLiteral("Campi da importare"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setDragEnabled(true);
    table->setAcceptDrops(true);
    // In a QAbstractItemView drops arrive at the viewport, so the viewport must accept them as
    // well as the table.
    table->viewport()->setAcceptDrops(true);
    table->setDropIndicatorShown(true);
    table->setDragDropMode(QAbstractItemView::DragDrop);
    // Copy, not move, to match supportedDropActions and supportedDragActions. With MoveAction the
    // view would remove the dragged row after a drop, yet here the rows stay where they are.
    table->setDefaultDropAction(Qt::CopyAction);
    // Overwrite mode makes a drop land on the row under the pointer rather than between rows.
    // dropMimeData then receives that row as a valid parent.
    table->setDragDropOverwriteMode(true);
    table->setColumnHidden(Dlg_Import::ColDestination, true);
    QHeaderView *header = table->horizontalHeader();
    // The value column takes the spare width, the tick column stays at 60 px, and the name column
    // starts at nameWidth and can be resized by the user.
    header->setSectionResizeMode(Dlg_Import::ColValue, QHeaderView::Stretch);
    header->setSectionResizeMode(Dlg_Import::ColImport, QHeaderView::Fixed);
    header->resizeSection(Dlg_Import::ColImport, 60);
    header->setSectionResizeMode(Dlg_Import::ColName, QHeaderView::Interactive);
    header->resizeSection(Dlg_Import::ColName, nameWidth);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(false);
    row->addWidget(table, 1);
    auto *moves = new QVBoxLayout;
    auto *upButton = button(up, parent);
    upButton->setIcon(parent->style()->standardIcon(QStyle::SP_ArrowUp));
    auto *downButton = button(down, parent);
    downButton->setIcon(parent->style()->standardIcon(QStyle::SP_ArrowDown));
    moves->addWidget(upButton);
    moves->addWidget(downButton);
    moves->addStretch();
    row->addLayout(moves);
    // Both the layout and the table are returned, so the caller can place the row and still adjust
    // the table.
    return {row, table};
}

ImportFieldListModel::ImportFieldListModel(ListBox &list, std::function<void(int)> toggle,
                                           std::function<void(int, int)> drag, QObject *parent)
    : ListTableModel(list, parent), m_toggle(std::move(toggle)), m_drag(std::move(drag))
{
}

QVariant ImportFieldListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index))
        return {};
    const int col = index.column();
    // The tick column shows only a centred check box. Every other role returns empty there, so the
    // list's text for that cell is never drawn.
    if (col == Dlg_Import::ColImport) {
        if (role == Qt::CheckStateRole)
            return m_list.cellCheck(index.row()) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::TextAlignmentRole)
            return Qt::AlignCenter;
        return {};
    }
    if (role == Qt::FontRole && col == Dlg_Import::ColName) {
        QFont f;
        f.setBold(true);
        return f;
    }
    return ListTableModel::data(index, role);
}

Qt::ItemFlags ImportFieldListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = ListTableModel::flags(index);
    // Drops are allowed on the area outside the rows. dropMimeData then relies on the row Qt
    // passes and refuses -1.
    if (!index.isValid())
        return f | Qt::ItemIsDropEnabled;
    f |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == Dlg_Import::ColImport)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ImportFieldListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == Qt::CheckStateRole && index.isValid() && index.column() == Dlg_Import::ColImport) {
        // m_toggle runs only when the requested tick differs from the list's. For example, a
        // Checked sent for a row already ticked does nothing, yet still reports success to the
        // view.
        if ((value.toInt() == Qt::Checked) != m_list.cellCheck(index.row()))
            m_toggle(index.row());
        return true;
    }
    // Every other role goes to the base model, which writes text edits back through the list.
    return ListTableModel::setData(index, value, role);
}

QMimeData *ImportFieldListModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    // Only the first index's row is sent, as decimal text; dragging from row 3 sends "3".
    data->setData(kRowMime, QByteArray::number(indexes.first().row()));
    return data;
}

bool ImportFieldListModel::dropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                        const QModelIndex &parent)
{
    if (!data || !data->hasFormat(kRowMime))
        return false;
    const int from = data->data(kRowMime).toInt();
    // In overwrite mode a drop on a row arrives as a valid parent with row -1, so the parent's row
    // is the target.
    const int to = parent.isValid() ? parent.row() : row;
    // A drop onto the dragged row itself, or onto no row, is refused and nothing changes.
    if (to < 0 || to == from)
        return false;
    // The source row is made current before the drag handler runs, and the target afterwards, so
    // the selection follows the moved destination. Dragging row 1 onto row 4 runs setListIndex(1),
    // then drag(1, 4), then setListIndex(4).
    m_list.setListIndex(from);
    m_drag(from, to);
    m_list.setListIndex(to);
    return true;
}

ImportView::ImportView(Dlg_Import &d, QWidget *parent) : DialogView(d, parent, OwnLayout{})
{
    auto *column = new QVBoxLayout(this);

    auto *presets = new QHBoxLayout;
    auto *presetMenu = ui::bound<QComboBox>(d.Popup_ImportPresets, this);
    // The placeholder appears while no preset is chosen, that is, while the combo's index is -1.
    presetMenu->setPlaceholderText(QStringLiteral("Nessuna opzione registrata scelta"));
    presetMenu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto *optionsLabel = labelFor(d.ST_Options, presetMenu, this);
    presets->addWidget(optionsLabel);
    presets->addWidget(presetMenu, 1);
    presets->addWidget(button(d.PB_Update, this));
    column->addLayout(presets);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    auto *navigation = new QHBoxLayout;
    auto *back = button(d.backButton, this);
    back->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    auto *step = ui::bound<QLabel>(d.CurrentStep, this, QStringLiteral("Numero della riga"));
    // The label gets room for six digits, so its width does not jump as the line number grows.
    step->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000")));
    step->setAlignment(Qt::AlignCenter);
    auto *forward = button(d.forwardButton, this);
    forward->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    navigation->addWidget(back);
    navigation->addWidget(step);
    navigation->addWidget(forward);
    navigation->addStretch();
    // The navigation is wrapped in one widget so it can be a single form field with its own
    // accessible name. Zero margins keep it aligned with the combo fields below.
    auto *navigationBox = new QWidget(this);
    navigationBox->setObjectName(QStringLiteral("Navigazione"));
    navigationBox->setAccessibleName(QStringLiteral("Righe del documento"));
    navigation->setContentsMargins(0, 0, 0, 0);
    navigationBox->setLayout(navigation);
    auto *recordLabel = ui::bound<QLabel>(d.ST_Record, this, QStringLiteral("Riga del documento"));
    recordLabel->setBuddy(forward);
    form->addRow(recordLabel, navigationBox);
    // The delimiter and encoding rows are built the same way: a bound combo with a captioned
    // label.
    for (auto [text, menu] : {std::pair{&d.ST_Delimiter, &d.Popup_FieldDelimiter},
                              std::pair{&d.ST_Encoding, &d.Popup_Encoding}}) {
        auto *combo = ui::bound<QComboBox>(*menu, this);
        form->addRow(labelFor(*text, combo, this), combo);
    }
    column->addLayout(form);

    ImportFieldList fields = importFieldList(d.LB_Import, [&d](int row) { d.LB_Import_Toggle(row); },
                                             [&d](int from, int to) { d.LB_Import_DragRow(from, to); },
                                             d.BevelButton1, d.BevelButton3, 170, this);
    // The columns share the width; the value column gives way.
    fields.table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Stretch factor 1 gives the field list all the spare height.
    column->addLayout(fields.row, 1);

    column->addLayout(ui::footer({button(d.PB_RestoreDefaults, this)}, ui::bound<QPushButton>(d.PB_Cancel, this),
                                 ui::bound<QPushButton>(d.PB_Import, this)));
    // The window opens at the model's stored size, but never smaller than the layout needs.
    resize(qMax(d.width, sizeHint().width()), qMax(d.height, sizeHint().height()));
}

ImportProgressView::ImportProgressView(Dlg_ImportProgress &d, QWidget *parent)
    : AlertView(d, AlertView::Kind::Document, parent)
{
    // The window blocks input to every other window of the application while it is shown.
    setWindowModality(Qt::ApplicationModal);
    // Without this, events queued during the import, repaints included, would wait until the
    // import returned.
    connect(&d.ProgressBar1, &Control::changed, this, [] { QCoreApplication::processEvents(); });
}

} // namespace qlm
