// The selector pane: which recipients a condition ticks or unticks, the
// modifier that keeps the ticks already set, and what it leaves alone.
#include "support/MainFixture.h"

#include <QSignalSpy>

#include <set>

namespace qlm::test {
namespace {

class RecipientSelectorTest : public DocumentFixture {
protected:
    // Companies of the recipients; a detail line sits under the third.
    const QStringList companies{QStringLiteral("Rossi"), QStringLiteral("rossi & figli"),
                                QStringLiteral("Fratelli Rossi"), QStringLiteral("Verdi"), QStringLiteral("10"),
                                QStringLiteral("9")};
    static constexpr int Detail = 3;

    void SetUp() override
    {
        DocumentFixture::SetUp();
        ListBox &l = doc->LB_AddrList;
        for (int i = 0; i < companies.size(); ++i) {
            const int row = l.addFolder({QString(), QStringLiteral("Nome%1").arg(i), QStringLiteral("Cognome"),
                                         QStringLiteral("r%1@example.org").arg(i)});
            l.setCell(row, Dlg_Mail::ColCompany, companies[i]);
            l.setCell(row, Dlg_Mail::ColStatus, QStringLiteral("Sent"));
            if (i == 2) {
                // Checked, and holding the company where the company is read.
                QStringList detail(Dlg_Mail::AddrListColumns);
                detail[Dlg_Mail::ColFirstName] = companies[i];
                detail[Dlg_Mail::ColCompany] = companies[i];
                detail[Dlg_Mail::ColStatus] = QStringLiteral("LOCKEDFORDELETION");
                l.addRow(detail);
                l.setCellType(Detail, Dlg_Mail::ColSend, ListBox::CellType::Normal);
                l.setCellCheck(Detail, true);
            }
        }
        doc->Activate(); // builds the field menu
        doc->DocHasChanged = false;
    }

    // Recipient k (0 to 5) is this row of the list.
    static int rowOf(int k) { return k < Detail ? k : k + 1; }

    void tick(std::set<int> recipients)
    {
        for (int k = 0; k < companies.size(); ++k)
            doc->LB_AddrList.setCellCheck(rowOf(k), recipients.count(k) > 0);
    }
    std::set<int> ticked() const
    {
        std::set<int> out;
        for (int k = 0; k < companies.size(); ++k)
            if (doc->LB_AddrList.cellCheck(rowOf(k)))
                out.insert(k);
        return out;
    }
    void select(int type, int field, int condition, const QString &rule, Qt::KeyboardModifiers modifiers = {})
    {
        doc->Popup_SelectorType.setListIndex(type);
        doc->Popup_SelectorName.setListIndex(field);
        doc->Popup_SelectorCondition.setListIndex(condition);
        doc->ED_SelectorRule.setText(rule);
        presenter.modifiers = modifiers;
        doc->Push_Selector.push();
    }
    void expectCount(int count)
    {
        EXPECT_EQ(doc->gCheckedRecipients, count);
        EXPECT_EQ(doc->ST_UserSelected.text(), QStringLiteral("%1 destinatari selezionati").arg(count));
    }

