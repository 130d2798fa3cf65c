#include "documents/DokumentZeilen.h"

#include "DokumentFixture.h"

#include <gtest/gtest.h>

#include <map>

// The rows of the documents from plain data: no database, no page.

namespace {

// Master data of the cases: KVH0612 with a display name, BSH1020 without
// one, anything else unknown (cross-section 0).
class Stamm {
public:
    Stamm()
    {
        TMaterialSatz kvh;
        kvh.Gefunden = true;
        kvh.Querschnitt = 0.0072;
        kvh.Anzeigename = QStringLiteral("KVH Fichte 6/12");
        kvh.KVHMaterial = QStringLiteral("KVH");
        kvh.Preis = 300;
        kvh.SchnittkostenGerade = 1.5;
        kvh.SchnittkostenZeitGerade = 60;
        kvh.SpezifischesGewicht = 500;
        m_saetze[QStringLiteral("KVH0612")] = kvh;
        TMaterialSatz bsh;
        bsh.Gefunden = true;
        bsh.Querschnitt = 0.02;
        bsh.KVHMaterial = QStringLiteral("BSH");
        bsh.Preis = 500;
        m_saetze[QStringLiteral("BSH1020")] = bsh;
    }
    TMaterialSuche Suche() const
    {
        return [this](const QString& name) -> const TMaterialSatz& {
            const auto it = m_saetze.find(name);
            return it == m_saetze.end() ? m_leer : it->second;
        };
    }

private:
    std::map<QString, TMaterialSatz> m_saetze;
    TMaterialSatz m_leer;
};

// A plan with a trim of 10 mm and a kerf of 4 mm.
TOptimierungsErgebnis schnitt(const QString& material, int anzahl, double stange, const TOptimierteTeile& teile,
                              int restId = 0)
{
    TOptimierungsErgebnis p = plan(material, anzahl, stange, teile, restId);
    p.Daten.Anschnitt1 = 10;
    p.Daten.Schnittstaerke = 4;
    return p;
}

// Two plans of KVH0612 (one with a remnant piece), a remnant bar of an
// unknown material, a plan of BSH1020.
TOptimierungsErgebnisse plaene()
{
    return {schnitt(QStringLiteral("KVH0612"), 2, 13000, {{1, 0, 5000}, {2, 0, 5000}, {0, 0, 2500}}),
            schnitt(QStringLiteral("X"), 1, 6000, {{4, 0, 3000}}, 12),
            schnitt(QStringLiteral("KVH0612"), 1, 5000, {{3, 0, 4000}}),
            schnitt(QStringLiteral("BSH1020"), 1, 12000, {{5, 0, 6000}, {5, 0, 6000}})};
}

// One counted fixed-price row; the others lack a quantity, a length or a
// material and count in the calculation only.
std::vector<TFestpreisZeile> festpreise()
{
    return {{QStringLiteral("BSH1020"), 2, 2.0, 300},
            {QStringLiteral("BSH1020"), 0, 2.0, 300},
            {QStringLiteral("Leim"), 3, 0, 4.5}};
}

QStringList z(std::initializer_list<const char*> zellen)
{
    QStringList l;
    for (const char* c : zellen)
        l << QString::fromUtf8(c);
    return l;
}

TDruckZeile zeile(std::initializer_list<const char*> zellen)
{
    return {z(zellen)};
}

TDruckZeile trenner(int n, char c = '-')
{
    return {{QString(n, QLatin1Char(c))}, true};
}

TFeldDefinition feld(int spalte, int nachkomma = -1)
{
    TFeldDefinition f;
    f.Spalte = spalte;
    f.Nachkommastellen = nachkomma;
    return f;
}

std::string text(const QStringList& zellen)
{
    return zellen.join(QLatin1Char('|')).toStdString();
}

void gleich(const TDruckZeilen& ist, const TDruckZeilen& soll)
{
    ASSERT_EQ(ist.size(), soll.size());
    for (size_t i = 0; i < ist.size(); ++i) {
        EXPECT_EQ(ist[i].Trenner, soll[i].Trenner) << "row " << i + 1;
        EXPECT_EQ(text(ist[i].Zellen), text(soll[i].Zellen)) << "row " << i + 1;
    }
}

// ---------------------------------------------------------------------------

TEST(Spaltenwerte, NumberValuesDecimalsAndEmptyColumns)
{
    const QStringList werte = z({"Brett", "2500", "x"});
    const struct {
        TFeldDefinition feld;
        const char* soll;
    } faelle[] = {
        {feld(0), "7"}, {feld(1), "Brett"}, {feld(2), "2500"}, {feld(2, 1), "2.500,0"},
        {feld(3, 2), ""}, {feld(4), ""}, {feld(-2), ""}, {feld(-3), ""},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(text(Spaltenwerte({f.feld}, werte, 7)), f.soll) << f.feld.Spalte;
}

TEST(AuftragslisteZeilen, GridColumnsInTheUsersOrderWithDisplayNames)
{
    TAuftragslisteEingabe e;
    e.Zeilen = {{z({"", "3", "2,5", "KVH0612", "Sparren"}), 3, 2.5}, {z({"", "1", "4", "X", ""}), 1, 4}};
    e.DatenSpalten = {3, 1, 0, 4};
    gleich(AuftragslisteZeilen(e, Stamm().Suche()),
           {zeile({"KVH Fichte 6/12", "3", "", "Sparren"}), zeile({"X", "1", "", ""})});
}

TEST(AuftragslisteZeilen, ColumnLinesWithMaterialAndGroupSums)
{
    TAuftragslisteEingabe e;
    e.Definition = true;
    e.Felder = {feld(0), feld(3), feld(1, 1), feld(-3, 2), feld(-4, 3), feld(-2)};
    e.Zeilen = {{z({"", "3", "2,5", "KVH0612"}), 3, 2.5},
                {z({"", "2", "5", "BSH1020"}), 2, 5},
                {z({"", "1", "4", "Fichte KVH"}), 1, 4}};
    const QString doppelt(15, QLatin1Char('='));
    const TDruckZeile striche{{QString(), QString(), QString(), doppelt, doppelt, QString()}};
    gleich(AuftragslisteZeilen(e, Stamm().Suche()),
           {zeile({"1", "KVH Fichte 6/12", "3,0", "7,50", "0,054", ""}),
            zeile({"2", "BSH1020", "2,0", "10,00", "0,200", ""}),
            zeile({"3", "Fichte KVH", "1,0", "4,00", "", ""}),
            striche,
            zeile({"", "KVH Fichte 6/12", "", "7,50", "0,054", ""}),
            zeile({"", "BSH1020", "", "10,00", "0,200", ""}),
            zeile({"", "Fichte KVH", "", "4,00", "", ""}),
            striche,
            zeile({"", "KVH", "", "11,50", "0,054", ""}),
            zeile({"", "BSH", "", "10,00", "0,200", ""}),
            striche,
            zeile({"", "SUMME", "", "21,50", "0,254", ""})});
}

TEST(AuftragslisteZeilen, NoSumColumnNoSums)
{
    TAuftragslisteEingabe e;
    e.Definition = true;
    e.Felder = {feld(3), feld(2)};
    e.Zeilen = {{z({"", "3", "2,5", "KVH0612"}), 3, 2.5}};
    gleich(AuftragslisteZeilen(e, Stamm().Suche()), {zeile({"KVH Fichte 6/12", "2,5"})});
}

// ---------------------------------------------------------------------------

TEST(MaterialStatistikAus, PerMaterialOriginAndBarLength)
{
    const TMaterialStatistiken s = MaterialStatistikAus(plaene(), festpreise());
    ASSERT_EQ(s.size(), 4u);
    const struct {
        const char* material;
        bool festpreis;
        double materialLaenge, teileLaenge, restLaenge;
        int materialAnzahl, teileAnzahl, laengen;
    } soll[] = {
        {"KVH0612", false, 31000, 24000, 5000, 3, 5, 2},
        {"X", false, 6000, 3000, 0, 1, 1, 1},
        {"BSH1020", false, 12000, 12000, 0, 1, 2, 1},
        {"BSH1020", true, 4000, 4000, 0, 2, 2, 1},
    };
    for (size_t i = 0; i < s.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s[i].Material, QString::fromUtf8(soll[i].material));
        EXPECT_EQ(s[i].Festpreis, soll[i].festpreis);
        EXPECT_DOUBLE_EQ(s[i].MaterialLaenge, soll[i].materialLaenge);
        EXPECT_DOUBLE_EQ(s[i].TeileLaenge, soll[i].teileLaenge);
        EXPECT_DOUBLE_EQ(s[i].RestLaenge, soll[i].restLaenge);
        EXPECT_EQ(s[i].MaterialAnzahl, soll[i].materialAnzahl);
        EXPECT_EQ(s[i].TeileAnzahl, soll[i].teileAnzahl);
        EXPECT_EQ(int(s[i].Laengen.size()), soll[i].laengen);
    }
    EXPECT_EQ(s[1].Laengen[0].RestID, 12);
    EXPECT_DOUBLE_EQ(s[0].Laengen[1].Stangenlaenge, 5000);
    EXPECT_DOUBLE_EQ(s[0].Laengen[0].RestLaenge, 5000);
}

TEST(StatistikZeilen, PerMaterialThenSeparatorAndSums)
{
    gleich(StatistikZeilen(MaterialStatistikAus(plaene(), festpreise()), Stamm().Suche()),
           {zeile({"KVH Fichte 6/12", "3", "0,223", "0,173", "5", "77,4 %", "0,050", "22,6 %"}),
            zeile({"X", "1", "????", "????", "1", "50,0 %", "????", "50,0 %"}),
            zeile({"BSH1020", "1", "0,240", "0,240", "2", "100,0 %", "", "0,0 %"}),
            zeile({"BSH1020", "2", "0,080", "0,080", "2", "100,0 %", "", "0,0 %"}),
            trenner(21),
            // The sums add the rows as printed; the share follows those sums.
            zeile({"", "", "0,543", "0,493", "10", "", "0,050", "9,2 %"})});
}

// ---------------------------------------------------------------------------

TEST(PlanDruckZeilen, TextFiguresAndColoursByMaterial)
{
    const std::vector<TPlanKennzahlen> kennzahlen = {{80, 25}, {50, 0}, {80, 0}, {100, 0}};
    const auto zeilen = PlanDruckZeilen(plaene(), kennzahlen, Stamm().Suche(), false);
    ASSERT_EQ(zeilen.size(), 4u);
    EXPECT_EQ(zeilen[0].Text, QStringLiteral("KVH Fichte 6/12\r\n2x 13,000 m\r\n10,0 | 2,5 | 80,0 %"));
    EXPECT_EQ(zeilen[1].Text, QStringLiteral("R012 X\r\n1x 6,000 m\r\n10,0 | 0,0 | 50,0 %"));
    const TColor soll[] = {0xF0FFF0, 0xF0FFFF, 0xF0FFF0, 0xF0FFFF};
    for (size_t i = 0; i < zeilen.size(); ++i)
        EXPECT_EQ(zeilen[i].Farbe, soll[i]) << i;
    for (const TPlanDruckZeile& z : PlanDruckZeilen(plaene(), kennzahlen, Stamm().Suche(), true))
        EXPECT_EQ(z.Farbe, TColor(0xFFFFFF));
}

TEST(SchnittlisteZeilen, SortedByMaterialThenLengthWithoutASortKey)
{
    TOptimierungsErgebnisse p = plaene();
    p.push_back(schnitt(QStringLiteral("bsh1020"), 3, 8000, {{6, 0, 4000}, {6, 0, 4000}}));
    gleich(SchnittlisteZeilen(p, Stamm().Suche()),
           {zeile({"bsh1020", "3 * 8,000", "10 _ 4,0", "[6]2*4.000,0", ""}),
            zeile({"BSH1020", "1 * 12,000", "10 _ 4,0", "[5]2*6.000,0", ""}),
            zeile({"KVH Fichte 6/12", "1 * 5,000", "10 _ 4,0", "[3]4.000,0", ""}),
            zeile({"KVH Fichte 6/12", "2 * 13,000", "10 _ 4,0", "[1]5.000,0  [2]5.000,0  [R]2.500,0", ""}),
            zeile({"R12:X", "1 * 6,000", "10 _ 4,0", "[4]3.000,0", "12"})});
}

// ---------------------------------------------------------------------------

TMengenlisteEingabe mengenEingabe()
{
    TMengenlisteEingabe e;
    e.Statistik = MaterialStatistikAus(plaene(), festpreise());
    e.Bestaende = {{{QStringLiteral("KVH0612-13"), QStringLiteral("Halle 1"), 1}, {QString(), QString(), 4}},
                   {{QStringLiteral("REST 012"), QStringLiteral("Regal R9"), 1}},
                   {{QString(), QString(), 0}}};
    return e;
}

TEST(MengenlisteZeilen, StockLackingWeightGroupSumsAndTotal)
{
    const TMengenliste liste = MengenlisteZeilen(mengenEingabe(), Stamm().Suche());
    gleich(liste.Zeilen,
           {zeile({"KVH Fichte 6/12 13,00 m", "KVH0612-13", "26,000 m", "2", "1", "1", "93,6 kg", "Halle 1"}),
            zeile({"KVH Fichte 6/12 5,00 m", "", "5,000 m", "1", "4", "", "18,0 kg", ""}),
            zeile({"KVH Fichte 6/12 ---------------------", "", "31,000 m", "", "", "", "111,6 kg", ""}),
            zeile({"R012 X 6,00 m", "REST 012", "6,000 m", "1", "", "", "", "Regal R9"}),
            zeile({"BSH1020 12,00 m", "", "12,000 m", "1", "", "1", "", ""}),
            zeile({"BSH1020 2,00 m", "", "4,000 m", "2", "", "2", "", ""})});
    EXPECT_EQ(liste.Summe, QStringLiteral("GESAMTSUMME:        Auftrag: 0,493 m³        Lager: 0,543 m³"));
}

// A group sum adds its rows as they print: two rows of 1,0 kg (1,04 kg
// each unrounded) sum to 2,0 kg, not 2,1 kg.
TEST(MengenlisteZeilen, GroupSumsAddThePrintedRows)
{
    TMengenlisteEingabe e;
    e.Statistik = MaterialStatistikAus({plan(QStringLiteral("KVH0612"), 1, 289, {{1, 0, 289}}),
                                        plan(QStringLiteral("KVH0612"), 1, 290, {{1, 0, 290}})},
                                       {});
    e.Gebucht = true;
    gleich(MengenlisteZeilen(e, Stamm().Suche()).Zeilen,
           {zeile({"KVH Fichte 6/12 0,29 m", "", "0,289 m", "1", "", "", "1,0 kg", ""}),
            zeile({"KVH Fichte 6/12 0,29 m", "", "0,290 m", "1", "", "", "1,0 kg", ""}),
            zeile({"KVH Fichte 6/12 ---------------------", "", "0,579 m", "", "", "", "2,0 kg", ""})});
}

TEST(MengenlisteZeilen, PostedStockAndNoGroupSums)
{
    TMengenlisteEingabe e = mengenEingabe();
    e.Gebucht = true;
    e.GruppenSumme = false;
    const TMengenliste liste = MengenlisteZeilen(e, Stamm().Suche());
    ASSERT_EQ(liste.Zeilen.size(), 5u);
    for (const TDruckZeile& z : liste.Zeilen) {
        EXPECT_EQ(z.Zellen[4], QString()) << z.Zellen[0].toStdString();
        EXPECT_EQ(z.Zellen[5], QString()) << z.Zellen[0].toStdString();
    }
}

// ---------------------------------------------------------------------------

TEST(ZuschnittBerechnen, RatesOfMaterialAndSettingsWithTheirMessages)
{
    TMaterialSatz satz;
    satz.SchnittkostenGerade = 1.2;
    satz.SchnittkostenZeitGerade = 90;
    const TMaterialSatz ohne;
    const struct {
        const TMaterialSatz* satz;
        int typ;
        double rate;
        double kosten;
        double sekunden;
        int meldungen;
    } faelle[] = {
        {&satz, 0, 50, 0, 0, 0},         {&satz, 1, 50, 3.6, 0, 0},  {&ohne, 1, 2, 6, 0, 0},
        {&ohne, 1, 0, 0, 0, 1},          {&satz, 2, 60, 4.5, 270, 0}, {&ohne, 2, 60, 0, 0, 1},
        {&ohne, 2, 0, 0, 0, 2},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.typ << " " << f.rate);
        const TZuschnitt z = ZuschnittBerechnen(3, QStringLiteral("KVH0612"), *f.satz, f.typ, f.rate);
        EXPECT_DOUBLE_EQ(z.Kosten, f.kosten);
        EXPECT_DOUBLE_EQ(z.Sekunden, f.sekunden);
        EXPECT_EQ(z.Meldungen.size(), f.meldungen);
    }
    EXPECT_EQ(ZuschnittBerechnen(3, QStringLiteral("KVH0612"), ohne, 2, 0).Meldungen,
              (QStringList{QStringLiteral("Keine Schnittzeit für Material KVH0612"),
                           QStringLiteral("Keine Schnittkosten für Material KVH0612")}));
}

