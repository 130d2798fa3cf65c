#include "documents/Dokumente.h"

#include "app/Globals.h"
#include "documents/PDF_Formulare.h"

#include <functional>

QStringList AlleDokumenteSchreiben(bool SchwarzWeiss)
{
    TAusgabeEinstellungen& einstellungen = PDFAusgabe().AusgabeEinstellungen;
    const TAusgabeEinstellungen vorher = einstellungen;
    // PDF files only: no reader is started, no single target file.
    einstellungen.AusgabeID = 2;
    einstellungen.Ausgabe.clear();
    const QString marker = QStringLiteral("$");
    const bool plaene = !Globals().OptimierungsErgebnisse.empty();
    const struct {
        bool brauchtPlaene;
        std::function<bool()> drucken;
    } dokumente[] = {
        {false, [&] { return AuftragslisteDrucken(0, marker); }},
        {true, [&] { return StatistikDrucken(0, marker); }},
        {true, [&] { return SchnittplaeneDrucken(0, marker, SchwarzWeiss); }},
        {false, [&] { return SchnittlisteDrucken(0, marker); }},
        {true, [&] { return MengenlisteDrucken(0, marker); }},
        {true, [&] { return KalkulationDrucken(0, marker, QString()); }},
        {true, [&] { return KalkulationDrucken(0, marker, QStringLiteral("VK")); }},
        {true, [&] { return KalkulationDrucken(0, marker, QStringLiteral("OP")); }},
    };
    QStringList dateien;
    for (const auto& d : dokumente) {
        if (d.brauchtPlaene && !plaene)
            continue;
        if (d.drucken())
            dateien << PDF_Form().Dateiname();
    }
    einstellungen = vorher;
    return dateien;
}
