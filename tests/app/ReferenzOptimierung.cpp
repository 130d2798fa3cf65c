/*
 * Cuts bars from order stock with a plain depth-first search, and loops over bar sizes for one
 * material until all stock is placed or no plan is found. Suche holds the options by reference,
 * the result it builds up (trace, node count, message) and the time limits of one search.
 * KombinationSuchen and TeilPlatzieren call each other, one recursion level per piece on the bar.
 * Optimieren runs StangeOptimieren once per candidate size on a copy of the stock, keeps the
 * best-scoring plan, and writes it into Gesamt and the remaining bar counts into Groessen.
 */
#include "ReferenzOptimierung.h"

#include "Allgemeines/Lib.h"

#include <chrono>

namespace referenz {
namespace {

class Suche {
public:
    explicit Suche(const TStangenoptimierung& o) : m_o(o) {}

    TSuchErgebnis run(TBestand& Bestand)
    {
        const TMaterialDaten& d = m_o.Daten;
        // Only the trims are taken off here; the kerf is deducted after each placed piece in
        // TeilPlatzieren.
        const double nutzbar = d.Stangenlaenge - d.Anschnitt1 - d.Anschnitt2;
        m_e.Trace.append(QStringLiteral("OPTIMIERE"));
        m_startzeit = jetzt();
        // Zeitlimit is in seconds, and a negative value means 10. Example: Zeitlimit 1 gives a
        // soft limit of 1000 ms and a hard limit of 4000 ms.
        m_zeitgrenze = std::int64_t(m_o.Zeitlimit < 0 ? 10 : m_o.Zeitlimit) * 1000;
        m_abbruchgrenze = 4 * m_zeitgrenze;
        TErgebnis plan;
        const bool ok = KombinationSuchen(0, Bestand, nutzbar, 0, IntegerArray(), plan);
        // Stock is reduced only here, once per entry of the plan, because the search works on
        // copies. An index listed twice takes two pieces.
        if (ok) {
            for (const int t : plan.Teile)
                Bestand[std::size_t(t)] -= 1;
        }
        m_e.Gefunden = ok;
        m_e.Plan = plan;
        return m_e;
    }

private:
    std::int64_t jetzt() const
    {
        // A clock in the options replaces the steady clock, so the time checks can be driven from
        // outside.
        if (m_o.Uhr)
            return m_o.Uhr();
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    // Scores a plan by the percent of the full bar length it uses, plus 20 for each piece over
    // half the bar and minus 20 for each piece under a fifth. The result is floored at 1, so any
    // non-empty plan beats the empty one (0). Example: a 5000 bar with pieces 2600 and 1000 gives
    // 72 + 20 = 92, since 1000 is exactly 20 % and gets no penalty.
    double ErgebnisWert(const TErgebnis& Plan) const
    {
        if (Plan.Teile.empty())
            return 0;
        const double sl = m_o.Daten.Stangenlaenge;
        double wert = Plan.Summe / sl * 100;
        for (const int t : Plan.Teile) {
            const double anteil = m_o.Auftrag[std::size_t(t)].Laenge / sl * 100;
            if (anteil > 50)
                wert = wert + 20;
            if (anteil < 20)
                wert = wert - 20;
        }
        if (wert < 1)
            wert = 1;
        return wert;
    }

    // Fills Rest with pieces from index Start onward and leaves the best-scoring combination in
    // Plan. Returns whether any piece fit. Indices never drop below Start, so each multiset of
    // pieces is visited once, in non-decreasing index order.
    bool KombinationSuchen(int Start, const TBestand& Bestand, double Rest, int Level, const IntegerArray& Pfad,
                           TErgebnis& Plan)
    {
        ++m_e.Knoten;
        Plan = TErgebnis();
        // This is cleared on every entry, so the message left at the end comes only from a
        // too-long piece found after the latest call began.
        m_e.Meldung = QString();
        bool found = false;
        const int n = int(m_o.Auftrag.size());
        // The first level tries only the first index that has stock and skips Filter, so every
        // plan starts with that piece.
        if (Level == 0) {
            int i = 0;
            while (i < n && Bestand[std::size_t(i)] <= 0)
                ++i;
            if (i >= n) {
                m_e.Trace.append(QStringLiteral("Kein BESTAND"));
                return false;
            }
            TBestand kopie = Bestand;
            TErgebnis kandidat;
            if (TeilPlatzieren(i, kopie, Rest, Level, Pfad, kandidat)) {
                // Plan is still empty here, so a placed candidate is always taken.
                if (ErgebnisWert(kandidat) > ErgebnisWert(Plan))
                    Plan = kandidat;
                found = true;
            } else {
                m_e.Trace.append(QStringLiteral("KEINE OPTIMIERUNG"));
            }
            return found;
        }
        for (int i = Start; i < n; ++i) {
            if (Bestand[std::size_t(i)] <= 0)
                continue;
            if (m_o.Filter && !m_o.Filter(i, Pfad))
                continue;
            TBestand kopie = Bestand;
            TErgebnis kandidat;
            if (!TeilPlatzieren(i, kopie, Rest, Level, Pfad, kandidat))
                continue;
            // The strict comparison keeps the lower index when scores are equal.
            if (ErgebnisWert(kandidat) > ErgebnisWert(Plan))
                Plan = kandidat;
            found = true;
            // Time is checked only after a piece fit. Past the soft limit, this level stops once
            // MehrAls95Prozent holds for the best sum against Rest. Past the hard limit, it stops
            // regardless and records the abort. Outer levels check again after this candidate
            // returns.
            const std::int64_t vergangen = jetzt() - m_startzeit;
            if (vergangen >= m_zeitgrenze) {
                if (MehrAls95Prozent(Plan.Summe, Rest))
                    return found;
                if (vergangen > m_abbruchgrenze) {
                    m_e.Trace.append(QStringLiteral("TIMEOUT ABBRUCH"));
                    return found;
                }
            }
        }
        return found;
    }

    // Places piece i if the rest after it passes RestReicht, then recurses from the same index so
    // the piece may repeat. Returns true even when nothing more fits. The kerf is deducted after
    // the check, so the last piece needs no room for a cut.
    bool TeilPlatzieren(int i, TBestand& Kopie, double Rest, int Level, const IntegerArray& Pfad,
                        TErgebnis& Kandidat)
    {
        const TOptimierungsAuftragsRecord& r = m_o.Auftrag[std::size_t(i)];
        double neuerRest = Rest - r.Laenge;
        if (!RestReicht(neuerRest)) {
            m_e.Meldung = QStringLiteral("Teil ") + QString::number(r.Zeile) + QStringLiteral(" ist zu lang");
            return false;
        }
        // This decrement limits only the deeper search; the caller's stock changes in run.
        Kopie[std::size_t(i)] -= 1;
        Kandidat = TErgebnis();
        Kandidat.Teile.push_back(i);
        Kandidat.Summe = r.Laenge;
        neuerRest = neuerRest - m_o.Daten.Schnittstaerke;
        IntegerArray pfad = Pfad;
        pfad.push_back(i);
        TErgebnis tiefer;
        if (KombinationSuchen(i, Kopie, neuerRest, Level + 1, pfad, tiefer)) {
            for (const int t : tiefer.Teile)
                Kandidat.Teile.push_back(t);
            Kandidat.Summe = Kandidat.Summe + tiefer.Summe;
        }
        return true;
    }

    // The Suche must not outlive the options it refers to.
    const TStangenoptimierung& m_o;
    // Trace and node count build up over all levels of one search.
    TSuchErgebnis m_e;
    std::int64_t m_startzeit = 0;
    std::int64_t m_zeitgrenze = 0;
    std::int64_t m_abbruchgrenze = 0;
};

// Logging is skipped when no protocol list is set.
void protokoll(const TStangenoptimierung& o, const QString& s)
{
    if (o.Protokoll)
        o.Protokoll->append(s);
}

QString f3(double x) { return FormatNumber(x, 3, true); }

} // namespace

TSuchErgebnis StangeOptimieren(const TStangenoptimierung& o, TBestand& Bestand)
{
    return Suche(o).run(Bestand);
}

// Each round of the outer loop picks one bar size and cuts its plan from as many bars as the stock
// allows. It repeats until no stock is left (true) or a round finds no acceptable plan (false).
bool Optimieren(TStangenoptimierung& o, const QString& Material, TGroessenliste& Groessen, TGesamtErgebnis& Gesamt)
{
    o.AuftragSortieren();
    TBestand rest;
    o.BestandFuerMaterial(Material, rest);
    o.Meldung = QString();
    // The trims are saved because o.Daten is overwritten for each size, and remnants use zero
    // trims.
    const double a1 = o.Daten.Anschnitt1;
    const double a2 = o.Daten.Anschnitt2;
    protokoll(o, QString(39, QLatin1Char('-')));
    for (const TGroessenlistenEintrag& g : Groessen)
        protokoll(o, "Material=" + Material + "  " + f3(g.Laenge / 1000) + "m  " + "Bestand="
                         + QString::number(g.Anzahl));
    for (;;) {
        bool gefunden = false;
        bool neueStangen = true;
        // Pass 1 tries remnants and pass 2 tries new bars. Pass 2 runs only if pass 1 chose
        // nothing, so remnants are preferred.
        for (int pass = 1; pass <= 2; ++pass) {
            if (pass == 2 && !neueStangen)
                break;
            double bester = 0;
            int gewaehlt = -1;
            TErgebnis gPlan;
            TBestand gBestand;
            TMaterialDaten gDaten;
            for (std::size_t i = 0; i < Groessen.size(); ++i) {
                const TGroessenlistenEintrag& g = Groessen[i];
                if (!(g.Anzahl > 0) || g.IstRest != (pass == 1))
                    continue;
                o.Daten.Stangenlaenge = g.Laenge;
                o.Daten.Bestand = g.Anzahl;
                o.Daten.ArtikelNummer = g.ArtikelNummer;
                o.Daten.Lagerort = g.Lagerort;
                o.Daten.Material = Material;
                o.Daten.RestID = g.RestID;
                o.Daten.Anschnitt1 = pass == 1 ? 0 : a1;
                o.Daten.Anschnitt2 = pass == 1 ? 0 : a2;
                // Every size searches its own copy, so all sizes compete from the same stock.
                TBestand kopie = rest;
                if (o.ProgressLabel)
                    o.ProgressLabel(Material + "  (" + FormatNumber(g.Laenge / 1000, 2, true) + ")   Plan "
                                    + QString::number(Gesamt.size() + 1));
                const TSuchErgebnis s = StangeOptimieren(o, kopie);
                o.Meldung = s.Meldung;
                if (o.Trace)
                    for (const QString& t : s.Trace)
                        o.Trace(t);
                if (!s.Gefunden)
                    continue;
                const TErgebnis& plan = s.Plan;
                const double sl = o.Daten.Stangenlaenge;
                bool ok = !plan.Teile.empty();
                // A plan rejected for low usage or by Akzeptieren is still logged, marked NICHT
                // VERWENDET.
                if (ok && g.MinAusnutzung != 0 && UnterMindestAusnutzung(plan.Summe, sl, g.MinAusnutzung))
                    ok = false;
                if (ok && o.Akzeptieren && !o.Akzeptieren(plan))
                    ok = false;
                const QString zeile = "Länge=" + f3(sl / 1000) + "m   " + "Rest=" + f3((sl - plan.Summe) / 1000)
                                      + "m " + "Ausnutzung=" + FormatNumber(plan.Summe / sl * 100, 1, true) + "%";
                if (!ok) {
                    protokoll(o, "NICHT VERWENDET: " + zeile);
                    continue;
                }
                protokoll(o, zeile);
                // Example with LangeStangenFaktor 2: a 6000 bar using 5400 scores 90 + 12 = 102.
                // When all stock is used and AllesVerbrauchtBonus is set, +10 replaces the length
                // bonus.
                double wert = plan.Summe / sl * 100;
                bool leer = true;
                for (const int c : kopie)
                    if (c > 0)
                        leer = false;
                if (o.AllesVerbrauchtBonus && leer)
                    wert = wert + 10;
                else if (o.LangeStangenBonus)
                    wert = wert + sl / 1000 * o.LangeStangenFaktor;
                // Because the comparison is >=, a later size wins a tie.
                if (wert >= bester) {
                    bester = wert;
                    gewaehlt = int(i);
                    gPlan = plan;
                    gBestand = kopie;
                    gDaten = o.Daten;
                }
            }
            if (gewaehlt >= 0) {
                o.Daten = gDaten;
                rest = gBestand;
                // Repeats the plan on more bars of this size while bars remain and each of its
                // pieces has stock. Example: a piece with stock 5, used twice per bar, leaves 3
                // after the search and 1 after a second bar. A third bar would go to −1, so anzahl
                // is 2.
                int anzahl = 1;
                o.Daten.Bestand = o.Daten.Bestand - 1;
                while (o.Daten.Bestand > 0) {
                    TBestand k = rest;
                    bool negativ = false;
                    for (const int t : gPlan.Teile) {
                        k[std::size_t(t)] -= 1;
                        if (k[std::size_t(t)] < 0) {
                            negativ = true;
                            break;
                        }
                    }
                    if (negativ)
                        break;
                    anzahl = anzahl + 1;
                    o.Daten.Bestand = o.Daten.Bestand - 1;
                    rest = k;
                }
                Gesamt.push_back(TGesamtErgebnisEintrag{o.Daten, anzahl, gPlan});
                // The bars used are written back, so later rounds see the reduced count.
                Groessen[std::size_t(gewaehlt)].Anzahl = o.Daten.Bestand;
                if (pass == 1)
                    neueStangen = false;
                gefunden = true;
                protokoll(o, "BESTES ERGEBNIS: " + Material + " " + f3(o.Daten.Stangenlaenge / 1000) + "m");
                protokoll(o, QString());
            }
        }
        // The message keeps the last search's text, if any, and adds the length still to place:
        // the remaining stock times piece length, in metres.
        if (!gefunden) {
            if (o.Meldung.isEmpty())
                o.Meldung = QStringLiteral("Keine Optimierung gefunden!");
            double summe = 0;
            for (std::size_t i = 0; i < o.Auftrag.size(); ++i)
                summe = summe + rest[i] * o.Auftrag[i].Laenge;
            o.Meldung = o.Meldung + "\r\n" + "Es müssen noch " + FormatNumber(summe / 1000, 1, false)
                        + " m  optimiert werden";
            return false;
        }
        bool alle = true;
        for (const int c : rest)
            if (c > 0)
                alle = false;
        if (alle)
            return true;
    }
}

} // namespace referenz