TKalkulationsEingabe kalkEingabe(const char* art, bool definition)
{
    TKalkulationsEingabe e;
    e.Statistik = MaterialStatistikAus({schnitt(QStringLiteral("KVH0612"), 1, 13000, {{1, 0, 10000}})}, festpreise());
    e.Festpreise = festpreise();
    e.Art = QString::fromUtf8(art);
    e.Definition = definition;
    e.Mengenberechnung = 0;
    e.Aufschlag = 10;
    e.ZuschnittskostenTyp = 2;
    e.Zuschnittskosten = 60;
    e.MWSt = 19;
    e.MWStText = QStringLiteral("19 %");
    return e;
}

TEST(KalkulationZeilen, DesignColumnsOfTheInternalCalculation)
{
    const TKalkulation k = KalkulationZeilen(kalkEingabe("", false), Stamm().Suche());
    gleich(k.Zeilen,
           {zeile({"KVH Fichte 6/12 13,0 m", "1", "13,0 m", "10,0 m", "0,072 m³", "76,9 %", "330,00 €", "23,76 €"}),
            zeile({"", "", "13,0 m", "10,0 m", "0,072 m³", "76,9 %", "", ""}),
            zeile({"BSH1020", "", "4,0 m", "4,0 m", "0,080 m³", "(FP)", "300,00 €", "24,00 €"}),
            zeile({"BSH1020", "", "", "", "", "(FP)", "300,00 €", ""}),
            zeile({"Leim", "", "", "", "", "(FP)", "4,50 €", "13,50 €"}),
            zeile({"", "", "4,0 m", "4,0 m", "0,080 m³", "", "", ""}),
            trenner(33),
            zeile({"SUMME", "", "17,0 m", "14,0 m", "0,152 m³", "", "403,03 €", "61,26 €"}),
            zeile({"Aufschlag 10 %", "", "", "", "", "", "", ""}),
            zeile({"Zuschnittskosten 6 Teile", "", "1 Min", "", "", "", "", "1,00 €"}),
            zeile({"MWSt 19 %", "", "", "", "", "", "", "11,83 €"}),
            zeile({"", "", "", "", "", "", "", "================"}),
            zeile({"Gesamtsumme", "", "", "", "", "", "", "74,09 €"})});
    EXPECT_EQ(k.SummenZeile, 8);
    EXPECT_EQ(k.Meldungen, QStringList());
}

