#pragma once

#include "controls/Control.h"
#include "controls/ListBox.h"
#include "controls/WindowModel.h"

namespace qlm {

class Dlg_Mail;

// "Rinomina Tag": the names of the document's twenty optional fields, edited
// in place in the list. OK checks them and renames the fields and their tags.
class Dlg_RenameTags : public DialogModel {
    Q_OBJECT
public:
    explicit Dlg_RenameTags(Dlg_Mail &doc, QObject *parent = nullptr);

    // Column 0 "Opt1" to "Opt20", column 1 the names (editable).
    ListBox LB_Tags{QStringLiteral("LB_Tags"), this};
    PushButton PB_Ok{QStringLiteral("PB_Ok"), QStringLiteral("OK"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};
    PushButton PB_FactorySettings{QStringLiteral("PB_FactorySettings"), QStringLiteral("Impostazioni Predefinite"),
                                  this};

    // TAB in an edited name moves the editing to the next row's name, from
    // the last row to the first; with shift to the previous one. True when
    // the key was taken.
    bool LB_Tags_CellKeyDown(int row, QChar key, bool shift);

protected:
    void onOpen() override;

private:
    void confirm();
    void factorySettings();

    Dlg_Mail &m_doc;
};

} // namespace qlm
