// A document's rows exported as a text file.
#include "app/Main.h"
#include "controls/Presenter.h"
#include "document/Dlg_Mail.h"
#include "document/FileTypes.h"

#include <QFileInfo>

namespace qlm {

void Dlg_Mail::List_ExportRecipients()
{
    const QString proposed =
        CurrentAddressList.isEmpty() ? QStringLiteral("senza titolo") : QFileInfo(CurrentAddressList).fileName();
    const QString file = main().presenter().chooseSaveFile(QStringLiteral("Esporta i destinatari"), proposed,
                                                          {FileTypes::ImportFile});
    if (file.isEmpty())
        return;
    // The system's text encoding is UTF-8 here.
    if (!List_WriteAddressList(file, QStringConverter::Utf8, 0))
        Interface_ShowStatusMessage(
            QStringLiteral("I destinatari non sono stati esportati in \"%1\".").arg(QFileInfo(file).fileName()),
            StatusAlert, false);
}

} // namespace qlm