TEST(KalkulationZeilen, TheKindsEndDifferentlyUnderColumnLines)
{
    const struct {
        const char* art;
        int zeilen;
        const char* letzte;
    } faelle[] = {{"", 13, "Gesamtsumme"}, {"VK", 12, "Gesamtsumme"}, {"OP", 8, "SUMME"}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.art);
        const TKalkulation k = KalkulationZeilen(kalkEingabe(f.art, true), Stamm().Suche());
        ASSERT_EQ(int(k.Zeilen.size()), f.zeilen);
        EXPECT_EQ(k.Zeilen.back().Zellen.value(0), QString::fromUtf8(f.letzte));
        EXPECT_EQ(text(k.Zeilen[0].Zellen),
                  text(z({"KVH Fichte 6/12 13,0 m", "1", "10,0 m", "0,072 m³", "10,0 m", "0,072 m³", "13,0 m", "0,094 m³",
                     "76,9 %", "", "330,00 €", "23,76 €"})));
        EXPECT_EQ(text(k.Zeilen[7].Zellen),
                  text(z({"SUMME", "", "14,0 m", "0,152 m³", "14,0 m", "0,152 m³", "17,0 m", "0,174 m³", "", "",
                     "403,03 €", "61,26 €"})));
    }
}

TEST(KalkulationZeilen, MissingRatesAreReportedOnce)
{
    TKalkulationsEingabe e = kalkEingabe("", false);
    e.Zuschnittskosten = 0;
    const TKalkulation k = KalkulationZeilen(e, Stamm().Suche());
    EXPECT_EQ(k.Meldungen, QStringList{QStringLiteral("Keine Schnittkosten für Material KVH0612")});
    for (const TDruckZeile& z : k.Zeilen)
        EXPECT_FALSE(z.Zellen.value(0).startsWith(QStringLiteral("Zuschnittskosten")));
}

} // namespace
