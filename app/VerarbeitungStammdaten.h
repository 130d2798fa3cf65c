#pragma once

#include "app/StammdatenEinstellungen.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QObject;

// One bar length of a material.
struct TGroessentabellenEintrag {
    double Laenge = 0;          // mm
    int Bestand = 0;
    bool Optimieren = false;
    QString ArtikelNummer;
    QString Lagerort;

    bool operator==(const TGroessentabellenEintrag&) const = default;
};
using TGroessentabelle = std::vector<TGroessentabellenEintrag>;

// Connects the database named by Globals().Datenbank and opens Adressen,
// KVHBSH and Rest. A failure is shown and gives false.
bool StammdatenOeffnen();
// Stock lengths of a material (Laenge in mm), lengths <= 0 left out.
void GroessentabelleLesen(const QString& Material, TGroessentabelle& Tabelle);
// Creates a missing material with the default sizes; true when created.
bool MaterialAnlegen(const QString& Name);
// Whether the settings create a missing material of this name (nothing
// is looked up or written).
bool MaterialAnlegbar(const QString& Name);
// Price of the material before the ":" of Name; false when Name has no ":".
bool MaterialPreis(const QString& Name, double& Preis);
// Replaces a foreign material name by its mapped own name.
void MaterialZuordnen(QString& Name);
QString PfadAufloesen(const QString& Pfad);
QString BenutzerName();
QString ImportDateiPfad(const QString& Ordner, const QString& Datei);
// "R007" for 7; empty for 0 and less.
QString RestIDText(int ID);
// At most 30 search terms of materials beginning with Text.
void MaterialListeFuellen(QObject* Sender, QStringList& Items, const QString& Text);
// Sorts Globals().OptimierungsErgebnisse by the setting "SchnittplanSortieren".
void ErgebnisSortieren();
