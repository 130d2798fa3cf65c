#pragma once

#include "app/Optimierungstypen.h"

#include <QString>

#include <memory>

class TAuftragDokument;
class TStangenoptimierung;

// The state of the current order and program that the order, optimization,
// batch and document code read and write directly. One instance, reached
// through Globals(); tests reset it with ResetGlobals().
struct TGlobals {
    QString AuftragsDatei;          // current order file; empty for a new order
    bool Geaendert = false;         // changed since opened or saved
    QString HomeVerzeichnis;        // home folder, with trailing separator
    QString ProgrammVerzeichnis;    // folder of the executable, with trailing separator
    QString BenutzerIni;            // per-user INI file (recent files, export settings)
    QString Datenbank;              // connection string of the master database
    QString GewaehlterLieferant;    // supplier of the last optimization run
    QString ImportDatei;            // file of the last import
    bool LayoutGeaendert = false;   // order grid columns moved or resized since start
    bool Stapelbetrieb = false;     // a batch run is active
    QString MaterialdatenDatei;     // supplier data file of a batch run
    std::shared_ptr<TStangenoptimierung> Optimierer;
    TOptimierungsErgebnisse OptimierungsErgebnisse;
    double MaxStangenlaenge = 0;    // mm, longest bar of the plans shown
    // The current order document (rows, customer, remark, undo history).
    std::shared_ptr<TAuftragDokument> Auftrag;
};

TGlobals& Globals();
void ResetGlobals();
