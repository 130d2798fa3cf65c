#include "ReferenzOptimierung.h"
#include "StressAuftraege.h"

#include "app/Stangenoptimierung.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// A generated optimization task: order list, sizes and settings.
struct Aufgabe {
    TOptimierungsAuftrag auftrag;
    TGroessenliste groessen;
    TMaterialDaten daten;
    bool allesVerbraucht = false;
    bool langeStangen = false;
    double faktor = 0;
    int maxTeileProStange = 0;      // > 0: a placement filter
    bool akzeptierenNurGerade = false;
};

const QString kMaterial = QStringLiteral("KVH 6/12");

Aufgabe erzeugen(std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    const auto zahl = [&rng](int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(rng); };
    const auto chance = [&zahl](int prozent) { return zahl(1, 100) <= prozent; };

    Aufgabe a;
    const int eintraege = zahl(1, 8);
    std::vector<double> laengen;
    for (int i = 0; i < eintraege; ++i) {
        double l;
        if (!laengen.empty() && chance(30)) {
            l = laengen[std::size_t(zahl(0, int(laengen.size()) - 1))];
        } else {
            l = chance(10) ? zahl(400, 900) * 10.0 : zahl(30, 400) * 10.0;
            if (chance(25))
                l += zahl(1, 9) * 0.1;
        }
        laengen.push_back(l);
        TOptimierungsAuftragsRecord r;
        r.Zeile = zahl(1, 40);
        r.Anzahl = zahl(1, 6);
        r.Laenge = l;
        r.Material = chance(15) ? QStringLiteral("kvh 6/12") : kMaterial;
        a.auftrag.push_back(r);
    }
    if (chance(30)) {
        TOptimierungsAuftragsRecord r;
        r.Zeile = zahl(1, 40);
        r.Anzahl = zahl(1, 3);
        r.Laenge = zahl(50, 500) * 10.0;
        r.Material = QStringLiteral("BSH 8/16");
        a.auftrag.insert(a.auftrag.begin() + zahl(0, int(a.auftrag.size())), r);
    }

    const double stangen[] = {2000, 3000, 4000, 5000, 6000, 8000};
    const int neue = chance(5) ? 0 : zahl(1, 3);
    for (int i = 0; i < neue; ++i) {
        TGroessenlistenEintrag g;
        g.Laenge = stangen[zahl(i == 0 ? 3 : 0, 5)];
        g.Anzahl = i == 0 || chance(50) ? 99999 : zahl(0, 4);
        g.MinAusnutzung = chance(15) ? zahl(30, 90) : 0;
        g.ArtikelNummer = QStringLiteral("A%1").arg(i);
        a.groessen.push_back(g);
    }
    const int reste = zahl(0, 3);
    for (int i = 0; i < reste; ++i) {
        TGroessenlistenEintrag g;
        g.Laenge = zahl(80, 500) * 10.0;
        g.Anzahl = zahl(1, 3);
        g.RestID = 100 + i;
        g.IstRest = true;
        g.MinAusnutzung = chance(50) ? 50 : 0;
        g.Lagerort = QStringLiteral("Halle %1").arg(i);
        a.groessen.insert(a.groessen.begin() + zahl(0, int(a.groessen.size())), g);
    }

    a.daten.Schnittstaerke = chance(20) ? 0 : zahl(1, 5);
    a.daten.Anschnitt1 = chance(30) ? 0 : zahl(1, 15);
    a.daten.Anschnitt2 = chance(30) ? 0 : zahl(1, 15);
    a.daten.MindestRestlaenge = 500;
    a.allesVerbraucht = chance(30);
    a.langeStangen = chance(40);
    a.faktor = zahl(0, 50) / 10.0;
    a.maxTeileProStange = chance(15) ? zahl(1, 4) : 0;
    a.akzeptierenNurGerade = chance(10);
    return a;
}

void einrichten(TStangenoptimierung& o, const Aufgabe& a, QStringList* protokoll, QStringList* trace)
{
    o.AuftragLeeren();
    for (const auto& r : a.auftrag)
        o.AuftragHinzufuegen(r);
    o.Daten = a.daten;
    o.Protokoll = protokoll;
    o.AllesVerbrauchtBonus = a.allesVerbraucht;
    o.LangeStangenBonus = a.langeStangen;
    o.LangeStangenFaktor = a.faktor;
    o.Uhr = [] { return std::int64_t(0); };
    o.Trace = [trace](const QString& z) { trace->append(z); };
    if (a.maxTeileProStange > 0) {
        const int grenze = a.maxTeileProStange;
        o.Filter = [grenze](int, const IntegerArray& pfad) { return int(pfad.size()) < grenze; };
    }
    if (a.akzeptierenNurGerade)
        o.Akzeptieren = [](const TErgebnis& p) { return p.Teile.size() % 2 == 0; };
}

