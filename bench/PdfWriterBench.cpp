// The PDF writer against libharu on the same content: a 200-page table of
// text (8 columns, 40 rows a page), the same table with the names of one
// column outside Windows-1252 (drawn with an embedded subset of DejaVu Sans;
// libharu embeds the font file through its UTF-8 encoder) and 50 pages with
// one 844 x 80 bitmap per row. Reports pages per second of wall time and of the process's CPU time
// (every thread counted, so the figure is that of one core) and the file
// size of both writers. Each benchmark writes its document once untimed
// first, so that neither side pays for the other's or its own start-up.

#include "report/pdf/PdfCanvas.h"
#include "report/pdf/PdfDoc.h"
#include "report/pdf/PdfImages.h"

#include <benchmark/benchmark.h>
#include <hpdf.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Pages of the table and of the bitmap document; the table has 8 columns by 40 rows.
constexpr int kTablePages = 200;
constexpr int kImagePages = 50;
constexpr int kColumns = 8;
constexpr int kRows = 40;
// 844 pixels is drawn 422 points wide by both writers, and the 80 pixel rows are squeezed into 18
// points.
constexpr int kBitmapWidth = 844;
constexpr int kBitmapHeight = 80;

// Layout in points; our writer takes twice the values.
constexpr float kLeft = 40;
// The baselines fall by 19 points from 800, so the 40th row sits at 800 - 39 * 19 = 59.
constexpr float kTop = 800;
constexpr float kRowHeight = 19;
// 8 columns of 65 points: each rule runs from 40 to 560.
constexpr float kColumnWidth = 65;
constexpr float kFontSize = 9;

// Cell texts of an order table, Windows-1252 (0x80 is the euro sign).
std::string cellText(int page, int row, int column)
{
    // A running row number across pages, so page 2, row 5 gives n = 85.
    const int n = page * kRows + row;
    char buffer[48];
    switch (column) {
    case 0: std::snprintf(buffer, sizeof buffer, "%d", n + 1); break;
    // n = 85 gives 6 + 1 * 2 = 8 and 12 + 1 * 2 = 14, so "KVH 8/14".
    case 1: std::snprintf(buffer, sizeof buffer, "KVH %d/%d", 6 + n % 4 * 2, 12 + n % 3 * 2); break;
    case 2: std::snprintf(buffer, sizeof buffer, "C24 NSi"); break;
    case 3: std::snprintf(buffer, sizeof buffer, "%d.%03d", 1 + n % 13, (n * 37) % 1000); break;
    // The literal is split after \xFC because a hex escape would otherwise take the following "c"
    // as one more hex digit.
    case 4: std::snprintf(buffer, sizeof buffer, "%d St\xFC" "ck", 1 + n % 9); break;
    case 5: std::snprintf(buffer, sizeof buffer, "%d,%02d m\xB3", n % 3, n % 100); break;
    case 6: std::snprintf(buffer, sizeof buffer, "%d,%02d \x80", 10 + n % 90, n % 100); break;
    // n = 85 gives 1 + 85 % 9 = 5, then 085 and 85: "5.085,85" followed by the euro sign.
    default: std::snprintf(buffer, sizeof buffer, "%d.%03d,%02d \x80", 1 + n % 9, n % 1000, n % 100); break;
    }
    return buffer;
}

// Customers of one column, UTF-8, most of them outside Windows-1252.
const char* const kNames[] = {"Dvořák", "Łódź Sp. z o.o.", "Żuraw", "Šťastný", "Kraków", "Győr Kft.", "Brașov",
                              "Müller"};

std::string nameText(int page, int row)
{
    // The names cycle through all 8 entries by running row number.
    return kNames[(page * kRows + row) % std::size(kNames)];
}

