#pragma once

// Generated orders of the optimizer, the one generator of its tests and
// benchmarks. Stress orders, made from a fixed seed: 60 lengths of short
// pieces, 30 remnants and six new bar sizes; the benchmark and the tests
// use the same orders and check the same plans. Timber orders: one to four
// materials as an optimization run collects them.
#include "app/OptimierungsLauf.h"

#include <array>
#include <cstdint>
#include <random>

namespace stress {

inline const QString kMaterial = QStringLiteral("KVH 6/12");

struct Auftrag {
    TOptimierungsAuftrag teile;
    TGroessenliste groessen;
};

// The bar sizes of a yard: the given count of remnants of 0,5 to 6 m (one
// to three bars each, at least 50 % used), then new bars of 5 to 13 m.
inline TGroessenliste groessen(std::mt19937_64& rng, int reste)
{
    const auto zahl = [&rng](int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(rng); };
    TGroessenliste liste;
    for (int i = 0; i < reste; ++i) {
        TGroessenlistenEintrag g;
        g.Laenge = zahl(50, 600) * 10.0;
        g.Anzahl = zahl(1, 3);
        g.RestID = i + 1;
        g.IstRest = true;
        g.MinAusnutzung = 50;
        liste.push_back(g);
    }
    for (const double m : {5.0, 6.0, 8.0, 10.0, 12.0, 13.0}) {
        TGroessenlistenEintrag g;
        g.Laenge = m * 1000;
        g.Anzahl = 99999;
        liste.push_back(g);
    }
    return liste;
}

// Order number nummer (1 and up); the same number gives the same order.
// Fewer lengths give orders small enough for the plain search.
inline Auftrag erzeugen(int nummer, int laengen = 60)
{
    std::mt19937_64 rng(0x5EED0000u + std::uint64_t(nummer));
    const auto zahl = [&rng](int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(rng); };
    Auftrag a;
    for (int i = 0; i < laengen; ++i)
        a.teile.push_back({i + 1, zahl(1, 4), zahl(30, 250) * 10.0, kMaterial});
    a.groessen = groessen(rng, 30);
    return a;
}

// Trims and kerf of the stress orders.
inline TMaterialDaten daten()
{
    TMaterialDaten d;
    d.Anschnitt1 = 10;
    d.Anschnitt2 = 10;
    d.Schnittstaerke = 4;
    return d;
}

// No time limit: the clock does not enter the plans.
inline constexpr int OhneZeitlimit = 1 << 30;

// The optimizer set up for an order as the optimization run sets it,
// without a time limit.
inline void einrichten(TStangenoptimierung& o, const Auftrag& a)
{
    AuftragUebergeben(o, a.teile);
    o.Zeitlimit = OhneZeitlimit;
    o.Daten = daten();
}

// A timber order made from seed: one to four materials, each with 5 to 60
// lengths of 0,3 to 12,98 m, 1 to 40 pieces a length, and the sizes of a
// yard with up to 30 remnants; the input of a run without a time limit.
inline TOptimierungsEingabe holzauftrag(std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    const auto zahl = [&rng](int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(rng); };
    TOptimierungsEingabe e;
    e.Zeitlimit = OhneZeitlimit;
    const int materialien = zahl(1, 4);
    int zeile = 0;
    for (int m = 0; m < materialien; ++m) {
        TMaterialLauf lauf;
        lauf.Material = QStringLiteral("KVH %1/16").arg(6 + 2 * m);
        lauf.Daten = daten();
        const int laengen = zahl(5, 60);
        for (int i = 0; i < laengen; ++i) {
            // In centimetres, up to the usable length of the longest bar.
            const double laenge = zahl(30, 1298) * 10.0;
            lauf.Teile.push_back({++zeile, zahl(1, 40), laenge, lauf.Material});
        }
        lauf.Groessen = groessen(rng, zahl(0, 30));
        e.Materialien.push_back(std::move(lauf));
    }
    return e;
}

// A project list made from a fixed seed, as CAD exports give them: rows of
// one piece (now and then two to four) of a few lengths of 0,3 to 6 m, in
// no order, cut from up to ten remnants and the new bars of a yard.
inline Auftrag projektliste(int nummer, int zeilen)
{
    std::mt19937_64 rng(0x9A0E0000u + std::uint64_t(nummer));
    const auto zahl = [&rng](int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(rng); };
    std::vector<double> laengen;
    for (int i = zahl(3, 8); i > 0; --i)
        laengen.push_back(zahl(30, 600) * 10.0);
    Auftrag a;
    for (int z = 1; z <= zeilen; ++z) {
        const int anzahl = zahl(1, 10) == 1 ? zahl(2, 4) : 1;
        a.teile.push_back({z, anzahl, laengen[std::size_t(zahl(0, int(laengen.size()) - 1))], kMaterial});
    }
    a.groessen = groessen(rng, zahl(0, 10));
    return a;
}

// The number of recorded project lists and their rows.
inline constexpr int Projektlisten = 3;
inline constexpr int ProjektlistenZeilen = 1500;

// The number of stress orders.
inline constexpr int Anzahl = 10;

// A 32-bit digest of the plans of a run: bar, remnant, count and pieces of
// every plan in order.
inline std::uint32_t pruefsumme(bool ok, const TGesamtErgebnis& gesamt)
{
    std::uint32_t h = 2166136261u;
    const auto dazu = [&h](std::int64_t x) {
        for (int i = 0; i < 8; ++i) {
            h ^= std::uint32_t(x >> (8 * i)) & 0xFFu;
            h *= 16777619u;
        }
    };
    dazu(ok);
    for (const TGesamtErgebnisEintrag& e : gesamt) {
        dazu(std::int64_t(e.Daten.Stangenlaenge * 1000));
        dazu(e.Daten.RestID);
        dazu(e.Anzahl);
        dazu(std::int64_t(e.Plan.Teile.size()));
        for (const int t : e.Plan.Teile)
            dazu(t);
    }
    return h;
}

// The digests of the stress orders' plans, recorded from the search without
// a time limit (the clock does not enter these plans).
inline constexpr std::array<std::uint32_t, Anzahl> Pruefsummen{
    489558923u, 3640592132u, 406729001u, 976734317u, 3545616915u, 1912721995u, 3972054384u, 1269932484u, 3770613076u, 1689818856u};

// The digests of the project lists' plans, recorded in the same way from the
// search that tried every row on its own.
inline constexpr std::array<std::uint32_t, Projektlisten> ProjektlistenPruefsummen{1104748138u, 2695380762u, 411231944u};

} // namespace stress
