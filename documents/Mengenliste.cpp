// The quantity list: material, stock and storage place per bar length.

#include "documents/Dokumente.h"

#include "Allgemeines/DBErweiterungen.h"
#include "Allgemeines/DBLookup.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/MemGridUnit.h"
#include "app/AuftragDokument.h"
#include "app/DataModul.h"
#include "app/Globals.h"
#include "app/VerarbeitungStammdaten.h"
#include "documents/MaterialStatistik.h"
#include "documents/PDF_Formulare.h"
#include "platform/GlobalState.h"
#include "report/RpGrid.h"
#include "report/RpItems.h"
#include "report/RpPage.h"

#include <algorithm>

#include <QSqlQuery>

#include <cmath>

namespace {

std::vector<TLagerCacheEintrag>& lagerCache()
{
    static std::vector<TLagerCacheEintrag> cache;
    static const bool registered = platform::registerGlobalState(QStringLiteral("LagerCache"), [] { cache.clear(); });
    Q_UNUSED(registered);
    return cache;
}

QString cacheSchluessel(const QString& material, double stangenlaenge)
{
    return material + QLatin1Char('|') + FloatToStrGeneral(stangenlaenge);
}

const QString M = QStringLiteral("m");
const QString Kg = QStringLiteral("kg");
const QString M3 = QStringLiteral("m³");

} // namespace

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
        if (std::none_of(cache.begin(), cache.end(),
                         [&](const TLagerCacheEintrag& e) { return e.Schluessel == schluessel; }))
            cache.push_back(TLagerCacheEintrag{schluessel, LaengenBestand(p)});
    }
}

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

