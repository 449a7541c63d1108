// Finding: the recipient rows by their text, the body and the log by
// position, each by the page shown; and the commands' availability.
#include "recipients/Dlg_Find.h"
#include "support/MainFixture.h"

namespace qlm::test {
namespace {

class RecipientFindTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        add({"Anna", "Neri", "anna@example.org"}, "Neri Spa");
        add({"Bruno", "Verdi", "bruno@example.org", "Milano"}, "Bianchi Srl", "ROSSO");
        detail("Bianchi Srl"); // under Bruno: a row of the list, never a recipient
        add({"Carla", "Bianchi", "carla@example.org", "Forlì"}, "Alfa");
        add({"Élodie", "Straße", "elodie@example.org", "Nîmes 😀"}, "Ünico €");
        doc->TabPanel1.setValue(Dlg_Mail::PageRecipients);
    }

    void add(QStringList cells, const QString &company, const QString &field20 = {})
    {
        cells.prepend(QString());
        cells.resize(Dlg_Mail::ColOpt1 + 20);
        cells[Dlg_Mail::ColOpt1 + 19] = field20;
        const int row = doc->LB_AddrList.addFolder(cells);
        doc->LB_AddrList.setCell(row, Dlg_Mail::ColCompany, company);
    }
    void detail(const QString &company)
    {
        QStringList cells(Dlg_Mail::AddrListColumns);
        cells[Dlg_Mail::ColFirstName] = company;
        cells[Dlg_Mail::ColStatus] = QStringLiteral("LOCKEDFORDELETION");
        const int row = doc->LB_AddrList.addRow(cells);
        doc->LB_AddrList.setCellType(row, Dlg_Mail::ColSend, ListBox::CellType::Normal);
    }
    // The next find dialog is answered with this text, by OK or Cancel.
    void answerFind(const QString &text, bool ok = true)
    {
        presenter.onDialog(QStringLiteral("Dlg_Find"), [text, ok](DialogModel &d) {
            auto &find = static_cast<Dlg_Find &>(d);
            find.ED_Find.setText(text);
            (ok ? find.PB_Ok : find.PB_Cancel).push();
        });
    }
    bool on(const char *command) const { return doc->Menus.command(QLatin1String(command)).enabled; }
    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (int r = 0; r < doc->LB_AddrList.rowCount(); ++r)
            if (doc->LB_AddrList.selected(r))
                rows << r;
        return rows;
    }
};

enum { Anna = 0, Bruno = 1, BrunoDetail = 2, Carla = 3, Elodie = 4 };

