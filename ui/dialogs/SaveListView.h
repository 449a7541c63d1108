#pragma once

#include "ui/DialogView.h"

namespace qlm {

class Dlg_SaveList;

// The name of a new saved list: the naming dialog's look, with the
// characters a list name may not hold dropped as they are typed or pasted.
DialogView *makeSaveListView(Dlg_SaveList &model, QWidget *parent);

} // namespace qlm
