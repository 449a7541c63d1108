// "Rinomina Tag...": the dialog's checks, the rewriting of the tags written
// in the document and the custom headers, and every place showing the names.
#include "content/Dlg_RenameTags.h"
#include "content/TagNames.h"
#include "support/MainFixture.h"

#include <QSignalSpy>

#include <vector>

namespace qlm::test {
namespace {

// Each test starts from twenty fields named Opt1 to Opt20, with tags written into the subject,
// body, signature and a custom header, and with the document marked unchanged.
class RenameTagsTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // Slot 0 stays an empty QString so that names[k] is the name of field k; the loop fills
        // slots 1 to 20.
        std::array<QString, 21> names;
        for (int k = 1; k <= 20; ++k)
            names[k] = QStringLiteral("Opt") + QString::number(k);
        doc->Interface_SetTagNames(names);
        doc->Interface_UpdateTagMenus();
        // The lowercase [opt1] and uppercase [[OPT3]] show that matching ignores case: the tests
        // expect both rewritten in the new name's own spelling.
        doc->ED_Subject.setText(QStringLiteral("Per [Opt3] e [opt1]"));
        doc->ED_Body.setText(QStringLiteral("Body [Opt3] <IF [[OPT3]] = \"x\">[Opt2]</IF>"));
        doc->ED_Signature.setText(QStringLiteral("Firma [Opt3]"));
        // Only "Firma", the first five characters, is bold, so the rename can be checked for
        // keeping the styles on both sides of the rewritten tag.
        doc->ED_Signature.changeStyle(0, 5, [](TextStyle &s) { s.bold = true; });
        main->CustomHeader = {{"X-Zona", "[Opt3]-[Opt1]"}};
        // Cleared after the setup edits, so a test can tell whether the rename itself marked the
        // document as changed.
        doc->DocHasChanged = false;
    }
    // Opens the dialog, gives the names (field number, name) and presses a button.
    void rename(const std::vector<std::pair<int, const char *>> &names, bool ok = true, bool factory = false)
    {
        // The handler runs when the dialog is shown and captures the names by copy, because it
        // runs inside Menu_Choose after rename's arguments have been read.
        presenter.onDialog(QStringLiteral("Dlg_RenameTags"), [=, this](DialogModel &d) {
            auto &dialog = static_cast<Dlg_RenameTags &>(d);
            // The row count is taken at opening: one row per field, so 20.
            opened = dialog.LB_Tags.rowCount();
            // Factory names are restored before the edits, so any given names override them.
            if (factory)
                dialog.PB_FactorySettings.push();
            // Field k is row k - 1; column 1 holds the editable name.
            for (const auto &[k, name] : names)
                dialog.LB_Tags.userEditCell(k - 1, 1, QString::fromUtf8(name));
            (ok ? dialog.PB_Ok : dialog.PB_Cancel).push();
            // True only when the dialog refused the button, as happens on a clash; the checks
            // below close it so it does not stay open into the next step.
            stillOpen = dialog.isOpen();
            if (dialog.isOpen())
                dialog.close();
        });
        ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("EditRenameTags")));
    }
    int opened = 0;
    bool stillOpen = false;
};

TEST_F(RenameTagsTest, ANewNameReachesTagsHeadingsAndMenus)
{
    rename({{3, "Città"}});
    EXPECT_EQ(opened, 20);
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(doc->Tag_Opt[3], "Città");
    EXPECT_EQ(doc->ED_Subject.text(), "Per [Città] e [opt1]");
    EXPECT_EQ(doc->ED_Body.text(), "Body [Città] <IF [[Città]] = \"x\">[Opt2]</IF>");
    EXPECT_EQ(doc->ED_Signature.text(), "Firma [Città]");
    EXPECT_TRUE(doc->ED_Signature.styleAt(0).bold) << "the signature keeps its styles";
    EXPECT_FALSE(doc->ED_Signature.styleAt(7).bold);
    EXPECT_EQ(main->CustomHeader.first().value, "[Città]-[Opt1]");
    // Field 3 sits two places past the first optional column, the first optional menu command and
    // the selector popup's item 4.
    EXPECT_EQ(doc->LB_AddrList.heading(Dlg_Mail::ColOpt1 + 2), "Città");
    EXPECT_EQ(doc->EditMenuTags.item(TagNames::FirstOptCommand + 2).text, "Città");
    EXPECT_GE(doc->PopupTags.indexOfText(QStringLiteral("Città")), 0);
    EXPECT_EQ(doc->Popup_SelectorName.text(4 + 2), "Città");
    EXPECT_TRUE(doc->DocHasChanged);
    EXPECT_TRUE(main->RefreshWindow);

    // The merge fills the new tag with field 3.
    const QString line = QStringLiteral("Anna\tanna@example.org\t0\tRossi\t\tuno\tdue\tMilano");
    // The renamed tag takes the line's eighth tab-separated value, "Milano", which is field 3's
    // value.
    EXPECT_EQ(doc->Mail_ProcessTags(QStringLiteral("[Città]"), {line}, 1), "Milano");
}

TEST_F(RenameTagsTest, AStyledBodyIsLeftAsItIs)
{
    // In the styled format the body is left untouched, but the subject and signature are still
    // rewritten.
    doc->PopupFormat.setListIndex(Dlg_Mail::FormatStyled);
    rename({{3, "Città"}});
    EXPECT_EQ(doc->ED_Body.text(), "Body [Opt3] <IF [[OPT3]] = \"x\">[Opt2]</IF>");
    EXPECT_EQ(doc->ED_Subject.text(), "Per [Città] e [opt1]");
    EXPECT_EQ(doc->ED_Signature.text(), "Firma [Città]");
}

