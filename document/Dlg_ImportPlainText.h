#pragma once

#include "controls/Control.h"
#include "controls/WindowModel.h"

#include <QStringList>

namespace qlm {

class Dlg_Mail;

// "Importa da testo": any text pasted or dropped into ED_Text; "Importa"
// adds every address found in it to the document, without names.
class Dlg_ImportPlainText : public DialogModel {
    Q_OBJECT
public:
    explicit Dlg_ImportPlainText(Dlg_Mail &doc, QObject *parent = nullptr);

    StaticText ST_Text{QStringLiteral("ST_Text"), this};
    TextField ED_Text{QStringLiteral("ED_Text"), this};
    ProgressBar ProgressBar1{QStringLiteral("ProgressBar1"), this};
    StaticText ST_Count{QStringLiteral("ST_Count"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};
    PushButton PB_Import{QStringLiteral("PB_Import"), QStringLiteral("Importa"), this};

    // Files dropped on ED_Text: each read in the system's encoding, its
    // lines appended to the text, each with a line end.
    void ED_Text_DropFiles(const QStringList &paths);
    // The import; the dialog closes afterwards.
    void PB_Import_Action();

    // Rows the last import added.
    int imported = 0;

private:
    Dlg_Mail &m_doc;
};

} // namespace qlm
