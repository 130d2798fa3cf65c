/*
 * Checks the grid helpers against a TMyGridModel built in memory: sort clauses and sort arrows,
 * text export and import with chosen separators, saving and loading column layouts, row height
 * from wrapped text, key commands on a selection, drop acceptance and a view refresh. Most tests
 * fill the grid with fillGrid, so cell (c, r) holds "c<c>r<r>" and any moved, lost or doubled cell
 * shows up in the compared text. Once rows or columns are moved, display order and data order
 * differ, so several checks map through DataRowOf or DisplayColOf before reading a cell.
 */
#include "Allgemeines/GridLib.h"

#include "Allgemeines/GridTestSupport.h"

#include <QFontMetrics>
#include <QRect>

#include <gtest/gtest.h>

namespace {

// Separators for the layout and text round trips, passed as a QChar to the layout functions and
// wrapped in a QString as the row separator of the text functions.
const QChar BrokenBar(0x00A6);
const QChar Pilcrow(0x00B6);

} // namespace

using gridtest::fillGrid;

TEST(GridLib, SortOrderClause)
{
    // Four columns: descending, unbound (empty field name), ascending, and one marked spBullet.
    // Only the first and third reach the clause, ascending without a keyword and descending with
    // DESC, each field quoted in backticks.
    QList<TSortColumn> cols{{QStringLiteral("Laenge"), TSortPicture::spDown},
                            {QString(), TSortPicture::spUp},
                            {QStringLiteral("Material"), TSortPicture::spUp},
                            {QStringLiteral("Bestand"), TSortPicture::spBullet}};
    EXPECT_EQ(SortOrderClause(cols), QStringLiteral("ORDER BY `Laenge` DESC, `Material`"));
    // With no up or down arrow left the result is an empty string, not a bare ORDER BY.
    cols[0].SortPicture = TSortPicture::spNone;
    cols[2].SortPicture = TSortPicture::spNone;
    EXPECT_EQ(SortOrderClause(cols), QString());
    // A backtick inside a field name is doubled within the quotes, so a`b becomes `a``b`.
    cols[0] = {QStringLiteral("a`b"), TSortPicture::spUp};
    EXPECT_EQ(SortOrderClause(cols), QStringLiteral("ORDER BY `a``b`"));
}

TEST(GridLib, ToggleSortPicture)
{
    // Column numbers passed to ToggleSortPicture are 1-based: toggling column 1 changes cols[0],
    // and both modes are run on a fresh list.
    for (const bool multi : {false, true}) {
        SCOPED_TRACE(multi);
        QList<TSortColumn> cols{{QStringLiteral("A"), TSortPicture::spNone},
                                {QStringLiteral("B"), TSortPicture::spUp},
                                {QString(), TSortPicture::spNone}};
        QList<TSortPicture> seen;
        for (int i = 0; i < 3; ++i) {
            ToggleSortPicture(cols, 1, multi);
            seen << cols[0].SortPicture;
        }
        // In multi mode the arrow cycles up, down, none; in single mode it goes up, down, up, so
        // the column keeps a sort order once clicked.
        const QList<TSortPicture> want = multi
            ? QList<TSortPicture>{TSortPicture::spUp, TSortPicture::spDown, TSortPicture::spNone}
            : QList<TSortPicture>{TSortPicture::spUp, TSortPicture::spDown, TSortPicture::spUp};
        EXPECT_EQ(seen, want);
        // Single mode clears every other column, so B loses its spUp; multi mode leaves it.
        EXPECT_EQ(cols[1].SortPicture, multi ? TSortPicture::spUp : TSortPicture::spNone);
        ToggleSortPicture(cols, 3, multi); // not bound to a field
        // Column 3 has no field name, so toggling it leaves spNone in both modes.
        EXPECT_EQ(cols[2].SortPicture, TSortPicture::spNone);
    }
}

