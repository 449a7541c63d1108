/*
 * Tests for the mail document: the pure rules in MailRules (server fields to host and port, line
 * splitting, pause times, text after the start marker) and the document's menus, recipient list,
 * recipient lines, settings record, enabling rules and status messages. The MailRules tests need
 * no fixture, while the Document tests build a main object and a document through DocumentFixture
 * and drive its controls directly. The recipient-line tests fix the TAB-separated layouts that the
 * sending side reads, and the settings tests check that menu positions are turned into stored
 * codes and times before they reach cBulkSettings.
 */
#include "app/Main.h"
#include "document/Dlg_Mail.h"
#include "content/MailRules.h"
#include "support/MainFixture.h"

#include <gtest/gtest.h>

using namespace qlm;
using MailRules::HostPort;

namespace {

// Adds nothing to DocumentFixture; it only gives the document tests their own suite name.
class Document : public qlm::test::DocumentFixture {
protected:
};

// An explicit nonzero port after the first colon wins for both protocols; without one, SSL level 0
// gives 25 for SMTP and 110 for POP, and any other level tested (2, 3, 5) gives 465 and 995. A
// zero, empty or non-numeric port falls back to those defaults, text after a second colon is
// ignored, and an empty field keeps an empty host.
TEST(MailRules, ServerFieldGivesHostAndPort)
{
    struct Case {
        const char *field;
        int ssl;
        HostPort smtp;
        HostPort pop;
    };
    const Case cases[] = {
        {"smtp.example.org:587", 0, {"smtp.example.org", 587}, {"smtp.example.org", 587}},
        {"smtp.example.org", 5, {"smtp.example.org", 465}, {"smtp.example.org", 995}},
        {"smtp.example.org", 0, {"smtp.example.org", 25}, {"smtp.example.org", 110}},
        {"smtp.example.org:0", 0, {"smtp.example.org", 25}, {"smtp.example.org", 110}},
        {"smtp.example.org:0", 2, {"smtp.example.org", 465}, {"smtp.example.org", 995}},
        {"smtp.example.org:", 0, {"smtp.example.org", 25}, {"smtp.example.org", 110}},
        {"host:2525:junk", 0, {"host", 2525}, {"host", 2525}},
        {"host:abc", 3, {"host", 465}, {"host", 995}},
        {"", 0, {"", 25}, {"", 110}},
    };
    // Both calls take the same field, so one table checks the SMTP and the POP defaults side by
    // side.
    for (const Case &c : cases) {
        EXPECT_EQ(MailRules::smtpServer(c.field, c.ssl), c.smtp) << c.field << " ssl " << c.ssl;
        EXPECT_EQ(MailRules::popServer(c.field, c.ssl), c.pop) << c.field << " ssl " << c.ssl;
    }
}

// A lone \r, a lone \n and the pair \r\n each end a line, and a final line end still yields a
// trailing empty line. "\n\r" is two line ends rather than one pair, so "a\n\r" gives three lines;
// empty text gives one empty line, never an empty list.
TEST(MailRules, LinesKeepTheEmptyLineAfterAFinalLineEnd)
{
    struct Case {
        const char *text;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a\r", {"a", ""}},
        {"a\r\n", {"a", ""}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\n\r", {"a", "", ""}},
        {"\r\n", {"", ""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MailRules::splitLines(QString::fromLatin1(c.text)), c.lines) << QByteArray(c.text).toPercentEncoding().constData();
}

// A pause "hh:mm" becomes milliseconds: "02:00" is 2 × 3600000 = 7200000 and "00:45" is 45 × 60000
// = 2700000. "24:00" is accepted as a full day, and a non-time entry such as "Nessuno" gives 0.
TEST(MailRules, PauseAndMarkerRules)
{
    EXPECT_EQ(MailRules::pauseMilliseconds("02:00"), 7200000);
    EXPECT_EQ(MailRules::pauseMilliseconds("00:45"), 2700000);
    EXPECT_EQ(MailRules::pauseMilliseconds("24:00"), 86400000);
    EXPECT_EQ(MailRules::pauseMilliseconds("Nessuno"), 0);

    const QString m = MailRules::StartMarker;
    struct Case {
        QString body, sent, web;
    };
    // bodyAfterMarker keeps the text after the first marker, up to a second marker or the end,
    // with the line ends around it kept; without a marker the whole body is kept. webAddress is
    // the first non-empty line of that same text: "\rCorpo\r" gives "Corpo", and a body that is
    // only the marker gives an empty string for both.
    const Case cases[] = {
        {"Ciao\rmondo", "Ciao\rmondo", "Ciao"},
        {"nota\r" + m + "\rCorpo\r", "\rCorpo\r", "Corpo"},
        {"nota" + m + "\rA\r" + m + "\rcoda", "\rA\r", "A"},
        {m + "\r\nhttp://example.org/p\r\naltro", "\r\nhttp://example.org/p\r\naltro", "http://example.org/p"},
        {m + "\nhttp://x.example/\n" + m, "\nhttp://x.example/\n", "http://x.example/"},
        {"http://solo.example/\n", "http://solo.example/\n", "http://solo.example/"},
        {m, "", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MailRules::bodyAfterMarker(c.body), c.sent) << c.body.toStdString();
        EXPECT_EQ(MailRules::webAddress(c.body), c.web) << c.body.toStdString();
    }
}

// SMTP_Rcpt holds one entry more than MaxConnections, so it can be indexed up to MaxConnections
// itself.
TEST_F(Document, MenusHoldTheirItemsCodesAndDefaults)
{
    EXPECT_EQ(doc->PopupFormat.listCount(), 5);
    EXPECT_EQ(doc->PopupFormat.text(4), "Testo con Stile");
    EXPECT_EQ(doc->Popup_Priority.currentText(), "Normale");
    EXPECT_EQ(doc->Pop_Precedence.currentText(), "Nessuna");
    EXPECT_EQ(doc->Popup_SMTPSSL.listIndex(), 0);
    // Position 1 of the SMTP SSL menu is a separator, so the real levels sit at indexes 2 to 5.
    EXPECT_TRUE(doc->Popup_SMTPSSL.isSeparator(1));
    EXPECT_EQ(doc->Popup_SMTPSSL.text(5), "TLS v1");
    EXPECT_EQ(doc->Popup_POPSSL.text(3), "SSL v2/3");
    EXPECT_EQ(doc->Popup_ESMTPAuth.text(2), "MD5 Challenge-Response");
    EXPECT_EQ(doc->Popup_Connections.currentText(), "5");
    EXPECT_EQ(doc->Delivery_Connections(), 5);
    EXPECT_EQ(doc->PopUp_Encoding.currentText(), "Base64");
    EXPECT_EQ(doc->PopUp_Encoding.text(5), "AppleDouble");
    EXPECT_EQ(doc->CheckCustom.caption(), "Singolo (suggerito)");
    EXPECT_EQ(doc->CK_TestMode.caption(), "Modo prova");
    EXPECT_EQ(doc->CheckLogOutput.caption(), "Registra il rapporto in un documento");
    EXPECT_EQ(doc->TabPanel1.captions().value(3), "Anteprima");
    EXPECT_EQ(doc->PushSendCancel.caption(), "Invia");
    EXPECT_FALSE(doc->SMTP_ProgressBar.visible());
    EXPECT_EQ(doc->SMTP_Rcpt.size(), main->MaxConnections + 1);

    // The codes the files store are not positions.
    EXPECT_EQ(doc->Pop_BulkNum.listCount(), 24);
    EXPECT_EQ(doc->Pop_BulkNum.rowTag(doc->Pop_BulkNum.indexOfText("300")).toInt(), 50);
    EXPECT_EQ(doc->Pop_BulkNum.rowTag(doc->Pop_BulkNum.indexOfText("500")).toInt(), 15);
    EXPECT_EQ(doc->Pop_BulkNum.rowTag(doc->Pop_BulkNum.indexOfText("5000")).toInt(), 21);
    EXPECT_EQ(doc->Pop_Interval.listCount(), 17);
    EXPECT_EQ(doc->Pop_Interval.rowTag(doc->Pop_Interval.indexOfText("00:04")).toInt(), 51);
    EXPECT_EQ(doc->Pop_Interval.rowTag(doc->Pop_Interval.indexOfText("00:05")).toInt(), 3);
    EXPECT_EQ(doc->Pop_Interval.rowTag(doc->Pop_Interval.indexOfText("24:00")).toInt(), 14);

    // Every code is used once per menu.
    for (PopupMenu *menu : {&doc->Pop_BulkNum, &doc->Pop_Interval}) {
        QSet<int> codes;
        for (int i = 0; i < menu->listCount(); ++i)
            codes.insert(menu->rowTag(i).toInt());
        EXPECT_EQ(codes.size(), menu->listCount());
    }
}

// 27 columns: the send check box at 0, the names, the address at 3, Opt1 to Opt20 at 4 to 23, and
// three columns of width 0 at 24 to 26 that hold data out of sight.
TEST_F(Document, RecipientListShape)
{
    const ListBox &lb = doc->LB_AddrList;
    EXPECT_EQ(lb.columnCount(), 27);
    EXPECT_EQ(lb.heading(0), "Invia");
    EXPECT_EQ(lb.heading(3), "Indirizzo E-Mail");
    EXPECT_EQ(lb.heading(4), "Opt1");
    EXPECT_EQ(lb.heading(23), "Opt20");
    EXPECT_EQ(lb.columnWidth(0), "60");
    EXPECT_EQ(lb.columnWidth(3), "142");
    EXPECT_EQ(lb.columnWidth(23), "180");
    for (int c = 24; c <= 26; ++c)
        EXPECT_EQ(lb.columnWidth(c), "0") << c;
    EXPECT_EQ(lb.columnType(0), ListBox::CellType::CheckBox);
    EXPECT_EQ(doc->ListAttachments.columnCount(), 7);
    EXPECT_EQ(doc->ListAttachments.columnWidths().join(','), "30,70%,20%,0,0,0,0");

    std::array<QString, 21> names;
    for (int i = 1; i <= 20; ++i)
        names[i] = "Campo" + QString::number(i);
    // Index 0 of the array is left unset, so the tag names run from 1 to 20. Tag n then heads
    // column 3 + n, which puts Campo7 at column 10.
    doc->Interface_SetTagNames(names);
    EXPECT_EQ(doc->Tag_Opt[7], "Campo7");
    EXPECT_EQ(lb.heading(10), "Campo7");
}

TEST_F(Document, RecipientLines)
{
    // 28 cells, one more than the list's columns. cells[24] is filled so the test can show that it
    // never reaches the recipient line, while column 26 supplies the company.
    QStringList cells(28);
    cells[1] = "Mario";
    cells[2] = "Rossi";
    cells[3] = "mario@example.org";
    for (int i = 0; i < 20; ++i)
        cells[4 + i] = "o" + QString::number(i + 1);
    cells[24] = "stored";
    cells[26] = "ACME\tSpA"; // a TAB in a value must not shift the fields
    // An empty row goes in first, so the filled recipient sits at index 1 and the line is not read
    // from row 0 by accident.
    doc->LB_AddrList.addRow({});
    doc->LB_AddrList.addRow(cells);
    // Fields are counted from 1; one past the last, or of a short line, is empty.
    const std::pair<const char *, int> fields[] = {{"a", 1}, {"", 2}, {"c", 3}, {"", 4}, {"", 9}};
    for (const auto &[field, n] : fields)
        EXPECT_EQ(Dlg_Mail::Mail_RecipientField(QStringLiteral("a\t\tc"), n), QString::fromUtf8(field)) << n;
    EXPECT_EQ(Dlg_Mail::Mail_RecipientField(QString(), 1), QString());

    // The line has 25 fields in this order: first name, address, the flag "1", surname, company,
    // then Opt1 to Opt20. The TAB inside the company is turned into a space, so the field count
    // stays 25.
    const QStringList f = doc->Mail_RecipientLine(1).split('\t');
    ASSERT_EQ(f.size(), 25);
    EXPECT_EQ(f[0], "Mario");
    EXPECT_EQ(f[1], "mario@example.org");
    EXPECT_EQ(f[2], "1");
    EXPECT_EQ(f[3], "Rossi");
    EXPECT_EQ(f[4], "ACME SpA");
    EXPECT_EQ(f[5], "o1");
    EXPECT_EQ(f[24], "o20");

    doc->Ed_Name.setText("Ufficio");
    doc->ED_From.setText("news@example.org");
    // The sender line keeps the same 25-field layout so one reader can handle both. It carries -1
    // where a recipient has 1, two empty fields for surname and company, and each optional field's
    // own name as its value.
    const QStringList s = doc->Mail_SenderRecipientLine().split('\t');
    ASSERT_EQ(s.size(), 25);
    EXPECT_EQ(s.mid(0, 5), (QStringList{"Ufficio", "news@example.org", "-1", "", ""}));
    EXPECT_EQ(s[5], "Opt1");
    EXPECT_EQ(s[24], "Opt20");

    // The report line has only three fields, with the fixed name "Postmaster" and the flag -1.
    EXPECT_EQ(Dlg_Mail::Mail_ReportRecipientLine("boss@example.org"), "Postmaster\tboss@example.org\t-1");
}

TEST_F(Document, SettingsRecordAndEnablingRules)
{
    // Personalised sending switches the default To header off.
    doc->CheckCustom.setValue(true);
    EXPECT_TRUE(doc->SMTP_Custom);
    EXPECT_FALSE(doc->ED_DefaultToHeader.enabled());
    EXPECT_FALSE(doc->ST_DefaultToHeader.enabled());
    doc->CheckCustom.click();
    EXPECT_FALSE(doc->SMTP_Custom);
    EXPECT_TRUE(doc->ED_DefaultToHeader.enabled());

    // The pause only matters with groups.
    EXPECT_FALSE(doc->Pop_Interval.enabled());
    doc->Pop_BulkNum.setListIndex(doc->Pop_BulkNum.indexOfText("250"));
    EXPECT_TRUE(doc->Pop_Interval.enabled());
    EXPECT_TRUE(doc->ST_Interval.enabled());

    // Authentication chooses which account fields show.
    doc->PopAuth.setListIndex(2);
    EXPECT_EQ(doc->SMTP_Auth, 2);
    EXPECT_TRUE(doc->Popup_ESMTPAuth.visible());
    EXPECT_FALSE(doc->ED_POPHostAddress.visible());
    doc->PopAuth.setListIndex(3);
    EXPECT_FALSE(doc->Popup_ESMTPAuth.visible());
    EXPECT_TRUE(doc->ED_POPHostAddress.visible());

    doc->PopupFormat.setListIndex(Dlg_Mail::FormatStyled);
    EXPECT_EQ(doc->SMTP_HTML, 4);

    doc->Pop_Interval.setListIndex(doc->Pop_Interval.indexOfText("00:45"));
    doc->ED_POPAccountID.setText("utente");
    doc->ED_POPPassword.setText("segreto");
    doc->ED_From.setText("a@example.org");
    doc->Ed_Name.setText("A");
    doc->CK_TestMode.setValue(true);
    doc->Popup_ESMTPAuth.setListIndex(1);
    doc->ED_POPHostAddress.setText("pop.example.org:1110");
    doc->Popup_POPSSL.setListIndex(5);
    doc->ED_SMTPHostAdress.setText("smtp.example.org");
    doc->Popup_SMTPSSL.setListIndex(5);
    // SSL level 5 without a port in the field gives the default 465, while the POP field's
    // explicit 1110 is kept whatever its SSL level.
    EXPECT_EQ(doc->SMTPServer(), (HostPort{"smtp.example.org", 465}));
    EXPECT_EQ(doc->POPServer(), (HostPort{"pop.example.org", 1110}));

    // The record is read from the controls when it is built: the pause "00:45" becomes 2700000 ms,
    // the "250" row becomes a group of 250, and the authentication menu's last index, 3, is stored
    // as it stands.
    const cBulkSettings s = doc->Mail_BuildBulkSettings();
    EXPECT_EQ(s.Account_UserID, "utente");
    EXPECT_EQ(s.Account_Password, "segreto");
    EXPECT_EQ(s.Sender_Email, "a@example.org");
    EXPECT_EQ(s.Sender_Name, "A");
    EXPECT_EQ(s.Account_Authentication, 3);
    EXPECT_FALSE(s.Delivery_Singly);
    EXPECT_EQ(s.Delivery_Interval, 2700000);
    EXPECT_EQ(s.Delivery_Group, 250);
    EXPECT_TRUE(s.Delivery_TestMode);
    EXPECT_EQ(s.Account_SMTPAuthType, 1);
    EXPECT_EQ(s.Account_POPAddress, "pop.example.org:1110");
    EXPECT_EQ(s.Account_POPSecureLevel, 5);

    // "Tutti insieme" is group size 0; "Nessuno" is no pause.
    doc->Pop_BulkNum.setListIndex(0);
    doc->Pop_Interval.setListIndex(0);
    EXPECT_EQ(doc->Mail_BuildBulkSettings().Delivery_Interval, 0);
    EXPECT_EQ(doc->Mail_BuildBulkSettings().Delivery_Group, 0);

    doc->msgSubject = "S";
    doc->msgBody = "B";
    doc->msgSig = "G";
    // The subject, body and signature come from the msg fields, not from the edit controls.
    const cMessage m = doc->Mail_BuildMessage();
    EXPECT_EQ(m.Subject + m.Body + m.Signature, "SBG");
}

TEST_F(Document, EnableControlsKeepsEachControlsOwnRule)
{
    // Personalised sending is switched on first so that, after re-enabling, the To header's own
    // rule can be seen to hold.
    doc->CheckCustom.setValue(true);
    doc->Interface_EnableControls(false);
    EXPECT_FALSE(doc->ED_Subject.enabled());
    EXPECT_FALSE(doc->LB_AddrList.enabled());
    EXPECT_FALSE(doc->Pop_Interval.enabled());
    // Only the log stays enabled when the controls are disabled for a run.
    EXPECT_TRUE(doc->ED_Log.enabled()) << "the log stays readable during a run";
    doc->Interface_EnableControls(true);
    EXPECT_TRUE(doc->ED_Subject.enabled());
    EXPECT_TRUE(doc->LB_AddrList.enabled());
    // Re-enabling runs each control's own rule again, so the To header stays off and the interval
    // stays off with the default group size.
    EXPECT_FALSE(doc->ED_DefaultToHeader.enabled()) << "still off while personalised sending is on";
    EXPECT_FALSE(doc->Pop_Interval.enabled()) << "still off without groups";
}

TEST_F(Document, StatusMessageKinds)
{
    struct Case {
        int kind;
        QColor colour;
        int beeps;
        int sounds;
    };
    // Kind -1 is red with one beep, 0 is black, 1 is blue, and 2 is red with one sound and no
    // beep. The third argument is true only for kind 1, which is the only case expected to refresh
    // once.
    const Case cases[] = {{-1, Qt::red, 1, 0}, {0, Qt::black, 0, 0}, {1, Qt::blue, 0, 0}, {2, Qt::red, 0, 1}};
    for (const Case &c : cases) {
        // The presenter's counters are cleared before each case, so each case's counts are its
        // own.
        presenter.beeps = 0;
        presenter.sounds.clear();
        presenter.refreshes = 0;
        doc->Interface_ShowStatusMessage("Stato " + QString::number(c.kind), c.kind, c.kind == 1);
        EXPECT_EQ(doc->StatusMessage.text(), "Stato " + QString::number(c.kind));
        EXPECT_EQ(doc->StatusMessage.textColor(), c.colour) << c.kind;
        EXPECT_EQ(presenter.beeps, c.beeps) << c.kind;
        EXPECT_EQ(presenter.sounds.size(), c.sounds) << c.kind;
        EXPECT_EQ(presenter.refreshes, c.kind == 1 ? 1 : 0) << c.kind;
    }
    // The one sound played, by kind 2, must be the light warning.
    EXPECT_EQ(presenter.sounds.value(0), Sound::LightWarning);
}

} // namespace
