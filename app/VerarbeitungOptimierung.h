#pragma once

#include "app/Stangenoptimierung.h"
#include "app/VerarbeitungStammdaten.h"

#include <QString>
#include <QStringList>

#include <functional>

// The optimization run of the current order (Globals().Auftrag): materials
// of the rows, their master data, bar sizes and remnants into the
// optimizer, the plans into Globals().OptimierungsErgebnisse. No window:
// dialogs and the progress window are hooks.

// Supplier offer of one material as the batch data gives it.
struct TLieferantenMaterial {
    double Anschnitt = 0;       // cm
    double Schnittstaerke = 0;  // mm
    double Uebermass = 0;       // mm
    // Lengths in metres with their count; a count of 0 means unlimited.
    std::vector<std::pair<double, int>> Laengen;
};

struct TOptimierenHooks {
    // "Speichern unter..." of an order without file name; unset: stop.
    std::function<bool()> SpeichernUnter;
    // Supplier choice: the new supplier ("ABBRUCH" stops); unset: none.
    std::function<QString(const QString& aktuell)> LieferantAuswaehlen;
    // Bar-length dialog: 1 go on, 4 again, else stop; unset: 1.
    std::function<int(const QString& lieferant, const QStringList& materialien)> Laengenauswahl;
    // Own lengths of a material for the length dialog; unset: true.
    std::function<bool(const QString& material)> EigeneLaengenUebernehmen;
    // Supplier lengths merged into a material's own sizes; unset: none.
    std::function<void(const QString& material, TGroessentabelle& tabelle)> LieferantenLaengenEinmischen;
    // The supplier's data of a material; false when it has none.
    std::function<bool(const QString& material, TLieferantenMaterial& daten)> LieferantenMaterialSuchen;
    // Optimization-settings dialog; false for Cancel; unset: true.
    std::function<bool()> OptFormAusfuehren;
    // Ctrl is held at the start; unset: false.
    std::function<bool()> ProtokollGewuenscht;
    // Progress window: shown with the material, closed again.
    std::function<void(const QString& material)> ProgressZeigen;
    std::function<void()> ProgressSchliessen;
    TStangenoptimierung::TProgressBar ProgressBar;
    TStangenoptimierung::TProgressLabel ProgressLabel;
    // Multi-pass mode of squared timber; unset: the single pass runs.
    std::function<bool(const QString& material, TGroessenliste& groessen, TGesamtErgebnis& gesamt)>
        KantelnOptimieren;
    // Improves the last two plans; unset: nothing.
    std::function<void(const QString& material, TGroessenliste& groessen, TGesamtErgebnis& gesamt)>
        VerschnittMinimieren;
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
// One material's output into Globals().OptimierungsErgebnisse.
void ErgebnisUebernehmen(const TStangenoptimierung& opt, const TGesamtErgebnis& Ergebnis);
