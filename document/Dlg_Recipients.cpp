/*
 * Edits one recipient row of a Dlg_Mail document's address list in a dialog. The constructor
 * copies that row into LB_Tags, with four fixed fields and then twenty optional ones. The key
 * handler moves between values and keeps some characters out of the name fields. PB_Ok_Action
 * cleans and checks the values, then writes them back to the same document row. Nothing in the
 * document changes until OK passes its checks.
 */
#include "document/Dlg_Recipients.h"

#include "app/Main.h"
#include "controls/Presenter.h"
#include "document/Dlg_Mail.h"
#include "recipients/MailParsingLib_v1_Lite.h"

namespace qlm {

// Applied at OK before any check, so the checks see cleaned text: a first name that cleans to
// nothing is refused.
QString Dlg_Recipients::cleanName(const QString &text) { return MailParsingLib_v1_Lite::ZapGremlins(text); }

QString Dlg_Recipients::cleanAddress(const QString &text) { return MailParsingLib_v1_Lite::ZapBadChars(text); }

Dlg_Recipients::Dlg_Recipients(Dlg_Mail &doc, int row, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_Recipients"), parent), m_doc(doc), m_row(row)
{
    setTitle(QStringLiteral("Destinatario"));
    width = 420;
    height = 480;
    LB_Tags.setColumnCount(2);
    LB_Tags.setHasHeading(true);
    LB_Tags.setHeadings({QStringLiteral("Campo"), QStringLiteral("Valore")});
    LB_Tags.setColumnWidths(QStringLiteral("40%,60%"));
    // Only the value column is editable; the field labels stay fixed.
    LB_Tags.setColumnType(ColValue, ListBox::CellType::TextField);

    const ListBox &list = doc.LB_AddrList;
    QList<QStringList> rows{{QStringLiteral("Nome"), list.cell(row, Dlg_Mail::ColFirstName)},
                            {QStringLiteral("Cognome"), list.cell(row, Dlg_Mail::ColSurname)},
                            {QStringLiteral("Azienda"), list.cell(row, Dlg_Mail::ColCompany)},
                            {QStringLiteral("Indirizzo E-Mail"), list.cell(row, Dlg_Mail::ColEmail)}};
    // Optional labels come from Tag_Opt indexed 1 to 20, while their columns start at ColOpt1: k =
    // 1 reads ColOpt1, k = 20 reads ColOpt1 + 19.
    for (int k = 1; k <= 20; ++k)
        rows.append({doc.Tag_Opt[size_t(k)], list.cell(row, Dlg_Mail::ColOpt1 + k - 1)});
    LB_Tags.appendRows(rows);
    LB_Tags.setListIndex(RowFirstName);

    connect(&PB_Ok, &PushButton::action, this, &Dlg_Recipients::PB_Ok_Action);
    connect(&PB_Cancel, &PushButton::action, this, &DialogModel::close);
}

bool Dlg_Recipients::isRefusedInName(QChar key)
{
    return key == QLatin1Char('<') || key == QLatin1Char('>') || key == QLatin1Char('/') || key == QLatin1Char('"');
}

bool Dlg_Recipients::LB_Tags_CellKeyDown(int row, int, QChar key, bool shift)
{
    if (key == QLatin1Char('\t')) {
        // With RowCount 24, Shift adds 23, which steps back one row modulo 24: row 0 goes to 23. A
        // plain TAB on row 23 wraps to 0.
        const int next = (row + (shift ? RowCount - 1 : 1)) % RowCount;
        LB_Tags.setListIndex(next);
        LB_Tags.editCell(next, ColValue);
        return true;
    }
    // Only the first-name, surname and company rows refuse these keys; returning true keeps the
    // editor from inserting them.
    return row <= RowCompany && isRefusedInName(key);
}

void Dlg_Recipients::PB_Ok_Action()
{
    const QString first = cleanName(LB_Tags.cell(RowFirstName, ColValue));
    const QString surname = cleanName(LB_Tags.cell(RowSurname, ColValue));
    const QString company = cleanName(LB_Tags.cell(RowCompany, ColValue));
    const QString address = cleanAddress(LB_Tags.cell(RowEmail, ColValue));

    ListBox &list = m_doc.LB_AddrList;
    const QString old = list.cell(m_row, Dlg_Mail::ColEmail);
    const bool changed = address.compare(old, Qt::CaseInsensitive) != 0;
    // Asked whatever the answer: a new address is registered by the asking.
    const bool conflicting = m_doc.Recipient_isDuplicate(address) && changed;
    // Surname and company may be empty. A refused entry beeps and keeps the dialog open with the
    // user's values.
    if (!address.contains(QLatin1Char('@')) || conflicting || first.isEmpty() || address.isEmpty()) {
        m_doc.main().presenter().beep();
        return;
    }

    m_doc.DocHasChanged = true;
    // The old address leaves gAddressBase only when the address really changed.
    if (changed)
        m_doc.gAddressBase.remove(old);
    list.setRowPicture(m_row, Dlg_Mail::IconRecipient);
    list.setCell(m_row, Dlg_Mail::ColFirstName, first);
    list.setCell(m_row, Dlg_Mail::ColSurname, surname);
    list.setCell(m_row, Dlg_Mail::ColEmail, address);
    for (int k = 0; k < 20; ++k)
        list.setCell(m_row, Dlg_Mail::ColOpt1 + k, LB_Tags.cell(RowOpt1 + k, ColValue));
    // Any earlier status of the row is cleared, because the recipient has been edited.
    list.setCell(m_row, Dlg_Mail::ColStatus, QString());
    list.setCell(m_row, Dlg_Mail::ColCompany, company);
    // The update button is enabled only when a current address list is set.
    if (!m_doc.CurrentAddressList.isEmpty())
        m_doc.Push_UpdateAddrList.setEnabled(true);
    close();
}

} // namespace qlm
