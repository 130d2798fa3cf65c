// The price calculations: the internal calculation and the customer price
// lists "VK" and "OP".

#include "documents/Dokumente.h"

#include "Allgemeines/Lib.h"
#include "app/AuftragDokument.h"
#include "app/Globals.h"
#include "documents/DokumentSeite.h"
#include "documents/MaterialStatistik.h"
#include "documents/PDF_Formulare.h"
#include "report/RpGrid.h"
#include "report/RpItems.h"
#include "report/RpPage.h"

namespace {

// Null when no order is loaded; callers then keep their own defaults, so the calculation input
// keeps its default options and the cutting-cost type falls back to 0.
const TOptEinstellungen* optionen()
{
    const auto& auftrag = Globals().Auftrag;
    return auftrag ? &auftrag->Opt : nullptr;
}

// Recomputes the statistics first, so the rows follow the current plans. The order's options are
// copied only when an order exists. Rounding up is on only when the section value "PreisAufrunden"
// reads "J" in any case.
TKalkulationsEingabe kalkulationsEingabe(const QString& art, bool definition, const TDokumentVorgaben& vorgaben)
{
    MaterialStatistikBerechnen();
    TKalkulationsEingabe e;
    e.Statistik = MaterialStatistiken();
    e.Festpreise = FestpreisZeilen();
    e.Art = art;
    e.Definition = definition;
    e.Aufrunden = PDF_Form().AbschnittsWert(QStringLiteral("PreisAufrunden")).toUpper() == QLatin1String("J");
    if (const TOptEinstellungen* opt = optionen()) {
        e.Mengenberechnung = opt->Mengenberechnung;
        // The markup is stored as text and parsed tolerantly, so e.g. "15" gives 15 percent.
        e.Aufschlag = StrToFloatTolerant(opt->AufschlagPRZ);
        e.ZuschnittskostenTyp = opt->ZuschnittskostenTyp;
    }
    e.Zuschnittskosten = vorgaben.Zuschnittskosten;
    e.MWSt = vorgaben.MWSt;
    e.MWStText = vorgaben.MWStText;
    return e;
}

// The price lists' title from their section.
void titelSetzen(TRpPage* page)
{
    // An empty or missing value keeps the title text already in the design.
    const QString titel = PDF_Form().AbschnittsWert(QStringLiteral("Titel"));
    if (!titel.isEmpty())
        static_cast<TRpText*>(page->FindControl(QStringLiteral("PreislisteTitel")))->SetText(titel);
}

// Under column lines the average price of the sum row is marked.
void summeMarkieren(const TDokumentSeite& seite, int zeile)
{
    // Only the column-line layout is marked. k counts the fields from 1, so it matches the grid
    // column. For example, if the third field prints column 11, cell 3 of row zeile turns yellow.
    if (!seite.Definition)
        return;
    int k = 0;
    for (const TFeldDefinition& f : seite.Felder) {
        ++k;
        if (f.Spalte == 11)
            seite.Grid->SetCellColor(k, zeile, clYellow);
    }
}

TSeitenStart kalkulationsStart(const QString& art)
{
    TSeitenStart start;
    // An empty Art selects the internal calculation, with its own page and section and no header
    // or footer images.
    if (art.isEmpty()) {
        start.Seitenname = start.Abschnitt = QStringLiteral("Kalkulation");
        start.Gridname = QStringLiteral("KALK_Grid");
        return start;
    }
    // The two price lists share a page design; their files are told apart.
    start.Seitenname = QStringLiteral("KundenPreisliste");
    start.Abschnitt = QStringLiteral("Kalkulation ") + art;
    start.Dateiname = QStringLiteral("KundenPreisliste_") + art;
    start.Gridname = QStringLiteral("Preisliste_Grid");
    start.KopfBild = QStringLiteral("PreislisteKopfzeile");
    start.FussBild = QStringLiteral("PreislisteFusszeile");
    start.KopfPfad = &TPDF_Form::PreislisteKopf;
    start.FussPfad = &TPDF_Form::PreislisteFuss;
    return start;
}

} // namespace

// Uses the material's master data and the order's cost type. Without an order, type 0 matches
// neither cost mode, so the result is 0 and no message is produced. Messages from the calculation
// go to the document's message list.
double Zuschnittskosten(int TeileAnzahl, const QString& Material, double Satz)
{
    const TOptEinstellungen* opt = optionen();
    const TZuschnitt z = ZuschnittBerechnen(TeileAnzahl, Material, PDF_Form().Material(Material),
                                            opt ? opt->ZuschnittskostenTyp : 0, Satz);
    for (const QString& meldung : z.Meldungen)
        DokumentMeldung(meldung);
    return z.Kosten;
}

// False without plans or when the page cannot be started; otherwise the result of printing the
// page.
bool KalkulationDrucken(int Modus, const QString& Marker, const QString& Art, const TDokumentVorgaben& Vorgaben)
{
    if (!PlaeneVorhanden())
        return false;
    TDokumentSeite seite;
    if (!SeiteBeginnen(Modus, Marker, kalkulationsStart(Art), seite))
        return false;
    if (!Art.isEmpty())
        titelSetzen(seite.Page);
    TKalkulationsEingabe eingabe = kalkulationsEingabe(Art, seite.Definition, Vorgaben);
    // Per-column decimals exist only with column lines; sums then add each cell as that column
    // prints it.
    if (seite.Definition)
        eingabe.Stellen = TSpaltenStellen(seite.Felder);
    const TKalkulation k = KalkulationZeilen(eingabe, MaterialSuche());
    for (const QString& meldung : k.Meldungen)
        DokumentMeldung(meldung);
    ZeilenSetzen(seite, k.Zeilen, 8);
    // The calculator sets these headers only for the design layout when pricing is not by the
    // order. Columns 4 and 5 then hold the priced length and volume.
    if (!k.LaengenKopf.isEmpty())
        static_cast<TRpText*>(seite.Grid->Column(4))->SetText(k.LaengenKopf);
    if (!k.VolumenKopf.isEmpty())
        static_cast<TRpText*>(seite.Grid->Column(5))->SetText(k.VolumenKopf);
    summeMarkieren(seite, k.SummenZeile);
    return PDF_Form().SeiteDrucken(seite.Page, Modus >= 0);
}
