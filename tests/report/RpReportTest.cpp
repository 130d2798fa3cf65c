/*
 * Tests TRpReport end to end: each test builds a synthetic page design, prints it to a PDF with
 * PrintPages and reads the file back with the PDF helpers to check page texts, catalog and info
 * entries, and how failures are handled. SetUp points TMPDIR into a fresh temporary folder and
 * installs a scripted interaction service, so every message a report would show lands in
 * m_ui->requests(). It also gives the report a fake shell that records open, start, print and
 * close calls, flate compression and a fixed clock. TearDown restores the previous interaction
 * service and TMPDIR.
 */
#include "report/RpReport.h"

#include "support/PdfTools.h"
#include "SyntheticReport.h"

#include "Allgemeines/Lib.h"
#include "platform/Interaction.h"
#include "report/RpItems.h"
#include "report/RpPage.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

// One recorded shell call: kind is "open", "start", "print" or "close", file is the document, and
// other is the program or printer where the call has one.
struct ShellCall {
    QString kind;
    QString file;
    QString other;
};

// Launches nothing and appends every call to the shared vector. Every call reports success except
// ClosePdfReader, which succeeds only for the first `closes` calls.
class FakeShell : public TRpShell {
public:
    explicit FakeShell(std::vector<ShellCall>* calls, int closes = 0) : m_calls(calls), m_closes(closes) {}
    bool OpenDocument(const QString& f) override { m_calls->push_back({"open", f, {}}); return true; }
    bool StartProgram(const QString& p, const QStringList& a) override
    {
        // The first argument is stored as the file, so a test can compare it with the document
        // path just as for the other kinds.
        m_calls->push_back({"start", a.value(0), p});
        return true;
    }
    bool PrintDocument(const QString& f, const QString& printer, QString&) override
    {
        m_calls->push_back({"print", f, printer});
        return true;
    }
    bool ClosePdfReader(const QString& f) override
    {
        m_calls->push_back({"close", f, {}});
        // Post-decrement: with closes = 1000 the first 1000 calls return true; with the default 0
        // even the first returns false, so a failing save never sees a reader that let go.
        return m_closes-- > 0;
    }

private:
    // Not owned. The fixture declares m_calls before m_report, so the report and the shell it owns
    // are destroyed first and never write to a dead vector.
    std::vector<ShellCall>* m_calls;
    int m_closes;
};

class RpReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The old value is kept for TearDown; from here on GetTempDir, and with it every relative
        // FileName, resolves inside m_dir.
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_dir.path().toLocal8Bit());
        // The raw pointer is taken before the move; setInteraction takes ownership and hands back
        // the service it replaces.
        auto scripted = std::make_unique<platform::ScriptedInteraction>();
        m_ui = scripted.get();
        m_previous = platform::setInteraction(std::move(scripted));
        m_report.SetShell(std::make_unique<FakeShell>(&m_calls));
        m_report.CompressionMethod = TPdfCompressionMethod::cmFlateDecode;
        // A fixed clock makes the date and time variables and /ModDate in
        // InfoEntriesAndInjectedClock predictable.
        m_report.SetClock([] { return QDateTime(QDate(2026, 3, 12), QTime(7, 5, 9)); });
    }
    void TearDown() override
    {
        platform::setInteraction(std::move(m_previous));
        qputenv("TMPDIR", m_oldTmp);
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QByteArray m_oldTmp;
    platform::ScriptedInteraction* m_ui = nullptr;
    std::unique_ptr<platform::Interaction> m_previous;
    std::vector<ShellCall> m_calls;
    TRpReport m_report;
};

