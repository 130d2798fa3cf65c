/*
 * Tests TMemGrid, a table with a heading row 0 that names the columns and data rows numbered from
 * 1. Columns can be given as a number, a heading name or a letter. Rows grow when a cell is
 * written, and reads outside the data give empty values without raising. A bad column reference
 * raises ERangeError with an "Invalid Col" message. The helpers add a third column "Nr" that holds
 * each row's first number, so originalOrder can read back where every row went after a sort.
 */
#include "Allgemeines/MemGridUnit.h"

#include "Allgemeines/MyGridModel.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Two named columns and no data rows.
TMemGrid materialGrid()
{
    return TMemGrid({QStringLiteral("Material"), QStringLiteral("Menge")});
}

// Returns the ERangeError message, or "<no error>" when Action throws nothing; any other exception
// goes on to the test.
QString rangeErrorOf(const std::function<void()>& Action)
{
    try {
        Action();
    } catch (const ERangeError& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// Fills column 1 with the texts, column 2 with the numbers and column 3
// with the row's original number.
TMemGrid filled(const QStringList& Texts, const std::vector<double>& Numbers)
{
    TMemGrid g({QStringLiteral("Material"), QStringLiteral("Menge"), QStringLiteral("Nr")});
    for (int r = 1; r <= int(Texts.size()); ++r) {
        g.SetString(1, r, Texts[r - 1]);
        // Numbers must hold at least as many entries as Texts.
        g.SetCell(2, r, Numbers[size_t(r) - 1]);
        g.SetCell(3, r, r);
    }
    return g;
}

// Entry i is the first row number of the row now at position i, so a sort's permutation can be
// compared as a whole.
std::vector<int> originalOrder(const TMemGrid& g)
{
    std::vector<int> result;
    for (int r = 1; r <= g.Rows(); ++r)
        result.push_back(g.GetCell(3, r).toInt());
    return result;
}

} // namespace

TEST(MemGrid, NewTableAndGrowingRows)
{
    TMemGrid g = materialGrid();
    EXPECT_EQ(g.Rows(), 0);
    EXPECT_EQ(g.Cols(), 2);
    // Row 0 holds the headings, and the letter "B" reaches column 2.
    EXPECT_EQ(g.GetCell("B", 0), QVariant(QStringLiteral("Menge")));
    EXPECT_EQ(g.GetCell("Material", 0), QVariant(QStringLiteral("Material")));
    // The column exists but row 1 does not yet: the result is an invalid QVariant, not an
    // exception.
    EXPECT_FALSE(g.GetCell("Menge", 1).isValid());

    // Writing row 3 raises Rows to 3; rows 1 and 2 come into being with unset cells.
    g.SetCell(2, 3, 5);
    EXPECT_EQ(g.Rows(), 3);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c)
            EXPECT_FALSE(g.GetCell(c, r).isValid()) << r << "/" << c;
    EXPECT_FALSE(g.GetCell(1, 3).isValid());
    EXPECT_EQ(g.GetCell("Menge", 3), QVariant(5));

    // Clear drops the data rows but keeps the headings and the column count.
    g.Clear();
    EXPECT_EQ(g.Rows(), 0);
    EXPECT_EQ(g.Cols(), 2);
    EXPECT_FALSE(g.GetCell(2, 3).isValid());
    EXPECT_EQ(g.GetCell(2, 0), QVariant(QStringLiteral("Menge")));
}

