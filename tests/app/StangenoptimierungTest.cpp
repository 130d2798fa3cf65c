/*
 * Tests of TStangenoptimierung, which cuts order pieces from new bars and remnants. Each test
 * builds an order, sets material data (bar length, trims, kerf), and then either runs Optimieren
 * over a size list or runs the single-bar search StangeOptimieren over a stock vector from
 * BestandFuerMaterial. Optimieren writes the chosen plans to a TGesamtErgebnis, lowers the Anzahl
 * of each size it used and leaves a Meldung when it fails. Some tests run the same input through
 * referenz::StangeOptimieren and expect the same plan. Generated stress orders and project lists
 * must reproduce recorded digests of their plans.
 */
#include "ReferenzOptimierung.h"
#include "StressAuftraege.h"

#include "app/Stangenoptimierung.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

namespace {

// The default material of every Teil and of every daten() record.
const QString kKvh = QStringLiteral("KVH 6/12");

// One order row: grid row number, piece count, length in mm and material.
struct Teil {
    int zeile;
    int anzahl;
    double laenge;
    QString material = kKvh;
};

// A size entry for new bars. Tests pass 99999 as an ample stock, and Optimieren lowers Anzahl by
// the bars it uses, so one bar leaves 99998.
TGroessenlistenEintrag neueStange(double laenge, int anzahl, const QString& artikel = QString())
{
    TGroessenlistenEintrag g;
    g.Laenge = laenge;
    g.Anzahl = anzahl;
    g.ArtikelNummer = artikel;
    return g;
}

// A remnant entry. RestID and Lagerort come back in the Daten of plans cut from it. MinAusnutzung
// is the usage in percent a plan must reach before the remnant is taken: at 90, a plan using 83,3
// % is logged as not used.
TGroessenlistenEintrag rest(double laenge, int anzahl, int restId, double minAusnutzung)
{
    TGroessenlistenEintrag g;
    g.Laenge = laenge;
    g.Anzahl = anzahl;
    g.RestID = restId;
    g.IstRest = true;
    g.MinAusnutzung = minAusnutzung;
    g.Lagerort = QStringLiteral("Halle 2");
    return g;
}

// Material data in the shape the optimizer puts into its results: both trims equal,
// MindestRestlaenge 500, and RestID 0 for new bars. Tests pass the stock left after the cut, e.g.
// 99998 after one bar from 99999.
TMaterialDaten daten(double stange, int bestand, double anschnitt, double kerf, int restId = 0)
{
    TMaterialDaten d;
    d.Material = kKvh;
    d.RestID = restId;
    d.Bestand = bestand;
    d.Stangenlaenge = stange;
    d.Anschnitt1 = anschnitt;
    d.Anschnitt2 = anschnitt;
    d.Schnittstaerke = kerf;
    d.MindestRestlaenge = 500;
    return d;
}

// An optimizer with a clock that never moves and collected trace lines.
struct Optimierer {
    TStangenoptimierung o;
    QStringList trace;

