/*
 * Helpers for a data grid that work only through the TMyGridModel interface and a TGridSelection
 * value, so they hold no state of their own. The key helpers take the selection in and return the
 * one the grid should show afterwards. The sort helpers cycle each column's sort picture and turn
 * the pictures into an ORDER BY clause. The text helpers write the grid to, and read it back from,
 * separator-delimited text, and the layout pair stores and restores each column's position, width
 * and heading as triplets ended by sep.
 */
#include "Allgemeines/GridLib.h"

#include "Allgemeines/Lib.h"

#include <QFontMetrics>
#include <QRect>

#include <algorithm>
#include <utility>
#include <vector>

// The row moves only when some row is already selected. It is then clamped, and an empty grid
// gives row 0 with nothing selected. Example: 10 rows, current row 10, Shift+Down with a selection
// gives 11, clamped to 10.
TGridSelection ShiftArrowSelection(const TMyGridModel& grid, const TGridSelection& sel, bool up)
{
    TGridSelection out = sel;
    int row = sel.CurrentRow;
    if (!sel.SelectedRows.isEmpty())
        row += up ? -1 : 1;
    row = std::clamp(row, grid.Rows() > 0 ? 1 : 0, grid.Rows());
    out.CurrentRow = row;
    out.BlockLeft = out.BlockTop = out.BlockRight = out.BlockBottom = 0;
    out.SelectedRows.clear();
    if (row > 0)
        out.SelectedRows.append(row);
    return out;
}

bool IsGridKeyCommand(int key, Qt::KeyboardModifiers shift)
{
    // Only Shift, Ctrl and Alt count; other modifier bits are masked out before the exact
    // comparisons below.
    const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return (key == Qt::Key_Delete && mods == Qt::ControlModifier) || (key == Qt::Key_Insert && mods == Qt::NoModifier)
           || ((key == Qt::Key_Up || key == Qt::Key_Down) && mods == Qt::ShiftModifier);
}

TGridSelection GridKeyCommand(TMyGridModel& grid, const TGridSelection& sel, int key,
                              Qt::KeyboardModifiers shift)
{
    // The modifiers are masked the same way as in IsGridKeyCommand, so both agree on which keys
    // are handled.
    const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    TGridSelection out = sel;
    if (key == Qt::Key_Delete && mods == Qt::ControlModifier) {
        // The cell block is cleared so that only whole selected rows are deleted, never a
        // rectangle of cells.
        TGridSelection rowsOnly = sel;
        rowsOnly.BlockLeft = rowsOnly.BlockTop = rowsOnly.BlockRight = rowsOnly.BlockBottom = 0;
        grid.DeleteSelection(rowsOnly);
        out = TGridSelection{};
        out.CurrentCol = sel.CurrentCol;
        // The current row is re-clamped to the shrunk row count; the column is kept.
        out.CurrentRow = std::min(sel.CurrentRow, grid.Rows());
        return out;
    }
    if (key == Qt::Key_Insert && mods == Qt::NoModifier) {
        // The clamp allows one past the last row, which appends. On an empty grid with current row
        // 0 this gives clamp(0, 1, 1) = 1.
        grid.InsertRowAt(std::clamp(sel.CurrentRow, 1, grid.Rows() + 1));
        return out;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && mods == Qt::ShiftModifier)
        return ShiftArrowSelection(grid, sel, key == Qt::Key_Up);
    return out;
}

bool GridCellAcceptsDrop(const TMyGridModel& grid, int dataCol, int dataRow, bool& readOnly)
{
    // readOnly is reset first, so it is true only when an existing cell is refused for being
    // read-only. Outside the grid the call returns false with readOnly false.
    readOnly = false;
    if (dataCol < 1 || dataCol > grid.Cols() || dataRow < 1 || dataRow > grid.Rows())
        return false;
    if (grid.CellReadOnly(dataCol, dataRow) == TReadOnlySetting::roOn || grid.Col(dataCol).ReadOnly) {
        readOnly = true;
        return false;
    }
    return true;
}

void RefreshRows(TMyGridModel& grid)
{
    // Adding a row and taking it away again would only cost time and
    // memory on a large grid: the model tells its views directly.
    grid.RereadRows();
}

void ToggleSortPicture(QList<TSortColumn>& columns, int dataCol, bool multiColumn)
{
    // Columns without a field name cannot be sorted and are ignored.
    if (dataCol < 1 || dataCol > columns.size() || columns[dataCol - 1].FieldName.isEmpty())
        return;
    TSortPicture& p = columns[dataCol - 1].SortPicture;
    switch (p) {
    case TSortPicture::spUp: p = TSortPicture::spDown; break;
    // A single-column sort toggles between up and down; a multi-column sort also passes through
    // none so that a column can drop out of the order. A bullet is left as it is.
    case TSortPicture::spDown: p = multiColumn ? TSortPicture::spNone : TSortPicture::spUp; break;
    case TSortPicture::spNone: p = TSortPicture::spUp; break;
    case TSortPicture::spBullet: break;
    }
    // In single-column mode every other column is reset, bullets included.
    if (!multiColumn)
        for (int i = 0; i < columns.size(); ++i)
            if (i != dataCol - 1)
                columns[i].SortPicture = TSortPicture::spNone;
}

