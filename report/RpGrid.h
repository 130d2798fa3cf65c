#pragma once

#include "report/RpPage.h"

#include <QStringList>

#include <vector>

class TRpItem;
class TRpText;
class TRpGrid;

using TOnPrintCellEvent = std::function<void(TRpGrid* sender, int dataCol, int dataRow, TRect& cellRect,
                                             TRpCanvas* canvas)>;

// A band that prints a table filled by code; its column items are the
// templates of their cells and their own texts the heading.
class TRpGrid : public TRpLayoutPanel {
public:
    TRpGrid();
    QString ClassName() const override { return QStringLiteral("TRpGrid"); }

    bool PrintHeading = false;
    TColor HeadingColor = clBtnFace;
    TLineMode LineMode = lmDefault;
    TOnPrintCellEvent OnPrintCell;
    // Shows every printable column whole while the grid prints: columns past
    // the grid's right edge are narrowed in proportion, with their fonts; a
    // text still wider than its column gets a smaller font, down to
    // MinFitFontSize, and then wraps (its row grows; only in grids of texts).
    // The design is the same again after printing.
    bool FitColumns = false;
    static constexpr float MinFitFontSize = 6.5f;

    int Cols() const;
    void SetCols(int value);

    int RowCount() const { return int(m_cells.size()); }
    void SetCell(int col, int row, const QString& text);
    QString GetCell(int col, int row) const;
    void SetCellColor(int col, int row, TColor color);
    TColor GetCellColor(int col, int row) const;
    void SetRowColor(int row, TColor color);
    TColor GetRowColor(int row) const;
    void Clear();

    TRpItem* Column(int col) const;
    TRpText* ColumnText(int col) const;
    void SetColumnWidth(int col, int width);
    int CalcRowHeights(TRpCanvas* canvas);
    const std::vector<int>& RowHeights() const { return m_rowHeights; }
    int CurrentRow() const { return m_currentRow; }

    void Print(TRpCanvas* canvas, TRect rect) override;

private:
    std::vector<TRpControl*> ColumnsByLeft() const;
    int RowHeight(int row) const;
    void PrintRow(TRpCanvas* canvas, TRect& rect, int row);
    void ApplyLineMode(TRpText* text, bool heading, bool first, bool last) const;
    void FitColumnsToWidth(TRpCanvas* canvas);
    float WidestText(TRpCanvas* canvas, TRpText* text, int col) const;

    std::vector<QStringList> m_cells;
    std::vector<std::vector<TColor>> m_cellColors;
    std::vector<TColor> m_rowColors;
    std::vector<int> m_rowHeights;
    int m_firstRow = 1;
    int m_currentRow = 0;
};
