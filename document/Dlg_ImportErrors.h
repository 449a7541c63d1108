#pragma once

#include "controls/Control.h"
#include "controls/ListBox.h"
#include "controls/WindowModel.h"

#include <QColor>

namespace qlm {

class Main;

// The import-error report: the addresses an import refused, each with its
// reason ("Duplicato", "Difettoso"). An address can be corrected in place and
// dragged back onto a recipient list; the report can be saved as text and
// printed.
// It belongs to no document and stays open until the user closes it.
class Dlg_ImportErrors : public DialogModel {
    Q_OBJECT
public:
    enum { ColAddress = 0, ColReason = 1 };
    // Picture of every row.
    enum { IconKO = 40 };

    // shared: the one report that scripted imports add to.
    Dlg_ImportErrors(Main &main, bool shared, QObject *parent = nullptr);

    StaticText ST_Message{QStringLiteral("ST_Message"), this};
    ListBox LB_ImportErrors{QStringLiteral("LB_ImportErrors"), this};
    ProgressBar PB_Errors{QStringLiteral("PB_Errors"), this};
    PushButton PB_Save{QStringLiteral("PB_Save"), QStringLiteral("Salva..."), this};
    PushButton PB_Print{QStringLiteral("PB_Print"), QStringLiteral("Stampa..."), this};
    PushButton PB_Copy{QStringLiteral("PB_Copy"), QStringLiteral("Copia"), this};
    PushButton PB_Close{QStringLiteral("PB_Close"), QStringLiteral("Chiudi"), this};

    bool isShared() const { return m_shared; }

    // The rows of an error text (address TAB reason, lines ended by CR, LF
    // or CR LF); lines without an address are left out.
    void List_AddErrors(const QString &errors);

    // Save As: asks for a file ("Errori" proposed) and writes the report
    // there as UTF-8 text, the header line first. False when nothing was
    // written (cancelled, or the write failed, which the status says).
    bool SaveResults();
    // The report as the file holds it: "Indirizzo E-Mail" TAB "Errore",
    // then one line per row, every line ended by CR.
    QString ResultsText() const;
    // Print: the rows (address, reason) under the title "Errori", laid out
    // as the recipient list prints, the reason at half the width. False when
    // nothing was printed (the printer dialog cancelled).
    bool PrintResults();
    // What dragging rows out offers: for the selected rows and the dragged
    // one, in row order, TAB TAB address and a line end, which a recipient
    // list reads as free text with the address in its third field.
    QString LB_ImportErrors_DragText(int draggedRow) const;
    // The selected rows as address TAB reason lines, for the clipboard.
    QString SelectedRowsText() const;
    // PB_Copy: the selected rows to the clipboard.
    void PB_Copy_Action();
    // TAB (Shift-TAB) in an edited address moves the editor to the next
    // (previous) row's address, wrapping around; true when taken.
    bool LB_ImportErrors_CellKeyDown(int row, int col, QChar key, bool shift);

    // Unselected rows alternate white (odd rows) and RGB 237, 243, 254
    // (even rows); selected rows have white text on the view's own colour
    // (invalid here).
    static QColor rowBackground(int row, bool selected);
    static QColor rowText(bool selected);

    // What the last SaveResults said went wrong, empty when nothing did.
    QString lastError;

private:
    Main &m_main;
    bool m_shared;
};

} // namespace qlm
