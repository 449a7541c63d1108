#pragma once

#include "controls/WindowModel.h"

#include <QDialog>
#include <QPointer>

namespace qlm {


// A plain view of any dialog model until it has a view of its own: its
// controls from top to bottom, texts and fields in a form, the buttons in a
// row at the foot. The view closes when the model closes; closing the window
// presses the model's Cancel button when it shows one.
class DialogView : public QDialog {
    Q_OBJECT
public:
    explicit DialogView(DialogModel &model, QWidget *parent = nullptr);

    DialogModel *model() const { return m_model; }

protected:
    void reject() override;

private:
    QPointer<DialogModel> m_model;
};

} // namespace qlm
