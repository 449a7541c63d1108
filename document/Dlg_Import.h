#pragma once

#include "app/Dlg_AlertSmall.h"
#include "app/PresetDialogs.h"
#include "controls/Control.h"
#include "controls/ListBox.h"
#include "controls/PopupMenu.h"
#include "controls/WindowModel.h"

#include <QByteArray>
#include <QStringList>

#include <array>

namespace qlm {

class Main;

// The import dialog: the columns of a text file (Main's ImportFile) are
// given to the document's fields, line by line of the file as an example,
// with a field delimiter, a text encoding and named presets of all three.
// "Importa" leaves the choice in Main's ImportationOrder, Delimiter and
// Importation_Encoding; "Annulla" leaves ImportationOrder empty.
class Dlg_Import : public DialogModel {
    Q_OBJECT
public:
    // Columns of LB_Import.
    enum { ColValue = 0, ColImport = 1, ColName = 2, ColDestination = 3 };

    Dlg_Import(Main &main, const std::array<QString, 21> &tagOpt, QObject *parent = nullptr);

    PopupMenu Popup_ImportPresets{QStringLiteral("Popup_ImportPresets"), this};
    PushButton PB_Update{QStringLiteral("PB_Update"), QStringLiteral("Aggiorna"), this};
    StaticText ST_Record{QStringLiteral("ST_Record"), this};
    PushButton backButton{QStringLiteral("backButton"), QStringLiteral("Riga precedente"), this};
    StaticText CurrentStep{QStringLiteral("CurrentStep"), this};
    PushButton forwardButton{QStringLiteral("forwardButton"), QStringLiteral("Riga successiva"), this};
    StaticText ST_Delimiter{QStringLiteral("ST_Delimiter"), this};
    PopupMenu Popup_FieldDelimiter{QStringLiteral("Popup_FieldDelimiter"), this};
    StaticText ST_Encoding{QStringLiteral("ST_Encoding"), this};
    PopupMenu Popup_Encoding{QStringLiteral("Popup_Encoding"), this};
    ListBox LB_Import{QStringLiteral("LB_Import"), this};
    PushButton BevelButton1{QStringLiteral("BevelButton1"), QStringLiteral("Sposta su"), this};
    PushButton BevelButton3{QStringLiteral("BevelButton3"), QStringLiteral("Sposta giù"), this};
    StaticText ST_Options{QStringLiteral("ST_Options"), this};
    PushButton PB_RestoreDefaults{QStringLiteral("PB_RestoreDefaults"), QStringLiteral("Ripristina Default"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};
    PushButton PB_Import{QStringLiteral("PB_Import"), QStringLiteral("Importa"), this};

    // The number of the file line shown (from 1), that line as read, and
    // the preset chosen (-1 for none).
    int Pointer = 1;
    QString rowFromFile;
    int CurrentListRow = -1;

    // Presets, menus, the field list and the first line, as on opening.
    void Interface_Init();
    // The next line of the file, shown.
    void Row_Read();
    // The line in the fields: column 0 of row i gets field i + 1, with
    // rows added for fields beyond the list's.
    void Row_Display();
    // Line Pointer again, from the start of the file.
    void Row_Reload();
    // For every row, its destination when ticked, else "0", each followed
    // by a TAB.
    QString GetImportationOrder() const;
    // Puts each row's destination in place and ticks it (0 unticks).
    void SetImportationOrder(const QString &order);

    void Preset_LoadList();
    // Row `row` of Main's ImportPreset (appended when row is past the end)
    // holds the current choice under name; the preferences are written.
    void Preset_Save(int row, const QString &name);
    // The chosen preset takes the current choice.
    void Preset_Update();
    // A change offers "Aggiorna" when a preset is chosen.
    void Preset_UnableUpdateBtn();
    // "order|encoding item|delimiter item".
    QString Preset_Value() const;

    // A row dragged onto row `to` trades destinations with it.
    void LB_Import_DragRow(int from, int to);
    // The check box of a row (ticked: its column is imported).
    void LB_Import_Toggle(int row);

    // The encoding items of Popup_Encoding in order, "-" for a separator.
    static const QStringList &encodingItems();
    // The field list and the encoding menu, shared with the database import:
    // headings and column kinds; the 24 destinations ("Nome", "Cognome",
    // "Azienda" and "Email" ticked, then the optional fields); the order
    // string of the list and its reverse; two rows trading destinations;
    // the menu's items with "Nessuna" chosen.
    static void setUpFieldList(ListBox &list);
    static void fillFieldList(ListBox &list, const std::array<QString, 21> &tagOpt);
    static QString orderOf(const ListBox &list);
    static void applyOrder(ListBox &list, const QString &order);
    static void swapRows(ListBox &list, int a, int b);
    static void fillEncodingMenu(PopupMenu &menu);
    static const QStringList &delimiterItems();
    // The converter an item stands for: its first word when a converter of
    // that name exists; empty for "Nessuna" and for an unknown name.
    static QByteArray encodingOfItem(const QString &itemText);
    // TAB, ",", ":" or ";" for the items of Popup_FieldDelimiter.
    static QString delimiterOfItem(int index);

protected:
    void onOpen() override { Interface_Init(); }

private:
    void fillFieldList();
    void swapDestinations(int a, int b);
    void Popup_ImportPresets_Change();
    void Popup_FieldDelimiter_Change();
    void Popup_Encoding_Change();
    void moveSelected(int by);
    // Before closing with unsaved preset changes: asks whether the chosen
    // preset takes them.
    void askToUpdate();
    // The file as UTF-8 in the chosen encoding.
    void decodeFile();
    // The line at m_next, which moves past it; false at the end.
    bool nextLine(QString &line);

    Main &m_main;
    std::array<QString, 21> m_tagOpt;
    QByteArray m_bytes; // the file as read
    QByteArray m_text;  // as UTF-8 in the chosen encoding
    qsizetype m_next = 0; // where the next line starts in m_text
    bool m_quiet = false;
};

// The question on closing the import dialog with unsaved preset changes.
class Dlg_AlertUpdateImportPreset : public ConfirmDialog {
    Q_OBJECT
public:
    explicit Dlg_AlertUpdateImportPreset(QObject *parent = nullptr);
    bool answer = false;
};

// The progress window of a long file import, with its cancel button.
class Dlg_ImportProgress : public ProgressWindow {
    Q_OBJECT
public:
    explicit Dlg_ImportProgress(QObject *parent = nullptr);
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};
    bool cancelled = false;
};

} // namespace qlm
