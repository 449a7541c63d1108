#pragma once

#include "app/Dlg_AlertSmall.h"
#include "app/PresetDialogs.h"

namespace qlm {

// Asked before the account's mailbox is read for delivery notices. The
// answer is `answer`; the check box says whether the notices used are to
// be deleted from the server.
class Dlg_Bounces : public ConfirmDialog {
    Q_OBJECT
public:
    Dlg_Bounces(const QString &account, bool &answer, QObject *parent = nullptr);
    StaticText ST_Account{QStringLiteral("ST_Account"), this};
    CheckBox CK_RemoveUsed{QStringLiteral("CK_RemoveUsed"),
                           QStringLiteral("Elimina dal server le notifiche usate"), this};
};

// Shown while the mailbox is read; the button stops the reading.
class Dlg_BounceProgress : public ProgressWindow {
    Q_OBJECT
public:
    explicit Dlg_BounceProgress(QObject *parent = nullptr);
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};
    bool cancelled = false;
};

} // namespace qlm