TEST(MemGrid, ColumnReferences)
{
    TMemGrid g({QStringLiteral("Material"), QStringLiteral("A"), QStringLiteral("Menge")});
    // Columns 4 to 27 have no name and are reached by number or letter; "[" follows "Z" and so
    // reaches column 27.
    g.SetCols(27);
    for (int c = 1; c <= 27; ++c)
        g.SetCell(c, 1, c * 10);

    struct Case { QVariant col; int want; };
    // A double such as 2.0 counts as column 2. "A" is both the heading of column 2 and the letter
    // of column 1; the name wins, giving 20.
    const Case cases[] = {
        {QVariant(1), 10},
        {QVariant(3), 30},
        {QVariant(2.0), 20},
        {QVariant(QStringLiteral("Material")), 10},
        {QVariant(QStringLiteral("Menge")), 30},
        {QVariant(QStringLiteral("A")), 20},  // a name comes before a letter
        {QVariant(QStringLiteral("B")), 20},
        {QVariant(QStringLiteral("D")), 40},
        {QVariant(QStringLiteral("Z")), 260},
        {QVariant(QStringLiteral("[")), 270}, // column 27
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.col.toString().toStdString());
        EXPECT_EQ(g.GetCell(c.col, 1), QVariant(c.want));
    }

    // After SetCols(3), "X" lies past the last column. "menge" shows that names are
    // case-sensitive, and "AA" and the empty text are refused. All four accessors report the same
    // "Invalid Col " text.
    for (const QString& bad : {QStringLiteral("X"), QStringLiteral("menge"), QStringLiteral("AA"), QString()}) {
        SCOPED_TRACE(bad.toStdString());
        const QString want = QStringLiteral("Invalid Col ") + bad;
        g.SetCols(3);
        EXPECT_EQ(rangeErrorOf([&] { g.GetCell(bad, 1); }), want);
        EXPECT_EQ(rangeErrorOf([&] { g.SetCell(bad, 1, 1); }), want);
        EXPECT_EQ(rangeErrorOf([&] { g.AsString(bad, 0); }), want);
        EXPECT_EQ(rangeErrorOf([&] { g.AsFloat(bad, 5); }), want);
    }
}

TEST(MemGrid, ReadingOutsideTheDataGivesNullEmptyOrZero)
{
    TMemGrid g = materialGrid();
    g.SetString(1, 1, QStringLiteral("12,5 m"));
    // Column 5 lies beyond Cols but is still stored in row 2, which also makes Rows 2.
    g.SetCell(5, 2, 4); // beyond Cols: stored in the row
    struct Case { QVariant col; int row; };
    // The cases cover a negative row, a row past Rows, column 0, a negative column, heading cells
    // outside the columns, an unset cell, and an unset cell beyond Cols; none of them raises.
    const Case cases[] = {{1, -1}, {1, 3}, {0, 1}, {-2, 1}, {0, 0}, {3, 0}, {2, 1}, {4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.col.toInt() << "/" << c.row);
        EXPECT_FALSE(g.GetCell(c.col, c.row).isValid());
        EXPECT_EQ(g.AsString(c.col, c.row), QString());
        EXPECT_EQ(g.AsFloat(c.col, c.row), 0.0);
    }
    EXPECT_EQ(g.GetCell(5, 2), QVariant(4));
    // "12,5 m" reads as 12.5: the comma is the decimal mark and the unit after the blank is
    // dropped.
    EXPECT_EQ(g.AsFloat(1, 1), 12.5);

    // A write to column 0, or to the heading of a column past Cols, is ignored: Cols stays 2 and
    // row 1 keeps its text.
    g.SetCell(0, 1, 7);
    g.SetCell(9, 0, QStringLiteral("Neu"));
    EXPECT_EQ(g.Cols(), 2);
    EXPECT_FALSE(g.GetCell(9, 0).isValid());
    EXPECT_EQ(g.AsString(1, 1), QStringLiteral("12,5 m"));
}

