/*
 * Tests the report grid: its cell table, cell and row colours, the text columns it creates and
 * names, its row heights, and printing to PDF. RpGridPrintTest puts in a ScriptedInteraction for
 * each test and restores the previous interaction after it. It prints pages into a temporary
 * folder and checks the files with QpdfCheck and with the texts or drawing operators read back
 * from them. The print tests cover a heading repeated under the page header, rows flowing across
 * pages inside a stretching detail band, border strokes per line mode, fill colours, an image
 * column, and a heading taller than a page.
 */
#include "report/RpGrid.h"

#include "support/PdfTools.h"
#include "SyntheticReport.h"

#include "platform/Interaction.h"
#include "report/RpItems.h"
#include "report/RpReport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// RowCount follows the highest row set, 5. Cells never set read as empty, and so do cells set at
// column 0 or row 0.
TEST(RpGridTest, CellTextsFormAJaggedTable)
{
    TRpGrid grid;
    grid.SetCell(3, 5, QStringLiteral("x"));
    grid.SetCell(0, 1, QStringLiteral("nie"));
    grid.SetCell(1, 0, QStringLiteral("nie"));
    EXPECT_EQ(grid.RowCount(), 5);
    struct Case {
        int col;
        int row;
        QString want;
    };
    const Case cases[] = {{3, 5, "x"}, {1, 5, ""}, {2, 5, ""}, {4, 5, ""}, {0, 1, ""},
                          {1, 1, ""},  {1, 0, ""}, {1, 6, ""}, {3, 4, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(grid.GetCell(c.col, c.row), c.want) << c.col << "/" << c.row;
    grid.Clear();
    EXPECT_EQ(grid.RowCount(), 0);
}

TEST(RpGridTest, CellAndRowColours)
{
    TRpGrid grid;
    EXPECT_EQ(grid.GetCellColor(1, 1), clNone);
    grid.SetCellColor(2, 7, clYellow);
    grid.SetCellColor(0, 7, clRed);
    grid.SetCellColor(1, -1, clRed);
    struct Case {
        int col;
        int row;
        TColor want;
    };
    // Only (2,7) keeps its colour; the cell set in column 0 reads clNone, as do the other cells of
    // row 7 and row 9 before row 0 is coloured.
    const Case before[] = {{2, 7, clYellow}, {1, 7, clNone}, {2, 9, clNone}, {3, 7, clNone}, {0, 7, clNone}};
    for (const Case& c : before)
        EXPECT_EQ(grid.GetCellColor(c.col, c.row), c.want) << c.col << "/" << c.row;
    // Position 0 answers for rows past the end and below 0.
    grid.SetCellColor(2, 0, clSilver);
    EXPECT_EQ(grid.GetCellColor(2, 9), clSilver);
    EXPECT_EQ(grid.GetCellColor(2, -4), clSilver);

    grid.SetRowColor(3, clRed);
    // Row 5, given colour 0, reads clNone, and row 0 does not keep red: only row 3 does.
    grid.SetRowColor(5, 0);
    grid.SetRowColor(0, clRed);
    const Case rows[] = {{0, 3, clRed}, {0, 1, clNone}, {0, 5, clNone}, {0, 6, clNone}, {0, 0, clNone}};
    for (const Case& c : rows)
        EXPECT_EQ(grid.GetRowColor(c.row), c.want) << c.row;
    grid.Clear();
    EXPECT_EQ(grid.GetCellColor(2, 7), clNone);
    EXPECT_EQ(grid.GetRowColor(3), clNone);
}

TEST(RpGridTest, ColsAddsAndRemovesTextColumnsAtTheRight)
{
    TRpPage page;
    auto* grid = NewControl<TRpGrid>(&page);
    grid->Name = QStringLiteral("SP_Grid");
    grid->SetBounds(0, 0, 1000, 30);
    grid->SetCols(2);
    grid->ColumnText(1)->SetWidth(150);
    EXPECT_EQ(grid->Cols(), 2);
    // Growing from 2 to 4 columns. By column position the names run COL2, COL1, COL4, COL3, and
    // each column's text is its name after the 7 letters of "SP_Grid".
    grid->SetCols(4);
    ASSERT_EQ(grid->Cols(), 4);
    const QStringList names{"SP_GridCOL2", "SP_GridCOL1", "SP_GridCOL4", "SP_GridCOL3"};
    for (int c = 1; c <= 4; ++c) {
        SCOPED_TRACE(c);
        ASSERT_NE(grid->ColumnText(c), nullptr);
        EXPECT_EQ(grid->ColumnText(c)->Name, names[c - 1]);
        EXPECT_EQ(grid->ColumnText(c)->Text(), names[c - 1].mid(7));
        EXPECT_EQ(grid->ColumnText(c)->FontSize(), 12);
    }
    // Column 3 starts at 250, with column 1 150 wide before it; widening column 1 to 300 moves
    // column 3 to 400, so column 2 is 100 wide.
    EXPECT_EQ(grid->Column(3)->Left(), 250);
    grid->SetColumnWidth(1, 300);
    EXPECT_EQ(grid->Column(3)->Left(), 400);
    // Columns are one-based: 0 and 5 are outside 1..4.
    EXPECT_EQ(grid->Column(0), nullptr);
    EXPECT_EQ(grid->Column(5), nullptr);
    // Shrinking removes columns at the right: the first two keep their names.
    grid->SetCols(2);
    ASSERT_EQ(grid->Cols(), 2);
    EXPECT_EQ(grid->ColumnText(1)->Name, QStringLiteral("SP_GridCOL2"));
    EXPECT_EQ(grid->ColumnText(2)->Name, QStringLiteral("SP_GridCOL1"));
}

TEST(RpGridTest, RowHeightsFollowAutoStretch)
{
    TRpPage page;
    auto* grid = NewControl<TRpGrid>(&page);
    grid->SetHeight(30);
    grid->SetCols(2);
    for (int c = 1; c <= 2; ++c) {
        grid->ColumnText(c)->SetFontSize(10);
        grid->ColumnText(c)->SetAutoStretch(false);
    }
    grid->SetCell(1, 1, QStringLiteral("eine Zeile"));
    grid->SetCell(2, 2, QStringLiteral("a\r\nb\r\nc"));
    // Without auto stretch each row keeps the grid's height of 30, three lines or not: 2 x 30.
    EXPECT_EQ(grid->CalcRowHeights(page.MeasuringCanvas()), 60);
    EXPECT_EQ(grid->RowHeights(), std::vector<int>({30, 30}));
    // Setting AutoStretch on the grid is also reported by its column texts, as the next check
    // shows.
    grid->AutoStretch = true;
    grid->PrintHeading = true;
    EXPECT_TRUE(grid->ColumnText(1)->AutoStretch());
    // Heading and row 1: one line (20 + 5 + 2), row 2: three lines.
    EXPECT_EQ(grid->CalcRowHeights(page.MeasuringCanvas()), 27 + 27 + 67);
    EXPECT_EQ(grid->RowHeights(), std::vector<int>({27, 27, 67}));
}

class RpGridPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Printing runs with a ScriptedInteraction; the interaction it replaces is kept for
        // TearDown.
        m_previous = platform::setInteraction(std::make_unique<platform::ScriptedInteraction>());
        // Flate compression by default; the tests that count drawing operators switch to cmNone.
        m_report.CompressionMethod = TPdfCompressionMethod::cmFlateDecode;
    }
    void TearDown() override { platform::setInteraction(std::move(m_previous)); }

    // A page with a header band and a grid of three columns below it.
    TRpGrid* MakeGrid(TRpPage& page, int rows)
    {
        // A page header band 40 high at top 0 holding "Kopfzeile". The grid is aligned top from
        // 100 below it, with three columns 200 wide in font size 10 whose texts form the heading.
        rptest::AddText(rptest::AddBand(&page, QStringLiteral("Kopf"), btPageHeader, alTop, 0, 40),
                        QStringLiteral("Kopfzeile"), 40);
        auto* grid = NewControl<TRpGrid>(&page);
        grid->Name = QStringLiteral("Grid");
        grid->SetBounds(0, 100, 900, 30);
        grid->SetAlign(alTop);
        grid->SetCols(3);
        const QStringList headings{"Material", "Laenge", "Anzahl"};
        for (int c = 1; c <= 3; ++c) {
            grid->ColumnText(c)->SetFontSize(10);
            grid->ColumnText(c)->SetWidth(200);
            grid->ColumnText(c)->SetText(headings[c - 1]);
        }
        for (int r = 1; r <= rows; ++r) {
            grid->SetCell(1, r, QStringLiteral("KVH %1").arg(r));
            grid->SetCell(2, r, QStringLiteral("%1,00").arg(r * 10));
            grid->SetCell(3, r, QString::number(r));
        }
        return grid;
    }
    QString Print(TRpPage& page, const QString& name)
    {
        // Writes the named file into the temporary folder and returns its path; PrintPages must
        // report success.
        m_report.FileName = m_dir.filePath(name);
        EXPECT_TRUE(m_report.PrintPages({&page}));
        return m_report.FileName;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<platform::Interaction> m_previous;
    TRpReport m_report;
};

TEST_F(RpGridPrintTest, HeadingRepeatsBelowTheHeaderOnEveryPage)
{
    TRpPage page;
    TRpGrid* grid = MakeGrid(page, 60);
    grid->PrintHeading = true;
    grid->AutoStretch = true;
    // A leading of 60 makes every row tall, so 60 rows need at least three pages.
    for (int c = 1; c <= 3; ++c)
        grid->ColumnText(c)->SetLeading(60);
    const QString file = Print(page, QStringLiteral("gitter.pdf"));
    EXPECT_TRUE(rptest::QpdfCheck(file));
    const QStringList pages = rptest::PdfPageTexts(file);
    ASSERT_GE(pages.size(), 3);
    int next = 1;
    // On each page the header line comes first and the heading second, the heading appears once,
    // and the rows go on from the number the previous page stopped at.
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        const QStringList lines = pages[p].split(u'\n', Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines[0].contains(QStringLiteral("Kopfzeile")));
        EXPECT_TRUE(lines[1].contains(QRegularExpression(QStringLiteral("Material\\s+Laenge\\s+Anzahl"))));
        EXPECT_EQ(pages[p].count(QStringLiteral("Material")), 1);
        const QRegularExpression row(QStringLiteral("KVH (\\d+)\\s+(\\d+),00\\s+(\\d+)"));
        for (auto it = row.globalMatch(pages[p]); it.hasNext();) {
            const auto m = it.next();
            EXPECT_EQ(m.captured(1).toInt(), next);
            EXPECT_EQ(m.captured(2).toInt(), next * 10);
            EXPECT_EQ(m.captured(3).toInt(), next);
            ++next;
        }
    }
    // All 60 rows were printed, none skipped or repeated.
    EXPECT_EQ(next, 61);
}

