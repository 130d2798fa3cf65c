#include "app/Stangenoptimierung.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <time.h>

namespace {

// Margin between the exact score bound and a score computed in doubles.
constexpr double kWertRand = 1e-9;

// More pieces than any bar holds.
constexpr std::int64_t kUnbegrenzt = std::numeric_limits<std::int64_t>::max() / 4;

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
// depth-first search over the order list: every level keeps the first
// candidate of strictly greatest score. What makes it fast without changing
// that answer:
// - Neighbouring entries of equal length form one sort. A level of the
//   plain search tries every entry of a sort; the lowest one sees all the
//   sort's pieces, an entry above it only those from there on. A try that
//   leaves at least as many pieces of the sort as can still fit the rest
//   searches the same plans as the lowest entry's and cannot beat it, so
//   only the few entries near the top of a sort are tried besides the
//   lowest: a thousand rows of one length cost what one row of a thousand
//   pieces costs. Which entry a plan's piece comes from is worked out at
//   the end, as the plain search would have taken it.
// - A candidate whose score bound cannot beat the level's best is not
//   searched.
// - The best filling of a state (start sort, its pieces, rest) is
//   remembered, since later sorts still hold their initial counts; pieces
//   beyond those that can fit do not change the filling.
// - Counts change in place and are restored on the way back.
// The pieces of a run stay in this object from one search to the next, so
// that a search costs nothing per order row that is not in its sorts.
struct TStangenoptimierung::TSuche {
    explicit TSuche(TStangenoptimierung& owner) : o(owner) {}

    // --- The pieces of a run, by position: the entries with pieces in
    // list order ---

    struct Sorte {
        int von = 0;        // first position
        int bis = 0;        // past the last position
        double laenge = 0;
    };

    TStangenoptimierung& o;

    std::vector<int> eintrag;           // order-list index of a position
    std::vector<int> stueck;            // pieces left at a position
    std::vector<int> sorteVon;          // sort of a position
    std::vector<int> position;          // position of an order-list index, -1 for none
    std::vector<std::int64_t> baum;     // Fenwick tree over stueck
    std::vector<Sorte> sorten;
    std::vector<std::int64_t> sortenStueck;
    std::int64_t offen = 0;
    bool sortenGeaendert = true;        // the sorts of the next search are to be made

    void teileUebernehmen(const TBestand& bestand)
    {
        eintrag.clear();
        stueck.clear();
        sorteVon.clear();
        sorten.clear();
        sortenStueck.clear();
        offen = 0;
        position.assign(o.Auftrag.size(), -1);
        // A placement filter sees single entries: each is a sort of its own.
        const bool einzeln = bool(o.Filter);
        const auto n = std::min<std::size_t>(bestand.size(), o.Auftrag.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (bestand[i] <= 0)
                continue;
            const double l = o.Auftrag[i].Laenge;
            const int p = int(eintrag.size());
            if (einzeln || sorten.empty() || !(sorten.back().laenge == l)) {
                sorten.push_back(Sorte{p, p, l});
                sortenStueck.push_back(0);
            }
            sorten.back().bis = p + 1;
            sortenStueck.back() += bestand[i];
            eintrag.push_back(int(i));
            stueck.push_back(bestand[i]);
            sorteVon.push_back(int(sorten.size()) - 1);
            position[i] = p;
            offen += bestand[i];
        }
        sortenGeaendert = true;
        baum.assign(stueck.size() + 1, 0);
        for (std::size_t i = 1; i < baum.size(); ++i) {
            baum[i] += stueck[i - 1];
            const std::size_t j = i + (i & (~i + 1));
            if (j < baum.size())
                baum[j] += baum[i];
        }
    }

    // Pieces at the positions before pos.
    std::int64_t summeBis(int pos) const
    {
        std::int64_t s = 0;
        for (std::size_t i = std::size_t(pos); i > 0; i -= i & (~i + 1))
            s += baum[i];
        return s;
    }

    // The position that holds piece z (from 1) of all positions in order.
    int positionDesStuecks(std::int64_t z) const
    {
        std::size_t p = 0;
        const std::size_t n = baum.size() - 1;
        for (std::size_t schritt = std::bit_floor(n); schritt > 0; schritt >>= 1) {
            if (p + schritt <= n && baum[p + schritt] < z) {
                p += schritt;
                z -= baum[p];
            }
        }
        return int(p);
    }

