#pragma once

#include "app/Dlg_AlertSmall.h"
#include "controls/Control.h"
#include "controls/ListBox.h"
#include "controls/PopupMenu.h"
#include "controls/WindowModel.h"
#include "document/RemoteImport.h"

#include <QStringList>

namespace qlm {

class Main;
class Dlg_Mail;

// The small up and down arrows beside a number field.
class LittleArrows : public Control {
    Q_OBJECT
public:
    using Control::Control;
    void pressUp() { emit up(); }
    void pressDown() { emit down(); }

signals:
    void up();
    void down();
};

// Recipients from a database server: the server, the account, the database
// and a query, whose result columns are given to the document's fields in
// the field list of the text import. Named presets keep all of it except the
// password, which goes to the secret store. "Importa" runs the import into
// the document that opened the dialog and closes it when the server and the
// query answered; otherwise the dialog stays, as typed.
class Dlg_Import_Remote : public DialogModel {
    Q_OBJECT
public:
    // Columns of LB_Import (those of the text import).
    enum { ColValue = 0, ColImport = 1, ColName = 2, ColDestination = 3 };
    // Fields of a preset's connection text, from 1.
    enum {
        FHost = 1,
        FPort,
        FAccount,
        FPassword,
        FDatabase,
        FColumns,
        FQuery,
        FEncoding,
        FDuplicates,
        FServer,
        FieldCount = FServer
    };

    Dlg_Import_Remote(Main &main, Dlg_Mail &document, QObject *parent = nullptr);

    StaticText ST_ServerType{QStringLiteral("ST_ServerType"), this};
    PopupMenu Popup_ServerType{QStringLiteral("Popup_ServerType"), this};
    StaticText ST_Host{QStringLiteral("ST_Host"), this};
    TextField ED_Host{QStringLiteral("ED_Host"), this};
    StaticText ST_Port{QStringLiteral("ST_Port"), this};
    TextField ED_Port{QStringLiteral("ED_Port"), this};
    StaticText ST_AccountID{QStringLiteral("ST_AccountID"), this};
    TextField ED_AccountID{QStringLiteral("ED_AccountID"), this};
    StaticText ST_Password{QStringLiteral("ST_Password"), this};
    TextField ED_Password{QStringLiteral("ED_Password"), this};
    StaticText ST_Table{QStringLiteral("ST_Table"), this};
    TextField ED_Table{QStringLiteral("ED_Table"), this};
    StaticText ST_Columns{QStringLiteral("ST_Columns"), this};
    TextField ED_Columns{QStringLiteral("ED_Columns"), this};
    LittleArrows LittleArrows1{QStringLiteral("LittleArrows1"), this};
    StaticText ST_Query{QStringLiteral("ST_Query"), this};
    TextField ED_Query{QStringLiteral("ED_Query"), this};
    StaticText ST_Fields{QStringLiteral("ST_Fields"), this};
    ListBox LB_Import{QStringLiteral("LB_Import"), this};
    PushButton BevelButton1{QStringLiteral("BevelButton1"), QStringLiteral("Sposta su"), this};
    PushButton BevelButton3{QStringLiteral("BevelButton3"), QStringLiteral("Sposta giù"), this};
    StaticText ST_Encoding{QStringLiteral("ST_Encoding"), this};
    PopupMenu Popup_Encoding{QStringLiteral("Popup_Encoding"), this};
    CheckBox CK_CheckForDuplicates{QStringLiteral("CK_CheckForDuplicates"),
                                   QStringLiteral("Controllo destinatari duplicati"), this};
    StaticText ST_Options{QStringLiteral("ST_Options"), this};
    PopupMenu Popup_ImportPresets{QStringLiteral("Popup_ImportPresets"), this};
    PushButton PB_Update{QStringLiteral("PB_Update"), QStringLiteral("Aggiorna"), this};
    PushButton PushButton1{QStringLiteral("PushButton1"), QStringLiteral("Ripristina Default"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};
    PushButton PB_Import{QStringLiteral("PB_Import"), QStringLiteral("Importa"), this};

    // The preset chosen (-1 for none).
    int CurrentListRow = -1;
    // The converter chosen in Popup_Encoding; empty for none.
    QByteArray mConverter;

    // Presets, encodings, the field list, the column count and the duplicate
    // box, as on opening.
    void Interface_Init();
    // Labels the first count rows "Campo #r"; rows past the 24 destinations
    // are added as needed and removed again by the next count.
    void SetColumns(int count);
    QString GetImportationOrder() const;
    void SetImportationOrder(const QString &order);
    QString ConvertString(const QString &text) const;
    // The whole import with its progress window; true when the dialog may
    // close.
    bool Remote_Import();
    // What the controls say, for the reading.
    RemoteImport::Settings settings() const;

    // Typing into ED_Port and ED_Columns: digits and the editing keys
    // (codes 8, 28, 29, 9, 13, 3, 27, 127) only; false swallows the key.
    static bool isNumberKey(QChar key);

    void Preset_LoadList();
    void Preset_Save(int row, const QString &name);
    void Preset_Populate(int index);
    void Preset_Update();
    void Preset_UnableUpdateBtn();
    // The connection text of the controls; the password field is left
    // empty: the password itself goes to the secret store.
    QString connectionText() const;

    void LB_Import_DragRow(int from, int to);
    void LB_Import_Toggle(int row);
    void LB_Import_Select(int row);

    // Where a preset's password is kept in the secret store.
    static const QString &secretKind();

protected:
    void onOpen() override { Interface_Init(); }

private:
    void Popup_ImportPresets_Change();
    void Popup_ServerType_Change();
    void Popup_Encoding_Change();
    void ED_Columns_Change();
    void moveSelected(int by);
    void askToUpdate();
    void choosePreset(int index);
    void changed();

    Main &m_main;
    Dlg_Mail &m_document;
    bool m_quiet = false;
};

} // namespace qlm