TEST(GridLib, GridTextRoundTrip)
{
    TMyGridModel g;
    fillGrid(g, 3, 4);
    // Data row 4 moved to display row 1; GridToText writes rows in display order, so the text
    // begins with row 4, each cell followed by "|" and each row by the pilcrow.
    g.MoveRowToDisplay(4, 1);
    const QString text = GridToText(g, QStringLiteral("|"), QString(Pilcrow));
    EXPECT_TRUE(text.startsWith(QStringLiteral("c1r4|c2r4|c3r4|") + Pilcrow + QStringLiteral("c1r1|")));

    TMyGridModel h;
    // The target starts with 10 rows; TextToGrid replaces them with the 4 rows of the text, and
    // exporting again must give the same text.
    fillGrid(h, 3, 10);
    TextToGrid(h, text, QStringLiteral("|"), QString(Pilcrow));
    EXPECT_EQ(h.Rows(), 4);
    EXPECT_EQ(GridToText(h, QStringLiteral("|"), QString(Pilcrow)), text);
}

TEST(GridLib, TextToGridPadsAndDropsCells)
{
    TMyGridModel g;
    g.SetCols(2);
    // Two columns: row 1 has one field, so its second cell stays empty; row 2 has three fields, so
    // d is dropped. The final line break adds no third row.
    TextToGrid(g, QStringLiteral("a\r\nb|c|d|\r\n"), QStringLiteral("|"), QStringLiteral("\r\n"));
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.GetCellText(1, 1), QStringLiteral("a"));
    EXPECT_EQ(g.GetCellText(2, 1), QString());
    EXPECT_EQ(g.GetCellText(1, 2), QStringLiteral("b"));
    EXPECT_EQ(g.GetCellText(2, 2), QStringLiteral("c"));
}

TEST(GridLib, GridToStrings)
{
    TMyGridModel g;
    fillGrid(g, 2, 2);
    QStringList lines;
    // Each call appends one line per row without clearing the list; a non-empty prefix becomes the
    // first field, and every cell, the last included, is followed by the separator.
    GridToStrings(g, lines, QStringLiteral("P"), QLatin1Char(';'));
    GridToStrings(g, lines, QString(), QLatin1Char(';'));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("P;c1r1;c2r1;"), QStringLiteral("P;c1r2;c2r2;"),
                                  QStringLiteral("c1r1;c2r1;"), QStringLiteral("c1r2;c2r2;")}));
}

TEST(GridLib, ColumnLayoutRoundTrip)
{
    TMyGridModel g;
    g.SetCols(3);
    g.Col(1).Heading = QStringLiteral("Menge");
    g.Col(1).Width = 65;
    g.Col(2).Heading = QStringLiteral("Länge [m]");
    g.Col(2).Width = 80;
    g.Col(3).Heading = QStringLiteral("Material");
    g.Col(3).Width = 120;
    // Data column 3 moves to display position 1. SaveColumnLayout still writes the columns in data
    // order, three fields each: display position, width, heading; so Menge is saved at position 2,
    // Länge at 3 and Material at 1.
    g.MoveColToDisplay(3, 1);
    QString layout;
    SaveColumnLayout(g, layout, BrokenBar);
    const QString b(BrokenBar);
    EXPECT_EQ(layout, QStringLiteral("2") + b + QStringLiteral("65") + b + QStringLiteral("Menge") + b
                          + QStringLiteral("3") + b + QStringLiteral("80") + b + QStringLiteral("Länge [m]") + b
                          + QStringLiteral("1") + b + QStringLiteral("120") + b + QStringLiteral("Material") + b);

    TMyGridModel h;
    h.SetCols(3);
    // Flags 7 combine 1 (display positions), 2 (widths) and 4 (headings), as the next test
    // separates them, so saving the loaded grid gives the same string.
    LoadColumnLayout(h, layout, 7, BrokenBar);
    QString again;
    SaveColumnLayout(h, again, BrokenBar);
    EXPECT_EQ(again, layout);
}

