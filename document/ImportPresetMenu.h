#pragma once

#include "app/Main.h"
#include "controls/Control.h"
#include "controls/PopupMenu.h"
#include "controls/WindowModel.h"

#include <QVariant>

#include <functional>

// The menu of import presets that the text and the database import dialogs
// share: the presets, a separator, "Registra Opzioni attuali..." and
// "Cancella Opzioni correnti".
namespace qlm::ImportPresetMenu {

// The separator and the two commands after the presets.
constexpr int Commands = 3;

using Presets = QList<Main::ImportPresetRow>;

// The menu filled afresh with the presets (tag(p) the row tag of each), no
// item chosen.
void fill(PopupMenu &menu, const Presets &presets, const std::function<QVariant(const Main::ImportPresetRow &)> &tag);

// Whether index is one of the presets rather than a command.
bool isPreset(const PopupMenu &menu, int index);

// "Cancella Opzioni correnti" with the preset of menu row `current` (-1 for
// none: a beep). Once the user confirms, the preset leaves the list (forget
// is told first) and the menu, and the preferences are saved; the update
// button goes off whenever nothing is chosen afterwards. choose(i) selects
// item i without the menu's change handler acting. Returns the row chosen
// afterwards.
int deleteCurrent(Main &main, DialogModel &owner, PopupMenu &menu, Presets &presets, int current, PushButton &update,
                  const std::function<void(int)> &choose,
                  const std::function<void(const Main::ImportPresetRow &)> &forget = {});

} // namespace qlm::ImportPresetMenu
