// Filling the grid model with typed rows and re-formatting them must stay
// linear: the time per row at 10,000 rows within 1.5 times that at 1,000.
#include "Allgemeines/MyGridModel.h"

#include "BenchMain.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

const char* const Masks[8] = {"%0d", "%0.3f m", "", "", "", "", "%m", "%0.3f m³"};

void fillAndReformat(TMyGridModel& g, int rows)
{
    g.SetCols(8);
    for (int c = 1; c <= 8; ++c)
        g.Col(c).MaskName = QString::fromUtf8(Masks[c - 1]);
    g.SetRows(rows);
    for (int r = 1; r <= rows; ++r) {
        g.SetCellInt(1, r, r % 17 + 1);
        g.SetCellFloat(2, r, 0.5 + (r % 113) * 0.25);
        g.SetCellText(3, r, QStringLiteral("KVH 60x120 C24"));
        g.SetCellText(4, r, QStringLiteral("Bemerkung %1").arg(r));
        g.SetCellText(5, r, QStringLiteral("K%1").arg(r % 7));
        g.SetCellText(6, r, QStringLiteral("Schnitt"));
        g.SetCellCurrency(7, r, r % 5 == 0 ? MoneyMissingMarker : 412.5 + r % 50);
        g.SetCellFloat(8, r, g.GetCellFloat(2, r) * 0.0072 * g.GetCellInt(1, r));
    }
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= 8; ++c)
            g.EndCellEdit(c, r);
}

void BM_FillAndReformat(benchmark::State& state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        TMyGridModel g;
        fillAndReformat(g, rows);
        benchmark::DoNotOptimize(g.GetCellText(2, rows));
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_FillAndReformat)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// CPU time of this thread, so that other load on the machine counts less.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double secondsPerRow(int rows, int repeats)
{
    double best = 1e9;
    for (int i = 0; i < repeats; ++i) {
        TMyGridModel g;
        const double start = threadSeconds();
        fillAndReformat(g, rows);
        best = std::min(best, (threadSeconds() - start) / rows);
    }
    return best;
}

// Reports the ratio of the time per row at 10,000 rows to that at 1,000
// rows; the target is at most 1.5.
void BM_PerRowRatio(benchmark::State& state)
{
    double ratio = 0;
    for (auto _ : state)
        ratio = secondsPerRow(10000, 10) / secondsPerRow(1000, 50);
    state.counters["per_row_ratio"] = ratio;
    state.counters["within_target"] = ratio <= 1.5 ? 1 : 0;
}
BENCHMARK(BM_PerRowRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return BenchmarksAusfuehren(argc, argv, true);
}
