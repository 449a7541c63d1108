/*
 * Tests DocumentInterfaceHandler, through which a delivery run reaches its document. Row calls
 * mark a row, lock it and count sends for it. Calls with a row index outside the list do nothing.
 * Other calls set report counters, the progress bar, the status and the log, and Send_Finish emits
 * finishRequested. A handler built without a document ignores every call and answers its queries
 * with false or 0.
 */
#include "delivery/Dlg_Mail_handler.h"
#include "support/MainFixture.h"

using namespace qlm;

namespace {

class InterfaceHandler : public qlm::test::DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The document gets two identical rows, so only row indices 0 and 1 are valid.
        QStringList cells(28);
        cells[Dlg_Mail::ColEmail] = "a@example.org";
        doc->LB_AddrList.addRow(cells);
        doc->LB_AddrList.addRow(cells);
    }
};

TEST_F(InterfaceHandler, RowsAreLockedMarkedAndCountedOnce)
{
    DocumentInterfaceHandler h(doc);
    h.Send_LockRecipient(1);
    EXPECT_TRUE(h.Send_isRecipientLocked(1));
    EXPECT_FALSE(h.Send_isRecipientLocked(0));
    // −1, one past the last row, and a far index are all ignored: no lock, no error count and no
    // status.
    for (int bad : {-1, 2, 99}) {
        h.Send_LockRecipient(bad);
        h.Send_Error(bad);
        h.Send_MessageSent(bad, true);
        EXPECT_FALSE(h.Send_isRecipientLocked(bad));
    }
    EXPECT_EQ(doc->Report_ErrorCount, 0) << "report lines (row -1) never touch the list";

    doc->setTitle("Offerte");
    // Three recipients: one send sets the bar to 100·1/3, which is 33 with integer division, and
    // ends the title with " – 1/3".
    doc->SMTP_TotalRecipients = 3;
    h.Send_MessageSent(1, true);
    // A second success for the same row is not counted again, so the sent total stays 1.
    h.Send_MessageSent(1, true); // a second 250 for the same row
    EXPECT_EQ(doc->SMTP_TotalMailSent, 1);
    EXPECT_EQ(doc->SMTP_ProgressBar.value(), 33);
    EXPECT_EQ(doc->title(), "Offerte – 1/3");
    EXPECT_EQ(doc->LB_AddrList.cell(1, Dlg_Mail::ColStatus), "Sent");
    EXPECT_EQ(doc->LB_AddrList.rowPicture(1), Dlg_Mail::IconSent);
    h.Send_MessageSent(0, true);
    EXPECT_EQ(doc->title(), "Offerte – 2/3") << "the count replaces the earlier one";

    // The status is cleared first, so the "Failed" that follows can only come from Send_Error.
    doc->LB_AddrList.setCell(0, Dlg_Mail::ColStatus, "");
    h.Send_Error(0);
    EXPECT_EQ(doc->Report_ErrorCount, 1);
    EXPECT_EQ(doc->LB_AddrList.cell(0, Dlg_Mail::ColStatus), "Failed");
    EXPECT_EQ(doc->LB_AddrList.rowPicture(0), Dlg_Mail::IconStop);
}

TEST_F(InterfaceHandler, RunStateAndWithoutADocument)
{
    DocumentInterfaceHandler h(doc);
    int finished = 0;
    // Counts finishRequested, to check that Send_Finish on this handler emits it once.
    QObject::connect(&h, &DocumentInterfaceHandler::finishRequested, [&] { ++finished; });
    h.Send_SetReportStage(1);
    EXPECT_EQ(h.Send_GetReportStage(), 1);
    h.Send_ConnectionDrop();
    h.Send_ConnectionDrop();
    EXPECT_EQ(doc->Report_ConnectionDropsCount, 2);
    h.Send_SetTotalRetries(4);
    EXPECT_EQ(doc->SendRetries, 4);
    h.Send_SetProgressBar(5, 10);
    EXPECT_EQ(doc->SMTP_ProgressBar.maximum(), 10);
    h.Send_UpdateStatusMsg("Connessione...", 1);
    EXPECT_EQ(doc->StatusMessage.text(), "Connessione...");
    h.Send_LogConnection("riga\r", 2);
    EXPECT_TRUE(doc->ED_Log.text().startsWith("[02] "));
    h.Send_Finish();
    EXPECT_EQ(finished, 1);

    // No document: the calls do nothing, and the queries return false or 0.
    DocumentInterfaceHandler none;
    none.Send_Finish();
    none.Send_LockRecipient(0);
    EXPECT_FALSE(none.Send_isDeliveryDone());
    EXPECT_FALSE(none.Send_isPOPConnected());
    EXPECT_EQ(none.Send_GetReportStage(), 0);
    EXPECT_EQ(finished, 1);
}

} // namespace
