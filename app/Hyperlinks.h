#pragma once

#include "controls/Menu.h"

namespace qlm {

class Main;

// The "Inserisci collegamento" submenu as the view shows it: the hyperlinks
// kept by Main (HyperlinksBase, then HyperlinksMenuItem 1 to
// HyperLinks_Number), then "Modifica...". A hyperlink item's tag is its
// name, the "Nessuno" entry has none and "Modifica..." has EditTag.
class cHyperlinksMenu : public Menu {
    Q_OBJECT
public:
    static constexpr int EditTag = -1;

    explicit cHyperlinksMenu(Main &main);

    // Items rebuilt from Main's hyperlinks. Hyperlinks are enabled while the
    // current document's body has the focus, the "Nessuno" entry never.
    // Runs whenever Main asks for the menus to be refreshed.
    void Interface_Refresh();
    // A hyperlink goes into the body of the current document as
    // "<<" + name + ">>"; EditTag opens Dlg_Hyperlinks.
    void Item_Action(const QVariant &tag);

private:
    Main &m_main;
};

} // namespace qlm
