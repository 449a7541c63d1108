#pragma once

// The rows an import adds to a document, gathered and appended in batches
// (one pair of insert signals a batch, not one a row), with the counters
// under the list kept from running totals instead of a walk over the rows.
#include "app/Main.h"
#include "document/Dlg_Mail.h"
#include "recipients/ImportedText.h"

#include <QByteArray>
#include <QStringList>

#include <array>

namespace qlm {

class ImportRows {
public:
    explicit ImportRows(Dlg_Mail &doc) : m_doc(doc), m_before(doc.Recipient_Count()) {}
    ~ImportRows() { flush(); }
    ImportRows(const ImportRows &) = delete;
    ImportRows &operator=(const ImportRows &) = delete;

    // A ticked recipient row with the picture IconRecipient.
    void add(const QString &firstName, const QString &surname, const QString &address, const QString &company,
             const QStringList &optional = {})
    {
        std::array<QByteArray, Dlg_Mail::ColDetail + 1> bytes;
        bytes[Dlg_Mail::ColFirstName] = firstName.toUtf8();
        bytes[Dlg_Mail::ColSurname] = surname.toUtf8();
        bytes[Dlg_Mail::ColEmail] = address.toUtf8();
        bytes[Dlg_Mail::ColCompany] = company.toUtf8();
        for (int k = 0; k < 20 && k < optional.size(); ++k)
            bytes[size_t(Dlg_Mail::ColOpt1 + k)] = optional.at(k).toUtf8();
        std::array<QByteArrayView, Dlg_Mail::ColDetail + 1> cells;
        for (size_t c = 0; c < bytes.size(); ++c)
            cells[c] = bytes[c];
        m_batch.add(cells.data(), int(cells.size()), {true, true, Dlg_Mail::IconRecipient});
        ++m_added;
        ++m_doc.gCheckedRecipients;
        if (m_batch.size() >= 4096)
            flush();
    }

    int added() const { return m_added; }

    // The row, when admits() lets the address in; the counters are shown
    // again every 25 rows added.
    void addIfAdmitted(const QString &firstName, const QString &surname, const QString &address,
                       const QString &company, QString &errors)
    {
        if (!admits(address, errors))
            return;
        add(firstName, surname, address, company);
        if (m_added % 25 == 0) {
            flush();
            showCounters();
        }
    }

    // The check every import makes of an address before it adds the row: a
    // valid address that is no duplicate (any valid one while the duplicate
    // check is off) passes; otherwise its reasons go to `errors`, the
    // duplicate only while duplicates are reported. A blank address fails
    // without a word.
    bool admits(const QString &address, QString &errors)
    {
        const int dupCheck = m_doc.main().Prefs_Recipients_DupCheck;
        const bool valid = m_doc.Recipient_isValid(address);
        const bool duplicate = valid && m_doc.Recipient_isDuplicate(address);
        if (valid && (!duplicate || dupCheck == 0))
            return true;
        if (address.trimmed().isEmpty())
            return false;
        if (duplicate && dupCheck == 1)
            errors += ImportedText::errorLine(address, QStringLiteral("Duplicato"));
        if (!valid)
            errors += ImportedText::errorLine(address, QStringLiteral("Difettoso"));
        return false;
    }

    void flush()
    {
        if (!m_batch.isEmpty())
            m_doc.LB_AddrList.appendRows(m_batch);
    }

    // ST_UserCount and ST_UserSelected as List_UpdateCounters writes them.
    void showCounters() { m_doc.List_ShowCounters(m_before + m_added); }

    // The end of an import: the last rows in, the counters and the status
    // line told, the changes marked.
    void finish(bool cancelled)
    {
        flush();
        markChanged();
        showCounters();
        m_doc.Interface_ShowStatusMessage(cancelled ? QStringLiteral("Operazione annullata dall'utente!")
                                                    : QStringLiteral("Inattivo..."),
                                          Dlg_Mail::StatusNormal, false);
    }

    // What every import does once it has added rows: the document and,
    // with a saved list current, that list have changes to save.
    void markChanged()
    {
        if (m_added == 0)
            return;
        m_doc.DocHasChanged = true;
        if (!m_doc.CurrentAddressList.isEmpty())
            m_doc.Push_UpdateAddrList.setEnabled(true);
    }

private:
    Dlg_Mail &m_doc;
    int m_before;
    int m_added = 0;
    ListBox::RowBatch m_batch;
};

} // namespace qlm
