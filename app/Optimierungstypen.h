#pragma once

#include <QString>

#include <vector>

// Shared plan types of the whole system: the order's cutting plans.
// All lengths are millimetres.

// Two lengths closer than this are equal. Far below anything a saw can cut,
// far above the rounding of sums and differences of lengths in doubles:
// 100 - 47.2 - 27.3 - 25.5 is about -3.6e-15, not 0.
constexpr double LaengenToleranz = 1e-6;

// Material and bar data of one cutting plan (fields in stored order).
struct TMaterialDaten {
    QString Material;
    int RestID = 0;             // > 0: the bar is this remnant record; 0: a new bar
    int Bestand = 0;            // bars of the size in stock (after the plan: left over)
    double Stangenlaenge = 0;
    double Anschnitt1 = 0;      // trim at the start
    double Anschnitt2 = 0;      // trim at the end
    double Schnittstaerke = 0;  // kerf
    double MindestRestlaenge = 0;
    QString ArtikelNummer;
    QString Lagerort;

    bool operator==(const TMaterialDaten&) const = default;
};

// One piece of a bar; Zeile 0 marks the usable remnant left on the bar.
struct TOptimiertesTeil {
    int Zeile = 0;              // order row as numbered on screen and in the file (display position)
    int RestID = 0;             // remnant record created for a remnant piece by the stock posting
    double Laenge = 0;

    bool operator==(const TOptimiertesTeil&) const = default;
};

// Pieces of one bar in cutting order; a usable remnant is the last entry.
using TOptimierteTeile = std::vector<TOptimiertesTeil>;

// One cutting plan: Anzahl identical bars cut the same way.
struct TOptimierungsErgebnis {
    int Anzahl = 0;
    TMaterialDaten Daten;
    TOptimierteTeile Teile;

    bool operator==(const TOptimierungsErgebnis&) const = default;
};

using TOptimierungsErgebnisse = std::vector<TOptimierungsErgebnis>;
