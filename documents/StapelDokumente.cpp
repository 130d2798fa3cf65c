/*
 * Connects a batch run to the documents. One hook sets the output to PDF files in portrait,
 * without reader paths or collecting; another resets the file list. Four hooks print statistics,
 * cutting plans, cut list and quantity list as documents 1 to 4, in output mode 0 with marker "$".
 */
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
        // Output 2 means a PDF file, as the settings struct lists.
        e.AusgabeID = 2;
        e.Ausrichtung = QLatin1Char('H');
        e.Ausgabe.clear();
        e.PfadAdobe.clear();
        e.PfadFoxit.clear();
        ausgabe.PDFSammeln = false;
    };
    Hooks.DateiListeZuruecksetzen = [] { PDFAusgabe().Zuruecksetzen(false); };
    // Each document takes the settings as they stand when it is written.
    const auto dokument = [marker](int nummer) {
        return [marker, nummer] { return DokumentDrucken(nummer, 0, marker, DokumentVorgabenAusEinstellungen()); };
    };
    Hooks.PdfStatistik = dokument(1);
    Hooks.PdfSchnittplan = dokument(2);
    Hooks.PdfSchnittliste = dokument(3);
    Hooks.PdfMengenliste = dokument(4);
}