TEST_F(RpReportTest, SyntheticReportFlowsOverPagesWithHeaderFooterAndSummary)
{
    rptest::SyntheticReport r = rptest::MakeSyntheticReport(500);
    m_report.FileName = Path("synthetisch.pdf");
    // PrintPages takes the page designs in print order; here there is one design with 500 detail
    // rows.
    ASSERT_TRUE(m_report.PrintPages({r.Page.get()}));
    QString check;
    EXPECT_TRUE(rptest::QpdfCheck(m_report.FileName, &check)) << check.toStdString();
    const QStringList pages = rptest::PdfPageTexts(m_report.FileName);
    // 49 rows on page 1, 51 on each later page (see SyntheticReport.h):
    // 49 + 8 x 51 = 457, the last 43 rows and the summary on page 10.
    ASSERT_EQ(pages.size(), 10);
    // nextRow runs across all pages, so rows must appear in order over the page breaks with none
    // lost or repeated; 500 rows end it at 501.
    int nextRow = 1;
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        const QString& text = pages[p];
        EXPECT_EQ(text.count(QStringLiteral("Kopfzeile Material")), 1);
        // The page header repeats on every page, while the title band "Bestandsliste" prints only
        // on the first.
        EXPECT_EQ(text.count(QStringLiteral("Bestandsliste")), p == 0 ? 1 : 0);
        EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("Seite \\d+"))), 1);
        EXPECT_TRUE(text.contains(QStringLiteral("Seite %1").arg(p + 1)));
        // The summary band prints once, after the last detail row, so only the last page carries
        // it.
        EXPECT_EQ(text.count(QStringLiteral("Summe: 500 Zeilen")), p == pages.size() - 1 ? 1 : 0);
        const QRegularExpression row(QStringLiteral("Zeile (\\d+)"));
        for (auto it = row.globalMatch(text); it.hasNext();) {
            EXPECT_EQ(it.next().captured(1).toInt(), nextRow);
            ++nextRow;
        }
        const int rowsHere = int(text.count(row));
        EXPECT_EQ(rowsHere, p == 0 ? 49 : p < 9 ? 51 : 43);
    }
    EXPECT_EQ(nextRow, 501);
    // A successful run shows no message.
    EXPECT_TRUE(m_ui->requests().isEmpty());
}

TEST_F(RpReportTest, NeedDataDrivesDetailCountAndFirstPageAlwaysExists)
{
    struct Case {
        int answersTrue;
        int detailRows;
    };
    // For each case the handler answers "more" answersTrue times and then false. For Case{2, 2}
    // that is 3 calls, DetailCount 3 and 2 printed rows.
    for (const Case c : {Case{0, 0}, Case{2, 2}}) {
        SCOPED_TRACE(c.answersTrue);
        rptest::SyntheticReport r = rptest::MakeSyntheticReport(c.answersTrue);
        int calls = 0;
        // The wrapper keeps the synthetic handler and counts every call before passing it on,
        // including the final call that answers false.
        const auto inner = r.Page->OnNeedData;
        r.Page->OnNeedData = [&](TRpPage* s, bool& more, int count) {
            ++calls;
            inner(s, more, count);
        };
        m_report.FileName = Path(QStringLiteral("need%1.pdf").arg(c.answersTrue));
        ASSERT_TRUE(m_report.PrintPages({r.Page.get()}));
        EXPECT_EQ(calls, c.answersTrue + 1);
        EXPECT_EQ(r.Page->DetailCount, c.answersTrue + 1);
        const QStringList pages = rptest::PdfPageTexts(m_report.FileName);
        // Even with no detail rows one page exists, with title, header, summary and page number.
        ASSERT_EQ(pages.size(), 1);
        EXPECT_TRUE(pages[0].contains(QStringLiteral("Bestandsliste")));
        EXPECT_TRUE(pages[0].contains(QStringLiteral("Kopfzeile Material")));
        EXPECT_EQ(pages[0].count(QRegularExpression(QStringLiteral("Zeile \\d"))), c.detailRows);
        EXPECT_TRUE(pages[0].contains(QStringLiteral("Summe:")));
        EXPECT_TRUE(pages[0].contains(QStringLiteral("Seite 1")));
    }
}

