#include "document/Dlg_Recipients.h"

#include "app/Main.h"
#include "controls/Presenter.h"
#include "document/Dlg_Mail.h"

#include <initializer_list>

namespace qlm {

namespace {

// Every piece replaced by one blank, in this order and ignoring letter
// case, then control characters, then the blanks at both ends.
QString blankOut(QString text, std::initializer_list<const char16_t *> pieces)
{
    for (const char16_t *piece : pieces)
        text.replace(QString::fromUtf16(piece), QStringLiteral(" "), Qt::CaseInsensitive);
    for (QChar &c : text)
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from) == QLatin1Char(' '))
        ++from;
    while (to > from && text.at(to - 1) == QLatin1Char(' '))
        --to;
    return text.mid(from, to - from);
}

} // namespace

// The address library shared by the importers brings these rules too; both
// functions are the one place to hand the dialog over to it.
QString Dlg_Recipients::cleanName(const QString &text)
{
    return blankOut(text, {u"/", u"From: ", u"To: ", u"Cc: ", u"MailTo: ", u"=3D", u"%20", u"'>", u"=", u"*", u"<",
                           u">", u"/", u"\\", u"[", u"]", u"|", u"\"", u"\u00A0"});
}

QString Dlg_Recipients::cleanAddress(const QString &text)
{
    return blankOut(text, {u"\"", u"\u00A0", u"From: ", u"To: ", u"Cc: ", u"MailTo: ", u"=3D", u"%20", u"&gt</td>",
                           u"&gt;", u"'>", u"(", u")", u"<", u">", u",", u":", u";", u"\\", u"`", u"|"});
}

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
    LB_Tags.setColumnType(ColValue, ListBox::CellType::TextField);

    const ListBox &list = doc.LB_AddrList;
    QList<QStringList> rows{{QStringLiteral("Nome"), list.cell(row, Dlg_Mail::ColFirstName)},
                            {QStringLiteral("Cognome"), list.cell(row, Dlg_Mail::ColSurname)},
                            {QStringLiteral("Azienda"), list.cell(row, Dlg_Mail::ColCompany)},
                            {QStringLiteral("Indirizzo E-Mail"), list.cell(row, Dlg_Mail::ColEmail)}};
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
        const int next = (row + (shift ? RowCount - 1 : 1)) % RowCount;
        LB_Tags.setListIndex(next);
        LB_Tags.editCell(next, ColValue);
        return true;
    }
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
    if (!address.contains(QLatin1Char('@')) || conflicting || first.isEmpty() || address.isEmpty()) {
        m_doc.main().presenter().beep();
        return;
    }

    m_doc.DocHasChanged = true;
    if (changed)
        m_doc.gAddressBase.remove(old);
    list.setRowPicture(m_row, Dlg_Mail::IconRecipient);
    list.setCell(m_row, Dlg_Mail::ColFirstName, first);
    list.setCell(m_row, Dlg_Mail::ColSurname, surname);
    list.setCell(m_row, Dlg_Mail::ColEmail, address);
    for (int k = 0; k < 20; ++k)
        list.setCell(m_row, Dlg_Mail::ColOpt1 + k, LB_Tags.cell(RowOpt1 + k, ColValue));
    list.setCell(m_row, Dlg_Mail::ColStatus, QString());
    list.setCell(m_row, Dlg_Mail::ColCompany, company);
    if (!m_doc.CurrentAddressList.isEmpty())
        m_doc.Push_UpdateAddrList.setEnabled(true);
    close();
}

} // namespace qlm
