/*
 * Tests for TMyGridModel, a Qt item model for a grid whose Get/Set cell calls take 1-based column
 * and data-row numbers, while the Qt side (index, data, setData) uses 0-based display positions.
 * The tests cover how values and settings stay in their cells as rows and columns come and go, how
 * masks turn numbers into German-style text and back, check-box cells, clipboard text in and out,
 * and row events. They also cover binding cells to QObject properties and to typed variables. Most
 * tests build their own grid; the Binding fixture installs a trace window in SetUp and removes it
 * in TearDown.
 */
#include "Allgemeines/MyGridModel.h"

#include "Allgemeines/DebugLog.h"
#include "Allgemeines/GridTestSupport.h"

#include <QAbstractItemModelTester>
#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using gridtest::blockSelection;
using gridtest::columnTexts;
using gridtest::fillGrid;

namespace {
// When rows are copied, a line break inside a cell is written as this sign, so the row's own CR LF
// is not mistaken for it; pasting turns the sign back into CR LF.
const QString Pilcrow(QChar(0x00B6));

// Pastes text with the cursor on one cell.
TPastedRows pasteAt(TMyGridModel& g, int col, int row, const QString& text)
{
    // No rows or block are selected, so the paste is anchored only at the current cell.
    TGridSelection at;
    at.CurrentCol = col;
    at.CurrentRow = row;
    return g.PasteText(text, at);
}

// A grid of one cell whose column has the mask.
void oneCell(TMyGridModel& g, const QString& mask)
{
    // The size is set before Col(1) is used, since columns are counted from 1 and must exist
    // first.
    g.SetCols(1);
    g.SetRows(1);
    g.Col(1).MaskName = mask;
}

// A grid of one check-box cell whose column has the values.
void oneCheckCell(TMyGridModel& g, const QString& values)
{
    // Starts from an unmasked cell so that only the check-box settings differ between the tests
    // that use it.
    oneCell(g, QString());
    g.Col(1).ControlType = TControlType::ctCheck;
    g.Col(1).CheckBoxValues = values;
}
} // namespace

// Runs almost every structural change once. Rows trace as 4, 5 (insert), 4 (delete), 6 (the CR LF
// paste inserts two rows), 6 (the CR paste overwrites rows 2 and 3), 7 (duplicate), 8 (the two-row
// drop at the last row grows by one) and 6 (two selected rows deleted).
TEST(MyGridModel, PassesTheModelTester)
{
    TMyGridModel g;
    // The tester is attached before any change so that it checks every signal the grid emits, and
    // in Fatal mode it aborts the test at the first breach of the model contract.
    QAbstractItemModelTester tester(&g, QAbstractItemModelTester::FailureReportingMode::Fatal);
    fillGrid(g, 3, 4);
    g.Col(2).ControlType = TControlType::ctCheck;
    g.SetCellChecked(2, 1, true);
    g.InsertRowAt(2);
    g.MoveRowToDisplay(1, 4);
    g.MoveColToDisplay(3, 1);
    g.DeleteDisplayRow(3);
    TGridSelection at;
    at.CurrentCol = 1;
    at.CurrentRow = 2;
    // Lines ending in CR LF are inserted as new rows before the current row.
    g.PasteText(QStringLiteral("a\tb\t\r\nc\td\t\r\n"), at);
    // Lines ending in a lone CR overwrite the rows from the current one down.
    g.PasteText(QStringLiteral("e\tf\t\rg\th\t\r"), at);
    g.DuplicateRow(1);
    // Starting at the last row, a two-row block needs one more row than exists, so the grid grows.
    g.DropBlock({{QStringLiteral("x")}, {QStringLiteral("y")}}, 3, g.Rows());
    at.SelectedRows = {1, 3};
    g.DeleteSelection(at);
    EXPECT_EQ(g.rowCount(), 6);
    g.MoveRowToDisplay(6, 1);
    g.SetRows(4);
    EXPECT_EQ(g.rowCount(), 4);
    g.SetRows(2);
    g.SetCols(5);
    g.SetCols(1);
    EXPECT_EQ(g.rowCount(), 2);
    EXPECT_EQ(g.columnCount(), 1);
}

// Values keep their cell when columns come and go, rows dropped come back
// empty, and a deleted row's successors move up.
TEST(MyGridModel, ValuesKeepTheirCellsAsRowsAndColumnsChange)
{
    TMyGridModel g;
    // fillGrid gives each cell the text "c<column>r<row>", so every expectation names the cell its
    // text came from.
    fillGrid(g, 3, 70);
    g.SetCols(5);
    EXPECT_EQ(g.GetCellText(3, 70), QStringLiteral("c3r70"));
    EXPECT_EQ(g.GetCellText(5, 70), QString());
    g.SetCellText(5, 65, QStringLiteral("neu"));
    // Shrinking to two columns drops columns 3 to 5 with their values, including "neu"; growing
    // back brings them as empty cells.
    g.SetCols(2);
    g.SetCols(5);
    EXPECT_EQ(g.GetCellText(2, 65), QStringLiteral("c2r65"));
    EXPECT_EQ(g.GetCellText(3, 65), QString());
    EXPECT_EQ(g.GetCellText(5, 65), QString());
    // Rows 64 to 66 are dropped and come back empty, while row 63 keeps its text.
    g.SetRows(63);
    g.SetRows(66);
    EXPECT_EQ(g.GetCellText(1, 63), QStringLiteral("c1r63"));
    for (int r = 64; r <= 66; ++r)
        EXPECT_EQ(g.GetCellText(1, r), QString()) << r;
    // After removing row 1 each data row moves up by one: row 62 now holds c2r63, and row 63 holds
    // the former empty row 64.
    g.DeleteDisplayRow(1);
    EXPECT_EQ(g.Rows(), 65);
    EXPECT_EQ(g.GetCellText(1, 1), QStringLiteral("c1r2"));
    EXPECT_EQ(g.GetCellText(2, 62), QStringLiteral("c2r63"));
    EXPECT_EQ(g.GetCellText(1, 63), QString());
    // The new row is shown first but gets the next data row, 66. GetCellText counts data rows, so
    // data row 1 still reads c1r2.
    g.InsertRowAt(1);
    EXPECT_EQ(g.Rows(), 66);
    EXPECT_EQ(g.GetCellText(1, 66), QString());
    EXPECT_EQ(g.GetCellText(1, 1), QStringLiteral("c1r2"));
}