TEST_F(RpReportTest, PageNumbersRestartForEveryPageDesign)
{
    // 60 rows exceed the 49 that fit on a first page, so each design takes two pages: 4 pages in
    // all.
    rptest::SyntheticReport a = rptest::MakeSyntheticReport(60);
    rptest::SyntheticReport b = rptest::MakeSyntheticReport(60);
    m_report.FileName = Path("zwei.pdf");
    ASSERT_TRUE(m_report.PrintPages({a.Page.get(), b.Page.get()}));
    const QStringList pages = rptest::PdfPageTexts(m_report.FileName);
    ASSERT_EQ(pages.size(), 4);
    // Numbering starts again at 1 when the second design begins.
    const QStringList want{"Seite 1", "Seite 2", "Seite 1", "Seite 2"};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(pages[i].contains(want[i])) << i;
}

TEST_F(RpReportTest, InvisiblePageDesignMakesNoPages)
{
    rptest::SyntheticReport a = rptest::MakeSyntheticReport(3);
    rptest::SyntheticReport b = rptest::MakeSyntheticReport(3);
    // The hidden design still runs its OnBeforePrintPage handler, but it adds no page: only the
    // page of a remains.
    b.Page->SetVisible(false);
    bool before = false;
    b.Page->OnBeforePrintPage = [&](TRpPage*, TRpCanvas*) { before = true; };
    m_report.FileName = Path("unsichtbar.pdf");
    ASSERT_TRUE(m_report.PrintPages({a.Page.get(), b.Page.get()}));
    EXPECT_TRUE(before);
    EXPECT_EQ(rptest::PdfPageTexts(m_report.FileName).size(), 1);
}

TEST_F(RpReportTest, FileNameIsResolvedAgainstTheTempFolder)
{
    const QString temp = GetTempDir();
    // Confirms that the TMPDIR redirection from SetUp is in effect.
    ASSERT_TRUE(temp.startsWith(m_dir.path()));
    struct Case {
        QString given;
        QString written;
    };
    // A bare name gets the temp folder put in front (GetTempDir ends with a separator, so plain
    // concatenation works), an empty name becomes "Report.pdf" there, and an absolute path stays
    // as given.
    const Case cases[] = {
        {"bericht.pdf", temp + "bericht.pdf"},
        {"", temp + "Report.pdf"},
        {Path("voll.pdf"), Path("voll.pdf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        rptest::SyntheticReport r = rptest::MakeSyntheticReport(1);
        m_report.FileName = c.given;
        ASSERT_TRUE(m_report.PrintPages({r.Page.get()}));
        // PrintPages writes the resolved name back into FileName.
        EXPECT_EQ(m_report.FileName, c.written);
        EXPECT_TRUE(rptest::QpdfCheck(c.written));
    }
}

TEST_F(RpReportTest, AFileThatCannotBeCreatedIsReportedAndAfterPrintStillFires)
{
    rptest::SyntheticReport r = rptest::MakeSyntheticReport(1);
    // The folders do not exist, so the file cannot be created.
    m_report.FileName = Path("fehlt/ordner/bericht.pdf");
    int after = 0;
    m_report.AfterPrint = [&](TRpReport*) { ++after; };
    EXPECT_FALSE(m_report.PrintPages({r.Page.get()}));
    // AfterPrint fires once even though the run fails.
    EXPECT_EQ(after, 1);
    ASSERT_EQ(m_ui->requests().size(), 1);
    EXPECT_TRUE(m_ui->requests()[0].text.startsWith(QStringLiteral("Der Report kann nicht erstellt werden.\r\n")));
    EXPECT_TRUE(m_ui->requests()[0].text.endsWith(m_report.FileName));
    // The failed run leaves no document open.
    EXPECT_FALSE(m_report.HasDocument());
    // Only a reader that really let go is worth a retry; none here.
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].kind, "close");
}

