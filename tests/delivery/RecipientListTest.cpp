/*
 * Checks how the document's recipient preparation fills the per-connection line lists in SMTP_Rcpt
 * from the address list. A run spreads the eligible rows over the chosen number of connections in
 * list order, and it resets the statuses an earlier run left. A preview puts every line into entry
 * 0. Test and report runs get a single line for the report address. Each line read back is
 * tab-separated, with the list row as its third field. The fixture adds rows of 28 cells, ticked
 * by default, and sizes() reads back how many lines each used connection got.
 */
#include "support/MainFixture.h"

using namespace qlm;

namespace {

class RunRecipients : public qlm::test::DocumentFixture {
protected:
    int addRow(const QString &email, bool ticked = true, const QString &status = {})
    {
        // 28 empty cells; the first name is N plus the row count before adding, so the first row
        // is N0.
        QStringList cells(28);
        cells[Dlg_Mail::ColFirstName] = "N" + QString::number(doc->LB_AddrList.rowCount());
        cells[Dlg_Mail::ColEmail] = email;
        cells[Dlg_Mail::ColStatus] = status;
        const int row = doc->LB_AddrList.addRow(cells);
        doc->LB_AddrList.setCellCheck(row, ticked);
        return row;
    }
    QList<int> sizes() const
    {
        QList<int> out;
        // Only entries 1 to MaxConnections are read, and empty ones are left out, so only
        // connections that were given lines are listed; entry 0 is never counted.
        for (int c = 1; c <= main->MaxConnections; ++c)
            if (!doc->SMTP_Rcpt.at(c).isEmpty())
                out << int(doc->SMTP_Rcpt.at(c).size());
        return out;
    }
};

TEST_F(RunRecipients, SpreadOverTheConnections)
{
    struct Case {
        int rows;
        const char *connections;
        QList<int> sizes;
    };
    // 10 rows over 3 connections give 3, 4 and 3. With 2 or 7 rows over 5, some connections stay
    // empty and sizes() omits them. 0 rows give no entries.
    const Case cases[] = {
        {10, "3", {3, 4, 3}}, {100, "3", {33, 34, 33}}, {2, "5", {2}}, {7, "5", {1, 2, 2, 2}},
        {9, "3", {3, 3, 3}},  {1, "1", {1}},             {0, "5", {}},
    };
    for (const Case &c : cases) {
        doc->LB_AddrList.deleteAllRows();
        for (int i = 0; i < c.rows; ++i)
            addRow("r" + QString::number(i) + "@example.org");
        doc->Popup_Connections.setListIndex(doc->Popup_Connections.indexOfText(c.connections));
        doc->Mail_PrepareRCPTList(Dlg_Mail::ModeRun);
        EXPECT_EQ(sizes(), c.sizes) << c.rows << " over " << c.connections;
        EXPECT_EQ(doc->SMTP_TotalRecipients, c.rows);
        // Lines keep the list order across the connections.
        int expected = 0;
        // Reading the entries from 1 upward, the row numbers must run 0, 1, 2 and on without gaps.
        for (int k = 1; k <= main->MaxConnections; ++k)
            for (const QString &line : doc->SMTP_Rcpt.at(k))
                EXPECT_EQ(line.section('\t', 2, 2).toInt(), expected++);
    }
}

TEST_F(RunRecipients, EligibilityAndStatusesOfAnEarlierRun)
{
    addRow("a@example.org");                  // 0
    addRow("b@example.org", false);           // 1 unticked
    addRow("senza-chiocciola");               // 2
    addRow("");                               // 3
    addRow("c@example.org", true, "Sent");    // 4
    addRow("d@example.org", true, "Failed");  // 5
    addRow("e@example.org", true, "*");       // 6
    doc->LB_AddrList.setRowPicture(5, Dlg_Mail::IconStop);
    doc->Popup_Connections.setListIndex(0);
    doc->Mail_PrepareRCPTList(Dlg_Mail::ModeRun);
    QList<int> rows;
    for (const QString &line : doc->SMTP_Rcpt.at(1))
        rows << line.section('\t', 2, 2).toInt();
    // Unticked, no '@', empty and Sent rows are left out. The Failed and * rows go in and lose
    // their status, and row 5's stop icon goes back to the recipient icon.
    EXPECT_EQ(rows, (QList<int>{0, 5, 6}));
    EXPECT_EQ(doc->LB_AddrList.cell(5, Dlg_Mail::ColStatus), "");
    EXPECT_EQ(doc->LB_AddrList.rowPicture(5), Dlg_Mail::IconRecipient);
    EXPECT_EQ(doc->LB_AddrList.cell(6, Dlg_Mail::ColStatus), "");
    EXPECT_EQ(doc->LB_AddrList.cell(4, Dlg_Mail::ColStatus), "Sent");

    // The preview takes "Sent" rows too, all into entry 0.
    doc->Mail_PrepareRCPTList(Dlg_Mail::ModePreview);
    // Four lines instead of three, all in entry 0, while entry 1 stays empty.
    EXPECT_EQ(doc->SMTP_Rcpt.at(0).size(), 4);
    EXPECT_TRUE(doc->SMTP_Rcpt.at(1).isEmpty());
}

TEST_F(RunRecipients, TestRunAndReportGoToTheReportAddress)
{
    addRow("a@example.org");
    doc->Ed_Name.setText("Negozio");
    doc->ED_From.setText("news@example.org");
    for (int mode : {int(Dlg_Mail::ModeTest), int(Dlg_Mail::ModeReport)}) {
        main->Prefs_DeliveryReportToSender = 0;
        main->Prefs_DeliveryReportToOther = "capo@example.org";
        doc->Mail_PrepareRCPTList(mode);
        // With the report-to-sender preference at 0 and a valid other address, the only line is
        // Postmaster at that address, with row -1.
        EXPECT_EQ(doc->SMTP_Rcpt.at(1), QStringList{"Postmaster\tcapo@example.org\t-1"});
        EXPECT_EQ(doc->SMTP_TotalRecipients, 1);

        // An address without '@' is not used; the line is built from the document's name and From
        // address instead.
        main->Prefs_DeliveryReportToOther = "non-un-indirizzo";
        doc->Mail_PrepareRCPTList(mode);
        EXPECT_TRUE(doc->SMTP_Rcpt.at(1).value(0).startsWith("Negozio\tnews@example.org\t-1\t\t\tOpt1\t"));
    }
}

} // namespace
