#pragma once

class QWidget;

namespace qlm {
class WindowModel;
}

namespace qlm::ui {

// Gives a top-level widget the model's size (when it has one), position and
// minimum size, and writes every resize and move back into the model, so
// that what the document saves is the window as the user left it. A change
// the model announces (geometryChanged) is shown.
void followGeometry(QWidget &window, WindowModel &model);

} // namespace qlm::ui
