#pragma once

#include "app/Lieferanten.h"

#include <QString>
#include <QStringList>

#include <functional>

class TMyGridModel;

// The bar-length choice of a run and its ".LEN" file next to the order:
// which offered lengths may be used per material, and special lengths.

namespace laengenspalte {
inline constexpr int Material = 1;
inline constexpr int Laenge = 2;
inline constexpr int Verwenden = 3;
// Hidden: the exact length (metres) of an offered row; the shown text has
// two decimals only.
inline constexpr int Wert = 4;
}

// Lengths closer than this (metres) print alike in the grid; a ".LEN" line
// written with two decimals only still finds its one offered length.
inline constexpr double StangenlaengenToleranz = 0.005;
bool LaengenGleich(double a, double b);
// The length (metres) of a grid row: the exact offered value, or the typed text
// (0 for a text that is no length).
double LaengenZeileWert(const TMyGridModel& Grid, int DataRow);
// "Zeile n: Länge „x“ ist keine Zahl." for the first typed length that is
// none ("1.2.3"), else "".
QString LaengenEingabeFehler(const TMyGridModel& Grid);

// The dialog's grid: Material, Länge ("%0.2f m"), Verwenden.
void LaengenGridEinrichten(TMyGridModel& Grid);
// One row per offered length of the materials, all checked, and an empty
// row for a special length after each material.
void LaengenGridFuellen(TMyGridModel& Grid, const TLieferantenStammdaten& Daten, const QStringList& Materialien);
// A row whose length the user types (special lengths).
bool LaengeEditierbar(const TMyGridModel& Grid, int DataRow);
// Applies the lines of a ".LEN" text written for Lieferant; other texts are ignored.
void LaengenDateiAnwenden(TMyGridModel& Grid, const QString& Text, const QString& Lieferant);
// The ".LEN" text of the grid: the supplier, then one line per row.
QString LaengenDateiText(const TMyGridModel& Grid, const QString& Lieferant);
// A row the user inserted: an editable length, checked.
void LaengenZeileVorbereiten(TMyGridModel& Grid, int DataRow);
// The check boxes into Daten; checked lengths that are not offered become
// special sizes.
void LaengenUebernehmen(const TMyGridModel& Grid, TLieferantenStammdaten& Daten);

// The choice of the ".LEN" file without a dialog (batch run): lengths the
// file leaves unchecked are not used, its special lengths are added. A
// file that is there but cannot be read is reported (FehlerMelden) and
// gives false: all lengths would be cut instead of the chosen ones.
bool LaengenauswahlAnwenden(const QString& Lieferant, TLieferantenStammdaten& Daten, const QStringList& Materialien);

// The dialog: shows the filled grid with its caption, returns 1 (OK),
// 3 (cancel) or 4 (reset). A ".LEN" file that is there but cannot be read
// is reported and gives 3 without the dialog: it would show other choices
// than the saved ones and save over the file.
using TLaengenDialog = std::function<int(const QString& Caption)>;
// The whole choice on the dialog's grid; 1 without showing the dialog when
// there is no row.
int Laengenauswahl(const QString& Lieferant, TLieferantenStammdaten& Daten, const QStringList& Materialien,
                   TMyGridModel& Grid, const TLaengenDialog& Dialog);