    static constexpr int Company = 2; // the field menu's entry
};

// Each condition against the company, ticking without the modifier: the
// matching recipients end ticked and no other. Letter case never matters,
// and the order is the text's: "10" comes before "9".
TEST_F(RecipientSelectorTest, EachConditionTicksTheRecipientsItMatches)
{
    const struct {
        int condition;
        const char *rule;
        std::set<int> matching;
    } cases[] = {
        {0, "rossi", {0, 1, 2}},       {1, "rossi", {3, 4, 5}},       {2, "ROSSI", {0}},
        {3, "rossi", {1, 2, 3, 4, 5}}, {4, "rossi", {0, 1}},          {5, "Rossi", {0, 2}},
        {5, "grossi", {}},             {6, "rossi", {1, 3}},          {7, "rossi", {2, 4, 5}},
        {8, "rossi", {0, 1, 3}},       {9, "9", {4, 5}},              {6, "10", {1, 2, 3, 5, 0}},
        {0, "", {0, 1, 2, 3, 4, 5}},   {0, "rossi ", {1}}, // the rule as typed, blank and all
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.condition << " " << c.rule);
        tick({3, 4});
        select(0, Company, c.condition, QString::fromUtf8(c.rule));
        EXPECT_EQ(ticked(), c.matching);
        expectCount(int(c.matching.size()));
    }
}

// Type and modifier: "Seleziona" ticks the matches, "Non selezionato"
// unticks them; without Ctrl or Shift every other recipient gets the
// opposite first, with either the ticks already set stay.
TEST_F(RecipientSelectorTest, TheModifierKeepsTheTicksAlreadySet)
{
    const struct {
        int type;
        Qt::KeyboardModifiers modifiers;
        std::set<int> result;
    } cases[] = {
        {0, Qt::NoModifier, {0, 1, 2}},
        {0, Qt::ShiftModifier, {0, 1, 2, 3, 5}},
        {0, Qt::ControlModifier, {0, 1, 2, 3, 5}},
        {0, Qt::AltModifier, {0, 1, 2}},
        {1, Qt::NoModifier, {3, 4, 5}},
        {1, Qt::ShiftModifier, {3, 5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << int(c.modifiers));
        tick({0, 3, 5});
        doc->gCheckedRecipients = 99;
        select(c.type, Company, 0, QStringLiteral("rossi"), c.modifiers);
        EXPECT_EQ(ticked(), c.result);
        expectCount(int(c.result.size()));
    }
}

// The detail line holds the same company and a tick of its own: it is
// never changed and never counted. Nothing but the ticks changes, and a
// view hears of all of them at once.
TEST_F(RecipientSelectorTest, OnlyTheRecipientsTicksChange)
{
    ListBox &l = doc->LB_AddrList;
    l.setListIndex(rowOf(4));
    QSignalSpy cells(&l, &ListBox::cellsChanged);
    QSignalSpy selection(&l, &ListBox::change);
    for (const int type : {1, 0}) {
        tick({});
        cells.clear();
        select(type, Company, 0, QStringLiteral("rossi"));
        EXPECT_TRUE(l.cellCheck(Detail));
        EXPECT_EQ(cells.size(), 1);
    }
    expectCount(3);
    EXPECT_EQ(selection.size(), 0);
    EXPECT_EQ(l.listIndex(), rowOf(4));
    for (int k = 0; k < companies.size(); ++k) {
        EXPECT_EQ(l.cell(rowOf(k), Dlg_Mail::ColStatus), QStringLiteral("Sent"));
        EXPECT_EQ(l.cell(rowOf(k), Dlg_Mail::ColCompany), companies[k]);
    }
    EXPECT_FALSE(doc->DocHasChanged);
}

// The field menu: four fixed fields, then the twenty optional ones under
// their names, each testing its own column.
TEST_F(RecipientSelectorTest, EachFieldTestsItsColumn)
{
    std::array<QString, 21> names;
    for (int k = 1; k <= 20; ++k)
        names[size_t(k)] = QStringLiteral("Campo%1").arg(k);
    doc->Interface_SetTagNames(names);
    doc->Popup_SelectorName.setListIndex(7);
    main->RefreshWindow = true;
    doc->Activate();
    ASSERT_EQ(doc->Popup_SelectorName.listCount(), 24);
    EXPECT_EQ(doc->Popup_SelectorName.text(3), QStringLiteral("E-mail"));
    EXPECT_EQ(doc->Popup_SelectorName.text(4), QStringLiteral("Campo1"));
    EXPECT_EQ(doc->Popup_SelectorName.text(23), QStringLiteral("Campo20"));
    EXPECT_EQ(doc->Popup_SelectorName.listIndex(), 7); // the chosen entry stays

    const struct {
        int entry;
        int column;
    } cases[] = {{0, Dlg_Mail::ColFirstName}, {1, Dlg_Mail::ColSurname}, {2, Dlg_Mail::ColCompany},
                 {3, Dlg_Mail::ColEmail},     {4, Dlg_Mail::ColOpt1},     {23, Dlg_Mail::ColOpt1 + 19}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        doc->LB_AddrList.setCell(rowOf(4), c.column, QStringLiteral("chiave"));
        select(0, c.entry, 2, QStringLiteral("Chiave"));
        EXPECT_EQ(ticked(), std::set<int>{4});
        doc->LB_AddrList.setCell(rowOf(4), c.column, QString());
    }
}

// An empty list leaves nobody ticked whatever the type.
TEST_F(RecipientSelectorTest, AnEmptyListCountsNobody)
{
    doc->LB_AddrList.deleteAllRows();
    for (const int type : {0, 1}) {
        doc->gCheckedRecipients = 5;
        select(type, Company, 0, QStringLiteral("x"));
        expectCount(0);
    }
}

// The triangle shows and hides the pane; the rule takes part in the undo step.
TEST_F(RecipientSelectorTest, PaneAndRuleField)
{
    EXPECT_FALSE(doc->Push_Selector.visible());
    doc->DisclosureTriangle2.setValue(true);
    for (Control *c : std::initializer_list<Control *>{&doc->Popup_SelectorType, &doc->Popup_SelectorName,
                                                       &doc->Popup_SelectorCondition, &doc->ED_SelectorRule,
                                                       &doc->Push_Selector})
        EXPECT_TRUE(c->visible()) << qPrintable(c->name());
    doc->DisclosureTriangle2.setValue(false);
    EXPECT_FALSE(doc->ED_SelectorRule.visible());

    doc->ED_SelectorRule.setText(QStringLiteral("rossi"));
    doc->Interface_Focus(doc->ED_SelectorRule);
    EXPECT_FALSE(doc->Menus.command(QStringLiteral("EditUndo")).enabled);
    doc->ED_SelectorRule.setText(QStringLiteral("verdi"));
    EXPECT_TRUE(doc->Menus.command(QStringLiteral("EditUndo")).enabled);
    doc->Menu_Choose(QStringLiteral("EditUndo"));
    EXPECT_EQ(doc->ED_SelectorRule.text(), QStringLiteral("rossi"));
    doc->ED_SelectorRule.setFocus(false);
    EXPECT_FALSE(doc->Undo_Available);
    EXPECT_FALSE(doc->Menus.command(QStringLiteral("EditUndo")).enabled);
}

} // namespace
} // namespace qlm::test
