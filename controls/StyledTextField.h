#pragma once

#include "controls/Control.h"

namespace qlm {

// A multi-line text field whose text may carry style runs and paragraph
// alignment. The runs arrive with the styled-text model; until then it holds
// plain text like a TextField.
class StyledTextField : public TextField {
    Q_OBJECT
public:
    using TextField::TextField;
};

} // namespace qlm
