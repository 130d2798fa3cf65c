#pragma once

#include "app/Lieferanten.h"
#include "app/Stangenoptimierung.h"
#include "app/VerarbeitungStammdaten.h"

#include <QString>
#include <QStringList>

#include <functional>

// The optimization run of the current order (Globals().Auftrag): materials
// of the rows, their master data, bar sizes and remnants into the
// optimizer, the plans into Globals().OptimierungsErgebnisse. No window:
// dialogs and the progress window are hooks.

struct TOptimierenHooks {
    // "Speichern unter..." of an order without file name; unset: stop.
    std::function<bool()> SpeichernUnter;
    // Bar-length dialog on the run's lengths: 1 go on, 4 again, else
    // stop; unset: the ".LEN" choice as saved, 1. Never called in a batch run.
    std::function<int(const QString& lieferant, TLieferantenStammdaten& daten, const QStringList& materialien)>
        Laengenauswahl;
    // Optimization-settings dialog; false for Cancel; unset: true.
    std::function<bool()> OptFormAusfuehren;
    // Ctrl is held at the start; unset: false.
    std::function<bool()> ProtokollGewuenscht;
    // Progress window: shown with the material, closed again.
    std::function<void(const QString& material)> ProgressZeigen;
    std::function<void()> ProgressSchliessen;
    TStangenoptimierung::TProgressBar ProgressBar;
    TStangenoptimierung::TProgressLabel ProgressLabel;
    // Shows the plans.
    std::function<void()> SchnittplaeneAnzeigen;
    // Opens the protocol file; unset: ExecuteFile.
    std::function<void(const QString& datei)> DateiOeffnen;
};

// The action "Optimieren"; true when the run went through.
bool Optimieren(const TOptimierenHooks& hooks = {});

// Materials of the rows with quantity, length, material and no fixed
// price, first spelling kept, sorted ignoring case.
QStringList MaterialienSammeln();
// The order rows of a material into the optimizer, lengths plus oversize.
void AuftragUebergeben(TStangenoptimierung& opt, const QString& Material, double Uebermass);
void StangeHinzufuegen(TGroessenliste& liste, int Anzahl, int RestID, double Laenge, double MinAusnutzung,
                       const QString& ArtikelNummer, const QString& Lagerort);
// Usable remnants of table Rest.
void ResteHinzufuegen(const QString& Material, TGroessenliste& liste);
// The order's maximum material length as the only bar size.
void MaxLaengeSetzen(const QString& MaxMaterialLaenge, TGroessenliste& liste);
// "Festpreis eingeben" into the rows of the material; false on Cancel.
bool FestpreisAbfragen(const QString& Material, double* Preis = nullptr);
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
