// The browser preview: the page written for the recipient shown, in a
// folder of the user's own, read by Python's HTML parser and by a real
// headless browser; and the page of a web-page document fetched from a real
// HTTP server on loopback.
#include "support/EventLoop.h"
#include "support/HttpServer.h"
#include "support/MainFixture.h"
#include "support/PythonCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace qlm::test {
namespace {

// Every test starts from a document with a subject, a sender, CheckCustom on and two checked
// recipients. The helpers write the page for the second recipient and read a page back through a
// headless browser.
class BrowserPreviewTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        doc->ED_Subject.setText(QStringLiteral("Offerta"));
        doc->ED_From.setText(QStringLiteral("news@example.org"));
        doc->CheckCustom.setValue(true);
        // The address is the lower-cased first name at example.org. Both rows are checked, so the
        // preview can step from the first recipient to the second.
        for (const auto &[first, surname] : {std::pair{"Anna", "Bianchi"}, std::pair{"Carla", "Verdi"}}) {
            const int row = doc->LB_AddrList.addFolder(
                {"", first, surname, QString::fromLatin1(first).toLower() + QStringLiteral("@example.org")});
            doc->LB_AddrList.setCellCheck(row, true);
        }
    }

    // The page for the second recipient, as the browser menu writes it.
    QString writeForCarla()
    {
        // Going to the message page and back means the preview page is entered afresh on every
        // call. forwardButton then moves from the first recipient to the second.
        doc->TabPanel1.setValue(Dlg_Mail::PageMessage);
        doc->TabPanel1.setValue(Dlg_Mail::PagePreview);
        doc->forwardButton.push();
        // presenter records each file it is asked to open. The entry added after before is the
        // page written; value() returns an empty string if none was added, and callers assert on
        // that.
        const qsizetype before = presenter.openedFiles.size();
        doc->CM_PreviewInBrowser.choose(0);
        EXPECT_EQ(presenter.openedFiles.size(), before + 1);
        return presenter.openedFiles.value(before);
    }

    static QFileDevice::Permissions ownerBits(const QString &path)
    {
        // Masks out the current user's bits, leaving the owner, group and other bits. Equality
        // with owner read/write (plus execute for a folder) means group and others get nothing.
        return QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    }

    // The DOM a headless browser builds from the file; empty (and a reason)
    // when there is no browser.
    static QString browserDom(const QString &file, QString *why)
    {
        // Without chromium on PATH the caller skips the browser half of the test instead of
        // failing.
        const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (chromium.isEmpty()) {
            *why = QStringLiteral("chromium is not installed (scripts/setup installs it)");
            return {};
        }
        // Chromium runs headless with a throwaway profile and background networking, sync, updates
        // and extensions off. The host-resolver rule makes every name lookup fail, so only the
        // local file is loaded.
        QTemporaryDir profile;
        QProcess p;
        p.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                           QStringLiteral("--user-data-dir=") + profile.path(), QStringLiteral("--no-first-run"),
                           QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-sync"),
                           QStringLiteral("--disable-component-update"), QStringLiteral("--disable-extensions"),
                           QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND"),
                           QStringLiteral("--dump-dom"), QUrl::fromLocalFile(file).toString()});
        // Chromium gets up to two minutes. On a timeout or non-zero exit, the last 2000 bytes of
        // standard error become the reason.
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            *why = QStringLiteral("chromium failed: ") + QString::fromUtf8(p.readAllStandardError().right(2000));
            return {};
        }
        // --dump-dom prints the DOM built from the file on standard output.
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

