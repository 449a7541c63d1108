/*
 * Tests the conditional-statement engine and the dialog that builds its statements. SelectText
 * keeps the first branch whose condition holds and drops the rest of each <IF>…</IF> statement.
 * SelectText_Condition judges one bracketed comparison under a locale, and
 * SelectText_EvalExpression judges comparisons joined by <AND> and <OR>. The ConditionalEditor
 * fixture registers a handler with presenter.onDialog before calling PushConditional_Action,
 * because the dialog runs inside that call. The handler builds a statement with the dialog's
 * menus, and the test then merges the inserted body through Mail_ProcessTags and SelectText to
 * check the finished letter.
 */
#include "content/ConditionalStatements_v3.h"
#include "content/Dlg_Conditional.h"
#include "content/MergeTags.h"
#include "support/MainFixture.h"

using namespace qlm;
using namespace qlm::ConditionalStatements_v3;

namespace {

// The two locales differ in decimal and grouping marks and in short-date order, so some comparison
// cases expect a different answer for each.
const QLocale Italian(QLocale::Italian, QLocale::Italy);
const QLocale American(QLocale::English, QLocale::UnitedStates);

// Reads the literal as UTF-8, so the accented test texts arrive intact, and always selects under
// the Italian locale.
QString select(const char *text) { return SelectText(QString::fromUtf8(text), Italian); }

TEST(SelectText, TextWithoutStatementsKeepsItsTrailingBlankLines)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    // Only a complete <IF>…</IF> statement is acted on: a lone closing keyword or an unclosed
    // opening one passes through as plain text, and line ends at either edge survive.
    const Case cases[] = {
        {"Nessuna istruzione", "Nessuna istruzione"},
        {"Riga\r\r", "Riga\r\r"},
        {"Riga\r  \r", "Riga\r\r"}, // a blank line is a line end, however many blanks it held
        {"\r\rRiga", "\r\rRiga"},
        {"", ""},
        {"\r\r", "\r\r"},
        {"Solo </IF> senza apertura\r", "Solo </IF> senza apertura\r"},
        {"<IF [a] = \"a\">senza chiusura", "<IF [a] = \"a\">senza chiusura"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(select(c.text), QString::fromUtf8(c.expected)) << c.text;
}

TEST(SelectText, TheFirstTrueBranchIsChosen)
{
    // Each name is put in place of %1, so the bracketed value changes while the quoted texts stay
    // fixed; "=" ignores case, which lets "mario" match "MARIO".
    const char *statement = "Saluto: <IF [%1] = \"anna\">Ciao Anna<ELSEIF [%1] = \"MARIO\">Ciao Mario"
                            "<ELSE>Salve</IF>!";
    struct Case {
        const char *name;
        const char *expected;
    };
    // "Luca" matches neither condition, so the ELSE text is used.
    const Case cases[] = {{"Anna", "Saluto: Ciao Anna!"}, {"mario", "Saluto: Ciao Mario!"}, {"Luca", "Saluto: Salve!"}};
    for (const Case &c : cases)
        EXPECT_EQ(SelectText(QString::fromUtf8(statement).arg(c.name), Italian), c.expected) << c.name;

    EXPECT_EQ(select("<if [Mario] = \"mario\">Ciao Mario<else>Ciao</if>"), "Ciao Mario") << "keywords in any case";
    // Conditions are tried in order until one holds: here the first two fail and the third ELSEIF
    // gives "3".
    EXPECT_EQ(select("A<IF [x] = \"y\">1<ELSEIF [x] = \"z\">2<ELSEIF [x] = \"x\">3</IF>B"), "A3B");
    EXPECT_EQ(select("A<IF [x] = \"y\">1<ELSEIF [x] = \"z\">2</IF>B"), "AB") << "no branch and no ELSE";
    // "ļ" (U+013C) ends in the byte of "<"; it must not pass for one.
    EXPECT_EQ(select("ļļļļļļļļļļļļļļļļļļ ļ<IF [a] = \"a\">sì</IF>ļ"), "ļļļļļļļļļļļļļļļļļļ ļsìļ");
}

TEST(SelectText, ATrueBranchWithoutTextFallsThrough)
{
    // The true branch holds only a blank, so it counts as empty and the ELSE text is taken
    // instead.
    EXPECT_EQ(select("<IF [Mario] = \"Mario\"> <ELSE>Salve</IF>"), "Salve");
    // The true branch holds only a line end; the ELSEIF is then tried, and "*" holds because
    // "Mario" contains "ar".
    EXPECT_EQ(select("<IF [Mario] = \"Mario\">\r<ELSEIF [Mario] * \"ar\">Trovato</IF>"), "Trovato");
}

TEST(SelectText, LineEndsAroundStatements)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    // In the first case the statement about "b" is false and has no ELSE, so it and the "\r" after
    // it vanish, leaving "Prima\r" directly before "Sì".
    const Case cases[] = {
        // A statement that gives nothing takes the line end after it along,
        // when nothing else follows before the next statement.
        {"Prima\r<IF [a] = \"b\">x</IF>\r<IF [a] = \"a\">Sì</IF>\rDopo", "Prima\rSì\rDopo"},
        // Branch texts are kept as written, line ends included.
        {"Caro cliente,\r<IF [Roma] = \"roma\">\rOfferta Roma\r<ELSE>\rOfferta generale\r</IF>\rSaluti",
         "Caro cliente,\r\rOfferta Roma\r\rSaluti"},
        // The blank lines at the start stay once and those at the end keep their number.
        {"\r\rCiao <IF [a] = \"b\">x</IF>\r\r", "\r\rCiao \r\r"},
        {"\r<IF [a] = \"b\">x</IF>\r", "\r\r"},
        {"<IF [a] = \"b\">x</IF>", ""},
        {"Testo<IF [a] = \"a\">\r\r\rfine\r\r\r</IF>", "Testo\r\r\rfine"},
        // Text after a second "</IF>" of the same statement is not part of it.
        {"<IF [a] = \"a\">x</IF> resto </IF> perso", "x resto "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(select(c.text), QString::fromUtf8(c.expected)) << c.text;
}

TEST(SelectText, StyledHtmlLinesHoldingOnlyKeywordsLeaveNoEmptyLines)
{
    // Each keyword sits on its own HTML line ending in "<BR>\r"; the expected text shows those
    // keyword-only lines removed, line end included.
    const QString html = "A<BR>\r<IF [x] = \"x\"><BR>\rTesto<BR>\r<ELSE><BR>\rAltro<BR>\r</IF><BR>\rB<BR>\r";
    EXPECT_EQ(SelectText(html, Italian), "A<BR>\rTesto<BR>\rB<BR>\r");
    EXPECT_EQ(SelectText("x</IF>\r<BR>y", Italian), "x</IF>y") << "the clean-up runs wherever there is a <BR>";
    // The lowercase "<br>" is cleaned up too, so the "\r<br>" after the statement disappears.
    EXPECT_EQ(SelectText("<IF [a] = \"a\">x</IF>\r<br>y", Italian), "xy");
}

TEST(SelectText, Comparisons)
{
    struct Case {
        const char *comparison;
        bool italian;
        bool american;
    };
    // Operators as these cases use them: "*" contains, "!*" does not contain, "=" and "<>" equal
    // or not, ignoring case and outer blanks, "!#" or "#?" starts with, "#!" or "?#" ends with. An
    // unknown operator or a value outside brackets is false.
    const Case cases[] = {
        {"[Rossi] * \"OSS\"", true, true},
        {"[Rossi] !* \"oss\"", false, false},
        {"[Rossi] !* \"x\"", true, true},
        {"[Rossi] = \"rossi\"", true, true},
        {"[ Rossi ] = \" ROSSI \"", true, true},
        {"[Rossi] <> \"rossi\"", false, false},
        {"[Rossi] !# \"ro\"", true, true},
        {"[Rossi] #! \"SI\"", true, true},
        {"[Rossi] #? \"ro\"", true, true}, // the other spelling of "starts with"
        {"[Rossi] ?# \"si\"", true, true},
        {"[Rossi] !# \"si\"", false, false},
        {"[Rossi] ~ \"Rossi\"", false, false}, // no such operator
        {"[10] > \"9\"", true, true},          // numbers
        {"[0] < \"9\"", true, true},           // 0 is no number: texts, and 0 comes first
        {"[10] < \"9\"", false, false},
        {"[abc] > \"ABD\"", false, false},
        {"[5] >= \"5\"", true, true},
        {"[5] <= \"4\"", false, false},
        {"[1.500,5] > \"999\"", true, false}, // the locale's number form
        {"[03/05/2024] > \"04/01/2024\"", true, false}, // dates in the short-date order
        {"[10/01/2024] < \"09/02/2024\"", true, false},
        {"[05/03/24] > \"01/12/2023\"", true, true},   // two-digit years
        {"[32/01/2024] < \"09/02/2024\"", false, false}, // no date: texts
        {"[Rossi] = \"\"", false, false},
        {"[] = \"\"", true, true},
        {"Rossi = \"Rossi\"", false, false}, // no value in brackets
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SelectText_Condition(QString::fromUtf8(c.comparison), Italian), c.italian) << c.comparison;
        EXPECT_EQ(SelectText_Condition(QString::fromUtf8(c.comparison), American), c.american) << c.comparison;
    }
}

TEST(SelectText, ConditionsJoinedByAndAndOr)
{
    struct Case {
        const char *condition;
        bool holds;
    };
    // <AND> splits the condition into groups and <OR> joins the comparisons inside each group.
    const Case cases[] = {
        {"[a] = \"a\" <AND> [b] = \"b\"", true},
        {"[a] = \"a\" <AND> [b] = \"x\"", false},
        {"[a] = \"x\" <OR> [b] = \"b\"", true},
        {"[a] = \"x\" <or> [b] = \"y\"", false},
        {"[a] = \"a\" <and> [b] = \"b\" <AND> [c] = \"c\"", true},
        // Both joiners: the AND of OR-groups.
        {"[a] = \"a\" <OR> [b] = \"x\" <AND> [c] = \"y\" <OR> [d] = \"d\"", true},
        {"[a] = \"x\" <AND> [b] = \"x\" <OR> [c] = \"c\"", false},
        {"[a] = \"a\" <AND> [b] = \"x\" <OR> [c] = \"c\"", true},
        {"[a] = \"a\" <AND> [b] = \"x\" <OR> [c] = \"y\"", false},
        {"[a] = \"a\"<AND> [b] = \"x\"", true}, // without its blank the joiner is text: one comparison
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SelectText_EvalExpression(QString::fromUtf8(c.condition), Italian), c.holds) << c.condition;
        // The same condition, wrapped in a full statement, must choose "sì" exactly when the
        // evaluator says it holds.
        const QString statement = QStringLiteral("<IF ") + c.condition + QStringLiteral(">sì<ELSE>no</IF>");
        EXPECT_EQ(SelectText(statement, Italian), c.holds ? "sì" : "no") << c.condition;
    }
}

// ---------------------------------------------------------------------------
// The editor

class ConditionalEditor : public qlm::test::MainFixture {
protected:
    // Each test gets a fresh mail document with SMTP_Custom on, so recipient tags are filled in
    // when the body is merged.
    void SetUp() override
    {
        MainFixture::SetUp();
        doc = main->Document_NewWindow();
        doc->SMTP_Custom = true;
    }

