#pragma once

#include "app/Optimierungstypen.h"
#include "documents/PDF_Formulare.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// The rows each document prints, worked out from the order's rows, plans
// and settings without a page: sorted, grouped and summed here, laid out
// by the document's print step.

// One printed row. Zellen are the values of the document's value columns
// (column 1 first); a separator puts Zellen[0] into every column.
struct TDruckZeile {
    QStringList Zellen;
    bool Trenner = false;

    bool operator==(const TDruckZeile&) const = default;
};
using TDruckZeilen = std::vector<TDruckZeile>;

// Master data of a material by its name.
using TMaterialSuche = std::function<const TMaterialSatz&(const QString&)>;
// The display name of a material (field "Sonstiges1"), else the name.
QString AnzeigeName(const TMaterialSuche& Materialien, const QString& Material);

// A value as a row prints it with Stellen decimals. Every printed total
// adds the values its rows show, as the window's order total adds the
// rounded volumes of the rows.
double WieGedruckt(double Wert, int Stellen);

// How the column lines of a section print the document's value columns:
// a line with decimals of its own rounds the value again (the first line
// of a column counts). A total adds its rows as that column prints them.
class TSpaltenStellen {
public:
    TSpaltenStellen() = default;
    explicit TSpaltenStellen(const std::vector<TFeldDefinition>& Felder);
    // Wert as the row writes it (Stellen decimals), then as column Spalte
    // prints that.
    double Gedruckt(double Wert, int Stellen, int Spalte) const;

private:
    std::map<int, int> m_stellen;
};

// The cells of a row under the column lines of a document section:
// Spalte 0 the running number, n the value Werte[n-1], others empty;
// columns with decimals are formatted as numbers.
QStringList Spaltenwerte(const std::vector<TFeldDefinition>& Felder, const QStringList& Werte, int Nummer);

// --- order list ---------------------------------------------------------

// One order row: the cell texts by data column (index 0 unused) and the
// numbers the sums read.
struct TAuftragsZeile {
    QStringList Texte;
    double Menge = 0;
    double Laenge = 0;      // m
    double Volumen = 0;     // m³ as the window shows the row (column "m³"), 0 for none
};

struct TAuftragslisteEingabe {
    std::vector<TAuftragsZeile> Zeilen;        // in the user's order
    bool Definition = false;                   // column lines in "PDF.INI"
    std::vector<TFeldDefinition> Felder;       // the column lines
    std::vector<int> DatenSpalten;             // without column lines: data column per printed column (0 none)
};
TDruckZeilen AuftragslisteZeilen(const TAuftragslisteEingabe& Eingabe, const TMaterialSuche& Materialien);

// --- statistics -----------------------------------------------------------

// The cutting plans and fixed-price rows of the order condensed per
// material and origin, with one element per bar length. All lengths in mm.
struct TMaterialStatistikLaenge {
    double Stangenlaenge = 0;
    int32_t RestID = 0;             // remnant of the first plan of this length
    double MaterialLaenge = 0;
    int32_t MaterialAnzahl = 0;
    double TeileLaenge = 0;
    int32_t TeileAnzahl = 0;
    double RestLaenge = 0;
    int32_t RestAnzahl = 0;
    QString ArtikelNummer;
    QString Lagerort;
    // The order volume of the pieces as the window's rows give it (m³), and
    // the length (mm) of pieces whose rows show no volume.
    double TeileVolumen = 0;
    double TeileLaengeOhneVolumen = 0;
};

struct TMaterialStatistik {
    QString Material;
    double MaterialLaenge = 0;
    int32_t MaterialAnzahl = 0;
    double TeileLaenge = 0;
    int32_t TeileAnzahl = 0;
    double RestLaenge = 0;
    int32_t RestAnzahl = 0;
    bool Festpreis = false;
    std::vector<TMaterialStatistikLaenge> Laengen;
};

using TMaterialStatistiken = std::vector<TMaterialStatistik>;

// The length a calculation charges, by "Mengenberechnung" Art: 0 the
// parts, 1 parts and waste, 2 the whole material, else 0.
double KalkulationsMenge(int Art, double MaterialLaenge, double TeileLaenge, double RestLaenge);

// One fixed-price order row as the statistics and calculations read it.
struct TFestpreisZeile {
    QString Material;
    double Menge = 0;
    double Laenge = 0;      // m
    double Festpreis = 0;
    double Volumen = 0;     // m³ as the window shows the row, 0 for none
};

// The window's volume of one piece of each order row, by the row's number
// on screen (index 0 unused); 0 where the row shows no volume.
using TStueckVolumen = std::vector<double>;

