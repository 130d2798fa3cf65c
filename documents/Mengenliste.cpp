// The quantity list: material, stock and storage place per bar length.

#include "documents/Dokumente.h"

#include "Allgemeines/DBErweiterungen.h"
#include "Allgemeines/DBLookup.h"
#include "Allgemeines/Lib.h"
#include "app/AuftragDokument.h"
#include "app/DataModul.h"
#include "app/Globals.h"
#include "app/VerarbeitungStammdaten.h"
#include "documents/MaterialStatistik.h"
#include "documents/DokumentSeite.h"
#include "documents/PDF_Formulare.h"
#include "platform/GlobalState.h"
#include "report/RpItems.h"
#include "report/RpPage.h"

#include <algorithm>

#include <QSqlQuery>

#include <cmath>

namespace {

// One stock entry per material and bar length, filled by LagerCacheAufbauen and cleared on a
// global reset.
std::vector<TLagerCacheEintrag>& lagerCache()
{
    static std::vector<TLagerCacheEintrag> cache;
    static const bool registered = platform::registerGlobalState(QStringLiteral("LagerCache"), [] { cache.clear(); });
    Q_UNUSED(registered);
    return cache;
}

// For example, material A with a 6000 mm bar gives "A|6000".
QString cacheSchluessel(const QString& material, double stangenlaenge)
{
    return material + QLatin1Char('|') + FloatToStrGeneral(stangenlaenge);
}

} // namespace

// Returns 0 without a connection, without a matching row, or on a database error. Laenge is stored
// in metres and compared in mm after multiplying by 1000. The material is matched case-folded on
// both sides.
int LaengenBestand(const TOptimierungsErgebnis& Plan)
{
    TZConnection* conn = LookupConnection();
    if (!conn || !conn->Connected())
        return 0;
    // The material name is bound, never part of the statement.
    const QString sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                            .arg(conn->QuoteIdent(QStringLiteral("Laenge")), conn->QuoteIdent(QStringLiteral("Bestand")),
                                 conn->QuoteIdent(QStringLiteral("Laengen")),
                                 conn->FoldExpr(conn->QuoteIdent(QStringLiteral("KVHSUCHBEGRIFF"))));
    try {
        QSqlQuery q = conn->Ausfuehren(sql, {FoldText(Plan.Daten.Material)});
        while (q.next()) {
            if (std::abs(VarToFloatDefault(q.value(0)) * 1000 - Plan.Daten.Stangenlaenge) < 1e-6)
                return VarToIntDefault(q.value(1));
        }
    } catch (const EDatabaseError&) {
        return 0;
    }
    return 0;
}

void LagerCacheAufbauen()
{
    std::vector<TLagerCacheEintrag>& cache = lagerCache();
    cache.clear();
    for (const TOptimierungsErgebnis& p : Globals().OptimierungsErgebnisse) {
        const QString schluessel = cacheSchluessel(p.Daten.Material, p.Daten.Stangenlaenge);
        // Duplicate keys are skipped, so the database is asked once per material and length.
        if (std::none_of(cache.begin(), cache.end(),
                         [&](const TLagerCacheEintrag& e) { return e.Schluessel == schluessel; }))
            cache.push_back(TLagerCacheEintrag{schluessel, LaengenBestand(p)});
    }
}

// Returns the entry's index and sets Bestand. When not found it returns -1 and leaves Bestand as
// it was, so callers preset it.
int LagerCacheSuchen(const QString& Material, double Stangenlaenge, int& Bestand)
{
    const QString schluessel = cacheSchluessel(Material, Stangenlaenge);
    const std::vector<TLagerCacheEintrag>& cache = lagerCache();
    for (size_t i = 0; i < cache.size(); ++i) {
        if (cache[i].Schluessel == schluessel) {
            Bestand = cache[i].Bestand;
            return int(i);
        }
    }
    return -1;
}