// Runs the optimizer and the reference on the same task; everything they
// leave behind must agree.
void vergleichen(const Aufgabe& a)
{
    TStangenoptimierung schnell;
    QStringList protokollS, traceS;
    einrichten(schnell, a, &protokollS, &traceS);
    TGroessenliste groessenS = a.groessen;
    TGesamtErgebnis gesamtS;
    const bool okS = schnell.Optimieren(kMaterial, groessenS, gesamtS);

    TStangenoptimierung ref;
    QStringList protokollR, traceR;
    einrichten(ref, a, &protokollR, &traceR);
    TGroessenliste groessenR = a.groessen;
    TGesamtErgebnis gesamtR;
    const bool okR = referenz::Optimieren(ref, kMaterial, groessenR, gesamtR);

    ASSERT_EQ(okS, okR);
    ASSERT_EQ(gesamtS, gesamtR);
    EXPECT_EQ(groessenS, groessenR);
    EXPECT_EQ(schnell.Meldung, ref.Meldung);
    EXPECT_EQ(schnell.Daten, ref.Daten);
    EXPECT_EQ(protokollS, protokollR);
    EXPECT_EQ(traceS, traceR);
}

// One bar searched by the optimizer and by the reference from the same
// stock: found flag, plan, remaining stock and message agree. A clock
// maker, when given, starts each of the two searches on a fresh clock.
void stangeVergleichen(TStangenoptimierung& o, const TBestand& bestand,
                       const std::function<TStangenoptimierung::TUhr()>& uhr = {})
{
    TBestand bestandS = bestand;
    TErgebnis planS;
    if (uhr)
        o.Uhr = uhr();
    const bool okS = o.StangeOptimieren(bestandS, planS);
    TBestand bestandR = bestand;
    if (uhr)
        o.Uhr = uhr();
    const referenz::TSuchErgebnis r = referenz::StangeOptimieren(o, bestandR);

    ASSERT_EQ(okS, r.Gefunden);
    ASSERT_EQ(planS, r.Plan);
    ASSERT_EQ(bestandS, bestandR);
    ASSERT_EQ(o.Meldung, r.Meldung);
}

