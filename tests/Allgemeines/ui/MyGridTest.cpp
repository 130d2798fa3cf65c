/*
 * Exercises TMyGrid, a table view whose API addresses cells 1-based as (column, row) over a model
 * that can show data rows and columns in another display order. The tests cover its popup menu,
 * selection mapping, clipboard, row insertion, drag and drop, editing, column moves, change hooks,
 * painting and row heights. Small helpers fill the model with texts "c<col>r<row>", read a column
 * back and select whole rows. Tests that click or paint show the widget and wait until it is
 * exposed before sending input. Hooks such as OnPopup or OnDragOver are plain callables that the
 * tests set to count calls or to steer results.
 */
#include "Allgemeines/ui/MyGrid.h"

#include "Allgemeines/GridLib.h"
#include "Allgemeines/GridTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPainter>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Each cell gets the text "c<col>r<row>", so an expectation such as "c1r3" names the data cell a
// value came from.
void fill(TMyGrid& g, int cols, int rows)
{
    gridtest::fillGrid(g.Model(), cols, rows);
}

QStringList column(const TMyGrid& g, int col)
{
    return gridtest::columnTexts(g.Model(), col);
}

// The current cell sits in display column 1 of the given display row. An empty list marks no whole
// rows, so commands act on the current row alone.
void selectRows(TMyGrid& g, const QList<int>& rows, int current)
{
    TGridSelection sel;
    sel.CurrentCol = 1;
    sel.CurrentRow = current;
    sel.SelectedRows = rows;
    g.SetSelection(sel);
}

// Converts the 1-based display coordinates of the grid API to the 0-based model index Qt uses, so
// (1, 2) becomes index(1, 0). It returns the centre of that cell in viewport coordinates.
QPoint cellCenter(const TMyGrid& g, int displayCol, int displayRow)
{
    return g.visualRect(g.Model().index(displayRow - 1, displayCol - 1)).center();
}

} // namespace

TEST(MyGrid, PopupCaptionsAndShortcuts)
{
    TMyGrid g;
    ASSERT_NE(g.PopupMenu(), nullptr);
    QStringList captions;
    QStringList keys;
    for (QAction* a : g.PopupMenu()->actions()) {
        captions << a->text();
        // PortableText makes the key names independent of the platform's spelling, so "Alt+Del"
        // compares the same on every system.
        keys << a->shortcut().toString(QKeySequence::PortableText);
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Ausschneiden"), QStringLiteral("Kopieren"),
                                     QStringLiteral("Einfügen"), QStringLiteral("Leerzeile einfügen"),
                                     QStringLiteral("Zeile duplizieren")}));
    EXPECT_EQ(keys, (QStringList{QStringLiteral("Alt+Del"), QStringLiteral("Ctrl+Ins"), QStringLiteral("Shift+Ins"),
                                 QStringLiteral("Alt+Ins"), QStringLiteral("Ctrl+Shift+Ins")}));
    // With opSelectLine alone the grid has no popup; going back to the default options builds the
    // popup again.
    g.SetOptions(opSelectLine);
    EXPECT_EQ(g.PopupMenu(), nullptr);
    g.SetOptions(DefaultMyGridOptions);
    EXPECT_NE(g.PopupMenu(), nullptr);
}