    // Pieces go through AuftragHinzufuegen, which rejects invalid lengths. Daten starts with bar
    // length and stock 0: Optimieren sets Daten per size, while the StangeOptimieren tests
    // overwrite Daten themselves.
    Optimierer(const std::vector<Teil>& teile, double anschnitt = 0, double kerf = 0)
    {
        o.AuftragLeeren();
        for (const Teil& t : teile)
            o.AuftragHinzufuegen({t.zeile, t.anzahl, t.laenge, t.material});
        o.Daten = daten(0, 0, anschnitt, kerf);
        // A clock fixed at 0 never passes a time limit, so plans do not depend on speed.
        o.Uhr = [] { return std::int64_t(0); };
        // The lambda captures this, so an Optimierer must stay where it was built while o can
        // still trace.
        o.Trace = [this](const QString& z) { trace.append(z); };
    }
};

TEST(Stangenoptimierung, OhneTeileDesMaterialsKeineOptimierung)
{
    // Both an empty order and an order only of another material must yield no plan.
    const std::vector<std::vector<Teil>> faelle = {{}, {{1, 3, 2000, QStringLiteral("BSH 8/16")}}};
    for (const auto& teile : faelle) {
        SCOPED_TRACE(teile.size());
        Optimierer t(teile);
        // The stock of 99999 must come back untouched when nothing is cut.
        TGroessenliste groessen = {neueStange(6000, 99999)};
        TGesamtErgebnis gesamt;
        EXPECT_FALSE(t.o.Optimieren(kKvh, groessen, gesamt));
        EXPECT_TRUE(gesamt.empty());
        EXPECT_EQ(t.o.Meldung, QStringLiteral("Keine Optimierung gefunden!\r\nEs müssen noch 0,0 m  optimiert werden"));
        EXPECT_EQ(t.trace, (QStringList{"OPTIMIERE", "Kein BESTAND"}));
        EXPECT_EQ(groessen[0].Anzahl, 99999);
    }
}

// Usable length is 6000 - 2 * 10 = 5980, and a kerf of 4 only counts between pieces. Two pieces of
// 2988 take 2988 + 4 + 2988 = 5980 and fit. Two of 2989 would need 5982, so only one is placed.
TEST(Stangenoptimierung, TeilInNutzbarerLaengeUndSchnittUeberDasEnde)
{
    struct Fall {
        double laenge;
        int anzahl;
        bool ok;
        IntegerArray teile;
        double summe;
    };
    // Bar 6000 with trims of 10 mm: 5980 usable; the kerf after the last
    // piece may fall outside the bar.
    const Fall faelle[] = {
        {5980, 1, true, {0}, 5980},
        {2988, 2, true, {0, 0}, 5976},
        {2989, 2, true, {0}, 2989},
        {5980.5, 1, false, {}, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.laenge);
        Optimierer t({{3, f.anzahl, f.laenge}}, 10, 4);
        // StangeOptimieren reads Daten directly, so the bar of 6000 with a stock of 1 replaces the
        // fixture's zero data.
        t.o.Daten = daten(6000, 1, 10, 4);
        TBestand bestand;
        // Stock per order row, by index. StangeOptimieren takes one off for each placed piece,
        // which the check of bestand[0] below relies on.
        t.o.BestandFuerMaterial(kKvh, bestand);
        TErgebnis plan;
        EXPECT_EQ(t.o.StangeOptimieren(bestand, plan), f.ok);
        EXPECT_EQ(plan.Teile, f.teile);
        EXPECT_EQ(plan.Summe, f.summe);
        EXPECT_EQ(bestand[0], f.anzahl - int(f.teile.size()));
        if (!f.ok) {
            EXPECT_EQ(t.o.Meldung, QStringLiteral("Teil 3 ist zu lang"));
            EXPECT_EQ(t.trace, (QStringList{"OPTIMIERE", "KEINE OPTIMIERUNG"}));
        }
    }
}

// The expected scores follow a rule traced through the cases. The base is the percent of the bar
// used. Each piece over 50 % adds 20, and each piece under 20 % takes off 20. A negative total
// comes out as 1, while an empty plan scores 0.
TEST(Stangenoptimierung, ErgebnisWertGrenzenBei50Und20Prozent)
{
    struct Fall {
        std::vector<double> laengen;
        double erwartet;
    };
    // Bar of 1000 mm: shares in percent equal the lengths / 10.
    const Fall faelle[] = {
        {{}, 0},
        {{500, 500}, 100},       // exactly 50 %: no bonus
        {{510}, 51 + 20},
        {{510, 510}, 102 + 40},
        {{200}, 20},             // exactly 20 %: no penalty
        {{300, 190}, 49 - 20},
        {{199}, 1},              // -0,1 raised to 1
        {{100, 100, 100}, 1},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.laengen.size());
        // ErgebnisWert needs only the lengths in Auftrag and Daten.Stangenlaenge, so a bare
        // optimizer without the fixture will do.
        TStangenoptimierung o;
        TErgebnis plan;
        for (const double l : f.laengen) {
            // A plan refers to pieces by their index in Auftrag, so the index is pushed as each
            // row is added.
            o.Auftrag.push_back({int(o.Auftrag.size()) + 1, 1, l, kKvh});
            plan.Teile.push_back(int(o.Auftrag.size()) - 1);
            plan.Summe += l;
        }
        o.Daten.Stangenlaenge = 1000;
        EXPECT_DOUBLE_EQ(o.ErgebnisWert(plan), f.erwartet);
    }
}

