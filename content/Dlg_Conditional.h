#pragma once

#include "controls/Control.h"
#include "controls/PopupMenu.h"
#include "controls/StyledTextField.h"
#include "controls/WindowModel.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>

namespace qlm {

// The editor of conditional statements. The statement is composed in
// ED_Message with the help of the menu buttons and goes into the body of
// the document on OK.
class Dlg_Conditional : public DialogModel {
    Q_OBJECT
public:
    // fieldNames: the document's optional field names (entries 1 to 20);
    // insert puts a confirmed statement into the document's body.
    Dlg_Conditional(const std::array<QString, 21> &fieldNames, std::function<void(const QString &)> insert,
                    QObject *parent = nullptr);

    StyledTextField ED_Message{QStringLiteral("ED_Message"), this};
    // Menu buttons; choosing an item inserts its text at ED_Message's selection.
    PopupMenu BB_CSTags{QStringLiteral("BB_CSTags"), this}; // keywords of the statement
    PopupMenu BB_CSTag{QStringLiteral("BB_CSTag"), this};   // field to compare: "[[" + name + "]] "
    PopupMenu BB_Rule{QStringLiteral("BB_Rule"), this};     // operators, with the constant's quotes
    PopupMenu BB_Instr{QStringLiteral("BB_Instr"), this};   // "<AND>", "<OR>"
    PopupMenu BB_Tag{QStringLiteral("BB_Tag"), this};       // merge tag for a branch: "[" + name + "] "
    PushButton PB_Ok{QStringLiteral("PB_Ok"), QStringLiteral("OK"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};

    // The application's text font and size, which ED_Message shows.
    QString messageFont;
    int messageFontSize = 0;

    // The window came to the front: the field menus show the current names.
    void Window_Activate();

    // The keywords ED_Message highlights: "<IF", "<ELSEIF", "<ELSE>",
    // "</IF>", "<AND>" and "<OR>" in any letter case.
    struct Highlight {
        int start;
        int length;
        bool operator==(const Highlight &) const = default;
    };
    static QList<Highlight> keywordHighlights(const QString &text);

protected:
    void onOpen() override;

private:
    void fillFieldMenu(PopupMenu &menu);
    void choose(PopupMenu &menu);
    void confirm();

    const std::array<QString, 21> &m_fieldNames;
    std::function<void(const QString &)> m_insert;
};

} // namespace qlm
