// A web-page document fetches its page at the start of a run from a real
// HTTP server on loopback, and sends it as the message body.
#include "delivery/DeliverySupport.h"
#include "mime/moToolbox.h"
#include "support/HttpServer.h"
#include "support/ScriptedServer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace qlm;
using namespace qlm::test;

namespace {

TEST(WebPageBase, GuessBaseHref)
{
    EXPECT_EQ(moToolbox::GuessBaseHref("http://a.example/news/page.html"), "http://a.example/news/");
    EXPECT_EQ(moToolbox::GuessBaseHref("http://a.example/news/"), "http://a.example/news/");
    EXPECT_EQ(moToolbox::GuessBaseHref("a.example/x.htm"), "a.example/");
    EXPECT_EQ(moToolbox::GuessBaseHref("http://a.example"), "http://a.example");
}

class WebPageRun : public DeliveryFixture {};

TEST_F(WebPageRun, ThePageBecomesTheBodyAndAnHttpErrorEndsTheRun)
{
    QTemporaryDir site;
    QFile page(site.path() + "/news.html");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // The page is ISO-8859-1 bytes, and the \xe0 byte must come back as "à" in msgBody. That shows
    // the declared charset was used to decode the fetched page.
    page.write("<html><head><meta charset=\"iso-8859-1\"><title>t</title></head><body>Novit\xe0 per [Nome]</body></html>");
    page.close();
    HttpServer http;
    ASSERT_TRUE(http.start(site.path()));

    ScriptedServer srv;
    addRow("Mario", "mario@example.org");
    setServer(srv.port());
    doc->PopupFormat.setListIndex(Dlg_Mail::FormatWebPage);
    const QString address = QStringLiteral("http://127.0.0.1:%1/news.html").arg(http.port());
    doc->ED_Body.setText(address);
    QStringList script{"S: 220 a", "C: EHLO client.test", "S: 250 a"};
    script << oneMessage("mario@example.org", true);
    srv.addConnection(script);
    ASSERT_TRUE(send());
    EXPECT_TRUE(runUntil([&] { return srv.finished(); }, 3000));
    EXPECT_TRUE(srv.allScriptsUsed()) << srv.transcript().toStdString() << log().toStdString();
    EXPECT_TRUE(doc->msgBody.contains("Novità per"));
    // A BASE HREF naming the page's directory must be inserted right before "</head>", matched
    // without regard to case.
    EXPECT_TRUE(doc->msgBody.contains(QStringLiteral("<BASE HREF=\"http://127.0.0.1:%1/\">\r\n</head>")
                                          .arg(http.port()),
                                      Qt::CaseInsensitive))
        << doc->msgBody.toStdString();
    EXPECT_TRUE(log().contains(" ~ Status: #200: "));
    ASSERT_EQ(srv.messages().size(), 1);
    EXPECT_TRUE(srv.messages().first().contains("Content-Type: text/html")) << srv.messages().first().toStdString();

    // A missing page: the run ends before any connection.
    doc->LB_AddrList.setCell(0, Dlg_Mail::ColStatus, QString());
    doc->ED_Body.setText(QStringLiteral("http://127.0.0.1:%1/missing.html").arg(http.port()));
    ASSERT_TRUE(send());
    EXPECT_TRUE(doc->StatusMessage.text().startsWith("Errore #404: ")) << doc->StatusMessage.text().toStdString();
    EXPECT_TRUE(doc->StatusMessage.text().endsWith("missing.html)"));
    EXPECT_TRUE(log().contains(" ~ Status: HTTP Error #404: "));
    // The count is still 1, the first run's connection, so the 404 ended the second run before any
    // SMTP connection was opened.
    EXPECT_EQ(srv.connectionCount(), 1);
    EXPECT_EQ(status(0), "");
}

} // namespace