// The reason is the system's, in German, whether the write fails at the
// last flush (a small document) or in the middle (a large one).
TEST_F(RpReportTest, AFullDiskFailsTheSaveAndKeepsTheOldFile)
{
    // The loop runs once with 1 row and once with 3000 rows.
    for (const int zeilen : {1, 3000}) {
        SCOPED_TRACE(zeilen);
        // Requests are cleared each round so the count of 1 refers to this run only.
        m_ui->clear();
        rptest::SyntheticReport r = rptest::MakeSyntheticReport(zeilen);
        m_report.FileName = Path("bericht.pdf");
        ASSERT_TRUE(testutil::writeBytes(m_report.FileName, "alt"));
        {
            // The limit is scoped so it ends before the checks below read the file.
            testutil::FileSizeLimit limit(256);
            EXPECT_FALSE(m_report.PrintPages({r.Page.get()}));
        }
        // The earlier content survives: the old file is only replaced by a completely written
        // document.
        EXPECT_EQ(testutil::readBytes(m_report.FileName), QByteArray("alt"));
        ASSERT_EQ(m_ui->requests().size(), 1);
        EXPECT_EQ(m_ui->requests()[0].text, QStringLiteral("Der Report kann nicht erstellt werden.\r\nDie Datei ist "
                                                           "zu groß\r\n")
                                                + m_report.FileName);
        // Hidden files are listed too, so this also proves that no partial or temporary file is
        // left beside the report.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("bericht.pdf")});
    }
}

TEST_F(RpReportTest, SaveRetriesOnlyWhileAReaderLetsGoAndIsBounded)
{
    rptest::SyntheticReport r = rptest::MakeSyntheticReport(1);
    // The shell claims a reader let go on each of its first 1000 close calls, but the missing
    // folder makes every save attempt fail.
    m_report.SetShell(std::make_unique<FakeShell>(&m_calls, 1000));
    m_report.FileName = Path("fehlt/bericht.pdf");
    EXPECT_FALSE(m_report.PrintPages({r.Page.get()}));
    // Retries must stop after a few attempts, and the user gets one message, not one per attempt.
    EXPECT_LT(m_calls.size(), 10u);
    EXPECT_EQ(m_ui->requests().size(), 1);
}

TEST_F(RpReportTest, ABandThatFailsEndsTheRunWithFalseAndAMessage)
{
    rptest::SyntheticReport r = rptest::MakeSyntheticReport(3);
    // Every detail band throws before it prints.
    r.Detail->BeforePrint = [](TRpControl*, TRpCanvas*, const TRect&) {
        throw ERpError("image count over max value..");
    };
    m_report.FileName = Path("fehler.pdf");
    // A good file of an earlier run stays as it was: the incomplete
    // document is not written.
    const QByteArray alt = "%PDF-1.2 alt";
    ASSERT_TRUE(testutil::writeBytes(m_report.FileName, alt));
    EXPECT_FALSE(m_report.PrintPages({r.Page.get()}));
    ASSERT_EQ(m_ui->requests().size(), 1);
    EXPECT_TRUE(m_ui->requests()[0].text.contains(QStringLiteral("image count over max value..")));
    EXPECT_TRUE(m_ui->requests()[0].text.endsWith(m_report.FileName));
    // Three errors are collected, as many as the report has detail rows.
    EXPECT_EQ(m_report.Errors().size(), 3);
    EXPECT_EQ(testutil::readBytes(m_report.FileName), alt);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("fehler.pdf")});
    // Without an earlier file nothing is left behind.
    QFile::remove(m_report.FileName);
    // A second run with no earlier file fails the same way and creates nothing.
    EXPECT_FALSE(m_report.PrintPages({r.Page.get()}));
    EXPECT_FALSE(QFileInfo::exists(m_report.FileName));
    // The next run without the failing band writes the file.
    r.Detail->BeforePrint = nullptr;
    EXPECT_TRUE(m_report.PrintPages({r.Page.get()}));
    const QStringList pages = rptest::PdfPageTexts(m_report.FileName);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Summe: 3 Zeilen")));
}

