/*
 * Prints a table band whose cells are strings kept by row and column, with the column items as
 * templates. Column numbers count the child controls by Left, so column 1 is the leftmost,
 * whatever the list order. Print measures all rows with CalcRowHeights, and PrintRow then draws
 * each row cell by cell through its column item: it swaps in the cell's text, fill and frame, puts
 * the item back, and breaks pages, printing the heading again. With FitColumns, ColumnDesign
 * records the columns, FitColumnsToWidth shrinks them for one run, and the destructor restores
 * them.
 */
#include "report/RpGrid.h"

#include "report/RpItems.h"
#include "report/RpReport.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <optional>

TRpGrid::TRpGrid()
{
    BandType = btDetail;
    SetBounds(0, 0, 300, 30);
}

int TRpGrid::Cols() const
{
    return ControlCount();
}

void TRpGrid::SetCols(int value)
{
    const int present = ControlCount();
    if (value > present) {
        // Each new column goes in at Left 99999 and aligned left, so the layout puts it to the
        // right of the columns already placed; lowering frees from the end of the control list,
        // with a negative count taken as 0.
        for (int number = value; number > present; --number) {
            auto text = std::make_unique<TRpText>();
            const QString caption = QStringLiteral("COL") + QString::number(number);
            text->SetBounds(99999, 0, text->Width(), text->Height());
            text->SetAlign(alLeft);
            text->SetText(caption);
            text->Name = Name + caption;
            text->SetFontSize(12);
            InsertControl(std::move(text));
        }
    } else {
        while (ControlCount() > std::max(value, 0))
            FreeControl(ControlCount() - 1);
    }
}

void TRpGrid::SetCell(int col, int row, const QString& text)
{
    // Rows and columns count from 1. Writing past the end adds empty rows and pads the row with
    // empty strings: SetCell(3, 2, "x") on an empty grid gives RowCount 2 and row 2 as "", "",
    // "x".
    if (col < 1 || row < 1)
        return;
    if (int(m_cells.size()) < row)
        m_cells.resize(size_t(row));
    QStringList& cells = m_cells[size_t(row - 1)];
    while (cells.size() < col)
        cells.append(QString());
    cells[col - 1] = text;
}

QString TRpGrid::GetCell(int col, int row) const
{
    // Anything outside the stored cells reads as an empty string, so rows may differ in length.
    if (row < 1 || row > RowCount() || col < 1)
        return QString();
    const QStringList& cells = m_cells[size_t(row - 1)];
    return col <= cells.size() ? cells.at(col - 1) : QString();
}

void TRpGrid::SetCellColor(int col, int row, TColor color)
{
    // Cell colours are stored by the row number itself, so row 0 (the heading in PrintRow) has a
    // slot; columns count from 1 and new slots hold clNone.
    if (row < 0 || col < 1)
        return;
    if (int(m_cellColors.size()) < row + 1)
        m_cellColors.resize(size_t(row + 1));
    std::vector<TColor>& colors = m_cellColors[size_t(row)];
    if (int(colors.size()) < col)
        colors.resize(size_t(col), clNone);
    colors[size_t(col - 1)] = color;
}

TColor TRpGrid::GetCellColor(int col, int row) const
{
    if (m_cellColors.empty() || col < 1)
        return clNone;
    // A row outside the stored ones reads the colours of slot 0.
    if (row < 0 || row >= int(m_cellColors.size()))
        row = 0;
    const std::vector<TColor>& colors = m_cellColors[size_t(row)];
    return col <= int(colors.size()) ? colors[size_t(col - 1)] : clNone;
}

void TRpGrid::SetRowColor(int row, TColor color)
{
    if (row < 1)
        return;
    // Unset rows hold 0, which GetRowColor reports as clNone.
    if (int(m_rowColors.size()) < row)
        m_rowColors.resize(size_t(row), 0);
    m_rowColors[size_t(row - 1)] = color;
}

TColor TRpGrid::GetRowColor(int row) const
{
    // A stored 0 reads as no row colour.
    if (row < 1 || row > int(m_rowColors.size()) || m_rowColors[size_t(row - 1)] == 0)
        return clNone;
    return m_rowColors[size_t(row - 1)];
}

void TRpGrid::Clear()
{
    // Only the cell data and colours go; the columns and the measured heights stay.
    m_cells.clear();
    m_cellColors.clear();
    m_rowColors.clear();
}

