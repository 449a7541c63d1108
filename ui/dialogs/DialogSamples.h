#pragma once

#include <QStringList>

namespace qlm {

class Dlg_Mail;
class Main;

namespace ui {

// Opens one of each of the program's dialogs over the document, through
// main's presenter, filled as the program fills them; a presenter that
// draws or inspects what it is shown sees every dialog view. Returns the
// names of the dialogs in the order they were opened. The document's body,
// subject and sender are changed to reach the check that raises the alert
// about long lines.
QStringList showEveryDialog(Main &main, Dlg_Mail &doc);

} // namespace ui
} // namespace qlm