// A number PDF cannot hold fails the document with a message and writes
// nothing; a large one is written in plain digits and the file reads.
TEST_F(RpReportTest, NumbersThePdfCannotHoldFailTheDocument)
{
    rptest::SyntheticReport r = rptest::MakeSyntheticReport(1);
    m_report.FileName = Path("zahlen.pdf");
    const QByteArray alt = "%PDF-1.2 alt";
    ASSERT_TRUE(testutil::writeBytes(m_report.FileName, alt));
    // NaN and infinity are given as the x coordinate of a path point.
    for (const float x : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(x);
        r.Detail->BeforePrint = [x](TRpControl*, TRpCanvas* canvas, const TRect&) {
            canvas->PdfCanvas()->MoveTo(x, 10);
        };
        // Requests pile up across the loop, so the check compares against the count before this
        // run.
        const qsizetype vorher = m_ui->requests().size();
        EXPECT_FALSE(m_report.PrintPages({r.Page.get()}));
        ASSERT_EQ(m_ui->requests().size(), vorher + 1);
        EXPECT_TRUE(m_ui->requests().back().text.contains(QStringLiteral(" kann im PDF nicht geschrieben werden.")))
            << m_ui->requests().back().text.toStdString();
        EXPECT_EQ(testutil::readBytes(m_report.FileName), alt);
    }
    r.Detail->BeforePrint = [](TRpControl*, TRpCanvas* canvas, const TRect&) {
        // 1e16f is stored as the nearest float, 10000000272564224 (a multiple of 2^30). The file
        // holds halves, 5000000136282112, written as plain digits.
        canvas->PdfCanvas()->MoveTo(1e16f, 10);
        canvas->PdfCanvas()->LineTo(20, 10);
        canvas->PdfCanvas()->Stroke();
    };
    // Without compression the content streams can be searched as text.
    m_report.CompressionMethod = TPdfCompressionMethod::cmNone;
    EXPECT_TRUE(m_report.PrintPages({r.Page.get()}));
    EXPECT_TRUE(rptest::QpdfCheck(m_report.FileName));
    const QString inhalt = rptest::UncompressedPdf(m_report.FileName);
    EXPECT_TRUE(inhalt.contains(QStringLiteral("5000000136282112 ")));
    // No number token with an exponent, and none that is not a number.
    static const QRegularExpression ungueltig(QStringLiteral("(^|\\s)(-?[0-9.]+e[+-]?[0-9]+|-?nan|-?inf)(\\s|$)"));
    EXPECT_FALSE(inhalt.contains(ungueltig)) << ungueltig.match(inhalt).captured(0).toStdString();
}

TEST_F(RpReportTest, BatchRunGetsTheErrorInItsLog)
{
    QStringList log;
    // The batch service passes each message to the callback. The scripted service it replaces is
    // dropped here, and TearDown still restores the original from m_previous.
    platform::setInteraction(std::make_unique<platform::BatchInteraction>(
        [&](const platform::DialogRequest& request) { log.append(request.text); }));
    rptest::SyntheticReport r = rptest::MakeSyntheticReport(1);
    m_report.FileName = Path("nicht/da/x.pdf");
    EXPECT_FALSE(m_report.PrintPages({r.Page.get()}));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Der Report kann nicht erstellt werden.")));
}