std::vector<TRpControl*> TRpGrid::ColumnsByLeft() const
{
    std::vector<TRpControl*> result;
    for (int i = 0; i < ControlCount(); ++i)
        result.push_back(Controls(i));
    // stable_sort keeps list order for equal Lefts.
    std::stable_sort(result.begin(), result.end(),
                     [](const TRpControl* a, const TRpControl* b) { return a->Left() < b->Left(); });
    return result;
}

TRpItem* TRpGrid::Column(int col) const
{
    if (col < 1 || col > Cols())
        return nullptr;
    // col counts by position from the left; a column that is not a TRpItem gives null.
    return dynamic_cast<TRpItem*>(ColumnsByLeft()[size_t(col - 1)]);
}

TRpText* TRpGrid::ColumnText(int col) const
{
    return dynamic_cast<TRpText*>(Column(col));
}

void TRpGrid::SetColumnWidth(int col, int width)
{
    TRpItem* item = Column(col);
    if (item && item->Width() != width)
        item->SetWidth(width);
}

int TRpGrid::CalcRowHeights(TRpCanvas* canvas)
{
    // Row 0 stands for the heading and is measured only with PrintHeading; m_rowHeights[i] belongs
    // to row m_firstRow + i. E.g. three data rows with a heading give four heights, for rows 0 to
    // 3.
    m_firstRow = PrintHeading ? 0 : 1;
    const int count = std::max(RowCount() - m_firstRow + 1, 0);
    m_rowHeights.assign(size_t(count), 0);
    const std::vector<TRpControl*> columns = ColumnsByLeft();
    int total = 0;
    for (int row = m_firstRow; row <= RowCount(); ++row) {
        int h = 0;
        if (AutoStretch) {
            for (size_t c = 0; c < columns.size(); ++c) {
                auto* text = dynamic_cast<TRpText*>(columns[c]);
                if (!text)
                    continue;
                // PrepareText leaves the prepared text in the column item; the heading measures
                // the item's own text, data rows their cell. Columns that are not texts add no
                // height.
                text->PrepareText(canvas, row == 0 ? text->Text() : GetCell(int(c) + 1, row));
                h = std::max(h, text->MeasuredHeight());
            }
        } else {
            // Without AutoStretch every row is as high as the grid band.
            h = Height();
        }
        m_rowHeights[size_t(row - m_firstRow)] = h;
        total += h;
    }
    return total;
}

int TRpGrid::RowHeight(int row) const
{
    // Rows outside the measured range, as before any CalcRowHeights, take the grid's height.
    const int index = row - m_firstRow;
    return index >= 0 && index < int(m_rowHeights.size()) ? m_rowHeights[size_t(index)] : Height();
}

void TRpGrid::ApplyLineMode(TRpText* text, bool heading, bool first, bool last) const
{
    // lmFrame draws top and bottom of every cell but left and right only at the outer printable
    // columns; lmGrid draws every edge; the Heading variants do so for the heading only and give
    // data cells frame width 0. lmDefault keeps the item's frame.
    TRpFrame& f = text->Frame;
    const auto frame = [&] {
        f.DrawTop = f.DrawBottom = true;
        f.DrawLeft = first;
        f.DrawRight = last;
        f.Width = 1;
    };
    const auto grid = [&] {
        f.DrawTop = f.DrawBottom = f.DrawLeft = f.DrawRight = true;
        f.Width = 1;
    };
    switch (LineMode) {
    case lmDefault:
        break;
    case lmFrame:
        frame();
        break;
    case lmFrameHeading:
        if (heading)
            frame();
        else
            f.Width = 0;
        break;
    case lmGrid:
        grid();
        break;
    case lmGridHeading:
        if (heading)
            grid();
        else
            f.Width = 0;
        break;
    }
}

namespace {

// The columns' design, put back when the grid has printed.
class ColumnDesign {
public:
    // Records each column's width and, for texts, font size and word wrap, along with the grid's
    // AutoStretch: everything FitColumnsToWidth may change.
    ColumnDesign(TRpGrid& grid, const std::vector<TRpControl*>& columns) : m_grid(grid), m_autoStretch(grid.AutoStretch)
    {
        for (TRpControl* c : columns) {
            auto* text = dynamic_cast<TRpText*>(c);
            m_columns.push_back({c, c->Width(), text ? text->FontSize() : 0, text && text->WordWrap});
        }
    }
    ~ColumnDesign()
    {
        m_grid.AutoStretch = m_autoStretch;
        for (const Column& c : m_columns) {
            c.control->SetWidth(c.width);
            if (auto* text = dynamic_cast<TRpText*>(c.control)) {
                text->SetFontSize(c.fontSize);
                text->WordWrap = c.wordWrap;
            }
        }
    }
    ColumnDesign(const ColumnDesign&) = delete;
    ColumnDesign& operator=(const ColumnDesign&) = delete;

private:
    struct Column {
        TRpControl* control;
        int width;
        float fontSize;
        bool wordWrap;
    };
    TRpGrid& m_grid;
    bool m_autoStretch;
    std::vector<Column> m_columns;
};

} // namespace