TEST(MyGrid, DeleteItemCaptionFollowsSelection)
{
    TMyGrid g;
    fill(g, 2, 5);
    int popups = 0;
    // The count of three at the end matches the three PreparePopup calls.
    g.OnPopup = [&](TMyGrid*) { ++popups; };
    // The delete entry is the first action. Its caption and what it deletes depend on the
    // selection at the last PreparePopup.
    QAction* del = g.PopupMenu()->actions().front();

    // With no marked rows the action deletes current row 3, so c1r3 drops out of the five rows.
    selectRows(g, {}, 3);
    g.PreparePopup();
    EXPECT_EQ(del->text(), QStringLiteral("Zeile löschen"));
    del->trigger();
    EXPECT_EQ(column(g, 1), (QStringList{QStringLiteral("c1r1"), QStringLiteral("c1r2"), QStringLiteral("c1r4"),
                                        QStringLiteral("c1r5")}));

    // The remaining rows are c1r1, c1r2, c1r4 and c1r5, so display rows 2 and 4 hold c1r2 and
    // c1r5. Both go, which leaves two rows.
    selectRows(g, {2, 4}, 2);
    g.PreparePopup();
    EXPECT_EQ(del->text(), QStringLiteral("Markierte Zeilen löschen"));
    del->trigger();
    EXPECT_EQ(column(g, 1), (QStringList{QStringLiteral("c1r1"), QStringLiteral("c1r4")}));

    // A block of cells is only emptied: the row count stays 2 while cells (1,1) and (2,1) become
    // empty.
    g.SetSelection(gridtest::blockSelection(1, 1, 2, 1));
    g.PreparePopup();
    EXPECT_EQ(del->text(), QStringLiteral("Markierte Zellen löschen"));
    del->trigger();
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.GetCellText(1, 1), QString());
    EXPECT_EQ(g.GetCellText(2, 1), QString());
    EXPECT_EQ(popups, 3);
}

TEST(MyGrid, SelectionMapsBlocksRowsAndCurrentCell)
{
    TMyGrid g;
    fill(g, 3, 4);
    // Model index (1, 2) is row 2, column 3 in the 1-based selection. A lone current cell is no
    // block, and the selection text is just that cell.
    g.selectionModel()->setCurrentIndex(g.Model().index(1, 2), QItemSelectionModel::ClearAndSelect);
    TGridSelection sel = g.Selection();
    EXPECT_EQ(sel.CurrentCol, 3);
    EXPECT_EQ(sel.CurrentRow, 2);
    EXPECT_FALSE(sel.hasBlock());
    EXPECT_TRUE(sel.SelectedRows.isEmpty());
    EXPECT_EQ(g.GetSelectionText(), QStringLiteral("c3r2"));

    // Model rows 1-2 and columns 0-1 become block left 1, top 2, right 2, bottom 3. In the
    // selection text a tab ends each cell and a CR ends each row.
    g.selectionModel()->select(QItemSelection(g.Model().index(1, 0), g.Model().index(2, 1)),
                               QItemSelectionModel::ClearAndSelect);
    sel = g.Selection();
    EXPECT_EQ((QList<int>{sel.BlockLeft, sel.BlockTop, sel.BlockRight, sel.BlockBottom}), (QList<int>{1, 2, 2, 3}));
    EXPECT_EQ(g.GetSelectionText(), QStringLiteral("c1r2\tc2r2\t\rc1r3\tc2r3\t\r"));

    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    QHeaderView* rows = g.verticalHeader();
    // Clicking the heading of model row 3 marks display row 4 as a whole row and clears the block.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      QPoint(rows->width() / 2, rows->sectionViewportPosition(3) + rows->sectionSize(3) / 2));
    sel = g.Selection();
    EXPECT_FALSE(sel.hasBlock());
    EXPECT_EQ(sel.SelectedRows, QList<int>{4});
}

TEST(MyGrid, ClipboardCopyAndPasteWithEvents)
{
    TMyGrid g;
    fill(g, 2, 3);
    // The copy hook may rewrite the text before it reaches the clipboard; here it prefixes "X".
    // The clipboard form ends each row with CR LF.
    g.OnCopyToClipboard = [](TMyGrid*, QString& data) { data = QStringLiteral("X") + data; };
    selectRows(g, {1}, 1);
    g.CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Xc1r1\tc2r1\t\r\n"));

    // The paste hook strips the "X" again. The copied row is inserted before current row 3, which
    // pushes c1r3 down to row 4.
    g.OnPasteFromClipboard = [](TMyGrid*, QString& data) { data.remove(0, 1); };
    selectRows(g, {}, 3);
    g.PasteFromClipboard();
    EXPECT_EQ(column(g, 1), (QStringList{QStringLiteral("c1r1"), QStringLiteral("c1r2"), QStringLiteral("c1r1"),
                                        QStringLiteral("c1r3")}));

    // A hook that empties the data leaves the grid as it was, still with four rows.
    g.OnPasteFromClipboard = [](TMyGrid*, QString& data) { data.clear(); };
    g.PasteFromClipboard();
    EXPECT_EQ(g.Rows(), 4);
}