TEST(MemGrid, CellConversions)
{
    // Texts come back from AsString unchanged, and a double is shown with a comma, so 2.25 gives
    // "2,25".
    struct Case { QVariant value; QString text; double number; };
    const Case cases[] = {
        {QStringLiteral("7,5 m"), QStringLiteral("7,5 m"), 7.5},
        {QStringLiteral("abc"), QStringLiteral("abc"), 0.0},
        {QString(), QString(), 0.0},
        {QStringLiteral("12,5"), QStringLiteral("12,5"), 12.5},
        {QStringLiteral("-3"), QStringLiteral("-3"), -3.0},
        // Read as grid cells are read: a lone dot is the decimal point,
        // thousands separators are dropped, blanks around are trimmed.
        {QStringLiteral("1.5"), QStringLiteral("1.5"), 1.5},
        {QStringLiteral(" 4"), QStringLiteral(" 4"), 4.0},
        {QStringLiteral("1.234,50 €"), QStringLiteral("1.234,50 €"), 1234.5},
        {QStringLiteral("1.200"), QStringLiteral("1.200"), 1200.0},
        {QStringLiteral("12.345.678,9 m³"), QStringLiteral("12.345.678,9 m³"), 12345678.9},
        {QVariant(3), QStringLiteral("3"), 3.0},
        {QVariant(2.25), QStringLiteral("2,25"), 2.25},
        {QVariant(), QString(), 0.0},
    };
    TMemGrid g = materialGrid();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Each case overwrites the same cell, so the grid never holds more than one row.
        g.SetCell("Menge", 1, c.value);
        EXPECT_EQ(g.AsString("Menge", 1), c.text);
        EXPECT_EQ(g.AsFloat("Menge", 1), c.number);
    }
}

// A money column sorts by amount, thousands separators included, and reads
// every text as a grid cell of the same text reads.
TEST(MemGrid, NumbersReadAsGridCellsReadThem)
{
    const QStringList texte = {QStringLiteral("1.234,50 €"), QStringLiteral("99,00 €"), QStringLiteral("2.5"),
                               QStringLiteral("1.000.000,01 €"), QStringLiteral(" 7 St."), QStringLiteral("-1.5"),
                               QStringLiteral("abc"), QStringLiteral("1,2,3"), QStringLiteral("12.34.5"),
                               QStringLiteral("")};
    // TMyGridModel serves as the reference: AsFloat must equal GetCellFloat for each text,
    // including malformed ones such as "1,2,3" and "12.34.5".
    TMyGridModel zellen;
    zellen.SetCols(1);
    zellen.SetRows(int(texte.size()));
    TMemGrid g = materialGrid();
    for (int r = 1; r <= texte.size(); ++r) {
        zellen.SetCellValue(1, r, texte[r - 1]);
        g.SetCell("Menge", r, texte[r - 1]);
    }
    for (int r = 1; r <= texte.size(); ++r) {
        SCOPED_TRACE(texte[r - 1].toStdString());
        EXPECT_EQ(g.AsFloat("Menge", r), zellen.GetCellFloat(1, r));
    }
    TMemGrid preise = materialGrid();
    preise.SetCell("Menge", 1, QStringLiteral("1.234,50 €"));
    preise.SetCell("Menge", 2, QStringLiteral("99,00 €"));
    preise.SetCell("Menge", 3, QStringLiteral("1.000,00 €"));
    // By amount the order is 99 < 1000 < 1234.5; a text order would have put "1.000,00 €" first.
    preise.SortByColumn("Menge", false, false);
    EXPECT_EQ(preise.AsString("Menge", 1), QStringLiteral("99,00 €"));
    EXPECT_EQ(preise.AsString("Menge", 2), QStringLiteral("1.000,00 €"));
    EXPECT_EQ(preise.AsString("Menge", 3), QStringLiteral("1.234,50 €"));
}

TEST(MemGrid, HeadingRowRenamesColumns)
{
    TMemGrid g = materialGrid();
    g.SetCell(1, 2, QStringLiteral("KVH"));
    // Writing row 0 renames column 1, so the old name "Material" no longer resolves.
    g.SetCell(1, 0, QStringLiteral("Neu"));
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.GetCell("Neu", 2), QVariant(QStringLiteral("KVH")));
    EXPECT_EQ(g.GetCell(1, 0), QVariant(QStringLiteral("Neu")));
    EXPECT_EQ(rangeErrorOf([&] { g.GetCell("Material", 2); }), QStringLiteral("Invalid Col Material"));

    // A number written into a heading becomes the text "42". An invalid QVariant leaves an empty
    // heading.
    g.SetCell("Menge", 0, 42);
    EXPECT_EQ(g.GetCell("42", 0), QVariant(QStringLiteral("42")));
    g.SetCell(2, 0, QVariant());
    EXPECT_EQ(g.GetCell(2, 0), QVariant(QString()));
}

