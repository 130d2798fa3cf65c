/*
 * Maps the eight document numbers to their names and print routines, and collects the program's
 * settings into the bundle those routines use. TPDFPfadVorgabe hands the configured PDF folder to
 * the print routines: the constructor saves the current folder and the destructor puts it back.
 * DokumentDrucken does this for every document it prints. AlleDokumenteSchreiben prints all
 * documents as PDF files and restores the output settings afterwards.
 */
#include "documents/Dokumente.h"

#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "documents/PDF_Formulare.h"

QString DokumentName(int Nummer)
{
    // The index must match the case numbers in DokumentDrucken: 5, 6 and 7 are the three
    // calculation variants.
    static const char16_t* const namen[DokumentAnzahl] = {
        u"Auftragsliste", u"Statistik", u"Schnittpläne", u"Schnittliste",
        u"Mengenliste", u"Kalkulation", u"Kalkulation VK", u"Kalkulation OP",
    };
    // A number outside 0 to 7, such as 8 or -1, gives an empty name.
    return Nummer >= 0 && Nummer < DokumentAnzahl ? QString::fromUtf16(namen[Nummer]) : QString();
}

TDokumentVorgaben DokumentVorgabenAusEinstellungen()
{
    const TEinstellungen& einstellungen = Einstellungen();
    TDokumentVorgaben v;
    v.Zuschnittskosten = einstellungen.Zuschnittskosten();
    v.MWSt = einstellungen.MWST();
    v.MWStText = einstellungen.Text(QStringLiteral("MWST"));
    v.PDFPfad = einstellungen.PDFPfad();
    return v;
}

TPDFPfadVorgabe::TPDFPfadVorgabe(const QString& PDFPfad)
    : m_vorher(PDFAusgabe().PDFPfad)
{
    PDFAusgabe().PDFPfad = PDFPfad;
}

TPDFPfadVorgabe::~TPDFPfadVorgabe()
{
    PDFAusgabe().PDFPfad = m_vorher;
}

bool DokumentDrucken(int Nummer, int Modus, const QString& Marker, const TDokumentVorgaben& Vorgaben,
                     bool SchwarzWeiss)
{
    // The guard lives until the routine returns, so the folder from Vorgaben applies during the
    // call and the earlier folder returns afterwards.
    const TPDFPfadVorgabe pdfPfad(Vorgaben.PDFPfad);
    switch (Nummer) {
    case 0: return AuftragslisteDrucken(Modus, Marker);
    case 1: return StatistikDrucken(Modus, Marker);
    case 2: return SchnittplaeneDrucken(Modus, Marker, SchwarzWeiss);
    case 3: return SchnittlisteDrucken(Modus, Marker);
    case 4: return MengenlisteDrucken(Modus, Marker);
    case 5: return KalkulationDrucken(Modus, Marker, QString(), Vorgaben);
    case 6: return KalkulationDrucken(Modus, Marker, QStringLiteral("VK"), Vorgaben);
    case 7: return KalkulationDrucken(Modus, Marker, QStringLiteral("OP"), Vorgaben);
    default: return false;
    }
}

bool DokumentBrauchtPlaene(int Nummer)
{
    // Only the order list (0) and the cut list (3) can be written without plans.
    return Nummer != 0 && Nummer != 3;
}

QStringList AlleDokumenteSchreiben(const TDokumentVorgaben& Vorgaben, bool SchwarzWeiss)
{
    TAusgabeEinstellungen& einstellungen = PDFAusgabe().AusgabeEinstellungen;
    // The copy is put back at the end, so the caller's output settings stay unchanged.
    const TAusgabeEinstellungen vorher = einstellungen;
    // PDF files only: no reader is started, no single target file.
    einstellungen.AusgabeID = 2;
    einstellungen.Ausgabe.clear();
    const QString marker = QStringLiteral("$");
    const bool plaene = !Globals().OptimierungsErgebnisse.empty();
    QStringList dateien;
    for (int nummer = 0; nummer < DokumentAnzahl; ++nummer) {
        if (DokumentBrauchtPlaene(nummer) && !plaene)
            continue;
        // After each successful routine, PDF_Form holds the name of the file just written.
        if (DokumentDrucken(nummer, 0, marker, Vorgaben, SchwarzWeiss))
            dateien << PDF_Form().Dateiname();
    }
    einstellungen = vorher;
    return dateien;
}
