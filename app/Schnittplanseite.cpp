/*
 * Builds one three-line row per optimization result for the cut-plan page, alternating the colour
 * at each change of material and recording the longest bar in the globals.
 */
#include "app/Schnittplanseite.h"

#include "Allgemeines/Lib.h"
#include "app/Globals.h"
#include "app/VerarbeitungPlan.h"
#include "app/VerarbeitungStammdaten.h"

#include <algorithm>

// An odd counter gives red, green, blue 0xF0, 0xFF, 0xF0 and an even one 0xFF, 0xFF, 0xF0, so
// counters 0, 1, 2 give even, odd, even.
QColor SchnittplanFarbe(int MaterialZaehler)
{
    // $F0FFF0 and $F0FFFF are blue-green-red values.
    return MaterialZaehler % 2 != 0 ? QColor(0xF0, 0xFF, 0xF0) : QColor(0xFF, 0xFF, 0xF0);
}

std::vector<TSchnittplanZeile> SchnittplanZeilen()
{
    TGlobals& gl = Globals();
    std::vector<TSchnittplanZeile> zeilen;
    // The maximum is reset so that it covers only the current results; with no results it stays 0.
    gl.MaxStangenlaenge = 0;
    int zaehler = 0;
    for (std::size_t i = 0; i < gl.OptimierungsErgebnisse.size(); ++i) {
        const TOptimierungsErgebnis& p = gl.OptimierungsErgebnisse[i];
        // Only neighbouring plans are compared, so materials A, A, B, A give counters 0, 0, 1, 2
        // and a material that returns later still switches the colour.
        if (i > 0 && p.Daten.Material != gl.OptimierungsErgebnisse[i - 1].Daten.Material)
            ++zaehler;
        QString erste = p.Daten.Material;
        if (p.Daten.RestID >= 1)
            erste = RestIDText(p.Daten.RestID) + QLatin1Char(' ') + erste;
        const QString zweite = QString::number(p.Anzahl) + QStringLiteral("x ")
                               + FormatNumber(p.Daten.Stangenlaenge / 1000, 3, false, QStringLiteral("m"));
        const QString dritte = FormatNumber(p.Daten.Anschnitt1 + p.Daten.Anschnitt2, 1) + QStringLiteral(" | ")
                               + FormatNumber(Uebermass(p.Teile) / 10, 1) + QStringLiteral(" | ")
                               + FormatNumber(Ausnutzung(int(i)), 1, false, QStringLiteral("%"));
        zeilen.push_back({erste + QStringLiteral("\r\n") + zweite + QStringLiteral("\r\n") + dritte, int(i),
                          SchnittplanFarbe(zaehler)});
        gl.MaxStangenlaenge = std::max(gl.MaxStangenlaenge, p.Daten.Stangenlaenge);
    }
    return zeilen;
}
