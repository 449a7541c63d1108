/*
 * Exercises the named hyperlinks held by the fixture's main object: merging <<name>> tags into
 * text, the insert menu tied to a document body, and the editing dialog with its add, edit,
 * remove, cancel and OK rules. Links are seeded with Interface_UpdateHyperlinksMenu before each
 * scenario. The dialog is driven by registering a script with the presenter and then asking main
 * to show it, so every check inside a script runs while the dialog is open. The last test calls
 * the dialog's static drawing helpers directly, without the fixture.
 */
#include "app/Dlg_Hyperlinks.h"
#include "app/Hyperlinks.h"
#include "support/MainFixture.h"

using namespace qlm;
using qlm::test::readFile;

namespace {

// Fixture adding helpers that script the dialog and read its list and the insert menu back as
// plain strings.
class Hyperlinks : public qlm::test::MainFixture {
protected:
    // The script has to be registered before Hyperlinks_ShowDialog, because the presenter runs it
    // when a dialog named Dlg_Hyperlinks is shown. The static_cast relies on that name matching
    // the dialog's real type.
    void withDialog(std::function<void(Dlg_Hyperlinks &)> script)
    {
        presenter.onDialog("Dlg_Hyperlinks", [script](DialogModel &d) { script(static_cast<Dlg_Hyperlinks &>(d)); });
        main->Hyperlinks_ShowDialog();
    }
    // Flattens each row into name=address from columns 0 and 1, so a whole list can be compared in
    // one EXPECT.
    static QStringList rows(const Dlg_Hyperlinks &d)
    {
        QStringList out;
        for (int r = 0; r < d.LB_HyperLinks.rowCount(); ++r)
            out << d.LB_HyperLinks.cell(r, 0) + "=" + d.LB_HyperLinks.cell(r, 1);
        return out;
    }
    // Reads the insert menu's item texts in order, including the trailing Modifica... entry.
    QStringList menuTexts() const
    {
        QStringList out;
        for (int i = 0; i < main->EditInsertHyperLink.count(); ++i)
            out << main->EditInsertHyperLink.item(i).text;
        return out;
    }
};

TEST_F(Hyperlinks, MergeGivesAddressesOrLinks)
{
    // The text mixes a tag spelled in other cases, an unknown tag and a tag with a character no
    // stored name has, to show which ones get replaced.
    const QString text = "Vedi <<Sito>>, <<sito>> e <<NEGOZIO>>; <<Altro>> resta, <<Nome ?>> anche";
    EXPECT_EQ(main->HyperlinkTagsMerge(text, false), text) << "no hyperlinks: nothing changes";

    main->Interface_UpdateHyperlinksMenu("Sito", "http://example.org/");
    main->Interface_UpdateHyperlinksMenu("Negozio", "https://shop.example/?a=1&b=2");
    main->Interface_UpdateHyperlinksMenu("Nome ", "mailto:x@example.org");
    // Matching ignores case, so <<sito>> and <<NEGOZIO>> take their addresses. <<Altro>> has no
    // link, and <<Nome ?>> does not equal the stored name "Nome " with its blank, so both stay.
    EXPECT_EQ(main->HyperlinkTagsMerge(text, false),
              "Vedi http://example.org/, http://example.org/ e https://shop.example/?a=1&b=2; <<Altro>> resta, "
              "<<Nome ?>> anche");
    // With true, each tag becomes an anchor whose text is the stored spelling rather than the
    // tag's, so <<negozio>> shows Negozio.
    EXPECT_EQ(main->HyperlinkTagsMerge("<<Sito>> <<negozio>>", true),
              "<A HREF=\"http://example.org/\">Sito</A> <A HREF=\"https://shop.example/?a=1&b=2\">Negozio</A>");
    EXPECT_EQ(main->HyperlinkTagsMerge("<<Nome >> <<Nome>>", false), "mailto:x@example.org <<Nome>>")
        << "a name keeps its trailing blank";
    EXPECT_EQ(main->HyperlinkTagsMerge("senza tag", true), "senza tag");
}

// Link items stay disabled until a document body has focus, and choosing one writes a tag at the
// body's cursor.
TEST_F(Hyperlinks, MenuInsertsIntoTheBodyAndOpensTheEditor)
{
    Dlg_Mail *doc = main->Document_NewWindow();
    main->EditInsertHyperLink.Interface_Refresh();
    // With no links, a single disabled placeholder Nessuno comes before Modifica....
    EXPECT_EQ(menuTexts(), (QStringList{"Nessuno", "Modifica..."}));
    EXPECT_FALSE(main->EditInsertHyperLink.item(0).enabled);

    main->Interface_UpdateHyperlinksMenu("Sito", "http://example.org/");
    main->Interface_UpdateHyperlinksMenu("Negozio", "http://shop.example/");
    EXPECT_EQ(menuTexts(), (QStringList{"Sito", "Negozio", "Modifica..."})) << "refreshed with the menus";
    EXPECT_FALSE(main->EditInsertHyperLink.item(1).enabled) << "the body has no focus";
    // Modifica... stays enabled even with no focused body.
    EXPECT_TRUE(main->EditInsertHyperLink.item(2).enabled);

    doc->ED_Body.setText("Visita ");
    // The cursor is at 7, just after "Visita ", with an empty selection, so the tag is appended
    // instead of replacing text.
    doc->ED_Body.setSelection(7, 0);
    doc->ED_Body.setFocus(true);
    // Refreshing again lets the enabled state follow the newly focused body.
    main->EditInsertHyperLink.Interface_Refresh();
    ASSERT_TRUE(main->EditInsertHyperLink.item(1).enabled);
    // Item 1 is the second link, Negozio, so its tag lands at the cursor and marks the document as
    // changed.
    main->EditInsertHyperLink.choose(1);
    EXPECT_EQ(doc->ED_Body.text(), "Visita <<Negozio>>");
    EXPECT_TRUE(doc->DocHasChanged);

    // Item 2 is Modifica...; it opens the dialog and records the document as main's ParentWindow.
    main->EditInsertHyperLink.choose(2);
    EXPECT_EQ(presenter.shownDialogs.value(presenter.shownDialogs.size() - 1), "Dlg_Hyperlinks");
    EXPECT_EQ(main->ParentWindow, doc);
}

// Within one session, Add trims both fields and refuses a name already listed in any case. Edit
// keeps the typed text and refuses only names of other rows. Remove deletes the selected row, and
// Cancel then discards everything.
TEST_F(Hyperlinks, DialogAddsEditsAndRemovesUnderItsRules)
{
    main->Interface_UpdateHyperlinksMenu("Sito", "http://example.org/");
    main->Interface_UpdateHyperlinksMenu("Negozio", "http://shop.example/");
    withDialog([&](Dlg_Hyperlinks &d) {
        EXPECT_EQ(d.title(), "Collegamenti");
        EXPECT_EQ(rows(d), (QStringList{"Sito=http://example.org/", "Negozio=http://shop.example/"}));
        EXPECT_TRUE(d.ED_Name.hasFocus());
        // All three buttons start disabled, since the name field is empty and no row is selected.
        EXPECT_FALSE(d.Push_add.enabled());
        EXPECT_FALSE(d.Push_Edit.enabled());
        EXPECT_FALSE(d.Push_Remove.enabled());

        // Adding: trimmed, refused for a name already there.
        d.ED_Name.setText("  sito ");
        d.ED_URL.setText("http://altro.example/");
        EXPECT_TRUE(d.Push_add.enabled());
        d.Push_add.push();
        // After trimming, "sito" matches the existing Sito in another case, so the add is refused
        // with one beep and the list keeps 2 rows.
        EXPECT_EQ(presenter.beeps, 1);
        EXPECT_EQ(d.LB_HyperLinks.rowCount(), 2);
        d.ED_Name.setText(" Blog ");
        d.ED_URL.setText(" http://blog.example/ ");
        d.Push_add.push();
        // The new third row, index 2, holds both values trimmed.
        EXPECT_EQ(rows(d).value(2), "Blog=http://blog.example/");
        EXPECT_EQ(d.LB_HyperLinks.listIndex(), 2) << "the new row is selected";
        // A successful add clears the fields, which disables Add again.
        EXPECT_EQ(d.ED_Name.text(), "");
        EXPECT_FALSE(d.Push_add.enabled());
        EXPECT_TRUE(d.Push_Remove.enabled());

        // Selecting shows the row; editing keeps the text as typed.
        d.LB_HyperLinks.setListIndex(0);
        // Selecting row 0 copies its name and address into the fields and enables Edit.
        EXPECT_EQ(d.ED_Name.text(), "Sito");
        EXPECT_EQ(d.ED_URL.text(), "http://example.org/");
        EXPECT_TRUE(d.Push_Edit.enabled());
        d.ED_Name.setText("NEGOZIO");
        d.Push_Edit.push();
        EXPECT_EQ(presenter.beeps, 2) << "another row has that name";
        // Renaming row 0 to its own name in other letters with a trailing blank is accepted, and
        // unlike Add the blank is kept.
        d.ED_Name.setText("sito ");
        d.Push_Edit.push();
        EXPECT_EQ(presenter.beeps, 2) << "its own name in other letters is fine";
        EXPECT_EQ(rows(d).value(0), "sito =http://example.org/");
        // A successful edit clears the selection and the fields, which disables Edit.
        EXPECT_EQ(d.LB_HyperLinks.listIndex(), -1);
        EXPECT_EQ(d.ED_Name.text(), "");
        EXPECT_FALSE(d.Push_Edit.enabled());

        d.LB_HyperLinks.setListIndex(1);
        // Row 1 is Negozio at this point, so removing it leaves the edited first row followed by
        // Blog.
        d.Push_Remove.push();
        EXPECT_EQ(rows(d), (QStringList{"sito =http://example.org/", "Blog=http://blog.example/"}));
        EXPECT_FALSE(d.Push_Remove.enabled());
        d.PB_Cancel.push();
    });
    // HyperLinks_Number reads 1 for two links and -1 for none, so it is the last index. After
    // Cancel it still covers main's original two links, with Negozio at menu index 1.
    EXPECT_EQ(main->HyperLinks_Number, 1) << "cancel changes nothing";
    EXPECT_EQ(main->HyperlinksMenuItem.value(1).text, "Negozio");
}

// OK replaces main's links with the dialog's rows, drops repeated names and blank addresses, and
// saves the result. A restart then reads the same list back.
TEST_F(Hyperlinks, OkStoresTheListWhichSurvivesARestart)
{
    main->Interface_UpdateHyperlinksMenu("Vecchio", "http://old.example/");
    withDialog([&](Dlg_Hyperlinks &d) {
        d.LB_HyperLinks.setListIndex(0);
        d.Push_Remove.push();
        // Rows edited in the list itself: a repeated name and a blank
        // address do not survive confirmation.
        d.LB_HyperLinks.addRow({"Sito", "http://example.org/"});
        // SITO repeats Sito in another case and Vuoto's address is only blanks, so both are
        // dropped on OK, leaving Sito then Blog.
        d.LB_HyperLinks.addRow({"SITO", "http://dup.example/"});
        d.LB_HyperLinks.addRow({"Vuoto", "  "});
        d.LB_HyperLinks.addRow({"Blog", "http://blog.example/"});
        d.PB_Ok.push();
        EXPECT_FALSE(d.isOpen());
    });
    // HyperlinksBase holds the first link and HyperlinksMenuItem holds the rest, so Blog sits at
    // index 1.
    EXPECT_EQ(main->HyperlinksBase.text, "Sito");
    EXPECT_EQ(main->HyperLinks_Number, 1);
    EXPECT_EQ(main->HyperlinksMenuItem.value(1).text, "Blog");
    const QString file = QString::fromUtf8(readFile(prefsFile("Preferences")));
    // Each link is saved as a backslash-prefixed line with the name and the address separated by
    // tabs.
    EXPECT_TRUE(file.contains("\\Hyperlinks=\tSito\thttp://example.org/"));
    EXPECT_FALSE(file.contains("Vecchio"));

    // After start(), both merging and the dialog show the same two links, and merging still
    // ignores case.
    start();
    EXPECT_EQ(main->HyperlinkTagsMerge("<<sito>> <<blog>>", false), "http://example.org/ http://blog.example/");
    withDialog([&](Dlg_Hyperlinks &d) {
        EXPECT_EQ(rows(d), (QStringList{"Sito=http://example.org/", "Blog=http://blog.example/"}));
        d.PB_Cancel.push();
    });
}

// Removing the only link and confirming leaves the counter at -1 and the base item reading
// Nessuno, and tags are no longer merged.
TEST_F(Hyperlinks, EmptyingTheListLeavesNessuno)
{
    main->Interface_UpdateHyperlinksMenu("Sito", "http://example.org/");
    withDialog([&](Dlg_Hyperlinks &d) {
        d.LB_HyperLinks.setListIndex(0);
        d.Push_Remove.push();
        d.PB_Ok.push();
    });
    EXPECT_EQ(main->HyperLinks_Number, -1);
    EXPECT_EQ(main->HyperlinksBase.text, "Nessuno");
    EXPECT_EQ(main->HyperlinkTagsMerge("<<Sito>>", false), "<<Sito>>");
    withDialog([&](Dlg_Hyperlinks &d) {
        EXPECT_EQ(d.LB_HyperLinks.rowCount(), 0);
        d.PB_Cancel.push();
    });
}

// Static drawing rules of the dialog's list: stripes by row, and colour and underline of the
// address column by scheme.
TEST(HyperlinksDrawing, ColoursOfTheList)
{
    const QColor blue(0, 0, 255), red(255, 0, 0), stripe(237, 243, 254);
    // Row 0 gets the stripe colour and row 1 white, so even rows are striped.
    EXPECT_EQ(Dlg_Hyperlinks::rowBackground(0, false), stripe);
    EXPECT_EQ(Dlg_Hyperlinks::rowBackground(1, false), QColor(Qt::white));
    // A selected row gets an invalid colour, which leaves the view's own selection colour in
    // place.
    EXPECT_FALSE(Dlg_Hyperlinks::rowBackground(2, true).isValid()) << "the view's selection colour";
    struct Case {
        const char *address;
        bool link;
    };
    // Each case pairs an address with whether column 1 draws it as a link: blue and underlined
    // when it is, red when it is not, and white in either case once selected.
    const Case cases[] = {{"http://example.org", true}, {"FTP://files.example", true}, {"mailto:a@b.example", true},
                          {"https://example.org", false}, {"www.example.org", false}};
    for (const Case &c : cases) {
        EXPECT_EQ(Dlg_Hyperlinks::cellTextColor(1, c.address, false), c.link ? blue : red) << c.address;
        EXPECT_EQ(Dlg_Hyperlinks::cellUnderlined(1, c.address), c.link) << c.address;
        EXPECT_EQ(Dlg_Hyperlinks::cellTextColor(1, c.address, true), QColor(Qt::white)) << c.address;
    }
    // Name column 0 is drawn black and bold without underline, even for an address that would
    // count as a link in column 1.
    EXPECT_EQ(Dlg_Hyperlinks::cellTextColor(0, "http://example.org", false), QColor(Qt::black));
    EXPECT_FALSE(Dlg_Hyperlinks::cellUnderlined(0, "http://example.org"));
    EXPECT_TRUE(Dlg_Hyperlinks::cellBold(0));
    EXPECT_FALSE(Dlg_Hyperlinks::cellBold(1));
}

} // namespace
