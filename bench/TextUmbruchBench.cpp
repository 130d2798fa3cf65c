// Wrapping one long word (a link or a code pasted into a remark): the
// canvas laying it out over as many lines as it takes, a text item of a
// report printing it, and the order list of a 300-row order whose first
// remark is that word. The time per character must stay flat: at most 1.5
// times from 5,000 to 40,000 characters.
#define QUORVA_DB_OHNE_GTEST
#include "../tests/support/DbTestServer.cpp"

#include "tests/report/SyntheticReport.h"

#include "Allgemeines/MyGridModel.h"
#include "app/AuftragZeile.h"
#include "documents/Dokumente.h"
#include "documents/PDF_Formulare.h"
#include "platform/Interaction.h"
#include "report/RpItems.h"
#include "report/RpPage.h"
#include "report/RpReport.h"
#include "report/pdf/PdfCanvas.h"
#include "report/pdf/PdfDoc.h"

#include "AuftragUmgebung.h"
#include "BenchMain.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A word of n characters as a link would give it.
std::string wort(int n)
{
    static const char zeichen[] = "abcdefghijklmnopqrstuvwxyz0123456789/-_.";
    std::string s;
    s.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        s += zeichen[(i * 7) % (sizeof(zeichen) - 1)];
    return s;
}

void zeichenZaehlen(benchmark::State& state, int n)
{
    state.counters["Zeichen"] = n;
    state.counters["s_je_Zeichen"] = benchmark::Counter(double(n) * double(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The canvas lays the word out over a rectangle high enough for all its
// lines.
void BM_LeinwandLangesWort(benchmark::State& state)
{
    const int n = int(state.range(0));
    const std::string text = wort(n);
    TPdfDoc doc;
    doc.NewDoc();
    doc.AddPage();
    TPdfCanvas* canvas = doc.GetCanvas();
    canvas->SetFont("Arial", 20);
    canvas->SetLeading(22);
    for (auto _ : state) {
        canvas->MultiLineTextRect(PdfRect(60, 1e7f, 560, 0), text, true, 0);
        benchmark::ClobberMemory();
    }
    zeichenZaehlen(state, n);
}

// A text item of a report with the word, printed into a PDF file.
void BM_TextfeldLangesWort(benchmark::State& state)
{
    const int n = int(state.range(0));
    QTemporaryDir ordner;
    TRpReport report;
    report.FileName = ordner.filePath(QStringLiteral("wort.pdf"));
    const QString text = QString::fromLatin1(wort(n));
    for (auto _ : state) {
        TRpPage page;
        page.Name = QStringLiteral("Seite");
        TRpLayoutPanel* band = rptest::AddBand(&page, QStringLiteral("Band"), btTitle, alTop, 0, 1500);
        TRpText* item = rptest::AddText(band, text, 1500);
        item->SetWidth(500);
        item->WordWrap = true;
        if (!report.PrintPages({&page}))
            state.SkipWithError("report not written");
    }
    zeichenZaehlen(state, n);
}

// The order list of a 300-row order whose first row's remark is the word.
void BM_AuftragslisteLangeBemerkung(benchmark::State& state)
{
    const int n = int(state.range(0));
    bench::AuftragUmgebung umgebung({QStringLiteral("KVH0612")});
    if (!umgebung.oeffnen()) {
        state.SkipWithError("master data not opened");
        return;
    }
    TMyGridModel& grid = umgebung.neuerAuftrag().Grid();
    grid.SetRows(300);
    for (int r = 1; r <= 300; ++r) {
        grid.SetCellText(spMenge, r, QString::number(1 + r % 7));
        grid.SetCellText(spLaenge, r, QStringLiteral("2,500"));
        grid.SetCellText(spMaterial, r, QStringLiteral("KVH0612"));
        grid.SetCellText(spBemerkung, r, QStringLiteral("Position %1").arg(r));
    }
    grid.SetCellText(spBemerkung, 1, QString::fromLatin1(wort(n)));
    Globals().AuftragsDatei = umgebung.home() + QStringLiteral("/Bench.KVH");
    PDFAusgabe().AusgabeEinstellungen.AusgabeID = 2;
    for (auto _ : state) {
        const TPDFPfadVorgabe pdfPfad{QString()};
        if (!AuftragslisteDrucken(0, QStringLiteral("$")))
            state.SkipWithError("order list not written");
    }
    zeichenZaehlen(state, n);
    PDF_FormFreigeben();
}

BENCHMARK(BM_LeinwandLangesWort)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextfeldLangesWort)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuftragslisteLangeBemerkung)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    platform::setInteraction(std::make_unique<platform::BatchInteraction>());
    const int status = BenchmarksAusfuehren(argc, argv, true);
    dbtest::serverStoppen();
    return status;
}
