#pragma once

// Stress orders of the optimizer, made from a fixed seed: 60 lengths of
// short pieces, 30 remnants and six new bar sizes. The benchmark and the
// tests use the same orders and check the same plans.
#include "app/Stangenoptimierung.h"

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

// The optimizer set up for an order as the optimization run sets it,
// without a time limit.
inline void einrichten(TStangenoptimierung& o, const Auftrag& a)
{
    o.AuftragLeeren();
    for (const auto& r : a.teile)
        o.AuftragHinzufuegen(r);
    o.Zeitlimit = 1 << 30;
    o.Daten = daten();
}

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

} // namespace stress
