/*
 * Shows, one after another, every dialog and alert of the program, each with sample data, against
 * a document and Main, and returns their object names in the order shown. Each goes through
 * Main.ShowDialog, modal except progress windows, which are closed right after. Several samples
 * change the document or write files under the documents folder. The recipient count changed for
 * the body check is restored, and the sample file and folder are removed after their dialogs.
 */
#include "ui/dialogs/DialogSamples.h"

#include "app/Dlg_AlertSmall.h"
#include "app/Dlg_Hyperlinks.h"
#include "app/Dlg_Prefs.h"
#include "app/Main.h"
#include "app/PresetDialogs.h"
#include "content/Dlg_Conditional.h"
#include "content/Dlg_RenameTags.h"
#include "document/Dlg_Mail.h"
#include "document/DocumentDialogs.h"
#include "document/Dlg_Import.h"
#include "document/Dlg_Recipients.h"
#include "document/Dlg_ImportErrors.h"
#include "document/Dlg_ImportAddressBook.h"
#include "document/Dlg_ImportPlainText.h"
#include "document/Dlg_Import_Remote.h"
#include "document/ListDialogs.h"
#include "document/Dlg_AlertUnsentMessages.h"
#include "document/Dlg_Bounces.h"
#include "document/ScheduleDialogs.h"
#include "document/Dlg_Spelling.h"
#include "mime/Dlg_AlertEncodingInitFail.h"
#include "recipients/Dlg_Find.h"
#include "recipients/RecipientAlerts.h"
#include "content/Dlg_SpamReport.h"

#include <QDir>
#include <QFile>

#include <memory>
#include <vector>