float TRpGrid::WidestText(TRpCanvas* canvas, TRpText* text, int col) const
{
    // The widest line over the heading (with PrintHeading) and all data cells of column col, in
    // the text's current font.
    float widest = PrintHeading ? text->LineWidth(canvas, text->Text()) : 0;
    for (int row = 1; row <= RowCount(); ++row)
        widest = std::max(widest, text->LineWidth(canvas, GetCell(col, row)));
    return widest;
}

void TRpGrid::FitColumnsToWidth(TRpCanvas* canvas)
{
    std::vector<TRpControl*> columns = ColumnsByLeft();
    const auto printable = [](TRpControl* c) {
        const auto* item = dynamic_cast<TRpItem*>(c);
        return item && item->Printable;
    };
    // right is the right edge of the rightmost printable column; onlyTexts stays true while every
    // printable column is a text.
    int right = 0;
    bool onlyTexts = true;
    for (TRpControl* c : columns) {
        if (!printable(c))
            continue;
        right = std::max(right, c->Left() + c->Width());
        onlyTexts = onlyTexts && dynamic_cast<TRpText*>(c);
    }
    if (right > Width()) {
        // Every column, printable or not, is scaled by one factor, and text fonts too, down to
        // MinFitFontSize. E.g. a grid 300 wide with printable columns ending at 400 gives 0.75: a
        // column 120 wide becomes 90, a 10 point font 7.5.
        const double factor = double(Width()) / double(right);
        for (TRpControl* c : columns) {
            c->SetWidth(int(double(c->Width()) * factor));
            if (auto* text = dynamic_cast<TRpText*>(c))
                text->SetFontSize(std::max(MinFitFontSize, float(double(text->FontSize()) * factor)));
        }
        // A width change of an aligned column lays the grid out again, which may move Lefts, so
        // the order is read anew.
        columns = ColumnsByLeft();
    }
    for (size_t c = 0; c < columns.size(); ++c) {
        auto* text = dynamic_cast<TRpText*>(columns[c]);
        if (!text || !printable(text) || text->WordWrap)
            continue;
        const float inner = float(text->InnerWidth());
        const float widest = WidestText(canvas, text, int(c) + 1);
        if (widest <= inner)
            continue;
        // Half points, rounded down, so that the text fits.
        const float size = std::floor(text->FontSize() * inner / widest * 2) / 2;
        // E.g. size 10, inner 80 and widest 100 give floor(16) / 2 = 8.
        text->SetFontSize(std::max(MinFitFontSize, size));
        // Only in a grid of texts does a text still too wide wrap, and AutoStretch turns on so its
        // rows grow; ColumnDesign undoes both.
        if (onlyTexts && WidestText(canvas, text, int(c) + 1) > inner) {
            text->WordWrap = true;
            AutoStretch = true;
        }
    }
}

void TRpGrid::Print(TRpCanvas* canvas, TRect rect)
{
    TRpPage* page = Page();
    if (!IsPrintable() || !page)
        return;
    // With no rows and no heading the grid prints as a plain layout panel.
    if (RowCount() == 0 && !PrintHeading) {
        TRpLayoutPanel::Print(canvas, rect);
        return;
    }
    std::optional<ColumnDesign> design;
    if (FitColumns) {
        design.emplace(*this, ColumnsByLeft());
        FitColumnsToWidth(canvas);
    }
    // Heights are measured after fitting, since the fitted fonts and wrapping change them.
    CalcRowHeights(canvas);
    for (int row = m_firstRow; row <= RowCount(); ++row)
        PrintRow(canvas, rect, row);
    // PrintRow leaves CurrentY one above the last row's bottom; this step passes it. rect.Top may
    // have moved to a later page, so the frame covers only the part on this page.
    page->CurrentY += 1;
    TRect frame = rect;
    frame.Bottom = page->CurrentY;
    RpDrawFrame(canvas, frame, Frame, clNone);
}

