#pragma once

#include "Allgemeines/Lib.h"
#include "app/VerarbeitungStammdaten.h"

#include <QString>
#include <QStringList>

#include <vector>

// Supplier offers: the supplier choice, the price-list workbooks below the
// home folder's "Lieferanten", the own stock lengths in the same shape, and
// the merge of the chosen lengths into a material's size table.

struct TLieferantenLaenge {
    double Laenge = 0;          // metres
    int Anzahl = 0;             // 0: no count (unlimited); 99999: a special size
    QString ArtikelNummer;
    bool Verwenden = false;

    bool operator==(const TLieferantenLaenge&) const = default;
};

struct TLieferantenMaterial {
    QString Material;           // search term
    double Anschnitt = 0;       // mm, at both ends
    double Schnittstaerke = 0;  // mm
    double Uebermass = 0;       // mm
    std::vector<TLieferantenLaenge> Laengen;

    bool operator==(const TLieferantenMaterial&) const = default;
};

using TLieferantenStammdaten = std::vector<TLieferantenMaterial>;

// Marks of GewaehlterLieferant besides a supplier's name.
inline const QString LieferantAbbruch = QStringLiteral("ABBRUCH");
inline const QString LieferantInline = QStringLiteral("$INLINE");
// The special size that the length dialog adds.
inline constexpr int SonderAnzahl = 99999;

// The ".LEN" file of the current order: its name with that extension, in
// the order folder of the settings when the name has no folder.
QString LaengenDateiName();
// First line of the ".LEN" file; vorhanden is false when it is missing or empty.
QString LaengenDateiLieferant(bool& vorhanden);

// The supplier of the order's run: Ergebnis the new GewaehlterLieferant
// ("" own master data, "ABBRUCH" cancelled), Dateien the supplier's files
// as "Lieferanten/<name>" relative to the home folder.
void LieferantAuswaehlen(const QString& Lieferant, QString& Ergebnis, StringArray& Dateien);
// Empties Daten and reads every file; a file that is no readable workbook
// is reported (message or batch log line) and adds nothing. False, and
// reported, when a file holds a figure no bar can have.
bool LieferantenStammdatenLesen(const QString& Lieferant, TLieferantenStammdaten& Daten, const StringArray& Dateien);
// One workbook of the cross-table layout; false when it cannot be read, or
// when a cell holds a figure no bar can have: then Fehler names file,
// sheet, cell and reason, and nothing is added.
bool LieferantenTabelleLesen(const QString& Datei, const QString& Praefix, TLieferantenStammdaten& Daten,
                             QString* Fehler = nullptr);
// The sheet "Materialdaten" of a batch run; false when the file cannot be
// read or a figure is refused as above. Trim, kerf and oversize are not
// negative and stay within a tenth of the shortest bar of their row;
// lengths and counts are read as typed figures and held to the limits of
// an order row.
bool MaterialdatenLesen(const QString& Datei, TLieferantenStammdaten& Daten, QString* Fehler = nullptr);
// Index of the material (compared in upper case); with Anlegen a missing
// one is appended in upper case. -1 when missing.
int LieferantenMaterialSuchen(const QString& Material, bool Anlegen, TLieferantenStammdaten& Daten);
int LieferantenMaterialSuchen(const QString& Material, const TLieferantenStammdaten& Daten);
// The own stock lengths of a material; false when it is not in the master
// data or has no size.
bool EigeneLaengenUebernehmen(const QString& Material, TLieferantenStammdaten& Daten);
// The chosen lengths of the material into its size table. A supplier's
// (Lieferant not empty) replace the use flags, stock and article of the
// table, a length without count being unlimited; lengths the table lacks
// are appended, storage place Lieferant. Own lengths (Lieferant empty)
// keep the table's data and are used only when checked; checked special
// lengths are appended without limit.
void LieferantenLaengenEinmischen(const QString& Material, TGroessentabelle& Tabelle,
                                  const TLieferantenStammdaten& Daten, const QString& Lieferant);
// "count x length" or "length" of a cell's text ("*" for "x"); "" or the
// reason why it is no offer of bars.
QString LaengenZelleLesen(const QString& Text, TLieferantenLaenge& Laenge);
