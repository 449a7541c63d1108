#pragma once

#include <QIcon>

namespace qlm::ui {

// The icon of one of the document's status pictures (Dlg_Mail::IconPlugged,
// IconUnplugged, IconLocked): the desktop theme's, else one drawn here.
// Null for IconNone and unknown codes.
QIcon statusPicture(int picture);

} // namespace qlm::ui
