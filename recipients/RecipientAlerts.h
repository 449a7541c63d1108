#pragma once

#include "controls/Control.h"
#include "controls/WindowModel.h"

namespace qlm {

// The questions asked while recipients are added or typed in. Each answers
// in `accepted`: true only once OK was pressed, so a dismissed question
// refuses.
class RecipientQuestion : public DialogModel {
    Q_OBJECT
public:
    RecipientQuestion(const QString &name, const QString &message, QObject *parent = nullptr);
    StaticText ST_Message{QStringLiteral("ST_Message"), this};
    PushButton PB_Ok{QStringLiteral("PB_Ok"), QStringLiteral("OK"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};
    bool accepted = false;

protected:
    void onOpen() override { accepted = false; }
};

// Adding to a document whose rows belong to no saved list.
class Dlg_AlertNoListSelected : public RecipientQuestion {
    Q_OBJECT
public:
    explicit Dlg_AlertNoListSelected(QObject *parent = nullptr);
};

// The address typed is in the list already.
class Dlg_AlertRecipientAlreadyExists : public RecipientQuestion {
    Q_OBJECT
public:
    explicit Dlg_AlertRecipientAlreadyExists(const QString &address, QObject *parent = nullptr);
};

} // namespace qlm
