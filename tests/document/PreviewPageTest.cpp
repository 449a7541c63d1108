// The preview page of a document: the text version for one recipient with
// its headers and colours, stepping through the recipients, and the
// addresses under the mouse.
#include "support/MainFixture.h"

namespace qlm::test {
namespace {

class PreviewPageTest : public DocumentFixture {
protected:
    // The subject, body and signature all hold the [Nome] tag so merging shows in every part, and
    // the body holds a link in parentheses; CheckCustom turns on personalised sending.
    void SetUp() override
    {
        DocumentFixture::SetUp();
        doc->ED_Subject.setText(QStringLiteral("Offerta per [Nome]"));
        doc->ED_From.setText(QStringLiteral("news@example.org"));
        doc->Ed_Name.setText(QStringLiteral("Negozio"));
        doc->ED_Body.setText(QStringLiteral("Ciao [Nome],\rvedi (http://example.org/offerta) ora."));
        doc->ED_Signature.setText(QStringLiteral("-- \rIl Negozio di [Nome]"));
        doc->CheckCustom.setValue(true);
    }
    void addRecipients()
    {
        // Four rows: Bruno is unticked and Dario (row 3) is marked Sent, so the stepping can be
        // checked against both.
        const struct {
            const char *first, *surname, *email;
            bool ticked;
        } rows[] = {
            {"Anna", "Bianchi", "anna@example.org", true},
            {"Bruno", "Neri", "bruno@example.org", false},
            {"Carla", "Verdi", "carla@example.org", true},
            {"Dario", "Gialli", "dario@example.org", true},
        };
        for (const auto &r : rows) {
            // addFolder returns the new row's index, which the tick is set on.
            const int row = doc->LB_AddrList.addFolder({"", r.first, r.surname, r.email});
            doc->LB_AddrList.setCellCheck(row, r.ticked);
        }
        doc->LB_AddrList.setCell(3, Dlg_Mail::ColStatus, QStringLiteral("Sent"));
    }
    // Switching to the preview tab is what draws the preview; the tests rely on that instead of
    // calling PreviewMail.
    void showPage() { doc->TabPanel1.setValue(Dlg_Mail::PagePreview); }
    QString text() const { return doc->ED_preview.text(); }
    // The value after a header label, up to the line end.
    QString header(const QString &label) const
    {
        for (const QString &line : text().split('\r'))
            if (line.trimmed().startsWith(label + QStringLiteral(": ")))
                return line.mid(line.indexOf(QStringLiteral(": ")) + 2);
        return QStringLiteral("<none>");
    }
    // The style of the first character of the first occurrence of what.
    TextStyle styleOf(const QString &what) const
    {
        const qsizetype at = text().indexOf(what);
        // EXPECT_GE reports text that is missing but lets the test go on.
        EXPECT_GE(at, 0) << what.toStdString() << " in " << text().toStdString();
        return doc->ED_preview.styleAt(int(at));
    }
};

TEST_F(PreviewPageTest, WithoutRecipientsTheTagsStayAndNobodyIsShownInRed)
{
    doc->ED_From.setText(QString());
    showPage();
    EXPECT_EQ(header("A"), "nessuno");
    // Only the value is red; the ": " before it stays black.
    EXPECT_EQ(styleOf(": nessuno\r").color, QColor(0, 0, 0));
    EXPECT_EQ(styleOf("nessuno").color, QColor(255, 0, 0));
    // An empty From shows "sconoscente" in red.
    EXPECT_EQ(header("Da"), "sconoscente");
    EXPECT_EQ(styleOf("sconoscente").color, QColor(255, 0, 0));
    EXPECT_EQ(header("Oggetto"), "Offerta per [Nome]");
    EXPECT_TRUE(styleOf("   Oggetto").bold);
    EXPECT_FALSE(styleOf("Offerta per").bold);
    EXPECT_TRUE(text().contains("Ciao [Nome],\r"));
    // With nobody to show the step reads "1" and both buttons are disabled.
    EXPECT_EQ(doc->CurrentStep.text(), "1");
    EXPECT_FALSE(doc->backButton.enabled());
    EXPECT_FALSE(doc->forwardButton.enabled());
    EXPECT_TRUE(doc->ED_preview.hasFocus());
}

TEST_F(PreviewPageTest, HeadersFormatsAndColours)
{
    addRecipients();
    // The values carry tags and blanks; X-Priority and To are custom names that the checks below
    // expect not to appear.
    main->CustomHeader = {{"Organization", "Negozio di [Cognome]"}, {"X-Mailer-Note", " per [Nome] "},
                          {"X-Priority", "1"}, {"To", "ignorato"}};
    // A Reply-To of blanks only shows "Errore" in red.
    doc->ED_ReplyTo.setText(QStringLiteral("   "));
    doc->Popup_Priority.setListIndex(1);
    showPage();
    EXPECT_EQ(header("Organization"), "Negozio di Bianchi");
    EXPECT_EQ(header("Da"), "Negozio <news@example.org>");
    EXPECT_EQ(styleOf("Negozio <news").color, QColor(0, 0, 255));
    EXPECT_TRUE(styleOf("Negozio <news").underline);
    EXPECT_EQ(header("A"), "Anna Bianchi <anna@example.org>");
    EXPECT_EQ(header("Priorità"), "Alta");
    EXPECT_EQ(header("Oggetto"), "Offerta per Anna");
    EXPECT_EQ(header("Rispondi a"), "Errore");
    EXPECT_EQ(styleOf("Errore").color, QColor(255, 0, 0));
    // The custom value is merged and trimmed: " per [Nome] " becomes "per Anna".
    EXPECT_EQ(header("X-Mailer-Note"), "per Anna");
    EXPECT_EQ(header("X-Priority"), "<none>");
    EXPECT_EQ(header("To"), "<none>");
    // Labels are padded to the longest custom header name.
    EXPECT_TRUE(text().contains(QStringLiteral("           Da: "))) << text().toStdString();
    EXPECT_TRUE(text().indexOf("Organization") < text().indexOf("Da: "));
    EXPECT_TRUE(text().indexOf("Oggetto") < text().indexOf("X-Mailer-Note"));

    // The address in the body is a link; the signature is merged too.
    EXPECT_TRUE(styleOf("http://example.org/offerta").underline);
    EXPECT_EQ(styleOf("http://example.org/offerta").color, QColor(0, 0, 255));
    // The link runs to the next blank, the bracket with it.
    EXPECT_TRUE(styleOf(")").underline);
    EXPECT_FALSE(styleOf(" ora.").underline);
    EXPECT_TRUE(text().contains("Il Negozio di Anna\r"));

    // Not personalised: the default To field.
    doc->CheckCustom.setValue(false);
    doc->ED_DefaultToHeader.setText(QStringLiteral("Clienti"));
    doc->PreviewMail();
    // Without personalised sending To shows the default as a group, "Clienti:;", or
    // "Undisclosed-Recipients:;" when it is empty.
    EXPECT_EQ(header("A"), "Clienti:;");
    doc->ED_DefaultToHeader.setText(QString());
    doc->PreviewMail();
    EXPECT_EQ(header("A"), "Undisclosed-Recipients:;");
    // The subject's tag merges to nothing, leaving "Offerta per ".
    EXPECT_EQ(header("Oggetto"), "Offerta per ") << "one message for many knows no recipient";
    doc->CheckCustom.setValue(true);

    // Only HTML: the text part is a note, and the signature follows it.
    doc->PopupFormat.setListIndex(Dlg_Mail::FormatHTML);
    doc->ED_Body.setText(QStringLiteral("<HTML><BODY>Ciao</BODY></HTML>"));
    doc->PreviewMail();
    // With HTML only the text part is the note "Solo HTML !" followed by the signature.
    EXPECT_TRUE(text().contains("\r\rSolo HTML !\r\r\r-- \rIl Negozio di Anna\r")) << text().toStdString();

    // Text and HTML with nothing before the HTML: the text made from it.
    doc->PopupFormat.setListIndex(Dlg_Mail::FormatTextAndHTML);
    doc->ED_Body.setText(QStringLiteral("<HTML><BODY><P>Ciao [Nome]</P><P>a presto</P></BODY></HTML>"));
    doc->PreviewMail();
    // With text and HTML and nothing before the HTML, the text is made from the HTML: tags
    // dropped, [Nome] merged.
    EXPECT_TRUE(text().contains("Ciao Anna")) << text().toStdString();
    EXPECT_FALSE(text().contains("<P>"));
}

TEST_F(PreviewPageTest, SteppingThroughTheRecipients)
{
    addRecipients();
    // Dario, already sent, is still shown; Bruno is not ticked.
    const struct {
        // -1 means no row is selected.
        int selected; // -1 none
        const char *step;
        const char *to;
        bool back, forward;
    } cases[] = {
        {-1, "1", "Anna", false, true},
        {3, "3", "Dario", true, false},
        {2, "2", "Carla", true, true},
        {1, "1", "Anna", false, true}, // an unticked row shows the first
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selected);
        // Leaving the preview first makes each case enter the preview tab afresh.
        doc->TabPanel1.setValue(Dlg_Mail::PageMessage);
        doc->LB_AddrList.setListIndex(c.selected);
        showPage();
        EXPECT_EQ(doc->CurrentStep.text(), c.step);
        EXPECT_TRUE(header("A").startsWith(c.to)) << header("A").toStdString();
        EXPECT_EQ(doc->backButton.enabled(), c.back);
        EXPECT_EQ(doc->forwardButton.enabled(), c.forward);
    }