    void abziehen(int pos, std::int64_t n)
    {
        stueck[std::size_t(pos)] -= int(n);
        for (std::size_t i = std::size_t(pos) + 1; i < baum.size(); i += i & (~i + 1))
            baum[i] -= n;
        sortenStueck[std::size_t(sorteVon[std::size_t(pos)])] -= n;
        offen -= n;
        sortenGeaendert = true;
    }

    void offenerBestand(TBestand& bestand) const
    {
        bestand.assign(o.Auftrag.size(), 0);
        for (std::size_t p = 0; p < eintrag.size(); ++p)
            bestand[std::size_t(eintrag[p])] = stueck[p];
    }

    // The plan as often as the bars and every one of its pieces allow.
    int wiederholen(const TErgebnis& plan, int& stangen)
    {
        std::vector<std::pair<int, std::int64_t>> bedarf;  // position, pieces per bar
        for (const int t : plan.Teile) {
            const int p = position[std::size_t(t)];
            const auto b = std::find_if(bedarf.begin(), bedarf.end(), [p](const auto& x) { return x.first == p; });
            if (b != bedarf.end())
                ++b->second;
            else
                bedarf.emplace_back(p, 1);
        }
        std::int64_t anzahl = std::max(stangen, 1);
        for (const auto& [p, je] : bedarf)
            anzahl = std::min(anzahl, stueck[std::size_t(p)] / je);
        anzahl = std::max<std::int64_t>(anzahl, 1);
        for (const auto& [p, je] : bedarf)
            abziehen(p, anzahl * je);
        stangen -= int(anzahl);
        return int(anzahl);
    }

    // --- One search: the sorts with pieces, numbered from 0 ---

    struct Knoten {
        int k;                  // sort
        int weiter;             // rest of the plan, -1 at its end
        double summe;           // lengths of this piece and the rest of the plan
        std::int64_t danach;    // pieces of the sort left after it; Untersten: the lowest piece was taken
    };
    static constexpr std::int64_t Untersten = -1;

    // An entry near the top of a sort: its position and the sort's pieces
    // from it to the top.
    struct Oben {
        int pos;
        std::int64_t ab;
    };

    struct MemoEintrag {
        std::uint64_t rest = 0;
        std::int64_t anzahl = 0;
        int k = 0;
        int ergebnis = -1;
        std::uint32_t generation = 0;
    };

    // What the plain search would have left in Meldung last.
    enum class MeldungsArt { Leer, ZuLang, Kette };

    std::vector<int> sid;               // sort of each searched sort
    std::vector<double> len;
    std::vector<std::int64_t> cnt;
    std::vector<std::int64_t> cnt0;
    std::vector<std::int64_t> sortenEnde;  // pieces of all positions up to the sort's end
    std::vector<int> bonus;             // +20, 0 or -20 per piece
    std::vector<double> schrittKehrwert;   // 1 / (length + kerf); infinite when not above 0
    std::vector<double> kapazitaet;     // lengths of non-short pieces from k on
    std::vector<std::int64_t> langAb;   // long pieces in sorts k and later
    std::vector<int> obersterPos;       // the top entry with pieces
    std::vector<Oben> oben;             // the entries near the top, from the lowest up
    std::vector<int> obenVon;           // each sort's part of oben
    int untersterIdx = -1;              // the lowest entry of sort 0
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
    int meldIdx = 0;                // ZuLang: the entry
    int meldK = 0;                  // Kette: sort, rest and its pieces there,
    double meldRest = 0;            // the entry (a position; -1 for the
    std::int64_t meldAnzahl = 0;    // lowest one) and the path
    int meldPos = -1;
    IntegerArray meldPfad;

    std::int64_t jetzt() const { return o.Uhr ? o.Uhr() : echteUhr(); }

    int zeileVon(int idx) const { return o.Auftrag[std::size_t(idx)].Zeile; }

    // At most this many pieces of sort k fit r one after the other: one or
    // two more than the exact count, for the rounding of the rests.
    std::int64_t passen(int k, double r) const
    {
        const double x = (r - len[std::size_t(k)] + LaengenToleranz) * schrittKehrwert[std::size_t(k)];
        if (!(x < 1e15))
            return kUnbegrenzt;
        return x < 0 ? 1 : std::int64_t(x) + 2;
    }

