/*
 * Tests how Mail_ProcessTags fills merge tags from tab-separated recipient lines and a fixed
 * Moment, and how the tag menus insert tags. The fixture opens a personalised document, and merge
 * always reads the first recipient line. One random test checks that MergeTags::process, the
 * single scan, always agrees with processInOrder, which replaces one row at a time. The other
 * tests cover field renaming through Tag_Opt, locale formatting, the counters, and which fields
 * the menu commands write into.
 */
#include "content/Dlg_Conditional.h"
#include "content/MergeTags.h"
#include "support/MainFixture.h"

#include <QRandomGenerator>

using namespace qlm;

namespace {

const QLocale Italian(QLocale::Italian, QLocale::Italy);
const QLocale American(QLocale::English, QLocale::UnitedStates);

// Tuesday 5 March 2024, 09:07:03, in UTC so the long time's zone is fixed.
QDateTime sample() { return QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3), Qt::UTC); }

// Joins the fields with tabs, the separator Mail_ProcessTags splits a recipient line on.
QString line(const QStringList &fields) { return fields.join(QLatin1Char('\t')); }

// First name, address, row, surname, company, then optional fields.
QString recipient(const QString &first, const QString &surname = {}, const QString &row = QStringLiteral("0"),
                  const QStringList &optional = {})
{
    // Field order is first name, address, row, surname, company, then the optional fields Opt1
    // onward.
    return line(QStringList{first, QStringLiteral("mario@example.org"), row, surname, QStringLiteral("Alfa Srl")} +
                optional);
}

class MergeTags : public qlm::test::MainFixture {
protected:
    void SetUp() override
    {
        MainFixture::SetUp();
        doc = main->Document_NewWindow();
        doc->SMTP_Custom = true;
    }

    QString merge(const QString &text, const QStringList &recipients, const QLocale &locale = Italian)
    {
        const qlm::MergeTags::Moment at(sample(), locale);
        // The pointer 1 selects the first line of the list.
        return doc->Mail_ProcessTags(text, recipients, 1, at);
    }

    Dlg_Mail *doc = nullptr;
};

