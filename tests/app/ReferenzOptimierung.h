#pragma once

#include "app/Stangenoptimierung.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// Plain depth-first search and optimization loop, step by step as the
// optimizer is meant to behave, without any pruning. The tests compare the
// optimizer's fast search against it.
namespace referenz {

struct TSuchErgebnis {
    bool Gefunden = false;
    TErgebnis Plan;
    QString Meldung;
    QStringList Trace;
    std::int64_t Knoten = 0;
};

// One bar of the size in o.Daten; reads Auftrag, Daten, Filter, Zeitlimit
// and Uhr of o. Bestand loses the plan's pieces on success.
TSuchErgebnis StangeOptimieren(const TStangenoptimierung& o, TBestand& Bestand);

// The whole run for one material on o (Daten, Meldung and the protocol of o
// change as in the optimizer), with the plain search for every bar.
bool Optimieren(TStangenoptimierung& o, const QString& Material, TGroessenliste& Groessen,
                TGesamtErgebnis& Gesamt);

} // namespace referenz
