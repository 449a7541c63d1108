/*
 * Builds the remote-database import dialog. It has a preset row, a server group (type, host, port,
 * account, password) and a SQL group (table, column count with up/down arrows, query). Below come
 * the importable-field list, an encoding pop-up, the duplicates check box and the footer.
 * `eventFilter` watches the port and column-count edits and swallows key presses that
 * `Dlg_Import_Remote::isNumberKey` rejects.
 */
#include "ui/dialogs/ImportRemoteView.h"

#include "document/Dlg_Import_Remote.h"
#include "ui/dialogs/ImportView.h"
#include "ui/dialogs/ListTable.h"
#include "ui/dialogs/ViewKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace qlm {

namespace {

// Every side button is made non-auto-default, so focusing it never makes it the button Return
// presses.
QPushButton *button(PushButton &model, QWidget *parent)
{
    auto *b = ui::bound<QPushButton>(model, parent);
    b->setAutoDefault(false);
    return b;
}

// As wide as the caption and 40 pixels more.
QPushButton *captionWide(PushButton &model, QWidget *parent)
{
    auto *b = button(model, parent);
    // For example, a caption 60 pixels wide gives a minimum width of 100.
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(model.caption()) + 40);
    return b;
}

// Label text used as a field's name, with any trailing colon removed, e.g. "Host:" becomes "Host".
QString words(const StaticText &text)
{
    QString w = text.text();
    if (w.endsWith(QLatin1Char(':')))
        w.chop(1);
    return w;
}

// The key as the dialog's filter knows it: the editing keys by their codes,
// others by the character they type (none for a bare modifier).
QChar keyCode(const QKeyEvent &key)
{
    // Both TAB and Backtab give the same code. Return and Enter give different codes.
    switch (key.key()) {
    case Qt::Key_Backspace:
        return QChar(8);
    case Qt::Key_Left:
        return QChar(28);
    case Qt::Key_Right:
        return QChar(29);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QChar(9);
    case Qt::Key_Return:
        return QChar(13);
    case Qt::Key_Enter:
        return QChar(3);
    case Qt::Key_Escape:
        return QChar(27);
    case Qt::Key_Delete:
        return QChar(127);
    default:
        // A key with no text, such as a bare modifier, gives a null `QChar`, which `eventFilter`
        // lets through.
        return key.text().isEmpty() ? QChar() : key.text().at(0);
    }
}

} // namespace