// The documents put their grid into a stretching detail band: the rows
// flow over the pages there as well, the summary follows the last row.
TEST_F(RpGridPrintTest, GridInsideADetailBandFlowsOverPages)
{
    TRpPage page;
    rptest::AddText(rptest::AddBand(&page, QStringLiteral("Kopf"), btPageHeader, alTop, 0, 40),
                    QStringLiteral("Kopfzeile"), 40);
    TRpLayoutPanel* detail = rptest::AddBand(&page, QStringLiteral("Detail"), btDetail, alTop, 100, 60);
    detail->AutoStretch = true;
    auto* grid = NewControl<TRpGrid>(detail);
    grid->Name = QStringLiteral("Grid");
    grid->SetBounds(0, 0, 900, 30);
    grid->SetAlign(alTop);
    grid->SetCols(2);
    grid->PrintHeading = true;
    grid->AutoStretch = true;
    grid->ColumnText(1)->SetText(QStringLiteral("Material"));
    grid->ColumnText(2)->SetText(QStringLiteral("Anzahl"));
    for (int c = 1; c <= 2; ++c) {
        grid->ColumnText(c)->SetFontSize(10);
        grid->ColumnText(c)->SetWidth(300);
    }
    // 120 rows in the stretching detail band are enough for at least three pages.
    const int rows = 120;
    for (int r = 1; r <= rows; ++r) {
        grid->SetCell(1, r, QStringLiteral("BSH %1").arg(r));
        grid->SetCell(2, r, QString::number(r));
    }
    rptest::AddText(rptest::AddBand(&page, QStringLiteral("Summe"), btSummary, alTop, 200, 40),
                    QStringLiteral("Ende der Liste"), 40);
    const QString file = Print(page, QStringLiteral("verschachtelt.pdf"));
    EXPECT_TRUE(m_report.Errors().isEmpty()) << m_report.Errors().join(u'\n').toStdString();
    const QStringList pages = rptest::PdfPageTexts(file);
    ASSERT_GE(pages.size(), 3);
    int next = 1;
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        EXPECT_EQ(pages[p].count(QStringLiteral("Kopfzeile")), 1);
        EXPECT_EQ(pages[p].count(QStringLiteral("Material")), 1);
        const QRegularExpression row(QStringLiteral("BSH (\\d+)\\s+(\\d+)"));
        for (auto it = row.globalMatch(pages[p]); it.hasNext();) {
            const auto m = it.next();
            EXPECT_EQ(m.captured(1).toInt(), next);
            EXPECT_EQ(m.captured(2).toInt(), next);
            ++next;
        }
        // The summary appears only on the last page, and below the last row, as the check after
        // the loop shows.
        EXPECT_EQ(pages[p].contains(QStringLiteral("Ende der Liste")), p == pages.size() - 1);
    }
    EXPECT_EQ(next, rows + 1);
    const QString last = pages.constLast();
    EXPECT_GT(last.indexOf(QStringLiteral("Ende der Liste")), last.indexOf(QStringLiteral("BSH %1").arg(rows)));
}

