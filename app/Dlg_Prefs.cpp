/*
 * Edits the program's preferences in one dialog: onOpen fills every control from Main's Prefs
 * fields, the accounts file and the lists folder; handlers keep dependent controls and buttons in
 * step; confirm checks the twenty custom tag names, copies every control back into Main and saves.
 * Reset to defaults changes only the controls, so nothing reaches Main before OK. Popups that name
 * a preset or list start with a "Nessuna" row and a separator, and fillTagMenu rebuilds the tag
 * insertion menu from the reserved names and the current custom tags.
 */
#include "app/Dlg_Prefs.h"

#include "app/Main.h"
#include "content/TagNames.h"
#include "controls/Presenter.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace qlm {

namespace {

// A menu text and the encoding code stored as its tag; codes are not in menu order, so the
// preference is matched by tag, not by row.
struct EncodingEntry {
    const char *text;
    int code;
};

// The character sets offered for new documents, in menu order.
const EncodingEntry kEncodings[] = {
    {"ISO-8859-1 Europe/America/Africa", 0},
    {"ISO-8859-2 Eastern Europe", 1},
    {"ISO-8859-3 SE Europe/miscellaneous", 2},
    {"ISO-8859-4 Scandinavia/Baltic", 3},
    {"ISO-8859-5 Cyrillic", 4},
    {"ISO-8859-6 Arabic", 5},
    {"ISO-8859-7 Greek", 6},
    {"ISO-8859-8 Hebrew", 7},
    {"ISO-8859-9 Turkish", 8},
    {"ISO-8859-10 Lappish/Nordic/Eskimo", 9},
    {"ISO-8859-13 Baltic", 10},
    {"ISO-8859-14 Celtic", 11},
    {"ISO-8859-15 Europe (€)", 50},
    {"ISO-2022-JP Japanese", 12},
    {"ISO-2022-CN Chinese Simplified", 13},
    {"ISO-2022-KR Korean", 14},
    {"EUC-CN Chinese GB2312", 16},
    {"HZ-GB-2312 HZ Chinese", 17},
    {"X-EUC-TW Chinese Taiwan", 18},
    {"Big5 Chinese Traditional", 19},
    {"Shift-JIS Japanese", 21},
    {"EUC-JP Japanese", 60},
    {"US-ASCII Standard 7 bits ASCII", 23},
    {"UTF-8 Universal Alphabet (Unicode UTF8)", 24},
    {"UTF-16 Universal Alphabet (Unicode UTF16)", 25},
    {"Windows-1252 Windows Latin1", 27},
    {"Windows-1250 Windows Latin2", 28},
    {"Windows-1256 Windows Arabic", 29},
    {"Windows-1257 Windows Baltic", 30},
    {"Windows-1251 Windows Cyrillic", 31},
    {"Windows-1253 Windows Greek", 32},
    {"Windows-1255 Windows Hebrew", 33},
    {"Windows-1254 Windows Latin5", 34},
    {"Windows-1258 Windows Vietnamese", 35},
    {"Windows-874 DOS/Windows Thai", 36},
};

const int kSizes[] = {7, 8, 9, 10, 12, 14, 18, 24, 36, 48, 72};

// A null entry becomes a separator in the suggestions menu.
const char *const kSuggestedHeaders[] = {
    "Cc",        "Comments",  "Organization", nullptr,       "Errors-To",      "Return-Path",
    "User-Agent", nullptr,    "X-Mailer",     "X-Confirm-Reading-To", "X-Legal", nullptr,
    "List-Unsubscribe", "List-Subscribe", "List-Owner", "List-Help", "X-List-Host", "List-Software",
};


// Row 0 is "Nessuna", row 1 the separator, names start at row 2.
void addNamesWithHead(PopupMenu &menu, const QStringList &names)
{
    menu.deleteAllRows();
    menu.addRow(QStringLiteral("Nessuna"));
    menu.addSeparator();
    for (const QString &n : names)
        menu.addRow(n);
}

// "Nessuna" and the separator stand for no choice.
QString chosenName(const PopupMenu &menu) { return menu.listIndex() >= 2 ? menu.currentText() : QString(); }

} // namespace