TEST_F(MergeTags, PersonalisedTagsTakeTheRecipientsValues)
{
    // The delivery tag shows this value plus one (41 gives 42); the row field 1233 gives recipient
    // number 1234, grouped as "1.234".
    main->Prefs_DeliveryNumber = 41;
    doc->SMTP_TotalRecipients = 1234567;
    // Twenty optional fields follow the five fixed ones, so "venti" is Opt20; the fixed fields are
    // trimmed of their blanks.
    const QStringList rcpt{line({" Mario ", " mario@example.org ", "1233", " Rossi ", " Alfa Srl ", "  spazi ",
                                 "due", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "venti"})};
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        {"[Nome Completo]", "Mario Rossi"},
        {"[Nome]|[Cognome]|[Azienda]|[Indirizzo E-Mail]", "Mario|Rossi|Alfa Srl|mario@example.org"},
        {"[Opt1]|[Opt2]|[Opt20]", "  spazi |due|venti"}, // optional fields keep their blanks
        {"[Numero spedizione]", "42"},
        {"[Numero destinatario]", "1.234"},
        {"[Totale destinatari]", "1.234.567"},
        {"[NOME] [nome] [Nome ] [Sconosciuto] [Opt21]", "Mario Mario [Nome ] [Sconosciuto] [Opt21]"},
        {"Nessun tag qui, [solo] parentesi ]", "Nessun tag qui, [solo] parentesi ]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(merge(QString::fromUtf8(c.text), rcpt), QString::fromUtf8(c.expected)) << c.text;

    EXPECT_EQ(merge("[Numero destinatario] di [Totale destinatari]", rcpt, American), "1,234 di 1,234,567");
}

TEST_F(MergeTags, FullNameJoinsTrimmedNamesAndDropsCommas)
{
    struct Case {
        const char *first, *surname, *fullName, *firstName;
    };
    // The full name is the trimmed first name, a blank and the trimmed surname, with commas
    // removed; [Nome] alone keeps its comma.
    const Case cases[] = {
        {"Mario", "", "Mario", "Mario"},
        {"Rossi, Mario", "", "Rossi Mario", "Rossi, Mario"},
        {"  Anna ", " Bianchi ", "Anna Bianchi", "Anna"},
        {"Anna", "De Luca, jr", "Anna De Luca jr", "Anna"},
        {"", "Rossi", "Rossi", ""}, // no blank in front of a lone surname
    };
    for (const Case &c : cases)
        EXPECT_EQ(merge("[Nome Completo]/[Nome]", {recipient(c.first, c.surname)}),
                  QString::fromUtf8(c.fullName) + "/" + c.firstName)
            << c.first << "|" << c.surname;
}

TEST_F(MergeTags, WithoutPersonalisationRecipientTagsGoAndDatesStay)
{
    // Without personalisation recipient tags and counters become empty, while date tags are still
    // filled.
    doc->SMTP_Custom = false;
    main->Prefs_DeliveryNumber = 9;
    doc->SMTP_TotalRecipients = 3;
    const QString text = "Caro [Nome], il [Data] ([Numero spedizione][Totale destinatari][Opt1])";
    EXPECT_EQ(merge(text, {recipient("Mario")}), "Caro , il 05/03/24 ()");
    EXPECT_EQ(merge(text, {}), "Caro , il 05/03/24 ()") << "no recipient is needed";
}

TEST_F(MergeTags, PersonalisedWithNoRecipientGivesNothing)
{
    // A personalised merge with no recipient line gives an empty result, even for text without
    // tags.
    EXPECT_EQ(merge("Caro [Nome], il [Data]", {}), "");
    EXPECT_EQ(merge("Nessun tag", {}), "");
}

TEST_F(MergeTags, PointerChoosesTheLineAndRowNumbersCountFromOne)
{
    // The pointer counts lines from one; the shown recipient number is the row field plus one;
    // "Solo" has no tab, so it supplies only a first name.
    const QStringList rcpts{recipient("Anna", "", "0"), recipient("Bruno", "", "7"), "Solo"};
    const qlm::MergeTags::Moment at(sample(), Italian);
    EXPECT_EQ(doc->Mail_ProcessTags("[Nome] [Numero destinatario]", rcpts, 1, at), "Anna 1");
    EXPECT_EQ(doc->Mail_ProcessTags("[Nome] [Numero destinatario]", rcpts, 2, at), "Bruno 8");
    EXPECT_EQ(doc->Mail_ProcessTags("[Nome] [Cognome] [Numero destinatario]", rcpts, 3, at), "Solo  1")
        << "missing fields are empty";
    EXPECT_EQ(doc->Mail_ProcessTags("[Nome].", rcpts, 9, at), ".") << "a pointer past the end reads no fields";
    // A row of -1 gives 0.
    EXPECT_EQ(doc->Mail_ProcessTags("[Numero destinatario]", {recipient("Test", "", "-1")}, 1, at), "0");
}

TEST_F(MergeTags, DateAndTimeTagsFollowTheLocale)
{
    struct Case {
        const char *tag;
        const char *italian;
        const char *american;
    };
    // Only the formatted date and time tags follow the locale; weekday and month names stay
    // Italian. Day 65 is 31 + 29 + 5 in leap-year 2024.
    const Case cases[] = {
        {"[Data]", "05/03/24", "3/5/24"},
        {"[Data Breve]", "05/03/24", "3/5/24"},
        {"[Data Lunga]", "martedì 5 marzo 2024", "Tuesday, March 5, 2024"},
        {"[Data Abbreviata]", "mar 5 mar 2024", "Tue, Mar 5, 2024"},
        {"[Orario Lungo]", "09:07:03 UTC", "9:07:03 AM UTC"},
        {"[Orario Breve]", "09:07", "9:07 AM"},
        {"[Giorno della Settimana]", "Martedì", "Martedì"},
        {"[Giorno]|[Mese]|[Anno]", "5|Marzo|2024", "5|Marzo|2024"},
        {"[Settimana dell'anno]|[Giorno dell'Anno]", "10|65", "10|65"},
        {"[Ore]:[Minuti]:[Secondi]", "9:07:03", "9:07:03"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(merge(QString::fromUtf8(c.tag), {recipient("Mario")}, Italian), QString::fromUtf8(c.italian))
            << c.tag;
        EXPECT_EQ(merge(QString::fromUtf8(c.tag), {recipient("Mario")}, American), QString::fromUtf8(c.american))
            << c.tag;
    }
}

TEST_F(MergeTags, DayAndMonthNamesAtTheEndsOfTheirTables)
{
    // These dates are a Sunday and a Saturday, and fall in January and December, the first and
    // last entries of the name tables.
    const auto at = [&](int y, int m, int d) {
        const qlm::MergeTags::Moment moment(QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC), Italian);
        return doc->Mail_ProcessTags("[Giorno della Settimana] [Mese]", {recipient("x")}, 1, moment);
    };
    EXPECT_EQ(at(2024, 3, 3), "Domenica Marzo");
    EXPECT_EQ(at(2024, 1, 6), "Sabato Gennaio");
    EXPECT_EQ(at(2024, 12, 2), "Lunedì Dicembre");
}

TEST_F(MergeTags, RenamedFieldsUseTheirNewTag)
{
    // The renamed field answers to [Città] in any case, and its old name [Opt3] is then left as
    // written.
    doc->Tag_Opt[3] = QString::fromUtf8("Città");
    const QStringList rcpt{recipient("Mario", "", "0", {"uno", "due", "Roma"})};
    EXPECT_EQ(merge(QString::fromUtf8("[Città] [CITTÀ] [Opt3]"), rcpt), "Roma Roma [Opt3]");
}

TEST_F(MergeTags, LaterTagsInValuesAreReplacedEarlierOnesAreNot)
{
    // One replace-all per row, in the table's order: what a value brings in
    // is replaced only by later rows, and brackets of the text around a
    // value can make up a later tag.
    struct Case {
        const char *text;
        QString line;
        const char *expected;
    };
    // The first case gives "[Data]" from the name row, and the later date row fills it. The second
    // keeps "[Nome]", because its value arrives after the name row has run. The "[[Nome]]" cases
    // give "[Data]" and "[mese]".
    const Case cases[] = {
        {"[Nome]", recipient("[Data]"), "05/03/24"},
        {"[Opt2]", recipient("Mario", "", "0", {"x", "[Nome]"}), "[Nome]"},
        {"[[Nome]]", recipient("Data"), "05/03/24"},
        {"[[Nome]]", recipient("mese"), "Marzo"},
        {"[[Nome]] = \"mario\">", recipient("Mario"), "[Mario] = \"mario\">"},
        {"[Da[Nome]ta]", recipient(""), "05/03/24"},
        {"[[Cognome]ata]", recipient("x", "D"), "05/03/24"},
        {"[[Opt2]]", recipient("x", "", "0", {"", "anno"}), "2024"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(merge(QString::fromUtf8(c.text), {c.line}), QString::fromUtf8(c.expected)) << c.text;

    // "Data" may name a field; the field's row comes first and takes the tag.
    doc->Tag_Opt[1] = "Data";
    const Case renamed[] = {
        {"[Data] [Opt1]", recipient("Mario", "", "0", {"campo"}), "campo [Opt1]"},
        {"[Nome]", recipient("[Data]", "", "0", {"campo"}), "campo"},
        {"[[Nome]]", recipient("Data", "", "0", {"campo"}), "campo"},
        // Row 7 comes after row 6, but the date's own row 29 still follows.
        {"[Opt2]", recipient("x", "", "0", {"campo", "[Data]"}), "05/03/24"},
    };
    for (const Case &c : renamed)
        EXPECT_EQ(merge(QString::fromUtf8(c.text), {c.line}), QString::fromUtf8(c.expected)) << c.text;
}

// The single scan must give what one replace-all per row gives, whatever
// the text, the field names and the values hold.
TEST_F(MergeTags, SingleScanAgreesWithReplacingRowByRow)
{
    const char *const pieces[] = {"[",      "]",     "[Nome]", "[nome]", "[Data]", "Data", "Da",     "ta",
                                  "Nome",   "[]",    " ",      "x",      "[[",     "]]",   "[Opt1]", "[Cognome]",
                                  "[Mese]", "Opt1",  "[Numero destinatario]", "Anno", "\r",
                                  // low bytes of "[" and "]" in characters past 255; and length for the 16-wide scan
                                  "ś", "ŝ", "nel mezzo di un testo più lungo"};
    const char *const names[] = {"Opt1", "Data", "", "a]b", "[x", "Mese", "Nome", "ANNO"};
    const char *const values[] = {"", "Mario", "[Data]", "Data", "Da", "ta]", "[", "Nome", "[]", "Opt1", "mese"};
    // The fixed seed makes each round, and any failure message, repeatable.
    QRandomGenerator rng(20240305);
    const auto pick = [&](const auto &table) { return QString::fromUtf8(table[rng.bounded(int(std::size(table)))]); };
    const qlm::MergeTags::Moment at(sample(), Italian);

    for (int round = 0; round < 4000; ++round) {
        // Slot 0 stays unused so that opt[k] names Opt k; only the first two names are drawn at
        // random.
        std::array<QString, 21> opt;
        for (int k = 1; k <= 20; ++k)
            opt[k] = QStringLiteral("Opt") + QString::number(k);
        opt[1] = pick(names);
        opt[2] = pick(names);
        QStringList fields;
        for (int f = 0; f < 8; ++f)
            fields << pick(values);
        // The row field is always a small number, so the recipient-number tag gets a valid value.
        fields[2] = QString::number(rng.bounded(3));
        QString text;
        for (int n = rng.bounded(12); n >= 0; --n)
            text += pick(pieces);
        const QString l = fields.join(QLatin1Char('\t'));

        qlm::MergeTags::Context c;
        c.optNames = &opt;
        // About three rounds in four are personalised, so both paths of the scan are compared.
        c.personalised = rng.bounded(4) != 0;
        c.hasRecipientLine = true;
        c.line = l;
        c.moment = &at;
        ASSERT_EQ(qlm::MergeTags::process(text, c), qlm::MergeTags::processInOrder(text, c))
            << "text " << text.toStdString() << " line " << l.toStdString() << " names " << opt[1].toStdString()
            << " / " << opt[2].toStdString() << " personalised " << c.personalised;
    }
}

TEST_F(MergeTags, CurrentMomentIsUsedWithoutOne)
{
    // The date is read before and after the merge, so the test also passes when the year changes
    // during the call.
    const QDate before = QDate::currentDate();
    // No Moment is passed, so the merge takes the current date and time.
    const QString year = doc->Mail_ProcessTags("[Anno]", {recipient("x")}, 1);
    EXPECT_TRUE(year == QString::number(before.year()) || year == QString::number(QDate::currentDate().year()));
}

TEST(MergeTagCounters, GroupedByThousandsWithTheLocalesSeparator)
{
    struct Case {
        qint64 value;
        const char *italian;
        const char *american;
    };
    // Grouping covers negative values and counts beyond 32 bits, in threes from the right.
    const Case cases[] = {{0, "0", "0"},          {7, "7", "7"},          {999, "999", "999"},
                          {1000, "1.000", "1,000"}, {1234567, "1.234.567", "1,234,567"},
                          {-4321, "-4.321", "-4,321"}, {1234567890123, "1.234.567.890.123", "1,234,567,890,123"}};
    for (const Case &c : cases) {
        EXPECT_EQ(qlm::MergeTags::formatCounter(c.value, Italian), c.italian);
        EXPECT_EQ(qlm::MergeTags::formatCounter(c.value, American), c.american);
    }
    // The C locale omits grouping in its own number output; the counters group anyway.
    EXPECT_EQ(qlm::MergeTags::formatCounter(1234, QLocale::c()), "1,234");
}

// ---------------------------------------------------------------------------
// Tag menus

TEST_F(MergeTags, TagCommandsInsertIntoTheFocusedField)
{
    doc->Tag_Opt[3] = QString::fromUtf8("Città");
    doc->Interface_UpdateTagMenus();
    struct Case {
        TextField *field;
        const char *command;
        const char *expected;
    };
    // Each command should replace the selected "XX" (characters 8 and 9) in the focused field
    // only, and mark the document changed.
    const Case cases[] = {
        {&doc->ED_Subject, "TagsFirstName", "Oggetto [Nome]"},
        {&doc->ED_Body, "TagsDate", "Oggetto [Data]"},
        {&doc->ED_Signature, "TagsOpt3", "Oggetto [Città]"},
        {&doc->ED_Body, "TagsTotalRecipients", "Oggetto [Totale destinatari]"},
        {&doc->ED_Subject, "TagsDateWeekofYear", "Oggetto [Settimana dell'anno]"},
    };
    for (const Case &c : cases) {
        for (TextField *f : {static_cast<TextField *>(&doc->ED_Subject), static_cast<TextField *>(&doc->ED_Body),
                             static_cast<TextField *>(&doc->ED_Signature)}) {
            f->setText("Oggetto XX");
            f->setSelection(8, 2);
            f->setFocus(f == c.field);
        }
        doc->DocHasChanged = false;
        const int item = doc->EditMenuTags.indexOfTag(QString::fromLatin1(c.command));
        ASSERT_GE(item, 0) << c.command;
        EXPECT_TRUE(doc->EditMenuTags.item(item).enabled);
        doc->EditMenuTags.choose(item);
        EXPECT_EQ(c.field->text(), QString::fromUtf8(c.expected)) << c.command;
        EXPECT_TRUE(doc->DocHasChanged);
        for (TextField *f : {static_cast<TextField *>(&doc->ED_Subject), static_cast<TextField *>(&doc->ED_Body),
                             static_cast<TextField *>(&doc->ED_Signature)}) {
            if (f != c.field) {
                EXPECT_EQ(f->text(), "Oggetto XX") << c.command;
            }
        }
    }
}

TEST_F(MergeTags, TagCommandsNeedAFocusedMessageField)
{
    // The menu has 43 commands, and they are disabled unless the subject, body or signature has
    // the focus.
    EXPECT_EQ(doc->EditMenuTags.count(), 43);
    EXPECT_FALSE(doc->EditMenuTags.item(0).enabled) << "nothing has the focus";
    doc->ED_From.setFocus(true); // a text field, but not one of the message
    doc->ED_Body.setText("corpo");
    doc->DocHasChanged = false;
    // With only the sender field focused, the command writes nothing and leaves the document
    // unchanged.
    doc->EditMenuTags_Action(QStringLiteral("TagsFirstName"));
    EXPECT_EQ(doc->ED_Body.text(), "corpo");
    EXPECT_FALSE(doc->DocHasChanged);

    doc->ED_Body.setFocus(true);
    EXPECT_TRUE(doc->EditMenuTags.item(0).enabled);
    doc->ED_Body.setFocus(false);
    EXPECT_FALSE(doc->EditMenuTags.item(42).enabled);
}

TEST_F(MergeTags, MenusShowTheFieldNamesAndThePopupWritesIntoTheBody)
{
    doc->Tag_Opt[3] = QString::fromUtf8("Città");
    doc->Interface_UpdateTagMenus();
    EXPECT_EQ(doc->EditMenuTags.item(doc->EditMenuTags.indexOfTag(QStringLiteral("TagsOpt3"))).text,
              QString::fromUtf8("Città"));
    EXPECT_EQ(doc->EditMenuTags.item(doc->EditMenuTags.indexOfTag(QStringLiteral("TagsDate"))).text, "Data");

    // Five name tags, a separator, fourteen entries starting with "Data Lunga", a separator,
    // twenty optional fields, a separator, then three counters ending with "Totale destinatari".
    ASSERT_EQ(doc->PopupTags.listCount(), 5 + 1 + 14 + 1 + 20 + 1 + 3);
    EXPECT_EQ(doc->PopupTags.text(0), "Nome Completo");
    EXPECT_TRUE(doc->PopupTags.isSeparator(5));
    EXPECT_EQ(doc->PopupTags.text(6), "Data Lunga");
    EXPECT_EQ(doc->PopupTags.text(23), QString::fromUtf8("Città"));
    EXPECT_EQ(doc->PopupTags.text(44), "Totale destinatari");

    doc->ED_Subject.setFocus(true);
    doc->ED_Body.setText("Gentile ");
    doc->ED_Body.setSelection(8, 0);
    // The popup always writes into the body, whichever field has the focus, and resets to -1 after
    // each choice.
    for (int pass = 0; pass < 2; ++pass) // the same entry can be chosen again
        doc->PopupTags.setListIndex(23);
    EXPECT_EQ(doc->ED_Body.text(), QString::fromUtf8("Gentile [Città][Città]"));
    EXPECT_EQ(doc->ED_Subject.text(), "");
    EXPECT_EQ(doc->PopupTags.listIndex(), -1);
    EXPECT_TRUE(doc->DocHasChanged);
}

TEST_F(MergeTags, ConditionalButtonOpensTheEditorOverTheDocument)
{
    bool opened = false;
    presenter.onDialog("Dlg_Conditional", [&](DialogModel &d) {
        opened = true;
        // The dialog must open with the document as its parent window; closing it ends the push
        // call.
        EXPECT_EQ(main->ParentWindow, doc);
        d.close();
    });
    doc->PushConditional.push();
    EXPECT_TRUE(opened);
}

} // namespace
