/*
 * Imports recipients from the result of a MySQL or PostgreSQL query. The connection fields and the
 * query go into a RemoteImport::Settings, and the number of result columns sets how many "Campo
 * #n" rows the field list shows. The list is the same one the file import uses, through
 * Dlg_Import's static helpers. Named presets live in Main's ImportPreset_mySQL, each menu tag
 * holding the field order, a NUL character and the TAB-joined connection fields, while passwords
 * go to the SecretStore under the preset name. m_quiet is raised while code fills the controls, so
 * those changes do not enable "Aggiorna". "Importa" runs the import behind a progress window and,
 * unless it failed, offers to update the preset and closes.
 */
#include "document/Dlg_Import_Remote.h"

#include "app/Main.h"
#include "app/PresetDialogs.h"
#include "content/MailRules.h"
#include "controls/Presenter.h"
#include "document/Dlg_Import.h"
#include "document/Dlg_Mail.h"
#include "document/ImportPresetMenu.h"
#include "platform/NumberFormat.h"
#include "platform/SecretStore.h"

#include <algorithm>

namespace qlm {

namespace {

// The trailing items of Popup_ImportPresets: a separator and two commands.
// More result columns than a server gives a query.
constexpr int kMaxColumns = 4096;

// Lines of the sample query are separated by CR.
const QString kDefaultQuery = QStringLiteral("SELECT myField1, myField2\rFROM myTable\rWHERE myCondition");

QString defaultPort(int serverType)
{
    // 5432 for an index equal to the PostgreSql value, otherwise 3306.
    return serverType == int(RemoteImport::Server::PostgreSql) ? QStringLiteral("5432") : QStringLiteral("3306");
}

int numberIn(const QString &text)
{
    // The value is clamped to 0..kMaxColumns: "-3" gives 0 and "10000" gives 4096.
    const qint64 v = MailRules::Val(text);
    return int(std::clamp<qint64>(v, 0, kMaxColumns));
}

} // namespace

const QString &Dlg_Import_Remote::secretKind()
{
    // The secret kind; together with the preset name it identifies a stored password.
    static const QString kind = QStringLiteral("database");
    return kind;
}

bool Dlg_Import_Remote::isNumberKey(QChar key)
{
    // Accepts a fixed set of control codes plus the digits 0 to 9, and rejects every other key.
    switch (key.unicode()) {
    case 8:
    case 28:
    case 29:
    case 9:
    case 13:
    case 3:
    case 27:
    case 127:
        return true;
    default:
        return key >= QLatin1Char('0') && key <= QLatin1Char('9');
    }
}

Dlg_Import_Remote::Dlg_Import_Remote(Main &main, Dlg_Mail &document, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_Import_Remote"), parent), m_main(main), m_document(document)
{
    setTitle(QStringLiteral("Importazione Database remoti"));
    width = 640;
    height = 620;
    ST_ServerType.setText(QStringLiteral("Tipo:"));
    ST_Host.setText(QStringLiteral("Host:"));
    ST_Port.setText(QStringLiteral("Porta:"));
    ST_AccountID.setText(QStringLiteral("Account ID:"));
    ST_Password.setText(QStringLiteral("Password:"));
    ST_Table.setText(QStringLiteral("Database:"));
    ST_Columns.setText(QStringLiteral("Colonne:"));
    ST_Query.setText(QStringLiteral("Query:"));
    ST_Fields.setText(QStringLiteral("Campi:"));
    ST_Encoding.setText(QStringLiteral("Codificazione Testo:"));
    ST_Options.setText(QStringLiteral("Opzioni:"));

    Popup_ServerType.addRow(QStringLiteral("mySQL"));
    Popup_ServerType.addRow(QStringLiteral("postgreSQL"));
    Popup_ServerType.setListIndex(0);
    ED_Port.setText(QStringLiteral("3306"));
    ED_Query.setText(kDefaultQuery);
    Dlg_Import::setUpFieldList(LB_Import);
    // A width of 0 hides the destination column.
    LB_Import.setColumnWidths(QStringLiteral("187,46,187,0"));

    // Any edit to the connection fields or the duplicate check counts as a change to the preset.
    for (TextField *f : {&ED_Host, &ED_Port, &ED_AccountID, &ED_Password, &ED_Table, &ED_Query})
        connect(f, &TextField::textChanged, this, &Dlg_Import_Remote::changed);
    connect(&ED_Columns, &TextField::textChanged, this, &Dlg_Import_Remote::ED_Columns_Change);
    connect(&CK_CheckForDuplicates, &CheckBox::action, this, &Dlg_Import_Remote::changed);
    connect(&Popup_ServerType, &PopupMenu::change, this, &Dlg_Import_Remote::Popup_ServerType_Change);
    connect(&Popup_Encoding, &PopupMenu::change, this, &Dlg_Import_Remote::Popup_Encoding_Change);
    connect(&Popup_ImportPresets, &PopupMenu::change, this, &Dlg_Import_Remote::Popup_ImportPresets_Change);
    connect(&LittleArrows1, &LittleArrows::up, this, [this] {
        // The whole text is selected so that typing replaces it. Past 4096 the field may show
        // 4097, but SetColumns caps the rows at 4096.
        ED_Columns.setText(QString::number(numberIn(ED_Columns.text()) + 1));
        ED_Columns.setSelection(0, int(ED_Columns.text().size()));
    });
    connect(&LittleArrows1, &LittleArrows::down, this, [this] {
        const int n = numberIn(ED_Columns.text()) - 1;
        // Never goes below 1: "1" gives 0 and shows "1" again, and "5" gives "4".
        ED_Columns.setText(n < 2 ? QStringLiteral("1") : QString::number(n));
        ED_Columns.setSelection(0, int(ED_Columns.text().size()));
    });
    connect(&BevelButton1, &PushButton::action, this, [this] { moveSelected(-1); });
    connect(&BevelButton3, &PushButton::action, this, [this] { moveSelected(1); });
    connect(&PB_Update, &PushButton::action, this, &Dlg_Import_Remote::Preset_Update);
    connect(&PushButton1, &PushButton::action, this, [this] {
        Interface_Init();
        // The port goes back to the default for the current server type.
        ED_Port.setText(defaultPort(Popup_ServerType.listIndex()));
        PB_Update.setEnabled(false);
    });
    connect(&PB_Cancel, &PushButton::action, this, [this] {
        // The preset question comes first, and the emptied ImportationOrder then tells the caller
        // that nothing was imported.
        askToUpdate();
        m_main.ImportationOrder.clear();
        close();
    });
    connect(&PB_Import, &PushButton::action, this, [this] {
        // A failed import leaves the dialog open for corrections. A cancelled import counts as
        // done and closes it.
        if (!Remote_Import())
            return;
        askToUpdate();
        close();
    });
}

void Dlg_Import_Remote::Interface_Init()
{
    // Quiet while rebuilding, so none of these changes enable "Aggiorna".
    m_quiet = true;
    Preset_LoadList();
    Dlg_Import::fillEncodingMenu(Popup_Encoding);
    // The converter is cleared to match the menu's "Nessuna".
    mConverter.clear();
    Dlg_Import::fillFieldList(LB_Import, m_document.Tag_Opt);
    m_main.ImportationOrder.clear();
    // fillFieldList leaves only the field rows, so the value rows for the current column count are
    // laid in again.
    SetColumns(numberIn(ED_Columns.text()));
    CK_CheckForDuplicates.setValue(m_main.Prefs_Recipients_DupCheck == 1);
    m_quiet = false;
    PB_Update.setEnabled(false);
}

void Dlg_Import_Remote::SetColumns(int count)
{
    // This runs in two passes. The first, going backwards so that removals do not shift rows not
    // yet visited, drops rows without a name (earlier column rows) and clears every value. The
    // second makes sure there are count rows and labels them. For example, with 24 field rows and
    // count 30, unticked rows with destinations "25" to "30" are added. With count 3, only the
    // first three rows get "Campo #1" to "Campo #3".
    count = qBound(0, count, kMaxColumns);
    ListBox::Batch batch(LB_Import);
    for (int r = LB_Import.rowCount() - 1; r >= 0; --r) {
        if (LB_Import.cell(r, ColName).isEmpty())
            LB_Import.removeRow(r);
        else
            LB_Import.setCell(r, ColValue, QString());
    }
    for (int r = 1; r <= count; ++r) {
        if (LB_Import.rowCount() < r) {
            const int row = LB_Import.addRow({QString(), QString(), QString(), QString::number(r)});
            LB_Import.setCellCheck(row, false);
        }
        LB_Import.setCell(r - 1, ColValue, QStringLiteral("Campo #") + QString::number(r));
    }
}

QString Dlg_Import_Remote::GetImportationOrder() const { return Dlg_Import::orderOf(LB_Import); }

void Dlg_Import_Remote::SetImportationOrder(const QString &order) { Dlg_Import::applyOrder(LB_Import, order); }

QString Dlg_Import_Remote::ConvertString(const QString &text) const
{
    // An empty converter leaves the text as it is.
    return mConverter.isEmpty() ? text : RemoteImport::convertValue(text, mConverter);
}

RemoteImport::Settings Dlg_Import_Remote::settings() const
{
    RemoteImport::Settings s;
    // Index 1 selects PostgreSQL; any other index, -1 included, selects MySQL.
    s.server = Popup_ServerType.listIndex() == 1 ? RemoteImport::Server::PostgreSql : RemoteImport::Server::MySql;
    s.host = ED_Host.text().trimmed();
    // The port is clamped to 0..65535. Host and database are trimmed, while user, password and
    // query are sent exactly as typed.
    s.port = int(std::clamp<qint64>(MailRules::Val(ED_Port.text()), 0, 65535));
    s.user = ED_AccountID.text();
    s.password = ED_Password.text();
    s.database = ED_Table.text().trimmed();
    s.query = ED_Query.text();
    s.order = GetImportationOrder();
    s.encoding = mConverter;
    return s;
}

bool Dlg_Import_Remote::Remote_Import()
{
    Dlg_ImportProgress progress;
    progress.ST_Message.setText(QStringLiteral("Importo destinatari..."));
    progress.icon = QStringLiteral("text-document");
    // A maximum of 0 makes the bar run without an end.
    progress.ProgressBar1.setMaximum(0);
    progress.ProgressBar1.setValue(0);
    m_main.ShowDialog(progress, this, false);
    // The window is redrawn now, before the import takes over.
    m_main.presenter().refreshNow(&progress);

    // ImportationOrder is set before the import starts.
    m_main.ImportationOrder = GetImportationOrder();
    const QLocale locale = QLocale::system();
    // Shows the row count, grouped by the system locale, and whether the connection is encrypted.
    const auto shown = [&](int rows, bool encrypted) {
        progress.ST_Message.setText(QStringLiteral("Importo destinatari... (") + NumberFormat::grouped(rows, locale) +
                                    QStringLiteral(")") +
                                    (encrypted ? QStringLiteral(" - connessione cifrata")
                                               : QStringLiteral(" - connessione non cifrata")));
        m_main.presenter().refreshNow(&progress);
    };
    const RemoteImport::Outcome out = m_document.List_ImportFromServer(
        settings(), CK_CheckForDuplicates.value(), shown,
        [&] { return progress.cancelled || m_main.presenter().userCancelled(); });
    progress.close();
    if (out.cancelled)
        return true;
    // An error is shown whatever ok says; the dialog stays open only when ok is false.
    if (!out.error.isEmpty()) {
        m_main.presenter().beep();
        m_main.ShowAlert(out.error, false, Main::AlertNote, this);
    }
    return out.ok;
}

void Dlg_Import_Remote::changed()
{
    // Changes made while filling controls in code do not offer "Aggiorna".
    if (!m_quiet)
        Preset_UnableUpdateBtn();
}

void Dlg_Import_Remote::ED_Columns_Change()
{
    if (m_quiet)
        return;
    // Editing the column count reshapes the list right away.
    SetColumns(numberIn(ED_Columns.text()));
    Preset_UnableUpdateBtn();
}

void Dlg_Import_Remote::Popup_ServerType_Change()
{
    if (Popup_ServerType.listIndex() < 0)
        return;
    // Changing the server type replaces the port with that server's default.
    ED_Port.setText(defaultPort(Popup_ServerType.listIndex()));
    changed();
}

void Dlg_Import_Remote::Popup_Encoding_Change()
{
    if (Popup_Encoding.listIndex() < 0)
        return;
    // The item's first word names the converter; "Nessuna" gives an empty one.
    mConverter = Dlg_Import::encodingOfItem(Popup_Encoding.currentText());
    changed();
}

void Dlg_Import_Remote::LB_Import_DragRow(int from, int to)
{
    // Dropping a row onto itself, or any row outside the list, is ignored.
    if (from == to || from < 0 || to < 0 || from >= LB_Import.rowCount() || to >= LB_Import.rowCount())
        return;
    Dlg_Import::swapRows(LB_Import, from, to);
    changed();
}

void Dlg_Import_Remote::LB_Import_Toggle(int row)
{
    if (row < 0 || row >= LB_Import.rowCount())
        return;
    LB_Import.setCellCheck(row, !LB_Import.cellCheck(row));
    changed();
}

void Dlg_Import_Remote::LB_Import_Select(int row)
{
    LB_Import.setListIndex(row);
    changed();
}

void Dlg_Import_Remote::moveSelected(int by)
{
    const int row = LB_Import.listIndex();
    const int other = row + by;
    // Moves past either end are ignored. The selection follows the row that moved.
    if (row < 0 || other < 0 || other >= LB_Import.rowCount())
        return;
    Dlg_Import::swapRows(LB_Import, row, other);
    LB_Import.setListIndex(other);
    changed();
}

// ---------------------------------------------------------------------------
// Presets

QString Dlg_Import_Remote::connectionText() const
{
    QStringList f;
    // Ten TAB-separated fields: host, port as a number, account, an empty password slot, database,
    // columns text, query, encoding index, duplicates as 1 or 0, and server index.
    f << ED_Host.text() << QString::number(MailRules::Val(ED_Port.text())) << ED_AccountID.text() << QString()
      << ED_Table.text() << ED_Columns.text() << ED_Query.text() << QString::number(Popup_Encoding.listIndex())
      << (CK_CheckForDuplicates.value() ? QStringLiteral("1") : QStringLiteral("0"))
      << QString::number(Popup_ServerType.listIndex());
    return f.join(QLatin1Char('\t'));
}

void Dlg_Import_Remote::Preset_LoadList()
{
    // The previous quiet state is restored afterwards, so a caller that is already quiet stays
    // quiet.
    const bool quiet = std::exchange(m_quiet, true);
    // Each menu tag is the row's fieldOrder, a NUL character and its query (which holds the
    // connection text), the form Preset_Populate splits.
    ImportPresetMenu::fill(Popup_ImportPresets, m_main.ImportPreset_mySQL,
                           [](const Main::ImportPresetRow &p) { return p.fieldOrder + QChar(0) + p.query; });
    m_quiet = quiet;
    // After a reload no preset is chosen.
    CurrentListRow = -1;
    PB_Update.setEnabled(false);
}

void Dlg_Import_Remote::Preset_UnableUpdateBtn()
{
    PB_Update.setEnabled(ImportPresetMenu::isPreset(Popup_ImportPresets, Popup_ImportPresets.listIndex()));
}

void Dlg_Import_Remote::Preset_Save(int row, const QString &name)
{
    m_main.ImportationOrder = GetImportationOrder();
    const Main::ImportPresetRow preset{name, m_main.ImportationOrder, QStringLiteral("0"), connectionText()};
    // A row in range is replaced; any other value appends a new preset.
    if (row >= 0 && row < m_main.ImportPreset_mySQL.size())
        m_main.ImportPreset_mySQL[row] = preset;
    else
        m_main.ImportPreset_mySQL.append(preset);
    // The preferences file is plain text: the password never goes there.
    SecretStore &secrets = m_main.secretStore();
    // An empty password removes any password stored under this name.
    if (ED_Password.text().isEmpty())
        secrets.remove(secretKind(), name);
    else
        secrets.write(secretKind(), name, ED_Password.text());
    // The preferences are written on every save.
    m_main.Prefs_Save();
    PB_Update.setEnabled(false);
}

void Dlg_Import_Remote::Preset_Update()
{
    const int i = Popup_ImportPresets.listIndex();
    if (!ImportPresetMenu::isPreset(Popup_ImportPresets, i))
        return;
    Preset_Save(i, Popup_ImportPresets.text(i));
    // The menu tag is refreshed, so choosing the row again restores the values just saved.
    Popup_ImportPresets.setRowTag(i, GetImportationOrder() + QChar(0) + connectionText());
}

void Dlg_Import_Remote::Preset_Populate(int index)
{
    // The tag splits at its first NUL: the part before it is the order, and the TAB fields after
    // it are counted from 1. A tag without a NUL is all order, and every field is then empty. A
    // field past the end also reads as empty.
    const QString tag = Popup_ImportPresets.rowTag(index).toString();
    const qsizetype nul = tag.indexOf(QChar(0));
    const QString order = nul < 0 ? tag : tag.left(nul);
    const QStringList f = nul < 0 ? QStringList() : tag.mid(nul + 1).split(QLatin1Char('\t'));
    const auto field = [&f](int n) { return f.value(n - 1); };

    // Quiet mode also makes ED_Columns_Change return early, so SetColumns is called explicitly
    // below.
    m_quiet = true;
    SetImportationOrder(order);
    ED_Host.setText(field(FHost));
    ED_AccountID.setText(field(FAccount));
    // A file of an older kind may still hold the password; the store wins.
    const std::optional<QString> stored = m_main.secretStore().read(secretKind(), Popup_ImportPresets.text(index));
    // A stored password takes precedence over one kept in the preferences.
    ED_Password.setText(stored ? *stored : field(FPassword));
    ED_Table.setText(field(FDatabase));
    ED_Columns.setText(field(FColumns));
    SetColumns(numberIn(field(FColumns)));
    ED_Query.setText(field(FQuery));
    const int encoding = field(FEncoding).toInt();
    // An index of 0, a missing index or one out of range all choose the first item, and the check
    // below covers a menu left with no row chosen.
    Popup_Encoding.setListIndex(encoding > 0 && encoding < Popup_Encoding.listCount() ? encoding : 0);
    if (Popup_Encoding.listIndex() < 0)
        Popup_Encoding.setListIndex(0);
    // The converter is set to match the item now chosen.
    mConverter = Dlg_Import::encodingOfItem(Popup_Encoding.currentText());
    CK_CheckForDuplicates.setValue(field(FDuplicates) == QLatin1String("1"));
    const int server = field(FServer).toInt();
    // A stored 1 selects PostgreSQL; any other value, empty included, selects MySQL.
    Popup_ServerType.setListIndex(server == 1 ? 1 : 0);
    // The default port comes first; a stored port replaces it when there is one.
    ED_Port.setText(defaultPort(Popup_ServerType.listIndex()));
    if (!field(FPort).isEmpty())
        ED_Port.setText(field(FPort));
    m_quiet = false;
    PB_Update.setEnabled(false);
}

void Dlg_Import_Remote::choosePreset(int index)
{
    // Selects a row without running Popup_ImportPresets_Change.
    const bool quiet = std::exchange(m_quiet, true);
    Popup_ImportPresets.setListIndex(index);
    m_quiet = quiet;
}

void Dlg_Import_Remote::Popup_ImportPresets_Change()
{
    if (m_quiet)
        return;
    const int index = Popup_ImportPresets.listIndex();
    const int n = Popup_ImportPresets.listCount();
    if (index < 0)
        return;
    // The last two items are commands: n - 2 saves the current options, and n - 1 deletes the
    // chosen preset.
    if (index == n - 2) {
        // "Registra Opzioni attuali...".
        Dlg_SavePreset ask(m_main);
        m_main.ShowDialog(ask, this, true);
        // An empty name means the save was cancelled, and the menu goes back to the row chosen
        // before.
        if (m_main.PresetName.isEmpty()) {
            choosePreset(CurrentListRow);
            return;
        }
        // The new row goes in just before the trailing command items.
        const int at = n - ImportPresetMenu::Commands;
        // Passing the list size as the row makes Preset_Save append the preset.
        Preset_Save(int(m_main.ImportPreset_mySQL.size()), m_main.PresetName);
        Popup_ImportPresets.insertRow(at, m_main.PresetName, GetImportationOrder() + QChar(0) + connectionText());
        choosePreset(at);
        CurrentListRow = at;
        PB_Update.setEnabled(false);
        return;
    }
    if (index == n - 1) {
        // "Cancella Opzioni correnti": its password leaves the keyring too.
        CurrentListRow = ImportPresetMenu::deleteCurrent(
            m_main, *this, Popup_ImportPresets, m_main.ImportPreset_mySQL, CurrentListRow, PB_Update,
            [this](int i) { choosePreset(i); },
            [this](const Main::ImportPresetRow &p) { m_main.secretStore().remove(secretKind(), p.name); });
        return;
    }
    // Separators and any other item that is not a preset are ignored.
    if (!ImportPresetMenu::isPreset(Popup_ImportPresets, index))
        return;
    CurrentListRow = index;
    Preset_Populate(index);
}

void Dlg_Import_Remote::askToUpdate()
{
    // "Aggiorna" is enabled only when a chosen preset has unsaved changes, so otherwise no
    // question is asked.
    if (!PB_Update.enabled())
        return;
    Dlg_AlertUpdateImportPreset ask;
    m_main.ShowDialog(ask, this, true);
    // "Yes" writes the current choice into the chosen preset.
    if (ask.answer)
        Preset_Update();
}

} // namespace qlm