TEST_F(BrowserPreviewTest, TheBrowserShowsTheRecipientsMergedPage)
{
    // Each case has a body format, body, signature and the texts a reader must see on the second
    // recipient's page, in order. Merge fields and the IF block must resolve for that recipient.
    const struct {
        const char *name;
        int format;
        QString body;
        QString signature;
        QStringList shown; // texts a reader sees, in order
    } cases[] = {
        {"testo|html", Dlg_Mail::FormatTextAndHTML,
         "Ciao [Nome]\r<HTML><BODY><P>Gentile [Nome] [Cognome],</P>"
         "<IF [[Nome]] = \"Carla\"><P>sconto speciale</P><ELSE><P>sconto</P></IF><P>perch\u00e9 s\u00ec</P>"
         "</BODY></HTML>",
         {}, {"Gentile Carla Verdi,", "sconto speciale", "perch\u00e9 s\u00ec"}},
        {"solo html", Dlg_Mail::FormatHTML, "<HTML><BODY><H1>[Nome]</H1><P>a &amp; b</P></BODY></HTML>", {},
         {"Carla", "a & b"}},
        {"testo con stile", Dlg_Mail::FormatStyled, "Gentile [Nome] [Cognome]\rvedi http://example.org perch\u00e9\rfine",
         "Il Negozio", {"Gentile Carla Verdi", "vedi http://example.org perch\u00e9", "fine", "Il Negozio"}},
    };
    QJsonArray pages;
    QStringList files;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        doc->PopupFormat.setListIndex(c.format);
        doc->ED_Body.setText(c.body);
        doc->ED_Signature.setText(c.signature);
        // For styled text, the first seven characters are made bold and the paragraph centred, so
        // the page carries styling the parser must accept without problems.
        if (c.format == Dlg_Mail::FormatStyled) {
            doc->ED_Body.changeStyle(0, 7, [](TextStyle &s) { s.bold = true; });
            doc->ED_Body.setAlignment(0, StyledTextField::AlignCenter);
        }
        const QString file = writeForCarla();
        ASSERT_FALSE(file.isEmpty());
        files << file;
        // Readable by its user only, in a folder nobody else can enter.
        EXPECT_EQ(ownerBits(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(ownerBits(QFileInfo(file).path()),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The page's file name starts with "temp".
        EXPECT_TRUE(QFileInfo(file).fileName().startsWith("temp"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The document's character set (ISO-8859-1 here).
        pages.append(QJsonObject{{"id", QString::fromUtf8(c.name)}, {"html", QString::fromLatin1(f.readAll())}});
    }

    QString error;
    // The script parses every page and returns, per page, its problems and visible text. A size
    // mismatch means the script itself failed, and error holds why.
    const QJsonArray parsed = runPythonCheck(QStringLiteral("content/html_check.py"), pages, &error);
    ASSERT_EQ(parsed.size(), pages.size()) << error.toStdString();
    for (qsizetype i = 0; i < parsed.size(); ++i) {
        const QJsonObject r = parsed.at(i).toObject();
        SCOPED_TRACE(r.value("id").toString().toStdString());
        EXPECT_EQ(r.value("problems").toArray(), QJsonArray()) << pages.at(i).toObject().value("html").toString().toStdString();
        const QString text = r.value("text").toString().simplified();
        // Each text is searched from where the previous one was found, which enforces order. at
        // does not move back when a text is missing (found is -1), so the later texts are still
        // checked.
        qsizetype at = 0;
        for (const QString &shown : cases[i].shown) {
            const qsizetype found = text.indexOf(shown, at);
            EXPECT_GE(found, 0) << shown.toStdString() << " in " << text.toStdString();
            at = qMax(at, found);
        }
        // The first recipient's name must not appear in the second recipient's page.
        EXPECT_FALSE(text.contains("Anna")) << text.toStdString();
    }

    // A real browser reads the same texts from the file.
    QString why;
    QJsonArray doms;
    for (const QString &file : files) {
        const QString dom = browserDom(file, &why);
        // GTEST_SKIP returns from the test at the first file without a DOM, so no partial browser
        // check runs.
        if (dom.isEmpty())
            GTEST_SKIP() << why.toStdString();
        doms.append(QJsonObject{{"id", file}, {"html", dom}});
    }
    const QJsonArray seen = runPythonCheck(QStringLiteral("content/html_check.py"), doms, &error);
    ASSERT_EQ(seen.size(), doms.size()) << error.toStdString();
    for (qsizetype i = 0; i < seen.size(); ++i) {
        const QString text = seen.at(i).toObject().value("text").toString().simplified();
        // The browser's DOM is checked only for each text's presence, not its order.
        for (const QString &shown : cases[i].shown)
            EXPECT_TRUE(text.contains(shown)) << cases[i].name << ": " << shown.toStdString() << " in "
                                              << text.toStdString();
    }
}

// A picture placed in a styled body by its attachment tag loads from a
// dated folder beside the page, holding copies of the attachments.
TEST_F(BrowserPreviewTest, PicturesComeFromADatedFolderBesideThePage)
{
    // A 4x4 red PNG in the test home is attached and placed in the styled body through its
    // attachment tag.
    const QString picture = home.path() + QStringLiteral("/logo.png");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    ASSERT_TRUE(doc->Attachment_AddToList(picture));
    doc->PopupFormat.setListIndex(Dlg_Mail::FormatStyled);
    doc->ED_Body.setText(QStringLiteral("Il logo:\r") + Dlg_Mail::attachmentTag(QStringLiteral("logo.png")));

    const QString file = writeForCarla();
    ASSERT_FALSE(file.isEmpty());
    const QFileInfo info(file);
    // The page's folder is named 14 digits, optionally followed by a dash and a number.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{14}(-\\d+)?$")).match(info.dir().dirName()).hasMatch())
        << file.toStdString();
    const QString copy = info.path() + QStringLiteral("/logo.png");
    ASSERT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(ownerBits(copy), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile page(file);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // The page refers to the copy by its bare name, so the browser resolves it against the page's
    // own folder.
    EXPECT_TRUE(page.readAll().contains("<img src=\"logo.png\">"));

    // The folder goes with the window.
    const QString folder = doc->Preview_Folder.path;
    ASSERT_FALSE(folder.isEmpty());
    delete doc;
    doc = nullptr;
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// Adds a temporary site directory served by a local HttpServer and switches the document to the
// web-page format, in which the body holds the address to fetch.
class WebPagePreviewTest : public BrowserPreviewTest {
protected:
    void SetUp() override
    {
        BrowserPreviewTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(site.path() + QStringLiteral("/news")));
        ASSERT_TRUE(http.start(site.path()));
        doc->PopupFormat.setListIndex(Dlg_Mail::FormatWebPage);
    }
    // Content is written as raw bytes, so each test controls the exact encoding the server sends.
    void page(const QString &name, const QByteArray &content)
    {
        QFile f(site.path() + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QString address(const QString &name) const
    {
        // Addresses use loopback and the port the server was given at start.
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(http.port()).arg(name);
    }
    // Chooses the browser and waits for the fetch; the file written, or empty.
    QString fetch()
    {
        // The spy is attached before the choice so the signal cannot be missed. wait runs the
        // event loop for up to 20 seconds, and the first argument of the first emission is
        // returned; with no emission the result is empty.
        QSignalSpy done(doc, &Dlg_Mail::previewInBrowserDone);
        doc->TabPanel1.setValue(Dlg_Mail::PagePreview);
        doc->CM_PreviewInBrowser.choose(0);
        EXPECT_TRUE(done.wait(20000));
        return done.isEmpty() ? QString() : done.first().first().toString();
    }
    QTemporaryDir site;
    HttpServer http;
};

TEST_F(WebPagePreviewTest, AFetchedPageIsShownWithItsCharsetAndBase)
{
    // No character set in the response or the page: ISO-8859-1.
    page(QStringLiteral("news/page.html"), "<html><head><title>t</title></head><body>Novit\xe0 per [Nome]</body></html>");
    // The body's first line is the page address, ended by the carriage return.
    doc->ED_Body.setText(address(QStringLiteral("news/page.html")) + QStringLiteral("\r"));
    const QString file = fetch();
    ASSERT_FALSE(file.isEmpty()) << doc->StatusMessage.text().toStdString();
    EXPECT_EQ(presenter.openedFiles, QStringList{file});
    // msgBody holds the page decoded as ISO-8859-1, while the written file keeps the original 0xE0
    // byte.
    EXPECT_TRUE(doc->msgBody.contains(QStringLiteral("Novit\u00e0 per")));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    EXPECT_TRUE(written.contains("Novit\xe0 per")) << written.toStdString();
    // A base element for the page's directory is inserted just before </head>, so relative links
    // resolve against the server. The comparison is made on lower-cased bytes.
    EXPECT_TRUE(written.toLower().contains(QStringLiteral("<base href=\"http://127.0.0.1:%1/news/\">\r\n</head>")
                                               .arg(http.port())
                                               .toLatin1()))
        << written.toStdString();
    EXPECT_TRUE(doc->ED_Log.text().contains(" ~ Status: #200: "));
    EXPECT_EQ(doc->StatusMessage.text(), "Inattivo...");

    // A page with a base of its own keeps just that one.
    page(QStringLiteral("based.html"),
         "<html><head><BASE HREF=\"http://elsewhere.example/\"></head><body>x</body></html>");
    doc->ED_Body.setText(address(QStringLiteral("based.html")));
    const QString second = fetch();
    ASSERT_FALSE(second.isEmpty());
    // Matching "<BASE HREF=" in any case finds exactly one: the page's own base is kept and no
    // second one is added.
    EXPECT_EQ(doc->msgBody.count(QStringLiteral("<BASE HREF="), Qt::CaseInsensitive), 1);
}

TEST_F(WebPagePreviewTest, AMissingPageIsReportedAndNothingOpens)
{
    // The server has no such file and answers 404.
    doc->ED_Body.setText(address(QStringLiteral("missing.html")));
    EXPECT_TRUE(fetch().isEmpty());
    EXPECT_TRUE(presenter.openedFiles.isEmpty());
    // The status line starts with the error number, ends with the address in parentheses and is
    // shown in red.
    EXPECT_TRUE(doc->StatusMessage.text().startsWith("Errore #404: ")) << doc->StatusMessage.text().toStdString();
    EXPECT_TRUE(doc->StatusMessage.text().endsWith("(" + address(QStringLiteral("missing.html")) + ")"));
    EXPECT_EQ(doc->StatusMessage.textColor(), QColor(Qt::red));
    EXPECT_TRUE(doc->ED_Log.text().contains(" ~ Status: HTTP Error #404: "));
    // The window returns to idle, and the log shows an HTTP error rather than a document error.
    EXPECT_TRUE(doc->isIdle());
    EXPECT_FALSE(doc->ED_Log.text().contains("Error in document"));
}

} // namespace
} // namespace qlm::test
