#pragma once

#include "controls/Control.h"
#include "controls/WindowModel.h"

namespace qlm {

// Tells that no converter exists for the chosen character set, so messages
// go out unconverted. One button, OK, closes it.
class Dlg_AlertEncodingInitFail : public DialogModel {
    Q_OBJECT
public:
    explicit Dlg_AlertEncodingInitFail(QObject *parent = nullptr);

    StaticText ST_Message{QStringLiteral("ST_Message"), this};
    PushButton PushOK{QStringLiteral("PushOK"), QStringLiteral("OK"), this};
};

} // namespace qlm