TEST(MyGrid, InsertAndDuplicate)
{
    TMyGrid g;
    fill(g, 2, 2);
    g.DuplicateRow(); // no current row
    EXPECT_EQ(g.Rows(), 2);
    selectRows(g, {}, 2);
    // The current row 2 is copied, and the copy goes in right after it.
    g.DuplicateRow();
    EXPECT_EQ(column(g, 2), (QStringList{QStringLiteral("c2r1"), QStringLiteral("c2r2"), QStringLiteral("c2r2")}));
    int duplicates = 0;
    // Once OnDuplicate is set, DuplicateRow calls the hook and adds no row itself.
    g.OnDuplicate = [&](TMyGrid*) { ++duplicates; };
    g.DuplicateRow();
    EXPECT_EQ(duplicates, 1);
    EXPECT_EQ(g.Rows(), 3);
    // Inserting at position 5 in a three-row grid throws out_of_range and adds nothing. Screen
    // updates stay enabled after the exception.
    EXPECT_THROW(g.InsertRowAt(5), std::out_of_range);
    EXPECT_EQ(g.Rows(), 3);
    EXPECT_TRUE(g.updatesEnabled());
    selectRows(g, {}, 1);
    // The empty row goes before current row 1, so every row below moves down by one.
    g.InsertEmptyRow();
    EXPECT_EQ(column(g, 1), (QStringList{QString(), QStringLiteral("c1r1"), QStringLiteral("c1r2"),
                                        QStringLiteral("c1r2")}));
}

TEST(MyGrid, DropFromAnotherGridAndAnEditField)
{
    TMyGrid source;
    fill(source, 2, 3);
    TMyGrid target;
    target.resize(400, 300);
    // The target starts with two empty rows and a length mask on column 1, so dropped numbers in
    // that column are reformatted.
    target.SetCols(2);
    target.SetRows(2);
    target.Model().Col(1).MaskName = QStringLiteral("%0.3f m");
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));

    source.SetCellText(1, 1, QStringLiteral("1"));
    source.SetCellText(1, 2, QStringLiteral("2,5"));
    source.SetCellText(1, 3, QStringLiteral("3"));
    source.SetSelection(gridtest::blockSelection(1, 1, 2, 3));
    // The 2×3 source block lands with its top-left at display cell (1,2), so target rows 2-4
    // receive it and the grid grows from 2 to 4 rows. In the masked column "2,5" becomes "2,500
    // m".
    target.DropCells(&source, cellCenter(target, 1, 2));
    EXPECT_EQ(target.Rows(), 4);
    EXPECT_EQ(column(target, 1), (QStringList{QString(), QStringLiteral("1,000 m"), QStringLiteral("2,500 m"),
                                             QStringLiteral("3,000 m")}));
    EXPECT_EQ(column(target, 2), (QStringList{QString(), QStringLiteral("c2r1"), QStringLiteral("c2r2"),
                                             QStringLiteral("c2r3")}));

    QLineEdit edit;
    edit.setText(QStringLiteral("7 Stück"));
    // The whole text of a line edit is one value. The mask keeps its number 7 and writes "7,000
    // m", dropping the word after it.
    target.DropCells(&edit, cellCenter(target, 1, 1));
    EXPECT_EQ(target.GetCellText(1, 1), QStringLiteral("7,000 m"));

    // Multi-line edits drag from their viewport.
    QTextEdit memo;
    memo.setPlainText(QStringLiteral("4,25"));
    target.DropCells(memo.viewport(), cellCenter(target, 1, 1));
    EXPECT_EQ(target.GetCellText(1, 1), QStringLiteral("4,250 m"));
    QPlainTextEdit plain;
    plain.setPlainText(QStringLiteral("Text"));
    // Column 2 has no mask, so the plain text arrives unchanged.
    target.DropCells(plain.viewport(), cellCenter(target, 2, 1));
    EXPECT_EQ(target.GetCellText(2, 1), QStringLiteral("Text"));

    // Without a selected block only the current cell goes.
    TGridSelection single;
    single.CurrentCol = 2;
    single.CurrentRow = 3;
    source.SetSelection(single);
    // Source cell (2,3) goes to target cell (2,1), and the target keeps its four rows.
    target.DropCells(&source, cellCenter(target, 2, 1));
    EXPECT_EQ(target.GetCellText(2, 1), QStringLiteral("c2r3"));
    EXPECT_EQ(target.Rows(), 4);
}