TEST(Stangenoptimierung, RestSperrtNeueStangenImSelbenZyklus)
{
    // The new bar of 4000 would take both pieces (97,5 %); the remnant of
    // 3000 (66,7 %) still comes first.
    Optimierer t({{1, 1, 1900}, {2, 1, 2000}}, 10, 0);
    TGroessenliste groessen = {neueStange(4000, 99999, QStringLiteral("N4")), rest(3000, 1, 7, 50)};
    TGesamtErgebnis gesamt;
    ASSERT_TRUE(t.o.Optimieren(kKvh, groessen, gesamt));

    // The remnant's result carries stock 0 after its one bar, its RestID and its Lagerort. Trims
    // and kerf are 0 here, though the new bar's result keeps the trim of 10.
    TMaterialDaten d1 = daten(3000, 0, 0, 0, 7);
    d1.Lagerort = QStringLiteral("Halle 2");
    TMaterialDaten d2 = daten(4000, 99998, 10, 0);
    d2.ArtikelNummer = QStringLiteral("N4");
    // Each result entry holds material data, the number of bars cut this way, and a plan of piece
    // indices with their length sum.
    const TGesamtErgebnis erwartet = {{d1, 1, {{0}, 2000}}, {d2, 1, {{1}, 1900}}};
    EXPECT_EQ(gesamt, erwartet);
    EXPECT_EQ(groessen[0].Anzahl, 99998);
    EXPECT_EQ(groessen[1].Anzahl, 0);
}

// With pieces of 2400 the bars use 96, 90 and 80 %. The cases show which bar Optimieren chooses
// for each setting of the two bonuses and the long-bar factor.
TEST(Stangenoptimierung, GroessenwertUndBoni)
{
    struct Fall {
        const char* name;
        int stueck;
        bool allesVerbraucht;
        bool langeStangen;
        double faktor;
        double gewaehlt;
    };
    // Pieces of 2400: the 5000 bar takes two (96 %), the 8000 bar three
    // (90 %), the 6000 bar two (80 %).
    const Fall faelle[] = {
        {"ohne Bonus", 3, false, false, 0, 5000},
        {"alles verbraucht", 3, true, false, 0, 8000},
        {"Boni addieren sich nicht", 3, true, true, 1, 5000},
        {"kleiner Langbonus", 2, false, true, 3, 5000},
        {"grosser Langbonus", 2, false, true, 20, 8000},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // No trims or kerf, so the usage shares are plain length ratios.
        Optimierer t({{1, f.stueck, 2400}});
        t.o.AllesVerbrauchtBonus = f.allesVerbraucht;
        t.o.LangeStangenBonus = f.langeStangen;
        t.o.LangeStangenFaktor = f.faktor;
        TGroessenliste groessen = {neueStange(5000, 99), neueStange(8000, 99), neueStange(6000, 99)};
        TGesamtErgebnis gesamt;
        ASSERT_TRUE(t.o.Optimieren(kKvh, groessen, gesamt));
        // Only the bar of the first plan is compared.
        EXPECT_EQ(gesamt.front().Daten.Stangenlaenge, f.gewaehlt);
    }
}

TEST(Stangenoptimierung, GleicherGroessenwertWaehltSpaetereGroesseUndBestandBegrenzt)
{
    // Equal plans on both sizes: the later one (A, 5 in stock) wins and is
    // repeated 5 times although 7 bars are needed; then B takes over.
    Optimierer t({{1, 14, 3000}});
    // Both sizes are 6000 long, so every plan of two 3000 pieces scores the same. The later entry
    // A wins the tie but has only 5 bars.
    TGroessenliste groessen = {neueStange(6000, 99999, QStringLiteral("B")), neueStange(6000, 5, QStringLiteral("A"))};
    TGesamtErgebnis gesamt;
    ASSERT_TRUE(t.o.Optimieren(kKvh, groessen, gesamt));

    TMaterialDaten a = daten(6000, 0, 0, 0);
    a.ArtikelNummer = QStringLiteral("A");
    TMaterialDaten b = daten(6000, 99997, 0, 0);
    b.ArtikelNummer = QStringLiteral("B");
    // 14 pieces of 3000 need 7 bars: 5 from A until its stock is 0, then 2 from B, which leaves
    // 99997.
    const TGesamtErgebnis erwartet = {{a, 5, {{0, 0}, 6000}}, {b, 2, {{0, 0}, 6000}}};
    EXPECT_EQ(gesamt, erwartet);
    EXPECT_EQ(groessen[0].Anzahl, 99997);
    EXPECT_EQ(groessen[1].Anzahl, 0);
}

TEST(Stangenoptimierung, WiederholungNurSolangeJedesTeilNochGebrauchtWird)
{
    // Five pieces of 3000 on 6000 bars: the two-piece plan repeats twice, which uses 4 pieces. The
    // fifth piece gets a plan of its own, 3 bars in all.
    Optimierer t({{4, 5, 3000}});
    TGroessenliste groessen = {neueStange(6000, 99999)};
    TGesamtErgebnis gesamt;
    ASSERT_TRUE(t.o.Optimieren(kKvh, groessen, gesamt));
    ASSERT_EQ(gesamt.size(), 2u);
    EXPECT_EQ(gesamt[0].Anzahl, 2);
    EXPECT_EQ(gesamt[0].Plan.Teile, (IntegerArray{0, 0}));
    EXPECT_EQ(gesamt[1].Anzahl, 1);
    EXPECT_EQ(gesamt[1].Plan.Teile, (IntegerArray{0}));
    EXPECT_EQ(groessen[0].Anzahl, 99996);
}

