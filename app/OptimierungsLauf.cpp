/*
 * Runs the optimizer over the materials of a run: PlaeneBerechnen hands each material to
 * MaterialOptimieren, which loads the optimizer through MaterialEinrichten and then runs either
 * the multi-pass squared-timber search or the ordinary search with its optional waste pass, and
 * ErgebnisUebernehmen turns the optimizer's output into plans. One TStangenoptimierung is shared
 * by every step, and its order list, filter, flags and progress callbacks carry over from material
 * to material, so each material must be set up before it is searched. Piece numbers in the
 * optimizer's output index opt.Auftrag, so output must be converted before that list is replaced.
 */
#include "app/OptimierungsLauf.h"

#include "Allgemeines/DebugLog.h"
#include "Allgemeines/Lib.h"
#include "app/FehlerMelden.h"
#include "app/VerarbeitungStammdaten.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <algorithm>
#include <iterator>

bool AuftragUebergeben(TStangenoptimierung& opt, const TOptimierungsAuftrag& teile)
{
    // Emptied first so no piece of the previous material is left in the order list.
    opt.AuftragLeeren();
    // Stops at the first refused record; the records before it stay in the list.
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
        // A remnant plan takes the first entry with its key; for a new bar, a plan without trims
        // prefers a remnant-like entry (IstRest) and a trimmed plan a regular one, the first
        // matching entry being the fallback.
        if (d.RestID > 0 || g.IstRest == ohneAnschnitt)
            return &g;
        if (!gefunden)
            gefunden = &g;
    }
    // Null when no entry matches; the caller then takes nothing off.
    return gefunden;
}

void protokollZeile(const TStangenoptimierung& opt, const QString& zeile)
{
    if (opt.Protokoll)
        opt.Protokoll->append(zeile);
}

