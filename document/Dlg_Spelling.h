#pragma once

#include "controls/Control.h"
#include "controls/ListBox.h"
#include "controls/WindowModel.h"
#include "platform/SpellChecker.h"

#include <QPointer>

#include <functional>

namespace qlm {

// The spelling dialog over one text field: it walks the field's misspelt
// words from the selection on, selecting each in the field, and offers the
// dictionary's guesses. The field keeps the user's corrections.
class Dlg_Spelling : public DialogModel {
    Q_OBJECT
public:
    Dlg_Spelling(SpellChecker &checker, TextField &field, QObject *parent = nullptr);

    StaticText ST_Word{QStringLiteral("ST_Word"), this};
    // The word as found; what it becomes on "Correggi".
    TextField ED_Word{QStringLiteral("ED_Word"), this};
    StaticText ST_Guesses{QStringLiteral("ST_Guesses"), this};
    ListBox LB_Guesses{QStringLiteral("LB_Guesses"), this};
    StaticText ST_Status{QStringLiteral("ST_Status"), this};
    PushButton PB_Ignore{QStringLiteral("PB_Ignore"), QStringLiteral("Ignora"), this};
    PushButton PB_IgnoreAll{QStringLiteral("PB_IgnoreAll"), QStringLiteral("Ignora sempre"), this};
    PushButton PB_Change{QStringLiteral("PB_Change"), QStringLiteral("Correggi"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Chiudi"), this};

    // The word being looked at, in the field; empty once there is none left.
    WordSpan current() const { return m_current; }

    // Called with a corrected word, so the caller can keep an undo step first.
    std::function<void(TextField &field)> beforeChange;

protected:
    void onOpen() override;

private:
    // Moves to the first misspelt word at or after `from`.
    void findNext(int from);
    void change();

    SpellChecker &m_checker;
    QPointer<TextField> m_field;
    WordSpan m_current;
};

} // namespace qlm