// Rows chosen at the row headings stay rows when the popup is opened by a
// right click on them: they used to turn into a block of cells, so that
// "Markierte Zellen löschen" emptied them and rows could not be copied.
TEST(MyGrid, ARightClickOnSelectedRowsKeepsThemRows)
{
    TMyGrid g;
    fill(g, 3, 4);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    QHeaderView* kopf = g.verticalHeader();
    // Centre of the heading of 1-based row r, converted to the header's 0-based section.
    const auto zeile = [&](int r) {
        return QPoint(kopf->width() / 2, kopf->sectionViewportPosition(r - 1) + kopf->sectionSize(r - 1) / 2);
    };
    QTest::mouseClick(kopf->viewport(), Qt::LeftButton, {}, zeile(2));
    // Shift-click extends the row selection from row 2 to row 3.
    QTest::mouseClick(kopf->viewport(), Qt::LeftButton, Qt::ShiftModifier, zeile(3));
    ASSERT_EQ(g.Selection().SelectedRows, (QList<int>{2, 3}));
    // Cell (2,3) lies inside the marked rows, so the right click keeps them as rows. The delete
    // entry then refers to marked rows, not to cells.
    QTest::mouseClick(g.viewport(), Qt::RightButton, {}, cellCenter(g, 2, 3));
    EXPECT_EQ(g.Selection().SelectedRows, (QList<int>{2, 3}));
    EXPECT_FALSE(g.Selection().hasBlock());
    g.PreparePopup();
    EXPECT_EQ(g.PopupMenu()->actions().front()->text(), QStringLiteral("Markierte Zeilen löschen"));

    // Outside the selection a right click chooses the cell under it.
    QTest::mouseClick(g.viewport(), Qt::RightButton, {}, cellCenter(g, 1, 1));
    EXPECT_TRUE(g.Selection().SelectedRows.isEmpty());
    EXPECT_EQ(g.Selection().CurrentRow, 1);
    g.PreparePopup();
    EXPECT_EQ(g.PopupMenu()->actions().front()->text(), QStringLiteral("Zeile löschen"));
}