// A row's text is its columns 1 to 23 joined by blanks, then the company
// with no blank; letter case never matters.
TEST_F(RecipientFindTest, FindSelectsTheFirstRecipientWhoseTextHoldsIt)
{
    const struct {
        const char *text;
        int row; // -1: nothing found
    } cases[] = {
        {"bianchi", Bruno},              // his company, before Carla's surname
        {"rossobianchi", Bruno},         // across the end of field 20 and the company
        {"rosso bianchi", -1},           // no blank between them
        {"bruno verdi bruno@", Bruno},   // the fields joined by one blank each
        {"MILANO", Bruno},               // letter case ignored
        {"org forlÌ", Carla},            // optional field 1 right after the address
        {"alfa", Carla},                 // the company of the last recipient but one
        {"ÉLODIE STRAßE", Elodie},
        {"nÎmes 😀", Elodie},
        {"ünico €", Elodie},
        {"nessuno", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        doc->LB_AddrList.setListIndex(Anna);
        const int beeps = presenter.beeps;
        answerFind(QString::fromUtf8(c.text));
        ASSERT_TRUE(doc->Menu_Choose(QStringLiteral("EditFind")));
        EXPECT_EQ(main->Find_String, QString::fromUtf8(c.text));
        if (c.row >= 0) {
            EXPECT_EQ(selectedRows(), QList<int>{c.row});
        } else {
            EXPECT_TRUE(selectedRows().isEmpty());
        }
        EXPECT_EQ(doc->FindNext, c.row >= 0);
        EXPECT_EQ(on("EditFindNext"), c.row >= 0);
        EXPECT_EQ(presenter.beeps - beeps, c.row >= 0 ? 0 : 1);
    }
}

// Find next goes on after the current row and beeps at the end; the
// detail line under a match, which shows the same company, is passed over.
TEST_F(RecipientFindTest, FindNextGoesOnFromTheCurrentRow)
{
    answerFind(QStringLiteral("bianchi"));
    doc->Menu_Choose(QStringLiteral("EditFind"));
    QList<int> found = selectedRows();
    while (doc->Menu_Choose(QStringLiteral("EditFindNext")))
        found << selectedRows();
    EXPECT_EQ(found, (QList<int>{Bruno, Carla}));
    EXPECT_EQ(presenter.beeps, 1);
    EXPECT_FALSE(doc->FindNext);
    EXPECT_FALSE(on("EditFindNext"));
    EXPECT_EQ(presenter.shownDialogs, QStringList{QStringLiteral("Dlg_Find")});

    // From a row the user chose.
    main->Find_String = QStringLiteral("example.org");
    doc->LB_AddrList.setListIndex(BrunoDetail);
    doc->Interface_FindNext();
    EXPECT_EQ(selectedRows(), QList<int>{Carla});
}

// A cancelled dialog looks for nothing: no beep, nothing selected anew.
TEST_F(RecipientFindTest, CancelledFindChangesNothing)
{
    main->Find_String = QStringLiteral("anna");
    doc->LB_AddrList.setListIndex(Carla);
    answerFind(QStringLiteral("carla"), false);
    doc->Menu_Choose(QStringLiteral("EditFind"));
    EXPECT_TRUE(main->Find_String.isEmpty());
    EXPECT_EQ(selectedRows(), QList<int>{Carla});
    EXPECT_EQ(presenter.beeps, 0);
    EXPECT_FALSE(doc->FindNext);
}

// The options page has nothing to find: the commands are off there, and a
// find chosen anyway (a script, a stale toolbar) asks nothing.
TEST_F(RecipientFindTest, NoFindOnTheOptionsPage)
{
    doc->TabPanel1.setValue(Dlg_Mail::PageOptions);
    EXPECT_FALSE(on("EditFind"));
    EXPECT_FALSE(on("EditFindNext"));
    EXPECT_FALSE(doc->ToolbarItem_Find.enabled());
    EXPECT_FALSE(doc->Menu_Choose(QStringLiteral("EditFind")));
    doc->Interface_Find();
    doc->Interface_FindNext();
    EXPECT_TRUE(presenter.shownDialogs.isEmpty());
    EXPECT_EQ(presenter.beeps, 0);

    doc->TabPanel1.setValue(Dlg_Mail::PageRecipients);
    EXPECT_TRUE(on("EditFind"));
    EXPECT_TRUE(doc->ToolbarItem_Find.enabled());
    answerFind(QStringLiteral("carla"));
    doc->ToolbarItem_Find.push();
    EXPECT_EQ(selectedRows(), QList<int>{Carla});
}

// In the body and the log: the match is selected in the focused field,
// the next search starts after its last character, and the end beeps.
TEST_F(RecipientFindTest, TextFindWalksTheMatchesOfTheFieldOfThePage)
{
    struct Page {
        int page;
        TextField *field;
    };
    for (const Page &p : {Page{Dlg_Mail::PageMessage, &doc->ED_Body}, Page{Dlg_Mail::PageDelivery, &doc->ED_Log}}) {
        SCOPED_TRACE(p.page);
        p.field->setText(QStringLiteral("Caro Mario,\rMARIO e mario."));
        doc->TabPanel1.setValue(p.page);
        const int beeps = presenter.beeps;
        answerFind(QStringLiteral("mario"));
        doc->Menu_Choose(QStringLiteral("EditFind"));
        QList<int> starts{p.field->selStart()};
        EXPECT_TRUE(p.field->hasFocus());
        EXPECT_EQ(p.field->selLength(), 5);
        EXPECT_EQ(doc->FindNextStart, 10);
        while (doc->Menu_Choose(QStringLiteral("EditFindNext")) && doc->FindNext)
            starts << p.field->selStart();
        EXPECT_EQ(starts, (QList<int>{5, 12, 20}));
        EXPECT_EQ(presenter.beeps - beeps, 1);
        EXPECT_EQ(doc->FindNextStart, 0);
        EXPECT_FALSE(doc->FindNext);

        // A new find starts at the top again; an empty text finds nothing, silently.
        answerFind(QStringLiteral("caro"));
        doc->Menu_Choose(QStringLiteral("EditFind"));
        EXPECT_EQ(p.field->selStart(), 0);
        answerFind(QString());
        doc->Menu_Choose(QStringLiteral("EditFind"));
        EXPECT_FALSE(doc->FindNext);
        EXPECT_EQ(doc->FindNextStart, 0);
        EXPECT_EQ(presenter.beeps - beeps, 1);
    }
}

} // namespace
} // namespace qlm::test
