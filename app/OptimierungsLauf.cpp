#include "app/OptimierungsLauf.h"

#include "Allgemeines/DebugLog.h"
#include "Allgemeines/Lib.h"
#include "app/AuftragDokument.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/VerarbeitungPlan.h"
#include "app/VerarbeitungStammdaten.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

bool AuftragUebergeben(TStangenoptimierung& opt, const TOptimierungsAuftrag& teile)
{
    opt.AuftragLeeren();
    for (const TOptimierungsAuftragsRecord& rec : teile)
        if (!opt.AuftragHinzufuegen(rec))
            return false;
    return true;
}

namespace {

// The size a plan was cut from: its remnant record, or a size of its
// length that is no remnant (remnant-like sizes are cut without trims).
TGroessenlistenEintrag* groesseDesPlans(TGroessenliste& liste, const TMaterialDaten& d)
{
    const bool ohneAnschnitt = d.Anschnitt1 == 0 && d.Anschnitt2 == 0;
    TGroessenlistenEintrag* gefunden = nullptr;
    for (TGroessenlistenEintrag& g : liste) {
        if (g.RestID != d.RestID || g.Laenge != d.Stangenlaenge || g.ArtikelNummer != d.ArtikelNummer
            || g.Lagerort != d.Lagerort)
            continue;
        if (d.RestID > 0 || g.IstRest == ohneAnschnitt)
            return &g;
        if (!gefunden)
            gefunden = &g;
    }
    return gefunden;
}

void protokollZeile(const TStangenoptimierung& opt, const QString& zeile)
{
    if (opt.Protokoll)
        opt.Protokoll->append(zeile);
}

double materialLaenge(const TGesamtErgebnis& e)
{
    double summe = 0;
    for (const TGesamtErgebnisEintrag& p : e)
        summe += p.Anzahl * p.Daten.Stangenlaenge;
    return summe;
}

QString meter(double mm)
{
    return FormatNumber(mm / 1000, 3, true) + QStringLiteral("m");
}

} // namespace

void ErgebnisUebernehmen(const TStangenoptimierung& opt, const TGesamtErgebnis& Ergebnis, TGroessenliste* Groessen)
{
    const QString& maxLaenge = Globals().Auftrag->Opt.MaxMaterialLaenge;
    double groessteSumme = 0;
    for (const TGesamtErgebnisEintrag& e : Ergebnis)
        groessteSumme = std::max(groessteSumme, e.Plan.Summe);
    Log(QStringLiteral("ERGEBNIS"));
    for (const TGesamtErgebnisEintrag& e : Ergebnis) {
        TOptimierungsErgebnis r;
        r.Anzahl = e.Anzahl;
        r.Daten = e.Daten;
        if (!maxLaenge.isEmpty())
            r.Daten.Stangenlaenge = r.Daten.Anschnitt1 + r.Daten.Anschnitt2 + groessteSumme;
        double genutzt = 0;
        QStringList indizes;
        for (int i : e.Plan.Teile) {
            const TOptimierungsAuftragsRecord& a = opt.Auftrag.at(std::size_t(i));
            r.Teile.push_back(TOptimiertesTeil{a.Zeile, 0, a.Laenge});
            genutzt += a.Laenge + r.Daten.Schnittstaerke;
            indizes << QString::number(i);
        }
        const double rest = r.Daten.Stangenlaenge - r.Daten.Anschnitt1 - r.Daten.Anschnitt2 - genutzt;
        if (rest >= r.Daten.MindestRestlaenge - LaengenToleranz && rest > LaengenToleranz)
            r.Teile.push_back(TOptimiertesTeil{0, 0, rest});
        Log(QStringLiteral("MATERIAL=") + r.Daten.Material, r.Daten.Stangenlaenge, indizes.join(QLatin1Char(' ')));
        if (Groessen)
            if (TGroessenlistenEintrag* g = groesseDesPlans(*Groessen, e.Daten))
                g->Anzahl -= e.Anzahl;
        Globals().OptimierungsErgebnisse.push_back(r);
    }
}