TEST(MyGrid, ShiftArrowsSelectWholeRows)
{
    TMyGrid g;
    fill(g, 2, 4);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    selectRows(g, {}, 3);
    // From current row 3 with no marked rows, each Shift+Up is expected to leave exactly one whole
    // row marked: first row 3, then row 2, and the current row follows.
    QTest::keyClick(&g, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(g.Selection().SelectedRows, QList<int>{3});
    QTest::keyClick(&g, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(g.Selection().SelectedRows, QList<int>{2});
    EXPECT_EQ(g.Selection().CurrentRow, 2);
}

TEST(MyGrid, ColumnWidthsFollowTheModelAndScale)
{
    TMyGrid g;
    g.SetCols(2);
    g.Model().Col(1).Width = 90;
    // A width set on the model reaches the view only after NotifyHeaderChanged.
    g.Model().NotifyHeaderChanged();
    EXPECT_EQ(g.columnWidth(0), 90);
    // A width set on the view is written back to the model; view column 1 is model column 2.
    g.setColumnWidth(1, 70);
    EXPECT_EQ(g.Model().Col(2).Width, 70);
    // ChangeScale(2, 1) doubles both widths: 90 becomes 180 and 70 becomes 140.
    g.ChangeScale(2, 1);
    EXPECT_EQ(g.columnWidth(0), 180);
    EXPECT_EQ(g.columnWidth(1), 140);
}

TEST(MyGrid, TypedCellIsReformattedAfterEditing)
{
    TMyGrid g;
    g.SetCols(2);
    g.SetRows(1);
    g.Model().Col(1).MaskName = QStringLiteral("%0.3f m");
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    g.setCurrentIndex(g.Model().index(0, 0));
    g.edit(g.currentIndex());
    // The text editor is a QLineEdit created inside the viewport.
    auto* editor = g.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("7 Stück"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor commits through a queued call
    // The mask "%0.3f m" formats the number read from "7 Stück" as "7,000 m", and GetCellFloat
    // reads 7 back.
    EXPECT_EQ(g.GetCellText(1, 1), QStringLiteral("7,000 m"));
    EXPECT_DOUBLE_EQ(g.GetCellFloat(1, 1), 7);
}

TEST(MyGrid, UserColumnMovesGoToTheModel)
{
    TMyGrid g;
    fill(g, 3, 2);
    g.Model().Col(1).Heading = QStringLiteral("Menge");
    QList<std::pair<int, int>> moved;
    g.OnColMoved = [&](TMyGrid*, int dataCol, int displayCol) { moved.append({dataCol, displayCol}); };
    // Dragging header section 0 to position 2 reports data column 1 as now shown in display column
    // 3.
    g.horizontalHeader()->moveSection(0, 2);
    EXPECT_EQ(moved, (QList<std::pair<int, int>>{{1, 3}}));
    EXPECT_EQ(g.Model().DisplayColOf(1), 3);
    // The header's own order stays the identity, because the move is kept in the model. Model
    // column 2 now serves the "Menge" heading and the cells of data column 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(g.horizontalHeader()->visualIndex(i), i);
    EXPECT_EQ(g.Model().headerData(2, Qt::Horizontal).toString(), QStringLiteral("Menge"));
    EXPECT_EQ(g.Model().data(g.Model().index(0, 2)).toString(), QStringLiteral("c1r1"));
}

TEST(MyGrid, CellAndRowChangeEvents)
{
    TMyGrid g;
    fill(g, 2, 3);
    QStringList seen;
    g.OnCellChanged = [&](TMyGrid*, int oc, int orow, int nc, int nr) {
        seen << QStringLiteral("cell %1,%2>%3,%4").arg(oc).arg(orow).arg(nc).arg(nr);
    };
    g.OnRowChanged = [&](TMyGrid*, int o, int n) { seen << QStringLiteral("row %1>%2").arg(o).arg(n); };
    // With no current cell before, the old position is reported as 0,0 and row 0. A change of
    // column alone fires only the cell hook. A change of row fires the cell hook first and then
    // the row hook.
    g.setCurrentIndex(g.Model().index(0, 0));
    g.setCurrentIndex(g.Model().index(0, 1));
    g.setCurrentIndex(g.Model().index(2, 1));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("cell 0,0>1,1"), QStringLiteral("row 0>1"),
                                 QStringLiteral("cell 1,1>2,1"), QStringLiteral("cell 2,1>2,3"),
                                 QStringLiteral("row 1>3")}));
}