    doc->forwardButton.push();
    doc->forwardButton.push();
    EXPECT_EQ(doc->CurrentStep.text(), "3");
    EXPECT_TRUE(header("Oggetto").endsWith("Dario"));
    EXPECT_FALSE(doc->forwardButton.enabled());
    doc->forwardButton.push(); // disabled: nothing happens
    EXPECT_EQ(doc->SMTP_RcptPointer, 4);
    doc->backButton.push();
    EXPECT_EQ(doc->CurrentStep.text(), "2");
    EXPECT_TRUE(doc->forwardButton.enabled());
    EXPECT_TRUE(header("Oggetto").endsWith("Carla"));
    // Stepping through the preview leaves Dario's Sent status as it was.
    EXPECT_EQ(doc->LB_AddrList.cell(3, Dlg_Mail::ColStatus), "Sent") << "looking changes no status";

    // Soft wrapping follows the check box at once.
    doc->ED_Body.setText(QString(50, 'a') + " " + QString(30, 'b'));
    // Setting the box redraws the preview with no call to PreviewMail.
    doc->CB_72Chars.setValue(true);
    EXPECT_TRUE(text().contains(QString(50, 'a') + "\r" + QString(30, 'b'))) << text().toStdString();

    // Without personalised sending the buttons and the number go.
    for (bool custom : {true, false}) {
        doc->CheckCustom.setValue(custom);
        doc->PreviewMail();
        // The step buttons and the step number are shown only when sending is personalised.
        for (Control *c : std::initializer_list<Control *>{&doc->backButton, &doc->forwardButton, &doc->CurrentStep})
            EXPECT_EQ(c->visible(), custom) << c->name().toStdString();
    }
}

TEST_F(PreviewPageTest, ARunTakesTheButtonsAwayAndDrawsItsOwnPreviews)
{
    addRecipients();
    doc->PopupFormat.setListIndex(Dlg_Mail::FormatTextAndHTML);
    showPage();
    EXPECT_TRUE(doc->PreviewBrowserButton.enabled());
    // The "Annulla" caption on the send button marks a run: the preview is emptied and the wrap
    // box disabled.
    doc->PushSendCancel.setCaption(QStringLiteral("Annulla"));
    EXPECT_TRUE(text().isEmpty());
    EXPECT_FALSE(doc->CB_72Chars.enabled());
    doc->PreviewMail();
    for (PushButton *b : {&doc->backButton, &doc->forwardButton, &doc->PreviewBrowserButton})
        EXPECT_FALSE(b->enabled()) << b->name().toStdString();

    // What a connection asks for: its own line, pointer past it.
    doc->SMTP_Rcpt[2] = {doc->Mail_RecipientLine(2)};
    doc->Preview_ShowTextVersion(2, 2);
    EXPECT_EQ(header("Oggetto"), "Offerta per Carla");
    // Putting the caption back to "Invia" enables the wrap box again.
    doc->PushSendCancel.setCaption(QStringLiteral("Invia"));
    EXPECT_TRUE(doc->CB_72Chars.enabled());
}

TEST_F(PreviewPageTest, AnAddressUnderTheMouseIsSelectedAndOpensOnAClick)
{
    addRecipients();
    showPage();
    const QString address = QStringLiteral("http://example.org/offerta");
    const int at = int(text().indexOf(address));
    ASSERT_GT(at, 0);

    // A point inside the address selects it whole and marks it valid.
    doc->ED_preview_MouseMove(at + 5);
    EXPECT_TRUE(doc->URL_wasValid);
    EXPECT_EQ(doc->ED_preview.selText(), address);
    // The bracket right after the address is not part of it: validity and the selection are
    // cleared.
    doc->ED_preview_MouseMove(at + int(address.size())); // the ")"
    EXPECT_FALSE(doc->URL_wasValid);
    EXPECT_EQ(doc->ED_preview.selLength(), 0);

    // A click off a link returns false and opens nothing; on the link it returns true and the
    // presenter opens the address.
    EXPECT_FALSE(doc->ED_preview_MouseDown(int(text().indexOf("Ciao"))));
    EXPECT_TRUE(presenter.openedUrls.isEmpty());
    EXPECT_TRUE(doc->ED_preview_MouseDown(at));
    EXPECT_EQ(presenter.openedUrls, QStringList{address});
}

} // namespace
} // namespace qlm::test
