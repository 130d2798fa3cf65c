/*
 * Tests how pages lay out bands while printing: a band taller than the space left, items that
 * break pages themselves, the limit a bottom footer sets, page settings that pick a band's pages,
 * oversized footers and headers, grid panels, landscape pages and frame line styles. RpPageTest
 * installs a scripted interaction, keeps a pointer to check that no requests were made, and
 * restores the previous one after each test. Its Print helper prints to a temporary folder, runs
 * QpdfCheck on the file and returns each page's text. FlowingItem records the rectangle and page
 * it was printed on.
 */
#include "report/RpPage.h"

#include "support/PdfTools.h"
#include "SyntheticReport.h"

#include "platform/Interaction.h"
#include "report/RpItems.h"
#include "report/RpReport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class RpPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto scripted = std::make_unique<platform::ScriptedInteraction>();
        // The pointer is taken before ownership moves into setInteraction; it stays valid until
        // TearDown swaps the interaction out.
        m_ui = scripted.get();
        m_previous = platform::setInteraction(std::move(scripted));
        // Compressed by default; tests that search operators switch to cmNone themselves.
        m_report.CompressionMethod = TPdfCompressionMethod::cmFlateDecode;
    }
    void TearDown() override { platform::setInteraction(std::move(m_previous)); }
    QStringList Print(const std::vector<TRpPage*>& pages, const QString& name)
    {
        m_report.FileName = m_dir.filePath(name);
        EXPECT_TRUE(m_report.PrintPages(pages));
        EXPECT_TRUE(rptest::QpdfCheck(m_report.FileName));
        return rptest::PdfPageTexts(m_report.FileName);
    }

    QTemporaryDir m_dir;
    platform::ScriptedInteraction* m_ui = nullptr;
    std::unique_ptr<platform::Interaction> m_previous;
    TRpReport m_report;
};

TEST_F(RpPageTest, BandTallerThanTheSpaceLeftBreaksOrIsCut)
{
    for (const bool allowBreak : {false, true}) {
        SCOPED_TRACE(allowBreak);
        rptest::SyntheticReport r = rptest::MakeSyntheticReport(40);
        // 40 rows end at y 133 + 1200 = 1333, the summary of 50 at 1383;
        // 400 more do not fit above 1612.
        TRpLayoutPanel* big = rptest::AddBand(r.Page.get(), QStringLiteral("Gross"), btSummary, alTop, 400, 400);
        rptest::AddText(big, QStringLiteral("Grosser Block"), 30);
        if (allowBreak)
            big->PageSettings = DefaultPageSettings | prAllowPageBreak;
        TRect printed;
        // AfterPrint hands over the rectangle the band was printed in.
        big->AfterPrint = [&](TRpControl*, TRpCanvas*, const TRect& rect) { printed = rect; };
        const QStringList pages = Print({r.Page.get()}, QStringLiteral("gross.pdf"));
        if (allowBreak) {
            ASSERT_EQ(pages.size(), 1);
            EXPECT_EQ(printed.Top, 1383);
            EXPECT_EQ(printed.Bottom, 1612);
        } else {
            ASSERT_EQ(pages.size(), 2);
            EXPECT_TRUE(pages[0].contains(QStringLiteral("Seite 1")));
            EXPECT_FALSE(pages[0].contains(QStringLiteral("Grosser Block")));
            EXPECT_TRUE(pages[1].contains(QStringLiteral("Kopfzeile Material")));
            EXPECT_TRUE(pages[1].contains(QStringLiteral("Grosser Block")));
            // Below the page header (33 + 40) of the new page.
            EXPECT_EQ(printed.Top, 73);
            EXPECT_EQ(printed.Bottom, 473);
        }
    }
}

// An item that may flow over pages by itself, as a long rich text does.
class FlowingItem : public TRpItem {
public:
    // breaksItself tells the page the item handles its own breaks; a nonzero printedBottom is
    // where it reports having ended.
    FlowingItem(bool breaksItself, int printedBottom) : m_breaks(breaksItself), m_bottom(printedBottom) {}
    bool BreaksPagesItself() const override { return m_breaks; }
    int PrintedBottom() const override { return m_bottom; }
    void Print(TRpCanvas*, TRect rect) override
    {
        printed = rect;
        // Page number current while the item prints.
        pageNumber = Page()->Report()->PageNumber();
    }
    TRect printed;
    int pageNumber = 0;

private:
    bool m_breaks;
    int m_bottom;
};

