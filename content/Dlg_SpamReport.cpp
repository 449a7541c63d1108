/*
 * Fills the spam report window. The rule findings become rows, each with the picture of its
 * severity, and their count becomes the title. SpamAssassin's result becomes a summary line and a
 * table of tests. The document reuses one window: a check calls showFindings, then
 * showSpamAssassin with a running state, and again with the result when the program finishes. Each
 * call deletes the previous rows first, so nothing from an earlier check is left.
 */
#include "content/Dlg_SpamReport.h"

#include "content/SpamRules.h"
#include "platform/NumberFormat.h"

namespace qlm {

Dlg_SpamReport::Dlg_SpamReport(QObject *parent) : DialogModel(QStringLiteral("Dlg_SpamReport"), parent)
{
    width = 560;
    height = 420;
    ST_Message.setText(QStringLiteral("Il testo contiene parole tipicamente usate in messaggi di posta indesiderata."));
    LB_SpamAlerts.setColumnCount(1);
    LB_SpamAssassinTests.setColumnCount(3);
    LB_SpamAssassinTests.setHasHeading(true);
    LB_SpamAssassinTests.setHeadings({QStringLiteral("Punti"), QStringLiteral("Test"), QStringLiteral("Descrizione")});
    connect(&PB_Close, &PushButton::action, this, &DialogModel::close);
}

int Dlg_SpamReport::severityPicture(int severity)
{
    switch (severity) {
    case SpamRules::Advice:
        return IconNote;
    case SpamRules::Warning:
        return IconAlert;
    case SpamRules::SpamSign:
        return IconStop;
    }
    // Any other severity gets 0, which gives its row no picture.
    return 0;
}

QColor Dlg_SpamReport::rowBackground(int row, bool selected)
{
    if (selected)
        return {};
    // Row 0 is pale blue, row 1 white, row 2 pale blue again.
    return row % 2 == 0 ? QColor(237, 243, 254) : QColor(Qt::white);
}

void Dlg_SpamReport::showFindings(const QString &result)
{
    const QList<SpamRules::Finding> found = SpamRules::findings(result);
    ListBox::Batch batch(LB_SpamAlerts);
    LB_SpamAlerts.deleteAllRows();
    QList<QStringList> rows;
    rows.reserve(found.size());
    for (const SpamRules::Finding &f : found)
        rows.append({f.text});
    // The pictures are set by index, counting on from the first row this call appended.
    const int first = LB_SpamAlerts.appendRows(rows);
    for (int i = 0; i < found.size(); ++i)
        LB_SpamAlerts.setRowPicture(first + i, severityPicture(found.at(i).severity));
    // One finding is one "avviso", not one "avvisi".
    const qsizetype n = found.size();
    // For example, 0 findings give "0 avvisi trovati." and 1 gives "1 avviso trovato.".
    setTitle(n == 1 ? QStringLiteral("1 avviso trovato.")
                    : NumberFormat::grouped(n) + QStringLiteral(" avvisi trovati."));
}

void Dlg_SpamReport::showSpamAssassin(const SpamAssassinCheck::Result &result)
{
    ST_SpamAssassin.setText(SpamAssassinCheck::summary(result));
    ListBox::Batch batch(LB_SpamAssassinTests);
    LB_SpamAssassinTests.deleteAllRows();
    QList<QStringList> rows;
    for (const SpamAssassinCheck::Test &t : result.tests)
        rows.append({t.points, t.name, t.description});
    LB_SpamAssassinTests.appendRows(rows);
    // A result without tests, such as the running state, hides the table and leaves only the
    // summary.
    LB_SpamAssassinTests.setVisible(!rows.isEmpty());
}

} // namespace qlm
