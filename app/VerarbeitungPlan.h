#pragma once

#include "app/Optimierungstypen.h"
#include "app/ZeilenRechnung.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

// Cutting-plan drawing and the figures of the order. The plans are
// Globals().OptimierungsErgebnisse, the order rows those of the grid of
// Globals().Auftrag; without an order document the row routines do nothing.

// One label of a group of equal neighbouring pieces as it was drawn.
struct TPlanBeschriftung {
    int L = 0, R = 0;           // pixels of the group
    int Anzahl = 0;
    QString Oben;               // name above the bar (style 3)
    QString Text;               // text on the bar
    QString Zweiter;            // length below a text that did not fit
    QStringList Zeilen;         // texts of Text1 and Text2
};

// Draws plan Index into Rect on Canvas: the bar to the scale of
// Globals().MaxStangenlaenge, its pieces and their labels. The labels
// drawn are added to Beschriftungen when given.
void SchnittplanZeichnen(int Index, QPainter& Canvas, const QRect& Rect, const QColor& Farbe, const QString& Text1,
                         const QString& Text2, bool SchwarzWeiss,
                         std::vector<TPlanBeschriftung>* Beschriftungen = nullptr);
// Fill colour of a piece of order row Zeile; silver for a remnant (Zeile < 1).
QColor TeilFarbe(int Zeile);
// Text of the order row at display position Zeile chosen by the first word
// of Spec: 0 the row number, a negative number nothing, n the text of column n.
QString ZellText(int Zeile, const QString& Spec);

// Computes the "m³" cell of data row Zeile from the material's
// cross-section in KVHBSH; shows the new total when the cell changed,
// unless a TZeilenRechnung runs.
void ZeileBerechnen(int Zeile);

// The total volume of the order as the label shows it ("" for 0); the text
// also goes to the order document's OnGesamtAnzeigen.
QString GesamtBerechnen();

// Cross-section in m² of the current record of the material table.
double Querschnitt(const QString& Name);
// Cross-section in m² from a name: ":60x120" (mm) or a trailing "0612" (cm).
double QuerschnittAusName(const QString& Name);

// Utilisation of plan Index in percent (real pieces only).
double Ausnutzung(int Index);
// Overlength in mm of the first piece of an order row.
double Uebermass(const TOptimierteTeile& Teile);
// Sum of the real pieces of plan Index in mm.
double GenutzteLaenge(int Index);
// Drops the plans (and, through the order document, the plan view).
void ErgebnisLoeschen();
