#include "documents/StapelDokumente.h"

#include "app/AutomatischerAblauf.h"
#include "documents/Dokumente.h"
#include "documents/PDF_Formulare.h"

void StapelDokumenteAnbinden(TStapelHooks& Hooks)
{
    const QString marker = QStringLiteral("$");
    Hooks.AusgabeEinstellen = [] {
        TPDFAusgabe& ausgabe = PDFAusgabe();
        TAusgabeEinstellungen& e = ausgabe.AusgabeEinstellungen;
        e.AusgabeID = 2;
        e.Ausrichtung = QLatin1Char('H');
        e.Ausgabe.clear();
        e.PfadAdobe.clear();
        e.PfadFoxit.clear();
        ausgabe.PDFSammeln = false;
    };
    Hooks.DateiListeZuruecksetzen = [] { PDFAusgabe().Zuruecksetzen(false); };
    Hooks.PdfStatistik = [marker] { return StatistikDrucken(0, marker); };
    Hooks.PdfSchnittplan = [marker] { return SchnittplaeneDrucken(0, marker, false); };
    Hooks.PdfSchnittliste = [marker] { return SchnittlisteDrucken(0, marker); };
    Hooks.PdfMengenliste = [marker] { return MengenlisteDrucken(0, marker); };
}
