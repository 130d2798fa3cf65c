#include "app/Stangenoptimierung.h"

#include "../tests/app/StressAuftraege.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <random>

namespace {

// One material of a generated order with the bar sizes and remnants of a
// timber yard; lengths in mm.
struct Bestellung {
    QString material;
    std::vector<TOptimierungsAuftragsRecord> teile;
    TGroessenliste groessen;
};

Bestellung erzeugen(std::mt19937_64& rng, const QString& material, int& zeile)
{
    const auto zahl = [&rng](int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(rng); };
    Bestellung b;
    b.material = material;
    const int laengen = zahl(5, 60);
    for (int i = 0; i < laengen; ++i) {
        // 0,3 m up to the usable length of the longest bar, in centimetres.
        const double laenge = zahl(30, 1298) * 10.0;
        b.teile.push_back({++zeile, zahl(1, 40), laenge, material});
    }
    b.groessen = stress::groessen(rng, zahl(0, 30));
    return b;
}

// An order of one to four materials.
std::vector<Bestellung> auftrag(std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    const int materialien = std::uniform_int_distribution<int>(1, 4)(rng);
    std::vector<Bestellung> a;
    int zeile = 0;
    for (int m = 0; m < materialien; ++m)
        a.push_back(erzeugen(rng, QStringLiteral("KVH %1/16").arg(6 + 2 * m), zeile));
    return a;
}

// Time to the finished plans of one order with no time limit, material by
// material as the optimization run does it; the counters show the search
// nodes and the bar searches that would have reached the default limit of
// 4 seconds.
void BM_Auftrag(benchmark::State& state)
{
    const std::vector<Bestellung> a = auftrag(std::uint64_t(state.range(0)));
    TStangenoptimierung o;
    std::int64_t plaene = 0;
    bool ok = true;
    for (auto _ : state) {
        o.Statistik = TSuchStatistik();
        plaene = 0;
        ok = true;
        for (const Bestellung& b : a) {
            o.AuftragLeeren();
            for (const auto& r : b.teile)
                o.AuftragHinzufuegen(r);
            o.Zeitlimit = INT_MAX;
            o.Daten.Anschnitt1 = 10;
            o.Daten.Anschnitt2 = 10;
            o.Daten.Schnittstaerke = 4;
            TGroessenliste groessen = b.groessen;
            TGesamtErgebnis gesamt;
            ok = o.Optimieren(b.material, groessen, gesamt) && ok;
            plaene += std::int64_t(gesamt.size());
            benchmark::DoNotOptimize(gesamt.data());
        }
    }
    std::size_t laengen = 0;
    for (const Bestellung& b : a)
        laengen += b.teile.size();
    state.counters["Materialien"] = double(a.size());
    state.counters["Laengen"] = double(laengen);
    state.counters["Plaene"] = double(plaene);
    state.counters["Suchen"] = double(o.Statistik.Suchen);
    state.counters["Knoten"] = double(o.Statistik.Knoten);
    state.counters["LaengsteSucheMs"] = double(o.Statistik.LaengsteSucheMs);
    state.counters["SuchenAb4s"] = double(o.Statistik.SuchenAbGrenze);
    state.counters["Erfolg"] = ok ? 1 : 0;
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
