#pragma once

#include "ui/DialogView.h"

namespace qlm {

class Dlg_ImportPlainText;

// "Importa da testo": a large text area that takes pasted text and dropped
// files, the running count and bar of an import, Annulla and Importa.
class ImportPlainTextView : public DialogView {
    Q_OBJECT
public:
    explicit ImportPlainTextView(Dlg_ImportPlainText &model, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Dlg_ImportPlainText &m_model;
    QWidget *m_textArea = nullptr;
};

} // namespace qlm