double materialLaenge(const TGesamtErgebnis& e)
{
    // Total bar material, e.g. 3 bars of 6000 and 1 of 4000 give 22000.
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

TOptimierungsErgebnisse ErgebnisUebernehmen(const TStangenoptimierung& opt, const TOptimierungsEingabe& eingabe,
                                            const TGesamtErgebnis& Ergebnis, TGroessenliste* Groessen)
{
    // The longest used length of all plans, needed before any plan is converted.
    double groessteSumme = 0;
    for (const TGesamtErgebnisEintrag& e : Ergebnis)
        groessteSumme = std::max(groessteSumme, e.Plan.Summe);
    Log(QStringLiteral("ERGEBNIS"));
    TOptimierungsErgebnisse plaene;
    plaene.reserve(Ergebnis.size());
    for (const TGesamtErgebnisEintrag& e : Ergebnis) {
        TOptimierungsErgebnis r;
        r.Anzahl = e.Anzahl;
        r.Daten = e.Daten;
        if (!eingabe.MaxMaterialLaenge.isEmpty())
            r.Daten.Stangenlaenge = r.Daten.Anschnitt1 + r.Daten.Anschnitt2 + groessteSumme;
        double genutzt = 0;
        QStringList indizes;
        for (int i : e.Plan.Teile) {
            // The index is valid only while opt.Auftrag is still the list this output was cut
            // from.
            const TOptimierungsAuftragsRecord& a = opt.Auftrag.at(std::size_t(i));
            r.Teile.push_back(TOptimiertesTeil{a.Zeile, 0, a.Laenge});
            genutzt += a.Laenge + r.Daten.Schnittstaerke;
            indizes << QString::number(i);
        }
        // E.g. bar 6000, trims 10 and 10, pieces 2000 and 1500 with kerf 4: used 3508, rest 2472,
        // kept as a remnant piece when MindestRestlaenge is at most 2472.
        const double rest = r.Daten.Stangenlaenge - r.Daten.Anschnitt1 - r.Daten.Anschnitt2 - genutzt;
        if (rest >= r.Daten.MindestRestlaenge - LaengenToleranz && rest > LaengenToleranz)
            r.Teile.push_back(TOptimiertesTeil{0, 0, rest});
        Log(QStringLiteral("MATERIAL=") + r.Daten.Material, r.Daten.Stangenlaenge, indizes.join(QLatin1Char(' ')));
        if (Groessen)
            if (TGroessenlistenEintrag* g = groesseDesPlans(*Groessen, e.Daten))
                g->Anzahl -= e.Anzahl;
        plaene.push_back(std::move(r));
    }
    return plaene;
}

bool KantelnFilter(int Index, const IntegerArray& Pfad, int KantelnDurchgang)
{
    // Only the pieces already on the bar count: pass 1 accepts a piece only on an empty bar, so
    // one piece per bar; pass 999 hardly limits anything.
    Q_UNUSED(Index)
    return int(Pfad.size()) < KantelnDurchgang;
}

namespace {

// Drops the plans of a pass above the waste limit and counts the pieces of
// the others off the open order list.
void passAuswerten(const TStangenoptimierung& opt, double maxVerschnitt, TGesamtErgebnis& Ergebnis,
                   TOptimierungsAuftrag& offen)
{
    // Backwards, so erasing an entry does not shift the ones still to be visited.
    for (std::size_t i = Ergebnis.size(); i-- > 0;) {
        const TGesamtErgebnisEintrag& p = Ergebnis[i];
        const double stange = p.Daten.Stangenlaenge;
        // Waste in percent, e.g. 5400 used of 6000 is 10 %, dropped with a limit of 8; bars of
        // length 0 are never dropped.
        if (stange > 0 && 100 - p.Plan.Summe / stange * 100 > maxVerschnitt) {
            Ergebnis.erase(Ergebnis.begin() + std::ptrdiff_t(i));
            continue;
        }
        for (int teil : p.Plan.Teile) {
            const int zeile = opt.Auftrag.at(std::size_t(teil)).Zeile;
            const auto rec = std::find_if(offen.begin(), offen.end(),
                                          [zeile](const TOptimierungsAuftragsRecord& r) { return r.Zeile == zeile; });
            // Each piece of a kept plan lowers its row by the plan's bar count; the first record
            // with that row is used.
            if (rec != offen.end())
                rec->Anzahl -= p.Anzahl;
        }
    }
}

} // namespace

TKantelnErgebnis KantelnOptimieren(TStangenoptimierung& opt, const TOptimierungsEingabe& eingabe,
                                   const QString& Material, TGroessenliste& Groessen, TGesamtErgebnis& Ergebnis)
{
    // 0 becomes 999, which no waste percentage can exceed, so every plan is kept.
    const double maxVerschnitt = eingabe.KantelnMaxVerschnitt == 0 ? 999 : eingabe.KantelnMaxVerschnitt;
    TKantelnErgebnis k;
    // The search works differently with a filter; the materials after this
    // one are cut with one that accepts every piece.
    const auto ende = qScopeGuard([&opt] { opt.Filter = [](int, const IntegerArray&) { return true; }; });
    for (k.KantelnDurchgang = 1;; ++k.KantelnDurchgang) {
        Ergebnis.clear();
        if (k.KantelnDurchgang > 4)
            k.KantelnDurchgang = 999;
        const int durchgang = k.KantelnDurchgang;
        opt.Filter = [durchgang](int Index, const IntegerArray& Pfad) { return KantelnFilter(Index, Pfad, durchgang); };
        const bool letzter = durchgang == 999;
        // Each pass searches on a copy; the real list loses bars only through ErgebnisUebernehmen
        // for the plans that are kept.
        TGroessenliste kopie = Groessen;
        if (!opt.Optimieren(Material, kopie, Ergebnis)) {
            // A failed early pass goes on to the next pass with the same open order.
            if (!letzter)
                continue;
            FehlerMelden(QStringLiteral("Material ") + Material + QStringLiteral(" konnte nicht optimiert werden:\r\n")
                         + opt.Meldung);
            // A failure in the last pass also discards the plans of earlier passes.
            k.Plaene.clear();
            return k;
        }
        // The last pass keeps every plan, whatever its waste.
        if (letzter) {
            const TOptimierungsErgebnisse plaene = ErgebnisUebernehmen(opt, eingabe, Ergebnis, &Groessen);
            k.Plaene.insert(k.Plaene.end(), plaene.begin(), plaene.end());
            k.Ok = true;
            return k;
        }
        TOptimierungsAuftrag offen = opt.Auftrag;
        passAuswerten(opt, maxVerschnitt, Ergebnis, offen);
        // Converted before opt.Auftrag is replaced, because the piece numbers refer to this pass's
        // order list.
        const TOptimierungsErgebnisse plaene = ErgebnisUebernehmen(opt, eingabe, Ergebnis, &Groessen);
        k.Plaene.insert(k.Plaene.end(), plaene.begin(), plaene.end());
        // Every row satisfied: the remaining passes are skipped.
        if (std::none_of(offen.cbegin(), offen.cend(), [](const TOptimierungsAuftragsRecord& r) { return r.Anzahl > 0; })) {
            k.Ok = true;
            return k;
        }
        // The next pass cuts only the counts still open.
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
    // E.g. 3 bars of 6000 using 14400 give 80 %, below 85, so a better cut is sought.
    const double l = a.Anzahl * a.Daten.Stangenlaenge + b.Anzahl * b.Daten.Stangenlaenge;
    const double u = a.Anzahl * a.Plan.Summe + b.Anzahl * b.Plan.Summe;
    if (!(l > 0) || u / l * 100 >= 85)
        return;
    protokollZeile(opt, QStringLiteral("Bisherige MaterialLänge=") + meter(l));
    // The order list now holds only the pieces of the two plans, times their bar counts, and stays
    // that way after the call.
    for (TOptimierungsAuftragsRecord& r : opt.Auftrag)
        r.Anzahl = 0;
    for (const TGesamtErgebnisEintrag* p : {&a, &b})
        for (int teil : p->Plan.Teile)
            opt.Auftrag.at(std::size_t(teil)).Anzahl += p->Anzahl;
    // Stays off after the call.
    opt.LangeStangenBonus = false;

    double beste = l;
    TGesamtErgebnis bester;
    // A candidate size needs stock and must differ from the length of the second-to-last plan's
    // bar.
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
        // A candidate whose sizes alone exceed the best material so far is not searched.
        if (summe > beste)
            return;
        TGesamtErgebnis e;
        if (!opt.Optimieren(Material, kandidat, e))
            return;
        const double m = materialLaenge(e);
        protokollZeile(opt, QStringLiteral("MaterialLänge=") + meter(m));
        // With <= a later candidate of equal length replaces an earlier one.
        if (m <= beste) {
            beste = m;
            bester = std::move(e);
        }
    };
    // Each size alone, then each pair: 4 sizes give 4 + 6 = 10 searches.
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
    // The last two plans are replaced by all plans of the best candidate.
    Ergebnis.erase(Ergebnis.end() - 2, Ergebnis.end());
    Ergebnis.insert(Ergebnis.end(), bester.begin(), bester.end());
}

bool MaterialEinrichten(TStangenoptimierung& opt, const TOptimierungsEingabe& eingabe, const TMaterialLauf& lauf)
{
    opt.Daten = lauf.Daten;
    if (!AuftragUebergeben(opt, lauf.Teile))
        return false;
    // Reset for each material, so no accept callback of an earlier material is used.
    opt.Akzeptieren = nullptr;
    opt.Zeitlimit = eingabe.Zeitlimit;
    return true;
}

namespace {

QString nichtOptimiert(const TStangenoptimierung& opt, const QString& material)
{
    return QStringLiteral("Material ") + material + QStringLiteral(" konnte nicht optimiert werden:\r\n") + opt.Meldung;
}

// The search of an ordinary material with the run's progress window, and
// the improvement of its last two plans when the settings ask for it.
bool suchen(TStangenoptimierung& opt, const TOptimierungsEingabe& eingabe, const TMaterialLauf& lauf,
            const TLaufFortschritt& fortschritt, TGroessenliste& liste, TGesamtErgebnis& gesamt)
{
    if (fortschritt.ProgressZeigen)
        fortschritt.ProgressZeigen(lauf.Material);
    opt.ProgressBar = fortschritt.ProgressBar;
    opt.ProgressLabel = fortschritt.ProgressLabel;
    // Pending events, such as the window just shown, are handled before the search blocks.
    QCoreApplication::processEvents();
    Log(QStringLiteral("MATERIAL=") + lauf.Material);
    // Reset for each material; the long-bar settings come from the run's input.
    opt.AllesVerbrauchtBonus = false;
    opt.LangeStangenBonus = eingabe.LangeStangenBonus;
    opt.LangeStangenFaktor = eingabe.LangeStangenFaktor;
    const bool ok = opt.Optimieren(lauf.Material, liste, gesamt);
    if (ok && eingabe.VerschnittMinimieren && gesamt.size() >= 2 && liste.size() >= 2) {
        protokollZeile(opt, QString());
        protokollZeile(opt, QStringLiteral("VERSCHNITT MINIMIEREN"));
        VerschnittMinimieren(opt, lauf.Material, liste, gesamt);
    }
    // Cleared so later searches do not report into this material's window.
    opt.ProgressBar = nullptr;
    opt.ProgressLabel = nullptr;
    if (fortschritt.ProgressSchliessen)
        fortschritt.ProgressSchliessen();
    return ok;
}

} // namespace

std::optional<TOptimierungsErgebnisse> MaterialOptimieren(TStangenoptimierung& opt, const TOptimierungsEingabe& eingabe,
                                                          const TMaterialLauf& lauf,
                                                          const TLaufFortschritt& fortschritt)
{
    if (!MaterialEinrichten(opt, eingabe, lauf)) {
        FehlerMelden(nichtOptimiert(opt, lauf.Material));
        return std::nullopt;
    }
    // A copy, so the run's input keeps its sizes.
    TGroessenliste liste = lauf.Groessen;
    TGesamtErgebnis gesamt;
    // The squared-timber path reports its own failure and shows no progress window.
    if (lauf.Kanteln) {
        TKantelnErgebnis k = KantelnOptimieren(opt, eingabe, lauf.Material, liste, gesamt);
        if (!k.Ok)
            return std::nullopt;
        return std::move(k.Plaene);
    }
    if (!suchen(opt, eingabe, lauf, fortschritt, liste, gesamt)) {
        FehlerMelden(nichtOptimiert(opt, lauf.Material));
        return std::nullopt;
    }
    // No size list is passed here, so stock counts are not reduced.
    return ErgebnisUebernehmen(opt, eingabe, gesamt);
}

std::optional<TOptimierungsErgebnisse> PlaeneBerechnen(TStangenoptimierung& opt, const TOptimierungsEingabe& eingabe,
                                                       const TLaufFortschritt& fortschritt)
{
    TOptimierungsErgebnisse plaene;
    for (const TMaterialLauf& lauf : eingabe.Materialien) {
        std::optional<TOptimierungsErgebnisse> material = MaterialOptimieren(opt, eingabe, lauf, fortschritt);
        // Plans of the materials already cut are dropped as well.
        if (!material)
            return std::nullopt;
        plaene.insert(plaene.end(), std::make_move_iterator(material->begin()),
                      std::make_move_iterator(material->end()));
    }
    return plaene;
}