// Three rows of one 2,1 m piece each on a 10 m bar. After the first row
// the plain search tries the second and then the third: after the second
// the third row's piece fits too, and then only 1 dm pieces, whose
// penalties leave the plan a score of 1; after the third three 1,93 m
// pieces fill the bar to 99,9 %. Rows of equal length are searched
// together, and the third row still wins as in the plain search.
TEST(Stangenoptimierung, ObereZeileGleicherLaengeKannBesserSein)
{
    Optimierer t({{1, 1, 2100}, {2, 1, 2100}, {3, 1, 2100}, {4, 3, 1930}, {5, 20, 100}});
    // Sorting must come before BestandFuerMaterial so that stock indices match the sorted rows.
    // Indices 0 to 2 are then the 2100 rows, 3 the 1930 row and 4 the 100 row.
    t.o.AuftragSortieren();
    t.o.Daten = daten(10000, 1, 0, 0);
    TBestand bestand;
    t.o.BestandFuerMaterial(kKvh, bestand);
    // A copy taken before the search lowers bestand, so the reference starts from the same stock.
    TBestand bestandRef = bestand;
    TErgebnis plan;
    ASSERT_TRUE(t.o.StangeOptimieren(bestand, plan));
    // 2 * 2100 + 3 * 1930 = 9990 of 10000.
    EXPECT_EQ(plan.Teile, (IntegerArray{0, 2, 3, 3, 3}));
    EXPECT_EQ(bestand, (TBestand{0, 1, 0, 0, 20}));
    const referenz::TSuchErgebnis r = referenz::StangeOptimieren(t.o, bestandRef);
    EXPECT_EQ(r.Plan.Teile, plan.Teile);
}