TEST(MemGrid, ChangingRowAndColumnCounts)
{
    TMemGrid g = materialGrid();
    for (int r = 1; r <= 3; ++r)
        g.SetCell(2, r, r);
    // Shrinking drops row 3, so growing back to 4 yields empty rows rather than the old value.
    g.SetRows(2);
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.GetCell(2, 2), QVariant(2));
    g.SetRows(4);
    EXPECT_FALSE(g.GetCell(2, 3).isValid());
    EXPECT_FALSE(g.GetCell(2, 4).isValid());

    // The new column 3 gets an empty heading and is reached by its letter "C".
    g.SetCols(3);
    EXPECT_EQ(g.GetCell(3, 0), QVariant(QString()));
    EXPECT_EQ(g.GetCell("C", 1), QVariant());
    // Only the name lookup is limited by Cols; column 2 still reads its stored cell by number.
    g.SetCols(1);
    EXPECT_EQ(rangeErrorOf([&] { g.GetCell("Menge", 1); }), QStringLiteral("Invalid Col Menge"));
    EXPECT_EQ(g.GetCell(2, 1), QVariant(1)); // rows keep their cells
}

TEST(MemGrid, NumericSortKeepsEqualRowsInOrder)
{
    // A stable ascending sort of 3,1,2,1,3,1,0 gives row 7 (0), then the 1s in their first order
    // 2,4,6, then row 3 (2), then the 3s as 1,5.
    TMemGrid g = filled({"a", "b", "c", "d", "e", "f", "g"}, {3, 1, 2, 1, 3, 1, 0});
    g.SortByColumn("Menge", false, false);
    EXPECT_EQ(originalOrder(g), (std::vector<int>{7, 2, 4, 6, 3, 1, 5}));
    EXPECT_EQ(g.AsString("Material", 1), QStringLiteral("g"));
    EXPECT_EQ(g.Rows(), 7);

    // Texts sort as numbers: cut at the blank, failures count as 0.
    TMemGrid t = filled({"10,5 m", "abc", "2 m", "", "-1"}, {0, 0, 0, 0, 0});
    // As numbers: -1 (row 5), 0 for "abc" (row 2) and "" (row 4) in their first order, then 2 (row
    // 3) and 10.5 (row 1).
    t.SortByColumn(1, false, true);
    EXPECT_EQ(originalOrder(t), (std::vector<int>{5, 2, 4, 3, 1}));
}

TEST(MemGrid, TextSortIgnoresCaseInGermanOrder)
{
    TMemGrid g = filled({"Birne", "apfel", "Zitrone", "Äpfel", "birne", "Apfel"}, {1, 2, 3, 4, 5, 6});
    // With case ignored, apfel(2) and Apfel(6) keep their order, Äpfel(4) comes before Birne, and
    // Birne(1) and birne(5) come before Zitrone(3).
    g.SortByColumn("Material", true, false);
    EXPECT_EQ(originalOrder(g), (std::vector<int>{2, 6, 4, 1, 5, 3}));
}

TEST(MemGrid, TwoKeySort)
{
    const QStringList texts{"KVH", "BSH", "kvh", "BSH", "KVH", "bsh"};
    const std::vector<double> numbers{5, 7, 5, 2, 1, 7};

    TMemGrid g = filled(texts, numbers);
    // The first key is text without case, so the BSH rows 2,4,6 sort by Menge 7,2,7 into 4,2,6.
    // The KVH rows 1,3,5 with 5,5,1 become 5,1,3.
    g.Sort("Material", "Menge", true, false, false);
    EXPECT_EQ(originalOrder(g), (std::vector<int>{4, 2, 6, 5, 1, 3}));

    // Second key as text: "10" before "9".
    TMemGrid t = filled({"x", "x", "x"}, {9, 10, 9});
    // With the fourth argument true the second key sorts as text, and "10" (row 2) comes before
    // "9". With it false the numbers put 9 first.
    t.Sort(1, 2, true, true, false);
    EXPECT_EQ(originalOrder(t), (std::vector<int>{2, 1, 3}));
    t.Sort(1, 2, true, false, false);
    EXPECT_EQ(originalOrder(t), (std::vector<int>{1, 3, 2}));
}

