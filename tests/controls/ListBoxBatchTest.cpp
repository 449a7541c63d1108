/*
 * Tests ListBox's scoped Batch and removeMarkedRows. While any Batch is alive, nested ones
 * included, cellsChanged and change are held back, and when the outermost one ends it raises at
 * most one of each. removeMarkedRows drops the rows whose mark is non-zero under one modelReset,
 * and selection, check and cell type move with the rows that stay.
 */
#include "controls/ListBox.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qlm {
namespace {

QStringList column1(const ListBox &l)
{
    QStringList t;
    for (int r = 0; r < l.rowCount(); ++r)
        t << l.cell(r, 1);
    return t;
}

TEST(ListBoxBatch, HoldsBackSignalsUntilTheOutermostEnds)
{
    ListBox l;
    l.setColumnCount(3);
    l.setSelectionMode(ListBox::SelectionMode::Multiple);
    for (int r = 0; r < 6; ++r)
        l.addRow({QString(), QString::number(r)});
    QSignalSpy cells(&l, &ListBox::cellsChanged);
    QSignalSpy change(&l, &ListBox::change);
    {
        ListBox::Batch outer(l);
        {
            ListBox::Batch inner(l);
            l.setCell(4, 2, "x");
            l.setSelected(1, true);
        }
        l.setRowPicture(2, 3);
        l.setSelected(3, true);
        EXPECT_EQ(cells.count(), 0);
        EXPECT_EQ(change.count(), 0);
    }
    ASSERT_EQ(cells.count(), 1);
    // The arguments are 2 and 4, the first and last rows touched inside the batch.
    EXPECT_EQ(cells.at(0), (QList<QVariant>{2, 4}));
    EXPECT_EQ(change.count(), 1);
    EXPECT_EQ(l.selCount(), 2);

    // Nothing touched, nothing raised.
    { ListBox::Batch idle(l); }
    EXPECT_EQ(cells.count(), 1);
    EXPECT_EQ(change.count(), 1);
}

TEST(ListBoxBatch, RemovesMarkedRowsKeepingTheRestInOrder)
{
    ListBox l;
    l.setColumnCount(3);
    l.setSelectionMode(ListBox::SelectionMode::Multiple);
    for (int r = 0; r < 6; ++r)
        l.addRow({QString(), QString::number(r)});
    l.setCellType(4, 0, ListBox::CellType::Normal);
    l.setCellCheck(5, true);
    l.setSelected(1, true);
    l.setSelected(4, true);
    QSignalSpy reset(&l, &ListBox::modelReset);
    QSignalSpy change(&l, &ListBox::change);

    // Marks {0,1,0,1} remove rows 1 and 3, rows 4 and 5 have no mark and stay, and the result
    // counts the rows removed.
    EXPECT_EQ(l.removeMarkedRows({0, 1, 0, 1}), 2); // rows past the marks stay
    EXPECT_EQ(column1(l), QStringList({"0", "2", "4", "5"}));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(change.count(), 1); // a selected row went
    EXPECT_EQ(l.selCount(), 1);
    EXPECT_TRUE(l.selected(2));
    // Old row 4, selected and typed Normal, is now row 2; old row 5 and its check are now row 3.
    EXPECT_EQ(l.cellType(2, 0), ListBox::CellType::Normal);
    EXPECT_EQ(l.cellType(3, 0), ListBox::CellType::Default);
    EXPECT_TRUE(l.cellCheck(3));

    // With no non-zero mark nothing is removed and no reset is raised.
    EXPECT_EQ(l.removeMarkedRows({0, 0, 0, 0}), 0);
    EXPECT_EQ(reset.count(), 1);
}

} // namespace
} // namespace qlm
