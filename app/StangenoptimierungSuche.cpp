#include "app/Stangenoptimierung.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <time.h>

namespace {

// Margin between the exact score bound and a score computed in doubles.
constexpr double kWertRand = 1e-9;

// Milliseconds are all the time limits need; the coarse clock costs a
// fraction of the precise one.
std::int64_t echteUhr()
{
    timespec t{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &t) != 0)
        clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

QString zuLangText(int zeile)
{
    return QStringLiteral("Teil ") + QString::number(zeile) + QStringLiteral(" ist zu lang");
}

} // namespace

// The single-bar search. It returns exactly the plan of the plain
// depth-first search: every level keeps the first candidate of strictly
// greatest score. Three things make it fast without changing that answer:
// a candidate whose score bound cannot beat the level's best is not
// searched; the best filling of a state (start entry, its count, rest) is
// remembered, since later entries still hold their initial counts; counts
// change in place and are restored on the way back.
struct TStangenoptimierung::TSuche {
    explicit TSuche(TStangenoptimierung& owner) : o(owner) {}

    struct Knoten {
        int k;          // active entry
        int weiter;     // rest of the plan, -1 at its end
        double summe;   // lengths of this piece and the rest of the plan
    };

    struct MemoEintrag {
        std::uint64_t rest = 0;
        int k = 0;
        int anzahl = 0;
        int ergebnis = -1;
        std::uint32_t generation = 0;
    };

    // What the plain search would have left in Meldung last.
    enum class MeldungsArt { Leer, ZuLang, Kette };

    TStangenoptimierung& o;

    // Entries with pieces left at the start of the search, in list order.
    std::vector<int> idx;
    std::vector<double> len;
    std::vector<int> cnt;
    std::vector<int> cnt0;
    std::vector<int> bonus;             // +20, 0 or -20 per piece
    std::vector<double> kapazitaet;     // lengths of non-short pieces from k on
    std::vector<int> langAb;            // long pieces in entries k and later
    double stange = 0;
    double kerf = 0;
    bool mitFilter = false;

    std::vector<Knoten> knoten;
    IntegerArray pfad;

    std::vector<MemoEintrag> memo;
    std::size_t memoBelegt = 0;
    std::uint32_t generation = 0;

    // The clock is read at the first try of a search and then every
    // UhrTakt tries, a few microseconds apart: the limits are kept to the
    // millisecond as before.
    static constexpr int UhrTakt = 128;
    std::int64_t startzeit = 0;
    std::int64_t zeitgrenze = 0;
    std::int64_t abbruchgrenze = 0;
    std::int64_t vergangen = 0;     // at the last reading
    int bisZurUhr = 1;              // tries until the next reading
    bool zeitErreicht = false;
    std::int64_t stopps = 0;

    MeldungsArt meldArt = MeldungsArt::Leer;
    int meldK = 0;
    double meldRest = 0;
    int meldAnzahl = 0;
    IntegerArray meldPfad;

    std::int64_t jetzt() const { return o.Uhr ? o.Uhr() : echteUhr(); }

    void vorbereiten(const TBestand& bestand)
    {
        idx.clear();
        len.clear();
        cnt.clear();
        bonus.clear();
        const auto n = std::min<std::size_t>(bestand.size(), o.Auftrag.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (bestand[i] <= 0)
                continue;
            const double l = o.Auftrag[i].Laenge;
            const double anteil = l / stange * 100;
            idx.push_back(int(i));
            len.push_back(l);
            cnt.push_back(bestand[i]);
            bonus.push_back(anteil > 50 ? 20 : (anteil < 20 ? -20 : 0));
        }
        cnt0 = cnt;
        const std::size_t m = idx.size();
        kapazitaet.assign(m + 1, 0.0);
        langAb.assign(m + 1, 0);
        for (std::size_t k = m; k-- > 0;) {
            kapazitaet[k] = kapazitaet[k + 1] + (bonus[k] < 0 ? 0.0 : len[k] * cnt0[k]);
            langAb[k] = langAb[k + 1] + (bonus[k] > 0 ? cnt0[k] : 0);
        }
        knoten.clear();
        pfad.clear();
        mitFilter = bool(o.Filter);
        if (++generation == 0) {
            for (auto& e : memo)
                e.generation = 0;
            generation = 1;
        }
        memoBelegt = 0;
        if (memo.empty())
            memo.resize(1 << 12);
        zeitErreicht = false;
        vergangen = 0;
        bisZurUhr = 1;
        stopps = 0;
        meldArt = MeldungsArt::Leer;
    }

    static std::size_t streuwert(int k, int anzahl, std::uint64_t rest)
    {
        std::uint64_t h = rest * 0x9E3779B97F4A7C15ull;
        h ^= (std::uint64_t(std::uint32_t(k)) << 32 | std::uint32_t(anzahl)) * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 29;
        return std::size_t(h);
    }