TEST(MemGrid, SortMovesWholeRows)
{
    // A fixed seed keeps the run reproducible.
    std::mt19937 rng(4711);
    std::uniform_int_distribution<int> key(0, 5);
    TMemGrid g({QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("Nr")});
    const int n = 200;
    for (int r = 1; r <= n; ++r) {
        g.SetCell(1, r, key(rng));
        // Every third row leaves K2 unset, to check that unset cells travel with their row.
        if (r % 3 != 0) // some rows stay short
            g.SetCell(2, r, QString::number(key(rng)));
        g.SetCell(3, r, r);
        g.SetCell(4, r, r * 2); // beyond Cols
    }
    // The checks below require each Nr exactly once, column 4 (beyond Cols) kept with its row,
    // ascending keys, and equal rows in their first order.
    g.Sort(1, "K2", false, true, false);

    std::vector<bool> seen(size_t(n) + 1, false);
    for (int r = 1; r <= n; ++r) {
        SCOPED_TRACE(r);
        const int nr = g.GetCell(3, r).toInt();
        ASSERT_GE(nr, 1);
        ASSERT_LE(nr, n);
        EXPECT_FALSE(seen[size_t(nr)]);
        seen[size_t(nr)] = true;
        EXPECT_EQ(g.GetCell(4, r), QVariant(nr * 2));
        EXPECT_EQ(g.GetCell(2, r).isValid(), nr % 3 != 0);
        if (r > 1) {
            const double k1 = g.AsFloat(1, r), p1 = g.AsFloat(1, r - 1);
            const QString k2 = g.AsString(2, r), p2 = g.AsString(2, r - 1);
            EXPECT_LE(p1, k1);
            if (p1 == k1) {
                EXPECT_LE(p2, k2);
                if (p2 == k2) { // equal rows keep their order
                    EXPECT_LT(g.GetCell(3, r - 1).toInt(), nr);
                }
            }
        }
    }
}

TEST(MemGrid, SortRejectsInvalidColumns)
{
    TMemGrid g = filled({"a", "b"}, {2, 1});
    struct Case { QVariant col1; QVariant col2; QString want; };
    // The first column is checked before the second, so Q with Y reports Q; a bad second column
    // reads "Invalid Col2".
    const Case cases[] = {
        {0, QString(), QStringLiteral("Invalid Col 0")},
        {-1, QString(), QStringLiteral("Invalid Col -1")},
        {QStringLiteral("X"), QString(), QStringLiteral("Invalid Col X")},
        {1, QStringLiteral("Y"), QStringLiteral("Invalid Col2 Y")},
        {1, 0, QStringLiteral("Invalid Col2 0")},
        {QStringLiteral("Q"), QStringLiteral("Y"), QStringLiteral("Invalid Col Q")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want.toStdString());
        EXPECT_EQ(rangeErrorOf([&] { g.Sort(c.col1, c.col2, false, false, false); }), c.want);
        // A refused sort leaves the rows in their first order.
        EXPECT_EQ(originalOrder(g), (std::vector<int>{1, 2}));
    }

    TMemGrid empty = materialGrid();
    // On an empty grid the column name is still checked, while a valid sort of zero rows does
    // nothing.
    EXPECT_EQ(rangeErrorOf([&] { empty.SortByColumn("X", true, false); }), QStringLiteral("Invalid Col X"));
    EXPECT_EQ(rangeErrorOf([&] { empty.SortByColumn("Menge", true, false); }), QStringLiteral("<no error>"));
    EXPECT_EQ(empty.Rows(), 0);
}
