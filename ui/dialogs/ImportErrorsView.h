#pragma once

#include "ui/DialogView.h"

namespace qlm {

class Dlg_ImportErrors;

// The import-error report: the refused addresses and their reasons, the
// addresses editable in place (TAB walks through them) and draggable back
// onto a recipient list, Salva..., Stampa..., Copia and Chiudi.
class ImportErrorsView : public DialogView {
    Q_OBJECT
public:
    explicit ImportErrorsView(Dlg_ImportErrors &model, QWidget *parent = nullptr);
};

} // namespace qlm