Dlg_Prefs::Dlg_Prefs(Main &main, QObject *parent) : DialogModel(QStringLiteral("Dlg_Prefs"), parent), m_main(main)
{
    setTitle(QStringLiteral("Preferenze"));
    width = 620;
    height = 480;

    // Each size is its own tag, so the preference is found with indexOfTag.
    for (int s : kSizes)
        PopupSize.addRow(QString::number(s), s);
    for (const EncodingEntry &e : kEncodings)
        Popup_Encoding.addRow(QString::fromUtf8(e.text), e.code);
    Popup_DeliveryReportType.addRow(QStringLiteral("Riepilogo"));
    Popup_DeliveryReportType.addRow(QStringLiteral("Dettagliato"));
    for (const char *h : kSuggestedHeaders) {
        if (h)
            Popup_Headers.addRow(QString::fromLatin1(h));
        else
            Popup_Headers.addSeparator();
    }

    LB_Tags.setColumnCount(2);
    LB_Tags.setHasHeading(true);
    LB_Tags.setHeadings({QStringLiteral("Tag"), QStringLiteral("Valore")});
    // The value column holds the custom tag names as text fields.
    LB_Tags.setColumnType(1, ListBox::CellType::TextField);
    LB_Headers.setColumnCount(2);
    LB_Headers.setHasHeading(true);
    LB_Headers.setHeadings({QStringLiteral("Intestazione email"), QStringLiteral("Valore")});

    connect(&CK_DeliveryRapport, &CheckBox::action, this, &Dlg_Prefs::updateReportControls);
    // The two checkboxes act as a radio pair: turning one on turns the other off; turning one off
    // leaves both off.
    connect(&RB_DeliveryToSender, &CheckBox::action, this, [this] {
        if (RB_DeliveryToSender.value())
            RB_DeliveryToOther.setValue(false);
        updateReportControls();
    });
    connect(&RB_DeliveryToOther, &CheckBox::action, this, [this] {
        if (RB_DeliveryToOther.value())
            RB_DeliveryToSender.setValue(false);
        updateReportControls();
    });
    // Cutting here keeps the address on one line and free of tabs.
    connect(&ED_DeliveryToOtherAddress, &TextField::textChanged, this, [this] {
        ED_DeliveryToOtherAddress.setText(TextFile::cutAtLineEndOrTab(ED_DeliveryToOtherAddress.text()));
    });

    connect(&Popup_Headers, &PopupMenu::change, this, [this] {
        if (Popup_Headers.listIndex() >= 0)
            ED_HeaderName.setText(Popup_Headers.currentText());
    });
    // Choosing a tag inserts it in brackets at the value's selection, then the menu is cleared so
    // the same tag can be chosen again; the cleared choice returns early.
    connect(&PopupMenu1, &PopupMenu::change, this, [this] {
        if (PopupMenu1.listIndex() < 0)
            return;
        ED_HeaderValue.replaceSelection(QLatin1Char('[') + PopupMenu1.currentText() + QLatin1Char(']'));
        PopupMenu1.setListIndex(-1);
    });
    connect(&ED_HeaderName, &TextField::textChanged, this, &Dlg_Prefs::updateHeaderButtons);
    connect(&ED_HeaderValue, &TextField::textChanged, this, &Dlg_Prefs::updateHeaderButtons);
    connect(&LB_Headers, &ListBox::change, this, &Dlg_Prefs::headerSelectionChanged);
    // Acting on a tag cell rebuilds the insertion menu, so renamed tags appear in it.
    connect(&LB_Tags, &ListBox::cellAction, this, [this](int, int) { fillTagMenu(); });

    // Add stores trimmed text; Edit stores the fields as typed.
    connect(&Push_add, &PushButton::action, this, [this] {
        LB_Headers.addRow({ED_HeaderName.text().trimmed(), ED_HeaderValue.text().trimmed()});
    });
    connect(&Push_Edit, &PushButton::action, this, [this] {
        const int row = LB_Headers.listIndex();
        if (row < 0)
            return;
        LB_Headers.setCell(row, 0, ED_HeaderName.text());
        LB_Headers.setCell(row, 1, ED_HeaderValue.text());
    });
    connect(&Push_Remove, &PushButton::action, this, [this] {
        const int row = LB_Headers.listIndex();
        if (row >= 0)
            LB_Headers.removeRow(row);
        headerSelectionChanged();
    });

    connect(&PushButton1, &PushButton::action, this, &Dlg_Prefs::resetToDefaults);
    connect(&PB_Ok, &PushButton::action, this, &Dlg_Prefs::confirm);
    // Cancel also asks for a window refresh.
    connect(&PB_Cancel, &PushButton::action, this, [this] {
        m_main.RefreshWindow = true;
        close();
    });
}