// The report canvas takes positions from the page top; the file holds
// halves measured from the bottom.
TEST_F(RpReportTest, CanvasWritesFromThePageTopInItsFont)
{
    struct Case {
        TPageSize size;
        float pageHeight;
        const char* textOut;   // top 200 less 0.85 x 20
        const char* textRect;  // inset 2 right and down of (100, 300)
    };
    // Worked for A4 portrait, height 1684: TextOut at (100, 200) with font size 20 has its
    // baseline at 200 + 0.85 x 20 = 217, giving x 100 / 2 = 50 and y (1684 - 217) / 2 = 733.5.
    // TextRect insets by 2: x 102 / 2 = 51, y (1684 - 319) / 2 = 682.5. Landscape, height 1192,
    // gives 487.5 and 436.5.
    const Case cases[] = {
        {psA4Portrait, 1684, "50 733.5 Td", "51 682.5 Td"},
        {psA4Landscape, 1192, "50 487.5 Td", "51 436.5 Td"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textOut);
        rptest::SyntheticReport r = rptest::MakeSyntheticReport(1);
        r.Page->SetPageSize(c.size);
        float height = 0;
        r.Page->OnPrintPage = [&](TRpPage*, TRpCanvas* canvas) {
            height = canvas->PageHeight();
            canvas->SetFont("Arial", 20);
            canvas->TextOut(QStringLiteral("Stempel"), 100, 200);
            canvas->TextRect(TRect{100, 300, 400, 340}, QStringLiteral("Feld"), false, taLeftJustify);
        };
        m_report.FileName = Path("leinwand.pdf");
        ASSERT_TRUE(m_report.PrintPages({r.Page.get()}));
        EXPECT_EQ(height, c.pageHeight);
        const QString pdf = rptest::UncompressedPdf(m_report.FileName);
        // Arial is written with the standard Helvetica base font, at half the size: 20 becomes "10
        // Tf".
        EXPECT_TRUE(pdf.contains(QStringLiteral("/BaseFont /Helvetica")));
        EXPECT_TRUE(pdf.contains(QRegularExpression(QStringLiteral("/F\\d+ 10 Tf\nBT\n")
                                                    + QRegularExpression::escape(QString::fromLatin1(c.textOut))
                                                    + QStringLiteral("\n\\(Stempel\\) Tj"))));
        EXPECT_TRUE(pdf.contains(QString::fromLatin1(c.textRect) + QStringLiteral("\n(Feld) Tj")));
    }
}

TEST_F(RpReportTest, CatalogAndInfoSettersAreRefusedWhileADocumentIsOpen)
{
    m_report.SetTitle(QStringLiteral("Alt"));
    // Between BeginDoc and EndDoc the catalog and info setters throw, and the old title stays.
    m_report.BeginDoc();
    try {
        m_report.SetTitle(QStringLiteral("Neu"));
        FAIL() << "no exception";
    } catch (const EPdfInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "SetTitle --invalid operation.");
    }
    EXPECT_THROW(m_report.SetPageMode(TPdfPageMode::pmUseThumbs), EPdfInvalidOperation);
    EXPECT_THROW(m_report.SetUseOutlines(true), EPdfInvalidOperation);
    EXPECT_EQ(m_report.Title(), QStringLiteral("Alt"));
    m_report.FileName = Path("leer.pdf");
    EXPECT_TRUE(m_report.EndDoc());
    // A second EndDoc throws EInvalidOperation, a different type from the setter errors.
    EXPECT_THROW(m_report.EndDoc(), EInvalidOperation);
    EXPECT_THROW(m_report.CreateDestination(), EPdfInvalidOperation);
    m_report.SetTitle(QStringLiteral("Neu"));
    EXPECT_EQ(m_report.Title(), QStringLiteral("Neu"));
    m_report.SetNonFullScreenPageMode(TPdfPageMode::pmFullScreen);
    // Full screen is not taken as the non-full-screen mode: the value read back stays pmUseNone.
    EXPECT_EQ(m_report.NonFullScreenPageMode(), TPdfPageMode::pmUseNone);
}

TEST_F(RpReportTest, ViewerDefaultZoomWritesAnOpenActionOnTheFirstPage)
{
    // Zoom 0 writes no /OpenAction. Zoom 100 writes an XYZ destination at left 0 and top 842 (the
    // A4 height in file units, half of 1684) with factor 1.
    for (const int zoom : {0, 100}) {
        SCOPED_TRACE(zoom);
        rptest::SyntheticReport r = rptest::MakeSyntheticReport(1);
        m_report.ViewerDefaultZoom = zoom;
        m_report.FileName = Path(QStringLiteral("zoom%1.pdf").arg(zoom));
        ASSERT_TRUE(m_report.PrintPages({r.Page.get()}));
        const QString pdf = rptest::UncompressedPdf(m_report.FileName);
        const QRegularExpression action(QStringLiteral("/OpenAction \\[\\s*\\d+ 0 R\\s*/XYZ\\s+0\\s+842\\s+1\\s*\\]"));
        EXPECT_EQ(pdf.contains(action), zoom > 0);
        EXPECT_EQ(pdf.contains(QStringLiteral("/OpenAction")), zoom > 0);
    }
}