// The plans and fixed-price rows condensed per material and origin.
TMaterialStatistiken MaterialStatistikAus(const TOptimierungsErgebnisse& Plaene,
                                          const std::vector<TFestpreisZeile>& Festpreise,
                                          const TStueckVolumen& StueckVolumen = {});

// The order volume of an entry per bar length, as it prints: the volumes
// of its rows as the window shows them (pieces of rows without one by the
// cross-section F), each to three decimals and together the entry's
// volume, so that the rows of a column add up to its total and the totals
// of the order to the window's.
std::vector<double> AuftragVolumina(const TMaterialStatistik& Eintrag, double F);
double AuftragVolumen(const TMaterialStatistik& Eintrag, double F);

// Material, bars, material m³, order m³, pieces, use, waste m³, waste %;
// a separator and the sums close the list.
TDruckZeilen StatistikZeilen(const TMaterialStatistiken& Statistik, const TMaterialSuche& Materialien,
                             const TSpaltenStellen& Stellen = {});

// --- cutting plans and cut list -------------------------------------------

// Figures of a plan worked out from the order: use in % and overlength.
struct TPlanKennzahlen {
    double Ausnutzung = 0;
    double Uebermass = 0;
};
// Per plan: the text beside its drawing and the row colour.
struct TPlanDruckZeile {
    QString Text;
    TColor Farbe = 0xFFFFFF;

    bool operator==(const TPlanDruckZeile&) const = default;
};
std::vector<TPlanDruckZeile> PlanDruckZeilen(const TOptimierungsErgebnisse& Plaene,
                                                 const std::vector<TPlanKennzahlen>& Kennzahlen,
                                                 const TMaterialSuche& Materialien, bool SchwarzWeiss);

// The pieces of a plan merged by order row and length.
QString ZuschnitteText(const TOptimierungsErgebnis& Plan);
// Material, bars and length, trim and kerf, pieces, remnant; by material
// ignoring case, then by bar length.
TDruckZeilen SchnittlisteZeilen(const TOptimierungsErgebnisse& Plaene, const TMaterialSuche& Materialien);

// --- quantity list ----------------------------------------------------------

// Stock data of one bar length as the master data give it.
struct TMengenBestand {
    QString Artikel;
    QString Lagerort;
    int Bestand = 0;
};
struct TMengenlisteEingabe {
    TMaterialStatistiken Statistik;
    // Per material of the statistics, per bar length.
    std::vector<std::vector<TMengenBestand>> Bestaende;
    bool Gebucht = false;
    bool GruppenSumme = true;
    TSpaltenStellen Stellen;    // under column lines
};
struct TMengenliste {
    TDruckZeilen Zeilen;    // material, article, lfm, bars, stock, lacking, weight, place
    QString Summe;          // the line under the list
};
TMengenliste MengenlisteZeilen(const TMengenlisteEingabe& Eingabe, const TMaterialSuche& Materialien);

// --- calculations and price lists --------------------------------------------

// The costs of cutting one row, its time in seconds and the messages of
// missing rates.
struct TZuschnitt {
    double Kosten = 0;
    double Sekunden = 0;
    QStringList Meldungen;
};
// Typ 0 none, 1 per cut, 2 by time; Rate is the settings' rate per cut
// or per hour.
TZuschnitt ZuschnittBerechnen(int TeileAnzahl, const QString& Material, const TMaterialSatz& Daten, int Typ,
                              double Rate);

struct TKalkulationsEingabe {
    TMaterialStatistiken Statistik;
    std::vector<TFestpreisZeile> Festpreise;   // every order row with a fixed price
    QString Art;                               // "", "VK" or "OP"
    bool Definition = false;                   // columns 1..12 of the column lines, else the design's 1..8
    bool Aufrunden = false;
    int Mengenberechnung = -1;
    double Aufschlag = 0;                      // %
    int ZuschnittskostenTyp = 0;
    double Zuschnittskosten = 0;               // rate of the settings
    double MWSt = 0;
    QString MWStText;
    TSpaltenStellen Stellen;                   // under column lines
};
struct TKalkulation {
    TDruckZeilen Zeilen;
    int SummenZeile = 0;        // 1-based row of "SUMME"
    QStringList Meldungen;      // missing cutting rates
    // Without column lines: the headings of the design's columns 4 and 5,
    // the priced length and volume ("Auftrag" while the order is priced).
    QString LaengenKopf;
    QString VolumenKopf;
};
TKalkulation KalkulationZeilen(const TKalkulationsEingabe& Eingabe, const TMaterialSuche& Materialien);
