#include "app/OptimierungsLauf.h"

#include "../tests/app/StressAuftraege.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace {

// Time to the finished plans of one order with no time limit, through the
// per-material step of the optimization run; the counters show the search
// nodes and the bar searches that would have reached the default limit of
// 4 seconds.
void BM_Auftrag(benchmark::State& state)
{
    const TOptimierungsEingabe a = stress::holzauftrag(std::uint64_t(state.range(0)));
    TStangenoptimierung o;
    std::optional<TOptimierungsErgebnisse> plaene;
    for (auto _ : state) {
        o.Statistik = TSuchStatistik();
        plaene = PlaeneBerechnen(o, a);
        benchmark::DoNotOptimize(plaene);
    }
    std::size_t laengen = 0;
    for (const TMaterialLauf& m : a.Materialien)
        laengen += m.Teile.size();
    state.counters["Materialien"] = double(a.Materialien.size());
    state.counters["Laengen"] = double(laengen);
    state.counters["Plaene"] = plaene ? double(plaene->size()) : 0;
    state.counters["Suchen"] = double(o.Statistik.Suchen);
    state.counters["Knoten"] = double(o.Statistik.Knoten);
    state.counters["LaengsteSucheMs"] = double(o.Statistik.LaengsteSucheMs);
    state.counters["SuchenAb4s"] = double(o.Statistik.SuchenAbGrenze);
    state.counters["Erfolg"] = plaene ? 1 : 0;
}

BENCHMARK(BM_Auftrag)->DenseRange(1, 30)->Unit(benchmark::kMillisecond);

// The stress orders with the default clock of the search; plans that
// differ from the recorded ones fail the benchmark.
void BM_Stress(benchmark::State& state)
{
    const stress::Auftrag a = stress::erzeugen(int(state.range(0)));
    TStangenoptimierung o;
    TGesamtErgebnis gesamt;
    bool ok = false;
    for (auto _ : state) {
        stress::einrichten(o, a);
        TGroessenliste groessen = a.groessen;
        gesamt.clear();
        ok = o.Optimieren(stress::kMaterial, groessen, gesamt);
        benchmark::DoNotOptimize(gesamt.data());
    }
    const std::uint32_t summe = stress::pruefsumme(ok, gesamt);
    const std::uint32_t erwartet = stress::Pruefsummen[std::size_t(state.range(0) - 1)];
    if (summe != erwartet)
        state.SkipWithError("the plans differ from the recorded ones");
    std::int64_t teile = 0;
    for (const auto& r : a.teile)
        teile += r.Anzahl;
    state.counters["Teile"] = double(teile);
    state.counters["Plaene"] = double(gesamt.size());
    state.counters["Pruefsumme"] = double(summe);
}

BENCHMARK(BM_Stress)->DenseRange(1, stress::Anzahl)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