TEST_F(RenameTagsTest, RenamesInAChainRewriteEachTagOnce)
{
    // Fields 1 and 3 swap names. Each tag is rewritten once: [Opt3] becomes [Opt1] and is not
    // turned back into [Opt3] by the second rename. Field 2 becomes Zona.
    rename({{1, "Opt3"}, {3, "Opt1"}, {2, "Zona"}});
    EXPECT_EQ(doc->ED_Subject.text(), "Per [Opt1] e [Opt3]");
    EXPECT_EQ(doc->ED_Body.text(), "Body [Opt1] <IF [[Opt1]] = \"x\">[Zona]</IF>");
    EXPECT_EQ(main->CustomHeader.first().value, "[Opt1]-[Opt3]");
}

TEST_F(RenameTagsTest, ClashesAreRefusedAndNothingChanges)
{
    // Three clashes: a name already taken, two new names that differ only in case, and two empty
    // names. Each one must beep, show one alert and leave the tags, the subject and the changed
    // flag as they were.
    const struct {
        std::vector<std::pair<int, const char *>> names;
        const char *message;
    } cases[] = {
        {{{3, "nome"}}, "Il Tag 'nome' già esiste. Scegli un'altro nome."},
        {{{3, "Prezzo"}, {9, "PREZZO"}}, "Il Tag 'PREZZO' già esiste. Scegli un'altro nome."},
        {{{3, ""}, {9, ""}}, "Il Tag '' già esiste. Scegli un'altro nome."},
    };
    for (const auto &c : cases) {
        presenter.alertMessages.clear();
        // The beep count is read before each case, so every case must add at least one beep of its
        // own.
        const int beeps = presenter.beeps;
        rename(c.names);
        EXPECT_TRUE(stillOpen) << c.message;
        EXPECT_EQ(presenter.alertMessages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_GT(presenter.beeps, beeps);
        EXPECT_EQ(doc->Tag_Opt[3], "Opt3");
        EXPECT_EQ(doc->ED_Subject.text(), "Per [Opt3] e [opt1]");
        EXPECT_FALSE(doc->DocHasChanged);
    }
}

TEST_F(RenameTagsTest, AnEmptyNameIsATagToo)
{
    // A lone empty name is accepted and gives the tag [], which a later rename finds and rewrites
    // again.
    rename({{3, ""}});
    EXPECT_EQ(doc->ED_Subject.text(), "Per [] e [opt1]");
    EXPECT_EQ(doc->LB_AddrList.heading(Dlg_Mail::ColOpt1 + 2), "");
    rename({{3, "Città"}});
    EXPECT_EQ(doc->ED_Subject.text(), "Per [Città] e [opt1]");
}

TEST_F(RenameTagsTest, FactoryNamesThenCancelChangeNothing)
{
    rename({{3, "Città"}});
    doc->DocHasChanged = false;
    // Factory names followed by Cancel must leave the earlier rename in place and the document
    // unchanged.
    rename({}, false, true);
    EXPECT_EQ(doc->Tag_Opt[3], "Città");
    EXPECT_FALSE(doc->DocHasChanged);
    // With OK the factory names come back, not the program's defaults.
    main->Default_Tag_Opt[3] = QStringLiteral("Provincia");
    rename({}, true, true);
    EXPECT_EQ(doc->Tag_Opt[3], "Opt3");
    EXPECT_EQ(doc->ED_Subject.text(), "Per [Opt3] e [opt1]");
}

TEST_F(RenameTagsTest, TabMovesTheEditingThroughTheNames)
{
    // The dialog is built directly, without the menu, so its key handler can be called row by row.
    Dlg_RenameTags dialog(*doc);
    QSignalSpy edits(&dialog.LB_Tags, &ListBox::editCellRequested);
    dialog.open();
    const struct {
        int row;
        bool shift;
        int next;
    } cases[] = {{0, false, 1}, {18, false, 19}, {19, false, 0}, {0, true, 19}, {5, true, 4}};
    // Opening the dialog asks once to edit row 0, column 1.
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits.takeFirst(), (QList<QVariant>{0, 1}));
    for (const auto &c : cases) {
        EXPECT_TRUE(dialog.LB_Tags_CellKeyDown(c.row, QLatin1Char('\t'), c.shift));
        ASSERT_EQ(edits.size(), 1);
        EXPECT_EQ(edits.takeFirst(), (QList<QVariant>{c.next, 1}));
        EXPECT_EQ(dialog.LB_Tags.listIndex(), c.next);
    }
    // A key other than Tab is not handled, so the list box keeps its usual behaviour.
    EXPECT_FALSE(dialog.LB_Tags_CellKeyDown(0, QLatin1Char('a'), false));
}

TEST_F(RenameTagsTest, OnlyWhileIdle)
{
    // With the send button captioned Annulla, the refreshed menus refuse the rename command and no
    // dialog is shown.
    doc->PushSendCancel.setCaption(QStringLiteral("Annulla"));
    doc->EnableMenuItems();
    EXPECT_FALSE(doc->Menu_Choose(QStringLiteral("EditRenameTags")));
    EXPECT_FALSE(presenter.shownDialogs.contains("Dlg_RenameTags"));
}

} // namespace
} // namespace qlm::test
