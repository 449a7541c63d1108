#pragma once

#include "ui/DialogView.h"

namespace qlm {

class Dlg_Import_Remote;

// The database import dialog: presets at the top, the server and the query
// in two groups, then the field list (rows dragged onto one another or moved
// with the two buttons), the encoding and the duplicate check.
class ImportRemoteView : public DialogView {
    Q_OBJECT
public:
    ImportRemoteView(Dlg_Import_Remote &dialog, QWidget *parent = nullptr);

protected:
    // The port and column fields take digits and the editing keys only.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_port = nullptr;
    QWidget *m_columns = nullptr;
};

} // namespace qlm
