#pragma once

#include "ui/DialogView.h"

namespace qlm {

class Dlg_ImportAddressBook;

// "Rubrica Indirizzi": the book chosen (with its two choosers), the group
// pop-up, the one-address box, "Annulla" and "Importa".
class ImportAddressBookView : public DialogView {
    Q_OBJECT
public:
    explicit ImportAddressBookView(Dlg_ImportAddressBook &model, QWidget *parent = nullptr);
};

} // namespace qlm