    bool memoLesen(int k, int anzahl, double rest, int& ergebnis) const
    {
        const std::uint64_t r = std::bit_cast<std::uint64_t>(rest);
        const std::size_t maske = memo.size() - 1;
        for (std::size_t p = streuwert(k, anzahl, r) & maske;; p = (p + 1) & maske) {
            const MemoEintrag& e = memo[p];
            if (e.generation != generation)
                return false;
            if (e.rest == r && e.k == k && e.anzahl == anzahl) {
                ergebnis = e.ergebnis;
                return true;
            }
        }
    }

    void memoSchreiben(int k, int anzahl, double rest, int ergebnis)
    {
        if ((memoBelegt + 1) * 2 > memo.size())
            memoVergroessern();
        const std::uint64_t r = std::bit_cast<std::uint64_t>(rest);
        const std::size_t maske = memo.size() - 1;
        std::size_t p = streuwert(k, anzahl, r) & maske;
        while (memo[p].generation == generation)
            p = (p + 1) & maske;
        memo[p] = MemoEintrag{r, k, anzahl, ergebnis, generation};
        ++memoBelegt;
    }

    void memoVergroessern()
    {
        std::vector<MemoEintrag> alt(memo.size() * 2);
        alt.swap(memo);
        const std::size_t maske = memo.size() - 1;
        for (const MemoEintrag& e : alt) {
            if (e.generation != generation)
                continue;
            std::size_t p = streuwert(e.k, e.anzahl, e.rest) & maske;
            while (memo[p].generation == generation)
                p = (p + 1) & maske;
            memo[p] = e;
        }
    }

    // Score of piece k followed by the plan at node weiter, computed exactly
    // as the plain score of that plan.
    double wert(int k, int weiter) const
    {
        const double summe = len[k] + (weiter >= 0 ? knoten[weiter].summe : 0.0);
        double w = summe / stange * 100;
        w = w + bonus[k];
        for (int p = weiter; p >= 0; p = knoten[p].weiter)
            w = w + bonus[knoten[p].k];
        return w < 1 ? 1 : w;
    }

    // How many pieces of more than half the bar can follow piece k in r2
    // (and the length tolerance). Each needs more than half the bar, unless
    // a negative kerf gives room back; negative trims may leave room for
    // more than one.
    double langeTeileMoeglich(int k, double r2) const
    {
        const double vorrat = langAb[k];
        if (kerf < 0)
            return vorrat;
        return std::min(vorrat, std::floor(2 * std::max(r2 + LaengenToleranz, 0.0) / stange + 1e-6));
    }

    // True when the level with this best sum and rest has to stop.
    bool uhrStoppt(double besteSumme, double rest)
    {
        if (--bisZurUhr == 0) {
            bisZurUhr = UhrTakt;
            vergangen = jetzt() - startzeit;
        }
        if (vergangen < zeitgrenze)
            return false;
        zeitErreicht = true;
        if (MehrAls95Prozent(besteSumme, rest))
            return true;
        if (vergangen > abbruchgrenze) {
            o.trace(QStringLiteral("TIMEOUT ABBRUCH"));
            return true;
        }
        return false;
    }

    void ketteMerken(int k, double rest, int anzahl)
    {
        meldArt = MeldungsArt::Kette;
        meldK = k;
        meldRest = rest;
        meldAnzahl = anzahl;
        if (mitFilter)
            meldPfad = pfad;
    }

    // Level 1 and deeper: best filling of rest with entries from start on.
    int suchen(int start, double rest)
    {
        ++o.Statistik.Knoten;
        meldArt = MeldungsArt::Leer;
        int beste = -1;
        double besterWert = 0;
        double besteSumme = 0;
        const int m = int(idx.size());
        for (int k = start; k < m; ++k) {
            if (cnt[k] <= 0)
                continue;
            if (mitFilter && !o.Filter(idx[k], pfad))
                continue;
            const double neu = rest - len[k];
            if (!RestReicht(neu)) {
                meldArt = MeldungsArt::ZuLang;
                meldK = k;
                continue;
            }
            const double r2 = neu - kerf;
            bool gesucht = true;
            if (beste >= 0) {
                // The pieces after k fill at most r2 and the length tolerance
                // (with a kerf of 0 or more).
                const double fuellung =
                    kerf >= 0 ? std::min(std::max(r2 + LaengenToleranz, 0.0), kapazitaet[k]) : kapazitaet[k];
                const double schranke =
                    (len[k] + fuellung) / stange * 100 + bonus[k] + 20.0 * langeTeileMoeglich(k, r2);
                if (std::max(schranke + kWertRand, 1.0) <= besterWert) {
                    ketteMerken(k, rest, cnt[k]);
                    gesucht = false;
                }
            }
            if (gesucht) {
                --cnt[k];
                int unter = -1;
                // A filter sees the path; past the time limit levels stop
                // early: in both cases a remembered filling may not apply.
                const bool memoErlaubt = !mitFilter && !zeitErreicht;
                if (memoErlaubt && memoLesen(k, cnt[k], r2, unter)) {
                    ketteMerken(k, rest, cnt[k] + 1);
                } else {
                    const std::int64_t stoppsVorher = stopps;
                    pfad.push_back(idx[k]);
                    unter = suchen(k, r2);
                    pfad.pop_back();
                    if (memoErlaubt && !zeitErreicht && stopps == stoppsVorher)
                        memoSchreiben(k, cnt[k], r2, unter);
                }
                ++cnt[k];
                const double w = wert(k, unter);
                if (w > besterWert) {
                    besterWert = w;
                    besteSumme = len[k] + (unter >= 0 ? knoten[unter].summe : 0.0);
                    knoten.push_back(Knoten{k, unter, besteSumme});
                    beste = int(knoten.size()) - 1;
                }
            }
            if (uhrStoppt(besteSumme, rest)) {
                ++stopps;
                break;
            }
        }
        return beste;
    }

