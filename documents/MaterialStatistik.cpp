/*
 * Holds the current order's material statistics in one process-wide store, which the global-state
 * registry can clear. The store is rebuilt from the optimization results, fixed-price rows and
 * piece volumes, and printed as the "Statistik" page. Readers must call MaterialStatistikBerechnen
 * first.
 */
#include "documents/MaterialStatistik.h"

#include "app/AuftragDokument.h"
#include "app/Globals.h"
#include "documents/DokumentSeite.h"
#include "documents/Dokumente.h"
#include "documents/PDF_Formulare.h"
#include "platform/GlobalState.h"

TMaterialStatistiken& MaterialStatistiken()
{
    static TMaterialStatistiken statistik;
    // Registration runs once, on the first call.
    static const bool registered = platform::registerGlobalState(QStringLiteral("MaterialStatistiken"), [] { statistik.clear(); });
    Q_UNUSED(registered);
    return statistik;
}

void MaterialStatistikBerechnen()
{
    MaterialStatistiken() = MaterialStatistikAus(Globals().OptimierungsErgebnisse, FestpreisZeilen(), StueckVolumen());
}

double KalkulationsMenge(double MaterialLaenge, double TeileLaenge, double RestLaenge)
{
    const auto& auftrag = Globals().Auftrag;
    // Without an order the mode is -1, which gives length 0.
    return KalkulationsMenge(auftrag ? auftrag->Opt.Mengenberechnung : -1, MaterialLaenge, TeileLaenge, RestLaenge);
}

bool StatistikDrucken(int Modus, const QString& Marker)
{
    if (!PlaeneVorhanden())
        return false;
    TSeitenStart start;
    start.Seitenname = start.Abschnitt = QStringLiteral("Statistik");
    start.Gridname = QStringLiteral("Statistik_Grid");
    start.AusblendenAb = 7;
    TDokumentSeite seite;
    if (!SeiteBeginnen(Modus, Marker, start, seite))
        return false;
    // Rebuilt for each print, so the page follows the current plans.
    MaterialStatistikBerechnen();
    const TSpaltenStellen stellen = seite.Definition ? TSpaltenStellen(seite.Felder) : TSpaltenStellen();
    ZeilenSetzen(seite, StatistikZeilen(MaterialStatistiken(), MaterialSuche(), stellen), 6);
    return PDF_Form().SeiteDrucken(seite.Page, Modus >= 0);
}