void TRpGrid::PrintRow(TRpCanvas* canvas, TRect& rect, int row)
{
    TRpPage* page = Page();
    const int h = RowHeight(row);
    // After a break the heading always prints, fitting or not, so that a
    // heading taller than a page cannot break pages without end.
    if (page->CurrentY + h > page->BottomLimit && !page->InPageChange() && row != -1) {
        // The frame of the part on this page closes before the break; rect.Top then moves so the
        // next part's frame starts on the new page.
        TRect frame = rect;
        frame.Bottom = page->CurrentY;
        RpDrawFrame(canvas, frame, Frame, clNone);
        page->PageBreak();
        rect.Top = page->CurrentY;
        // Row -1 prints the heading again without this break check; the heading row 0 itself is
        // not repeated after its own break.
        if (PrintHeading && row != 0)
            PrintRow(canvas, rect, -1);
    }
    // -1 stands for the heading row 0 from here on.
    const int dataRow = row < 0 ? 0 : row;
    const int height = RowHeight(dataRow);
    if (BeforePrint)
        BeforePrint(this, canvas, rect);
    m_currentRow = dataRow;
    const std::vector<TRpControl*> columns = ColumnsByLeft();
    // The first and last printable columns get the outer left and right edges in lmFrame.
    int firstPrintable = -1;
    int lastPrintable = -1;
    for (int c = 0; c < int(columns.size()); ++c) {
        const auto* item = dynamic_cast<TRpItem*>(columns[size_t(c)]);
        if (item && item->IsPrintable()) {
            if (firstPrintable < 0)
                firstPrintable = c;
            lastPrintable = c;
        }
    }
    // bottom is fixed before the cells, so every cell spans the row's height from the same top.
    const int bottom = page->CurrentY + height;
    for (int c = 0; c < int(columns.size()); ++c) {
        auto* item = dynamic_cast<TRpItem*>(columns[size_t(c)]);
        if (!item)
            continue;
        TRect cell;
        cell.Left = rect.Left + item->Left();
        cell.Top = page->CurrentY;
        // A cell reaches one unit past its item, and the next row starts at bottom - 1, so
        // neighbouring cells share an edge line.
        cell.Right = cell.Left + item->Width() + 1;
        cell.Bottom = page->CurrentY + height;
        // OnPrintCell gets the cell rectangle by reference and may move the cell.
        if (OnPrintCell)
            OnPrintCell(this, c + 1, dataRow, cell, canvas);
        if (auto* text = dynamic_cast<TRpText*>(item)) {
            const TColor color = text->Color;
            const TRpFrame frame = text->Frame;
            // The item serves as the template: its colour and frame are swapped for this cell and
            // put back afterwards, even when printing throws.
            text->SetMeasuredHeight(height);
            QString content;
            if (dataRow == 0) {
                text->Color = HeadingColor;
                content = text->Text();
            } else {
                // The fill falls back from the cell colour to the row colour to the grid's own
                // colour.
                TColor fill = GetCellColor(c + 1, dataRow);
                if (fill == clNone)
                    fill = GetRowColor(dataRow);
                if (fill == clNone)
                    fill = Color();
                text->Color = fill;
                content = GetCell(c + 1, dataRow);
            }
            ApplyLineMode(text, dataRow == 0, c <= firstPrintable, c >= lastPrintable);
            try {
                text->PrintText(canvas, cell, content);
            } catch (...) {
                text->Color = color;
                text->Frame = frame;
                throw;
            }
            text->Color = color;
            text->Frame = frame;
        } else if (item->Printable) {
            if (auto* image = dynamic_cast<TRpImage*>(item)) {
                // Only a cell naming an existing file loads a picture; others
                // (such as plan numbers) leave the picture to BeforePrint.
                const QString file = GetCell(c + 1, dataRow);
                // The picture is loaded as a bitmap except for a TRpJpegImage column.
                if (!file.isEmpty() && QFileInfo(file).isFile())
                    image->SetPicture(TRpPicture::LoadFromFile(file, !dynamic_cast<TRpJpegImage*>(image)));
                else
                    image->ClearPicture();
                image->PrintCell(canvas, cell);
            } else {
                item->Print(canvas, cell);
            }
        }
    }
    // The next row starts on this row's bottom line.
    page->CurrentY = bottom - 1;
    if (AfterPrint)
        AfterPrint(this, canvas, rect);
}