// A cutting-plan row: white ground, coloured pieces with black edges.
std::vector<std::uint8_t> planRowRgb(int variant)
{
    // Starts all white: 3 bytes a pixel, rows from the top, in R, G, B order.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kBitmapWidth) * kBitmapHeight * 3, 255);
    int x = 4;
    int piece = 0;
    // Pieces go from x = 4 to the right with 3-pixel gaps until fewer than 10 pixels remain. The
    // last piece is clipped 4 pixels short of the edge.
    while (x < kBitmapWidth - 10) {
        // 40 to 199 pixels long; variant 1, piece 0 gives 40 + 53 = 93.
        const int length = 40 + (variant * 53 + piece * 97) % 160;
        const int end = std::min(x + length, kBitmapWidth - 4);
        // * and % bind left to right, so piece 2 gives 120 + 80 % 130 = 200.
        const std::array<std::uint8_t, 3> colour = {static_cast<std::uint8_t>(120 + piece * 40 % 130),
                                                    static_cast<std::uint8_t>(200 - variant * 3 % 90),
                                                    static_cast<std::uint8_t>(90 + piece * 25 % 160)};
        // Each piece fills rows 10 to 69, with a one-pixel black outline.
        for (int y = 10; y < 70; ++y) {
            for (int px = x; px < end; ++px) {
                const bool edge = y == 10 || y == 69 || px == x || px == end - 1;
                std::uint8_t* const p = &rgb[(static_cast<std::size_t>(y) * kBitmapWidth + px) * 3];
                for (int c = 0; c < 3; ++c)
                    p[c] = edge ? 0 : colour[static_cast<std::size_t>(c)];
            }
        }
        x = end + 3;
        ++piece;
    }
    return rgb;
}

// 40 variants, one per table row, built once and shared by both writers.
const std::vector<std::vector<std::uint8_t>>& planRows()
{
    static const std::vector<std::vector<std::uint8_t>> rows = [] {
        std::vector<std::vector<std::uint8_t>> all;
        for (int v = 0; v < kRows; ++v)
            all.push_back(planRowRgb(v));
        return all;
    }();
    return rows;
}

const std::vector<TBitmap>& planBitmaps()
{
    static const std::vector<TBitmap> bitmaps = [] {
        std::vector<TBitmap> all;
        for (const auto& rgb : planRows()) {
            TBitmap bitmap(kBitmapWidth, kBitmapHeight, TPixelFormat::pf24bit);
            for (int y = 0; y < kBitmapHeight; ++y) {
                std::uint8_t* const line = bitmap.ScanLine(y);
                for (int x = 0; x < kBitmapWidth; ++x) {
                    const std::uint8_t* const p = &rgb[(static_cast<std::size_t>(y) * kBitmapWidth + x) * 3];
                    // The scan line takes the channels in reverse order, so blue is copied first.
                    line[3 * x] = p[2];
                    line[3 * x + 1] = p[1];
                    line[3 * x + 2] = p[0];
                }
            }
            all.push_back(std::move(bitmap));
        }
        return all;
    }();
    return bitmaps;
}

// With Names the third column holds the names, drawn in the Unicode font
// as a report text switches to it: for this text only.
template <bool Names>
std::size_t writeOurTable()
{
    TPdfDoc doc;
    // Flate compression, as libharu gets with HPDF_COMP_ALL, so file sizes compare.
    doc.SetCompressionMethod(TPdfCompressionMethod::cmFlateDecode);
    doc.NewDoc();
    for (int page = 0; page < kTablePages; ++page) {
        doc.AddPage();
        TPdfCanvas* const canvas = doc.GetCanvas();
        // Our canvas takes doubled units, so 18 here is the 9 points libharu is given.
        canvas->SetFont("Arial", kFontSize * 2);
        for (int row = 0; row < kRows; ++row) {
            const float y = kTop - static_cast<float>(row) * kRowHeight;
            for (int column = 0; column < kColumns; ++column) {
                const float x = (kLeft + static_cast<float>(column) * kColumnWidth) * 2;
                if constexpr (Names) {
                    if (column == 2) {
                        // The font changes for this one cell and back again, so each name costs
                        // two switches, as on the libharu side.
                        canvas->SetFont("Unicode-Sans", kFontSize * 2);
                        canvas->TextOut(x, y * 2, nameText(page, row));
                        canvas->SetFont("Arial", kFontSize * 2);
                        continue;
                    }
                }
                canvas->TextOut(x, y * 2, cellText(page, row, column));
            }
            // A rule 5 points below each row's baseline.
            canvas->MoveTo(kLeft * 2, (y - 5) * 2);
            canvas->LineTo((kLeft + kColumns * kColumnWidth) * 2, (y - 5) * 2);
            canvas->Stroke();
        }
    }
    // Saved to memory, so no disk time is measured; the size becomes file_bytes.
    TPdfMemoryStream out;
    doc.SaveToStream(out);
    return out.Size();
}