    // The position holding piece t counted from the top of sort k.
    int vonOben(int k, std::int64_t t) const
    {
        const Sorte& s = sorten[std::size_t(sid[std::size_t(k)])];
        if (s.bis - s.von == 1)
            return s.von;
        return positionDesStuecks(sortenEnde[std::size_t(k)] - t + 1);
    }

    // The sort's pieces from pos to the top.
    std::int64_t abPosition(int k, int pos) const
    {
        const Sorte& s = sorten[std::size_t(sid[std::size_t(k)])];
        if (s.bis - s.von == 1)
            return stueck[std::size_t(pos)];
        return sortenEnde[std::size_t(k)] - summeBis(pos);
    }

    void vorbereiten(double nutzbar)
    {
        // What depends on the pieces alone is made again only after a plan
        // took some.
        if (sortenGeaendert) {
            sortenGeaendert = false;
            sid.clear();
            len.clear();
            cnt0.clear();
            for (std::size_t s = 0; s < sorten.size(); ++s) {
                if (sortenStueck[s] <= 0)
                    continue;
                sid.push_back(int(s));
                len.push_back(sorten[s].laenge);
                cnt0.push_back(sortenStueck[s]);
            }
            const std::size_t m = sid.size();
            sortenEnde.assign(m, 0);
            obersterPos.resize(m);
            for (std::size_t k = 0; k < m; ++k) {
                const Sorte& s = sorten[std::size_t(sid[k])];
                if (s.bis - s.von == 1) {
                    obersterPos[k] = s.von;
                } else {
                    sortenEnde[k] = summeBis(s.bis);
                    obersterPos[k] = vonOben(int(k), 1);
                }
            }
        }
        const std::size_t m = sid.size();
        bonus.resize(m);
        schrittKehrwert.resize(m);
        bool restWaechst = false;
        for (std::size_t k = 0; k < m; ++k) {
            const double l = len[k];
            const double anteil = l / stange * 100;
            bonus[k] = anteil > 50 ? 20 : (anteil < 20 ? -20 : 0);
            const bool schritt = l + kerf > 0;
            schrittKehrwert[k] = schritt ? 1 / (l + kerf) : std::numeric_limits<double>::infinity();
            restWaechst = restWaechst || !schritt;
        }
        cnt = cnt0;
        kapazitaet.assign(m + 1, 0.0);
        langAb.assign(m + 1, 0);
        for (std::size_t k = m; k-- > 0;) {
            kapazitaet[k] = kapazitaet[k + 1] + (bonus[k] < 0 ? 0.0 : len[k] * double(cnt0[k]));
            langAb[k] = langAb[k + 1] + (bonus[k] > 0 ? cnt0[k] : 0);
        }
        oben.clear();
        obenVon.resize(m + 1);
        for (std::size_t k = 0; k < m; ++k) {
            const Sorte& s = sorten[std::size_t(sid[k])];
            obenVon[k] = int(oben.size());
            if (s.bis - s.von == 1)
                continue;
            const int oberster = obersterPos[k];
            // Entries whose pieces from there on can all fit a bar, below
            // the lowest one (which is always tried).
            const std::int64_t grenze =
                std::min(restWaechst ? kUnbegrenzt : passen(int(k), nutzbar), cnt0[k] - 1);
            std::int64_t ab = 0;
            for (int pos = oberster;;) {
                ab += stueck[std::size_t(pos)];
                if (ab > grenze)
                    break;
                oben.push_back(Oben{pos, ab});
                pos = vonOben(int(k), ab + 1);
            }
            std::reverse(oben.begin() + obenVon[k], oben.end());
        }
        obenVon[m] = int(oben.size());
        untersterIdx = m > 0 ? eintrag[std::size_t(vonOben(0, cnt0[0]))] : -1;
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

    static std::size_t streuwert(int k, std::int64_t anzahl, std::uint64_t rest)
    {
        std::uint64_t h = rest * 0x9E3779B97F4A7C15ull;
        h ^= (std::uint64_t(std::uint32_t(k)) << 32 ^ std::uint64_t(anzahl)) * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 29;
        return std::size_t(h);
    }

    bool memoLesen(int k, std::int64_t anzahl, double rest, int& ergebnis) const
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

    void memoSchreiben(int k, std::int64_t anzahl, double rest, int ergebnis)
    {
        if ((memoBelegt + 1) * 2 > memo.size())
            memoVergroessern();
        const std::uint64_t r = std::bit_cast<std::uint64_t>(rest);
        const std::size_t maske = memo.size() - 1;
        std::size_t p = streuwert(k, anzahl, r) & maske;
        while (memo[p].generation == generation)
            p = (p + 1) & maske;
        memo[p] = MemoEintrag{r, anzahl, k, ergebnis, generation};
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

    // Score of a piece of sort k followed by the plan at node weiter,
    // computed exactly as the plain score of that plan.
    double wert(int k, int weiter) const
    {
        const double summe = len[std::size_t(k)] + (weiter >= 0 ? knoten[std::size_t(weiter)].summe : 0.0);
        double w = summe / stange * 100;
        w = w + bonus[std::size_t(k)];
        for (int p = weiter; p >= 0; p = knoten[std::size_t(p)].weiter)
            w = w + bonus[std::size_t(knoten[std::size_t(p)].k)];
        return w < 1 ? 1 : w;
    }

    // How many of vorrat pieces of more than half the bar can follow in r2
    // (and the length tolerance). Each needs more than half the bar, unless
    // a negative kerf gives room back; negative trims may leave room for
    // more than one.
    double langeTeileMoeglich(double vorrat, double r2) const
    {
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

    // The message of a try of sort k with c pieces at a level with this
    // rest: the entry at pos, or the lowest entry when pos is -1.
    void ketteMerken(int k, double rest, std::int64_t c, int pos)
    {
        meldArt = MeldungsArt::Kette;
        meldK = k;
        meldRest = rest;
        meldAnzahl = c;
        meldPos = pos;
        if (mitFilter)
            meldPfad = pfad;
    }

    struct Bester {
        int knoten = -1;
        double wert = 0;
        double summe = 0;
    };

    enum class Versuch { Beschnitten, Gemerkt, Gesucht };

    // A piece of sort k with s pieces of the sort left after it, on a level
    // whose rest leaves r2 after the piece.
    [[gnu::always_inline]] Versuch versuchen(int k, std::int64_t s, bool unterster, double r2, std::int64_t weitere,
                                             Bester& b)
    {
        const auto ks = std::size_t(k);
        if (b.knoten >= 0) {
            // The pieces after it fill at most r2 and the length tolerance
            // (with a kerf of 0 or more).
            const double kap = (bonus[ks] < 0 ? 0.0 : len[ks] * double(s)) + kapazitaet[ks + 1];
            const double fuellung = kerf >= 0 ? std::min(std::max(r2 + LaengenToleranz, 0.0), kap) : kap;
            const double lang = double((bonus[ks] > 0 ? s : 0) + langAb[ks + 1]);
            const double schranke =
                (len[ks] + fuellung) / stange * 100 + bonus[ks] + 20.0 * langeTeileMoeglich(lang, r2);
            if (std::max(schranke + kWertRand, 1.0) <= b.wert)
                return Versuch::Beschnitten;
        }
        const std::int64_t vorher = cnt[ks];
        cnt[ks] = s;
        int unter = -1;
        Versuch art = Versuch::Gesucht;
        // A filter sees the path; past the time limit levels stop early: in
        // both cases a remembered filling may not apply.
        const bool memoErlaubt = !mitFilter && !zeitErreicht;
        const std::int64_t schluessel = std::min(s, weitere);
        if (memoErlaubt && memoLesen(k, schluessel, r2, unter)) {
            art = Versuch::Gemerkt;
        } else {
            const std::int64_t stoppsVorher = stopps;
            if (mitFilter)
                pfad.push_back(eintrag[std::size_t(obersterPos[ks])]);
            unter = suchen(k, r2);
            if (mitFilter)
                pfad.pop_back();
            if (memoErlaubt && !zeitErreicht && stopps == stoppsVorher)
                memoSchreiben(k, schluessel, r2, unter);
        }
        cnt[ks] = vorher;
        const double w = wert(k, unter);
        if (w > b.wert) {
            b.wert = w;
            b.summe = len[ks] + (unter >= 0 ? knoten[std::size_t(unter)].summe : 0.0);
            knoten.push_back(Knoten{k, unter, b.summe, unterster ? Untersten : s});
            b.knoten = int(knoten.size()) - 1;
        }
        return art;
    }

    // Level 1 and deeper: best filling of rest with sorts from start on.
    int suchen(int start, double rest)
    {
        ++o.Statistik.Knoten;
        meldArt = MeldungsArt::Leer;
        Bester b;
        const int m = int(sid.size());
        for (int k = start; k < m; ++k) {
            const auto ks = std::size_t(k);
            const std::int64_t c = cnt[ks];
            if (c <= 0)
                continue;
            if (mitFilter && !o.Filter(eintrag[std::size_t(obersterPos[ks])], pfad))
                continue;
            const double neu = rest - len[ks];
            if (!RestReicht(neu)) {
                // The plain search tries every entry: the top one is last.
                meldArt = MeldungsArt::ZuLang;
                meldIdx = eintrag[std::size_t(obersterPos[ks])];
                continue;
            }
            const double r2 = neu - kerf;
            const std::int64_t weitere = passen(k, r2);
            const int oberster = obersterPos[ks];
            // The lowest entry first; it is the top one when the top holds
            // every piece the level has.
            Versuch v = versuchen(k, c - 1, true, r2, weitere, b);
            int letzterPos = stueck[std::size_t(oberster)] >= c ? oberster : -1;
            if (v != Versuch::Gesucht)
                ketteMerken(k, rest, c, letzterPos);
            bool stopp = uhrStoppt(b.summe, rest);
            if (!stopp && letzterPos < 0) {
                // Only entries with fewer pieces from there on than can
                // still fit may do better than the lowest one.
                const std::int64_t grenze = std::min(c - 1, weitere);
                int i = obenVon[ks + 1];
                while (i > obenVon[ks] && oben[std::size_t(i) - 1].ab <= grenze)
                    --i;
                for (; i < obenVon[ks + 1]; ++i) {
                    const Oben& e = oben[std::size_t(i)];
                    v = versuchen(k, e.ab - 1, false, r2, weitere, b);
                    letzterPos = e.pos;
                    if (v != Versuch::Gesucht)
                        ketteMerken(k, rest, c, e.pos);
                    stopp = uhrStoppt(b.summe, rest);
                    // The bound only falls for the entries above.
                    if (stopp || v == Versuch::Beschnitten)
                        break;
                }
                // The entries left out end as the top one would.
                if (!stopp && letzterPos != oberster)
                    ketteMerken(k, rest, c, oberster);
            }
            if (stopp) {
                ++stopps;
                break;
            }
        }
        return b.knoten;
    }

    // The message the plain search leaves after trying an entry of sort k
    // (anzahl of its pieces there) at a level with this rest: it follows
    // the last entry tried on every level below.
    QString kettenMeldung(int k, double rest, std::int64_t anzahl, int pos, IntegerArray weg) const
    {
        const int m = int(sid.size());
        for (;;) {
            const auto ks = std::size_t(k);
            const int idx = eintrag[std::size_t(pos)];
            const double neu = rest - len[ks];
            if (!RestReicht(neu))
                return zuLangText(zeileVon(idx));
            rest = neu - kerf;
            --anzahl;
            weg.push_back(idx);
            const bool oberster = pos == obersterPos[ks];
            int letzter = -1;
            for (int j = m - 1; j >= k; --j) {
                const auto js = std::size_t(j);
                const std::int64_t c = j != k || !oberster ? stueck[std::size_t(obersterPos[js])] : anzahl;
                if (c > 0 && (!mitFilter || o.Filter(eintrag[std::size_t(obersterPos[js])], weg))) {
                    letzter = j;
                    break;
                }
            }
            if (letzter < 0)
                return QString();
            if (letzter != k || !oberster)
                anzahl = stueck[std::size_t(obersterPos[std::size_t(letzter)])];
            k = letzter;
            pos = obersterPos[std::size_t(k)];
        }
    }

    QString meldung() const
    {
        switch (meldArt) {
        case MeldungsArt::Leer:
            return QString();
        case MeldungsArt::ZuLang:
            return zuLangText(zeileVon(meldIdx));
        case MeldungsArt::Kette: {
            // The lowest entry holds what the level has of it; an entry
            // above it all its pieces, the top one at most the level's.
            int pos = meldPos;
            std::int64_t anzahl;
            if (pos < 0) {
                pos = vonOben(meldK, meldAnzahl);
                anzahl = meldAnzahl - (abPosition(meldK, pos) - stueck[std::size_t(pos)]);
            } else {
                anzahl = std::min<std::int64_t>(stueck[std::size_t(pos)], meldAnzahl);
            }
            return kettenMeldung(meldK, meldRest, anzahl, pos, meldPfad);
        }
        }
        return QString();
    }

    bool stangeOptimieren(TErgebnis& plan)
    {
        const TMaterialDaten& d = o.Daten;
        const double nutzbar = d.Stangenlaenge - d.Anschnitt1 - d.Anschnitt2;
        stange = d.Stangenlaenge;
        kerf = d.Schnittstaerke;
        o.trace(QStringLiteral("OPTIMIERE"));
        const std::int64_t limit = o.Zeitlimit < 0 ? 10 : o.Zeitlimit;
        zeitgrenze = limit * 1000;
        abbruchgrenze = 4 * zeitgrenze;
        vorbereiten(nutzbar);
        startzeit = jetzt();
        ++o.Statistik.Suchen;
        ++o.Statistik.Knoten;

        plan = TErgebnis();
        bool gefunden = false;
        if (sid.empty()) {
            o.trace(QStringLiteral("Kein BESTAND"));
        } else {
            if (o.ProgressBar)
                o.ProgressBar(untersterIdx + 1, int(o.Auftrag.size()));
            const double neu = nutzbar - len[0];
            if (!RestReicht(neu)) {
                // The first level tries the first entry only.
                meldArt = MeldungsArt::ZuLang;
                meldIdx = untersterIdx;
                o.trace(QStringLiteral("KEINE OPTIMIERUNG"));
            } else {
                cnt[0] = cnt0[0] - 1;
                pfad.push_back(untersterIdx);
                const int unter = suchen(0, neu - kerf);
                plan.Summe = len[0] + (unter >= 0 ? knoten[std::size_t(unter)].summe : 0.0);
                // Each piece comes from the entry the plain search takes:
                // the lowest with pieces left, or the one a try chose.
                plan.Teile.push_back(untersterIdx);
                int k = 0;
                std::int64_t c = cnt0[0] - 1;
                for (int p = unter; p >= 0; p = knoten[std::size_t(p)].weiter) {
                    const Knoten& n = knoten[std::size_t(p)];
                    if (n.k != k) {
                        k = n.k;
                        c = cnt0[std::size_t(k)];
                    }
                    const std::int64_t s = n.danach == Untersten ? c - 1 : n.danach;
                    plan.Teile.push_back(eintrag[std::size_t(vonOben(k, s + 1))]);
                    c = s;
                }
                gefunden = true;
            }
        }
        o.Meldung = meldung();

        const std::int64_t dauer = jetzt() - startzeit;
        o.Statistik.LaengsteSucheMs = std::max(o.Statistik.LaengsteSucheMs, dauer);
        if (dauer >= o.Statistik.DauerGrenzeMs)
            ++o.Statistik.SuchenAbGrenze;
        return gefunden;
    }
};

TStangenoptimierung::TStangenoptimierung() : m_suche(std::make_unique<TSuche>(*this)) {}

TStangenoptimierung::~TStangenoptimierung() = default;

bool TStangenoptimierung::StangeOptimieren(TBestand& Bestand, TErgebnis& Plan)
{
    m_suche->teileUebernehmen(Bestand);
    if (!m_suche->stangeOptimieren(Plan))
        return false;
    for (const int t : Plan.Teile)
        --Bestand[std::size_t(t)];
    return true;
}

void TStangenoptimierung::TeileUebernehmen(const TBestand& Bestand)
{
    m_suche->teileUebernehmen(Bestand);
}

bool TStangenoptimierung::StangeSuchen(TErgebnis& Plan)
{
    return m_suche->stangeOptimieren(Plan);
}

std::int64_t TStangenoptimierung::OffeneTeile() const
{
    return m_suche->offen;
}

void TStangenoptimierung::OffenerBestand(TBestand& Bestand) const
{
    m_suche->offenerBestand(Bestand);
}

int TStangenoptimierung::Wiederholungen(const TErgebnis& Plan)
{
    return m_suche->wiederholen(Plan, Daten.Bestand);
}