TEST(GridLib, LoadColumnLayoutHonoursFlags)
{
    const QString b(BrokenBar);
    // Three entries for a two-column grid: width 0 with heading Neu, width 90 with an empty
    // heading, and a third that has no column to go to.
    const QString layout = QStringLiteral("2") + b + QStringLiteral("0") + b + QStringLiteral("Neu") + b
                           + QStringLiteral("1") + b + QStringLiteral("90") + b + b
                           + QStringLiteral("1") + b + QStringLiteral("99") + b + QStringLiteral("Zuviel") + b;
    struct Case {
        int flags;
        int width1, width2;
        QString heading1;
        int displayOfCol1;
    };
    // Flag 2 loads widths but skips the zero width, so column 1 keeps 50 and column 2 takes 90;
    // flag 4 loads headings but an empty one leaves B; flag 1 moves column 1 to display position
    // 2. The other properties keep their values.
    const Case cases[] = {{2, 50, 90, QStringLiteral("A"), 1},
                          {4, 50, 50, QStringLiteral("Neu"), 1},
                          {1, 50, 50, QStringLiteral("A"), 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        TMyGridModel g;
        g.SetCols(2);
        g.Col(1).Width = g.Col(2).Width = 50;
        g.Col(1).Heading = QStringLiteral("A");
        g.Col(2).Heading = QStringLiteral("B");
        LoadColumnLayout(g, layout, c.flags, BrokenBar);
        EXPECT_EQ(g.Col(1).Width, c.width1);
        EXPECT_EQ(g.Col(2).Width, c.width2);
        EXPECT_EQ(g.Col(1).Heading, c.heading1);
        EXPECT_EQ(g.Col(2).Heading, QStringLiteral("B"));
        EXPECT_EQ(g.DisplayColOf(1), c.displayOfCol1);
    }
}

TEST(GridLib, CalcRowHeight)
{
    TMyGridModel g;
    g.SetCols(3);
    g.SetRows(2);
    g.DefaultRowHeight = 18;
    g.Col(1).Width = 40;
    g.SetCellText(2, 1, QString());
    // Row 1 has no text, so it gets the default height 18.
    EXPECT_EQ(CalcRowHeight(g, 1), 18);

    const QString longText = QStringLiteral("ein langer Text der in einer schmalen Spalte umbricht");
    g.SetCellText(1, 2, longText);
    const QFontMetrics fm(g.CanvasFont);
    // Expected height: the word-wrapped bounding box of the text at the 40-pixel column width,
    // plus 2. The ASSERT makes sure the text really needs more than the default, else the check
    // would prove nothing.
    const int want = fm.boundingRect(QRect(0, 0, 40, 100000), Qt::TextWordWrap, longText).height() + 2;
    ASSERT_GT(want, 18);
    EXPECT_EQ(CalcRowHeight(g, 2), want);
    // Measuring only columns 2 and 3 leaves column 1 out, so the default comes back; hiding column
    // 1 has the same effect.
    EXPECT_EQ(CalcRowHeight(g, 2, {2, 3}), 18);
    g.Col(1).Visible = false;
    EXPECT_EQ(CalcRowHeight(g, 2), 18);
}

TEST(GridLib, KeyCommands)
{
    {
        TMyGridModel g;
        fillGrid(g, 1, 4);
        TGridSelection sel;
        sel.CurrentCol = 1;
        sel.CurrentRow = 2;
        // Ctrl+Delete with no rows selected deletes the current row 2, so c1r3 moves up to display
        // row 2.
        GridKeyCommand(g, sel, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(g.Rows(), 3);
        EXPECT_EQ(g.GetCellText(1, g.DataRowOf(2)), QStringLiteral("c1r3"));
        // With rows selected, Ctrl+Delete removes those display rows (c1r1 and c1r4) instead of
        // the current one, leaving only c1r3.
        sel.SelectedRows = {1, 3};
        GridKeyCommand(g, sel, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(g.Rows(), 1);
        EXPECT_EQ(g.GetCellText(1, g.DataRowOf(1)), QStringLiteral("c1r3"));
    }
    {
        TMyGridModel g;
        fillGrid(g, 1, 2);
        TGridSelection sel;
        sel.CurrentRow = 2;
        // Insert adds an empty row at the current row; Shift+Insert leaves the row count at 3.
        GridKeyCommand(g, sel, Qt::Key_Insert, Qt::NoModifier);
        EXPECT_EQ(g.Rows(), 3);
        EXPECT_EQ(g.GetCellText(1, g.DataRowOf(2)), QString());
        GridKeyCommand(g, sel, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(g.Rows(), 3);
    }
    {
        TMyGridModel g;
        fillGrid(g, 1, 5);
        TGridSelection sel;
        sel.CurrentRow = 3;
        // The first Shift+Up with nothing selected only selects the current row 3 without moving;
        // the next one moves to row 2 and the selection follows it instead of growing.
        TGridSelection out = GridKeyCommand(g, sel, Qt::Key_Up, Qt::ShiftModifier);
        EXPECT_EQ(out.CurrentRow, 3);
        EXPECT_EQ(out.SelectedRows, QList<int>{3});
        out = GridKeyCommand(g, out, Qt::Key_Up, Qt::ShiftModifier);
        EXPECT_EQ(out.CurrentRow, 2);
        EXPECT_EQ(out.SelectedRows, QList<int>{2});
        out = GridKeyCommand(g, out, Qt::Key_Down, Qt::ShiftModifier);
        EXPECT_EQ(out.CurrentRow, 3);
    }
}

TEST(GridLib, DropAcceptance)
{
    TMyGridModel g;
    g.SetCols(2);
    g.SetRows(2);
    g.Col(2).ReadOnly = true;
    // Column 2 is read-only as a whole, cell (1, 2) by its own setting.
    g.SetCellReadOnly(1, 2, TReadOnlySetting::roOn);
    // readOnly is written on each call with the target's read-only state; cell (0, 0) lies outside
    // the grid, accepts no drop and reports false.
    bool readOnly = true;
    EXPECT_TRUE(GridCellAcceptsDrop(g, 1, 1, readOnly));
    EXPECT_FALSE(readOnly);
    EXPECT_FALSE(GridCellAcceptsDrop(g, 2, 1, readOnly));
    EXPECT_TRUE(readOnly);
    EXPECT_FALSE(GridCellAcceptsDrop(g, 1, 2, readOnly));
    EXPECT_TRUE(readOnly);
    EXPECT_FALSE(GridCellAcceptsDrop(g, 0, 0, readOnly));
    EXPECT_FALSE(readOnly);
}

// The views re-read every row; rows, cells and row-count listeners stay
// untouched.
TEST(GridLib, RefreshRowsKeepsCells)
{
    TMyGridModel g;
    fillGrid(g, 2, 3);
    int zaehlungen = 0;
    // Counts row-count notifications; a refresh must fire none.
    g.OnRowCountChanged = [&](int, int) { ++zaehlungen; };
    QList<QPair<QModelIndex, QModelIndex>> geaendert;
    QObject::connect(&g, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) { geaendert.append({a, b}); });
    RefreshRows(g);
    EXPECT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.GetCellText(2, 3), QStringLiteral("c2r3"));
    EXPECT_EQ(zaehlungen, 0);
    // Exactly one dataChanged signal, spanning the first to the last model index.
    ASSERT_EQ(geaendert.size(), 1);
    EXPECT_EQ(geaendert[0].first, g.index(0, 0));
    EXPECT_EQ(geaendert[0].second, g.index(g.rowCount() - 1, g.columnCount() - 1));
}
