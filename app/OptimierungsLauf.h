#pragma once

#include "app/Stangenoptimierung.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The solving half of an optimization run: the collected input of the
// order, material by material through the optimizer, the plans returned.
// No database, no global and no dialog but the error report; the window,
// the batch run and the benchmarks cut through these functions and store
// the plans themselves.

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
    // The order's maximum material length as typed; when it is set, every
    // bar of a plan is cut to the longest plan of its material.
    QString MaxMaterialLaenge;
    // Squared timber: the waste a pass keeps, in percent
    // ("KantelnMaxVerschnitt"); 0 keeps every plan.
    double KantelnMaxVerschnitt = 0;
};

// Hands one material of the input to the optimizer: its data, its pieces
// and the run's time limit. False, with the reason in opt.Meldung, when
// the optimizer refuses a piece.
bool MaterialEinrichten(TStangenoptimierung& opt, const TOptimierungsEingabe& eingabe, const TMaterialLauf& lauf);
// Cuts one material of the input into its plans. None, reported, when no
// plan is found.
std::optional<TOptimierungsErgebnisse> MaterialOptimieren(TStangenoptimierung& opt, const TOptimierungsEingabe& eingabe,
                                                          const TMaterialLauf& lauf,
                                                          const TLaufFortschritt& fortschritt = {});
// Every material of the input in turn: the plans in run order, not yet
// sorted. None at the first material that fails.
std::optional<TOptimierungsErgebnisse> PlaeneBerechnen(TStangenoptimierung& opt, const TOptimierungsEingabe& eingabe,
                                                       const TLaufFortschritt& fortschritt = {});

// The pieces of a material's rows into the emptied order list of the
// optimizer. False, with the reason in opt.Meldung, when the optimizer
// refuses one (a length below 0 after a negative oversize): it would be
// left out of the plans.
bool AuftragUebergeben(TStangenoptimierung& opt, const TOptimierungsAuftrag& teile);
// One material's output as plans, the maximum length of the input
// applied. With Groessen, each plan's bars are taken off the size it was
// cut from.
TOptimierungsErgebnisse ErgebnisUebernehmen(const TStangenoptimierung& opt, const TOptimierungsEingabe& eingabe,
                                            const TGesamtErgebnis& Ergebnis, TGroessenliste* Groessen = nullptr);

// What the passes of a squared-timber material gave: the plans of every
// pass and the pass they ended in (1 to 4, or 999 for the last). Not Ok,
// without plans, when the last pass finds nothing (reported).
struct TKantelnErgebnis {
    bool Ok = false;
    int KantelnDurchgang = 0;
    TOptimierungsErgebnisse Plaene;
};
// Squared timber: passes of at most 1, 2, 3, 4 and any number of pieces
// per bar, each keeping only plans within the input's
// KantelnMaxVerschnitt. The optimizer keeps a filter that accepts every
// piece afterwards.
TKantelnErgebnis KantelnOptimieren(TStangenoptimierung& opt, const TOptimierungsEingabe& eingabe,
                                   const QString& Material, TGroessenliste& Groessen, TGesamtErgebnis& Ergebnis);
// The placement filter of a pass: a bar holds fewer pieces than the pass
// number.
bool KantelnFilter(int Index, const IntegerArray& Pfad, int KantelnDurchgang);
// Cuts the pieces of the last two plans again from single sizes and pairs
// of sizes when they use less than 85 % of their bars; the candidate with
// the least bar material replaces them.
void VerschnittMinimieren(TStangenoptimierung& opt, const QString& Material, const TGroessenliste& Groessen,
                          TGesamtErgebnis& Ergebnis);