// Columns take part in list order, and only those with an up or down picture. Example: a up, b
// down gives "ORDER BY `a`, `b` DESC". With none of them the result is an empty string.
QString SortOrderClause(const QList<TSortColumn>& columns)
{
    QStringList items;
    for (const TSortColumn& c : columns) {
        if (c.FieldName.isEmpty())
            continue;
        if (c.SortPicture != TSortPicture::spUp && c.SortPicture != TSortPicture::spDown)
            continue;
        // A backquote inside the name is doubled so that the name stays one identifier.
        QString name = c.FieldName;
        name.replace(QLatin1Char('`'), QLatin1String("``"));
        QString item = QLatin1Char('`') + name + QLatin1Char('`');
        if (c.SortPicture == TSortPicture::spDown)
            item += QLatin1String(" DESC");
        items.append(item);
    }
    return items.isEmpty() ? QString() : QStringLiteral("ORDER BY ") + items.join(QLatin1String(", "));
}

int CalcRowHeight(const TMyGridModel& grid, int dataRow, const QSet<int>& cols)
{
    int height = grid.DefaultRowHeight;
    const QFontMetrics fm(grid.CanvasFont);
    // At most 255 columns are measured, and invisible ones are skipped.
    for (int c = 1; c <= grid.Cols() && c <= 255; ++c) {
        if (!cols.isEmpty() && !cols.contains(c))
            continue;
        if (!grid.Col(c).Visible)
            continue;
        const QString text = grid.GetCellText(c, dataRow);
        if (text.isEmpty())
            continue;
        // The tall rectangle lets the wrapped text grow freely; only its width limits the lines.
        // The width is at least 1 so that a zero-width column still measures. The +2 below leaves
        // a margin.
        const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, grid.Col(c).Width), 100000),
                                        Qt::TextWordWrap, text);
        height = std::max(height, r.height() + 2);
    }
    return height;
}

QString GridToText(const TMyGridModel& grid, const QString& colSep, const QString& rowSep)
{
    QString out;
    // Rows go out in display order through DataRowOf. Every cell is followed by colSep, the last
    // one too, and every row by rowSep; a 2x2 grid gives "a;b;" rowSep "c;d;" rowSep.
    for (int r = 1; r <= grid.Rows(); ++r) {
        const int dataRow = grid.DataRowOf(r);
        for (int c = 1; c <= grid.Cols(); ++c)
            out += VarToStrDefault(grid.CellValue(c, dataRow)) + colSep;
        out += rowSep;
    }
    return out;
}

void TextToGrid(TMyGridModel& grid, const QString& text, const QString& colSep, const QString& rowSep)
{
    QString rest = text;
    int row = 0;
    // Each line is taken from rest and filled into the row numbered by its position, growing the
    // grid as needed. The final SetRows trims the grid to the lines read, so empty text leaves 0
    // rows.
    while (!rest.isEmpty()) {
        QString line = NextTokenStr(rest, rowSep);
        ++row;
        if (row > grid.Rows())
            grid.SetRows(row);
        for (int c = 1; c <= grid.Cols(); ++c)
            grid.SetCellValue(c, row, NextTokenStr(line, colSep));
    }
    grid.SetRows(row);
}

void GridToStrings(const TMyGridModel& grid, QStringList& lines, const QString& prefix, QChar sep)
{
    // Lines are appended to the list, which is not cleared first. Rows go out in display order,
    // and each cell text is followed by sep.
    for (int r = 1; r <= grid.Rows(); ++r) {
        const int dataRow = grid.DataRowOf(r);
        QString line = prefix.isEmpty() ? QString() : prefix + sep;
        for (int c = 1; c <= grid.Cols(); ++c)
            line += grid.GetCellText(c, dataRow) + sep;
        lines.append(line);
    }
}

void SaveColumnLayout(const TMyGridModel& grid, QString& layout, QChar sep)
{
    layout.clear();
    // One triplet per data column in data-column order, each field ended by sep. Example:
    // "2¦80¦Name¦" for a column shown at position 2 with width 80.
    for (int c = 1; c <= grid.Cols(); ++c) {
        layout += QString::number(grid.DisplayColOf(c)) + sep;
        layout += QString::number(grid.Col(c).Width) + sep;
        layout += grid.Col(c).Heading + sep;
    }
}

void LoadColumnLayout(TMyGridModel& grid, const QString& layout, int flags, QChar sep)
{
    QString rest = layout;
    // Data column and display position of every column the text places.
    std::vector<std::pair<int, int>> plaetze;
    int c = 1;
    // Triplets are matched to data columns 1, 2, … in turn, and reading stops when the text or the
    // columns run out. A position or width of 0, which is also the value of an unreadable number
    // here, leaves that setting unchanged, as does an empty heading.
    while (!rest.isEmpty() && c <= grid.Cols()) {
        const int position = NextInt(rest, sep, 0);
        const int width = NextInt(rest, sep, 0);
        const QString heading = NextToken(rest, sep);
        if ((flags & 1) && position > 0)
            plaetze.emplace_back(position, c);
        if ((flags & 2) && width > 0)
            grid.Col(c).Width = width;
        if ((flags & 4) && !heading.isEmpty())
            grid.Col(c).Heading = heading;
        ++c;
    }
    // Moved from the first position on, a column shifts only those placed
    // after it, so every order comes back; in data-column order a later
    // move would shift the columns placed before.
    std::stable_sort(plaetze.begin(), plaetze.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [position, spalte] : plaetze)
        grid.MoveColToDisplay(spalte, position);
    // The views are told once at the end, after all widths, headings and moves.
    grid.NotifyHeaderChanged();
}