QString Dlg_Prefs::clashMessage(const QString &name)
{
    // Each '%' in the template becomes the name.
    return QStringLiteral("Il Tag '%' già esiste. Scegli un'altro nome.").replace(QLatin1Char('%'), name);
}

// Steps through the twenty tag rows with wrap-around: 19 forward gives 0, 0 backward gives 19.
int Dlg_Prefs::nextTagRow(int row, bool backwards) { return backwards ? (row + 19) % 20 : (row + 1) % 20; }

void Dlg_Prefs::selectText(PopupMenu &menu, const QString &text)
{
    // Exact, letter-case-sensitive text match, skipping separators; with no match nothing is
    // chosen.
    for (int i = 0; i < menu.listCount(); ++i) {
        if (!menu.isSeparator(i) && menu.text(i) == text) {
            menu.setListIndex(i);
            return;
        }
    }
    menu.setListIndex(-1);
}

void Dlg_Prefs::onOpen()
{
    Popup_Fonts.deleteAllRows();
    // Fonts come from the presenter each time the dialog opens.
    for (const QString &f : m_main.presenter().fontFamilies())
        Popup_Fonts.addRow(f);
    selectText(Popup_Fonts, m_main.Prefs_CharType);
    PopupSize.setListIndex(PopupSize.indexOfTag(m_main.Prefs_CharSize));
    ED_Sample.setText(m_main.Prefs_SampleText);
    const int enc = Popup_Encoding.indexOfTag(m_main.Prefs_DefaultCharEncoding);
    // An unknown encoding code falls back to the first entry.
    Popup_Encoding.setListIndex(enc < 0 ? 0 : enc);

    // Preset names from the accounts file, which is created empty when missing.
    const QString accounts = m_main.Folder_Prefs + QStringLiteral("/Accounts");
    if (!QFileInfo::exists(accounts) && QFileInfo(m_main.Folder_Prefs).isDir())
        TextFile::writeAtomically(accounts, QByteArray());
    QString text;
    TextFile::readUtf8(accounts, text);
    QStringList names;
    // Only each line's first field, the preset name, is needed.
    for (const QString &line : TextFile::lines(text))
        if (!line.isEmpty())
            names << line.section(QLatin1Char('\t'), 0, 0);
    addNamesWithHead(Pop_accounts, names);
    // An empty default picks the "Nessuna" row.
    selectText(Pop_accounts, m_main.Prefs_DefaultAccount.isEmpty() ? QStringLiteral("Nessuna")
                                                                    : m_main.Prefs_DefaultAccount);

    QStringList lists;
    // Every file in the lists folder is a choice, sorted by name.
    const QFileInfoList files = QDir(m_main.Folder_Lists).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &fi : files)
        lists << fi.fileName();
    addNamesWithHead(Popup_Mailists, lists);
    selectText(Popup_Mailists, m_main.Prefs_DefaultList.isEmpty() ? QStringLiteral("Nessuna") : m_main.Prefs_DefaultList);

    CK_NewDocAtStartup.setValue(m_main.Prefs_NewDocAtStartup == 1);

    LB_Tags.deleteAllRows();
    // Default_Tag_Opt is read from 1 to 20; row r of the list holds entry r + 1.
    for (int i = 1; i <= 20; ++i)
        LB_Tags.addRow({QStringLiteral("Opt") + QString::number(i), m_main.Default_Tag_Opt[i]});
    fillTagMenu();

    CK_TitleCase.setValue(m_main.Prefs_Recipients_Titlecase == 1);
    CK_CheckForDuplicates.setValue(m_main.Prefs_Recipients_DupCheck == 1);
    CK_ExtractRecipientName.setValue(m_main.Prefs_ExtractRecipientName == 1);
    CK_ImportErrorReporting.setValue(m_main.Prefs_CreateErrorReport == 1);
    CK_DeliveryRapport.setValue(m_main.Prefs_DeliveryReport == 1);
    Popup_DeliveryReportType.setListIndex(m_main.Prefs_DeliveryReportType == 1 ? 1 : 0);
    RB_DeliveryToSender.setValue(m_main.Prefs_DeliveryReportToSender == 1);
    // Exactly one of the pair is on after opening.
    RB_DeliveryToOther.setValue(m_main.Prefs_DeliveryReportToSender != 1);
    ED_DeliveryToOtherAddress.setText(m_main.Prefs_DeliveryReportToOther);
    CK_SaveConnectionLog.setValue(m_main.Prefs_SaveConnectionLog == 1);
    CK_SaveRecipientList.setValue(m_main.Prefs_SaveAddressList == 1);
    CK_PreviewOnDelivery.setValue(m_main.Prefs_PreviewOnDelivery == 1);

    LB_Headers.deleteAllRows();
    for (const Main::HeaderRow &h : m_main.CustomHeader)
        LB_Headers.addRow({h.name, h.value});
    // No header is chosen, so the fields open empty.
    LB_Headers.clearSelection();
    headerSelectionChanged();
    updateReportControls();
}