TEST_F(RpReportTest, CatalogEntriesFollowTheProperties)
{
    rptest::SyntheticReport r = rptest::MakeSyntheticReport(1);
    m_report.SetPageLayout(TPdfPageLayout::plOneColumn);
    m_report.SetPageMode(TPdfPageMode::pmUseThumbs);
    m_report.SetNonFullScreenPageMode(TPdfPageMode::pmUseOutlines);
    m_report.SetViewerPreference({TPdfViewerPreference::vpHideToolbar});
    // Turning outlines on adds an outlines dictionary to the catalog.
    m_report.SetUseOutlines(true);
    m_report.FileName = Path("katalog.pdf");
    ASSERT_TRUE(m_report.PrintPages({r.Page.get()}));
    EXPECT_TRUE(rptest::QpdfCheck(m_report.FileName));
    const QString pdf = rptest::UncompressedPdf(m_report.FileName);
    for (const char* entry : {"/PageLayout /OneColumn", "/PageMode /UseThumbs", "/NonFullScreenPageMode /UseOutlines",
                              "/HideToolbar true", "/Type /Outlines"})
        EXPECT_TRUE(pdf.contains(QLatin1String(entry))) << entry;
}

TEST_F(RpReportTest, InfoEntriesAndInjectedClock)
{
    rptest::SyntheticReport r = rptest::MakeSyntheticReport(1);
    // The stamp uses the date and time variables, matched here in upper and lower case;
    // SetLeft(700) moves it clear of the detail text.
    TRpText* stamp = rptest::AddText(r.Detail, QStringLiteral("Datum: «DATUM» Zeit: «uhrzeit»"), 30);
    stamp->SetLeft(700);
    m_report.SetAuthor(QStringLiteral("Quorva"));
    m_report.SetTitle(QStringLiteral("Prüfbericht"));
    m_report.FileName = Path("info.pdf");
    ASSERT_TRUE(m_report.PrintPages({r.Page.get()}));
    const QStringList pages = rptest::PdfPageTexts(m_report.FileName);
    ASSERT_EQ(pages.size(), 1);
    // The time on the page shows hours and minutes only, while /ModDate below carries the seconds
    // of the fixed clock.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Datum: 12.03.2026 Zeit: 07:05")));
    const QString pdf = rptest::UncompressedPdf(m_report.FileName);
    EXPECT_TRUE(pdf.contains(QStringLiteral("/Author (Quorva)")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("/Title (Prüfbericht)")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("/ModDate (D:20260312070509)")));
}

TEST_F(RpReportTest, OptionalVariableDropsItsPrintedLine)
{
    for (const QString& phone : {QString(), QStringLiteral("0711 123")}) {
        SCOPED_TRACE(phone.toStdString());
        rptest::SyntheticReport r = rptest::MakeSyntheticReport(0);
        TRpLayoutPanel* address = rptest::AddBand(r.Page.get(), QStringLiteral("Adresse"), btTitle, alTop, 10, 120);
        // «?TELEFON» is optional: when it is replaced by an empty string, the whole printed line,
        // "Tel." label included, is dropped.
        TRpText* text = rptest::AddText(address, QStringLiteral("Holzbau Meier\r\nTel. «?TELEFON»\r\nStuttgart"), 120);
        text->SetAutoStretch(true);
        const auto inner = r.Page->OnReplaceVars;
        // The wrapper answers only TELEFON and passes every other variable on to the synthetic
        // handler.
        r.Page->OnReplaceVars = [&](TRpControl* sender, QString& variable) {
            if (variable == QLatin1String("TELEFON"))
                variable = phone;
            else
                inner(sender, variable);
        };
        m_report.FileName = Path("adresse.pdf");
        ASSERT_TRUE(m_report.PrintPages({r.Page.get()}));
        const QStringList pages = rptest::PdfPageTexts(m_report.FileName);
        ASSERT_EQ(pages.size(), 1);
        // Lines are split and trimmed so each printed line can be compared with its neighbour.
        QStringList lines = pages[0].split(u'\n', Qt::SkipEmptyParts);
        for (QString& line : lines)
            line = line.trimmed();
        const qsizetype at = lines.indexOf(QStringLiteral("Holzbau Meier"));
        ASSERT_GE(at, 0);
        if (phone.isEmpty()) {
            EXPECT_EQ(lines.value(at + 1), QStringLiteral("Stuttgart"));
            EXPECT_FALSE(pages[0].contains(QStringLiteral("Tel.")));
        } else {
            EXPECT_EQ(lines.value(at + 1), QStringLiteral("Tel. 0711 123"));
            EXPECT_EQ(lines.value(at + 2), QStringLiteral("Stuttgart"));
        }
    }
}