std::size_t writeOurImages()
{
    TPdfDoc doc;
    doc.SetCompressionMethod(TPdfCompressionMethod::cmFlateDecode);
    doc.NewDoc();
    const auto& bitmaps = planBitmaps();
    for (int page = 0; page < kImagePages; ++page) {
        doc.AddPage();
        TPdfCanvas* const canvas = doc.GetCanvas();
        for (int row = 0; row < kRows; ++row) {
            // Names are unique across the document (Plan0 to Plan1999), so each of the 2,000 rows
            // embeds its own image object, as the libharu side loads one per draw.
            const std::string name = "Plan" + std::to_string(page * kRows + row);
            doc.AddXObject(name, CreatePdfImage(bitmaps[static_cast<std::size_t>(row)], "Pdf-Bitmap"));
            const float y = kTop - static_cast<float>(row) * kRowHeight;
            // 844 doubled units is 422 points wide and 36 is 18 points high.
            canvas->DrawXObject(kLeft * 2, y * 2, kBitmapWidth, 18 * 2, name);
        }
    }
    TPdfMemoryStream out;
    doc.SaveToStream(out);
    return out.Size();
}

// Turns every libharu error into an exception carrying the error and detail codes, so a failure
// leaves the write through the stack.
void haruError(HPDF_STATUS error, HPDF_STATUS detail, void*)
{
    throw std::runtime_error("libharu error " + std::to_string(error) + "/" + std::to_string(detail));
}

// Owns one libharu document and frees it on every exit, exceptions included; copying is removed so
// the handle is freed only once.
struct HaruDoc {
    HPDF_Doc pdf = HPDF_New(haruError, nullptr);
    HaruDoc() { HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL); }
    ~HaruDoc() { HPDF_Free(pdf); }
    HaruDoc(const HaruDoc&) = delete;
    HaruDoc& operator=(const HaruDoc&) = delete;
    HPDF_Page addPage()
    {
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
        return page;
    }
    std::size_t save()
    {
        // Saves into libharu's own memory stream and returns its length, without touching a file.
        HPDF_SaveToStream(pdf);
        return HPDF_GetStreamSize(pdf);
    }
};

// DejaVu Sans where the writer finds it.
std::string dejaVuSans()
{
    // Looks through the colon-separated XDG_DATA_DIRS, or "/usr/local/share:/usr/share" when it is
    // unset or empty, and returns the first path that opens. It throws when none does.
    const char* const env = std::getenv("XDG_DATA_DIRS");
    std::istringstream dirs(env && *env ? env : "/usr/local/share:/usr/share");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string path = dir + "/fonts/truetype/dejavu/DejaVuSans.ttf";
        if (std::FILE* const f = std::fopen(path.c_str(), "rb")) {
            std::fclose(f);
            return path;
        }
    }
    throw std::runtime_error("DejaVuSans.ttf not found");
}