TEST(MyGrid, RefreshAndFewerRowsKeepTheCurrentCellAndSelection)
{
    TMyGrid g;
    fill(g, 2, 5);
    g.Model().MoveRowToDisplay(5, 1); // display order 5, 1, 2, 3, 4
    // Display row 4 holds data row 3; the current cell is then set in data coordinates.
    selectRows(g, {4}, 4);
    g.SetCurrentDataCell(2, 3);
    // RefreshRows has to keep the current cell and the marked row by data identity, not by display
    // position.
    RefreshRows(g.Model());
    EXPECT_EQ(g.CurrentDataCol(), 2);
    EXPECT_EQ(g.CurrentDataRow(), 3);
    EXPECT_EQ(g.Selection().SelectedRows, QList<int>{4});

    g.SetRows(3); // drops data rows 4 and 5, at display rows 5 and 1
    // Data rows 1-3 remain in order, so data row 3 now sits at display row 3 and the marked row
    // follows it from 4 to 3.
    EXPECT_EQ(column(g, 1), (QStringList{QStringLiteral("c1r1"), QStringLiteral("c1r2"), QStringLiteral("c1r3")}));
    EXPECT_EQ(g.Model().rowCount(), 3);
    EXPECT_EQ(g.CurrentDataCol(), 2);
    EXPECT_EQ(g.CurrentDataRow(), 3);
    EXPECT_EQ(g.Selection().SelectedRows, QList<int>{3});
}

TEST(MyGrid, OnlyTheDragOverEventAcceptsDrops)
{
    TMyGrid g;
    fill(g, 2, 2);
    TMyGrid other;
    QLineEdit edit;
    QObject stranger;
    const QPoint at(5, 5);
    // Without the event no drop is taken, as on a list that shows results.
    EXPECT_FALSE(g.AcceptsDrop(&other, at));
    EXPECT_FALSE(g.AcceptsDrop(&edit, at));

    QList<bool> offered;
    bool answer = true;
    // The hook gets the grid's own verdict in accept: true for another grid or an edit field,
    // false for a plain object. Here the hook keeps that verdict and adds its own answer.
    g.OnDragOver = [&](TMyGrid*, QObject*, const QPoint&, bool& accept) {
        offered << accept;
        accept = accept && answer;
    };
    EXPECT_TRUE(g.AcceptsDrop(&other, at));
    EXPECT_TRUE(g.AcceptsDrop(&edit, at));
    EXPECT_FALSE(g.AcceptsDrop(&stranger, at));
    EXPECT_EQ(offered, (QList<bool>{true, true, false}));
    answer = false;
    EXPECT_FALSE(g.AcceptsDrop(&other, at));
    answer = true;
    // Without opDragDrop no drop is accepted, even though the hook would agree.
    g.SetOptions(DefaultMyGridOptions & ~opDragDrop);
    EXPECT_FALSE(g.AcceptsDrop(&other, at));
}

TEST(MyGrid, RowHeightsAreMeasuredWithTheGridFont)
{
    TMyGrid g;
    g.SetCols(1);
    g.SetRows(1);
    g.Model().Col(1).Width = 300;
    // The tiny default height shows that the measured height comes from the font and not from the
    // default.
    g.Model().DefaultRowHeight = 4;
    g.SetCellText(1, 1, QStringLiteral("Text"));
    QFont small = g.font();
    small.setPixelSize(10);
    g.setFont(small);
    const int smallHeight = CalcRowHeight(g.Model(), 1);
    QFont big = small;
    big.setPixelSize(40);
    // Setting the widget font also sets the model's CanvasFont, which CalcRowHeight uses for
    // measuring.
    g.setFont(big);
    EXPECT_EQ(g.Model().CanvasFont.pixelSize(), 40);
    const int bigHeight = CalcRowHeight(g.Model(), 1);
    EXPECT_GT(smallHeight, 4);
    EXPECT_GE(bigHeight, 40);
    EXPECT_GT(bigHeight, smallHeight);
}

TEST(MyGrid, RowHeightsFollowTheModel)
{
    TMyGrid g;
    fill(g, 1, 3);
    // Model row heights use 1-based data rows, so data row 2 is view row 1.
    g.Model().SetRowHeight(2, 60);
    EXPECT_EQ(g.rowHeight(1), 60);
    EXPECT_EQ(g.rowHeight(0), g.Model().DefaultRowHeight);
    g.Model().SetRowHeight(2, g.Model().DefaultRowHeight);
    EXPECT_EQ(g.rowHeight(1), g.Model().DefaultRowHeight);
}