TEST_F(RpReportTest, ShowAndPrintGoThroughTheShell)
{
    m_report.FileName = Path("zeigen.pdf");
    // Without a program the file goes to the shell's OpenDocument; with a program it goes to
    // StartProgram.
    m_report.ShowReport();
    m_report.ShowReport(QStringLiteral("/opt/leser/bin/leser"));
    // The test expects "Monitor" to open the file for viewing, while "monitor" prints to a printer
    // of that name.
    m_report.PrintReport(QStringLiteral("Monitor"));
    m_report.PrintReport(QStringLiteral("monitor"));
    ASSERT_EQ(m_calls.size(), 4u);
    EXPECT_EQ(m_calls[0].kind, "open");
    EXPECT_EQ(m_calls[0].file, Path("zeigen.pdf"));
    EXPECT_EQ(m_calls[1].kind, "start");
    EXPECT_EQ(m_calls[1].other, "/opt/leser/bin/leser");
    EXPECT_EQ(m_calls[1].file, Path("zeigen.pdf"));
    EXPECT_EQ(m_calls[2].kind, "open");
    EXPECT_EQ(m_calls[3].kind, "print");
    EXPECT_EQ(m_calls[3].other, "monitor");
}

TEST_F(RpReportTest, DefaultShellReportsAViewerThatCannotStart)
{
    // The real default shell is used, with a program path that does not exist.
    const std::unique_ptr<TRpShell> shell = CreateDefaultRpShell();
    const QString missing = Path("kein/leser");
    EXPECT_FALSE(shell->StartProgram(missing, {Path("a b \"c\".pdf")}));
    ASSERT_EQ(m_ui->requests().size(), 1);
    // As the environment helpers report ExecuteFile: code, program and
    // parameters, "DIR=" and the error text.
    const QString text = m_ui->requests()[0].text;
    // The parameter appears quoted, with its own quotes unchanged; the "DIR=" part is empty.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error 2 bei ExecuteFile\r\n") + missing + QStringLiteral(" \"")
                                + Path("a b \"c\".pdf") + QStringLiteral("\"\r\nDIR=\r\nError 2 ")))
        << text.toStdString();
    // Closing a reader for a file that no reader holds reports false.
    EXPECT_FALSE(shell->ClosePdfReader(Path("a.pdf")));
}

TEST_F(RpReportTest, DuplexPageFollowsEveryFrontPage)
{
    rptest::SyntheticReport front = rptest::MakeSyntheticReport(60);
    TRpPage back;
    back.Name = QStringLiteral("Rueckseite");
    rptest::AddText(rptest::AddBand(&back, QStringLiteral("AGB"), btUndefined, alNone, 100, 40),
                    QStringLiteral("Geschaeftsbedingungen"), 40);
    // The back page is printed after every page of the front design.
    m_report.DuplexPrintPage = &back;
    m_report.FileName = Path("duplex.pdf");
    ASSERT_TRUE(m_report.PrintPages({front.Page.get()}));
    const QStringList pages = rptest::PdfPageTexts(m_report.FileName);
    // 60 rows give two front pages, so the back pages sit at the odd indices 1 and 3.
    ASSERT_EQ(pages.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages[i].contains(QStringLiteral("Geschaeftsbedingungen")), i % 2 == 1);
        EXPECT_EQ(pages[i].contains(QStringLiteral("Kopfzeile")), i % 2 == 0);
    }
}

} // namespace
