#pragma once

#include "controls/Control.h"
#include "controls/WindowModel.h"

namespace qlm {

class Main;

// The small modal alert of Main::ShowAlert: a message, an icon by type and
// OK, with Cancel when asked for. The answer goes to Main::AlertResult.
class Dlg_AlertSmall : public DialogModel {
    Q_OBJECT
public:
    explicit Dlg_AlertSmall(Main &main, QObject *parent = nullptr);

    StaticText ST_Message{QStringLiteral("ST_Message"), this};
    PushButton PushOK{QStringLiteral("PushOK"), QStringLiteral("OK"), this};
    PushButton PushCancel{QStringLiteral("PushCancel"), QStringLiteral("Annulla"), this};
    // "note", "caution" or "stop".
    QString icon;

protected:
    void onOpen() override;

private:
    Main &m_main;
};

// A small window that shows what a long step is doing.
class ProgressWindow : public DialogModel {
    Q_OBJECT
public:
    explicit ProgressWindow(QObject *parent = nullptr);

    StaticText ST_Message{QStringLiteral("ST_Message"), this};
    ProgressBar ProgressBar1{QStringLiteral("ProgressBar1"), this};
    // Name of the icon beside the text ("text-document", …).
    QString icon;
};

} // namespace qlm