TEST_F(RpGridPrintTest, LineModesDrawCellBorders)
{
    // Three columns, heading and two rows: strokes of the cell lines.
    struct Case {
        TLineMode mode;
        int strokes;
    };
    // Strokes are counted as lines holding just "S". The heading variants give a third of the
    // plain modes' count here, and every stroke comes with a 0.1 line width.
    const Case cases[] = {{lmDefault, 0}, {lmFrame, 3 * 8}, {lmFrameHeading, 8}, {lmGrid, 3 * 12},
                          {lmGridHeading, 12}};
    // Uncompressed so that the content operators can be counted as text.
    m_report.CompressionMethod = TPdfCompressionMethod::cmNone;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        TRpPage page;
        TRpGrid* grid = MakeGrid(page, 2);
        grid->PrintHeading = true;
        grid->LineMode = c.mode;
        grid->HeadingColor = clNone;
        const QString pdf = rptest::UncompressedPdf(Print(page, QStringLiteral("linien.pdf")));
        EXPECT_EQ(pdf.count(QRegularExpression(QStringLiteral("(?m)^S$"))), c.strokes);
        EXPECT_EQ(pdf.count(QStringLiteral("0.1 w")), c.strokes > 0 ? c.strokes : 0);
    }
}

TEST_F(RpGridPrintTest, CellFillComesFromCellRowOrGridColour)
{
    TRpPage page;
    TRpGrid* grid = MakeGrid(page, 3);
    grid->SetColor(clYellow);
    grid->SetRowColor(1, clWhite);
    grid->SetRowColor(2, clSilver);
    grid->SetCellColor(3, 2, clRed);
    const QString pdf = rptest::UncompressedPdf(Print(page, QStringLiteral("farben.pdf")));
    // Row 1 white: nothing; row 2: two silver cells and one red; row 3 the
    // grid's yellow.
    EXPECT_EQ(pdf.count(QStringLiteral("0.75 0.75 0.75 rg")), 2);
    // The leading newline makes the match start at the beginning of an operator line, so it does
    // not count the tail of a longer colour.
    EXPECT_EQ(pdf.count(QStringLiteral("\n1 0 0 rg")), 1);
    EXPECT_EQ(pdf.count(QStringLiteral("\n1 1 0 rg")), 3);
    EXPECT_EQ(pdf.count(QRegularExpression(QStringLiteral("(?m)^f$"))), 6);
}