namespace qlm::ui {

QStringList showEveryDialog(Main &main, Dlg_Mail &doc)
{
    QStringList shown;
    // Each name is recorded as its dialog is shown, so the list follows the showing order.
    const auto show = [&](DialogModel &dialog, bool modal = true) {
        shown << dialog.objectName();
        main.ShowDialog(dialog, &doc, modal);
    };

    // The hyperlinks menu is emptied, then given three sample entries: a web page, a mail link and
    // a file.
    main.Interface_ResetHyperlinksMenu();
    main.Interface_UpdateHyperlinksMenu(QStringLiteral("Sito"), QStringLiteral("http://www.example.com/"));
    main.Interface_UpdateHyperlinksMenu(QStringLiteral("Scrivici"), QStringLiteral("mailto:info@example.com"));
    main.Interface_UpdateHyperlinksMenu(QStringLiteral("Catalogo"), QStringLiteral("catalogo.pdf"));

    // Owns the model dialogs of the loop below until the function returns.
    std::vector<std::unique_ptr<DialogModel>> dialogs;
    dialogs.push_back(std::make_unique<Dlg_Prefs>(main));
    dialogs.push_back(std::make_unique<Dlg_Hyperlinks>(main));
    // The callback ignores the finished statement.
    auto conditional = std::make_unique<Dlg_Conditional>(doc.Tag_Opt, [](const QString &) {});
    conditional->ED_Message.setText(
        QStringLiteral("<IF [[Azienda]] = \"\">Gentile [Nome],<ELSE>Spettabile [Azienda],</IF>"));
    dialogs.push_back(std::move(conditional));
    dialogs.push_back(std::make_unique<Dlg_NewAccount>(main));
    dialogs.push_back(std::make_unique<Dlg_NewPrefix>(main));
    dialogs.push_back(std::make_unique<Dlg_SavePreset>(main));
    dialogs.push_back(std::make_unique<Dlg_AlertDeleteAccount>(main));
    dialogs.push_back(std::make_unique<Dlg_AlertReplaceAccount>(main));
    dialogs.push_back(std::make_unique<Dlg_AlertDeletePresets>(main));
    dialogs.push_back(std::make_unique<Dlg_AlertSaveChanges>(main));
    dialogs.push_back(std::make_unique<Dlg_AlertUpdateListChanges>(main));
    dialogs.push_back(std::make_unique<Dlg_SaveList>(main, main.Folder_Lists, QStringLiteral("Clienti 2024")));
    dialogs.push_back(std::make_unique<Dlg_AlertListExists>(QStringLiteral("Clienti 2024")));
    dialogs.push_back(std::make_unique<Dlg_AlertDeleteList>());
    dialogs.push_back(std::make_unique<Dlg_AlertCantSaveFile>());
    dialogs.push_back(std::make_unique<Dlg_AlertAttachmentNotFound>(
        QStringLiteral("Il documento allegato 'listino.pdf' non può essere trovato.")));
    dialogs.push_back(std::make_unique<Dlg_AlertEncodingInitFail>());
    dialogs.push_back(std::make_unique<Dlg_AlertNoListSelected>());
    dialogs.push_back(std::make_unique<Dlg_AlertRecipientAlreadyExists>(QStringLiteral("mario.rossi@example.it")));
    for (const auto &d : dialogs)
        show(*d);

    // ShowAlert builds this alert itself, so its name is added by hand.
    shown << QStringLiteral("Dlg_AlertSmall");
    main.ShowAlert(QStringLiteral("Il Tag 'Nome' già esiste. Scegli un'altro nome."), true, Main::AlertCaution, &doc);

    // A progress window with the document icon, shown without waiting and closed at once.
    ProgressWindow progress;
    progress.setTitle(QStringLiteral("Quilmar Mailer"));
    progress.ST_Message.setText(QStringLiteral("Aggiornamento Preferenze..."));
    progress.icon = QStringLiteral("text-document");
    show(progress, false);
    progress.close();

    // The alert about long lines belongs to the check before a run.
    shown << QStringLiteral("Dlg_AlertBadBody");
    doc.ED_Subject.setText(QStringLiteral("Offerta"));
    doc.ED_From.setText(QStringLiteral("vendite@example.com"));
    doc.ED_SMTPHostAdress.setText(QStringLiteral("smtp.example.com"));
    // The body is a single line of 90 characters.
    doc.ED_Body.setText(QString(90, QLatin1Char('x')));
    // The recipient count is set to 1 just for the check, then restored.
    const int recipients = doc.SMTP_TotalRecipients;
    doc.SMTP_TotalRecipients = 1;
    doc.Mail_CheckData();
    doc.SMTP_TotalRecipients = recipients;

    // Reading the account's mailbox for delivery notices: the question, then the progress.
    bool readBounces = false;
    // readBounces is passed to the dialog by reference.
    Dlg_Bounces bounces(QStringLiteral("notizie@pop.example.com"), readBounces);
    show(bounces);
    Dlg_BounceProgress bounceProgress;
    bounceProgress.ProgressBar1.setValue(40);
    show(bounceProgress, false);
    bounceProgress.close();

    // The find dialog, and the recipient dialog on a row of the list.
    QString findString = QStringLiteral("Rossi");
    Dlg_Find find(findString);
    show(find);
    // The sample row stays in the document's address list. Its company cell is filled before the
    // recipient dialog opens on it.
    const int row = doc.LB_AddrList.addFolder({QString(), QStringLiteral("Mario"), QStringLiteral("Rossi"),
                                               QStringLiteral("mario.rossi@example.com"), QStringLiteral("Milano")});
    doc.LB_AddrList.setCell(row, Dlg_Mail::ColCompany, QStringLiteral("Rossi & Figli"));
    Dlg_Recipients recipient(doc, row);
    show(recipient);

    // The spam report of a sample mailing, with what SpamAssassin said of it.
    Dlg_SpamReport spam;
    // Findings are separated by carriage returns; each is a score, a bar and the finding's text.
    spam.showFindings(QStringLiteral(
        "2|Subject is capitalized\r2|Subject contains \"!\"\r0|Subject doesn't contain date or month name "
        "(e.g December 10, 2004)\r0|Body length is smaller than 5,000 characters\r2|Body contains \"clicca qui\"\r"
        "1|From is an anonymous free address: \"offerte@gmail.com\"\r1|Message is set to be sent in bulk mode "
        "(Bcc)\r1|Current recipient list contains an e-mail address containing \"abuse@\" [Line:0]\r"));
    // A finished check whose score of 5.3 is above the required 5.0, with four tests and their
    // scores.
    SpamAssassinCheck::Result assassin;
    assassin.status = SpamAssassinCheck::Status::Done;
    assassin.score = 5.3;
    assassin.required = 5.0;
    assassin.tests = {{QStringLiteral("SUBJ_ALL_CAPS"), QStringLiteral("0.5"), QStringLiteral("Subject is all capitals")},
                      {QStringLiteral("FREEMAIL_FROM"), QStringLiteral("0.0"),
                       QStringLiteral("Sender email is commonly abused enduser mail provider")},
                      {QStringLiteral("MISSING_DATE"), QStringLiteral("1.4"), QStringLiteral("Missing Date: header")},
                      {QStringLiteral("FILL_THIS_FORM"), QStringLiteral("3.4"), QStringLiteral("Fill in a form with personal information")}};
    spam.showSpamAssassin(assassin);
    show(spam);
    // When and from where a run starts, and the question after one that left recipients unsent.
    Dlg_Schedule schedule(main, QDateTime(QDate(2025, 5, 12), QTime(10, 16)));
    show(schedule);
    // Find_String is set before the partial-sending dialog is built.
    main.Find_String = QStringLiteral("luisa.bianchi@example.it");
    Dlg_PartialSending partial(main, doc);
    show(partial);
    Dlg_AlertUnsentMessages unsent(main);
    show(unsent);
    // The import dialog over a small file.
    const QString sample = main.Folder_Documents + QStringLiteral("/Clienti.txt");
    QFile file(sample);
    if (file.open(QIODevice::WriteOnly)) {
        // Columns are separated by tabs and lines by carriage returns, with a header line first;
        // the text is UTF-8.
        file.write("Nome\tCognome\tAzienda\tEmail\tCitt\xC3\xA0\r"
                   "Mario\tRossi\tRossi & Figli\tmario.rossi@example.it\tMilano\r"
                   "Anna\tBianchi\t\tanna.bianchi@example.it\tTorino\r");
        file.close();
    }
    // The import dialog reads this path; the file is removed after the import progress window.
    main.ImportFile = sample;
    Dlg_Import import(main, doc.Tag_Opt);
    show(import);
    Dlg_AlertUpdateImportPreset updatePreset;
    show(updatePreset);
    Dlg_ImportProgress importing;
    importing.ST_Message.setText(QStringLiteral("Importo destinatari dal documento \"Clienti.txt\""));
    importing.ProgressBar1.setValue(40);
    show(importing, false);
    importing.close();
    QFile::remove(sample);
    // The database import with a query of several lines and three columns.
    Dlg_Import_Remote remote(main, doc);
    // List index 1 selects the second server type.
    remote.Popup_ServerType.setListIndex(1);
    remote.ED_Host.setText(QStringLiteral("db.example.it"));
    remote.ED_AccountID.setText(QStringLiteral("lettore"));
    remote.ED_Password.setText(QStringLiteral("password"));
    remote.ED_Table.setText(QStringLiteral("crm"));
    remote.ED_Columns.setText(QStringLiteral("3"));
    // The query's lines are separated by carriage returns.
    remote.ED_Query.setText(QStringLiteral("SELECT nome, cognome, email\rFROM clienti\rWHERE attivo"));
    show(remote);
    // The plain-text import with a pasted signature, and the report of an import.
    Dlg_ImportPlainText plainText(doc);
    plainText.ED_Text.setText(QStringLiteral("Cordiali saluti,\rAnna Bianchi <anna.bianchi@example.it>\r"
                                             "Ufficio acquisti - Tel. 02 1234567\rCc: luca.neri@example.org"));
    show(plainText);
    // An address book of two cards in two groups.
    const QString bookFolder = main.Folder_Documents + QStringLiteral("/Rubrica di esempio");
    QDir().mkpath(bookFolder);
    // Two vCards of versions 3.0 and 4.0: one in two groups, one in a single group.
    const char *cards[] = {"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Rossi;Mario;;;\r\nFN:Mario Rossi\r\n"
                           "CATEGORIES:Clienti,Fornitori\r\nEMAIL;TYPE=work:mario.rossi@example.it\r\nEND:VCARD\r\n",
                           "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Bianchi;Anna;;;\r\nFN:Anna Bianchi\r\n"
                           "CATEGORIES:Clienti\r\nEMAIL;TYPE=home:anna.bianchi@example.it\r\nEND:VCARD\r\n"};
    for (int i = 0; i < 2; ++i) {
        QFile card(bookFolder + QStringLiteral("/contatto%1.vcf").arg(i));
        if (card.open(QIODevice::WriteOnly))
            card.write(cards[i]);
    }
    Dlg_ImportAddressBook addressBook(main);
    addressBook.setPath(bookFolder);
    show(addressBook);
    // The folder and its cards are removed once the dialog is done.
    QDir(bookFolder).removeRecursively();
    Dlg_ImportErrors report(main, false);
    // Each error line is an address, a tab and a reason, ended by a carriage return.
    report.List_AddErrors(QStringLiteral("mario.rossi@example\tDifettoso\ranna.bianchi@example.it\tDuplicato\r"
                                         "info@@negozio.it\tDifettoso\r"));
    show(report);
    Dlg_RenameTags renameTags(doc);
    show(renameTags);
    // The spelling dialog on a subject with a slip, when a dictionary is installed.
    if (SpellChecker *checker = main.spellChecker()) {
        doc.ED_Subject.setText(QStringLiteral("Offerta speciale per i nostri clienti fedelissimi: sconto imediato"));
        // The caret goes to the start of the subject before the dialog is built.
        doc.ED_Subject.setSelection(0, 0);
        Dlg_Spelling spelling(*checker, doc.ED_Subject);
        show(spelling);
    }
    return shown;
}

} // namespace qlm::ui
