#pragma once

#include <QColor>
#include <QString>

#include <vector>

// The rows of the page "Schnittpläne": one per plan of
// Globals().OptimierungsErgebnisse, in array order.
struct TSchnittplanZeile {
    QString Text;   // three lines separated by CR LF
    int Index = 0;  // the plan in Globals().OptimierungsErgebnisse
    QColor Farbe;   // alternates whenever the material changes
};

// Builds the rows and sets Globals().MaxStangenlaenge to the longest bar.
std::vector<TSchnittplanZeile> SchnittplanZeilen();

// Row colours of the page: a changed material switches between the two.
QColor SchnittplanFarbe(int MaterialZaehler);
