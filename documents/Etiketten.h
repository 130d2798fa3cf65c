#pragma once

#include "Allgemeines/MemGridUnit.h"

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TRpControl;
class TRpPage;
class TRpText;
class TRichEdit98;

// Label sheets: labels for the pieces, bars or usable remnants of the order,
// up to 8 across, each the label text of the live label format with its
// placeholders replaced. Written as a PDF on page "Etiketten" and shown or
// sent to the label printer. Runs without a window.

struct TEtikettRest {
    QString Material;
    double Laenge = 0;      // mm
    QString RestID;         // decimal, empty for 0

    bool operator==(const TEtikettRest&) const = default;
};

// One label record.
struct TEtikett {
    QChar Art = QLatin1Char(' ');   // 'A' order row, 'M' bar, 'R' remnant, ' ' used place
    int32_t Index = 0;              // 'A': order row as numbered on screen; 'M', 'R': plan index
    int32_t Anzahl = 0;             // labels the record yields
    int32_t LfdNr = 0;              // running number, set when placed
    TEtikettRest Rest;              // 'R' only

    bool operator==(const TEtikett&) const = default;
};

// A label as its sheet cell holds it: "A|3|1|2" or "R|0|1|KVH|12|850|1".
QString EtikettZuText(const TEtikett& Etikett);
// False for an empty cell.
bool EtikettAusText(const QString& Text, TEtikett& Etikett);

// The sheet of the last run: one table row per printed row of labels,
// columns "Etikett1" to "Etikett8", an empty cell for an empty place. Each
// "Vertikal" rows are one sheet, printed on a page of its own; column by
// column fills a sheet's columns before the next sheet begins.
struct TEtikettenBogen {
    TEtikettenBogen();
    ~TEtikettenBogen();

    // Empty table, next place column 1, row 1, no labels counted.
    void Leeren();

    TMemGrid EtikettenTabelle;
    int EtikettSpalte = 1;
    int EtikettZeile = 1;
    // Labels placed so far per kind and index of 'A' and 'M' labels: the
    // last running number given. An order row and a plan of the same
    // number count apart.
    QHash<QPair<QChar, int32_t>, int32_t> Gezaehlt;
    bool MitRahmen = false;
    int EtikettDatensatz = 0;
    // Picture files of the run that could not be read, each said once.
    QSet<QString> FehlendeBilder;
    // Layout of the run, from the label format (clamped).
    int Horizontal = 1;
    int Vertikal = 1;
    bool Spaltenweise = false;
    bool ProAuftragszeile = false;
    // One label per bar: the label text holds "<L>" or "<ML>".
    bool Stangenetiketten = false;
    // The page being printed and the label text its cells render (null
    // outside a run).
    TRpPage* Seite = nullptr;
    std::unique_ptr<TRichEdit98> Etikettentext;

    // The label of cell n (1..8) of table row Zeile; false for an empty place.
    bool Etikett(int Zeile, int n, TEtikett& Etikett) const;
    // The labels of the sheet as cell texts, row by row ("" for empty places),
    // for tests and traces.
    QString Text() const;
};
TEtikettenBogen& Etikettenbogen();

// Seams of the label printing that lie outside the engine.
struct TEtikettenHooks {
    // "Etikettendruck": the number of used labels of the first sheet;
    // false cancels the print. Unset: no used labels.
    std::function<bool(QString& Anzahl)> EtikettenEingabe;
};
TEtikettenHooks& EtikettenHooks();

// The materials of the order (column 3) in row order, once per name
// ignoring case; the first row's writing stays.
QStringList AuftragsMaterialien();
// "Material-Auswahl": the order's materials as a check list, all checked;
// on OK the unchecked ones become empty entries of MaterialAuswahlListe,
// on cancel all stay chosen.
void MaterialAuswahl();
void MaterialAuswahlLeeren();

// Empties the sheet and fills it from the live label format, the material
// selection, the order and its plans; Verbraucht empty places first (at
// most VerbrauchteEtikettenMax).
// Warns (and clamps) when the format has labels across outside 1..8 or
// down below 1.
void EtikettenErzeugen(int Verbraucht);
void EtikettenAusAuftrag();
// Kinds holds 'A' and/or 'R'; with MitFestpreis the fixed-price rows
// follow when the format asks for them.
void EtikettenAusSchnittplan(const QString& Kinds, bool MitFestpreis = true);
// One record per order row with a fixed price ("Mit Festpreis-Teilen").
void EtikettenAusFestpreisZeilen();
void EtikettHinzufuegen(TEtikett Etikett);
// The running number the label gets when placed next: 1 plus the labels
// of its kind ('A' or 'M') and index placed so far; 1 for other kinds.
int EtikettLfdNr(const TEtikett& Etikett);
// Used labels of the first sheet a format allows: one sheet minus one.
struct TEtikettFormat;
int VerbrauchteEtikettenMax(const TEtikettFormat& Format);

// The value of a placeholder name (as written between the brackets) on a
// label of cell n; raises std::exception when it cannot be computed.
// Pictures ("C...", "L...") go into the images of cell n of the page.
QString PlatzhalterWert(const QString& Name, const TEtikett& Etikett, int Zelle = 0);
// The RTF of a label with every "<NAME>" replaced by its (escaped, padded)
// value, "???" when a value fails.
QByteArray PlatzhalterErsetzen(const TEtikett& Etikett, const QByteArray& Rtf, int Zelle = 0);
// The RTF of cell n of the current data record; empty for an empty place.
QByteArray PlatzhalterErsetzen(int Zelle, const QByteArray& Rtf);

// The lines of the cut-list picture of a label ("<L...>"): the row of an
// order-row label, else the pieces of its plan, one line per run of pieces
// of one row ("2x 2,50 [3]") and per remnant ("0,85 [R12]").
QStringList EtikettSchnittlisteZeilen(const TEtikett& Etikett);

// "L x B" in mm: page width B, height L; false (page unchanged) unless
// both are positive.
bool PapiergroesseSetzen(const QString& Text, TRpPage* Page);

// "" when the format can be printed, else why not: a label width or
// height that is missing or not above 0, a margin that is no number of
// at least 0.
QString EtikettFormatFehler(const TEtikettFormat& Format);

// The label run. Art "D" asks for the used labels and prints to the label
// printer of the format, "A" shows a preview. The sheet goes into the PDF
// folder handed over (TPDFPfadVorgabe). True when a sheet was written and
// handed on.
bool EtikettenDrucken(int Modus, const QString& Art, bool MitRahmen);

// A label cell of the page design, on the band.
TRpText* EtikettZelleBauen(TRpControl* Band);

// Layout units (half points) per mm of the label geometry.
inline constexpr double EtikettEinheitenProMm = 144 / 25.4;