    // The message the plain search leaves after trying entry k at a level
    // with this rest: it follows the last entry tried on every level below.
    QString kettenMeldung(int k, double rest, int anzahl, IntegerArray weg) const
    {
        const int m = int(idx.size());
        for (;;) {
            const double neu = rest - len[k];
            if (!RestReicht(neu))
                return zuLangText(o.Auftrag[idx[k]].Zeile);
            rest = neu - kerf;
            --anzahl;
            weg.push_back(idx[k]);
            int letzter = -1;
            for (int j = m - 1; j >= k; --j) {
                const int c = j == k ? anzahl : cnt0[j];
                if (c > 0 && (!mitFilter || o.Filter(idx[j], weg))) {
                    letzter = j;
                    break;
                }
            }
            if (letzter < 0)
                return QString();
            if (letzter != k)
                anzahl = cnt0[letzter];
            k = letzter;
        }
    }

    QString meldung() const
    {
        switch (meldArt) {
        case MeldungsArt::Leer:
            return QString();
        case MeldungsArt::ZuLang:
            return zuLangText(o.Auftrag[idx[meldK]].Zeile);
        case MeldungsArt::Kette:
            return kettenMeldung(meldK, meldRest, meldAnzahl, meldPfad);
        }
        return QString();
    }

    bool stangeOptimieren(TBestand& bestand, TErgebnis& plan)
    {
        const TMaterialDaten& d = o.Daten;
        const double nutzbar = d.Stangenlaenge - d.Anschnitt1 - d.Anschnitt2;
        stange = d.Stangenlaenge;
        kerf = d.Schnittstaerke;
        o.trace(QStringLiteral("OPTIMIERE"));
        const std::int64_t limit = o.Zeitlimit < 0 ? 10 : o.Zeitlimit;
        zeitgrenze = limit * 1000;
        abbruchgrenze = 4 * zeitgrenze;
        vorbereiten(bestand);
        startzeit = jetzt();
        ++o.Statistik.Suchen;
        ++o.Statistik.Knoten;

        plan = TErgebnis();
        bool gefunden = false;
        if (idx.empty()) {
            o.trace(QStringLiteral("Kein BESTAND"));
        } else {
            if (o.ProgressBar)
                o.ProgressBar(idx[0] + 1, int(o.Auftrag.size()));
            const double neu = nutzbar - len[0];
            if (!RestReicht(neu)) {
                meldArt = MeldungsArt::ZuLang;
                meldK = 0;
                o.trace(QStringLiteral("KEINE OPTIMIERUNG"));
            } else {
                --cnt[0];
                pfad.push_back(idx[0]);
                const int unter = suchen(0, neu - kerf);
                plan.Teile.push_back(idx[0]);
                plan.Summe = len[0] + (unter >= 0 ? knoten[unter].summe : 0.0);
                for (int p = unter; p >= 0; p = knoten[p].weiter)
                    plan.Teile.push_back(idx[knoten[p].k]);
                gefunden = true;
            }
        }
        o.Meldung = meldung();

        const std::int64_t dauer = jetzt() - startzeit;
        o.Statistik.LaengsteSucheMs = std::max(o.Statistik.LaengsteSucheMs, dauer);
        if (dauer >= o.Statistik.DauerGrenzeMs)
            ++o.Statistik.SuchenAbGrenze;

        if (gefunden) {
            for (const int t : plan.Teile)
                --bestand[std::size_t(t)];
        }
        return gefunden;
    }
};

TStangenoptimierung::TStangenoptimierung() : m_suche(std::make_unique<TSuche>(*this)) {}

TStangenoptimierung::~TStangenoptimierung() = default;

bool TStangenoptimierung::StangeOptimieren(TBestand& Bestand, TErgebnis& Plan)
{
    return m_suche->stangeOptimieren(Bestand, Plan);
}
