#pragma once

#include "ui/DialogView.h"

namespace qlm {

class Dlg_RenameTags;

// The field names in a list of two columns, each name edited in place; TAB
// goes on to the next name. The factory names, Cancel and OK at the foot.
class RenameTagsView : public DialogView {
    Q_OBJECT
public:
    explicit RenameTagsView(Dlg_RenameTags &model, QWidget *parent = nullptr);
};

} // namespace qlm