TEST_F(RpPageTest, AnItemThatBreaksPagesItselfIsNotMovedToTheNextPage)
{
    struct Case {
        const char* what;
        bool breaksItself;
        int printedBottom;
        int pages;
        int itemPage;
        int itemTop;
        int currentYAfter;
    };
    // 40 rows end at 1333, the summary at 1383; the item of 400 passes 1612.
    const Case cases[] = {
        {"plain item moves to the next page", false, 0, 2, 2, 73, 473},
        {"flowing item stays", true, 0, 1, 1, 1383, 1783},
        {"flowing item reports where it ended", true, 1600, 1, 1, 1383, 1600},
    };
    // A plain item moves to page 2 under the header at 73 and ends at 473. A flowing one stays at
    // 1383, and CurrentY then follows its bottom 1383 + 400 = 1783, unless PrintedBottom reports
    // 1600.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rptest::SyntheticReport r = rptest::MakeSyntheticReport(40);
        TRpLayoutPanel* band = rptest::AddBand(r.Page.get(), QStringLiteral("Fluss"), btSummary, alTop, 400, 100);
        auto* item = NewControl<FlowingItem>(band, c.breaksItself, c.printedBottom);
        item->SetBounds(0, 0, 600, 400);
        int after = 0;
        // CurrentY right after the band shows where the page carries on.
        band->AfterPrint = [&](TRpControl*, TRpCanvas*, const TRect&) { after = r.Page->CurrentY; };
        const QStringList pages = Print({r.Page.get()}, QStringLiteral("fluss.pdf"));
        EXPECT_EQ(pages.size(), c.pages);
        EXPECT_EQ(item->pageNumber, c.itemPage);
        EXPECT_EQ(item->printed.Top, c.itemTop);
        EXPECT_EQ(after, c.currentYAfter);
    }
}

TEST_F(RpPageTest, BottomAlignedFooterSetsTheBottomLimit)
{
    rptest::SyntheticReport r = rptest::MakeSyntheticReport(3);
    TRpLayoutPanel* footer = nullptr;
    for (int i = 0; i < r.Page->ControlCount(); ++i) {
        auto* band = dynamic_cast<TRpLayoutPanel*>(r.Page->Controls(i));
        if (band && band->BandType == btPageFooter)
            footer = band;
    }
    ASSERT_NE(footer, nullptr);
    // A bottom-aligned footer 152 high on a page ending at 1652 has its top at 1500.
    footer->SetHeight(1652 - 1500);
    EXPECT_EQ(footer->Top(), 1500);
    std::vector<int> limits;
    r.Detail->BeforePrint = [&](TRpControl*, TRpCanvas*, const TRect&) { limits.push_back(r.Page->BottomLimit); };
    Print({r.Page.get()}, QStringLiteral("grenze.pdf"));
    // Each of the three detail rows sees the footer's top as BottomLimit.
    EXPECT_EQ(limits, std::vector<int>({1500, 1500, 1500}));
}

TEST_F(RpPageTest, PageSettingsChooseThePagesABandPrintsOn)
{
    rptest::SyntheticReport r = rptest::MakeSyntheticReport(120);
    struct Band {
        const char* text;
        TPageSettings settings;
    };
    const Band bands[] = {{"NurErste", prPrintOnFirstPage},
                          {"Folgeseiten", prPrintOnContinuationPages},
                          {"NurLetzte", prPrintOnLastPage}};
    // The three header bands get tops 50, 60 and 70.
    int top = 50;
    for (const Band& b : bands) {
        TRpLayoutPanel* band = rptest::AddBand(r.Page.get(), QString::fromLatin1(b.text), btPageHeader, alTop, top, 30);
        rptest::AddText(band, QString::fromLatin1(b.text), 30);
        band->PageSettings = b.settings;
        top += 10;
    }
    const QStringList pages = Print({r.Page.get()}, QStringLiteral("seiten.pdf"));
    // 120 rows take three pages; the test expects the prPrintOnLastPage header on none of them.
    ASSERT_EQ(pages.size(), 3);
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p + 1);
        EXPECT_EQ(pages[p].contains(QStringLiteral("NurErste")), p == 0);
        EXPECT_EQ(pages[p].contains(QStringLiteral("Folgeseiten")), p > 0);
        EXPECT_FALSE(pages[p].contains(QStringLiteral("NurLetzte")));
    }
}

TEST_F(RpPageTest, FooterThatDoesNotFitDuringAPageBreakOverflows)
{
    rptest::SyntheticReport normal = rptest::MakeSyntheticReport(200);
    // Page count of the same report without the oversized bands, to compare with.
    const int normalPages = int(Print({normal.Page.get()}, QStringLiteral("normal.pdf")).size());
    rptest::SyntheticReport r = rptest::MakeSyntheticReport(200);
    // A footer and a first-page header, each 1800 high, taller than the page.
    TRpLayoutPanel* tall = rptest::AddBand(r.Page.get(), QStringLiteral("Riesig"), btPageFooter, alTop, 900, 1800);
    rptest::AddText(tall, QStringLiteral("Riesenfuss"), 30);
    TRpLayoutPanel* tallHeader =
        rptest::AddBand(r.Page.get(), QStringLiteral("Riesenkopf"), btPageHeader, alTop, 150, 1800);
    tallHeader->PageSettings = prPrintOnFirstPage;
    const QStringList pages = Print({r.Page.get()}, QStringLiteral("riesig.pdf"));
    // The oversized bands add no pages, each page keeps its header row once, and no request
    // reached the interaction.
    EXPECT_EQ(pages.size(), normalPages);
    for (const QString& page : pages)
        EXPECT_EQ(page.count(QStringLiteral("Kopfzeile Material")), 1);
    EXPECT_TRUE(m_ui->requests().isEmpty());
}