void Dlg_Prefs::fillTagMenu()
{
    PopupMenu1.deleteAllRows();
    for (int i = 0; i < TagNames::RecipientTagCount; ++i)
        PopupMenu1.addRow(QString::fromUtf8(TagNames::Reserved[i]));
    PopupMenu1.addSeparator();
    // Date and time tags follow the recipient tags in TagNames::Reserved.
    for (int i = 0; i < TagNames::DateTimeTagCount; ++i)
        PopupMenu1.addRow(QString::fromUtf8(TagNames::Reserved[TagNames::RecipientTagCount + i]));
    PopupMenu1.addSeparator();
    // Custom tags are taken from the list as it stands, not from Main, so edits not yet confirmed
    // show up.
    for (int r = 0; r < LB_Tags.rowCount(); ++r)
        PopupMenu1.addRow(LB_Tags.cell(r, 1));
}

void Dlg_Prefs::updateReportControls()
{
    const bool on = CK_DeliveryRapport.value();
    Popup_DeliveryReportType.setEnabled(on);
    RB_DeliveryToSender.setEnabled(on);
    RB_DeliveryToOther.setEnabled(on);
    // The address field follows the second radio alone, even while reports are off.
    ED_DeliveryToOtherAddress.setEnabled(RB_DeliveryToOther.value());
}

void Dlg_Prefs::updateHeaderButtons()
{
    const bool filled = !ED_HeaderName.text().trimmed().isEmpty() && !ED_HeaderValue.text().trimmed().isEmpty();
    const bool selected = LB_Headers.listIndex() >= 0;
    Push_add.setEnabled(filled);
    // Edit and Remove need a chosen row; Add and Edit also need both fields filled.
    Push_Edit.setEnabled(filled && selected);
    Push_Remove.setEnabled(selected);
}

void Dlg_Prefs::headerSelectionChanged()
{
    const int row = LB_Headers.listIndex();
    ED_HeaderName.setText(row >= 0 ? LB_Headers.cell(row, 0) : QString());
    ED_HeaderValue.setText(row >= 0 ? LB_Headers.cell(row, 1) : QString());
    updateHeaderButtons();
}

void Dlg_Prefs::resetToDefaults()
{
    // Monaco is chosen only when installed; otherwise the font stays as it is.
    if (Popup_Fonts.indexOfText(QStringLiteral("Monaco")) >= 0)
        selectText(Popup_Fonts, QStringLiteral("Monaco"));
    // Size 10, the first encoding, no default preset and no default list.
    PopupSize.setListIndex(PopupSize.indexOfTag(10));
    Popup_Encoding.setListIndex(0);
    ED_Sample.setText(
        QStringLiteral("Quilmar Mailer è un programma completo per il mail-merge e l'invio massivo di posta."));
    Pop_accounts.setListIndex(0);
    Popup_Mailists.setListIndex(0);
    CK_NewDocAtStartup.setValue(true);
    // Tag r goes back to Opt(r + 1).
    for (int r = 0; r < LB_Tags.rowCount(); ++r)
        LB_Tags.setCell(r, 1, QStringLiteral("Opt") + QString::number(r + 1));
    fillTagMenu();
    for (CheckBox *c : {&CK_TitleCase, &CK_CheckForDuplicates, &CK_ExtractRecipientName, &CK_ImportErrorReporting,
                        &CK_DeliveryRapport})
        c->setValue(true);
    Popup_DeliveryReportType.setListIndex(0);
    RB_DeliveryToSender.setValue(true);
    CK_PreviewOnDelivery.setValue(false);
    CK_SaveConnectionLog.setValue(true);
    CK_SaveRecipientList.setValue(true);
    // The custom headers become a single X-Mailer line carrying the mailer's version.
    LB_Headers.deleteAllRows();
    LB_Headers.addRow({QStringLiteral("X-Mailer"), m_main.Prefs_MailerVersion});
    headerSelectionChanged();
    updateReportControls();
}