// The drag handlers of the grid, called as the window system calls them.
struct DropProbe : TMyGrid {
    using TMyGrid::dragMoveEvent;
    using TMyGrid::dropEvent;
};

TEST(MyGrid, DropsCopyAndLeaveTheSourceAlone)
{
    DropProbe g;
    fill(g, 2, 2);
    // The hook accepts everything, so the test sees only how the grid itself sets the action.
    g.OnDragOver = [](TMyGrid*, QObject*, const QPoint&, bool& accept) { accept = true; };
    int drops = 0;
    g.OnDragDrop = [&](TMyGrid*, QObject*, const QPoint&) { ++drops; };
    QMimeData mime;
    mime.setText(QStringLiteral("x"));
    const QPoint at = cellCenter(g, 1, 1);
    // Shift proposes moving, which makes an edit field cut the dragged text.
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(move.proposedAction(), Qt::MoveAction);
    g.dragMoveEvent(&move);
    EXPECT_TRUE(move.isAccepted());
    // Although Shift proposed MoveAction, the grid answers CopyAction, so the drag source keeps
    // its data.
    EXPECT_EQ(move.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::ShiftModifier);
    g.dropEvent(&drop);
    EXPECT_TRUE(drop.isAccepted());
    // The drop is accepted as a copy, and the drop hook runs once.
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_EQ(drops, 1);
}

