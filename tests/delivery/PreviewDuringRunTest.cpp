// With the preview page shown and the preference set, a run draws each
// message it writes into the page; at its end the page shows its own
// recipient again.
#include "delivery/DeliverySupport.h"
#include "support/ScriptedServer.h"

using namespace qlm;
using namespace qlm::test;

namespace {

class PreviewDuringRun : public DeliveryFixture {};

TEST_F(PreviewDuringRun, EachMessageSentIsShownOnThePreviewPage)
{
    main->Prefs_PreviewOnDelivery = 1;
    addRows(2);
    ScriptedServer srv;
    setServer(srv.port());
    QStringList script{"S: 220 a", "C: EHLO client.test", "S: 250 a"};
    script << oneMessage("r1@example.org") << oneMessage("r2@example.org", true);
    srv.addConnection(script);
    doc->TabPanel1.setValue(Dlg_Mail::PagePreview);

    QStringList subjects;
    QObject::connect(&doc->ED_preview, &TextField::textChanged, doc, [&] {
        if (!doc->isIdle())
            for (const QString &line : doc->ED_preview.text().split('\r'))
                if (line.trimmed().startsWith("Oggetto: "))
                    subjects << line.trimmed();
    });
    ASSERT_TRUE(send());
    EXPECT_TRUE(srv.allScriptsUsed()) << srv.transcript().toStdString();
    EXPECT_EQ(subjects, (QStringList{"Oggetto: Offerta per N1", "Oggetto: Offerta per N2"}));
    EXPECT_EQ(statuses(), (QStringList{"Sent", "Sent"}));

    // The run is over: the page's first recipient, and its buttons back.
    EXPECT_TRUE(doc->ED_preview.text().contains("Oggetto: Offerta per N1\r"));
    EXPECT_EQ(doc->CurrentStep.text(), "1");
    EXPECT_TRUE(doc->forwardButton.enabled());
}

} // namespace
