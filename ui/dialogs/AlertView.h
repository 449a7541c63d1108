#pragma once

#include "ui/DialogView.h"

class QLabel;

namespace qlm {

// An alert: the icon of its kind beside the message, the buttons at the
// foot with the one that goes ahead as default. It also shows a progress
// window (icon, message, bar, no buttons).
class AlertView : public DialogView {
    Q_OBJECT
public:
    enum class Kind { Note, Question, Caution, Stop, Document };

    AlertView(DialogModel &model, Kind kind, QWidget *parent = nullptr);

    // The kind an alert's model asks for by name ("note", "caution", "stop",
    // "text-document"); Note for anything else.
    static Kind kindNamed(const QString &icon);

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

} // namespace qlm