TEST(MyGrid, RowColoursAndThePaintHookDrawTheCells)
{
    TMyGrid g;
    fill(g, 2, 3);
    g.resize(300, 200);
    // Colours are stored per data row. An unset row returns an invalid colour, and its cells give
    // no BackgroundRole value.
    g.Model().SetRowColor(2, QColor(0xF0, 0xFF, 0xF0));
    EXPECT_EQ(g.Model().RowColor(2), QColor(0xF0, 0xFF, 0xF0));
    EXPECT_FALSE(g.Model().RowColor(1).isValid());
    EXPECT_EQ(g.Model().data(g.Model().cellIndex(1, 2), Qt::BackgroundRole).value<QColor>(), QColor(0xF0, 0xFF, 0xF0));
    EXPECT_FALSE(g.Model().data(g.Model().cellIndex(1, 1), Qt::BackgroundRole).isValid());
    // A moved row keeps its colour.
    g.Model().MoveRowToDisplay(2, 1);
    EXPECT_EQ(g.Model().data(g.Model().index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(0xF0, 0xFF, 0xF0));

    QList<QPair<int, int>> gemalt;
    // Returning true tells the grid the hook has painted the cell; false leaves the cell to the
    // grid's own drawing. Cells of both columns reach the hook.
    g.OnPaintCell = [&](TMyGrid*, QPainter& p, const QRect& rect, int dataCol, int dataRow) {
        gemalt.append({dataCol, dataRow});
        if (dataCol != 2)
            return false;
        p.fillRect(rect, Qt::red);
        return true;
    };
    // grab renders the widget into an image, which runs the paint code although the window was
    // never shown.
    const QImage bild = g.grab().toImage();
    EXPECT_TRUE(gemalt.contains(QPair<int, int>(2, 3)));
    EXPECT_TRUE(gemalt.contains(QPair<int, int>(1, 3)));
    // cellCenter gives viewport coordinates. Mapping them to the grid matches the grabbed image,
    // which covers the whole widget with its headers.
    const QPoint mitte = g.viewport()->mapTo(&g, cellCenter(g, 2, 3));
    EXPECT_EQ(bild.pixelColor(mitte), QColor(Qt::red));
    const QPoint links = g.viewport()->mapTo(&g, cellCenter(g, 1, 3));
    EXPECT_NE(bild.pixelColor(links), QColor(Qt::red));
}

TEST(MyGrid, DropDownCellsOfferTheHooksList)
{
    TMyGrid g;
    fill(g, 2, 2);
    g.Model().Col(2).DropDown = true;
    int geoeffnet = 0;
    // The hook is asked for the list when the popup opens, with the data column and row of the
    // edited cell, and fills items.
    g.OnComboDropDown = [&](TMyGrid*, int dataCol, int dataRow, QStringList& items) {
        ++geoeffnet;
        EXPECT_EQ(dataCol, 2);
        EXPECT_EQ(dataRow, 1);
        items = {QStringLiteral("gehobelt"), QStringLiteral("gefast")};
    };
    g.show();
    g.setCurrentIndex(g.Model().index(0, 1));
    g.edit(g.currentIndex());
    // Column 2 is a drop-down column, so its editor is an editable QComboBox that starts with the
    // cell's text.
    auto* combo = g.findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->currentText(), g.GetCellText(2, 1));
    combo->showPopup();
    EXPECT_EQ(geoeffnet, 1);
    ASSERT_EQ(combo->count(), 2);
    combo->hidePopup();
    // Choosing the second entry and pressing Return commits "gefast". The commit arrives through
    // the event loop, hence the processEvents call.
    combo->setCurrentIndex(1);
    QTest::keyClick(combo, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(g.GetCellText(2, 1), QStringLiteral("gefast"));
    // Other columns keep the text editor.
    g.setCurrentIndex(g.Model().index(0, 0));
    g.edit(g.currentIndex());
    auto* editor = g.indexWidget(g.currentIndex());
    EXPECT_NE(qobject_cast<QLineEdit*>(editor), nullptr);
    EXPECT_EQ(qobject_cast<QComboBox*>(editor), nullptr);
}

TEST(MyGrid, EditInsertModeAddsARowPastTheEnd)
{
    struct Fall {
        const char* name;
        bool editInsert;
        bool letzteGefuellt;
        Qt::Key key;
        int startCol;
        int rowsAfter;
    };
    // A row is added only when the mode is on, the last row holds something and the key leaves
    // that row: Down from anywhere, or Tab or Return from the last column 3. Row 1 always holds
    // "a", so cell (2,2) alone decides whether the last row counts as filled.
    const Fall faelle[] = {
        {"Down on a filled last row", true, true, Qt::Key_Down, 1, 3},
        {"Tab in the last column", true, true, Qt::Key_Tab, 3, 3},
        {"Return in the last column", true, true, Qt::Key_Return, 3, 3},
        {"Tab inside the row", true, true, Qt::Key_Tab, 1, 2},
        {"Down on an empty last row", true, false, Qt::Key_Down, 1, 2},
        {"Tab at the end of an empty last row", true, false, Qt::Key_Tab, 3, 2},
        {"Down without the mode", false, true, Qt::Key_Down, 1, 2},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        TMyGrid g;
        g.Model().SetCols(3);
        g.SetEditInsert(f.editInsert);
        // Turning the mode on gives an empty grid its first row; without the mode the grid has
        // none.
        EXPECT_EQ(g.Rows(), f.editInsert ? 1 : 0);
        g.SetRows(2);
        g.SetCellText(1, 1, QStringLiteral("a"));
        if (f.letzteGefuellt)
            g.SetCellText(2, 2, QStringLiteral("b"));
        g.show();
        // Key events go to the focused widget of the active window, so both are set before the key
        // is sent.
        QApplication::setActiveWindow(&g);
        g.setFocus();
        g.SetCurrentDataCell(f.startCol, 2);
        QTest::keyClick(&g, f.key);
        EXPECT_EQ(g.Rows(), f.rowsAfter);
        if (f.rowsAfter == 3) {
            // The added row becomes the current row.
            EXPECT_EQ(g.Selection().CurrentRow, 3);
        }
    }

    // An emptied grid offers its row again when the user comes back to it.
    TMyGrid g;
    g.Model().SetCols(2);
    g.SetEditInsert(true);
    // SetRows(0) removes the offered row; the following Down key brings it back.
    g.SetRows(0);
    g.show();
    QApplication::setActiveWindow(&g);
    g.setFocus();
    QTest::keyClick(&g, Qt::Key_Down);
    EXPECT_EQ(g.Rows(), 1);
}
