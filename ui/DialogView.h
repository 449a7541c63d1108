#pragma once

#include "controls/WindowModel.h"

#include <QDialog>
#include <QPointer>

namespace qlm {

class PushButton;

// A plain view of any dialog model without a view of its own: its controls
// from top to bottom, each caption beside the field that follows it, the
// buttons in a row at the foot. It is also the base of the views of their
// own, for what every dialog view does: it closes when the model closes,
// and closing the window (Esc, the title bar) presses the model's Cancel
// button when it shows one.
class DialogView : public QDialog {
    Q_OBJECT
public:
    explicit DialogView(DialogModel &model, QWidget *parent = nullptr);

    DialogModel *model() const { return m_model; }

    // The button that stands for closing the window: PB_Cancel or
    // PushCancel, when the model has one.
    static PushButton *cancelButton(DialogModel &model);

protected:
    // For a view of its own, which lays the controls out itself.
    struct OwnLayout {};
    DialogView(DialogModel &model, QWidget *parent, OwnLayout);

    void reject() override;

private:
    void buildForm(DialogModel &model);

    QPointer<DialogModel> m_model;
};

} // namespace qlm
