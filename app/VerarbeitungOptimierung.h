#pragma once

#include "app/Lieferanten.h"
#include "app/OptimierungsLauf.h"
#include "app/VerarbeitungStammdaten.h"

#include <QString>
#include <QStringList>

#include <functional>

// The optimization run of the current order (Globals().Auftrag): the
// dialogs choose supplier and lengths, then the run collects its input (the
// materials of the rows with their master data, rows, bar sizes and
// remnants) and cuts it material by material; the plans go into
// Globals().OptimierungsErgebnisse. No window: dialogs and the progress
// window are hooks.

// The dialogs and windows of a run.
struct TOptimierenHooks : TLaufFortschritt {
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
    // Shows the plans.
    std::function<void()> SchnittplaeneAnzeigen;
    // Opens the protocol file; unset: ExecuteFile.
    std::function<void(const QString& datei)> DateiOeffnen;
};

// The action "Optimieren"; true when the run went through. A run that
// stops leaves the order as it was before it.
bool Optimieren(const TOptimierenHooks& hooks = {});

// Loads every material of the list (master data, in a batch run the
// supplier data) with its rows and bar sizes; eigene names the materials
// whose lengths are their own stock lengths. False, reported, when a
// material cannot be loaded. Fixed prices answered on the way are written
// into the rows.
bool EingabeSammeln(const QStringList& materialien, const TLieferantenStammdaten& daten, const QStringList& eigene,
                    TOptimierungsEingabe& eingabe);
// Materials of the rows with quantity, length, material and no fixed
// price, first spelling kept, sorted ignoring case.
QStringList MaterialienSammeln();
void StangeHinzufuegen(TGroessenliste& liste, int Anzahl, int RestID, double Laenge, double MinAusnutzung,
                       const QString& ArtikelNummer, const QString& Lagerort);
// Usable remnants of table Rest.
void ResteHinzufuegen(const QString& Material, TGroessenliste& liste);
// The order's maximum material length as the only bar size.
void MaxLaengeSetzen(const QString& MaxMaterialLaenge, TGroessenliste& liste);
// "Festpreis eingeben" into the rows of the material; false on Cancel.
bool FestpreisAbfragen(const QString& Material, double* Preis = nullptr);