namespace {

// Article, place and stock of one bar length: from the sizes table and
// the stock cache, for a remnant from its record.
TMengenBestand mengenBestand(const TMaterialStatistik& e, const TMaterialStatistikLaenge& q,
                             const TGroessentabelle& groessen, const QString& externesLager)
{
    // Starts from the statistic's article and place, with stock 0.
    TMengenBestand b{q.ArtikelNummer, q.Lagerort, 0};
    if (q.RestID <= 0) {
        for (const TGroessentabellenEintrag& g : groessen) {
            // Lengths must match exactly; the first match wins.
            if (g.Laenge != q.Stangenlaenge)
                continue;
            b.Bestand = g.Bestand;
            if (b.Artikel.isEmpty())
                b.Artikel = g.ArtikelNummer;
            if (b.Lagerort.isEmpty())
                b.Lagerort = g.Lagerort;
            // With a selected supplier and a configured external store, that store replaces the
            // place.
            if (!Globals().GewaehlterLieferant.isEmpty() && !externesLager.isEmpty())
                b.Lagerort = externesLager;
            break;
        }
    }
    // A cached stock overrides the size table's stock; without an entry the stock stays unchanged.
    LagerCacheSuchen(e.Material, q.Stangenlaenge, b.Bestand);
    TZTable& reste = DataModule1().Reste;
    // A remnant takes place, stock and article from its Reste record. The article is "REST " plus
    // the id text without its first character.
    if (q.RestID > 0 && reste.Active() && LocateByValues(reste, {q.RestID})) {
        b.Lagerort = VarToStrDefault(reste.FieldByName(QStringLiteral("Lagerort")));
        b.Bestand = VarToIntDefault(reste.FieldByName(QStringLiteral("Bestand")));
        b.Artikel = QStringLiteral("REST ") + RestIDText(q.RestID).mid(1);
    }
    return b;
}

TMengenlisteEingabe mengenlisteEingabe(TPDF_Form& form)
{
    MaterialStatistikBerechnen();
    LagerCacheAufbauen();
    TMengenlisteEingabe eingabe;
    eingabe.Statistik = MaterialStatistiken();
    eingabe.Gebucht = Globals().Auftrag && Globals().Auftrag->BestandGebucht;
    // Group sums are on unless the value reads "N".
    eingabe.GruppenSumme = form.AbschnittsWert(QStringLiteral("GruppenSumme")).toUpper() != QLatin1String("N");
    const QString externesLager = form.AbschnittsWert(QStringLiteral("ExternesLager"));
    for (const TMaterialStatistik& e : eingabe.Statistik) {
        TGroessentabelle groessen;
        // Read once per material, and only for one in the master data.
        const bool lesen = form.Material(e.Material).Gefunden
            && std::any_of(e.Laengen.begin(), e.Laengen.end(),
                           [](const TMaterialStatistikLaenge& q) { return q.RestID <= 0; });
        if (lesen)
            GroessentabelleLesen(e.Material, groessen);
        // One list per material, in the order of Statistik and of each material's lengths.
        std::vector<TMengenBestand>& bestaende = eingabe.Bestaende.emplace_back();
        for (const TMaterialStatistikLaenge& q : e.Laengen)
            bestaende.push_back(mengenBestand(e, q, groessen, externesLager));
    }
    return eingabe;
}

} // namespace

bool MengenlisteDrucken(int Modus, const QString& Marker)
{
    if (!PlaeneVorhanden())
        return false;
    TSeitenStart start;
    start.Seitenname = start.Abschnitt = QStringLiteral("Mengenliste");
    start.Gridname = QStringLiteral("MENGE_Grid");
    start.AusblendenAb = 7;
    start.KopfBild = QStringLiteral("MengenlisteKopfzeile");
    start.FussBild = QStringLiteral("MengenlisteFusszeile");
    start.KopfPfad = &TPDF_Form::MengenlisteKopf;
    start.FussPfad = &TPDF_Form::MengenlisteFuss;
    TDokumentSeite seite;
    if (!SeiteBeginnen(Modus, Marker, start, seite))
        return false;
    TPDF_Form& form = PDF_Form();
    TMengenlisteEingabe eingabe = mengenlisteEingabe(form);
    if (seite.Definition)
        eingabe.Stellen = TSpaltenStellen(seite.Felder);
    const TMengenliste liste = MengenlisteZeilen(eingabe, MaterialSuche());
    ZeilenSetzen(seite, liste.Zeilen, 8);
    // The summary is set only when the design has this control.
    if (auto* summe = dynamic_cast<TRpText*>(seite.Page->FindControl(QStringLiteral("mengenlisteSummaryText"))))
        summe->SetText(liste.Summe);
    return form.SeiteDrucken(seite.Page, Modus >= 0);
}
