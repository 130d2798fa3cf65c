// Opening an order of 10,000, 100,000 and 200,000 rows: the text read from
// the file into the order grid. Opening must stay linear; the target is
// 200,000 rows in under a second. Filling the grid a row at a time must
// stay linear as well.
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/Globals.h"
#include "platform/Win1252.h"

#include "BenchMain.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString auftragsText(int rows)
{
    QString text = QStringLiteral("KVH-Liste Ver 1.0:\r\nKunde=Muster\r\nHinweis=\r\nVerbucht=N\r\nDaten:\r\n");
    for (int r = 1; r <= rows; ++r) {
        text += QStringLiteral("%1|%2,250|KVH %3x120 C24|Bemerkung %4|K%5||%6\r\n")
                    .arg(r % 17 + 1)
                    .arg(r % 12 + 1)
                    .arg(60 + r % 5 * 20)
                    .arg(r)
                    .arg(r % 7)
                    .arg(r % 5 == 0 ? QStringLiteral("412,50 \u20AC") : QString());
    }
    return text + QStringLiteral("Einstellungen:\r\n\r\n\r\n1JJ\r\n10,0 %\r\n0\r\n0\r\n");
}

void BM_AuftragOeffnen(benchmark::State& state)
{
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    const QString datei = dir.filePath(QStringLiteral("gross.KVH"));
    {
        QFile f(datei);
        if (!f.open(QIODevice::WriteOnly) || f.write(platform::toWin1252(auftragsText(rows))) < 0) {
            state.SkipWithError("cannot write the order file");
            return;
        }
    }
    ResetGlobals();
    Globals().HomeVerzeichnis = dir.path() + QLatin1Char('/');
    for (auto _ : state) {
        state.PauseTiming();
        auto dok = std::make_unique<TAuftragDokument>();
        state.ResumeTiming();
        dok->AuftragOeffnen(datei);
        benchmark::DoNotOptimize(dok->Grid().Rows());
        state.PauseTiming();
        if (dok->Grid().Rows() != rows)
            state.SkipWithError("rows missing after opening");
        dok.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
    ResetGlobals();
}
BENCHMARK(BM_AuftragOeffnen)->Arg(10000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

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
    return BenchmarksAusfuehren(argc, argv, true);
}
