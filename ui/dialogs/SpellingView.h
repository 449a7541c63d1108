#pragma once

#include "ui/DialogView.h"

namespace qlm {

class Dlg_Spelling;

// The spelling dialog: the word found and its correction, the guesses
// below, and the buttons that ignore or correct it.
class SpellingView : public DialogView {
    Q_OBJECT
public:
    explicit SpellingView(Dlg_Spelling &d, QWidget *parent = nullptr);
};

} // namespace qlm
