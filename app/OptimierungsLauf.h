#pragma once

#include "app/Stangenoptimierung.h"

#include <QString>

#include <functional>
#include <vector>

// The solving half of an optimization run: the collected input of the
// order, material by material through the optimizer, the plans into
// Globals().OptimierungsErgebnisse. No database and no dialog but the
// error report; the window, the batch run and the benchmarks cut through
// these functions.

// The progress window of a run, shown while one material is cut.
struct TLaufFortschritt {
    // Shown with the material, closed again; unset: none.
    std::function<void(const QString& material)> ProgressZeigen;
    std::function<void()> ProgressSchliessen;
    TStangenoptimierung::TProgressBar ProgressBar;
    TStangenoptimierung::TProgressLabel ProgressLabel;
};

// One material of a run as collected before anything is cut.
struct TMaterialLauf {
    QString Material;               // as in the material list
    TMaterialDaten Daten;           // trims, kerf and minimum remnant of the material
    double Uebermass = 0;           // mm added to every piece of the material
    TOptimierungsAuftrag Teile;     // its rows in display order, lengths plus oversize
    TGroessenliste Groessen;        // bar sizes, then remnants; or the maximum length
    bool Kanteln = false;           // squared timber: the multi-pass mode
};

// The input of a run, collected once: the materials to cut (without those
// given a fixed price) and the settings of the run.
struct TOptimierungsEingabe {
    std::vector<TMaterialLauf> Materialien;
    int Zeitlimit = 4;                      // seconds per bar search
    bool LangeStangenBonus = false;         // the order's "LangeTeileBevorzugen"
    double LangeStangenFaktor = 0;
    bool VerschnittMinimieren = false;      // "Verschnitt minimieren"
};

// Cuts one material of the input; its plans are appended to
// Globals().OptimierungsErgebnisse. False, reported, when no plan is found.
bool MaterialOptimieren(TStangenoptimierung& opt, const TOptimierungsEingabe& eingabe, const TMaterialLauf& lauf,
                        const TLaufFortschritt& fortschritt = {});
// Every material of the input in turn; false at the first that fails.
bool PlaeneBerechnen(TStangenoptimierung& opt, const TOptimierungsEingabe& eingabe,
                     const TLaufFortschritt& fortschritt = {});

// The pieces of a material's rows into the emptied order list of the
// optimizer. False, with the reason in opt.Meldung, when the optimizer
// refuses one (a length below 0 after a negative oversize): it would be
// left out of the plans.
bool AuftragUebergeben(TStangenoptimierung& opt, const TOptimierungsAuftrag& teile);
// One material's output into Globals().OptimierungsErgebnisse. With
// Groessen, each plan's bars are taken off the size it was cut from.
void ErgebnisUebernehmen(const TStangenoptimierung& opt, const TGesamtErgebnis& Ergebnis,
                         TGroessenliste* Groessen = nullptr);

// Squared timber: passes of at most 1, 2, 3, 4 and any number of pieces
// per bar, each keeping only plans within "KantelnMaxVerschnitt" percent
// waste; the plans go straight into the results. False when the last pass
// finds nothing (reported, all plans dropped).
bool KantelnOptimieren(TStangenoptimierung& opt, const QString& Material, TGroessenliste& Groessen,
                       TGesamtErgebnis& Ergebnis);
// The placement filter of the passes.
bool KantelnFilter(int Index, const IntegerArray& Pfad);
// Cuts the pieces of the last two plans again from single sizes and pairs
// of sizes when they use less than 85 % of their bars; the candidate with
// the least bar material replaces them.
void VerschnittMinimieren(TStangenoptimierung& opt, const QString& Material, const TGroessenliste& Groessen,
                          TGesamtErgebnis& Ergebnis);
