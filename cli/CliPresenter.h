#pragma once

#include "controls/NullPresenter.h"

#include <QTextStream>

namespace qlm {

// The command line's presenter: alerts go to standard error, questions get
// the answer chosen on the command line (Cancel unless told otherwise), file
// choosers and other dialogs are cancelled, and Ctrl+C is the cancel gesture
// that long work polls.
class CliPresenter : public NullPresenter {
public:
    explicit CliPresenter(QTextStream &err);

    // Answer OK to questions instead of Cancel (--yes).
    bool assumeYes = false;

    void showDialog(DialogModel &dialog, bool modal) override;
    bool userCancelled() override;

    // Makes Ctrl+C set the cancel request instead of ending the program.
    static void installInterruptHandler();
    // The same for SIGTERM and SIGHUP (a logout, a service stop), for work
    // that must end by its own cancel to keep what it did.
    static void installStopHandlers();
    // The signal that last asked to cancel, 0 for none.
    static int lastSignal();

private:
    QTextStream &m_err;
};

} // namespace qlm
