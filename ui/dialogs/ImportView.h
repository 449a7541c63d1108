#pragma once

#include "ui/dialogs/AlertView.h"

namespace qlm {

class Dlg_Import;
class Dlg_ImportProgress;

// The import dialog: presets at the top, the file's line with its
// navigation, delimiter and encoding, then the field list, whose rows are
// dragged onto one another (or moved with the two buttons) to give a file
// column its destination.
class ImportView : public DialogView {
    Q_OBJECT
public:
    ImportView(Dlg_Import &dialog, QWidget *parent = nullptr);
};

// The progress window of a long import. It keeps other windows from input
// while the import runs, and lets its own Cancel button through: each step
// of the bar hands the events that came meanwhile to the program.
class ImportProgressView : public AlertView {
    Q_OBJECT
public:
    ImportProgressView(Dlg_ImportProgress &dialog, QWidget *parent = nullptr);
};

} // namespace qlm
