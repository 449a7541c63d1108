/*
 * Shows the addresses an import refused in a two-column list of address and reason. List_AddErrors
 * parses TAB-separated error text into rows in one batch, moving a progress bar while it runs. The
 * list's rows feed four outputs: a UTF-8 file through ResultsText, printing, the clipboard, and
 * drag text. The address column can be edited in place, and TAB moves the editor from row to row.
 */
#include "document/Dlg_ImportErrors.h"

#include "app/Main.h"
#include "controls/Presenter.h"
#include "document/FileTypes.h"
#include "platform/FileLock.h"
#include "platform/TextFile.h"

#include <QFileInfo>

namespace qlm {

Dlg_ImportErrors::Dlg_ImportErrors(Main &main, bool shared, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_ImportErrors"), parent), m_main(main), m_shared(shared)
{
    setTitle(QStringLiteral("Errori di importazione"));
    width = 520;
    height = 360;
    ST_Message.setText(QStringLiteral("I seguenti indirizzi di posta elettronica non sono stati importati:"));
    // Only the address column is an editable text field. Multiple selection lets several rows be
    // copied or dragged at once.
    LB_ImportErrors.setColumnCount(2);
    LB_ImportErrors.setHasHeading(true);
    LB_ImportErrors.setHeadings({QStringLiteral("Indirizzo E-Mail"), QStringLiteral("Errore")});
    LB_ImportErrors.setColumnWidths(QStringLiteral("50%,50%"));
    LB_ImportErrors.setColumnType(ColAddress, ListBox::CellType::TextField);
    LB_ImportErrors.setSelectionMode(ListBox::SelectionMode::Multiple);
    PB_Errors.setMaximum(100);
    // The bar is shown only while List_AddErrors runs.
    PB_Errors.setVisible(false);

    connect(&PB_Save, &PushButton::action, this, &Dlg_ImportErrors::SaveResults);
    connect(&PB_Print, &PushButton::action, this, &Dlg_ImportErrors::PrintResults);
    connect(&PB_Copy, &PushButton::action, this, &Dlg_ImportErrors::PB_Copy_Action);
    connect(&PB_Close, &PushButton::action, this, &DialogModel::close);
}

void Dlg_ImportErrors::List_AddErrors(const QString &errors)
{
    PB_Errors.setValue(0);
    PB_Errors.setVisible(true);
    // A million refused lines are one batch, and the bar moves by the
    // hundredth, not by the row.
    const QStringList lines = TextFile::lines(errors);
    ListBox::RowBatch batch;
    const qsizetype total = lines.size();
    for (qsizetype i = 0; i < total; ++i) {
        const QString &line = lines.at(i);
        // The line splits at its first TAB. The reason runs up to the next TAB, and any later
        // fields are dropped. For example, "a@b\tDuplicato\tx" gives the address "a@b" and the
        // reason "Duplicato".
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        const QString address = tab < 0 ? line : line.left(tab);
        // Skipped lines still count towards the percentage, because i keeps running.
        if (address.trimmed().isEmpty())
            continue;
        const QString reason = tab < 0 ? QString() : line.mid(tab + 1).section(QLatin1Char('\t'), 0, 0);
        const QByteArray a = address.toUtf8();
        const QByteArray r = reason.toUtf8();
        const QByteArrayView cells[2] = {a, r};
        batch.add(cells, 2, {false, false, IconKO});
        // total is at least 1 inside the loop, so the division is always defined. For example,
        // with 250 lines, i = 124 gives 125 * 100 / 250 = 50. Because the bar is set only when the
        // value changes, it gets at most 100 updates.
        const int percent = int((i + 1) * 100 / total);
        if (percent != PB_Errors.value())
            PB_Errors.setValue(percent);
    }
    // All rows are appended in one call, after parsing finishes.
    LB_ImportErrors.appendRows(batch);
    // rowCount includes rows from earlier calls. A report that is not shared moves the selection
    // to the newest row, while the shared report keeps its current selection.
    if (!m_shared && LB_ImportErrors.rowCount() > 1)
        LB_ImportErrors.setListIndex(LB_ImportErrors.rowCount() - 1);
    PB_Errors.setVisible(false);
}

QString Dlg_ImportErrors::ResultsText() const
{
    const QChar cr(QLatin1Char('\r'));
    // The header and every row end with CR alone.
    QString text = QStringLiteral("Indirizzo E-Mail\tErrore") + cr;
    for (int r = 0; r < LB_ImportErrors.rowCount(); ++r)
        text += LB_ImportErrors.cell(r, ColAddress) + QLatin1Char('\t') + LB_ImportErrors.cell(r, ColReason) + cr;
    return text;
}

bool Dlg_ImportErrors::SaveResults()
{
    lastError.clear();
    const QString file = m_main.presenter().chooseSaveFile(QStringLiteral("Registra il rapporto degli errori"),
                                                          QStringLiteral("Errori"), {FileTypes::ImportFile});
    if (file.isEmpty())
        return false;
    // An existing file is unlocked through FileLock before it is overwritten.
    if (QFileInfo::exists(file))
        FileLock::unlock(file);
    // lastError also drives the alert, so the alert and the value read by callers say the same
    // thing.
    if (!TextFile::writeAtomically(file, ResultsText().toUtf8())) {
        lastError = QStringLiteral("Il rapporto non può essere registrato in '%1'.").arg(QFileInfo(file).fileName());
        m_main.ShowAlert(lastError, false, Main::AlertStop, this);
        return false;
    }
    return true;
}

bool Dlg_ImportErrors::PrintResults()
{
    QString rows;
    // The same lines as ResultsText, but without the header line.
    for (int r = 0; r < LB_ImportErrors.rowCount(); ++r)
        rows += LB_ImportErrors.cell(r, ColAddress) + QLatin1Char('\t') + LB_ImportErrors.cell(r, ColReason) +
                QLatin1Char('\r');
    return m_main.Print_PlainText(QStringLiteral("Errori"), rows);
}

QString Dlg_ImportErrors::LB_ImportErrors_DragText(int draggedRow) const
{
    QString text;
    for (int r = 0; r < LB_ImportErrors.rowCount(); ++r) {
        // The dragged row goes in even when it is not selected. Rows keep list order, and each
        // address is preceded by two TABs.
        if (r == draggedRow || LB_ImportErrors.selected(r))
            text += QStringLiteral("\t\t") + LB_ImportErrors.cell(r, ColAddress) + QLatin1Char('\r');
    }
    return text;
}

QString Dlg_ImportErrors::SelectedRowsText() const
{
    QString text;
    for (int r = 0; r < LB_ImportErrors.rowCount(); ++r) {
        if (LB_ImportErrors.selected(r))
            text += LB_ImportErrors.cell(r, ColAddress) + QLatin1Char('\t') + LB_ImportErrors.cell(r, ColReason) +
                    QLatin1Char('\n');
    }
    return text;
}

void Dlg_ImportErrors::PB_Copy_Action()
{
    const QString text = SelectedRowsText();
    if (!text.isEmpty())
        m_main.presenter().setClipboardText(text);
}

bool Dlg_ImportErrors::LB_ImportErrors_CellKeyDown(int row, int, QChar key, bool shift)
{
    const int rows = LB_ImportErrors.rowCount();
    // Any key other than TAB, or an empty list, returns false and leaves the key to the default
    // handling.
    if (key != QLatin1Char('\t') || rows == 0)
        return false;
    // Shift steps back by adding rows - 1, which keeps the value non-negative. With 5 rows, row 0
    // and Shift give (0 + 4) % 5 = 4, and row 4 without Shift gives 5 % 5 = 0.
    const int next = (row + (shift ? rows - 1 : 1)) % rows;
    LB_ImportErrors.setListIndex(next);
    LB_ImportErrors.editCell(next, ColAddress);
    return true;
}

QColor Dlg_ImportErrors::rowBackground(int row, bool selected)
{
    // The invalid colour leaves the view's own selection colour in place.
    if (selected)
        return {};
    // Even rows, starting with row 0, get the tint.
    return row % 2 == 0 ? QColor(237, 243, 254) : QColor(Qt::white);
}

QColor Dlg_ImportErrors::rowText(bool selected) { return selected ? QColor(Qt::white) : QColor(Qt::black); }

} // namespace qlm
