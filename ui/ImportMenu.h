#pragma once

class QAction;
class QToolBar;

namespace qlm {
class Dlg_Mail;
}

namespace qlm::ui {

// The toolbar's Importa button opens the document's import menu
// (ToolbarItem_ImportMenu), built afresh each time it opens.
void attachImportMenu(QToolBar &bar, QAction &importAction, Dlg_Mail &doc);

} // namespace qlm::ui
