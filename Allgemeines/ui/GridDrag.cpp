/*
 * Connects TMyGrid input events to grid model operations: keyboard commands, starting a drag,
 * accepting a drop over a cell, and dropping a copied block of cell texts. The point where a drag
 * began is kept in one function-static point. It is registered with the platform's global state
 * under a name, with a reset that clears it. GridBeginDrag records that point, and GridDropCells
 * falls back on it when the source grid has no block selected.
 */
#include "Allgemeines/ui/GridDrag.h"

#include "Allgemeines/DebugLog.h"
#include "Allgemeines/GridLib.h"
#include "Allgemeines/ui/MyGrid.h"
#include "platform/GlobalState.h"

#include <QCoreApplication>

namespace {

QPoint& dragOrigin()
{
    static QPoint origin;
    // Registration happens once, on the first call; the reset sets the origin back to a null
    // point.
    static const bool registered = platform::registerGlobalState(QStringLiteral("GridDragOrigin"), [] { origin = QPoint(); });
    Q_UNUSED(registered);
    return origin;
}

} // namespace

bool GridKeyCommand(TMyGrid* grid, int key, Qt::KeyboardModifiers shift)
{
    if (!grid)
        return false;
    if (!IsGridKeyCommand(key, shift))
        return false;
    const TGridSelection after = GridKeyCommand(grid->Model(), grid->Selection(), key, shift);
    grid->SetSelection(after);
    // Handles pending events, such as repaints for the new selection, before returning.
    QCoreApplication::processEvents();
    return true;
}

QPoint GridDragOrigin()
{
    return dragOrigin();
}

void GridBeginDrag(TMyGrid* grid, Qt::MouseButtons buttons, int x, int y)
{
    if (!grid || !(buttons & Qt::LeftButton) || grid->IsBusy())
        return;
    int col = 0, row = 0;
    grid->CellAt(QPoint(x, y), col, row);
    Log(QStringLiteral("BEGINDRAG "), col, row);
    // A press on column 0 or row 0, or on a check cell, starts no drag.
    if (col == 0 || row == 0)
        return;
    const TMyGridModel& m = grid->Model();
    if (m.IsCheckCell(m.DataColOf(col), m.DataRowOf(row)))
        return;
    Log(QStringLiteral("BEGINDRAG"));
    grid->BeginDragAt(QPoint(x, y));
    dragOrigin() = QPoint(x, y);
}

void GridDragOverCell(TMyGrid* grid, QObject*, int x, int y, bool& accept, TDragOverCell& cell)
{
    // The outputs are reset first, so every early return leaves accept false and cell empty.
    accept = false;
    cell = TDragOverCell{};
    int col = 0, row = 0;
    if (!grid || !grid->CellAt(QPoint(x, y), col, row))
        return;
    const TMyGridModel& m = grid->Model();
    cell.DataCol = m.DataColOf(col);
    cell.DataRow = m.DataRowOf(row);
    accept = GridCellAcceptsDrop(m, cell.DataCol, cell.DataRow, cell.ReadOnly);
}

bool GridDropCells(TMyGrid* target, QObject* source, int x, int y)
{
    Log(QStringLiteral("DROP "), source ? QString::fromLatin1(source->metaObject()->className()) : QString());
    auto* grid = qobject_cast<TMyGrid*>(source);
    if (!target || !grid)
        return false;
    const TMyGridModel& src = grid->Model();
    TGridSelection sel = grid->Selection();
    // Without a block selection, only the cell under the recorded drag origin is dropped.
    if (!sel.hasBlock()) {
        int col = 0, row = 0;
        if (!grid->CellAt(dragOrigin(), col, row))
            return false;
        sel.BlockLeft = sel.BlockRight = col;
        sel.BlockTop = sel.BlockBottom = row;
    }
    const QList<QStringList> block = src.BlockTexts(sel.BlockLeft, sel.BlockTop, sel.BlockRight, sel.BlockBottom);
    int col = 0, row = 0;
    if (!target->CellAt(QPoint(x, y), col, row))
        return false;
    const bool changed = target->Model().DropBlock(block, col, row);
    const TMyGridModel& m = target->Model();
    // The current cell moves to the lower right of the dropped block, clamped to the grid: 3 rows
    // dropped at row 8 of a 9-row grid give min(10, 9) = 9.
    const int lastRow = std::min(row + int(block.size()) - 1, m.Rows());
    const int lastCol = std::min(col + int(block.front().size()) - 1, m.Cols());
    target->SetCurrentDataCell(m.DataColOf(lastCol), m.DataRowOf(lastRow));
    return changed;
}
