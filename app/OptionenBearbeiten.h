#pragma once

#include "app/AuftragOptionen.h"
#include "app/VerarbeitungStammdaten.h"

#include <QString>
#include <QStringList>

#include <functional>

class TMyGridModel;

// Columns of the oversize grid.
enum TUebermassSpalte : int { ueMaterial = 1, ueUebermass = 2, ueLG = 3, ueRest = 4 };
// The oversize cell is shown in centimetres through this mask.
inline const QString UebermassMaske = QStringLiteral("%1.1f cm");

// What the options dialog reads of a material's master data.
struct TOptMaterialDaten {
    bool Vorhanden = false;
    double UebermassL = 0;      // cm, field UebermassL of KVHBSH
    TGroessentabelle Laengen;
};
using TOptMaterialLesen = std::function<TOptMaterialDaten(const QString& material)>;
// Reads KVHBSH and the stock lengths of the open master database.
TOptMaterialDaten OptMaterialAusStammdaten(const QString& material);

// Materials of the order rows with material, length and quantity and no
// fixed price (first spelling kept, case ignored), and the longest length.
struct TOptAuftragsMaterialien {
    QStringList Materialien;
    double LaengstesTeil = 0;   // m
};
TOptAuftragsMaterialien OptMaterialienSammeln(const TMyGridModel& auftrag);

// "n" or "n-m": lengths above 0 and those of them not to optimize.
QString LGText(const TGroessentabelle& laengen);
QString UebermassText(double cm);
// Fills LG and an empty oversize cell; an unknown material stays as it is.
void UebermassZeileFuellen(TUebermassZeile& zeile, const TOptMaterialLesen& lesen);
// Drops rows of materials no longer in the list, refreshes the others and
// appends the new materials in list order.
void UebermassGridAbgleichen(TOptEinstellungen& opt, const QStringList& materialien, const TOptMaterialLesen& lesen);

// Before the dialog shows: collects the order's materials and brings the
// oversize rows in line with them.
TOptAuftragsMaterialien OptFormVorbereiten(const TMyGridModel& auftrag, TOptEinstellungen& opt,
                                           const TOptMaterialLesen& lesen);

// The oversize text and remnant flag of a material; false (both
// unchanged) without a matching row.
bool UebermassLesen(const TOptEinstellungen& opt, const QString& material, QString& uebermass, bool& rest);
// The oversize of a material in millimetres: the cell when it is filled,
// else the material's default UebermassL (cm).
double UebermassMM(const QString& zelle, double uebermassL);

// Columns, headings and masks of the oversize grid.
void UebermassGridEinrichten(TMyGridModel& grid);
// The struct's rows into a grid set up as above, and back.
void UebermassGridZeigen(const TOptEinstellungen& opt, TMyGridModel& grid);
void UebermassGridUebernehmen(const TMyGridModel& grid, TOptEinstellungen& opt);

// Heading of a grid column, and setting one column of every row.
QString UebermassUeberschrift(int spalte);
QString UebermassZelleFormatieren(int spalte, const QString& text);
void UebermassSpalteSetzen(TOptEinstellungen& opt, int spalte, const QString& wert);
// A click on the heading of column 2, 3 or 4: asks for the value of every
// row; false when nothing changed.
bool UebermassSpalteAbfragen(TOptEinstellungen& opt, int spalte);

// "Material als Festpreis": the digits and decimal separator of the answer
// as money with 4 decimals; false when they make no number.
bool FestpreisAusAntwort(const QString& antwort, double& preis);
// Sets the fixed price of every order row of the material and drops its
// oversize row; nothing happens for a price of 0. Gives the rows changed.
int MaterialAlsFestpreis(TMyGridModel& auftrag, TOptEinstellungen& opt, const QString& material, double preis);

// Asks for the fixed price of a material and sets it; false when nothing
// changed (Cancel, a price of 0, or no number, which is reported).
bool MaterialAlsFestpreisAbfragen(TMyGridModel& auftrag, TOptEinstellungen& opt, const QString& material);

// A KVHBSH record for the material with material kind "KVH"; false when
// it exists already.
bool MaterialNeuAnlegen(const QString& material);
// Whether KVHBSH holds the material (the cursor then stands on it).
bool MaterialVorhanden(const QString& material);
