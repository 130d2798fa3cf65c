#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

class TMyGridModel;

// Columns of the order grid.
enum TAuftragSpalte : int {
    spMenge = 1, spLaenge = 2, spMaterial = 3, spBemerkung = 4, spKennung = 5, spSchnitt = 6,
    spFestpreis = 7, spVolumen = 8
};
constexpr int AuftragSpalten = 8;
// Columns stored in the order file.
constexpr int AuftragGespeicherteSpalten = 7;

// What an order row holds: pieces per row and metres per piece. Larger
// figures are typing or file errors, and keep the products of the row
// figures far from any overflow.
constexpr qint64 MaxMenge = 999999;
constexpr double MaxLaenge = 10000;

// "" for a quantity an order row can hold, else the German reason
// ("Menge -2 ist negativ.").
QString MengeFehler(double menge);
// The same for a length in metres.
QString LaengeFehler(double meter);

// The readers of the figures of an order row, one for each kind, for every
// place where a row enters the order: typing, pasting, dropping, merging,
// opening, importing, undoing. A text reads as typed numbers read: blanks
// around it and everything after its first blank are not read, dots that
// separate thousands are dropped and a lone dot is the decimal point; any
// other dot ("1..5", "1.2.3", "2,5.3") makes the text no number. An empty
// text is 0 (a row may lack a figure).
//
// A quantity: Ganz when the text is a whole number (Menge holds it, also
// one out of range); Fehler "" when an order row can hold it, else the
// reason ("Menge „drei“ ist keine Zahl.", "Menge 2,5 ist keine ganze Zahl.").
struct TMengeText {
    qlonglong Menge = 0;
    bool Ganz = false;
    QString Fehler;
};
TMengeText MengeLesen(QStringView text);
// A length in metres: "" and the length, or the reason ("Länge „inf“ ist
// keine Zahl."); meter is 0 when the text is no number.
QString LaengeLesen(QStringView text, double& meter);
// A fixed price in euros per m³: "" and the price, or the reason
// ("Festpreis „12x“ ist keine Zahl.", "Festpreis -5,00 € ist negativ.").
// The money text the column shows ("1.234,50 €", "---,-- €" for a missing
// price) reads as the price it shows; "€" may follow the figure without a
// blank. An empty text is no price and no fault. Any text in the column
// keeps the row out of the optimization: one that is no price did so
// without a word.
QString FestpreisLesen(QStringView text, double& preis);

// One data row of the order, read once from the grid. Everything that
// reads an order row (optimization, plan figures, documents, labels,
// import, export) reads it through AuftragZeileLesen, so a cell is read
// the same way everywhere.
struct TAuftragZeile {
    int Zeile = 0;           // data row of the order grid
    int Position = 0;        // display row: the number the user sees, and plans name
    int Menge = 0;           // column 1 as tolerant integer
    double MengeZahl = 0;    // column 1 as number (a typed 2,5 stays 2.5)
    double Laenge = 0;       // column 2, metres (tolerant)
    QString Material;
    QString Bemerkung;
    QString Kennung;
    QString Schnitt;
    bool HatFestpreis = false;  // column 7 not empty: the row is not optimized
    double Festpreis = 0;       // column 7 as money, euro per m³
    double Volumen = 0;         // column 8, m³ as shown
    double Uebermass = 0;       // mm added to the length for cutting; 0 unless a lookup is given

    // Quantity, length and material given and no fixed price.
    bool Optimierbar() const;
    // The length a piece is cut to, in mm: length plus oversize.
    double SchnittLaenge() const { return Laenge * 1000 + Uebermass; }
};

// Oversize of a material in mm.
using TUebermassVon = std::function<double(const QString& material)>;

// The row of a data row; an empty row outside the grid.
TAuftragZeile AuftragZeileLesen(const TMyGridModel& grid, int dataRow, const TUebermassVon& uebermass = {});
// Only what a row's volume needs: row, quantity, length, material and the
// volume shown; the rest stays empty.
TAuftragZeile AuftragZeileMasseLesen(const TMyGridModel& grid, int dataRow);
// Why the run cannot cut a data row it is to cut ("Länge \"2,5x\" ist
// keine Zahl."); "" when it can, and for a row that is not cut: one with a
// fixed price, or without quantity or with quantity 0.
QString SchnittFehler(const TMyGridModel& grid, int dataRow);
// The row shown at a display position (a plan's row reference).
TAuftragZeile AuftragZeileAnPosition(const TMyGridModel& grid, int position);
// All rows in display order.
std::vector<TAuftragZeile> AuftragZeilenLesen(const TMyGridModel& grid, const TUebermassVon& uebermass = {});