TEST(Stangenoptimierung, ZeitgrenzenBeendenDieEbenen)
{
    struct Fall {
        const char* name;
        int zeitlimit;
        // Zeitlimit is given in seconds and the clock in ms: the abort cases at 4001 ms (limit 1)
        // and 40001 ms (limit -1, i.e. 10 s) both log TIMEOUT ABBRUCH.
        std::int64_t spaeter;       // clock after the start, ms
        std::vector<Teil> teile;
        // The plan with a limit the fixed clock cannot reach.
        IntegerArray unbegrenzt;
        IntegerArray erwartet;
        bool timeout;
    };
    const Fall faelle[] = {
        // Limit 0: every level stops after its first placed piece once the
        // clock has moved.
        {"Grenze 0", 0, 1, {{1, 1, 3000}, {2, 1, 2500}, {3, 2, 1500}}, {0, 2, 2}, {0, 1}, true},
        // Past the limit a level stops when its best plan fills more than
        // 95 % of its rest; 2900 of 3000 does.
        {"95 Prozent", 1, 1500, {{1, 1, 3000}, {2, 1, 2900}, {3, 2, 1500}}, {0, 2, 2}, {0, 1}, false},
        // 2500 of 3000 does not, so the level goes on to the better plan.
        {"unter 95 Prozent", 1, 1500, {{1, 1, 3000}, {2, 1, 2500}, {3, 2, 1500}}, {0, 2, 2}, {0, 2, 2}, false},
        {"Abbruchgrenze", 1, 4001, {{1, 1, 3000}, {2, 1, 2500}, {3, 2, 1500}}, {0, 2, 2}, {0, 1}, true},
        // A negative limit stands for 10 seconds.
        {"negativ vor 10 s", -1, 9999, {{1, 1, 3000}, {2, 1, 2900}, {3, 2, 1500}}, {0, 2, 2}, {0, 2, 2}, false},
        {"negativ nach 10 s", -1, 10000, {{1, 1, 3000}, {2, 1, 2900}, {3, 2, 1500}}, {0, 2, 2}, {0, 1}, false},
        {"negativ nach 40 s", -1, 40001, {{1, 1, 3000}, {2, 1, 2500}, {3, 2, 1500}}, {0, 2, 2}, {0, 1}, true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Variant 0 runs the optimizer and variant 1 the reference search on the same timed clock.
        for (int variante = 0; variante < 2; ++variante) {
            Optimierer t(f.teile);
            t.o.AuftragSortieren();
            t.o.Daten = daten(6000, 1, 0, 0);
            TBestand bestand;
            t.o.BestandFuerMaterial(kKvh, bestand);
            TBestand bestandRef = bestand;
            // With the clock fixed at 0, a limit of 100 never ends a level. The plan {0, 2, 2} =
            // 3000 + 1500 + 1500 fills the 6000 bar.
            t.o.Zeitlimit = 100;
            TErgebnis plan;
            ASSERT_TRUE(t.o.StangeOptimieren(bestand, plan));
            EXPECT_EQ(plan.Teile, f.unbegrenzt);

            // The timed run searches bestandRef, because the untimed run has already used up
            // bestand.
            t.o.Zeitlimit = f.zeitlimit;
            bool gestartet = false;
            const std::int64_t spaeter = f.spaeter;
            // The first call, taken as the start, reads 0, and every later call reads spaeter. The
            // mutable copy keeps the flag inside the stored lambda.
            t.o.Uhr = [gestartet, spaeter]() mutable {
                const std::int64_t z = gestartet ? spaeter : 0;
                gestartet = true;
                return z;
            };
            // Cleared so the TIMEOUT check only sees the timed run's lines.
            t.trace.clear();
            if (variante == 0) {
                ASSERT_TRUE(t.o.StangeOptimieren(bestandRef, plan));
                EXPECT_EQ(plan.Teile, f.erwartet);
                EXPECT_EQ(t.trace.contains(QStringLiteral("TIMEOUT ABBRUCH")), f.timeout);
            } else {
                const referenz::TSuchErgebnis r = referenz::StangeOptimieren(t.o, bestandRef);
                EXPECT_EQ(r.Plan.Teile, f.erwartet);
                EXPECT_EQ(r.Trace.contains(QStringLiteral("TIMEOUT ABBRUCH")), f.timeout);
            }
        }
    }
}

TEST(Stangenoptimierung, ProtokollZeilenUndFortschritt)
{
    // Trims 10 and kerf 4. The remnant of 3000 asks for 90 %, so it never qualifies: 2500 uses
    // 83,3 % of it and 2000 uses 66,7 %.
    Optimierer t({{1, 2, 2000}, {2, 1, 2500}}, 10, 4);
    QStringList protokoll;
    QStringList beschriftungen;
    std::vector<std::pair<int, int>> balken;
    // The protocol is written through the pointer. Labels and the bar are fed once per size and
    // plan.
    t.o.Protokoll = &protokoll;
    t.o.ProgressLabel = [&beschriftungen](const QString& s) { beschriftungen.append(s); };
    t.o.ProgressBar = [&balken](int position, int maximum) { balken.emplace_back(position, maximum); };
    TGroessenliste groessen = {rest(3000, 1, 5, 90), neueStange(6000, 99999)};
    TGesamtErgebnis gesamt;
    ASSERT_TRUE(t.o.Optimieren(kKvh, groessen, gesamt));

    // Rest values are bar length minus the sum of the pieces: 6000 - 4500 = 1500 in cycle 1, and
    // 6000 - 2000 = 4000 in cycle 2.
    const QStringList erwartet = {
        QString(39, u'-'),
        "Material=KVH 6/12  3,000m  Bestand=1",
        "Material=KVH 6/12  6,000m  Bestand=99999",
        "NICHT VERWENDET: Länge=3,000m   Rest=0,500m Ausnutzung=83,3%",
        "Länge=6,000m   Rest=1,500m Ausnutzung=75,0%",
        "BESTES ERGEBNIS: KVH 6/12 6,000m",
        "",
        "NICHT VERWENDET: Länge=3,000m   Rest=1,000m Ausnutzung=66,7%",
        "Länge=6,000m   Rest=4,000m Ausnutzung=33,3%",
        "BESTES ERGEBNIS: KVH 6/12 6,000m",
        "",
    };
    EXPECT_EQ(protokoll, erwartet);
    EXPECT_EQ(beschriftungen, (QStringList{"KVH 6/12  (3,00)   Plan 1", "KVH 6/12  (6,00)   Plan 1",
                                           "KVH 6/12  (3,00)   Plan 2", "KVH 6/12  (6,00)   Plan 2"}));
    EXPECT_EQ(balken, (std::vector<std::pair<int, int>>{{1, 2}, {1, 2}, {2, 2}, {2, 2}}));
    ASSERT_EQ(gesamt.size(), 2u);
    EXPECT_EQ(gesamt[0].Plan, (TErgebnis{{0, 1}, 4500}));
    EXPECT_EQ(gesamt[1].Plan, (TErgebnis{{1}, 2000}));
    // Two bars were taken from 99999.
    EXPECT_EQ(gesamt[1].Daten.Bestand, 99997);

    // Without a protocol the plans are the same.
    Optimierer ohne({{1, 2, 2000}, {2, 1, 2500}}, 10, 4);
    TGroessenliste groessen2 = {rest(3000, 1, 5, 90), neueStange(6000, 99999)};
    TGesamtErgebnis gesamt2;
    ASSERT_TRUE(ohne.o.Optimieren(kKvh, groessen2, gesamt2));
    EXPECT_EQ(gesamt2, gesamt);
    EXPECT_EQ(groessen2, groessen);
}

TEST(Stangenoptimierung, FehlgeschlageneZyklen)
{
    struct Fall {
        const char* name;
        // nurPaare installs an Akzeptieren that rejects plans of fewer than two pieces.
        std::vector<Teil> teile;
        TGroessenliste groessen;
        bool nurPaare;
        // Plans stored before the failing cycle.
        std::size_t plaene;
        QString meldung;
    };
    // Each message ends with the still uncut length in metres, with one decimal. Case 1 has 7000 +
    // 1000 = 8,0 m, and case 4 turns 1234,5 mm into 1,2 m.
    const Fall faelle[] = {
        {"zu lang für jede Größe", {{4, 1, 7000}, {5, 1, 1000}},
         {rest(3000, 1, 5, 0), neueStange(6000, 99999)}, false, 0,
         "Teil 4 ist zu lang\r\nEs müssen noch 8,0 m  optimiert werden"},
        // The last search leaves the message of its deepest level.
        {"Bestand aufgebraucht", {{1, 2, 5000}}, {neueStange(6000, 1)}, false, 1,
         "Teil 1 ist zu lang\r\nEs müssen noch 5,0 m  optimiert werden"},
        {"nicht akzeptiert", {{2, 3, 3000}}, {neueStange(6000, 99)}, true, 1,
         "Keine Optimierung gefunden!\r\nEs müssen noch 3,0 m  optimiert werden"},
        {"ungültige Stangenlänge", {{2, 1, 1234.5}}, {neueStange(0, 99)}, false, 0,
         "Ungültige Stangenlänge 0 mm\r\nEs müssen noch 1,2 m  optimiert werden"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Failures are checked only through Optimieren's result, the count of plans and Meldung.
        Optimierer t(f.teile);
        if (f.nurPaare)
            t.o.Akzeptieren = [](const TErgebnis& p) { return p.Teile.size() >= 2; };
        TGroessenliste groessen = f.groessen;
        TGesamtErgebnis gesamt;
        EXPECT_FALSE(t.o.Optimieren(kKvh, groessen, gesamt));
        EXPECT_EQ(gesamt.size(), f.plaene);
        EXPECT_EQ(t.o.Meldung, f.meldung);
    }
}

TEST(Stangenoptimierung, UngueltigeTeileWerdenAbgewiesen)
{
    TStangenoptimierung o;
    // A row of zero pieces is accepted without a message even with length 0, yet it is not stored,
    // as Auftrag stays empty.
    EXPECT_TRUE(o.AuftragHinzufuegen({1, 0, 0, kKvh}));
    EXPECT_TRUE(o.Meldung.isEmpty());
    EXPECT_FALSE(o.AuftragHinzufuegen({3, 2, 0, kKvh}));
    EXPECT_EQ(o.Meldung, QStringLiteral("Teil 3 hat keine gültige Länge"));
    EXPECT_FALSE(o.AuftragHinzufuegen({4, 2, -100, kKvh}));
    EXPECT_TRUE(o.Auftrag.empty());

    // Written around AuftragHinzufuegen: the run refuses instead of cutting.
    o.Auftrag.push_back({5, 1, 2000, kKvh});
    o.Auftrag.push_back({6, 1, 0, kKvh});
    TGroessenliste groessen = {neueStange(6000, 9)};
    TGesamtErgebnis gesamt;
    EXPECT_FALSE(o.Optimieren(kKvh, groessen, gesamt));
    EXPECT_TRUE(gesamt.empty());
    EXPECT_EQ(o.Meldung, QStringLiteral("Teil 6 hat keine gültige Länge\r\nEs müssen noch 2,0 m  optimiert werden"));
}

TEST(Stangenoptimierung, SortierungNachMaterialLaengeUndZeile)
{
    TStangenoptimierung o;
    o.AuftragHinzufuegen({5, 1, 3000, kKvh});
    o.AuftragHinzufuegen({2, 1, 3000, kKvh});
    o.AuftragHinzufuegen({9, 1, 4000, kKvh});
    o.AuftragHinzufuegen({1, 1, 3000, QStringLiteral("BSH 8/16")});
    o.AuftragHinzufuegen({3, 1, 3000, kKvh});
    o.AuftragSortieren();
    std::vector<int> zeilen;
    for (const auto& r : o.Auftrag)
        zeilen.push_back(r.Zeile);
    // Sorting puts the material first (BSH before KVH), then length with the longest first, then
    // the row in rising order. A second sort must not move anything.
    EXPECT_EQ(zeilen, (std::vector<int>{1, 9, 2, 3, 5}));
    o.AuftragSortieren();
    std::vector<int> nochmal;
    for (const auto& r : o.Auftrag)
        nochmal.push_back(r.Zeile);
    EXPECT_EQ(nochmal, zeilen);

    TBestand bestand;
    // A lowercase material name still matches the KVH rows, so the match ignores case. Rows of
    // other materials get 0.
    o.BestandFuerMaterial(QStringLiteral("kvh 6/12"), bestand);
    EXPECT_EQ(bestand, (TBestand{0, 1, 1, 1, 1}));

    // AuftragLeeren resets Zeitlimit to 10 along with clearing the order.
    o.Zeitlimit = 4;
    o.AuftragLeeren();
    EXPECT_TRUE(o.Auftrag.empty());
    EXPECT_EQ(o.Zeitlimit, 10);
}

TEST(Stangenoptimierung, FilterBegrenztTeileProStange)
{
    Optimierer t({{1, 3, 2000}, {2, 1, 1000}});
    std::vector<std::pair<int, IntegerArray>> aufrufe;
    // The filter sees the index of the candidate piece and the path including it. Rejecting paths
    // of two or more limits a bar to two pieces, so three 2000 pieces no longer fill one 6000 bar.
    t.o.Filter = [&aufrufe](int index, const IntegerArray& pfad) {
        aufrufe.emplace_back(index, pfad);
        return pfad.size() < 2;
    };
    TGroessenliste groessen = {neueStange(6000, 99999)};
    TGesamtErgebnis gesamt;
    ASSERT_TRUE(t.o.Optimieren(kKvh, groessen, gesamt));
    ASSERT_EQ(gesamt.size(), 2u);
    EXPECT_EQ(gesamt[0].Plan.Teile, (IntegerArray{0, 0}));
    EXPECT_EQ(gesamt[0].Anzahl, 1);
    EXPECT_EQ(gesamt[1].Plan.Teile, (IntegerArray{0, 1}));
    ASSERT_FALSE(aufrufe.empty());
    EXPECT_EQ(aufrufe.front(), (std::pair<int, IntegerArray>{0, {0}}));
}

// Pieces that fill a bar exactly in decimal take one bar whatever order the
// rows have, although the rest computed in doubles can come out a few units
// in the last place below 0; a piece 0,001 mm too long still does not fit.
TEST(Stangenoptimierung, TeileDieDieStangeGenauFuellen)
{
    // Metres as typed, times 1000, plus an oversize of 5 mm.
    const auto meter = [](const char* text) { return StrToFloatTolerant(QString::fromLatin1(text)) * 1000 + 5; };
    struct Fall {
        const char* name;
        std::vector<double> laengen;
        double stange;
        double anschnitt;
        double kerf;
        std::size_t stangen;
    };
    // For the metre case, 3250 + 2020 + 702 = 5972 plus two kerfs of 4 is 5980, exactly 6000 minus
    // two trims of 10.
    const Fall faelle[] = {
        {"47,2 + 27,3 + 25,5", {47.2, 27.3, 25.5}, 100, 0, 0, 1},
        {"33,4 + 33,4 + 33,2", {33.4, 33.2, 33.4}, 100, 0, 0, 1},
        {"Meter mit Anschnitt und Schnitt", {meter("3,245"), meter("2,015"), meter("0,697")}, 6000, 10, 4, 1},
        {"0,001 mm zu lang", {47.2, 27.3, 25.501}, 100, 0, 0, 2},
    };
    for (const Fall& f : faelle) {
        // Every order of the three rows is tried, and row numbers follow their place in the
        // permuted list.
        std::vector<int> reihenfolge = {0, 1, 2};
        do {
            SCOPED_TRACE(testing::Message() << f.name << ", Zeilen " << reihenfolge[0] << reihenfolge[1]
                                            << reihenfolge[2]);
            std::vector<Teil> teile;
            for (const int i : reihenfolge)
                teile.push_back({i + 1, 1, f.laengen[std::size_t(i)]});
            Optimierer t(teile, f.anschnitt, f.kerf);
            TGroessenliste groessen = {neueStange(f.stange, 99999)};
            TGesamtErgebnis gesamt;
            ASSERT_TRUE(t.o.Optimieren(kKvh, groessen, gesamt));
            ASSERT_EQ(gesamt.size(), f.stangen);
            if (f.stangen == 1) {
                EXPECT_EQ(gesamt[0].Anzahl, 1);
                EXPECT_EQ(gesamt[0].Plan.Teile.size(), 3u);
            } else {
                EXPECT_EQ(gesamt[0].Plan.Teile.size() + gesamt[1].Plan.Teile.size(), 3u);
            }
        } while (std::next_permutation(reihenfolge.begin(), reihenfolge.end()));
    }
}

// Every piece is cut, every plan fits its bar, no remnant is used more
// often than it is there, and the plans are the recorded ones.
void aufgezeichnetePlaenePruefen(const stress::Auftrag& a, std::uint32_t erwartet)
{
    // einrichten passes the order on and sets trims, kerf and no time limit, as an optimization
    // run would.
    TStangenoptimierung o;
    stress::einrichten(o, a);
    TGroessenliste groessen = a.groessen;
    TGesamtErgebnis gesamt;
    const bool ok = o.Optimieren(stress::kMaterial, groessen, gesamt);
    ASSERT_TRUE(ok) << o.Meldung.toStdString();

    std::map<int, int> geschnitten;     // grid row -> pieces
    std::map<int, int> reste;           // remnant -> bars
    for (const TGesamtErgebnisEintrag& e : gesamt) {
        const TMaterialDaten& d = e.Daten;
        // One kerf lies between each two pieces of a bar.
        const double kerfs = d.Schnittstaerke * double(e.Plan.Teile.size() - 1);
        // LaengenToleranz absorbs the double rounding that can push an exact fill a few units past
        // the usable length.
        EXPECT_LE(e.Plan.Summe + kerfs, d.Stangenlaenge - d.Anschnitt1 - d.Anschnitt2 + LaengenToleranz);
        double summe = 0;
        for (const int t : e.Plan.Teile) {
            // Each piece is cut once per bar of this plan, so it counts Anzahl times for its grid
            // row.
            geschnitten[o.Auftrag[size_t(t)].Zeile] += e.Anzahl;
            summe += o.Auftrag[size_t(t)].Laenge;
        }
        EXPECT_NEAR(summe, e.Plan.Summe, 1e-6);
        // A RestID above 0 marks a plan cut from a remnant.
        if (d.RestID > 0)
            reste[d.RestID] += e.Anzahl;
    }
    for (const TOptimierungsAuftragsRecord& r : a.teile)
        EXPECT_EQ(geschnitten[r.Zeile], r.Anzahl) << "Zeile " << r.Zeile;
    for (const TGroessenlistenEintrag& g : a.groessen) {
        if (g.IstRest) {
            // A remnant may not give more bars than its listed Anzahl.
            EXPECT_LE(reste[g.RestID], g.Anzahl) << "Rest " << g.RestID;
        }
    }
    // The digest covers success, bar lengths, remnants, counts and piece indices in order. Any
    // change in which plan wins a tie changes it.
    EXPECT_EQ(stress::pruefsumme(ok, gesamt), erwartet);
}

// The stress orders of the benchmark.
TEST(Stangenoptimierung, StressAuftraegeBehaltenIhrePlaene)
{
    for (int nummer = 1; nummer <= stress::Anzahl; ++nummer) {
        SCOPED_TRACE(testing::Message() << "Auftrag " << nummer);
        // The stress orders are regenerated from their number, so the recorded digests stay valid.
        aufgezeichnetePlaenePruefen(stress::erzeugen(nummer), stress::Pruefsummen[size_t(nummer - 1)]);
    }
}

// Project lists of 1,500 rows, most of one piece: rows of equal length are
// searched together, and the plans still name the rows that were recorded
// when every row was searched on its own.
TEST(Stangenoptimierung, ProjektlistenBehaltenIhrePlaene)
{
    for (int nummer = 1; nummer <= stress::Projektlisten; ++nummer) {
        SCOPED_TRACE(testing::Message() << "Projektliste " << nummer);
        // Each list has ProjektlistenZeilen rows, and its digest is checked the same way.
        aufgezeichnetePlaenePruefen(stress::projektliste(nummer, stress::ProjektlistenZeilen),
                          stress::ProjektlistenPruefsummen[size_t(nummer - 1)]);
    }
}

} // namespace
