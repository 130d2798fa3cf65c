#pragma once

#include "app/Optimierungstypen.h"

#include <QString>
#include <QStringList>

#include <vector>

// Export of the order's cutting plans for another system: the material
// demand ("REFA Material") or the parts ("REFA Teile"), as CSV or TXT
// (Windows-1252, CR LF) or as a workbook. Settings in section [EXPORT] of
// the per-user INI file.

// One piece length of a parts line.
struct TDatenTeil {
    int Anzahl = 0;
    double Laenge = 0;      // m

    bool operator==(const TDatenTeil&) const = default;
};

// One export line.
struct TDatenRec {
    QString Lieferant;
    QString Material;
    double Laenge = 0;      // bar length, m
    QString Bestellnummer;
    double Auftragsmenge = 0;
    double Lagerbestand = 0;
    double Disposition = 0;
    QString RestID;         // "R" and the remnant id of a bar cut from a remnant
    std::vector<TDatenTeil> Teile;
};

// The settings of one kind.
struct TExportArt {
    int Dateiformat = 1;    // 0 XLS, 1 CSV, 2 TXT
    bool Ueberschrift = true;
    QStringList Felder;     // selected fields in order

    bool operator==(const TExportArt&) const = default;
};

struct TExportEinstellungen {
    TExportArt Material;
    TExportArt Teile;
    bool ProTeilEineZeile = true;

    bool operator==(const TExportEinstellungen&) const = default;
};

// Fields offered, in their default order.
QStringList MaterialFelder();
QStringList TeileFelder();
// Builds a page's lists from a stored selection: every selected name is
// taken out of the available ones and appended to the selected, also when
// it was not offered.
void FeldlistenLaden(const QStringList& Vorgabe, const QStringList& Felder, QStringList& Vorhanden,
                     QStringList& Ausgewaehlt);

// Section [EXPORT] of the INI file (Globals().BenutzerIni by default). A
// file that is there but cannot be read gives the defaults and its reason
// in *Fehler.
TExportEinstellungen ExportEinstellungenLaden(const QString& IniDatei = QString(), QString* Fehler = nullptr);
// False with the German reason in *Fehler when the file could not be written.
bool ExportEinstellungenSpeichern(const TExportEinstellungen& Einstellungen, const QString& IniDatei = QString(),
                                  QString* Fehler = nullptr);

// The records before completion from the database.
std::vector<TDatenRec> MaterialDatensaetze(const TOptimierungsErgebnisse& Plaene);
std::vector<TDatenRec> TeileDatensaetze(const TOptimierungsErgebnisse& Plaene, bool ProTeilEineZeile);
// Supplier, article number and stock from the master data; Disposition.
void DatensatzErgaenzen(TDatenRec& Rec);

// Field texts; an unknown name shows "Unbekanntes Feld: " and gives "".
QString MaterialFeldText(const TDatenRec& Rec, const QString& Feld);
QString TeileFeldText(const TDatenRec& Rec, const TDatenTeil& Teil, const QString& Feld);
// The values of one record's line, as the text file and the workbook write them.
QStringList ExportWerte(const TDatenRec& Rec, bool Teile, const QStringList& Felder);

// The export of the current order into Datei, whose extension is replaced
// by the format's. False when nothing was written.
bool REFADatenExportieren(const QString& Datei, bool Teile);
// The file an export into Datei writes: its extension replaced by the
// stored format's; "" for an unknown format.
QString REFAZieldatei(const QString& Datei, bool Teile);
// Art 1 material demand, 2 parts; any other value does nothing.
bool REFAExportieren(const QString& Datei, int Art);

// The export file proposed for the current order: its file without
// extension, or "REFA"; in Verzeichnis (the setting "REFA_Verzeichnis")
// when set; a relative name lies in the home folder.
QString REFADateiname(const QString& Verzeichnis);
// The main window's export: with Automatisch at once with the stored
// filter index (the material demand when none is stored; a failure is
// reported), else through the dialog "Auftrag exportieren", which asks
// before an existing export file is replaced.
void AuftragExportieren(bool Automatisch);
