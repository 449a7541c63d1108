// The selector pane: ticks or unticks the recipients whose chosen field
// meets a condition.
#include "app/Main.h"
#include "controls/Presenter.h"
#include "document/Dlg_Mail.h"
#include "platform/NumberFormat.h"
#include "recipients/RecipientSearch.h"

namespace qlm {

void Dlg_Mail::Interface_ShowSelectorPane(bool show)
{
    for (Control *c : std::initializer_list<Control *>{&Popup_SelectorType, &Popup_SelectorName,
                                                       &Popup_SelectorCondition, &ED_SelectorRule, &Push_Selector})
        c->setVisible(show);
}

void Dlg_Mail::Interface_UpdateSelectorNames()
{
    const int chosen = Popup_SelectorName.listIndex();
    Popup_SelectorName.deleteAllRows();
    for (const char *t : {"Nome", "Cognome", "Azienda", "E-mail"})
        Popup_SelectorName.addRow(QString::fromUtf8(t));
    for (int k = 1; k <= 20; ++k)
        Popup_SelectorName.addRow(Tag_Opt[size_t(k)]);
    Popup_SelectorName.setListIndex(chosen >= 0 ? chosen : 0);
}

int Dlg_Mail::Selector_Column(int entry)
{
    switch (entry) {
    case 0:
        return ColFirstName;
    case 1:
        return ColSurname;
    case 2:
        return ColCompany;
    case 3:
        return ColEmail;
    }
    // An optional field k is entry k + 3, and its column has the same number.
    return entry >= ColOpt1 && entry <= ColOpt1 + 19 ? entry : -1;
}

void Dlg_Mail::Push_Selector_Action()
{
    const int col = Selector_Column(Popup_SelectorName.listIndex());
    const int condition = Popup_SelectorCondition.listIndex();
    if (col < 0 || condition < 0 || condition >= RecipientSearch::ConditionCount)
        return;
    const bool tick = Popup_SelectorType.listIndex() != 1;
    const bool keep = m_main.presenter().keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    const std::u16string rule = RecipientSearch::folded(ED_SelectorRule.text());
    const auto test = RecipientSearch::Condition(condition);

    // Without the modifier every box starts as the opposite of the value
    // given to the matching rows; so each row ends as one of the two, and the
    // count is simply the rows left ticked. Detail lines hold no recipient.
    RecipientSearch::RowCells cells(LB_AddrList);
    RecipientSearch::FoldedText text;
    int count = 0;
    LB_AddrList.setCellChecks(0, LB_AddrList.rowCount() - 1, [&](int row) {
        if (!Recipient_IsRow(row))
            return -1;
        cells.read(row, col + 1);
        text.clear();
        text.appendUtf8(cells.cell(col));
        bool ticked = keep ? LB_AddrList.cellCheck(row) : !tick;
        if (RecipientSearch::matches(test, text.view(), rule))
            ticked = tick;
        count += ticked ? 1 : 0;
        return int(ticked);
    });
    gCheckedRecipients = count;
    ST_UserSelected.setText(NumberFormat::grouped(gCheckedRecipients) + QStringLiteral(" destinatari selezionati"));
}

} // namespace qlm