// Masks, control types, read-only settings, heights and colours of single
// rows and cells stay with their row when another row is deleted, and go
// with a dropped column or row.
TEST(MyGridModel, RowAndCellSettingsFollowTheirRow)
{
    TMyGridModel g;
    g.SetCols(3);
    g.SetRows(3);
    // All settings go on row 3, so after row 1 is deleted they must be found on row 2 and nowhere
    // on row 1.
    g.SetCellMaskName(2, 3, QStringLiteral("%0.2f"));
    g.SetCellControlType(3, 3, TControlType::ctCheck);
    g.SetCellReadOnly(1, 3, TReadOnlySetting::roOn);
    g.SetRowMaskName(3, QStringLiteral("%0.1f"));
    g.SetRowHeight(3, 33);
    g.SetRowColor(3, QColor(Qt::red));
    g.DeleteDisplayRow(1);
    ASSERT_EQ(g.Rows(), 2);
    for (int row : {1, 2}) {
        const bool gesetzt = row == 2;
        EXPECT_EQ(g.CellMaskName(2, row), gesetzt ? QStringLiteral("%0.2f") : QString()) << row;
        EXPECT_EQ(g.IsCheckCell(3, row), gesetzt) << row;
        EXPECT_EQ(g.CellReadOnly(1, row), gesetzt ? TReadOnlySetting::roOn : TReadOnlySetting::roDefault) << row;
        EXPECT_EQ(g.RowMaskName(row), gesetzt ? QStringLiteral("%0.1f") : QString()) << row;
        EXPECT_EQ(g.RowHeight(row), gesetzt ? 33 : g.DefaultRowHeight) << row;
        EXPECT_EQ(g.RowColor(row), gesetzt ? QColor(Qt::red) : QColor()) << row;
    }
    // Dropping columns 2 and 3 drops the cell mask and the check type stored on them, while the
    // read-only setting of column 1 stays.
    g.SetCols(1);
    g.SetCols(3);
    EXPECT_EQ(g.CellMaskName(2, 2), QString());
    EXPECT_FALSE(g.IsCheckCell(3, 2));
    EXPECT_EQ(g.CellReadOnly(1, 2), TReadOnlySetting::roOn);
    // Dropping row 2 drops its height and its cells' read-only setting, so the row that comes back
    // has the defaults.
    g.SetRows(1);
    g.SetRows(2);
    EXPECT_EQ(g.RowHeight(2), g.DefaultRowHeight);
    EXPECT_EQ(g.CellReadOnly(1, 2), TReadOnlySetting::roDefault);
}

// Masks are printf-like and are shown with a decimal comma. A zero with a leading 0 in the mask
// shows nothing, but "%1.1f" shows "0,0 cm". "%0.2n" adds thousands dots. An empty or non-% mask
// shows the plain number. Reading back parses the shown text, so 1234.5678 under "%0.3f" comes
// back as 1234.568.
TEST(MyGridModel, MasksFormatAndReadBack)
{
    struct Case {
        QString mask;
        double value;
        QString shown;
        double readBack;
    };
    const Case cases[] = {
        {QStringLiteral("%0.3f m"), 2.5, QStringLiteral("2,500 m"), 2.5},
        {QStringLiteral("%0.3f m"), 0, QString(), 0},
        {QStringLiteral("%1.1f cm"), 0, QStringLiteral("0,0 cm"), 0},
        {QStringLiteral("%0.3f m³"), 1234.5678, QStringLiteral("1234,568 m³"), 1234.568},
        {QStringLiteral("%0.2n"), 1234.5, QStringLiteral("1.234,50"), 1234.5},
        {QStringLiteral("%0d St."), 7, QStringLiteral("7 St."), 7},
        {QString(), 2.5, QStringLiteral("2,5"), 2.5},
        {QStringLiteral("!99"), 2.5, QStringLiteral("2,5"), 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask.toStdString());
        TMyGridModel g;
        oneCell(g, c.mask);
        g.SetCellFloat(1, 1, c.value);
        EXPECT_EQ(g.GetCellText(1, 1), c.shown);
        EXPECT_DOUBLE_EQ(g.GetCellFloat(1, 1), c.readBack);
    }
}

