/*
 * Tests dragging cells between two shown TMyGrid widgets and running grid key commands. The source
 * is filled 3x3 and the target is an empty 3x2 grid. Each test turns a 1-based column and row into
 * a pixel point with center, starts a drag on the source with GridBeginDrag, and then drops on the
 * target or drags over it. It then reads back cell texts, grid size and the current cell. The drag
 * origin is global: GridBeginDrag sets it, GridDragOrigin reads it and platform::resetGlobalState
 * clears it.
 */
#include "Allgemeines/ui/GridDrag.h"

#include "Allgemeines/ui/MyGrid.h"

#include "Allgemeines/GridTestSupport.h"
#include "platform/GlobalState.h"

#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Maps 1-based (column, row) to the model's 0-based index, with row first, and returns the middle
// of that cell on screen. For example, column 2, row 3 becomes index(2, 1).
QPoint center(const TMyGrid& g, int col, int row)
{
    return g.visualRect(g.Model().index(row - 1, col - 1)).center();
}

struct Grids : ::testing::Test {
    void SetUp() override
    {
        gridtest::fillGrid(source.Model(), 3, 3);
        target.SetCols(3);
        target.SetRows(2);
        // Each grid is shown and waited for, so its cells have their on-screen layout before any
        // pixel point is taken from them.
        for (TMyGrid* g : {&source, &target}) {
            g->resize(400, 300);
            g->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(g));
        }
    }
    TMyGrid source;
    TMyGrid target;
};

} // namespace

TEST_F(Grids, UnselectedSourceDropsOnlyTheCellUnderTheDragOrigin)
{
    // Only a current cell is set and no block is selected. The drop therefore takes the cell under
    // the drag origin (2,3), whose text is "c2r3", and not the current cell (1,1).
    TGridSelection current;
    current.CurrentCol = 1;
    current.CurrentRow = 1;
    source.SetSelection(current);
    const QPoint origin = center(source, 2, 3);
    GridBeginDrag(&source, Qt::LeftButton, origin.x(), origin.y());
    EXPECT_EQ(GridDragOrigin(), origin);

    QList<std::pair<int, int>> edits;
    target.Model().OnEndCellEdit = [&](int c, int r) { edits.append({c, r}); };
    const QPoint at = center(target, 3, 2);
    EXPECT_TRUE(GridDropCells(&target, &source, at.x(), at.y()));
    EXPECT_EQ(target.GetCellText(3, 2), QStringLiteral("c2r3"));
    EXPECT_EQ(target.GetCellText(1, 1), QString());
    // OnEndCellEdit fires once, for the single written cell, and the target's current cell moves
    // to it.
    EXPECT_EQ(edits, (QList<std::pair<int, int>>{{3, 2}}));
    EXPECT_EQ(target.CurrentDataCol(), 3);
    EXPECT_EQ(target.CurrentDataRow(), 2);
    // A second drop without a new GridBeginDrag fails, so each drop needs its own drag start.
    EXPECT_FALSE(GridDropCells(&target, &source, at.x(), at.y()));
}

TEST_F(Grids, ResetForgetsTheDragOrigin)
{
    const QPoint origin = center(source, 2, 3);
    GridBeginDrag(&source, Qt::LeftButton, origin.x(), origin.y());
    ASSERT_EQ(GridDragOrigin(), origin);
    platform::resetGlobalState();
    EXPECT_EQ(GridDragOrigin(), QPoint());
}

TEST_F(Grids, SelectedBlockGrowsTheTarget)
{
    // The block covers columns 2 to 3 and rows 1 to 3. Dropping its three rows at target row 2
    // needs rows 2 to 4, so the two-row target grows to 4 rows. Its two columns land in target
    // columns 1 and 2, and column 3 stays empty.
    TGridSelection block = gridtest::blockSelection(2, 1, 3, 3);
    block.CurrentCol = 1;
    source.SetSelection(block);
    const QPoint at = center(target, 1, 2);
    EXPECT_TRUE(GridDropCells(&target, &source, at.x(), at.y()));
    EXPECT_EQ(target.Rows(), 4);
    EXPECT_EQ(target.GetCellText(1, 4), QStringLiteral("c2r3"));
    EXPECT_EQ(target.GetCellText(2, 4), QStringLiteral("c3r3"));
    EXPECT_EQ(target.GetCellText(3, 4), QString());
}

TEST_F(Grids, DragOverAcceptsWritableDataCells)
{
    // A read-only column is refused, and so is a point past the last cell near the bottom-right
    // corner of the 400x300 widget, which yields DataCol 0.
    target.Model().Col(2).ReadOnly = true;
    bool accept = false;
    TDragOverCell cell;
    QPoint p = center(target, 1, 2);
    GridDragOverCell(&target, &source, p.x(), p.y(), accept, cell);
    EXPECT_TRUE(accept);
    EXPECT_EQ(cell.DataCol, 1);
    EXPECT_EQ(cell.DataRow, 2);
    EXPECT_FALSE(cell.ReadOnly);
    p = center(target, 2, 1);
    GridDragOverCell(&target, &source, p.x(), p.y(), accept, cell);
    EXPECT_FALSE(accept);
    EXPECT_TRUE(cell.ReadOnly);
    GridDragOverCell(&target, &source, 390, 290, accept, cell);
    EXPECT_FALSE(accept);
    EXPECT_EQ(cell.DataCol, 0);
}

TEST_F(Grids, NoDragFromCheckCellsOrOtherButtons)
{
    source.Model().Col(1).ControlType = TControlType::ctCheck;
    const QPoint check = center(source, 1, 1);
    const QPoint text = center(source, 2, 1);
    GridBeginDrag(&source, Qt::LeftButton, text.x(), text.y());
    // A press on a check-box column, or with the right button, leaves the origin from the earlier
    // press unchanged.
    GridBeginDrag(&source, Qt::LeftButton, check.x(), check.y());
    EXPECT_EQ(GridDragOrigin(), text);
    GridBeginDrag(&source, Qt::RightButton, center(source, 3, 3).x(), center(source, 3, 3).y());
    EXPECT_EQ(GridDragOrigin(), text);
}

TEST_F(Grids, KeyCommandsThroughTheKeyHandler)
{
    // The handler accepts the event only when GridKeyCommand reports the key as handled.
    source.OnKeyDown = [](TMyGrid* g, QKeyEvent* e) {
        if (GridKeyCommand(g, e->key(), e->modifiers()))
            e->accept();
    };
    source.setFocus();
    TGridSelection sel;
    sel.CurrentCol = 1;
    sel.CurrentRow = 2;
    source.SetSelection(sel);
    // Insert adds an empty row at current row 2 (3 rows become 4), and Ctrl+Delete removes it
    // again. DataRowOf maps the visible row to its data row.
    QTest::keyClick(&source, Qt::Key_Insert);
    EXPECT_EQ(source.Rows(), 4);
    EXPECT_EQ(source.GetCellText(1, source.Model().DataRowOf(2)), QString());
    QTest::keyClick(&source, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(source.Rows(), 3);
    EXPECT_EQ(source.GetCellText(1, source.Model().DataRowOf(2)), QStringLiteral("c1r2"));
    QTest::keyClick(&source, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(source.Selection().SelectedRows, QList<int>{2});
    // A key with no command returns false.
    EXPECT_FALSE(GridKeyCommand(&source, Qt::Key_A, Qt::NoModifier));
}