template <bool Names>
std::size_t writeHaruTable()
{
    HaruDoc doc;
    HPDF_Font font = HPDF_GetFont(doc.pdf, "Helvetica", "WinAnsiEncoding");
    HPDF_Font unicode = nullptr;
    if constexpr (Names) {
        HPDF_UseUTFEncodings(doc.pdf);
        // The font search runs once per process.
        static const std::string path = dejaVuSans();
        // HPDF_TRUE embeds the font. The "UTF-8" encoder exists only after HPDF_UseUTFEncodings,
        // so that call must come first.
        unicode = HPDF_GetFont(doc.pdf, HPDF_LoadTTFontFromFile(doc.pdf, path.c_str(), HPDF_TRUE), "UTF-8");
    }
    for (int page = 0; page < kTablePages; ++page) {
        HPDF_Page p = doc.addPage();
        // Points directly, with no doubling.
        HPDF_Page_SetFontAndSize(p, font, kFontSize);
        for (int row = 0; row < kRows; ++row) {
            const float y = kTop - static_cast<float>(row) * kRowHeight;
            for (int column = 0; column < kColumns; ++column) {
                const float x = kLeft + static_cast<float>(column) * kColumnWidth;
                if constexpr (Names) {
                    if (column == 2) {
                        HPDF_Page_SetFontAndSize(p, unicode, kFontSize);
                        // Each text draw sits in its own text object, matching one TextOut call on
                        // our side.
                        HPDF_Page_BeginText(p);
                        HPDF_Page_TextOut(p, x, y, nameText(page, row).c_str());
                        HPDF_Page_EndText(p);
                        HPDF_Page_SetFontAndSize(p, font, kFontSize);
                        continue;
                    }
                }
                HPDF_Page_BeginText(p);
                HPDF_Page_TextOut(p, x, y, cellText(page, row, column).c_str());
                HPDF_Page_EndText(p);
            }
            HPDF_Page_MoveTo(p, kLeft, y - 5);
            HPDF_Page_LineTo(p, kLeft + kColumns * kColumnWidth, y - 5);
            HPDF_Page_Stroke(p);
        }
    }
    return doc.save();
}

std::size_t writeHaruImages()
{
    HaruDoc doc;
    const auto& rows = planRows();
    for (int page = 0; page < kImagePages; ++page) {
        HPDF_Page p = doc.addPage();
        for (int row = 0; row < kRows; ++row) {
            // The same 40 RGB buffers, loaded again for every draw.
            HPDF_Image image = HPDF_LoadRawImageFromMem(doc.pdf, rows[static_cast<std::size_t>(row)].data(),
                                                        kBitmapWidth, kBitmapHeight, HPDF_CS_DEVICE_RGB, 8);
            const float y = kTop - static_cast<float>(row) * kRowHeight;
            HPDF_Page_DrawImage(p, image, kLeft, y, kBitmapWidth / 2.0f, 18);
        }
    }
    return doc.save();
}

// CPU time of all threads of the process, so work in helper threads counts as well.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <std::size_t (*Write)()>
void run(benchmark::State& state, int pages)
{
    // The untimed first write takes on any start-up cost. Its size stays reported even if the loop
    // runs no iteration.
    std::size_t size = Write();
    const double cpuStart = processCpuSeconds();
    for (auto _ : state) {
        size = Write();
        benchmark::DoNotOptimize(size);
    }
    // The CPU time covers the whole timed loop. pages_per_cpu_s stays 0 if no CPU time was
    // measured.
    const double cpu = processCpuSeconds() - cpuStart;
    const double written = static_cast<double>(pages) * static_cast<double>(state.iterations());
    // kIsRate divides by the elapsed time, which is wall time under UseRealTime.
    state.counters["pages_per_s"] = benchmark::Counter(written, benchmark::Counter::kIsRate);
    state.counters["pages_per_cpu_s"] = cpu > 0 ? written / cpu : 0;
    state.counters["file_bytes"] = static_cast<double>(size);
}

void BM_TableQuorva(benchmark::State& state)
{
    run<writeOurTable<false>>(state, kTablePages);
}
void BM_TableLibharu(benchmark::State& state)
{
    run<writeHaruTable<false>>(state, kTablePages);
}
void BM_UnicodeQuorva(benchmark::State& state)
{
    run<writeOurTable<true>>(state, kTablePages);
}
void BM_UnicodeLibharu(benchmark::State& state)
{
    run<writeHaruTable<true>>(state, kTablePages);
}
void BM_ImagesQuorva(benchmark::State& state)
{
    // Builds the shared bitmaps before the warm-up write and the CPU count start, so neither
    // includes the conversion.
    planBitmaps();
    run<writeOurImages>(state, kImagePages);
}
void BM_ImagesLibharu(benchmark::State& state)
{
    planRows();
    run<writeHaruImages>(state, kImagePages);
}

// Wall time decides the iteration count, since a writer may use more than one thread.
BENCHMARK(BM_TableQuorva)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableLibharu)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnicodeQuorva)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnicodeLibharu)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImagesQuorva)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImagesLibharu)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
