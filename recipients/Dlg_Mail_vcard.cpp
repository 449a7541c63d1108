// Recipients from vCards: a dropped .vcf file, dropped card text.
#include "app/Main.h"
#include "controls/Presenter.h"
#include "document/Dlg_Mail.h"
#include "mime/Charsets.h"
#include "mime/moToolbox.h"
#include "recipients/Dlg_Mail_rows.h"
#include "recipients/ImportedText.h"
#include "recipients/MailParsingLib_v1_Lite.h"
#include "recipients/VCard.h"

#include <QFile>
#include <QFileInfo>

namespace qlm {

namespace {

// Refreshing once per 1000 cards keeps the window alive through a long import without a redraw for
// each card.
constexpr int RedrawEvery = 1000;

// A quoted-printable value's bytes in a charset of the cards' own choosing.
QString decodeCharset(QByteArrayView bytes, const QByteArray &charset)
{
    // The card's charset name is mapped to an encoding; an unknown one leaves the converter
    // invalid, and the value comes back empty.
    const Charsets::TextConverter converter =
        Charsets::TextConverter::open(moToolbox::Internet_CharsetToEncoding(QString::fromLatin1(charset)));
    return converter.isValid() ? converter.toUnicode(bytes) : QString();
}

} // namespace

// Returns the import's error lines. An unreadable file shows an alert and gives empty error text.
// A readable one is decoded as UTF-8 or Windows-1252, then cleaned of NULs with line ends turned
// to CR, before the cards are imported.
QString Dlg_Mail::List_ReadVCFFile(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        Interface_ShowStatusMessage(
            QStringLiteral("Il documento \"%1\" non può essere letto.").arg(QFileInfo(file).fileName()), StatusAlert,
            false);
        return {};
    }
    // The file is text in the system's encoding; the cards' values need no
    // further conversion, whatever the document sends in.
    return List_ImportVCFData(ImportedText::normalised(ImportedText::decode(f.readAll())), file);
}

void Dlg_Mail::List_ImportVCFFile(const QString &file) { List_ImportErrors(List_ReadVCFFile(file), true); }

QString Dlg_Mail::List_ImportVCFData(const QString &text, const QString &file)
{
    Main &m = main();
    // With the duplicate-check preference at 0 the address base is emptied before any row is
    // added.
    if (m.Prefs_Recipients_DupCheck == 0)
        gAddressBase.clear();
    Interface_ShowStatusMessage(
        file.isEmpty() ? QStringLiteral("Importo destinatari...")
                       : QStringLiteral("Importo destinatari dal documento \"%1\"").arg(QFileInfo(file).fileName()),
        StatusNormal, true);

    // Title case applies only when the preference is exactly 1.
    const bool titleCase = m.Prefs_Recipients_Titlecase == 1;
    // Names and company get their gremlins zapped and may be title-cased; the addresses are passed
    // on as the card gives them.
    const auto clean = [titleCase](const QString &value) {
        const QString v = MailParsingLib_v1_Lite::ZapGremlins(value);
        return titleCase ? ImportedText::titleCase(v) : v;
    };

    ImportRows rows(*this);
    QString errors;
    bool cancelled = false;
    int looked = 0;
    // A card's names are cleaned once and shared by all its addresses, so a card with three
    // addresses offers three rows with the same name.
    for (const VCard::Card &card : VCard::parse(text, decodeCharset)) {
        const QString first = clean(card.firstName);
        const QString surname = clean(card.surname);
        const QString company = clean(card.company);
        for (const QString &address : card.addresses)
            rows.addIfAdmitted(first, surname, address, company, errors);
        // Counted per card, not per address.
        if (++looked % RedrawEvery == 0)
            m.presenter().refreshNow(this);
        // Checked after each card; the flag is kept so finish can tell a cancelled import.
        if ((cancelled = m.presenter().userCancelled()))
            break;
    }
    rows.finish(cancelled);
    // The bar is set to 100 and hidden, whether the import was cancelled or not.
    SMTP_ProgressBar.setValue(100);
    SMTP_ProgressBar.setVisible(false);
    return errors;
}

} // namespace qlm