// Whole runs: plans, stock, messages, protocol and trace lines agree.
TEST(StangenoptimierungReferenz, GanzeLaeufeWieDieEinfacheSuche)
{
    for (std::uint64_t seed = 1; seed <= 1500; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const Aufgabe a = erzeugen(seed);

        vergleichen(a);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// Single bars from many stock states, including partly used ones, on longer
// order lists: plan, message and remaining stock agree.
TEST(StangenoptimierungReferenz, EinzelneStangenWieDieEinfacheSuche)
{
    std::mt19937_64 rng(4711);
    const auto zahl = [&rng](int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(rng); };
    for (int fall = 0; fall < 2000; ++fall) {
        SCOPED_TRACE(testing::Message() << "Fall " << fall);
        TStangenoptimierung o;
        o.Uhr = [] { return std::int64_t(0); };
        // Every fourth case packs many short pieces into a bar.
        const bool dicht = fall % 4 == 0;
        const int eintraege = dicht ? zahl(4, 8) : zahl(1, 12);
        for (int i = 0; i < eintraege; ++i) {
            TOptimierungsAuftragsRecord r;
            r.Zeile = i + 1;
            r.Anzahl = dicht ? zahl(2, 6) : zahl(1, 4);
            const double neu = dicht ? zahl(30, 300) * 10.0 : zahl(30, 700) * 10.0 + zahl(0, 3) * 0.5;
            r.Laenge = zahl(1, 4) == 1 && i > 0 ? o.Auftrag.back().Laenge : neu;
            r.Material = kMaterial;
            o.AuftragHinzufuegen(r);
        }
        o.AuftragSortieren();
        o.Daten.Stangenlaenge = (dicht ? zahl(60, 130) : zahl(20, 130)) * 100.0;
        o.Daten.Anschnitt1 = zahl(0, 10);
        o.Daten.Anschnitt2 = zahl(0, 10);
        o.Daten.Schnittstaerke = zahl(0, 6);
        if (zahl(1, 5) == 1) {
            const int grenze = zahl(1, 3);
            o.Filter = [grenze](int, const IntegerArray& pfad) { return int(pfad.size()) < grenze; };
        }
        TBestand bestand;
        o.BestandFuerMaterial(kMaterial, bestand);
        if (!dicht)
            for (int& c : bestand)
                c = zahl(0, c);

        stangeVergleichen(o, bestand);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// Orders of yard size: up to 30 lengths, remnants and six new bar sizes.
TEST(StangenoptimierungReferenz, GrosseAuftraegeWieDieEinfacheSuche)
{
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937_64 rng(seed);
        const auto zahl = [&rng](int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(rng); };
        Aufgabe a;
        // Every other order has only pieces up to 4 m, many to a bar.
        const bool kurz = seed % 2 == 0;
        const int laengen = kurz ? zahl(5, 16) : zahl(5, 30);
        const int laengste = kurz ? 400 : 1298;
        for (int i = 0; i < laengen; ++i)
            a.auftrag.push_back({i + 1, zahl(1, kurz ? 3 : 10), zahl(30, laengste) * 10.0, kMaterial});
        a.groessen = stress::groessen(rng, zahl(0, 30));
        a.daten.Anschnitt1 = 10;
        a.daten.Anschnitt2 = 10;
        a.daten.Schnittstaerke = 4;
        a.langeStangen = seed % 3 == 0;
        a.faktor = 2;

        vergleichen(a);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// The stress orders of the benchmark, made with fewer lengths so that the
// plain search ends: plans and everything else agree.
TEST(StangenoptimierungReferenz, KleineStressAuftraegeWieDieEinfacheSuche)
{
    for (int nummer = 1; nummer <= stress::Anzahl; ++nummer) {
        SCOPED_TRACE(testing::Message() << "Auftrag " << nummer);
        const stress::Auftrag s = stress::erzeugen(nummer, 6);
        Aufgabe a;
        a.auftrag = s.teile;
        a.groessen = s.groessen;
        a.daten = stress::daten();

        vergleichen(a);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// Orders of many rows of a few lengths, most of them one piece, as project
// lists give them: rows of equal length are searched together, and the plans
// still take the rows the plain search takes. Short pieces (where a plan
// with fewer pieces of a length can score higher), both spellings of the
// material, remnants, a filter and an acceptance test included.
TEST(StangenoptimierungReferenz, VieleZeilenWenigerLaengenWieDieEinfacheSuche)
{
    for (std::uint64_t seed = 1; seed <= 600; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937_64 rng(seed * 31);
        const auto zahl = [&rng](int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(rng); };
        Aufgabe a;
        std::vector<double> laengen;
        for (int i = zahl(1, 3); i > 0; --i)
            laengen.push_back(zahl(30, 450) * 10.0 + (zahl(0, 3) == 0 ? zahl(1, 9) * 0.1 : 0));
        for (int i = zahl(4, 13); i > 0; --i) {
            TOptimierungsAuftragsRecord r;
            r.Zeile = zahl(1, 60);
            r.Anzahl = zahl(1, 5) == 1 ? zahl(2, 3) : 1;
            r.Laenge = laengen[std::size_t(zahl(0, int(laengen.size()) - 1))];
            r.Material = zahl(1, 8) == 1 ? QStringLiteral("kvh 6/12") : kMaterial;
            a.auftrag.push_back(r);
        }
        // Many short pieces whose penalties can sink a plan below a score of 1.
        if (zahl(0, 2) == 0)
            a.auftrag.push_back({zahl(1, 60), zahl(5, 25), zahl(5, 15) * 10.0, kMaterial});
        const double stangen[] = {2000, 3000, 4000, 5000, 6000};
        for (int i = zahl(1, 2); i > 0; --i) {
            TGroessenlistenEintrag g;
            g.Laenge = stangen[zahl(0, 4)];
            g.Anzahl = zahl(0, 2) == 0 ? zahl(1, 4) : 99999;
            g.MinAusnutzung = zahl(1, 6) == 1 ? 60 : 0;
            a.groessen.push_back(g);
        }
        a.groessen.back().Anzahl = 99999;
        for (int i = zahl(0, 2); i > 0; --i) {
            TGroessenlistenEintrag g;
            g.Laenge = zahl(80, 400) * 10.0;
            g.Anzahl = zahl(1, 3);
            g.RestID = 100 + i;
            g.IstRest = true;
            g.MinAusnutzung = zahl(0, 1) == 0 ? 50 : 0;
            a.groessen.insert(a.groessen.begin(), g);
        }
        a.daten.Schnittstaerke = zahl(0, 4);
        a.daten.Anschnitt1 = zahl(0, 1) == 0 ? 0 : zahl(1, 15);
        a.daten.Anschnitt2 = a.daten.Anschnitt1;
        a.daten.MindestRestlaenge = 500;
        a.allesVerbraucht = zahl(1, 4) == 1;
        a.langeStangen = zahl(1, 3) == 1;
        a.faktor = zahl(0, 30) / 10.0;
        a.maxTeileProStange = zahl(1, 8) == 1 ? zahl(1, 3) : 0;
        a.akzeptierenNurGerade = zahl(1, 10) == 1;

        vergleichen(a);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// A clock that stands at 0 for the start of a search and at a fixed later
// time for every reading after it.
TStangenoptimierung::TUhr uhrNachStart(std::int64_t spaeter)
{
    return [gestartet = false, spaeter]() mutable {
        const std::int64_t jetzt = gestartet ? spaeter : 0;
        gestartet = true;
        return jetzt;
    };
}

// Few distinct lengths and both spellings of the material: many branches
// meet at the same rest, and longer pieces may follow shorter ones. Past
// the time limits, where levels stop early, the plans still agree.
TEST(StangenoptimierungReferenz, GrobeLaengenWieDieEinfacheSuche)
{
    struct Uhrzeit {
        const char* name;
        int zeitlimit;
        std::int64_t spaeter;
        bool filter;
    };
    const Uhrzeit uhrzeiten[] = {{"unbegrenzt", 10, 0, false},
                                 {"mit Filter", 10, 0, true},
                                 {"nach der Zeitgrenze", 1, 1500, false},
                                 {"nach der Abbruchgrenze", 1, 5000, false}};
    const double laengen[] = {500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 5500, 6000, 7000};
    for (const Uhrzeit& u : uhrzeiten) {
        for (std::uint64_t seed = 1; seed <= 3000; ++seed) {
            SCOPED_TRACE(testing::Message() << u.name << ", seed " << seed);
            std::mt19937_64 rng(seed);
            const auto zahl = [&rng](int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(rng); };
            TStangenoptimierung o;
            const int eintraege = zahl(2, 7);
            for (int i = 0; i < eintraege; ++i) {
                const int anzahl = zahl(1, 3);
                const double laenge = laengen[zahl(0, 10)] + (zahl(0, 1) == 1 ? zahl(0, 99) : 0);
                o.AuftragHinzufuegen({i + 1, anzahl, laenge, zahl(0, 2) == 0 ? QStringLiteral("kvh 6/12") : kMaterial});
            }
            o.AuftragSortieren();
            o.Daten.Stangenlaenge = zahl(4, 14) * 1000.0;
            o.Daten.Schnittstaerke = zahl(0, 3) == 0 ? 5 : 0;
            o.Zeitlimit = u.zeitlimit;
            if (u.filter) {
                const int grenze = zahl(1, 4);
                o.Filter = [grenze](int, const IntegerArray& pfad) { return int(pfad.size()) < grenze; };
            }
            TBestand bestand;
            o.BestandFuerMaterial(kMaterial, bestand);

            stangeVergleichen(o, bestand, [&u] { return uhrNachStart(u.spaeter); });
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

// Single bars of many rows of one or two lengths from partly used stock,
// also past the time limits, where levels stop early: plan, stock and
// message agree. Short pieces make plans whose score is raised to 1, where
// a row higher up can do better than the lowest row of its length.
TEST(StangenoptimierungReferenz, VieleZeilenGleicherLaengeEinzelneStangen)
{
    struct Uhrzeit {
        const char* name;
        int zeitlimit;
        std::int64_t spaeter;
    };
    const Uhrzeit uhrzeiten[] = {
        {"unbegrenzt", 10, 0}, {"nach der Zeitgrenze", 1, 1500}, {"nach der Abbruchgrenze", 1, 5000}};
    for (const Uhrzeit& u : uhrzeiten) {
        for (std::uint64_t seed = 1; seed <= 1500; ++seed) {
            SCOPED_TRACE(testing::Message() << u.name << ", seed " << seed);
            std::mt19937_64 rng(seed * 17);
            const auto zahl = [&rng](int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(rng); };
            TStangenoptimierung o;
            // Tenths of a per cent of the bar: one length of 20 % and more
            // in several rows, one just short of 20 %, and sometimes many
            // pieces of 1 to 3 %.
            const double stange = zahl(40, 120) * 100.0;
            const double a = stange * zahl(200, 350) / 1000;
            const double b = stange * zahl(150, 199) / 1000;
            const int zeilen = zahl(2, 10);
            for (int i = 0; i < zeilen; ++i)
                o.AuftragHinzufuegen({i + 1, zahl(1, 6) == 1 ? 2 : 1, zahl(0, 3) == 0 ? b : a, kMaterial});
            if (zahl(0, 1) == 0)
                o.AuftragHinzufuegen({zeilen + 1, zahl(5, 40), stange * zahl(10, 30) / 1000, kMaterial});
            o.AuftragSortieren();
            o.Daten.Stangenlaenge = stange;
            o.Daten.Schnittstaerke = zahl(0, 2) == 0 ? 0 : zahl(1, 5);
            o.Zeitlimit = u.zeitlimit;
            TBestand bestand;
            o.BestandFuerMaterial(kMaterial, bestand);
            for (int& c : bestand)
                if (zahl(0, 3) == 0)
                    c = 0;

            stangeVergleichen(o, bestand, [&u] { return uhrNachStart(u.spaeter); });
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

// Negative trims leave room for more than one piece of over half the bar,
// a negative kerf gives room back after every cut: plans still agree.
TEST(StangenoptimierungReferenz, NegativeAnschnitteUndSchnittstaerken)
{
    struct Art {
        const char* name;
        bool negativeAnschnitte;
        bool negativerSchnitt;
    };
    const Art arten[] = {{"Anschnitte", true, false}, {"Schnittstaerke", false, true}};
    for (const Art& art : arten) {
        for (std::uint64_t seed = 1; seed <= 3000; ++seed) {
            SCOPED_TRACE(testing::Message() << art.name << ", seed " << seed);
            std::mt19937_64 rng(seed * 7);
            const auto zahl = [&rng](int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(rng); };
            TStangenoptimierung o;
            o.Uhr = [] { return std::int64_t(0); };
            const int eintraege = zahl(2, 7);
            for (int i = 0; i < eintraege; ++i)
                o.AuftragHinzufuegen({i + 1, zahl(1, 3), zahl(5, 90) * 100.0, kMaterial});
            o.AuftragSortieren();
            o.Daten.Stangenlaenge = zahl(40, 130) * 100.0;
            o.Daten.Schnittstaerke = art.negativerSchnitt ? -zahl(1, 300) : zahl(0, 5);
            if (art.negativeAnschnitte) {
                o.Daten.Anschnitt1 = -zahl(0, 8000);
                o.Daten.Anschnitt2 = -zahl(0, 3000);
            }
            TBestand bestand;
            o.BestandFuerMaterial(kMaterial, bestand);

            stangeVergleichen(o, bestand);
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

// Lengths with one decimal on a bar of 100 mm, in triples that fill the bar
// exactly in decimal (with the kerfs): the rests computed in doubles miss 0
// by a few units in the last place, and the plans still agree.
TEST(StangenoptimierungReferenz, DezimaleLaengenDieDieStangeFuellen)
{
    for (std::uint64_t seed = 1; seed <= 3000; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937_64 rng(seed * 13);
        const auto zahl = [&rng](int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(rng); };
        TStangenoptimierung o;
        o.Uhr = [] { return std::int64_t(0); };
        // Tenths of a millimetre.
        const int kerf = zahl(0, 2);
        const int tripel = zahl(1, 3);
        int zeile = 0;
        for (int i = 0; i < tripel; ++i) {
            const int a = zahl(100, 600);
            const int b = zahl(100, 600);
            const int c = 1000 - 2 * kerf - a - b;
            for (const int l : {a, b, c})
                if (l > 0)
                    o.AuftragHinzufuegen({++zeile, zahl(1, 3), l / 10.0, kMaterial});
        }
        o.AuftragSortieren();
        o.Daten.Stangenlaenge = 100;
        o.Daten.Schnittstaerke = kerf / 10.0;
        TBestand bestand;
        o.BestandFuerMaterial(kMaterial, bestand);

        stangeVergleichen(o, bestand);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace
