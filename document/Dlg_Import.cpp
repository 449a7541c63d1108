/*
 * Runs the import dialog, which maps the columns of a text file to destination fields.
 * Interface_Init reads the whole file into m_bytes and decodes it with the chosen encoding into
 * m_text. nextLine then walks m_text one line at a time, and Pointer numbers the shown line.
 * Row_Display splits that line by the chosen delimiter into the list's value column, where each
 * row pairs a value with a destination number and an import check. The rows become the
 * tab-separated order handed to Main. Presets store that order together with the encoding and
 * delimiter indexes, and m_quiet keeps menu changes made by code from counting as the user's.
 */
#include "document/Dlg_Import.h"

#include "app/Main.h"
#include "controls/Presenter.h"
#include "document/Dlg_Mail.h"
#include "document/ImportPresetMenu.h"
#include "mime/Charsets.h"
#include "recipients/AddressImport.h"

#include <QFile>
#include <QFileInfo>

namespace qlm {

namespace {

// The trailing items of Popup_ImportPresets: a separator and two commands.
// What the preview shows of a line: lines longer than this are no
// recipient's (the import refuses them), and a list has far fewer columns.
constexpr qsizetype kPreviewBytes = 64 * 1024;
// At most this many fields of a line fill the list, and any further fields are not shown.
constexpr int kMaxFields = 256;
// A longer value is cut to this many characters in the list.
constexpr qsizetype kMaxValueShown = 1024;

// Numbers 1 to 4 have fixed names. Numbers 5 up to AddressImport::Destinations take tagOpt[d-4],
// so 5 gives tagOpt[1] and tagOpt[0] is not read here. Any other number gives an empty name.
QString destinationName(int d, const std::array<QString, 21> &tagOpt)
{
    switch (d) {
    case 1:
        return QStringLiteral("Nome");
    case 2:
        return QStringLiteral("Cognome");
    case 3:
        return QStringLiteral("Azienda");
    case 4:
        return QStringLiteral("Email");
    default:
        return d >= 5 && d <= AddressImport::Destinations ? tagOpt[size_t(d - 4)] : QString();
    }
}

} // namespace

Dlg_AlertUpdateImportPreset::Dlg_AlertUpdateImportPreset(QObject *parent)
    : ConfirmDialog(QStringLiteral("Dlg_AlertUpdateImportPreset"),
                    QStringLiteral("Aggiorno le opzioni selezionate con gli ultimi cambiamenti prima di chiudere?"),
                    answer, parent)
{
    // Yes sets answer and closes. No only closes, leaving answer as it was.
    PB_Ok.setCaption(QStringLiteral("Sì"));
    PB_Cancel.setCaption(QStringLiteral("No"));
    connect(&PB_Ok, &PushButton::action, this, [this] {
        answer = true;
        close();
    });
    connect(&PB_Cancel, &PushButton::action, this, [this] { close(); });
}

Dlg_ImportProgress::Dlg_ImportProgress(QObject *parent) : ProgressWindow(parent)
{
    setObjectName(QStringLiteral("Dlg_ImportProgress"));
    setTitle(QStringLiteral("Importazione"));
    icon = QStringLiteral("text-document");
    ProgressBar1.setMaximum(100);
    connect(&PB_Cancel, &PushButton::action, this, [this] { cancelled = true; });
}

// ---------------------------------------------------------------------------

const QStringList &Dlg_Import::encodingItems()
{
    static const QStringList items{
        QStringLiteral("Nessuna"),
        QStringLiteral("-"),
        QStringLiteral("ISO-8859-1 Europe/America/Africa"),
        QStringLiteral("ISO-8859-2 Eastern Europe"),
        QStringLiteral("ISO-8859-3 SE Europe/miscellaneous"),
        QStringLiteral("ISO-8859-4 Scandinavia/Baltic"),
        QStringLiteral("ISO-8859-5 Cyrillic"),
        QStringLiteral("ISO-8859-6 Arabic"),
        QStringLiteral("ISO-8859-7 Greek"),
        QStringLiteral("ISO-8859-8 Hebrew"),
        QStringLiteral("ISO-8859-9 Turkish"),
        QStringLiteral("ISO-8859-10 Lappish/Nordic/Eskimo"),
        QStringLiteral("ISO-8859-13 Baltic"),
        QStringLiteral("ISO-8859-14 Celtic"),
        QStringLiteral("ISO-2022-JP Japanese"),
        QStringLiteral("ISO-2022-CN Chinese Simplified"),
        QStringLiteral("ISO-2022-KR Korean"),
        QStringLiteral("-"),
        QStringLiteral("EUC-CN Chinese GB2312"),
        QStringLiteral("HZ-GB-2312 HZ Chinese"),
        QStringLiteral("X-EUC-TW Chinese Taiwan"),
        QStringLiteral("Big5 Chinese Traditional"),
        QStringLiteral("-"),
        QStringLiteral("Shift-JIS Japanese"),
        QStringLiteral("EUC-JP Japanese"),
        QStringLiteral("-"),
        QStringLiteral("US-ASCII Standard 7 bits ASCII"),
        QStringLiteral("UTF-8 Universal Alphabet (Unicode UTF8)"),
        QStringLiteral("UTF-16 Universal Alphabet (Unicode UTF16)"),
        QStringLiteral("-"),
        QStringLiteral("Windows-1252 Windows Latin1"),
        QStringLiteral("Windows-1250 Windows Latin2"),
        QStringLiteral("Windows-1256 Windows Arabic"),
        QStringLiteral("Windows-1257 Windows Baltic"),
        QStringLiteral("Windows-1251 Windows Cyrillic"),
        QStringLiteral("Windows-1253 Windows Greek"),
        QStringLiteral("Windows-1255 Windows Hebrew"),
        QStringLiteral("Windows-1254 Windows Latin5"),
        QStringLiteral("Windows-1258 Windows Vietnamese"),
    };
    return items;
}

const QStringList &Dlg_Import::delimiterItems()
{
    static const QStringList items{QStringLiteral("Tab"), QStringLiteral("Virgola"), QStringLiteral("Due Punti"),
                                   QStringLiteral("Punto e virgola")};
    return items;
}

QByteArray Dlg_Import::encodingOfItem(const QString &itemText)
{
    // The charset name is the item's first word, for example "UTF-8" from "UTF-8 Universal
    // Alphabet (Unicode UTF8)". "Nessuna", an empty item and any name no converter opens all give
    // an empty array.
    const QString word = itemText.section(QLatin1Char(' '), 0, 0);
    if (word.isEmpty() || word == QLatin1String("Nessuna"))
        return {};
    const QByteArray name = word.toLatin1();
    return Charsets::TextConverter::open(name).isValid() ? name : QByteArray();
}

QString Dlg_Import::delimiterOfItem(int index)
{
    // Index 0 and any index not listed give a tab, which matches the first item, "Tab".
    switch (index) {
    case 1:
        return QStringLiteral(",");
    case 2:
        return QStringLiteral(":");
    case 3:
        return QStringLiteral(";");
    default:
        return QStringLiteral("\t");
    }
}

Dlg_Import::Dlg_Import(Main &main, const std::array<QString, 21> &tagOpt, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_Import"), parent), m_main(main), m_tagOpt(tagOpt)
{
    width = 620;
    height = 560;
    ST_Record.setText(QStringLiteral("Riga del documento:"));
    ST_Delimiter.setText(QStringLiteral("Delimitatore di campi:"));
    ST_Encoding.setText(QStringLiteral("Codificazione Testo:"));
    ST_Options.setText(QStringLiteral("Opzioni:"));

    setUpFieldList(LB_Import);

    connect(&Popup_ImportPresets, &PopupMenu::change, this, &Dlg_Import::Popup_ImportPresets_Change);
    connect(&Popup_FieldDelimiter, &PopupMenu::change, this, &Dlg_Import::Popup_FieldDelimiter_Change);
    connect(&Popup_Encoding, &PopupMenu::change, this, &Dlg_Import::Popup_Encoding_Change);
    connect(&PB_Update, &PushButton::action, this, &Dlg_Import::Preset_Update);
    // Forward reads on from where the last read stopped, so nothing is read twice. Back has to
    // rescan from the start in Row_Reload, because lines can only be read forward.
    connect(&forwardButton, &PushButton::action, this, [this] {
        ++Pointer;
        CurrentStep.setText(QString::number(Pointer));
        backButton.setEnabled(true);
        Row_Read();
    });
    connect(&backButton, &PushButton::action, this, [this] {
        if (Pointer <= 1)
            return;
        --Pointer;
        CurrentStep.setText(QString::number(Pointer));
        forwardButton.setEnabled(true);
        Row_Reload();
        // Back is greyed at the first line. Forward is enabled again because a line now follows
        // the shown one.
        backButton.setEnabled(Pointer > 1);
    });
    connect(&BevelButton1, &PushButton::action, this, [this] { moveSelected(-1); });
    connect(&BevelButton3, &PushButton::action, this, [this] { moveSelected(1); });
    connect(&PB_RestoreDefaults, &PushButton::action, this, &Dlg_Import::Interface_Init);
    // The question about the preset comes first: updating it sets the
    // order string, which must not turn a cancel into an import.
    connect(&PB_Import, &PushButton::action, this, [this] {
        askToUpdate();
        // The encoding goes to Main as a converter name and the delimiter as its character, both
        // taken from the menus at this moment.
        m_main.ImportationOrder = GetImportationOrder();
        m_main.Importation_Encoding = encodingOfItem(Popup_Encoding.currentText());
        m_main.Delimiter = delimiterOfItem(Popup_FieldDelimiter.listIndex());
        close();
    });
    connect(&PB_Cancel, &PushButton::action, this, [this] {
        askToUpdate();
        // Cancel leaves an empty order, while Import leaves the list's order.
        m_main.ImportationOrder.clear();
        // Nothing follows to put the delimiter back.
        m_main.Delimiter = QStringLiteral("\t");
        close();
    });
}

void Dlg_Import::Interface_Init()
{
    // m_quiet stays on while the menus are refilled. This makes the change handlers that the
    // refill raises return early instead of rereading rows from a text not yet decoded.
    m_quiet = true;
    Preset_LoadList();

    Popup_FieldDelimiter.deleteAllRows();
    for (const QString &t : delimiterItems())
        Popup_FieldDelimiter.addRow(t);
    Popup_FieldDelimiter.setListIndex(0);
    m_main.Delimiter = QStringLiteral("\t");

    fillEncodingMenu(Popup_Encoding);
    fillFieldList();

    m_bytes.clear();
    QFile in(m_main.ImportFile);
    // If the file cannot be opened, m_bytes stays empty. Then no line is shown and forward stays
    // greyed.
    if (in.open(QIODevice::ReadOnly))
        m_bytes = in.readAll();
    setTitle(QFileInfo(m_main.ImportFile).fileName());
    m_main.ImportationOrder.clear();
    decodeFile();
    Pointer = 1;
    CurrentStep.setText(QStringLiteral("1"));
    backButton.setEnabled(false);
    // m_next is the offset in m_text of the next line to read, so 0 with Pointer 1 makes Row_Read
    // show the first line.
    m_next = 0;
    m_quiet = false;
    Row_Read();
    // A freshly set-up dialog has no changes to write into a preset.
    PB_Update.setEnabled(false);
}

void Dlg_Import::setUpFieldList(ListBox &list)
{
    // The last column has zero width and holds the destination number for each row's value.
    list.setColumnCount(4);
    list.setHasHeading(true);
    list.setHeadings({QStringLiteral("Record selezionato dal documento"), QStringLiteral("Importa"),
                      QStringLiteral("Campo destinazione"), QString()});
    list.setColumnWidths(QStringLiteral("200,50,200,0"));
    list.setColumnType(ColImport, ListBox::CellType::CheckBox);
}

void Dlg_Import::fillFieldList(ListBox &list, const std::array<QString, 21> &tagOpt)
{
    list.deleteAllRows();
    QList<QStringList> rows;
    // There is one row per destination, numbered from 1. Only the first four (Nome, Cognome,
    // Azienda, Email) start checked.
    for (int d = 1; d <= AddressImport::Destinations; ++d)
        rows.append({QString(), QString(), destinationName(d, tagOpt), QString::number(d)});
    list.appendRows(rows);
    for (int r = 0; r < 4; ++r)
        list.setCellCheck(r, true);
    list.setListIndex(0);
}

void Dlg_Import::fillEncodingMenu(PopupMenu &menu)
{
    menu.deleteAllRows();
    for (const QString &t : encodingItems()) {
        if (t == QLatin1String("-"))
            menu.addSeparator();
        else
            menu.addRow(t);
    }
    menu.setListIndex(0);
}

void Dlg_Import::fillFieldList() { fillFieldList(LB_Import, m_tagOpt); }

void Dlg_Import::decodeFile()
{
    m_text = Dlg_Mail::Import_DecodeText(m_bytes, encodingOfItem(Popup_Encoding.currentText()));
}

bool Dlg_Import::nextLine(QString &line)
{
    // Reads from m_next up to the next CR or LF and steps past it, taking CRLF as a single break.
    // Example: "a\r\nb" gives "a" with m_next at 3, then "b" with m_next at 4, the size. A blank
    // line still returns true with an empty line. Bytes past kPreviewBytes are left out of the
    // line but still skipped. Once the text is used up, it returns false with an empty line.
    const qsizetype size = m_text.size();
    if (m_next >= size) {
        line.clear();
        return false;
    }
    qsizetype end = m_next;
    while (end < size && m_text.at(end) != '\r' && m_text.at(end) != '\n')
        ++end;
    line = QString::fromUtf8(m_text.constData() + m_next, qMin(end - m_next, kPreviewBytes));
    m_next = end;
    if (m_next < size) {
        ++m_next;
        if (m_text.at(m_next - 1) == '\r' && m_next < size && m_text.at(m_next) == '\n')
            ++m_next;
    }
    return true;
}

void Dlg_Import::Row_Read()
{
    nextLine(rowFromFile);
    // Forward is greyed once no bytes follow the shown line. With a final line break nothing
    // follows the last line, so that line is the last step.
    forwardButton.setEnabled(m_next < m_text.size());
    Row_Display();
}

void Dlg_Import::Row_Display()
{
    const QString item = Popup_Encoding.currentText();
    // This branch runs when the encoding menu holds an item no converter opens. The menu quietly
    // goes back to its first item, the file is decoded again, and the values are emptied. No line
    // is shown on this call.
    if (item != QLatin1String("Nessuna") && !item.isEmpty() && encodingOfItem(item).isEmpty()) {
        // No converter for this one: the system's encoding instead.
        m_main.presenter().beep();
        const bool quiet = std::exchange(m_quiet, true);
        Popup_Encoding.setListIndex(0);
        m_quiet = quiet;
        decodeFile();
        for (int r = 0; r < LB_Import.rowCount(); ++r)
            LB_Import.setCell(r, ColValue, QString());
        return;
    }
    const QString delimiter = delimiterOfItem(Popup_FieldDelimiter.listIndex());
    // With a comma, the line goes through AddressImport::csvLineToTab and is then split on tabs.
    // Any other delimiter splits the line as it is. Example with ";": "Ada;Rossi;;x@y" gives four
    // fields, the third one empty.
    const QStringList fields = delimiter == QLatin1String(",")
                                   ? QString::fromUtf8(AddressImport::csvLineToTab(rowFromFile.toUtf8()))
                                         .split(QLatin1Char('\t'))
                                   : rowFromFile.split(delimiter);
    ListBox::Batch batch(LB_Import);
    for (int r = 0; r < LB_Import.rowCount(); ++r)
        LB_Import.setCell(r, ColValue, QString());
    // A line with more fields than rows adds unchecked rows with destination number i+1 and no
    // name, up to kMaxFields. Those rows remain when a later line is shorter; only their values
    // are emptied.
    for (qsizetype i = 0; i < qMin<qsizetype>(fields.size(), kMaxFields); ++i) {
        if (i >= LB_Import.rowCount()) {
            const int row = LB_Import.addRow({QString(), QString(), QString(), QString::number(i + 1)});
            LB_Import.setCellCheck(row, false);
        }
        LB_Import.setCell(int(i), ColValue, fields.at(i).left(kMaxValueShown));
    }
}

void Dlg_Import::Row_Reload()
{
    // Rescans from the start, skips Pointer-1 lines, then reads line number Pointer. If the new
    // text has fewer lines, the read finds nothing and shows an empty line.
    m_next = 0;
    QString skipped;
    for (int i = 1; i < Pointer && nextLine(skipped); ++i) {
    }
    Row_Read();
}

QString Dlg_Import::orderOf(const ListBox &list)
{
    // Produces one entry per row, each followed by a tab: the destination number if the row is
    // checked, otherwise "0". Example: destinations 2, 1 and 3 with the third unchecked give
    // "2\t1\t0\t".
    QString order;
    for (int r = 0; r < list.rowCount(); ++r) {
        order += list.cellCheck(r) ? list.cell(r, ColDestination) : QStringLiteral("0");
        order += QLatin1Char('\t');
    }
    return order;
}

QString Dlg_Import::GetImportationOrder() const { return orderOf(LB_Import); }

void Dlg_Import::swapRows(ListBox &list, int a, int b)
{
    // Only the destination name and number trade places. The file's value and the check stay with
    // their row, so the value in row a now goes to the destination row b had before.
    if (a == b || a < 0 || b < 0 || a >= list.rowCount() || b >= list.rowCount())
        return;
    for (const int c : {int(ColName), int(ColDestination)}) {
        const QString t = list.cell(a, c);
        list.setCell(a, c, list.cell(b, c));
        list.setCell(b, c, t);
    }
}

void Dlg_Import::swapDestinations(int a, int b) { swapRows(LB_Import, a, b); }

void Dlg_Import::applyOrder(ListBox &list, const QString &order)
{
    // The i-th entry names the destination row i should carry. The row holding that number is
    // swapped into i, and row i is checked. A "0" or missing entry unchecks row i and leaves its
    // destination alone. Example: "2\t0\t" on rows 1, 2, 3 swaps rows 0 and 1 (giving 2, 1, 3),
    // checks row 0, and unchecks rows 1 and 2.
    const QStringList entries = order.split(QLatin1Char('\t'));
    for (int i = 0; i < list.rowCount(); ++i) {
        const QString b = entries.value(i).trimmed();
        if (b.isEmpty() || b == QLatin1String("0")) {
            list.setCellCheck(i, false);
            continue;
        }
        for (int j = 0; j < list.rowCount(); ++j) {
            if (list.cell(j, ColDestination) == b) {
                swapRows(list, i, j);
                break;
            }
        }
        list.setCellCheck(i, true);
    }
}

void Dlg_Import::SetImportationOrder(const QString &order) { applyOrder(LB_Import, order); }

void Dlg_Import::LB_Import_DragRow(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= LB_Import.rowCount() || to >= LB_Import.rowCount())
        return;
    swapDestinations(from, to);
    Preset_UnableUpdateBtn();
}

void Dlg_Import::LB_Import_Toggle(int row)
{
    if (row < 0 || row >= LB_Import.rowCount())
        return;
    LB_Import.setCellCheck(row, !LB_Import.cellCheck(row));
    Preset_UnableUpdateBtn();
}

void Dlg_Import::moveSelected(int by)
{
    const int row = LB_Import.listIndex();
    const int other = row + by;
    // Moves the destination up or down by one. Nothing happens at the list's ends or when no row
    // is selected. The selection follows the moved destination.
    if (row < 0 || other < 0 || other >= LB_Import.rowCount())
        return;
    swapDestinations(row, other);
    LB_Import.setListIndex(other);
    // A destination moved with the buttons is as much a change as a drag.
    Preset_UnableUpdateBtn();
}

// ---------------------------------------------------------------------------
// Presets

QString Dlg_Import::Preset_Value() const
{
    // A preset value has the form order|encoding index|delimiter index. For example,
    // "4\t1\t0\t|0|3" imports Email, then Nome, skips the third column, uses no encoding and
    // splits on semicolons.
    return GetImportationOrder() + QLatin1Char('|') + QString::number(Popup_Encoding.listIndex()) +
           QLatin1Char('|') + QString::number(Popup_FieldDelimiter.listIndex());
}

void Dlg_Import::Preset_LoadList()
{
    // Deleted presets leave the list in memory at once (see the delete
    // command), so the menu's items and the list's rows stay in step.
    const bool quiet = std::exchange(m_quiet, true);
    ImportPresetMenu::fill(Popup_ImportPresets, m_main.ImportPreset,
                           [](const Main::ImportPresetRow &p) { return p.fieldOrder; });
    m_quiet = quiet;
    // After a refill, no preset counts as chosen.
    CurrentListRow = -1;
    PB_Update.setEnabled(false);
}

void Dlg_Import::Preset_UnableUpdateBtn()
{
    // Update is enabled only while the menu's current item is a stored preset, not a separator or
    // a command.
    PB_Update.setEnabled(ImportPresetMenu::isPreset(Popup_ImportPresets, Popup_ImportPresets.listIndex()));
}

void Dlg_Import::Preset_Save(int row, const QString &name)
{
    m_main.ImportationOrder = GetImportationOrder();
    const Main::ImportPresetRow preset{name, Preset_Value(), QStringLiteral("0"), QString()};
    // An index inside the list replaces that preset. Any other index, such as the list size the
    // save command passes, appends a new preset.
    if (row >= 0 && row < m_main.ImportPreset.size())
        m_main.ImportPreset[row] = preset;
    else
        m_main.ImportPreset.append(preset);
    m_main.Prefs_Save();
    PB_Update.setEnabled(false);
}

void Dlg_Import::Preset_Update()
{
    const int i = Popup_ImportPresets.listIndex();
    if (!ImportPresetMenu::isPreset(Popup_ImportPresets, i))
        return;
    // Uses the menu index as the row in ImportPreset, which relies on the menu and the list
    // staying in step. The new tag makes choosing this item again restore the current state.
    Preset_Save(i, Popup_ImportPresets.text(i));
    Popup_ImportPresets.setRowTag(i, Preset_Value());
}

void Dlg_Import::Popup_ImportPresets_Change()
{
    if (m_quiet)
        return;
    const int index = Popup_ImportPresets.listIndex();
    const int n = Popup_ImportPresets.listCount();
    const auto choose = [this](int i) {
        const bool quiet = std::exchange(m_quiet, true);
        Popup_ImportPresets.setListIndex(i);
        m_quiet = quiet;
    };
    if (index < 0)
        return;
    if (index == n - 2) {
        // "Registra Opzioni attuali...".
        Dlg_SavePreset ask(m_main);
        m_main.ShowDialog(ask, this, true);
        // An empty name means the save was declined, so the menu quietly goes back to the preset
        // chosen before.
        if (m_main.PresetName.isEmpty()) {
            choose(CurrentListRow);
            return;
        }
        // The new preset goes in just before the commands. Passing through -1 makes the final
        // setListIndex a real change, so this handler runs again for the new item with m_quiet off
        // and loads it as the current preset.
        const int at = n - ImportPresetMenu::Commands;
        Preset_Save(int(m_main.ImportPreset.size()), m_main.PresetName);
        Popup_ImportPresets.insertRow(at, m_main.PresetName, Preset_Value());
        choose(-1);
        Popup_ImportPresets.setListIndex(at);
        return;
    }
    if (index == n - 1) {
        // "Cancella Opzioni correnti".
        CurrentListRow = ImportPresetMenu::deleteCurrent(m_main, *this, Popup_ImportPresets, m_main.ImportPreset,
                                                         CurrentListRow, PB_Update, choose);
        return;
    }
    if (!ImportPresetMenu::isPreset(Popup_ImportPresets, index))
        return;

    // Loading a preset works in this order. It refills the list with the default destinations and
    // quietly sets both menus from the stored indexes, using 0 when an index is out of range. It
    // then decodes the file and rereads the current line. Only after that does it apply the stored
    // order, so any rows added for a long line already exist when the order is matched.
    CurrentListRow = index;
    const QStringList value = Popup_ImportPresets.rowTag(index).toString().split(QLatin1Char('|'));
    m_quiet = true;
    fillFieldList();
    const int encoding = value.value(1).toInt();
    Popup_Encoding.setListIndex(encoding >= 0 && encoding < Popup_Encoding.listCount() ? encoding : 0);
    if (Popup_Encoding.listIndex() < 0)
        Popup_Encoding.setListIndex(0);
    const int delimiter = value.value(2).toInt();
    Popup_FieldDelimiter.setListIndex(delimiter >= 0 && delimiter < Popup_FieldDelimiter.listCount() ? delimiter : 0);
    m_main.Delimiter = delimiterOfItem(Popup_FieldDelimiter.listIndex());
    m_quiet = false;
    decodeFile();
    Row_Reload();
    SetImportationOrder(value.value(0));
    // A preset just loaded matches the dialog, so there is nothing to update.
    PB_Update.setEnabled(false);
}

void Dlg_Import::Popup_FieldDelimiter_Change()
{
    // Main's delimiter follows the menu even on quiet changes. Only the reload and the update
    // button wait for a change made by the user.
    m_main.Delimiter = delimiterOfItem(Popup_FieldDelimiter.listIndex());
    if (m_quiet)
        return;
    Preset_UnableUpdateBtn();
    Row_Reload();
}

void Dlg_Import::Popup_Encoding_Change()
{
    if (m_quiet)
        return;
    // A new encoding decodes the whole file again, and Row_Reload finds the same line number in
    // the new text.
    decodeFile();
    Row_Reload();
    Preset_UnableUpdateBtn();
}

void Dlg_Import::askToUpdate()
{
    // Asks only while the enabled update button shows that the chosen preset differs from the
    // dialog. Yes writes the current state into that preset.
    if (!PB_Update.enabled())
        return;
    Dlg_AlertUpdateImportPreset ask;
    m_main.ShowDialog(ask, this, true);
    if (ask.answer)
        Preset_Update();
}

} // namespace qlm