// FormatCellText only reformats text that is a bare number. Text with a unit, like "2,5 m", or no
// number at all is returned unchanged. A zero follows the same empty rule as masked numbers.
TEST(MyGridModel, FormatCellTextKeepsWhatIsNoNumber)
{
    struct Case {
        QString mask;
        QString text;
        QString formatted;
    };
    const Case cases[] = {
        {QStringLiteral("%0.3f m"), QStringLiteral("2,5"), QStringLiteral("2,500 m")},
        {QStringLiteral("%0.3f m"), QStringLiteral("0"), QString()},
        {QStringLiteral("%1.1f cm"), QStringLiteral("0"), QStringLiteral("0,0 cm")},
        {QStringLiteral("%0.3f m"), QStringLiteral("abc"), QStringLiteral("abc")},
        {QStringLiteral("%0.3f m"), QStringLiteral("2,5 m"), QStringLiteral("2,5 m")},
        {QString(), QStringLiteral("2,5"), QStringLiteral("2,5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TMyGridModel g;
        oneCell(g, c.mask);
        EXPECT_EQ(g.FormatCellText(1, 1, c.text), c.formatted);
    }
    TMyGridModel g;
    g.SetCols(2);
    g.SetRows(1);
    g.Col(1).MaskName = QStringLiteral("%0d St.");
    // Column 1's mask shows 0 as empty text, but column 2 has no mask, so its 0 stays "0".
    EXPECT_EQ(g.FormatIntText(1, 1, 0), QString());
    EXPECT_EQ(g.FormatIntText(1, 1, 12), QStringLiteral("12 St."));
    EXPECT_EQ(g.FormatIntText(2, 1, 0), QStringLiteral("0"));
}

// By default the column mask beats the row mask. doDrawRowOnTop lets the row mask win, and in that
// mode a cell's own mask beats both.
TEST(MyGridModel, MaskPrecedenceFollowsDrawOverlap)
{
    TMyGridModel g;
    g.SetCols(1);
    g.SetRows(1);
    g.Col(1).MaskName = QStringLiteral("%0.1f");
    g.SetRowMaskName(1, QStringLiteral("%0.2f"));
    EXPECT_EQ(g.GetCellMaskName(1, 1), QStringLiteral("%0.1f"));
    g.DrawOverlap = TDrawOverlap::doDrawRowOnTop;
    EXPECT_EQ(g.GetCellMaskName(1, 1), QStringLiteral("%0.2f"));
    g.SetCellMaskName(1, 1, QStringLiteral("%0.3f"));
    EXPECT_EQ(g.GetCellMaskName(1, 1), QStringLiteral("%0.3f"));
}

// Typed text keeps its leading number and drops any unit after it. A dot followed by exactly three
// digits is read as a thousands dot ("1.200" becomes 1200), otherwise as a decimal point ("1.2"
// becomes 1,2). Empty input stays empty, and with no mask the typed text is kept as it is.
TEST(MyGridModel, EndOfEditReformatsTypedNumbers)
{
    struct Case {
        QString mask;
        QString typed;
        QString after;
    };
    const Case cases[] = {
        {QStringLiteral("%0.3f m"), QStringLiteral("12,5"), QStringLiteral("12,500 m")},
        {QStringLiteral("%0.3f m"), QStringLiteral("7 Stück"), QStringLiteral("7,000 m")},
        {QStringLiteral("%0.3f m"), QStringLiteral("1.234,5"), QStringLiteral("1234,500 m")},
        {QStringLiteral("%0.3f m"), QStringLiteral("1.2"), QStringLiteral("1,200 m")},
        {QStringLiteral("%0.3f m"), QStringLiteral("1.200"), QStringLiteral("1200,000 m")},
        {QStringLiteral("%0.3f m"), QStringLiteral("0.75 m"), QStringLiteral("0,750 m")},
        {QStringLiteral("%0d"), QStringLiteral("12 Stk"), QStringLiteral("12")},
        {QStringLiteral("%0.3f m"), QString(), QString()},
        {QString(), QStringLiteral("12,5"), QStringLiteral("12,5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TMyGridModel g;
        oneCell(g, c.mask);
        // index(0, 0) is column 1, row 1 of the grid; setData with its default role ends the edit
        // as an editor would.
        ASSERT_TRUE(g.setData(g.index(0, 0), c.typed));
        EXPECT_EQ(g.GetCellText(1, 1), c.after);
    }
}

// The OnEndCellEdit handler reads the cell while the raw "3" is still in it, so the event comes
// before the mask turns it into "3,00".
TEST(MyGridModel, EndOfEditFiresEventBeforeReformat)
{
    TMyGridModel g;
    g.SetCols(2);
    g.SetRows(1);
    g.Col(2).MaskName = QStringLiteral("%0.2f");
    QStringList seen;
    g.OnEndCellEdit = [&](int c, int r) { seen << QStringLiteral("%1/%2:%3").arg(c).arg(r).arg(g.GetCellText(c, r)); };
    // Row 0, column 1 of the model is grid column 2, the masked one.
    g.setData(g.index(0, 1), QStringLiteral("3"));
    EXPECT_EQ(seen, QStringList{QStringLiteral("2/1:3")});
    EXPECT_EQ(g.GetCellText(2, 1), QStringLiteral("3,00"));
}

TEST(MyGridModel, MoneyCells)
{
    TMyGridModel g;
    g.SetCols(1);
    g.SetRows(1);
    g.Col(1).MaskName = QStringLiteral("%m");
    // The "%m" mask shows euros with thousands dots and two decimals, so -12.345 rounds to "-12,35
    // €". Zero shows empty, and 1e14 shows the dash placeholder.
    const std::pair<double, QString> cases[] = {
        {1e14, QStringLiteral("---,-- €")},
        {0, QString()},
        {1234.5, QStringLiteral("1.234,50 €")},
        {-12.345, QStringLiteral("-12,35 €")},
    };
    for (const auto& [value, shown] : cases) {
        g.SetCellCurrency(1, 1, value);
        EXPECT_EQ(g.GetCellText(1, 1), shown) << value;
    }
}

TEST(MyGridModel, ReadingNeverFails)
{
    TMyGridModel g;
    g.SetCols(2);
    g.SetRows(1);
    g.SetCellText(1, 1, QStringLiteral("abc"));
    // Column 0, column 3 and row 2 are all outside the 2x1 grid and read as empty text rather than
    // failing.
    EXPECT_EQ(g.GetCellText(0, 1), QString());
    EXPECT_EQ(g.GetCellText(3, 1), QString());
    EXPECT_EQ(g.GetCellText(1, 2), QString());
    // Text that is no number reads as 0; an empty cell does too.
    EXPECT_EQ(g.GetCellFloat(1, 1), 0);
    EXPECT_EQ(g.GetCellFloat(2, 1), 0);
    EXPECT_EQ(g.GetCellInt(1, 1), 0);
    g.SetCellText(1, 1, QStringLiteral(" 12,5 m"));
    // The float reading skips the leading blank and the unit, giving 12.5.
    EXPECT_DOUBLE_EQ(g.GetCellFloat(1, 1), 12.5);
    // The integer reading does not trim: a leading blank leaves nothing.
    EXPECT_EQ(g.GetCellInt(1, 1), 0);
    g.SetCellText(1, 1, QStringLiteral("12,5 m"));
    EXPECT_EQ(g.GetCellInt(1, 1), 12);
    // Trailing blanks are cut off when the text is stored.
    g.SetCellText(1, 1, QStringLiteral("abc   "));
    EXPECT_EQ(g.GetCellText(1, 1), QStringLiteral("abc"));
}

// Cells read as numbers and texts as they are shown: thousands dots,
// units after a blank, blanks around; whole numbers keep their text.
TEST(MyGridModel, CellsReadAsNumbersAndTexts)
{
    // One cell is reused for every case, and each SetCellValue replaces the previous value
    // entirely.
    TMyGridModel g;
    oneCell(g, QString());
    const struct {
        QVariant wert;
        double zahl;
        const char16_t* text;
    } faelle[] = {
        {QStringLiteral("1.234,5 m³"), 1234.5, u"1.234,5 m³"},
        {QStringLiteral("  0,125 m³  "), 0.125, u"  0,125 m³"},
        {QStringLiteral("1.5"), 1.5, u"1.5"},
        {QStringLiteral("-7,25"), -7.25, u"-7,25"},
        {QStringLiteral("12.345.678,9"), 12345678.9, u"12.345.678,9"},
        {QStringLiteral("x1"), 0, u"x1"},
        {QStringLiteral(""), 0, u""},
        {QVariant(qlonglong(999999)), 999999, u"999999"},
        {QVariant(-17), -17, u"-17"},
        {QVariant(2.5), 2.5, u"2,5"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.wert.toString().toStdString());
        g.SetCellValue(1, 1, f.wert);
        EXPECT_EQ(g.GetCellFloat(1, 1), f.zahl);
        EXPECT_EQ(g.GetCellText(1, 1), QString::fromUtf16(f.text));
    }
}

// Cells set between BeginUpdate and EndUpdate are told to the views once,
// as a change of every cell, when the outermost update ends; outside an
// update each cell is told at once.
TEST(MyGridModel, UpdatesTellTheViewsOnce)
{
    // The grid is 3 columns by 4 rows, so the single batched signal must span index(0,0) to
    // index(3,2).
    TMyGridModel g;
    g.SetCols(3);
    g.SetRows(4);
    QList<QPair<QModelIndex, QModelIndex>> geaendert;
    QObject::connect(&g, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) { geaendert.append({a, b}); });
    {
        // TMyGridUpdate begins an update on construction and ends it when it leaves scope. Nested
        // updates only count depth, and only the outer one's end tells the views.
        const TMyGridUpdate aussen(g);
        g.SetCellText(1, 1, QStringLiteral("a"));
        {
            const TMyGridUpdate innen(g);
            g.SetCellValue(2, 3, qlonglong(7));
        }
        // The inner update has ended, but the outer one still holds the signal back.
        EXPECT_TRUE(geaendert.isEmpty());
        g.SetCellFloat(3, 4, 1.5);
    }
    ASSERT_EQ(geaendert.size(), 1);
    EXPECT_EQ(geaendert[0].first, g.index(0, 0));
    EXPECT_EQ(geaendert[0].second, g.index(3, 2));
    EXPECT_EQ(g.GetCellText(2, 3), QStringLiteral("7"));

    // An update without changes tells nothing; afterwards cells are told one by one.
    geaendert.clear();
    // With nothing set in between, ending the update sends no signal at all.
    g.BeginUpdate();
    g.EndUpdate();
    EXPECT_TRUE(geaendert.isEmpty());
    g.SetCellText(2, 2, QStringLiteral("b"));
    ASSERT_EQ(geaendert.size(), 1);
    EXPECT_EQ(geaendert[0].first, g.index(1, 1));
    EXPECT_EQ(geaendert[0].second, g.index(1, 1));
}

// Column 1 has no check values of its own, so it stores 1 for checked. Column 2 uses "J|N" and
// stores "N" for unchecked.
TEST(MyGridModel, CheckBoxCells)
{
    TMyGridModel g;
    g.SetCols(2);
    g.SetRows(1);
    g.Col(1).ControlType = TControlType::ctCheck;
    g.Col(2).ControlType = TControlType::ctCheck;
    g.Col(2).CheckBoxValues = QStringLiteral("J|N");

    g.SetCellChecked(1, 1, true);
    EXPECT_EQ(g.CellValue(1, 1), QVariant(1));
    EXPECT_TRUE(g.GetCellChecked(1, 1));
    g.SetCellChecked(2, 1, false);
    EXPECT_EQ(g.CellValue(2, 1), QVariant(QStringLiteral("N")));
    EXPECT_FALSE(g.GetCellChecked(2, 1));
    g.SetCellChecked(2, 1, true);
    EXPECT_TRUE(g.GetCellChecked(2, 1));

    // Text stored in a check cell is kept only if it is "J", "N" or "1". Anything else, even a
    // lowercase "j", is stored as 0.
    const std::pair<QString, QVariant> stored[] = {
        {QStringLiteral("J"), QStringLiteral("J")}, {QStringLiteral("N"), QStringLiteral("N")},
        {QStringLiteral("1"), 1}, {QStringLiteral("x"), 0}, {QStringLiteral("j"), 0}};
    for (const auto& [text, value] : stored) {
        g.SetCellText(1, 1, text);
        EXPECT_EQ(g.CellValue(1, 1), value) << text.toStdString();
    }
    g.SetCellText(1, 1, QStringLiteral("J"));
    EXPECT_TRUE(g.GetCellChecked(1, 1));
    // The check state is also reachable through Qt::CheckStateRole, for reading and for setting.
    EXPECT_EQ(g.data(g.index(0, 0), Qt::CheckStateRole), QVariant(Qt::Checked));
    g.setData(g.index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_FALSE(g.GetCellChecked(1, 1));
}

TEST(MyGridModel, ColumnCheckValuesOtherThanJN)
{
    // A column's own values must read back as they were stored.
    TMyGridModel g;
    // With "X|O" the checked value stored is the first entry, "X", and it must still read as
    // checked.
    oneCheckCell(g, QStringLiteral("X|O"));
    g.SetCellChecked(1, 1, true);
    EXPECT_EQ(g.GetCellText(1, 1), QStringLiteral("X"));
    EXPECT_TRUE(g.GetCellChecked(1, 1));
}

TEST(MyGridModel, BlockCopyText)
{
    TMyGridModel g;
    g.SetCols(3);
    g.SetRows(3);
    g.SetCellText(1, 1, QStringLiteral("a"));
    g.SetCellText(2, 1, QStringLiteral("b"));
    g.SetCellText(1, 2, QStringLiteral("c"));
    g.SetCellText(2, 2, QStringLiteral("d"));
    // For a block, every cell is followed by a tab and every row ends with a lone CR.
    const TGridSelection sel = blockSelection(1, 1, 2, 2);
    EXPECT_EQ(g.GetSelectionText(sel), QStringLiteral("a\tb\t\rc\td\t\r"));
}

TEST(MyGridModel, RowCopyAndInsertingPaste)
{
    TMyGridModel g;
    g.SetCols(2);
    g.SetRows(3);
    // SetCellValue stores the line break inside the cell as it is, so the copy has to mark it.
    g.SetCellValue(1, 1, QStringLiteral("eins\r\nzwei"));
    g.SetCellText(2, 1, QStringLiteral("x"));
    g.SetCellText(1, 2, QStringLiteral("y"));
    g.SetCellText(1, 3, QStringLiteral("current"));
    TGridSelection sel;
    sel.SelectedRows = {1, 2};
    // Copying selected rows writes every column of each row and ends each row with CR LF.
    const QString text = g.GetSelectionText(sel);
    EXPECT_EQ(text, QStringLiteral("eins") + Pilcrow + QStringLiteral("zwei\tx\t\r\ny\t\t\r\n"));

    // CR LF rows are inserted before current row 3, so the two pasted rows become rows 3 and 4,
    // and "current" moves to row 5.
    const TPastedRows rows = pasteAt(g, 1, 3, text);
    EXPECT_EQ(std::make_pair(rows.First, rows.Last), std::make_pair(3, 4));
    EXPECT_EQ(g.Rows(), 5);
    EXPECT_EQ(columnTexts(g, 1), (QStringList{QStringLiteral("eins\r\nzwei"), QStringLiteral("y"),
                                             QStringLiteral("eins\r\nzwei"), QStringLiteral("y"),
                                             QStringLiteral("current")}));
    EXPECT_EQ(columnTexts(g, 2), (QStringList{QStringLiteral("x"), QString(), QStringLiteral("x"),
                                             QString(), QString()}));
}

TEST(MyGridModel, SingleLinePasteOverwrites)
{
    TMyGridModel g;
    fillGrid(g, 3, 2);
    TGridSelection at;
    at.CurrentCol = 2;
    at.CurrentRow = 2;
    // Text with no line end overwrites cells from the current cell to the right, within the
    // current row, without adding rows.
    TPastedRows rows = g.PasteText(QStringLiteral("1\t2"), at);
    EXPECT_EQ(std::make_pair(rows.First, rows.Last), std::make_pair(2, 2));
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.GetCellText(1, 2), QStringLiteral("c1r2"));
    EXPECT_EQ(g.GetCellText(2, 2), QStringLiteral("1"));
    EXPECT_EQ(g.GetCellText(3, 2), QStringLiteral("2"));

    rows = g.PasteText(QStringLiteral("ohne Tab"), at);
    EXPECT_EQ(std::make_pair(rows.First, rows.Last), std::make_pair(2, 2));
    EXPECT_EQ(g.GetCellText(2, 2), QStringLiteral("ohne Tab"));
    // An empty paste reports First and Last as 0 and changes nothing.
    rows = g.PasteText(QString(), at);
    EXPECT_EQ(std::make_pair(rows.First, rows.Last), std::make_pair(0, 0));
    EXPECT_EQ(g.GetCellText(2, 2), QStringLiteral("ohne Tab"));
}

TEST(MyGridModel, BlockPastePastTheLastRowGrows)
{
    TMyGridModel g;
    fillGrid(g, 2, 2);
    // CR-ended lines overwrite from row 2 down, and the second line adds row 3 because the grid
    // had only two rows.
    const TPastedRows rows = pasteAt(g, 1, 2, QStringLiteral("a\tb\t\rc\td\t\r"));
    EXPECT_EQ(std::make_pair(rows.First, rows.Last), std::make_pair(2, 3));
    EXPECT_EQ(g.Rows(), 3);
    EXPECT_EQ(columnTexts(g, 1), (QStringList{QStringLiteral("c1r1"), QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(columnTexts(g, 2), (QStringList{QStringLiteral("c2r1"), QStringLiteral("b"), QStringLiteral("d")}));
}

TEST(MyGridModel, EmptyPastedLinesAdvanceTheRow)
{
    TMyGridModel g;
    fillGrid(g, 2, 3);
    // The empty middle line still uses up a row, so row 2 keeps c1r2 and "b" lands on row 3.
    const TPastedRows rows = pasteAt(g, 1, 1, QStringLiteral("a\t\r\rb\t\r"));
    EXPECT_EQ(std::make_pair(rows.First, rows.Last), std::make_pair(1, 3));
    EXPECT_EQ(columnTexts(g, 1), (QStringList{QStringLiteral("a"), QStringLiteral("c1r2"), QStringLiteral("b")}));
}

// Text from the spreadsheets and editors of this system ends its lines with
// a lone LF: each line is a row of its own, as with CR LF. The lines used
// to run together, one line's last field and the next one's first in one cell.
TEST(MyGridModel, LinesEndedByLineFeedsArePastedAsRows)
{
    TMyGridModel g;
    fillGrid(g, 2, 1);
    // The two LF lines are inserted before row 1, pushing the old row 1 down to row 3.
    const TPastedRows rows = pasteAt(g, 1, 1, QStringLiteral("a\tb\nc\td\n"));
    EXPECT_EQ(std::make_pair(rows.First, rows.Last), std::make_pair(1, 2));
    EXPECT_EQ(columnTexts(g, 1), (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("c1r1")}));
    EXPECT_EQ(columnTexts(g, 2), (QStringList{QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("c2r1")}));
}

TEST(MyGridModel, DeleteSelection)
{
    {
        TMyGridModel g;
        fillGrid(g, 1, 5);
        TGridSelection sel;
        sel.CurrentRow = 3;
        sel.SelectedRows = {2, 4};
        // The caption depends on the selection: selected rows, just the current row, or a block of
        // cells.
        EXPECT_EQ(TMyGridModel::DeleteCaption(sel), QStringLiteral("Markierte Zeilen löschen"));
        QList<int> removed;
        QObject::connect(&g, &QAbstractItemModel::rowsAboutToBeRemoved,
                         [&](const QModelIndex&, int first, int) { removed << first + 1; });
        g.DeleteSelection(sel);
        // Rows are removed from the bottom up, 4 before 2, so removing one does not shift the
        // other's number.
        EXPECT_EQ(removed, (QList<int>{4, 2}));
        EXPECT_EQ(columnTexts(g, 1), (QStringList{QStringLiteral("c1r1"), QStringLiteral("c1r3"), QStringLiteral("c1r5")}));
    }
    {
        TMyGridModel g;
        fillGrid(g, 1, 3);
        TGridSelection sel;
        sel.CurrentRow = 2;
        EXPECT_EQ(TMyGridModel::DeleteCaption(sel), QStringLiteral("Zeile löschen"));
        g.DeleteSelection(sel);
        EXPECT_EQ(columnTexts(g, 1), (QStringList{QStringLiteral("c1r1"), QStringLiteral("c1r3")}));
    }
    {
        TMyGridModel g;
        fillGrid(g, 2, 2);
        // Deleting a block of cells clears them but keeps the rows.
        const TGridSelection sel = blockSelection(2, 1, 2, 2);
        EXPECT_EQ(TMyGridModel::DeleteCaption(sel), QStringLiteral("Markierte Zellen löschen"));
        g.DeleteSelection(sel);
        EXPECT_EQ(g.Rows(), 2);
        EXPECT_EQ(columnTexts(g, 2), (QStringList{QString(), QString()}));
        EXPECT_EQ(columnTexts(g, 1), (QStringList{QStringLiteral("c1r1"), QStringLiteral("c1r2")}));
    }
}

TEST(MyGridModel, InsertRowAtKeepsDataRowsAndFiresEvent)
{
    TMyGridModel g;
    fillGrid(g, 1, 2);
    QList<int> inserted;
    g.OnInsertRow = [&](int dataRow) { inserted << dataRow; };
    g.InsertRowAt(1);
    // The new row gets the next data row, 3, but is shown at display row 1, so the old display row
    // 1 moves to 2.
    EXPECT_EQ(inserted, QList<int>{3});
    EXPECT_EQ(g.DataRowOf(1), 3);
    EXPECT_EQ(g.DisplayRowOf(1), 2);
    EXPECT_EQ(columnTexts(g, 1), (QStringList{QString(), QStringLiteral("c1r1"), QStringLiteral("c1r2")}));
    // Valid positions run from 1 to Rows()+1. With three rows, 5 and 0 throw, and 4 appends at the
    // end.
    EXPECT_THROW(g.InsertRowAt(5), std::out_of_range);
    EXPECT_THROW(g.InsertRowAt(0), std::out_of_range);
    g.InsertRowAt(4);
    EXPECT_EQ(g.Rows(), 4);
}

TEST(MyGridModel, RowCountEvents)
{
    TMyGridModel g;
    fillGrid(g, 1, 3);
    QStringList seen;
    // The delete event fires while the row's text can still be read, and before the count event
    // for the same row.
    g.OnDeleteRow = [&](int dataRow) { seen << QStringLiteral("delete %1:%2").arg(dataRow).arg(g.GetCellText(1, dataRow)); };
    g.OnRowCountChanged = [&](int o, int n) { seen << QStringLiteral("count %1>%2").arg(o).arg(n); };
    TGridSelection sel;
    sel.SelectedRows = {1, 3};
    g.DeleteSelection(sel);
    g.InsertRowAt(1);
    g.SetRows(4);
    // Each removed or inserted row gives its own delete and count events, the higher row first.
    // SetRows from 2 to 4 gives a single count event.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("delete 3:c1r3"), QStringLiteral("count 3>2"),
                                 QStringLiteral("delete 1:c1r1"), QStringLiteral("count 2>1"),
                                 QStringLiteral("count 1>2"), QStringLiteral("count 2>4")}));
}

// Rows added at the end extend the display index instead of rebuilding it;
// it must still answer right after moves, growth and shrinking.
TEST(MyGridModel, DisplayIndexFollowsRowsAddedOneByOne)
{
    TMyGridModel g;
    g.SetCols(1);
    // Growing one row at a time makes each new row's display row equal its data row.
    for (int r = 1; r <= 5; ++r) {
        g.SetRows(r);
        g.SetCellText(1, r, QString::number(r));
        EXPECT_EQ(g.DisplayRowOf(r), r);
    }
    g.MoveRowToDisplay(5, 1);  // display: 5 1 2 3 4
    EXPECT_EQ(g.DisplayRowOf(1), 2);
    g.SetRows(7);              // display: 5 1 2 3 4 6 7
    EXPECT_EQ(g.DisplayRowOf(5), 1);
    EXPECT_EQ(g.DisplayRowOf(4), 5);
    EXPECT_EQ(g.DisplayRowOf(6), 6);
    EXPECT_EQ(g.DisplayRowOf(7), 7);
    // A data row that does not exist has display row 0.
    EXPECT_EQ(g.DisplayRowOf(8), 0);
    // Shrinking to three rows keeps data rows 1 to 3 in data order, dropping the moved row 5.
    g.SetRows(3);              // display: 1 2 3
    g.SetRows(4);
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(g.DisplayRowOf(r), r);
    // InsertRowAt(1) with four rows shows new data row 5 first, and the growth to six then appends
    // data row 6.
    g.InsertRowAt(1);          // display: 5 1 2 3 4
    g.SetRows(6);
    EXPECT_EQ(g.DisplayRowOf(5), 1);
    EXPECT_EQ(g.DisplayRowOf(6), 6);
    EXPECT_EQ(g.DisplayRowOf(4), 5);
}

TEST(MyGridModel, DeletingADataRowRenumbersTheOthers)
{
    TMyGridModel g;
    fillGrid(g, 1, 3);
    // MoveRowToDisplay(3, 1) moves data row 3 to display row 1.
    g.MoveRowToDisplay(3, 1); // display: r3 r1 r2
    g.DeleteDisplayRow(2);    // removes data row 1
    EXPECT_EQ(g.Rows(), 2);
    // Old data row 3 becomes data row 2 and is still shown first; old data row 2 becomes data row
    // 1.
    EXPECT_EQ(g.DataRowOf(1), 2);
    EXPECT_EQ(g.DataRowOf(2), 1);
    EXPECT_EQ(g.GetCellText(1, 1), QStringLiteral("c1r2"));
    EXPECT_EQ(g.GetCellText(1, 2), QStringLiteral("c1r3"));
}

TEST(MyGridModel, DuplicateRow)
{
    TMyGridModel g;
    fillGrid(g, 2, 2);
    // Row 0 is no row, so the call leaves the grid as it is.
    g.DuplicateRow(0);
    EXPECT_EQ(g.Rows(), 2);
    // Duplicating row 2 adds one row holding a copy of all its cells.
    g.DuplicateRow(2);
    EXPECT_EQ(columnTexts(g, 1), (QStringList{QStringLiteral("c1r1"), QStringLiteral("c1r2"), QStringLiteral("c1r2")}));
    EXPECT_EQ(columnTexts(g, 2), (QStringList{QStringLiteral("c2r1"), QStringLiteral("c2r2"), QStringLiteral("c2r2")}));
}

TEST(MyGridModel, DropBlockGrowsRowsAndReformats)
{
    TMyGridModel g;
    g.SetCols(2);
    g.SetRows(3);
    g.Col(1).MaskName = QStringLiteral("%0.3f m");
    int edits = 0;
    g.OnEndCellEdit = [&](int, int) { ++edits; };
    const QList<QStringList> block{{QStringLiteral("1"), QStringLiteral("a")},
                                   {QStringLiteral("2,5"), QStringLiteral("b")},
                                   {QStringLiteral("3 m"), QStringLiteral("c")}};
    // A three-row block dropped at row 3 of a three-row grid grows it to five rows. Rows 1 and 2
    // stay empty.
    EXPECT_TRUE(g.DropBlock(block, 1, 3));
    EXPECT_EQ(g.Rows(), 5);
    // Each of the 3x2 dropped cells ends an edit, so it fires OnEndCellEdit and gets its column's
    // mask, which turns "3 m" into "3,000 m".
    EXPECT_EQ(edits, 6);
    EXPECT_EQ(columnTexts(g, 1), (QStringList{QString(), QString(), QStringLiteral("1,000 m"),
                                             QStringLiteral("2,500 m"), QStringLiteral("3,000 m")}));
    EXPECT_EQ(g.GetCellText(2, 5), QStringLiteral("c"));
    // Dropping "c" on the cell that already holds "c" returns false.
    EXPECT_FALSE(g.DropBlock({{QStringLiteral("c")}}, 2, 5));
}

TEST(MyGridModel, ChangeScale)
{
    TMyGridModel g;
    g.SetCols(2);
    g.DefaultRowHeight = 21;
    g.HeadingHeight = 19;
    g.Col(1).Width = 65;
    g.Col(2).HasFont = true;
    g.Col(2).Font.setPointSize(9);
    // ChangeScale multiplies by 4/3 and rounds: 21 becomes 28, 19 becomes 25, 65 becomes 87
    // (86.67), and point size 9 becomes 12.
    g.ChangeScale(4, 3);
    EXPECT_EQ(g.DefaultRowHeight, 28);
    EXPECT_EQ(g.HeadingHeight, 25);
    EXPECT_EQ(g.Col(1).Width, 87);
    EXPECT_EQ(g.Col(2).Font.pointSize(), 12);
    // A scale of 3/3 leaves every size as it is.
    g.ChangeScale(3, 3);
    EXPECT_EQ(g.DefaultRowHeight, 28);
}

namespace {
// A QObject whose properties cover each type the binding converts: double, int, TCurrency, bool,
// QString and an enum, plus the read-only int Nummer.
class Bound : public QObject {
    Q_OBJECT
public:
    enum class Art { Kantholz, Brett, Latte };
    Q_ENUM(Art)

private:
    // Each MEMBER property can be read and written through the meta-object, while Nummer has only
    // READ, so writes to it fail.
    Q_PROPERTY(double Laenge MEMBER m_laenge)
    Q_PROPERTY(int Anzahl MEMBER m_anzahl)
    Q_PROPERTY(TCurrency Preis MEMBER m_preis)
    Q_PROPERTY(bool Gesperrt MEMBER m_gesperrt)
    Q_PROPERTY(QString Text MEMBER m_text)
    Q_PROPERTY(Art Sorte MEMBER m_sorte)
    Q_PROPERTY(int Nummer READ nummer)

public:
    int nummer() const { return 17; }

    double m_laenge = 2.5;
    int m_anzahl = 3;
    TCurrency m_preis{1234.5};
    bool m_gesperrt = true;
    QString m_text = QStringLiteral("Pfette");
    Art m_sorte = Art::Brett;
};

// A trace window that appends each line to the fixture's list. It reports itself as visible and
// not closed.
struct TraceWindow : TTraceWindow {
    QStringList* lines;
    explicit TraceWindow(QStringList* l) : lines(l) {}
    void Show() override {}
    bool IsVisible() const override { return true; }
    bool WasClosed() const override { return false; }
    void Close() override {}
    void AddLine(const QString& line) override { lines->append(line); }
    bool TakeScrollLock() override { return false; }
};

// A one-cell grid bound to a property of an object, with the trace lines
// collected.
class Binding : public ::testing::Test {
protected:
    // Trace state is reset first so that lines left by earlier tests cannot show up in this one.
    void SetUp() override
    {
        ResetTrace();
        // The factory captures this fixture's list.
        SetTraceWindowFactory([this] { return std::make_unique<TraceWindow>(&trace); });
        SetDebugEnvironment({[] { return true; }, [] { return true; }, [] { return QStringLiteral("quorva"); }});
        g.SetCols(1);
        g.SetRows(1);
        // "J|N" makes a bool property show as J or N.
        g.Col(1).CheckBoxValues = QStringLiteral("J|N");
    }
    void TearDown() override
    {
        ResetTrace();
        // The factory captured this fixture, so it is cleared before the fixture is destroyed.
        SetTraceWindowFactory({});
        SetDebugEnvironment({});
    }
    // The cell shows property name of the object; an empty name takes the
    // column's field name.
    void bind(const char* name, const QString& mask = QString(), const char* fieldName = "")
    {
        g.Col(1).MaskName = mask;
        g.Col(1).FieldName = QString::fromLatin1(fieldName);
        const QString n = QString::fromLatin1(name);
        // The callback points every cell of the grid at the same object and property; the name is
        // captured by value, so it outlives the argument.
        g.OnPropertyValue = [this, n](int, int, QObject*& o, QString& propertyName) {
            o = &object;
            propertyName = n;
        };
    }
    // shown() reads the display role as a view would, and type() stores text as an ended edit.
    QString shown() const { return g.data(g.index(0, 0)).toString(); }
    void type(const QString& text) { g.setData(g.index(0, 0), text); }

    TMyGridModel g;
    Bound object;
    QStringList trace;
};
} // namespace

TEST_F(Binding, PropertiesLoadThroughTheCellFormats)
{
    const struct {
        const char* name;
        QString mask;
        const char* fieldName;
        QString shown;
    } cases[] = {
        {"Laenge", QStringLiteral("%0.3f m"), "", QStringLiteral("2,500 m")},
        {"Laenge", QString(), "", QStringLiteral("2,5")},
        {"Anzahl", QStringLiteral("%d Stk"), "", QStringLiteral("3 Stk")},
        {"Preis", QStringLiteral("%0.3f m"), "", QStringLiteral("1.234,50 €")},
        {"Gesperrt", QString(), "", QStringLiteral("J")},
        {"Text", QString(), "", QStringLiteral("Pfette")},
        {"Sorte", QString(), "", QStringLiteral("Brett")},
        {"Nummer", QString(), "", QStringLiteral("17")},
        {"", QStringLiteral("%0.3f m"), "Laenge", QStringLiteral("2,500 m")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name[0] ? c.name : c.fieldName);
        bind(c.name, c.mask, c.fieldName);
        EXPECT_EQ(shown(), c.shown);
    }
    // MoneyMissingMarker is shown as the dash placeholder.
    object.m_preis = TCurrency{MoneyMissingMarker};
    bind("Preis");
    EXPECT_EQ(shown(), QStringLiteral("---,-- €"));
    object.m_gesperrt = false;
    bind("Gesperrt");
    EXPECT_EQ(shown(), QStringLiteral("N"));
    // A correct binding writes nothing to the trace.
    EXPECT_TRUE(trace.isEmpty()) << trace.join(QLatin1Char('|')).toStdString();
}

TEST_F(Binding, EditsStoreTheTextConvertedToThePropertyType)
{
    // The cell gets a value of its own before any binding is set.
    type(QStringLiteral("alt"));
    bind("Laenge", QStringLiteral("%0.3f m"));
    type(QStringLiteral("4,25"));
    EXPECT_DOUBLE_EQ(object.m_laenge, 4.25);
    bind("Anzahl");
    // The typed text is converted the way the property's type needs: a unit is dropped for ints,
    // thousands dots and the € sign for money, and the dash placeholder stores MoneyMissingMarker.
    type(QStringLiteral("7 Stück"));
    EXPECT_EQ(object.m_anzahl, 7);
    bind("Preis");
    type(QStringLiteral("1.250,75 €"));
    EXPECT_EQ(object.m_preis, TCurrency{1250.75});
    type(QStringLiteral("---,-- €"));
    EXPECT_EQ(object.m_preis, TCurrency{MoneyMissingMarker});
    bind("Gesperrt");
    type(QStringLiteral("N"));
    EXPECT_FALSE(object.m_gesperrt);
    type(QStringLiteral("J"));
    EXPECT_TRUE(object.m_gesperrt);
    bind("Text");
    // The trailing blank is cut off before the string is stored.
    type(QStringLiteral("Sparren "));
    EXPECT_EQ(object.m_text, QStringLiteral("Sparren"));
    bind("Sorte");
    // Enum values are set by their key name.
    type(QStringLiteral("Latte"));
    EXPECT_EQ(object.m_sorte, Bound::Art::Latte);
    // With an empty property name, the column's field name is used instead.
    bind("", QString(), "Anzahl");
    type(QStringLiteral("12"));
    EXPECT_EQ(object.m_anzahl, 12);
    EXPECT_TRUE(trace.isEmpty()) << trace.join(QLatin1Char('|')).toStdString();
}

TEST_F(Binding, BadBindingsKeepTheValuesAndLeaveATraceLine)
{
    const struct {
        const char* name;
        QString typed;
        QString traceLine;
    } cases[] = {
        {"Farbe", QStringLiteral("rot"), QStringLiteral("Zellbindung Spalte 1, Zeile 1: Farbe ist keine Eigenschaft von ")},
        {"Nummer", QStringLiteral("18"), QStringLiteral("Zellbindung Spalte 1, Zeile 1: Nummer ist schreibgeschützt")},
        {"Anzahl", QStringLiteral("viele"), QStringLiteral("Zellbindung Spalte 1, Zeile 1: Anzahl nimmt \"viele\" nicht an")},
        {"Anzahl", QStringLiteral("1e30"), QStringLiteral("Zellbindung Spalte 1, Zeile 1: Anzahl nimmt \"1e30\" nicht an")},
        {"Laenge", QStringLiteral("lang"), QStringLiteral("Zellbindung Spalte 1, Zeile 1: Laenge nimmt \"lang\" nicht an")},
        {"Preis", QStringLiteral("teuer"), QStringLiteral("Zellbindung Spalte 1, Zeile 1: Preis nimmt \"teuer\" nicht an")},
        {"Sorte", QStringLiteral("Bohle"), QStringLiteral("Zellbindung Spalte 1, Zeile 1: Sorte nimmt \"Bohle\" nicht an")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trace.clear();
        // The callback is removed first so that "eigen" goes into the cell itself, not into the
        // property left bound from the previous case.
        g.OnPropertyValue = nullptr;
        g.SetCellText(1, 1, QStringLiteral("eigen"));
        bind(c.name);
        // An unknown property leaves the cell its own value.
        if (QByteArray(c.name) == "Farbe") {
            EXPECT_EQ(shown(), QStringLiteral("eigen"));
        }
        type(c.typed);
        // The trace line names the cell and the property. Each failure is checked only by how its
        // line starts.
        EXPECT_TRUE(std::any_of(trace.cbegin(), trace.cend(),
                                [&c](const QString& line) { return line.startsWith(c.traceLine); }))
            << trace.join(QLatin1Char('|')).toStdString();
        // No failed store changes any of the object's values.
        EXPECT_DOUBLE_EQ(object.m_laenge, 2.5);
        EXPECT_EQ(object.m_anzahl, 3);
        EXPECT_EQ(object.m_preis, TCurrency{1234.5});
        EXPECT_EQ(object.m_sorte, Bound::Art::Brett);
    }
}

TEST_F(Binding, VariablesByTypeCode)
{
    int n = 42;
    double x = 2.5;
    double geld = 99.5;
    bool b = true;
    QString s = QStringLiteral("Pfette");
    const struct {
        const char* name;
        TGridVariable variable;
        QString mask;
        QString shown;
    } loads[] = {
        {"0", TGridVariable{&n, 0}, QString(), QString()},
        {"3", TGridVariable::Integer(n), QStringLiteral("%d Stk"), QStringLiteral("42 Stk")},
        {"5", TGridVariable::Float(x), QStringLiteral("%0.3f m"), QStringLiteral("2,500 m")},
        {"6", TGridVariable::Currency(geld), QString(), QStringLiteral("99,50 €")},
        {"11", TGridVariable::Boolean(b), QString(), QStringLiteral("J")},
        {"256", TGridVariable::String(s), QString(), QStringLiteral("Pfette")},
        {"code 5 on an int", TGridVariable{&n, 5}, QString(), QStringLiteral("eigen")},
        {"unknown code", TGridVariable{&n, 7}, QString(), QStringLiteral("eigen")},
        {"unbound", TGridVariable{}, QString(), QStringLiteral("eigen")},
    };
    for (const auto& c : loads) {
        SCOPED_TRACE(c.name);
        g.SetCellText(1, 1, QStringLiteral("eigen"));
        g.Col(1).MaskName = c.mask;
        g.OnVariableValue = [&c](int, int, TGridVariable& v) { v = c.variable; };
        EXPECT_EQ(shown(), c.shown);
    }

    // On store codes 3, 5 and 256 receive the cell; 6 and 11 nothing.
    g.Col(1).MaskName.clear();
    // The callback captures this variable by reference, so assigning it below rebinds the cell
    // without a new callback.
    TGridVariable gebunden;
    g.OnVariableValue = [&gebunden](int, int, TGridVariable& v) { v = gebunden; };
    gebunden = TGridVariable::Integer(n);
    type(QStringLiteral("7 Stück"));
    EXPECT_EQ(n, 7);
    gebunden = TGridVariable::Float(x);
    type(QStringLiteral("12,5 m"));
    EXPECT_DOUBLE_EQ(x, 12.5);
    gebunden = TGridVariable::String(s);
    type(QStringLiteral("Sparren"));
    EXPECT_EQ(s, QStringLiteral("Sparren"));
    gebunden = TGridVariable::Currency(geld);
    type(QStringLiteral("5,00"));
    // Money and bool bindings are only read, so the typed text leaves their values as they were.
    EXPECT_DOUBLE_EQ(geld, 99.5);
    gebunden = TGridVariable::Boolean(b);
    type(QStringLiteral("N"));
    EXPECT_TRUE(b);
    gebunden = TGridVariable{&n, 5};
    type(QStringLiteral("8"));
    // A float code on an int pointer does not store either, so n keeps the 7 stored earlier.
    EXPECT_EQ(n, 7);
}

TEST_F(Binding, PropertyFirstThenVariableOnOneCell)
{
    QString s = QStringLiteral("Variable");
    bind("Text");
    g.OnVariableValue = [&s](int, int, TGridVariable& v) { v = TGridVariable::String(s); };
    // With both bound, the variable is asked last, so its value is what the cell shows.
    EXPECT_EQ(shown(), QStringLiteral("Variable"));
    // An edit is stored into both the property and the variable.
    type(QStringLiteral("beide"));
    EXPECT_EQ(object.m_text, QStringLiteral("beide"));
    EXPECT_EQ(s, QStringLiteral("beide"));
    // The variable is asked only after the property: a code of 0 empties
    // what the property showed.
    g.OnVariableValue = [&s](int, int, TGridVariable& v) { v = TGridVariable{&s, 0}; };
    EXPECT_EQ(shown(), QString());
}

TEST(MyGridModel, BoundCheckCellsShowTheBoundValue)
{
    TMyGridModel g;
    oneCheckCell(g, QStringLiteral("J|N"));
    g.SetCellChecked(1, 1, true);
    bool flag = false;
    g.OnVariableValue = [&](int, int, TGridVariable& v) { v = TGridVariable::Boolean(flag); };
    // The check state follows the bound flag, not the value stored in the cell: the cell is stored
    // checked but shows unchecked.
    EXPECT_EQ(g.data(g.index(0, 0), Qt::CheckStateRole), QVariant(Qt::Unchecked));
    flag = true;
    g.SetCellChecked(1, 1, false);
    EXPECT_EQ(g.data(g.index(0, 0), Qt::CheckStateRole), QVariant(Qt::Checked));
}

#include "MyGridModelTest.moc"
