/*
 * Builds and edits the import preset popup that two import dialogs share. fill lays out the
 * presets followed by three fixed rows, and isPreset tells preset rows from those fixed rows.
 * deleteCurrent removes one preset from the menu, from the in-memory list and from the saved
 * preferences, once the user confirms.
 */
#include "document/ImportPresetMenu.h"

#include "app/PresetDialogs.h"
#include "controls/Presenter.h"

namespace qlm::ImportPresetMenu {

void fill(PopupMenu &menu, const Presets &presets, const std::function<QVariant(const Main::ImportPresetRow &)> &tag)
{
    menu.deleteAllRows();
    for (const Main::ImportPresetRow &p : presets)
        menu.addRow(p.name, tag(p));
    menu.addSeparator();
    menu.addRow(QStringLiteral("Registra Opzioni attuali..."));
    menu.addRow(QStringLiteral("Cancella Opzioni correnti"));
    menu.setListIndex(-1);
}

// With 4 presets the menu has 7 rows: indexes 0 to 3 are presets, and 4 to 6 are the separator and
// the two commands.
bool isPreset(const PopupMenu &menu, int index) { return index >= 0 && index < menu.listCount() - Commands; }

int deleteCurrent(Main &main, DialogModel &owner, PopupMenu &menu, Presets &presets, int current, PushButton &update,
                  const std::function<void(int)> &choose,
                  const std::function<void(const Main::ImportPresetRow &)> &forget)
{
    if (current < 0) {
        main.presenter().beep();
        choose(-1);
        update.setEnabled(false);
        return -1;
    }
    Dlg_AlertDeletePresets ask(main);
    main.ShowDialog(ask, &owner, true);
    // Delete_Presets is the answer that the modal confirmation leaves in Main. When the user
    // declines, the closing choose puts the same row back and returns it.
    if (main.Delete_Presets) {
        // Gone from memory at once, so the menu's items and the rows stay
        // in step for a later delete or update.
        if (current < presets.size()) {
            if (forget)
                forget(presets.at(current));
            presets.removeAt(current);
        }
        main.Prefs_Save();
        choose(-1);
        menu.removeRow(current);
        current = -1;
        update.setEnabled(false);
    }
    choose(current);
    return current;
}

} // namespace qlm::ImportPresetMenu
