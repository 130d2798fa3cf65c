#pragma once

// Stress orders of the optimizer, made from a fixed seed: 60 lengths of
// short pieces, 30 remnants and six new bar sizes. The benchmark and the
// comparison with the plain search use the same orders.
#include "app/Stangenoptimierung.h"

#include <cstdint>
#include <random>

namespace stress {

inline const QString kMaterial = QStringLiteral("KVH 6/12");

struct Auftrag {
    TOptimierungsAuftrag teile;
    TGroessenliste groessen;
};

// Order number nummer (1 and up); the same number gives the same order.
inline Auftrag erzeugen(int nummer)
{
    std::mt19937_64 rng(0x5EED0000u + std::uint64_t(nummer));
    const auto zahl = [&rng](int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(rng); };
    Auftrag a;
    for (int i = 0; i < 60; ++i)
        a.teile.push_back({i + 1, zahl(1, 4), zahl(30, 250) * 10.0, kMaterial});
    for (int i = 0; i < 30; ++i) {
        TGroessenlistenEintrag g;
        g.Laenge = zahl(50, 600) * 10.0;
        g.Anzahl = zahl(1, 3);
        g.RestID = i + 1;
        g.IstRest = true;
        g.MinAusnutzung = 50;
        a.groessen.push_back(g);
    }
    for (const double m : {5.0, 6.0, 8.0, 10.0, 12.0, 13.0}) {
        TGroessenlistenEintrag g;
        g.Laenge = m * 1000;
        g.Anzahl = 99999;
        a.groessen.push_back(g);
    }
    return a;
}

// The optimizer set up for an order as the optimization run sets it,
// without a time limit.
inline void einrichten(TStangenoptimierung& o, const Auftrag& a)
{
    o.AuftragLeeren();
    for (const auto& r : a.teile)
        o.AuftragHinzufuegen(r);
    o.Zeitlimit = 1 << 30;
    o.Daten = TMaterialDaten();
    o.Daten.Anschnitt1 = 10;
    o.Daten.Anschnitt2 = 10;
    o.Daten.Schnittstaerke = 4;
}

// The number of stress orders.
inline constexpr int Anzahl = 10;

} // namespace stress
