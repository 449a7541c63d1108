#pragma once

#include "controls/Control.h"
#include "controls/WindowModel.h"

namespace qlm {

// Asks for the text to look for. The answer goes into the string it is
// given (Main's Find_String): the text typed on "Cerca", nothing on
// "Annulla", so a cancelled search looks for nothing.
class Dlg_Find : public DialogModel {
    Q_OBJECT
public:
    explicit Dlg_Find(QString &findString, QObject *parent = nullptr);

    StaticText ST_Find{QStringLiteral("ST_Find"), this};
    TextField ED_Find{QStringLiteral("ED_Find"), this};
    PushButton PB_Ok{QStringLiteral("PB_Ok"), QStringLiteral("Cerca"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};

protected:
    void onOpen() override;

private:
    QString &m_findString;
};

} // namespace qlm
