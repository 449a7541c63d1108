#pragma once

#include "ui/DialogView.h"

namespace qlm {

class Dlg_Recipients;

// The recipient dialog: the fields of one recipient, names on the left,
// values edited in place on the right (TAB walks through them), Cancel and
// OK at the foot.
class RecipientView : public DialogView {
    Q_OBJECT
public:
    explicit RecipientView(Dlg_Recipients &model, QWidget *parent = nullptr);
};

} // namespace qlm
