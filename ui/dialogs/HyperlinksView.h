#pragma once

#include "ui/DialogView.h"

namespace qlm {

class Dlg_Hyperlinks;

// The hyperlinks editor: the list of links, the two fields that add to and
// change it, OK and Cancel.
class HyperlinksView : public DialogView {
    Q_OBJECT
public:
    explicit HyperlinksView(Dlg_Hyperlinks &model, QWidget *parent = nullptr);
};

} // namespace qlm
