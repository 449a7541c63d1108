#pragma once

class QWidget;

namespace qlm {

class DialogModel;
class DialogView;

namespace ui {

// The view a dialog model is shown in: its own view when it has one, an
// alert for the alerts, else the plain form of DialogView. The caller owns
// the view.
DialogView *makeDialogView(DialogModel &model, QWidget *parent = nullptr);

} // namespace ui
} // namespace qlm
