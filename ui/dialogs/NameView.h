#pragma once

#include "ui/DialogView.h"

#include <QList>

namespace qlm {

class PushButton;
class StaticText;
class TextField;

// The small dialogs that ask for a name (a new account, an import preset, a
// subject prefix): each caption beside its field, Cancel and the button that
// goes ahead at the foot.
class NameView : public DialogView {
    Q_OBJECT
public:
    struct Row {
        StaticText *caption;
        TextField *field;
    };
    NameView(DialogModel &model, const QList<Row> &rows, PushButton &goAhead, PushButton &cancel,
             QWidget *parent = nullptr);
};

// The views of the three naming dialogs.
DialogView *makeNameView(DialogModel &model, QWidget *parent);

} // namespace qlm