void Dlg_Prefs::confirm()
{
    QStringList taken;
    for (const char *n : TagNames::Reserved)
        taken << QString::fromUtf8(n);
    bool failed = false;
    QString clash;
    // Each custom name is compared, ignoring letter case, with the reserved names and the custom
    // names before it. After the first clash no more names are added, so later ones are checked
    // only against the reserved and earlier names. Example: rows "A" and "a" clash on the second;
    // the message shows the last clashing name found.
    for (int r = 0; r < 20; ++r) {
        const QString name = LB_Tags.cell(r, 1);
        bool match = false;
        for (const QString &t : taken)
            if (t.compare(name, Qt::CaseInsensitive) == 0)
                match = true;
        if (match) {
            failed = true;
            clash = name;
        } else if (!failed) {
            taken << name;
        }
    }
    if (failed) {
        // The alert beeps as it opens.
        m_main.ShowAlert(clashMessage(clash), false, Main::AlertCaution, this);
        return;
    }

    // With no font or size chosen the old preference stays.
    m_main.Prefs_CharType = Popup_Fonts.listIndex() >= 0 ? Popup_Fonts.currentText() : m_main.Prefs_CharType;
    if (PopupSize.listIndex() >= 0)
        m_main.Prefs_CharSize = PopupSize.currentTag().toInt();
    m_main.Prefs_SampleText = ED_Sample.text();
    const QVariant code = Popup_Encoding.currentTag();
    m_main.Prefs_DefaultCharEncoding = code.isValid() ? code.toInt() : 0;
    // Rows 0 and 1 ("Nessuna" and the separator) store an empty name.
    m_main.Prefs_DefaultAccount = chosenName(Pop_accounts);
    m_main.Prefs_DefaultList = chosenName(Popup_Mailists);
    m_main.Prefs_NewDocAtStartup = CK_NewDocAtStartup.value() ? 1 : 0;
    for (int i = 1; i <= 20; ++i)
        m_main.Default_Tag_Opt[i] = LB_Tags.cell(i - 1, 1);
    m_main.Prefs_Recipients_Titlecase = CK_TitleCase.value() ? 1 : 0;
    m_main.Prefs_Recipients_DupCheck = CK_CheckForDuplicates.value() ? 1 : 0;
    m_main.Prefs_ExtractRecipientName = CK_ExtractRecipientName.value() ? 1 : 0;
    m_main.Prefs_CreateErrorReport = CK_ImportErrorReporting.value() ? 1 : 0;
    m_main.Prefs_DeliveryReport = CK_DeliveryRapport.value() ? 1 : 0;
    // No choice counts as the summary type, 0.
    m_main.Prefs_DeliveryReportType = qMax(0, Popup_DeliveryReportType.listIndex());
    m_main.Prefs_DeliveryReportToSender = RB_DeliveryToSender.value() ? 1 : 0;
    m_main.Prefs_DeliveryReportToOther = ED_DeliveryToOtherAddress.text();
    m_main.Prefs_SaveConnectionLog = CK_SaveConnectionLog.value() ? 1 : 0;
    m_main.Prefs_SaveAddressList = CK_SaveRecipientList.value() ? 1 : 0;
    m_main.Prefs_PreviewOnDelivery = CK_PreviewOnDelivery.value() ? 1 : 0;
    m_main.CustomHeader.clear();
    for (int r = 0; r < LB_Headers.rowCount(); ++r)
        m_main.CustomHeader.append({LB_Headers.cell(r, 0), LB_Headers.cell(r, 1)});
    // The window refresh is asked for, the preferences are written, then the dialog closes.
    m_main.RefreshWindow = true;
    m_main.Prefs_Save();
    close();
}

} // namespace qlm