bool MengenlisteDrucken(int Modus, const QString& Marker)
{
    if (!PlaeneVorhanden())
        return false;
    TPDF_Form& form = PDF_Form();
    TRpPage* page = nullptr;
    if (!form.SeiteVorbereiten(Modus, Marker, QStringLiteral("Mengenliste"), QStringLiteral("Mengenliste"), page))
        return false;
    form.SchriftenSkalieren(page, false);
    auto* grid = static_cast<TRpGrid*>(page->FindControl(QStringLiteral("MENGE_Grid")));
    const bool definition = form.Definitionsmodus();
    if (!definition) {
        for (int c = 7; c <= grid->Cols(); ++c)
            grid->Column(c)->Printable = false;
    } else {
        form.SpaltenSetzen(grid, nullptr);
    }
    const QString externesLager = form.AbschnittsWert(QStringLiteral("ExternesLager"));
    const bool gruppenSumme = form.AbschnittsWert(QStringLiteral("GruppenSumme")).toUpper() != QLatin1String("N");
    const QString kopf = form.MengenlisteKopf;
    const QString fuss = form.MengenlisteFuss;
    page->OnBeforePrintPage = [kopf, fuss](TRpPage* sender, TRpCanvas*) {
        KopfbildLaden(static_cast<TRpImage*>(sender->FindControl(QStringLiteral("MengenlisteKopfzeile"))), kopf);
        LadeFussbild(static_cast<TRpImage*>(sender->FindControl(QStringLiteral("MengenlisteFusszeile"))), fuss);
    };

    grid->Clear();
    MaterialStatistikBerechnen();
    LagerCacheAufbauen();
    const bool gebucht = Globals().Auftrag && Globals().Auftrag->BestandGebucht;
    TMemGrid tabelle({QStringLiteral("Material"), QStringLiteral("ArtikelNr"), QStringLiteral("lfm"),
                      QStringLiteral("Anzahl"), QStringLiteral("Lager"), QStringLiteral("Dispo"),
                      QStringLiteral("Gewicht"), QStringLiteral("Lagerort")});
    tabelle.SetRows(1);
    int row = 0;
    const auto zeileSchreiben = [&](const QStringList& werte) {
        ++row;
        if (definition) {
            for (int c = 0; c < werte.size(); ++c)
                tabelle.SetString(c + 1, 1, werte[c]);
            form.ZeileAusMemGrid(grid, row, 1, tabelle);
        } else {
            for (int c = 0; c < werte.size(); ++c)
                grid->SetCell(c + 1, row, werte[c]);
        }
    };

    double auftragVolumen = 0;
    double lagerVolumen = 0;
    for (const TMaterialStatistik& e : MaterialStatistiken()) {
        double gruppenGewicht = 0;
        const TMaterialSatz& satz = form.Material(e.Material);
        TGroessentabelle groessen;
        bool groessenGelesen = false;
        for (const TMaterialStatistikLaenge& q : e.Laengen) {
            QString name = e.Material;
            form.MaterialAnzeigeName(name);
            QString artikel = q.ArtikelNummer;
            QString lagerort = q.Lagerort;
            int bestand = 0;
            const double f = satz.Querschnitt;
            const double gewicht = satz.Gefunden ? satz.SpezifischesGewicht : 0.0;
            if (satz.Gefunden && q.RestID <= 0) {
                if (!groessenGelesen) {
                    GroessentabelleLesen(e.Material, groessen);
                    groessenGelesen = true;
                }
                for (const TGroessentabellenEintrag& g : groessen) {
                    if (g.Laenge != q.Stangenlaenge)
                        continue;
                    bestand = g.Bestand;
                    if (artikel.isEmpty())
                        artikel = g.ArtikelNummer;
                    if (lagerort.isEmpty())
                        lagerort = g.Lagerort;
                    if (!Globals().GewaehlterLieferant.isEmpty() && !externesLager.isEmpty())
                        lagerort = externesLager;
                    break;
                }
            }
            LagerCacheSuchen(e.Material, q.Stangenlaenge, bestand);
            if (q.RestID > 0) {
                name = RestIDText(q.RestID) + QLatin1Char(' ') + name;
                TZTable& reste = DataModule1().Reste;
                if (reste.Active() && LocateByValues(reste, {q.RestID})) {
                    lagerort = VarToStrDefault(reste.FieldByName(QStringLiteral("Lagerort")));
                    bestand = VarToIntDefault(reste.FieldByName(QStringLiteral("Bestand")));
                    artikel = QStringLiteral("REST ") + RestIDText(q.RestID).mid(1);
                }
            }
            name += QLatin1Char(' ') + FormatNumber(q.Stangenlaenge / 1000, 2, false, M);
            const double d = e.Festpreis ? q.TeileLaenge : q.MaterialLaenge;
            const int anzahl = q.MaterialAnzahl;
            QString lager;
            QString dispo;
            if (q.RestID <= 0 && !gebucht) {
                lager = bestand == 0 ? QString() : QString::number(bestand);
                dispo = anzahl - bestand > 0 ? QString::number(anzahl - bestand) : QString();
            }
            QString gewichtText;
            if (d != 0) {
                const double w = d * f / 1000 * gewicht;
                gewichtText = FormatNumber(w, 1, true, Kg);
                gruppenGewicht += w;
            }
            zeileSchreiben({name, artikel, FormatNumber(d / 1000, 3, false, M), QString::number(anzahl), lager, dispo,
                            gewichtText, lagerort});
        }
        if (gruppenSumme && e.Laengen.size() > 1) {
            QString name = e.Material;
            form.MaterialAnzeigeName(name);
            zeileSchreiben({name + QLatin1Char(' ') + QString(21, QLatin1Char('-')), QString(),
                            FormatNumber(e.MaterialLaenge / 1000, 3, false, M), QString(), QString(), QString(),
                            FormatNumber(gruppenGewicht, 1, false, Kg), QString()});
        }
        lagerVolumen += satz.Querschnitt * e.MaterialLaenge / 1000;
        auftragVolumen += satz.Querschnitt * e.TeileLaenge / 1000;
    }
    if (auto* summe = dynamic_cast<TRpText*>(page->FindControl(QStringLiteral("mengenlisteSummaryText"))))
        summe->SetText(QStringLiteral("GESAMTSUMME:        Auftrag: ") + FormatNumber(auftragVolumen, 3, true, M3)
                       + QStringLiteral("        Lager: ") + FormatNumber(lagerVolumen, 3, true, M3));
    return form.SeiteDrucken(page, Modus >= 0);
}
