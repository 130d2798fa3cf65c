// Opening an order through the program: the file read into the order grid,
// every row's volume from the material table and the total, on SQLite.
// Materials known (in the master data) and unknown. Opening must stay
// linear; the target is 200,000 rows in under a second. Filling the grid a
// row at a time must stay linear as well.
#define QUORVA_DB_OHNE_GTEST
#include "../tests/support/DbTestServer.cpp"

#include "Allgemeines/MyGridModel.h"
#include "platform/Win1252.h"

#include "AuftragUmgebung.h"
#include "BenchMain.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <malloc.h>

namespace {

QString material(int r)
{
    return QStringLiteral("KVH %1x120 C24").arg(60 + r % 5 * 20);
}

QString auftragsText(int rows)
{
    QString text = QStringLiteral("KVH-Liste Ver 1.0:\r\nKunde=Muster\r\nHinweis=\r\nVerbucht=N\r\nDaten:\r\n");
    for (int r = 1; r <= rows; ++r) {
        text += QStringLiteral("%1|%2,250|%3|Bemerkung %4|K%5||%6\r\n")
                    .arg(r % 17 + 1)
                    .arg(r % 12 + 1)
                    .arg(material(r))
                    .arg(r)
                    .arg(r % 7)
                    .arg(r % 5 == 0 ? QStringLiteral("412,50 \u20AC") : QString());
    }
    return text + QStringLiteral("Einstellungen:\r\n\r\n\r\n1JJ\r\n10,0 %\r\n0\r\n0\r\n");
}

// Arguments: rows, and 1 when the master data knows the materials.
void BM_AuftragOeffnen(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const bool bekannt = state.range(1) != 0;
    QStringList materialien;
    if (bekannt)
        for (int r = 0; r < 5; ++r)
            materialien << material(r);
    bench::AuftragUmgebung umgebung(materialien);
    if (!umgebung.oeffnen()) {
        state.SkipWithError("master data not opened");
        return;
    }
    const QString datei = umgebung.home() + QStringLiteral("/gross.KVH");
    {
        QFile f(datei);
        if (!f.open(QIODevice::WriteOnly) || f.write(platform::toWin1252(auftragsText(rows))) < 0) {
            state.SkipWithError("cannot write the order file");
            return;
        }
    }
    double zuwachs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TAuftragDokument& dok = umgebung.neuerAuftrag();
        bench::spitzeZuruecksetzen();
        const double vorher = bench::speicherMiB("VmRSS:");
        state.ResumeTiming();
        dok.AuftragOeffnen(datei);
        state.PauseTiming();
        zuwachs = std::max(zuwachs, bench::speicherMiB() - vorher);
        state.ResumeTiming();
        benchmark::DoNotOptimize(dok.Grid().Rows());
        state.PauseTiming();
        if (dok.Grid().Rows() != rows)
            state.SkipWithError("rows missing after opening");
        else if (umgebung.gesamt().isEmpty() == bekannt)
            state.SkipWithError(bekannt ? "no total after opening" : "a total without known materials");
        umgebung.auftragFreigeben();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetLabel(bekannt ? "bekannt" : "unbekannt");
    // The peak memory of the opening above what was in use before, against
    // the size of the file.
    const double dateiMiB = double(QFileInfo(datei).size()) / (1024.0 * 1024.0);
    state.counters["Datei_MiB"] = dateiMiB;
    state.counters["Spitze_MiB"] = zuwachs;
    state.counters["Spitze_je_Datei"] = zuwachs / dateiMiB;
}
BENCHMARK(BM_AuftragOeffnen)
    ->ArgsProduct({{1000, 10000, 20000, 200000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Rows added one at a time, as the importers and the old reader add them.
void BM_ZeilenweiseFuellen(benchmark::State& state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<TMyGridModel>();
        AuftragsGridEinrichten(*grid);
        state.ResumeTiming();
        for (int r = 1; r <= rows; ++r) {
            grid->SetRows(r);
            grid->SetCellValue(spMenge, r, r % 17 + 1);
            grid->SetCellValue(spLaenge, r, QStringLiteral("2,250"));
            grid->SetCellValue(spMaterial, r, QStringLiteral("KVH 60x120 C24"));
        }
        benchmark::DoNotOptimize(grid->Rows());
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ZeilenweiseFuellen)->Arg(10000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // glibc raises its threshold for mapping large blocks after the process
    // freed mapped ones, so that a later opening's file buffer may stay in
    // the heap and the peak differ by several MiB with what ran before.
    // Fixed at its starting value, every opening is measured as the first
    // one of a program, however many iterations the benchmark runs.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const int status = BenchmarksAusfuehren(argc, argv, true, [] { DataModule1Freigeben(); });
    dbtest::serverStoppen();
    return status;
}
