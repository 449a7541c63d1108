// Recipients from the user's address books: every contact or one group.
#include "app/Main.h"
#include "controls/Presenter.h"
#include "document/Dlg_ImportAddressBook.h"
#include "document/Dlg_Mail.h"
#include "recipients/AddressBook.h"
#include "recipients/Dlg_Mail_rows.h"
#include "recipients/ImportedText.h"

namespace qlm {

namespace {
// The number of contacts between forced redraws, so a large book shows progress without a repaint
// after every contact.
constexpr int RedrawEvery = 1000;
} // namespace

QString Dlg_Mail::List_ImportAddressBook()
{
    Main &m = main();
    Dlg_ImportAddressBook dialog(m);
    m.ShowDialog(dialog, this, true);
    // A value of -2 ends the import with no rows and an empty error text; any other value is
    // passed on as the group.
    if (dialog.Transfer_Int_Data == -2)
        return {};
    return List_ImportAddressBookContacts(dialog.book(), dialog.Transfer_Int_Data, dialog.Transfer_Bool_Data);
}

QString Dlg_Mail::List_ImportAddressBookContacts(const AddressBook::Book &book, int group, bool firstOnly)
{
    Main &m = main();
    // With the duplicate preference at 0, the shared address index is emptied before any contact
    // is read.
    if (m.Prefs_Recipients_DupCheck == 0)
        gAddressBase.clear();
    Interface_ShowStatusMessage(QStringLiteral("Importo destinatari..."), StatusNormal, true);

    const bool titleCase = m.Prefs_Recipients_Titlecase == 1;
    const auto name = [titleCase](const QString &v) { return titleCase ? ImportedText::titleCase(v) : v; };

    ImportRows rows(*this);
    QString errors;
    bool cancelled = false;
    int looked = 0;
    for (int index : book.members(group)) {
        const AddressBook::Contact &contact = book.contacts.at(index);
        const QString first = name(contact.firstName);
        const QString surname = name(contact.surname);
        const QString company = name(contact.company);
        QStringList addresses = contact.addresses;
        // value(0) gives an empty string for a contact without addresses, so such a contact still
        // produces one "not found" line instead of being skipped.
        if (firstOnly)
            addresses = QStringList{addresses.value(0)};
        for (const QString &raw : std::as_const(addresses)) {
            const QString address = raw.trimmed();
            // A blank address is reported by the contact's name, a TAB and the message, ending
            // with a CR like the other error lines.
            if (address.isEmpty()) {
                errors += first + QLatin1Char(' ') + surname + QLatin1Char('\t') +
                          QStringLiteral("Indirizzo E-Mail non trovato") + QLatin1Char('\r');
                continue;
            }
            rows.addIfAdmitted(first, surname, address, company, errors);
        }
        // This counts contacts, not addresses. Cancellation is checked only after all of a
        // contact's addresses are handled.
        if (++looked % RedrawEvery == 0)
            m.presenter().refreshNow(this);
        if ((cancelled = m.presenter().userCancelled()))
            break;
    }
    // finish is told whether the loop stopped early.
    rows.finish(cancelled);
    return errors;
}

} // namespace qlm
