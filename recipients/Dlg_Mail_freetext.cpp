// Addresses from free text: the clipboard, text dropped onto the list, the
// plain-text dialog. Also where the document's drop importers are installed.
#include "app/Main.h"
#include "controls/Presenter.h"
#include "document/Dlg_ImportPlainText.h"
#include "document/Dlg_Mail.h"
#include "mime/moToolbox.h"
#include "platform/TextFile.h"
#include "recipients/Dlg_Mail_rows.h"
#include "recipients/FreeText.h"
#include "recipients/ImportedText.h"
#include "recipients/MailParsingLib_v1_Lite.h"

namespace qlm {

namespace {

// How often a long import shows its counters, and lets the window redraw.
constexpr int CountersEvery = 100;
constexpr int RedrawEvery = 1000;

bool sameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

// Installs the drop importers as lambdas that capture the document by reference, so they must not
// run once the document is gone. vCard text is normalised before it is parsed; free text is
// normalised inside List_ImportAddressFromText.
Dlg_Mail::TextImportHandlers::TextImportHandlers(Dlg_Mail &doc)
{
    DropImporters &in = doc.List_DropImporters;
    in.vCardFile = [&doc](const QString &file) { return doc.List_ReadVCFFile(file); };
    in.vCardText = [&doc](const QString &text) {
        return doc.List_ImportVCFData(ImportedText::normalised(text), QString());
    };
    in.freeText = [&doc](const QString &text) { return doc.List_ImportAddressFromText(text); };
    in.showErrors = [&doc](const QString &errors) { doc.List_ImportErrors(errors, true); };
}

// Splits the normalised text into lines and skips any line without '@'. A tab-separated line is
// read as first name, surname, company, address and optional fields. Any other line that
// MailParsingLib_v1_Lite accepts is scanned for address candidates. ImportRows decides what is
// admitted, and its refusal reasons collect into the returned string.
QString Dlg_Mail::List_ImportAddressFromText(const QString &text)
{
    Main &m = main();
    const QStringList lines = TextFile::lines(ImportedText::normalised(text));
    // A maximum of 0 gives a bar with no fixed end, since the number of addresses is not known
    // beforehand.
    SMTP_ProgressBar.setMaximum(0);
    SMTP_ProgressBar.setValue(0);
    SMTP_ProgressBar.setVisible(true);
    // Drops whatever follows the first spaced en dash in the title, as Mail_ResetStatus also does.
    if (const qsizetype cut = title().indexOf(QStringLiteral(" \u2013 ")); cut >= 0)
        setTitle(title().left(cut));

    const bool titleCase = m.Prefs_Recipients_Titlecase == 1;
    const bool guessNames = m.Prefs_ExtractRecipientName == 1;
    ImportRows rows(*this);
    QString errors;

    // An address is looked up in the index only once it is valid: the
    // index then holds addresses alone, and a refused address has one
    // reason.
    const auto offer = [&](const QString &first, const QString &surname, const QString &address,
                           const QString &company, const QStringList &optional) {
        if (rows.admits(address, errors)) {
            // A name or company equal to the address is blanked, and so is a surname equal to the
            // first name. Only the remaining fields go into the row.
            const QString f = sameText(first, address) ? QString() : first;
            const QString s = sameText(surname, address) || sameText(surname, first) ? QString() : surname;
            const QString c = sameText(company, address) ? QString() : company;
            rows.add(f, s, address, c, optional);
        }
    };

    bool cancelled = false;
    for (qsizetype i = 0; i < lines.size() && !cancelled; ++i) {
        const QString &line = lines.at(i);
        if (!line.contains(QLatin1Char('@'))) {
            // Nothing to take.
        } else if (line.contains(QLatin1Char('\t'))) {
            const QStringList f = line.split(QLatin1Char('\t'));
            QString address = f.value(3);
            if (!Recipient_isValid(address)) {
                for (const QString &field : f)
                    if (Recipient_isValid(field)) {
                        address = field;
                        break;
                    }
            }
            QString first = f.value(0);
            QString surname = f.value(1);
            if (titleCase) {
                first = ImportedText::titleCase(first);
                surname = ImportedText::titleCase(surname);
            }
            // f.mid(4, 20) passes at most twenty fields after the address column; a shorter line
            // gives a shorter list.
            offer(first, surname, address, f.value(2), f.mid(4, 20));
        } else if (MailParsingLib_v1_Lite::ValidLine(line)) {
            // The callback returns true so that the scan goes on. Empty candidates are skipped.
            // Each name is run through moToolbox::Internet_ISOStringDecode with "ISO-8859-1"
            // before any title-casing.
            FreeText::forEachCandidate(line, guessNames, [&](const FreeText::Candidate &c) {
                if (c.address.isEmpty())
                    return true;
                QString name = c.name.isEmpty() ? QString()
                                                : moToolbox::Internet_ISOStringDecode(c.name, true, false,
                                                                                      QStringLiteral("ISO-8859-1"));
                if (titleCase)
                    name = ImportedText::titleCase(name);
                offer(name, QString(), c.address, QString(), {});
                return true;
            });
        }
        // Every hundredth line pushes the buffered rows into the list and refreshes the counters.
        // The cancel check runs after each line, so a cancel stops the loop before the next line
        // starts.
        if ((i + 1) % CountersEvery == 0) {
            rows.flush();
            rows.showCounters();
        }
        if ((i + 1) % RedrawEvery == 0)
            m.presenter().refreshNow(this);
        cancelled = m.presenter().userCancelled();
    }
    // Closes the import, telling ImportRows whether the loop stopped on the user's cancel.
    rows.finish(cancelled);
    SMTP_ProgressBar.setVisible(false);
    return errors;
}

void Dlg_Mail::List_ImportPlainText()
{
    Dlg_ImportPlainText dialog(*this);
    main().ShowDialog(dialog, this, true);
}

// Takes every candidate in the whole text without guessing names. Invalid addresses are dropped
// here, and duplicates are screened with Recipient_isDuplicate unless the duplicate preference is
// 0. Returns how many rows ImportRows added.
int Dlg_Mail::List_ImportPlainAddresses(const QString &text, const std::function<void(int)> &counted)
{
    Main &m = main();
    const bool dupCheckOff = m.Prefs_Recipients_DupCheck == 0;
    ImportRows rows(*this);
    bool cancelled = false;
    FreeText::forEachCandidate(text, false, [&](const FreeText::Candidate &c) {
        // An invalid address never reaches the index.
        if (Recipient_isValid(c.address) && (!Recipient_isDuplicate(c.address) || dupCheckOff))
            rows.add(QString(), QString(), c.address, QString());
        // Candidates 25, 50, 75 and so on report their number to counted, flush and show counters.
        // Returning false from the callback ends the scan once the user cancels.
        if (c.number % 25 == 0) {
            if (counted)
                counted(c.number);
            rows.flush();
            rows.showCounters();
        }
        if (c.number % RedrawEvery == 0)
            m.presenter().refreshNow(this);
        cancelled = m.presenter().userCancelled();
        return !cancelled;
    });
    // Flushes the candidates after the last multiple of 25. With 60 candidates, numbers 51 to 60
    // are added here.
    rows.flush();
    if (cancelled)
        Interface_ShowStatusMessage(QStringLiteral("Operazione annullata dall'utente!"), StatusNormal, false);
    rows.showCounters();
    // Nothing added leaves the list's pending changes as they were.
    rows.markChanged();
    return rows.added();
}

// Imports the clipboard text through the free-text path and shows its errors in a cleared report.
// An empty clipboard does nothing.
void Dlg_Mail::EditPasteSpecial()
{
    const QString text = main().presenter().clipboardText();
    if (text.isEmpty())
        return;
    List_ImportErrors(List_ImportAddressFromText(text), true);
}

} // namespace qlm