bool KantelnFilter(int Index, const IntegerArray& Pfad)
{
    Q_UNUSED(Index)
    const TGlobals& gl = Globals();
    return !gl.KantelnModus || int(Pfad.size()) < gl.KantelnDurchgang;
}

bool KantelnOptimieren(TStangenoptimierung& opt, const QString& Material, TGroessenliste& Groessen,
                       TGesamtErgebnis& Ergebnis)
{
    TGlobals& gl = Globals();
    double maxVerschnitt = Einstellungen().SonstigesZahl(QStringLiteral("KantelnMaxVerschnitt"), 0);
    if (maxVerschnitt == 0)
        maxVerschnitt = 999;
    opt.Filter = KantelnFilter;
    for (gl.KantelnDurchgang = 1;; ++gl.KantelnDurchgang) {
        Ergebnis.clear();
        if (gl.KantelnDurchgang > 4)
            gl.KantelnDurchgang = 999;
        const bool letzter = gl.KantelnDurchgang == 999;
        TGroessenliste kopie = Groessen;
        if (!opt.Optimieren(Material, kopie, Ergebnis)) {
            if (!letzter)
                continue;
            FehlerMelden(QStringLiteral("Material ") + Material + QStringLiteral(" konnte nicht optimiert werden:\r\n")
                         + opt.Meldung);
            ErgebnisLoeschen();
            return false;
        }
        if (letzter) {
            ErgebnisUebernehmen(opt, Ergebnis, &Groessen);
            return true;
        }
        TOptimierungsAuftrag offen = opt.Auftrag;
        for (std::size_t i = Ergebnis.size(); i-- > 0;) {
            const TGesamtErgebnisEintrag& p = Ergebnis[i];
            const double stange = p.Daten.Stangenlaenge;
            if (stange > 0 && 100 - p.Plan.Summe / stange * 100 > maxVerschnitt) {
                Ergebnis.erase(Ergebnis.begin() + std::ptrdiff_t(i));
                continue;
            }
            for (int teil : p.Plan.Teile) {
                const int zeile = opt.Auftrag.at(std::size_t(teil)).Zeile;
                const auto rec = std::find_if(offen.begin(), offen.end(),
                                              [zeile](const TOptimierungsAuftragsRecord& r) { return r.Zeile == zeile; });
                if (rec != offen.end())
                    rec->Anzahl -= p.Anzahl;
            }
        }
        ErgebnisUebernehmen(opt, Ergebnis, &Groessen);
        if (std::none_of(offen.cbegin(), offen.cend(), [](const TOptimierungsAuftragsRecord& r) { return r.Anzahl > 0; }))
            return true;
        opt.Auftrag = std::move(offen);
    }
}

void VerschnittMinimieren(TStangenoptimierung& opt, const QString& Material, const TGroessenliste& Groessen,
                          TGesamtErgebnis& Ergebnis)
{
    if (Ergebnis.size() < 2 || Groessen.size() < 2)
        return;
    const TGesamtErgebnisEintrag a = Ergebnis[Ergebnis.size() - 1];
    const TGesamtErgebnisEintrag b = Ergebnis[Ergebnis.size() - 2];
    const double l = a.Anzahl * a.Daten.Stangenlaenge + b.Anzahl * b.Daten.Stangenlaenge;
    const double u = a.Anzahl * a.Plan.Summe + b.Anzahl * b.Plan.Summe;
    if (!(l > 0) || u / l * 100 >= 85)
        return;
    protokollZeile(opt, QStringLiteral("Bisherige MaterialLänge=") + meter(l));
    for (TOptimierungsAuftragsRecord& r : opt.Auftrag)
        r.Anzahl = 0;
    for (const TGesamtErgebnisEintrag* p : {&a, &b})
        for (int teil : p->Plan.Teile)
            opt.Auftrag.at(std::size_t(teil)).Anzahl += p->Anzahl;
    opt.LangeStangenBonus = false;

    double beste = l;
    TGesamtErgebnis bester;
    const auto tauglich = [&](const TGroessenlistenEintrag& g) {
        return g.Anzahl >= 1 && g.Laenge != b.Daten.Stangenlaenge;
    };
    const auto versuchen = [&](TGroessenliste kandidat) {
        double summe = 0;
        for (const TGroessenlistenEintrag& g : kandidat) {
            if (!tauglich(g))
                return;
            summe += g.Laenge;
        }
        if (summe > beste)
            return;
        TGesamtErgebnis e;
        if (!opt.Optimieren(Material, kandidat, e))
            return;
        const double m = materialLaenge(e);
        protokollZeile(opt, QStringLiteral("MaterialLänge=") + meter(m));
        if (m <= beste) {
            beste = m;
            bester = std::move(e);
        }
    };
    for (std::size_t i = 0; i < Groessen.size(); ++i) {
        versuchen({Groessen[i]});
        for (std::size_t j = i + 1; j < Groessen.size(); ++j)
            versuchen({Groessen[i], Groessen[j]});
    }
    protokollZeile(opt, QString());
    if (bester.empty()) {
        protokollZeile(opt, QStringLiteral("KEIN BESSERES ERGEBNIS GEFUNDEN!"));
        return;
    }
    protokollZeile(opt, QStringLiteral("VERWENDETES ERGEBNIS:"));
    for (const TGesamtErgebnisEintrag& p : bester)
        protokollZeile(opt, QString::number(p.Anzahl) + QStringLiteral("x  ") + Material + QStringLiteral("  ")
                                + meter(p.Daten.Stangenlaenge));
    Ergebnis.erase(Ergebnis.end() - 2, Ergebnis.end());
    Ergebnis.insert(Ergebnis.end(), bester.begin(), bester.end());
}

