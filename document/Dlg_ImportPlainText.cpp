/*
 * Collects free text, typed, pasted or dropped as files, in ED_Text. On "Importa" it hands that
 * text to the document's List_ImportPlainAddresses, which reports a running count back to
 * ST_Count. The number of rows added is kept in imported, and the dialog then closes.
 */
#include "document/Dlg_ImportPlainText.h"

#include "document/Dlg_Mail.h"
#include "platform/NumberFormat.h"
#include "platform/TextFile.h"
#include "recipients/ImportedText.h"

#include <QFile>

namespace qlm {

Dlg_ImportPlainText::Dlg_ImportPlainText(Dlg_Mail &doc, QObject *parent)
    : DialogModel(QStringLiteral("Dlg_ImportPlainText"), parent), m_doc(doc)
{
    setTitle(QStringLiteral("Importa da testo"));
    width = 520;
    height = 420;
    ST_Text.setText(QStringLiteral("Incolla o trascina qui un testo qualsiasi: ogni indirizzo di posta "
                                   "elettronica che contiene diventa un destinatario."));
    // The bar has no end: the import cannot know beforehand how long it runs.
    ProgressBar1.setMaximum(0);
    ProgressBar1.setVisible(false);
    ST_Count.setVisible(false);
    connect(&PB_Cancel, &PushButton::action, this, &DialogModel::close);
    connect(&PB_Import, &PushButton::action, this, &Dlg_ImportPlainText::PB_Import_Action);
}

void Dlg_ImportPlainText::ED_Text_DropFiles(const QStringList &paths)
{
    QString added;
    for (const QString &path : paths) {
        QFile f(path);
        // A file that cannot be opened is skipped without any message.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Each file is decoded and normalised, and its lines are appended with CR, so the dropped
        // text joins the existing text line by line.
        for (const QString &line : TextFile::lines(ImportedText::normalised(ImportedText::decode(f.readAll()))))
            added += line + QLatin1Char('\r');
    }
    if (!added.isEmpty())
        ED_Text.setText(ED_Text.text() + added);
}

void Dlg_ImportPlainText::PB_Import_Action()
{
    ProgressBar1.setVisible(true);
    ST_Count.setVisible(true);
    // The callback shows the running count with digit grouping, for example 12345 as "12.345" in
    // an Italian locale.
    imported = m_doc.List_ImportPlainAddresses(
        ED_Text.text(), [this](int j) { ST_Count.setText(NumberFormat::grouped(j)); });
    ProgressBar1.setVisible(false);
    close();
}

} // namespace qlm
