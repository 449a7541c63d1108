// The end of a run is told to the desktop when the user is looking at
// another window: how many were sent, left unsent and refused.
#include "delivery/DeliverySupport.h"
#include "support/ScriptedServer.h"

using namespace qlm;
using namespace qlm::test;

namespace {

class RunNotification : public DeliveryFixture {
protected:
    void SetUp() override
    {
        DeliveryFixture::SetUp();
        addRows(2);
        setServer(srv.port());
        doc->setTitle(QStringLiteral("Offerta di primavera"));
    }
    // The first recipient is accepted, the second refused.
    void scriptRun()
    {
        srv.addConnection({"S: 220 a", "C: EHLO client.test", "S: 250 a", "C: MAIL FROM:<info@bianchi.example>",
                           "S: 250 ok", "C: RCPT TO:<r1@example.org>", "S: 250 ok", "C: DATA", "S: 354 go",
                           "accept-data", "S: 250 ok", "C: MAIL FROM:<info@bianchi.example>", "S: 250 ok",
                           "C: RCPT TO:<r2@example.org>", "S: 550 no such user", "C: RSET", "S: 250 ok", "C: QUIT",
                           "S: 221 bye"});
    }
    ScriptedServer srv;
};

TEST_F(RunNotification, ARunEndingBehindAnotherWindowIsTold)
{
    struct Case {
        const char *what;
        bool programActive;
        bool thisWindowInFront;
        bool told;
    };
    const Case cases[] = {
        {"the program in the background", false, true, true},
        {"another window of the program in front", true, false, true},
        {"this window in front", true, true, false},
    };
    Dlg_Mail *other = main->Document_NewWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        presenter.notifications.clear();
        doc->Mail_ResetStatus();
        (c.thisWindowInFront ? doc : other)->Activate();
        if (c.programActive)
            main->Activate();
        else
            main->Deactivate();
        scriptRun();
        ASSERT_TRUE(send()) << log().toStdString();
        EXPECT_EQ(statuses(), (QStringList{"Sent", "Failed"}));
        if (c.told) {
            EXPECT_EQ(presenter.notifications,
                      QStringList{"Invio terminato: Offerta di primavera | Inviati: 1, non inviati: 0, rifiutati: 1"})
                << presenter.notifications.join('\n').toStdString();
        } else {
            EXPECT_TRUE(presenter.notifications.isEmpty());
        }
    }
}

// A desktop without a notification service: the run ends as ever, and its
// log says why nobody was told.
TEST_F(RunNotification, ADesktopWithoutNotificationsIsNamedInTheLog)
{
    presenter.notificationFailure = QStringLiteral("no notification service on the session bus");
    main->Deactivate();
    scriptRun();
    ASSERT_TRUE(send());
    EXPECT_EQ(presenter.notifications.size(), 1);
    EXPECT_TRUE(log().contains(" ~ Status: No desktop notification: no notification service on the session bus."))
        << log().toStdString();
    EXPECT_TRUE(log().contains(" ~ Status: Finished."));
}

} // namespace