bool MaterialOptimieren(TStangenoptimierung& opt, const TOptimierungsEingabe& eingabe, const TMaterialLauf& lauf,
                        const TLaufFortschritt& fortschritt)
{
    Globals().KantelnModus = lauf.Kanteln;
    opt.Daten = lauf.Daten;
    if (!AuftragUebergeben(opt, lauf.Teile)) {
        FehlerMelden(QStringLiteral("Material ") + lauf.Material
                     + QStringLiteral(" konnte nicht optimiert werden:\r\n") + opt.Meldung);
        return false;
    }
    TGroessenliste liste = lauf.Groessen;
    TGesamtErgebnis gesamt;
    opt.Akzeptieren = nullptr;
    opt.Zeitlimit = eingabe.Zeitlimit;
    if (lauf.Kanteln)
        return KantelnOptimieren(opt, lauf.Material, liste, gesamt);
    if (fortschritt.ProgressZeigen)
        fortschritt.ProgressZeigen(lauf.Material);
    opt.ProgressBar = fortschritt.ProgressBar;
    opt.ProgressLabel = fortschritt.ProgressLabel;
    QCoreApplication::processEvents();
    Log(QStringLiteral("MATERIAL=") + lauf.Material);
    opt.AllesVerbrauchtBonus = false;
    opt.LangeStangenBonus = eingabe.LangeStangenBonus;
    opt.LangeStangenFaktor = eingabe.LangeStangenFaktor;
    const bool ok = opt.Optimieren(lauf.Material, liste, gesamt);
    if (ok && eingabe.VerschnittMinimieren && gesamt.size() >= 2 && liste.size() >= 2) {
        protokollZeile(opt, QString());
        protokollZeile(opt, QStringLiteral("VERSCHNITT MINIMIEREN"));
        VerschnittMinimieren(opt, lauf.Material, liste, gesamt);
    }
    opt.ProgressBar = nullptr;
    opt.ProgressLabel = nullptr;
    if (fortschritt.ProgressSchliessen)
        fortschritt.ProgressSchliessen();
    if (!ok) {
        FehlerMelden(QStringLiteral("Material ") + lauf.Material
                     + QStringLiteral(" konnte nicht optimiert werden:\r\n") + opt.Meldung);
        return false;
    }
    ErgebnisUebernehmen(opt, gesamt);
    return true;
}

bool PlaeneBerechnen(TStangenoptimierung& opt, const TOptimierungsEingabe& eingabe, const TLaufFortschritt& fortschritt)
{
    for (const TMaterialLauf& lauf : eingabe.Materialien)
        if (!MaterialOptimieren(opt, eingabe, lauf, fortschritt))
            return false;
    return true;
}