TEST_F(RpPageTest, GridPanelRepeatsItsInnerPanel)
{
    for (const TPrintDirection direction : {pdHorz, pdVert}) {
        SCOPED_TRACE(int(direction));
        TRpPage page;
        auto* grid = NewControl<TRpGridPanel>(&page);
        grid->Name = QStringLiteral("Etiketten");
        grid->BandType = btDetail;
        grid->SetBounds(100, 200, 800, 400);
        grid->SetColCount(2);
        grid->SetRowCount(2);
        grid->PrintDirection = direction;
        auto* label = NewControl<TRpText>(grid);
        label->SetBounds(10, 10, 300, 40);
        label->SetFontSize(10);
        label->SetText(QStringLiteral("Etikett"));
        std::vector<std::pair<int, int>> cells;
        std::vector<TRect> rects;
        grid->BeforePrintChild = [&](TRpControl*, TRpCanvas*, int c, int r, const TRect& rect) {
            cells.emplace_back(c, r);
            rects.push_back(rect);
        };
        const QStringList pages = Print({&page}, QStringLiteral("etiketten.pdf"));
        ASSERT_EQ(pages.size(), 1);
        EXPECT_EQ(pages[0].count(QStringLiteral("Etikett")), 4);
        // pdHorz fills a row before moving down; pdVert fills a column first.
        const std::vector<std::pair<int, int>> want =
            direction == pdHorz ? std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}
                                : std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        EXPECT_EQ(cells, want);
        // The cells divide the panel's design bounds.
        ASSERT_EQ(rects.size(), 4u);
        const TRect last = rects.back();
        // 800 x 400 over 2 x 2 gives cells of 400 x 200; the last, column 1 row 1, starts at 100 +
        // 400, 200 + 200.
        EXPECT_EQ(last, (TRect{100 + 400, 200 + 200, 100 + 800, 200 + 400}));
    }
}

TEST_F(RpPageTest, LandscapePagesAndHairlineFrames)
{
    rptest::SyntheticReport r = rptest::MakeSyntheticReport(3);
    r.Page->SetPageSize(psA4Landscape);
    r.Page->Frame.Width = 1;
    r.Page->Frame.DrawTop = r.Page->Frame.DrawLeft = r.Page->Frame.DrawRight = r.Page->Frame.DrawBottom = true;
    r.Detail->SetColor(clWhite);
    m_report.CompressionMethod = TPdfCompressionMethod::cmNone;
    Print({r.Page.get()}, QStringLiteral("quer.pdf"));
    const QString pdf = rptest::UncompressedPdf(m_report.FileName);
    // A4 landscape is written as a MediaBox of 842 x 596.
    EXPECT_EQ(pdf.count(QRegularExpression(QStringLiteral("/MediaBox \\[\\s*0\\s+0\\s+842\\s+596\\s*\\]"))), 1);
    // The frame of width 1 is written as a 0.1 pen, expected four times with all four edges drawn.
    EXPECT_EQ(pdf.count(QStringLiteral("\n0.1 w")), 4);
    // The test expects no line holding only the fill operator f, even with the detail set to
    // white.
    EXPECT_EQ(pdf.count(QRegularExpression(QStringLiteral("(?m)^f$"))), 0);
}

// A band frame of width 3 along the top only, in each pen style: the
// dash pattern, then one line 1 unit inside the top edge, stroked at once.
TEST_F(RpPageTest, FrameStylesGiveTheirDashPatterns)
{
    struct Case {
        TPenStyle style;
        const char* dash;  // nullptr: no line at all
    };
    const Case cases[] = {
        {psSolid, "[] 0 d"},
        {psInsideFrame, "[] 0 d"},
        {psDash, "[16 8 ] 0 d"},
        {psDot, "[3 ] 0 d"},
        {psDashDot, "[8 7 2 7 ] 0 d"},
        {psDashDotDot, "[8 4 2 4 2 4 ] 0 d"},
        {psClear, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.style));
        TRpPage page;
        TRpLayoutPanel* band = rptest::AddBand(&page, QStringLiteral("Rahmen"), btDetail, alNone, 300, 100);
        band->Frame.Color = clRed;
        band->Frame.Width = 3;
        band->Frame.Style = c.style;
        band->Frame.DrawTop = true;
        m_report.CompressionMethod = TPdfCompressionMethod::cmNone;
        Print({&page}, QStringLiteral("stil.pdf"));
        const QString pdf = rptest::UncompressedPdf(m_report.FileName);
        // Top edge at 1684 - 300, the line 1 below it; the file holds halves.
        const QString line = QStringLiteral("0 691.5 m\n595.5 691.5 l\nS\n");
        // psClear draws no line at all.
        if (!c.dash) {
            EXPECT_FALSE(pdf.contains(line));
            continue;
        }
        // Red is written as "1 0 0 RG" and width 3 as a 2.1 pen; dash, colour, width and path must
        // follow one another exactly once.
        const QString want = QString::fromLatin1(c.dash) + QStringLiteral("\n1 0 0 RG\n2.1 w\n") + line;
        EXPECT_EQ(pdf.count(want), 1) << pdf.toStdString();
    }
}

} // namespace
