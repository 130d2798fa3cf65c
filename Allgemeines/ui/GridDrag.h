#pragma once

#include <QPoint>
#include <Qt>

class QObject;
class TMyGrid;

// Grid routines for the forms' handlers: key commands and dragging cells
// between grids from the mouse-down, drag-over and drop handlers.

// Ctrl+Del deletes the current or the selected rows, Ins inserts a row at
// the current one, Shift+Up/Down select one row; true when the key was one of them.
bool GridKeyCommand(TMyGrid* grid, int key, Qt::KeyboardModifiers shift);

struct TDragOverCell {
    int DataCol = 0;
    int DataRow = 0;
    bool ReadOnly = false;
};

// Remembers the drag origin and lets the grid start dragging after the
// drag threshold; only with the left button, not while the grid edits.
void GridBeginDrag(TMyGrid* grid, Qt::MouseButtons buttons, int x, int y);
void GridDragOverCell(TMyGrid* grid, QObject* source, int x, int y, bool& accept, TDragOverCell& cell);
// Copies the source's selected block (or the cell under the drag origin)
// to the cell under x, y; true when a target cell's text changed.
bool GridDropCells(TMyGrid* target, QObject* source, int x, int y);
// The origin of the last drag (viewport pixels of the source grid).
QPoint GridDragOrigin();
