// The application preferences: defaults, the "Preferences" file, and the two
// menus whose entries live in it (recent documents, hyperlinks).
#include "app/Main.h"

#include "content/MailRules.h"
#include "platform/FileLock.h"
#include "platform/TextFile.h"

#include <QFileInfo>

#include <climits>

namespace qlm {

namespace {

// The four ways a scalar line stores its value: Text is kept as written, Integer as a decimal
// number, Base64 as the Base64 of the UTF-8 text, and TagNames as twenty tab-separated names that
// fill Default_Tag_Opt[1..20] rather than one member.
enum class Kind { Text, Integer, Base64, TagNames };

// One row for each scalar line. The key includes its trailing "=". The kind decides which pointer
// is used: text for Text and Base64, number for Integer, and neither for TagNames, which is
// handled on its own.
struct ScalarKey {
    const char *key;
    Kind kind;
    QString Main::*text;
    int Main::*number;
};

// In the order the file holds them.
const ScalarKey kScalars[] = {
    {"Font=", Kind::Text, &Main::Prefs_CharType, nullptr},
    {"Size=", Kind::Integer, nullptr, &Main::Prefs_CharSize},
    {"Encoding=", Kind::Integer, nullptr, &Main::Prefs_DefaultCharEncoding},
    {"DefaultAccount=", Kind::Text, &Main::Prefs_DefaultAccount, nullptr},
    {"DefaultList=", Kind::Text, &Main::Prefs_DefaultList, nullptr},
    {"NewDocAtStartup=", Kind::Integer, nullptr, &Main::Prefs_NewDocAtStartup},
    {"PrinterSettings=", Kind::Base64, &Main::Prefs_PrinterSettings, nullptr},
    {"OptTags=", Kind::TagNames, nullptr, nullptr},
    {"Recipients_Titlecase=", Kind::Integer, nullptr, &Main::Prefs_Recipients_Titlecase},
    {"Recipients_DupCheck=", Kind::Integer, nullptr, &Main::Prefs_Recipients_DupCheck},
    {"Extract_Recipient_Name=", Kind::Integer, nullptr, &Main::Prefs_ExtractRecipientName},
    {"CreateErrorReport=", Kind::Integer, nullptr, &Main::Prefs_CreateErrorReport},
    {"Delivery_Report=", Kind::Integer, nullptr, &Main::Prefs_DeliveryReport},
    {"Delivery_ReportType=", Kind::Integer, nullptr, &Main::Prefs_DeliveryReportType},
    {"Delivery_Report_ToSender=", Kind::Integer, nullptr, &Main::Prefs_DeliveryReportToSender},
    {"Delivery_Report_ToOther=", Kind::Text, &Main::Prefs_DeliveryReportToOther, nullptr},
    {"Delivery_Number=", Kind::Integer, nullptr, &Main::Prefs_DeliveryNumber},
    {"Sample_Text=", Kind::Text, &Main::Prefs_SampleText, nullptr},
    {"PreviewOnDelivery=", Kind::Integer, nullptr, &Main::Prefs_PreviewOnDelivery},
    {"Save_Connection_Log=", Kind::Integer, nullptr, &Main::Prefs_SaveConnectionLog},
    {"Save_Address_List=", Kind::Integer, nullptr, &Main::Prefs_SaveAddressList},
    {"SpellCheckingAsYouType=", Kind::Integer, nullptr, &Main::Prefs_SpellCheckingAsYouType},
    {"ReconnectOnConnectionDrop=", Kind::Integer, nullptr, &Main::Prefs_ReconnectOnConnectionDrop},
    {"ReconnectOnConnectionDropDelay=", Kind::Text, &Main::Prefs_ReconnectOnConnectionDropDelay, nullptr},
};

// Keys that begin with a backslash mark list lines, which may repeat. Prefs_Load sends every first
// field that begins with a backslash to its list branch and never to kScalars, so a backslash key
// it does not know is skipped.
const QLatin1String kRecent("\\Recent_Document=");
const QLatin1String kImport("\\Import_Preset=");
const QLatin1String kImportDb("\\Import_Preset_mySQL=");
const QLatin1String kHeaders("\\Custom_Headers=");
const QLatin1String kHyperlinks("\\Hyperlinks=");
// Written only when set, so files of users without it stay as they were.
const QLatin1String kExtraCA("\\TLS_Extra_CA_File=");

// The file's own line end; readers accept CR, LF and CR LF.
const char kLineEnd = '\n';

// These two carry a string through UTF-8 bytes and Base64. Base64 text holds no tab and no line
// end, so a value with either one survives the file's separators.
QString fromBase64(const QString &text) { return QString::fromUtf8(QByteArray::fromBase64(text.toLatin1())); }
QString toBase64(const QString &text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

// A value cannot hold the file's separators: whatever follows one is lost,
// as it would be on reading.
QString cutAtSeparator(const QString &value) { return TextFile::cutAtLineEndOrTab(value); }

// Joins the fields with tabs, encodes them as UTF-8 and ends the line with kLineEnd. Callers cut
// each free-text field first; a tab or line end left in a field would split it on reading.
void appendLine(QByteArray &out, const QStringList &fields)
{
    out += fields.join(QLatin1Char('\t')).toUtf8();
    out += kLineEnd;
}

// In memory a field order is tab-separated. In the file the tabs become slashes so the order fits
// in one field: "Nome\tEmail" is written as "Nome/Email", and fieldOrderFromFile turns it back.
QString fieldOrderForFile(const QString &order)
{
    QString s = order;
    s.replace(QLatin1Char('\t'), QLatin1Char('/'));
    return cutAtSeparator(s);
}

QString fieldOrderFromFile(const QString &order)
{
    QString s = order;
    s.replace(QLatin1Char('/'), QLatin1Char('\t'));
    return s;
}

// The 24 scalar lines in file order.
void appendScalarLines(const Main &m, QByteArray &out)
{
    // Each key gives one line. The TagNames line holds the key plus 20 names, 21 fields in all.
    for (const ScalarKey &k : kScalars) {
        QStringList fields{QString::fromLatin1(k.key)};
        switch (k.kind) {
        case Kind::Text:
            fields << cutAtSeparator(m.*k.text);
            break;
        case Kind::Base64:
            fields << toBase64(m.*k.text);
            break;
        case Kind::Integer:
            fields << QString::number(m.*k.number);
            break;
        case Kind::TagNames:
            // Default_Tag_Opt is used from index 1 to 20; slot 0 is never written.
            for (int i = 1; i <= 20; ++i)
                fields << cutAtSeparator(m.Default_Tag_Opt[i]);
            break;
        }
        appendLine(out, fields);
    }
}

} // namespace

// Resets every scalar the file holds, plus the import presets and custom headers. The recent and
// hyperlink menus and Prefs_ExtraCAFile are left as they are.
void Main::Prefs_SetDefaults()
{
    Prefs_CharType = QStringLiteral("Monaco");
    Prefs_CharSize = 10;
    Prefs_DefaultCharEncoding = 0;
    Prefs_DefaultAccount.clear();
    Prefs_DefaultList.clear();
    Prefs_NewDocAtStartup = 1;
    Prefs_PrinterSettings.clear();
    for (int i = 1; i <= 20; ++i)
        Default_Tag_Opt[i] = QStringLiteral("Opt") + QString::number(i);
    Prefs_Recipients_Titlecase = 1;
    Prefs_Recipients_DupCheck = 1;
    Prefs_ExtractRecipientName = 1;
    Prefs_CreateErrorReport = 1;
    Prefs_DeliveryReport = 1;
    Prefs_DeliveryReportType = 0;
    Prefs_DeliveryReportToSender = 1;
    Prefs_DeliveryReportToOther.clear();
    Prefs_DeliveryNumber = 0;
    Prefs_SampleText =
        QStringLiteral("Quilmar Mailer è un programma completo per il mail-merge e l'invio massivo di posta.");
    Prefs_PreviewOnDelivery = 0;
    Prefs_SaveConnectionLog = 1;
    Prefs_SaveAddressList = 1;
    Prefs_SpellCheckingAsYouType = 1;
    Prefs_ReconnectOnConnectionDrop = 1;
    Prefs_ReconnectOnConnectionDropDelay = QStringLiteral("00:00:15");
    ImportPreset.clear();
    ImportPreset_mySQL.clear();
    CustomHeader.clear();
}

QString Main::prefsFilePath() const { return Folder_Prefs + QStringLiteral("/Preferences"); }

// Any key missing from the file keeps the default set first. The hyperlinks menu is emptied so
// that the file's lines rebuild it.
void Main::Prefs_Load()
{
    Log_DebugInfo(0, "Main.Prefs_Load", "IN");
    Prefs_SetDefaults();
    Interface_ResetHyperlinksMenu();

    const QString path = prefsFilePath();
    // On a first start the defaults are written and then read back, so that run goes through the
    // same parser as every later one.
    if (!QFileInfo::exists(path)) {
        // A first start leaves a file with the defaults and no lists.
        QByteArray out;
        appendScalarLines(*this, out);
        TextFile::writeAtomically(path, out);
    }

    QString text;
    // When the read fails the loop is skipped and the defaults set above remain.
    if (TextFile::readUtf8(path, text)) {
        for (const QString &line : TextFile::lines(text)) {
            // QString::split always returns at least one element, so at(0) exists even for an
            // empty line.
            const QStringList f = line.split(QLatin1Char('\t'));
            const QString &key = f.at(0);
            // QStringList::value gives an empty string past the end, so short lines yield empty
            // fields rather than failing. For example, a line holding only "Size=" gives field(2)
            // == "".
            auto field = [&f](int n) { return f.value(n - 1); }; // fields count from 1
            if (key.startsWith(QLatin1Char('\\'))) {
                if (key.compare(kRecent, Qt::CaseInsensitive) == 0) {
                    // Recent lines hold an absolute path in Base64. resolveFileReference returns
                    // empty when the file is no longer a regular file, so that entry is left out
                    // of the menu and is missing from the next save.
                    const QString file = resolveFileReference(field(2));
                    if (!file.isEmpty())
                        Interface_UpdateRecentItemMenu(file);
                } else if (key.compare(kImport, Qt::CaseInsensitive) == 0) {
                    // Rows read here get the marker "0", the only marker Prefs_Save writes back.
                    // The fourth member is empty for text presets and holds the decoded query for
                    // database presets.
                    ImportPreset.append({field(2), fieldOrderFromFile(field(3)), QStringLiteral("0"), QString()});
                } else if (key.compare(kImportDb, Qt::CaseInsensitive) == 0) {
                    ImportPreset_mySQL.append(
                        {field(2), fieldOrderFromFile(field(3)), QStringLiteral("0"), fromBase64(field(4))});
                } else if (key.compare(kHeaders, Qt::CaseInsensitive) == 0) {
                    CustomHeader.append({field(2), field(3)});
                } else if (key.compare(kHyperlinks, Qt::CaseInsensitive) == 0) {
                    // Entries with an empty name or address are dropped by
                    // Interface_UpdateHyperlinksMenu, as are names already present, compared
                    // without regard to case.
                    Interface_UpdateHyperlinksMenu(field(2), field(3));
                } else if (key.compare(kExtraCA, Qt::CaseInsensitive) == 0) {
                    // When the line repeats, the last one read wins.
                    Prefs_ExtraCAFile = field(2);
                }
                continue;
            }
            // Keys are compared without regard to case. The first matching key is applied and the
            // scan stops. Unknown keys are ignored, and a key that appears twice ends with the
            // later line's value.
            for (const ScalarKey &k : kScalars) {
                if (key.compare(QLatin1String(k.key), Qt::CaseInsensitive) != 0)
                    continue;
                switch (k.kind) {
                case Kind::Text:
                    this->*k.text = field(2);
                    break;
                case Kind::Base64:
                    this->*k.text = fromBase64(field(2));
                    break;
                case Kind::Integer: {
                    const qint64 v = MailRules::Val(field(2));
                    // A value outside the int range becomes 0 and is not clamped; for example,
                    // "3000000000" gives 0.
                    this->*k.number = v < INT_MIN || v > INT_MAX ? 0 : int(v);
                    break;
                }
                case Kind::TagNames:
                    // Fields 2 to 21 go to slots 1 to 20. Missing fields give empty names, which
                    // the loop below replaces.
                    for (int i = 1; i <= 20; ++i)
                        Default_Tag_Opt[i] = field(i + 1);
                    break;
                }
                break;
            }
        }
    }
    // A blank or whitespace-only tag name falls back to "Opt" plus its slot number, so an empty
    // slot 7 becomes "Opt7".
    for (int i = 1; i <= 20; ++i)
        if (Default_Tag_Opt[i].trimmed().isEmpty())
            Default_Tag_Opt[i] = QStringLiteral("Opt") + QString::number(i);
    Log_DebugInfo(0, "Main.Prefs_Load", "OUT");
}

// Rebuilds the whole file from memory in a fixed order: scalars, recent documents, both preset
// kinds, headers, hyperlinks, then the extra CA file.
void Main::Prefs_Save()
{
    Log_DebugInfo(0, "Main.Prefs_Save", "IN");
    QByteArray out;
    appendScalarLines(*this, out);
    // Older entries go first, from the highest slot down to 1, and RecentBase goes last. On
    // loading, each line becomes RecentBase and pushes the earlier ones up by one, so the order
    // survives. Saved e3, e2, e1, base reloads as base, then e1 in slot 1, e2 in slot 2, e3 in
    // slot 3. qMin keeps n inside RecentMenuItem.
    for (int n = qMin<int>(RecentItem_Number, RecentMenuItem.size() - 1); n >= 1; --n)
        if (!RecentMenuItem.at(n).tag.toString().isEmpty())
            appendLine(out, {kRecent, RecentMenuItem.at(n).tag.toString()});
    if (!RecentBase.tag.toString().isEmpty())
        appendLine(out, {kRecent, RecentBase.tag.toString()});
    // Only rows whose marker is "0" are persisted; rows with any other marker are not written.
    for (const ImportPresetRow &r : ImportPreset)
        if (r.marker == QLatin1String("0"))
            appendLine(out, {kImport, cutAtSeparator(r.name), fieldOrderForFile(r.fieldOrder)});
    for (const ImportPresetRow &r : ImportPreset_mySQL)
        if (r.marker == QLatin1String("0"))
            appendLine(out, {kImportDb, cutAtSeparator(r.name), fieldOrderForFile(r.fieldOrder), toBase64(r.query)});
    for (const HeaderRow &h : CustomHeader)
        appendLine(out, {kHeaders, cutAtSeparator(h.name), cutAtSeparator(h.value)});
    // The base entry is written before items 1 to N. On loading, the first accepted line becomes
    // HyperlinksBase and later ones are appended, so positions come back the same.
    if (!HyperlinksBase.tag.toString().isEmpty())
        appendLine(out, {kHyperlinks, cutAtSeparator(HyperlinksBase.text), cutAtSeparator(HyperlinksBase.tag.toString())});
    for (int n = 1; n <= HyperLinks_Number && n < HyperlinksMenuItem.size(); ++n) {
        const MenuItem &h = HyperlinksMenuItem.at(n);
        if (!h.tag.toString().isEmpty())
            appendLine(out, {kHyperlinks, cutAtSeparator(h.text), cutAtSeparator(h.tag.toString())});
    }

    if (!Prefs_ExtraCAFile.isEmpty())
        appendLine(out, {kExtraCA, cutAtSeparator(Prefs_ExtraCAFile)});

    // A failed write is only logged; the in-memory preferences are not changed.
    if (!TextFile::writeAtomically(prefsFilePath(), out))
        Log_Exception(QStringLiteral("[Main] Prefs_Save"), QStringLiteral("The preferences file could not be written"));
    Log_DebugInfo(0, "Main.Prefs_Save", "OUT");
}

// ---------------------------------------------------------------------------
// Recent documents

QString Main::fileReference(const QString &path)
{
    // Encodes the absolute path as Base64 of its UTF-8, so a path that holds a tab or a line end
    // still fits in one field.
    return QString::fromLatin1(QFileInfo(path).absoluteFilePath().toUtf8().toBase64());
}

// Returns empty for an empty reference, for one that decodes to nothing, and for a path that is
// not an existing regular file.
QString Main::resolveFileReference(const QString &reference)
{
    if (reference.isEmpty())
        return {};
    const QString path = QString::fromUtf8(QByteArray::fromBase64(reference.toLatin1()));
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

// RecentBase is the newest entry, and RecentMenuItem[1..RecentItem_Number] hold older ones, with
// slot 1 the next newest. RecentItem_Number is -1 when the list is empty and 0 when only
// RecentBase is set.
void Main::Interface_UpdateRecentItemMenu(const QString &file)
{
    Log_DebugInfo(0, "Main.UpdateRecentItemMenu", "IN");
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    const QString absolute = QFileInfo(file).absoluteFilePath();
    auto same = [&](const MenuItem &item) {
        return resolveFileReference(item.tag.toString()).compare(absolute, Qt::CaseInsensitive) == 0;
    };
    // Entries are compared by resolved absolute path, without regard to case. A match returns
    // without moving the entry to the top. RecentBase is checked only when the list is not empty,
    // because at -1 it holds the "Nessuno" placeholder.
    bool found = RecentItem_Number >= 0 && same(RecentBase);
    for (int n = 1; !found && n <= RecentItem_Number && n < RecentMenuItem.size(); ++n)
        found = same(RecentMenuItem.at(n));
    if (found)
        return;

    // The list grows until RecentItem_Number reaches 14, which is RecentBase plus 14 slots, 15
    // documents. After that the shift below overwrites slot 14, so the oldest entry is dropped.
    if (RecentItem_Number < 14) {
        ++RecentItem_Number;
        // On the first call the number goes from -1 to 0 and no slot is created; the file goes
        // only into RecentBase.
        if (RecentItem_Number >= 1) {
            if (RecentMenuItem.isEmpty())
                RecentMenuItem.append(MenuItem{}); // entry 0 is not used
            MenuItem item;
            // This tag is only a placeholder; the shift below overwrites it.
            item.tag = RecentItem_Number;
            RecentMenuItem.append(item);
        }
    }
    const MenuItem fresh{QFileInfo(absolute).fileName(), fileReference(absolute), QString(), true, true, false};
    if (RecentItem_Number <= 0) {
        RecentBase = fresh;
    } else {
        // Copying runs from the top slot down, so each slot is copied before it is overwritten.
        // The previous RecentBase then moves into slot 1.
        for (int n = RecentItem_Number; n >= 2; --n) {
            RecentMenuItem[n].text = RecentMenuItem.at(n - 1).text;
            RecentMenuItem[n].tag = RecentMenuItem.at(n - 1).tag;
        }
        RecentMenuItem[1].text = RecentBase.text;
        RecentMenuItem[1].tag = RecentBase.tag;
        RecentBase = fresh;
    }
    emit menusNeedUpdate();
    Log_DebugInfo(0, "Main.UpdateRecentItemMenu", "OUT");
}

// Empties RecentMenuItem, including entry 0, which Interface_UpdateRecentItemMenu adds back when
// the list next grows. The list is saved at once so the clear persists.
void Main::Interface_ClearRecentItemMenu()
{
    RecentMenuItem.clear();
    RecentItem_Number = -1;
    RecentBase = MenuItem{QStringLiteral("Nessuno"), QString(), QString(), true, true, false};
    emit menusNeedUpdate();
    Prefs_Save();
}

// ---------------------------------------------------------------------------
// Hyperlinks

void Main::Interface_ResetHyperlinksMenu()
{
    HyperlinksMenuItem.clear();
    HyperlinksMenuItem.append(MenuItem{}); // element 0 is always empty
    HyperlinksBase = MenuItem{QStringLiteral("Nessuno"), QString(), QString(), true, true, false};
    HyperLinks_Number = -1;
}

void Main::Interface_UpdateHyperlinksMenu(const QString &name, const QString &address)
{
    Log_DebugInfo(0, "Main.UpdateHyperlinksMenu", "IN");
    const QString trimmed = name.trimmed();
    // Names are checked after trimming, but the name is stored as given.
    if (trimmed.isEmpty() || address.trimmed().isEmpty())
        return;
    // While the list is empty the base entry only reads "Nessuno": that is no
    // hyperlink a new one could clash with.
    if (HyperLinks_Number >= 0 && HyperlinksBase.text.compare(trimmed, Qt::CaseInsensitive) == 0)
        return;
    for (int n = 1; n <= HyperLinks_Number && n < HyperlinksMenuItem.size(); ++n)
        if (HyperlinksMenuItem.at(n).text.compare(trimmed, Qt::CaseInsensitive) == 0)
            return;
    // The first accepted link becomes HyperlinksBase, and later ones are appended from index 1.
    // HyperLinks_Number counts the appended ones, so 0 means only the base is set.
    const bool wasEmpty = HyperLinks_Number < 0;
    ++HyperLinks_Number;
    if (wasEmpty) {
        HyperlinksBase = MenuItem{name, address, QString(), true, true, false};
    } else {
        // If the list was emptied, element 0 is added back so that appended entries still start at
        // index 1.
        if (HyperlinksMenuItem.isEmpty())
            HyperlinksMenuItem.append(MenuItem{});
        HyperlinksMenuItem.append(MenuItem{name, address, QString(), true, true, false});
    }
    emit menusNeedUpdate();
    Log_DebugInfo(0, "Main.UpdateHyperlinksMenu", "OUT");
}

} // namespace qlm
