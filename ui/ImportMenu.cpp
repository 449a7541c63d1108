/*
 * Turns the toolbar button of the import action into an instant popup whose entries are rebuilt
 * from the document's ToolbarItem_ImportMenu each time it is about to show. Picking an entry hands
 * its index back to that list's choose. The document is held through a QPointer, so a menu opened
 * or clicked after the document is gone does nothing.
 */
#include "ui/ImportMenu.h"

#include "document/Dlg_Mail.h"

#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

namespace qlm::ui {

void attachImportMenu(QToolBar &bar, QAction &importAction, Dlg_Mail &doc)
{
    auto *button = qobject_cast<QToolButton *>(bar.widgetForAction(&importAction));
    // Without a tool button for the action on this bar there is nothing to hang the menu on, so
    // nothing is attached.
    if (!button)
        return;
    auto *menu = new QMenu(button);
    menu->setObjectName(doc.ToolbarItem_ImportMenu.objectName());
    menu->setAccessibleName(QStringLiteral("Importa"));
    menu->setToolTipsVisible(true);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    QPointer<Dlg_Mail> source(&doc);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, source] {
        if (!source)
            return;
        // Both document calls run before the items are read, so the entries show the list as those
        // calls leave it.
        source->EnableMenuItems();
        source->Interface_BuildImportMenu();
        menu->clear();
        const Menu &items = source->ToolbarItem_ImportMenu;
        for (int i = 0; i < items.count(); ++i) {
            const MenuItem &item = items.item(i);
            // An item whose text is a single "-" becomes a separator and gets no action.
            if (item.text == QLatin1String("-")) {
                menu->addSeparator();
                continue;
            }
            QAction *a = menu->addAction(item.text);
            a->setObjectName(item.tag.toString());
            a->setEnabled(item.enabled);
            // Why an import is off, as the menu bar says it.
            a->setToolTip(source->Menus.command(item.tag.toString()).toolTip);
            // The index, not the item, is captured. The bounds check keeps a click from reaching a
            // row that is gone if the list shrank after the menu was built.
            QObject::connect(a, &QAction::triggered, menu, [source, i] {
                if (source && i < source->ToolbarItem_ImportMenu.count())
                    source->ToolbarItem_ImportMenu.choose(i);
            });
        }
    });
}

} // namespace qlm::ui
