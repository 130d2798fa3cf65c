#pragma once

#include "Allgemeines/MyGridModel.h"

#include <QStringList>

// Small grid fixtures shared by the grid tests.
namespace gridtest {

// cols x rows cells, cell (c, r) holding "c<c>r<r>".
inline void fillGrid(TMyGridModel& g, int cols, int rows)
{
    g.SetCols(cols);
    g.SetRows(rows);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            g.SetCellText(c, r, QStringLiteral("c%1r%2").arg(c).arg(r));
}

// The texts of a data column in display order.
inline QStringList columnTexts(const TMyGridModel& g, int col)
{
    QStringList out;
    for (int r = 1; r <= g.Rows(); ++r)
        out << g.GetCellText(col, g.DataRowOf(r));
    return out;
}

// A selected cell block, the current cell at its top left.
inline TGridSelection blockSelection(int left, int top, int right, int bottom)
{
    TGridSelection sel;
    sel.CurrentCol = left;
    sel.CurrentRow = top;
    sel.BlockLeft = left;
    sel.BlockTop = top;
    sel.BlockRight = right;
    sel.BlockBottom = bottom;
    return sel;
}

} // namespace gridtest
