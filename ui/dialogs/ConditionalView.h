#pragma once

#include "ui/DialogView.h"

namespace qlm {

class Dlg_Conditional;

// The conditional-statement editor: the menus that insert the pieces of a
// statement in a row above the text, its keywords highlighted.
class ConditionalView : public DialogView {
    Q_OBJECT
public:
    explicit ConditionalView(Dlg_Conditional &model, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    Dlg_Conditional &m_conditional;
};

} // namespace qlm