    // Chooses the item with this text.
    static void choose(PopupMenu &menu, const QString &item)
    {
        // The test stops if the menu lacks the item; after a choice the menu shows no selection
        // (-1), which lets the same item be chosen again.
        const int i = menu.indexOfText(item);
        ASSERT_GE(i, 0) << item.toStdString();
        menu.setListIndex(i);
        EXPECT_EQ(menu.listIndex(), -1);
    }
    // Text goes in at the message field's current selection, replacing whatever is selected.
    static void type(Dlg_Conditional &d, const QString &text) { d.ED_Message.replaceSelection(text); }

    Dlg_Mail *doc = nullptr;
};

TEST_F(ConditionalEditor, StatementBuiltWithTheMenusWorksWhenMerged)
{
    // The font preferences set here must reappear as the dialog's message font and size.
    main->Prefs_CharType = "Monaco";
    main->Prefs_CharSize = 12;
    doc->ED_Body.setText("Lettera: ");
    doc->ED_Body.setSelection(9, 0);
    presenter.onDialog("Dlg_Conditional", [&](DialogModel &dialog) {
        auto &d = static_cast<Dlg_Conditional &>(dialog);
        EXPECT_EQ(d.messageFont, "Monaco");
        EXPECT_EQ(d.messageFontSize, 12);
        EXPECT_TRUE(d.ED_Message.hasFocus());
        choose(d.BB_CSTags, "<IF");
        choose(d.BB_CSTag, "Nome");
        // Choosing a rule adds its operator and an empty pair of quotes, with the cursor left
        // between them for the typed value.
        choose(d.BB_Rule, QString::fromUtf8("inizia con"));
        // The field is written in double brackets: merging turns [[Nome]] into the value in single
        // brackets, which is the form a comparison needs.
        EXPECT_EQ(d.ED_Message.text(), "<IF [[Nome]] !# \"\"");
        EXPECT_EQ(d.ED_Message.selStart(), d.ED_Message.text().size() - 1) << "between the quotes";
        type(d, "ma");
        d.ED_Message.setSelection(d.ED_Message.text().size(), 0);
        // The cursor is moved to the end first, because the joiner goes in at the selection.
        choose(d.BB_Instr, "<AND>"); // a blank is put in front
        choose(d.BB_CSTag, "Cognome");
        choose(d.BB_Rule, QString::fromUtf8("finisce con"));
        type(d, "SI");
        d.ED_Message.setSelection(d.ED_Message.text().size(), 0);
        // The typed ">" closes the condition before the branch text.
        type(d, ">Ciao ");
        choose(d.BB_Tag, "Nome");
        choose(d.BB_CSTags, "<ELSE>");
        type(d, "Salve");
        choose(d.BB_CSTags, "</IF>");
        EXPECT_EQ(d.ED_Message.text(),
                  "<IF [[Nome]] !# \"ma\" <AND> [[Cognome]] #! \"SI\">Ciao [Nome] <ELSE> Salve</IF> ");
        d.PB_Ok.push();
        EXPECT_FALSE(d.isOpen());
    });
    doc->PushConditional_Action();
    EXPECT_TRUE(doc->DocHasChanged);

    const QString body = doc->ED_Body.text();
    const qlm::MergeTags::Moment at(QDateTime(QDate(2024, 3, 5), QTime(9, 0)), Italian);
    const auto letter = [&](const char *first, const char *surname) {
        // Fields in order: first name, address, row, surname, company; the remaining ones stay
        // empty.
        const QString line = QStringList{first, "x@example.org", "0", surname, ""}.join('\t');
        return SelectText(doc->Mail_ProcessTags(body, {line}, 1, at), Italian);
    };
    // "Mario" starts with "ma" and "Rossi" ends with "SI", ignoring case, so the IF branch holds;
    // it keeps its trailing blank.
    EXPECT_EQ(letter("Mario", "Rossi"), "Lettera: Ciao Mario ");
    // The surname fails the AND, so the ELSE text, with the blank the menu put in front of it,
    // follows "Lettera: ".
    EXPECT_EQ(letter("Mario", "Bianchi"), "Lettera:  Salve");
    EXPECT_EQ(letter("Anna", "Rossi"), "Lettera:  Salve");
}

TEST_F(ConditionalEditor, FieldMenusShowTheCurrentNames)
{
    presenter.onDialog("Dlg_Conditional", [&](DialogModel &dialog) {
        auto &d = static_cast<Dlg_Conditional &>(dialog);
        // Five name tags, one separator, then twenty optional fields.
        ASSERT_EQ(d.BB_CSTag.listCount(), 5 + 1 + 20);
        EXPECT_EQ(d.BB_CSTag.text(0), "Nome Completo");
        EXPECT_TRUE(d.BB_CSTag.isSeparator(5));
        // Index 8 is the third optional field: five names, a separator, then Opt1 and Opt2.
        EXPECT_EQ(d.BB_Tag.text(8), "Opt3");
        doc->Tag_Opt[3] = QString::fromUtf8("Città");
        // Activating the window again rereads the field names, so the renamed field shows in both
        // menus.
        d.Window_Activate();
        EXPECT_EQ(d.BB_Tag.text(8), QString::fromUtf8("Città"));
        choose(d.BB_CSTag, QString::fromUtf8("Città"));
        EXPECT_EQ(d.ED_Message.text(), QString::fromUtf8("[[Città]] "));
        // Cancelling leaves the body empty and the document marked unchanged, even though the
        // message field held text.
        d.PB_Cancel.push();
    });
    doc->PushConditional_Action();
    EXPECT_EQ(doc->ED_Body.text(), "");
    EXPECT_FALSE(doc->DocHasChanged);
}

TEST_F(ConditionalEditor, ABlankStatementIsNotInserted)
{
    doc->ED_Body.setText("Corpo");
    doc->DocHasChanged = false;
    presenter.onDialog("Dlg_Conditional", [&](DialogModel &dialog) {
        auto &d = static_cast<Dlg_Conditional &>(dialog);
        // Only blanks, a line end and a tab: OK closes the dialog, but nothing is inserted and the
        // document is not marked changed.
        d.ED_Message.setText(" \r\t");
        d.PB_Ok.push();
        EXPECT_FALSE(d.isOpen());
    });
    doc->PushConditional_Action();
    EXPECT_EQ(doc->ED_Body.text(), "Corpo");
    EXPECT_FALSE(doc->DocHasChanged);
}

TEST(ConditionalEditorHighlights, KeywordsInAnyCase)
{
    const QString text = "<IF [[Nome]] = \"a\" <and> x>1<ElseIf y>2<ELSE>3</if> <OR> <IFF <BR>";
    using H = Dlg_Conditional::Highlight;
    // Each pair is a start and a length: "<and>" starts at 19 and is 5 long. "<IFF" gets its first
    // three characters marked, and "<BR>" is not a keyword.
    const QList<H> expected{{0, 3}, {19, 5}, {28, 7}, {39, 6}, {46, 5}, {52, 4}, {57, 3}};
    EXPECT_EQ(Dlg_Conditional::keywordHighlights(text), expected);
}

} // namespace