ImportRemoteView::ImportRemoteView(Dlg_Import_Remote &d, QWidget *parent) : DialogView(d, parent, OwnLayout{})
{
    auto *column = new QVBoxLayout(this);

    auto *presets = new QHBoxLayout;
    auto *presetMenu = ui::bound<QComboBox>(d.Popup_ImportPresets, this);
    // The placeholder shows while no saved preset is current.
    presetMenu->setPlaceholderText(QStringLiteral("Nessuna opzione registrata scelta"));
    presetMenu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    presets->addWidget(ui::caption(words(d.ST_Options), d.Popup_ImportPresets, presetMenu, this));
    presets->addWidget(presetMenu, 1);
    presets->addWidget(captionWide(d.PB_Update, this));
    column->addLayout(presets);

    auto *groups = new QHBoxLayout;
    QGroupBox *server = ui::group(QStringLiteral("Server"), QStringLiteral("GroupServer"), this);
    auto *serverForm = new QFormLayout(server);
    ui::addFormRow(serverForm, words(d.ST_ServerType), d.Popup_ServerType,
                   ui::bound<QComboBox>(d.Popup_ServerType, server), server);
    ui::addFormRow(serverForm, words(d.ST_Host), d.ED_Host, ui::bound<QLineEdit>(d.ED_Host, server), server);
    auto *port = ui::bound<QLineEdit>(d.ED_Port, server);
    // Port keys pass through this view's `eventFilter` first.
    port->installEventFilter(this);
    m_port = port;
    ui::addFormRow(serverForm, words(d.ST_Port), d.ED_Port, port, server);
    ui::addFormRow(serverForm, words(d.ST_AccountID), d.ED_AccountID, ui::bound<QLineEdit>(d.ED_AccountID, server),
                   server);
    auto *password = ui::bound<QLineEdit>(d.ED_Password, server);
    password->setEchoMode(QLineEdit::Password);
    ui::addFormRow(serverForm, words(d.ST_Password), d.ED_Password, password, server);
    groups->addWidget(server);

    QGroupBox *query = ui::group(QStringLiteral("Query SQL"), QStringLiteral("GroupQuery"), this);
    auto *queryForm = new QFormLayout(query);
    ui::addFormRow(queryForm, words(d.ST_Table), d.ED_Table, ui::bound<QLineEdit>(d.ED_Table, query), query);
    // One form row holds both the column-count edit and its arrows, so they share the row's label.
    auto *columnsRow = new QWidget(query);
    columnsRow->setObjectName(QStringLiteral("ColumnsRow"));
    columnsRow->setAccessibleName(QStringLiteral("Numero di colonne"));
    auto *columnsLayout = new QHBoxLayout(columnsRow);
    columnsLayout->setContentsMargins(0, 0, 0, 0);
    auto *columns = ui::bound<QLineEdit>(d.ED_Columns, columnsRow);
    columns->setAccessibleName(QStringLiteral("Colonne"));
    columns->installEventFilter(this);
    m_columns = columns;
    columnsLayout->addWidget(columns);
    auto *arrows = new QWidget(columnsRow);
    arrows->setObjectName(d.LittleArrows1.name());
    arrows->setAccessibleName(QStringLiteral("Cambia il numero di colonne"));
    auto *arrowsLayout = new QVBoxLayout(arrows);
    arrowsLayout->setContentsMargins(0, 0, 0, 0);
    arrowsLayout->setSpacing(0);
    // Builds the up button, then the down button. Each click calls the model's `LittleArrows`
    // press for its direction.
    for (const bool up : {true, false}) {
        auto *b = new QToolButton(arrows);
        b->setObjectName(up ? QStringLiteral("LittleArrows1Up") : QStringLiteral("LittleArrows1Down"));
        b->setAccessibleName(up ? QStringLiteral("Una colonna in più") : QStringLiteral("Una colonna in meno"));
        b->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        b->setFixedSize(18, 12);
        connect(b, &QToolButton::clicked, &d.LittleArrows1, up ? &LittleArrows::pressUp : &LittleArrows::pressDown);
        arrowsLayout->addWidget(b);
    }
    columnsLayout->addWidget(arrows);
    columnsLayout->addStretch();
    ui::addFormRow(queryForm, words(d.ST_Columns), d.ED_Columns, columnsRow, query);
    auto *sql = ui::bound<QPlainTextEdit>(d.ED_Query, query);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Monaco comes first, and the system fixed font's own family is kept as the fallback.
    mono.setFamilies({QStringLiteral("Monaco"), mono.family()});
    sql->setFont(mono);
    sql->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The query box is four lines tall plus 12 pixels, e.g. 15-pixel lines give 72 pixels.
    sql->setFixedHeight(sql->fontMetrics().lineSpacing() * 4 + 12);
    ui::addFormRow(queryForm, words(d.ST_Query), d.ED_Query, sql, query);
    groups->addWidget(query, 1);
    column->addLayout(groups);

    auto *fieldsLabel = ui::bound<QLabel>(d.ST_Fields, this, words(d.ST_Fields));
    column->addWidget(fieldsLabel);
    // Row toggles and row drags in the field list are passed to the model by row index.
    ImportFieldList fields = importFieldList(d.LB_Import, [&d](int row) { d.LB_Import_Toggle(row); },
                                             [&d](int from, int to) { d.LB_Import_DragRow(from, to); },
                                             d.BevelButton1, d.BevelButton3, 187, this);
    fieldsLabel->setBuddy(fields.table);
    // A click on a row is a change of the selection, as the arrows are.
    connect(fields.table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [&d](const QModelIndex &current) {
                // A row equal to the model's `listIndex()` is skipped, so a selection the model
                // already holds is not sent back to it.
                if (current.isValid() && current.row() != d.LB_Import.listIndex())
                    d.LB_Import_Select(current.row());
            });
    column->addLayout(fields.row, 1);

    auto *options = new QFormLayout;
    ui::addFormRow(options, words(d.ST_Encoding), d.Popup_Encoding, ui::bound<QComboBox>(d.Popup_Encoding, this),
                   this);
    column->addLayout(options);
    column->addWidget(ui::bound<QCheckBox>(d.CK_CheckForDuplicates, this));

    column->addLayout(ui::footer({captionWide(d.PushButton1, this)}, ui::bound<QPushButton>(d.PB_Cancel, this),
                                 ui::bound<QPushButton>(d.PB_Import, this)));
    resize(qMax(d.width, sizeHint().width()), qMax(d.height, sizeHint().height()));
}

bool ImportRemoteView::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in the port and column-count edits are filtered.
    if ((watched == m_port || watched == m_columns) && event->type() == QEvent::KeyPress) {
        const QChar key = keyCode(*static_cast<QKeyEvent *>(event));
        // A key that maps to a non-null code the dialog does not accept is swallowed. Null codes
        // and accepted keys reach the edit.
        if (!key.isNull() && !Dlg_Import_Remote::isNumberKey(key))
            return true;
    }
    return DialogView::eventFilter(watched, event);
}

} // namespace qlm