TEST_F(RpGridPrintTest, ImageColumnLoadsOnlyExistingFilesAndNeverSharesRows)
{
    TRpPage page;
    TRpGrid* grid = MakeGrid(page, 3);
    // An image child aligned left at the far right becomes column 4, after the three text columns.
    auto* image = NewControl<TRpImage>(grid);
    image->Name = QStringLiteral("Plan");
    image->SetBounds(99999, 0, 60, 30);
    image->SetAlign(alLeft);
    ASSERT_EQ(grid->Column(4), image);
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    QImage blue(4, 4, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    ASSERT_TRUE(red.save(m_dir.filePath(QStringLiteral("rot.png"))));
    ASSERT_TRUE(blue.save(m_dir.filePath(QStringLiteral("blau.png"))));
    grid->SetCell(4, 1, m_dir.filePath(QStringLiteral("rot.png")));
    grid->SetCell(4, 2, m_dir.filePath(QStringLiteral("blau.png")));
    // Row 3 names a cutting plan by number; the picture comes from BeforePrint.
    grid->SetCell(4, 3, QStringLiteral("3"));
    QStringList seen;
    // Runs once per row with CurrentRow set. Rows 1 and 2 arrive with the picture loaded from
    // their file, and row 3 gets red here.
    image->BeforePrint = [&](TRpImage* sender) {
        seen.append(grid->GetCell(4, grid->CurrentRow()));
        if (grid->GetCell(4, grid->CurrentRow()) == QLatin1String("3"))
            sender->SetPicture(TRpPicture::FromImage(red));
        else
            EXPECT_FALSE(sender->Picture().IsEmpty());
    };
    m_report.CompressionMethod = TPdfCompressionMethod::cmNone;
    const QString file = Print(page, QStringLiteral("bilder.pdf"));
    EXPECT_TRUE(rptest::QpdfCheck(file));
    EXPECT_EQ(seen.size(), 3);
    const QString pdf = rptest::UncompressedPdf(file);
    // Three image objects and three draws: one per row, none shared between rows.
    EXPECT_EQ(pdf.count(QStringLiteral("/Subtype /Image")), 3);
    EXPECT_EQ(pdf.count(QRegularExpression(QStringLiteral("/Plan\\d+ Do"))), 3);
}

TEST_F(RpGridPrintTest, AHeadingTallerThanAPageCannotBreakPagesWithoutEnd)
{
    TRpPage page;
    TRpGrid* grid = MakeGrid(page, 3);
    grid->PrintHeading = true;
    grid->AutoStretch = true;
    QStringList lines;
    for (int i = 0; i < 120; ++i)
        lines.append(QStringLiteral("Teil %1").arg(i));
    // 120 lines in column 1's heading make the heading taller than a page.
    grid->ColumnText(1)->SetText(lines.join(QStringLiteral("\r\n")));
    const QString file = Print(page, QStringLiteral("riesenkopf.pdf"));
    EXPECT_TRUE(rptest::QpdfCheck(file));
    // The band, measured with its tall column, breaks before it starts; the
    // heading row does not fit on that fresh page either and breaks once
    // more; then each row breaks once and is preceded by the heading, which
    // overflows the page instead of breaking again: 2 + 1 + 3 pages.
    const QStringList pages = rptest::PdfPageTexts(file);
    ASSERT_EQ(pages.size(), 6);
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Teil 0")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("Teil 0")));
    for (int p = 2; p < 6; ++p)
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Teil 0"))) << p;
}

} // namespace
