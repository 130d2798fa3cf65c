/*
 * Tests the row builders of the order list, statistics, plan labels, cutting list, quantity list
 * and calculation on plain plan data. Stamm stands in for the material master data through a
 * lookup callback. Each builder returns rows of cell texts, which gleich compares cell by cell,
 * joined with '|'. Several cases pin down one rounding rule: a sum adds its rows as they print,
 * not their unrounded values.
 */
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
    // KVH0612 is 6 × 12 cm, so its cross-section is 0,06 m × 0,12 m = 0,0072 m²; most volumes
    // below are a length in metres times this value.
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
    // The lambda captures this, so the lookup must not outlive its Stamm. A temporary
    // Stamm().Suche() lives only until the end of the full expression that uses it.
    TMaterialSuche Suche() const
    {
        return [this](const QString& name) -> const TMaterialSatz& {
            const auto it = m_saetze.find(name);
            // Any unknown name gets a reference to one default-constructed record.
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
    // Trim and kerf show up as "10 _ 4,0" in the cutting list rows.
    TOptimierungsErgebnis p = plan(material, anzahl, stange, teile, restId);
    p.Daten.Anschnitt1 = 10;
    p.Daten.Schnittstaerke = 4;
    return p;
}

// Two plans of KVH0612 (one with a remnant piece), a remnant bar of an
// unknown material, a plan of BSH1020.
TOptimierungsErgebnisse plaene()
{
    // First KVH plan: two 13 m bars, each cut into 5 m + 5 m pieces plus a 2,5 m piece with number
    // 0, which the cutting list prints as [R]. Material is 2 × 13000 + 5000 = 31000 mm. Parts are
    // 2 × 10000 + 4000 = 24000 mm. Remnant is 2 × 2500 = 5000 mm.
    return {schnitt(QStringLiteral("KVH0612"), 2, 13000, {{1, 0, 5000}, {2, 0, 5000}, {0, 0, 2500}}),
            schnitt(QStringLiteral("X"), 1, 6000, {{4, 0, 3000}}, 12),
            schnitt(QStringLiteral("KVH0612"), 1, 5000, {{3, 0, 4000}}),
            schnitt(QStringLiteral("BSH1020"), 1, 12000, {{5, 0, 6000}, {5, 0, 6000}})};
}

// One counted fixed-price row; the others lack a quantity, a length or a
// material and count in the calculation only.
std::vector<TFestpreisZeile> festpreise()
{
    // The BSH row with 2 pieces of 2,0 m adds 4000 mm to the statistics; the zero-quantity row and
    // the length-less "Leim" do not.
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

// A separator row is a single cell of n characters with the separator flag set.
TDruckZeile trenner(int n, char c = '-')
{
    return {{QString(n, QLatin1Char(c))}, true};
}

// Nachkommastellen -1 leaves the decimals unset.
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
    // ASSERT_EQ returns on a size mismatch, so the loop indexes both lists safely.
    ASSERT_EQ(ist.size(), soll.size());
    for (size_t i = 0; i < ist.size(); ++i) {
        EXPECT_EQ(ist[i].Trenner, soll[i].Trenner) << "row " << i + 1;
        EXPECT_EQ(text(ist[i].Zellen), text(soll[i].Zellen)) << "row " << i + 1;
    }
}

// ---------------------------------------------------------------------------

TEST(Spaltenwerte, NumberValuesDecimalsAndEmptyColumns)
{
    // Column 0 prints the running number passed as the last argument (7). Columns 1 to 3 are the
    // values, counted from 1. Decimals reformat "2500" with German grouping as "2.500,0". Columns
    // beyond the values and the negative columns -2 and -3 print empty here.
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
    // DatenSpalten picks grid columns 3, 1, 0, 4 in that order. The known material in column 3
    // prints by its display name; the unknown "X" keeps its name.
    e.Zeilen = {{z({"", "3", "2,5", "KVH0612", "Sparren"}), 3, 2.5}, {z({"", "1", "4", "X", ""}), 1, 4}};
    e.DatenSpalten = {3, 1, 0, 4};
    gleich(AuftragslisteZeilen(e, Stamm().Suche()),
           {zeile({"KVH Fichte 6/12", "3", "", "Sparren"}), zeile({"X", "1", "", ""})});
}

TEST(AuftragslisteZeilen, ColumnLinesWithMaterialAndGroupSums)
{
    TAuftragslisteEingabe e;
    e.Definition = true;
    // Fields: running number, material, quantity with one decimal, -3 as quantity × length (3 ×
    // 2,5 = 7,50), -4 as volume (7,5 m × 0,0072 = 0,054; BSH 10 m × 0,02 = 0,200; unknown material
    // empty), and -2 printing nothing.
    e.Felder = {feld(0), feld(3), feld(1, 1), feld(-3, 2), feld(-4, 3), feld(-2)};
    e.Zeilen = {{z({"", "3", "2,5", "KVH0612"}), 3, 2.5},
                {z({"", "2", "5", "BSH1020"}), 2, 5},
                {z({"", "1", "4", "Fichte KVH"}), 1, 4}};
    // Double lines of 15 '=' stand only over the two summed columns. Below come per-material sums,
    // then groups: "KVH" sums 7,50 and the 4,00 of "Fichte KVH". Then the total: 7,50 + 10,00 +
    // 4,00 = 21,50.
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
    // Without a negative field there is no summed column, so only the data row is produced.
    e.Felder = {feld(3), feld(2)};
    e.Zeilen = {{z({"", "3", "2,5", "KVH0612"}), 3, 2.5}};
    gleich(AuftragslisteZeilen(e, Stamm().Suche()), {zeile({"KVH Fichte 6/12", "2,5"})});
}

// ---------------------------------------------------------------------------

TEST(MaterialStatistikAus, PerMaterialOriginAndBarLength)
{
    // Plans merge per material in order of first appearance, and fixed-price entries follow them.
    // KVH0612 holds both bar lengths, 13000 first. MaterialAnzahl 3 = 2 + 1 bars, and TeileAnzahl
    // 5 = 2 × 2 + 1 pieces.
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

// "L-A m³" is the difference of the two volumes as the row prints them,
// so that the column adds up to the difference of the totals: 6,006 m of
// KVH0612 is 0,0432 m³ (0,043), the piece of 5,931 m 0,0427 m³ (0,043);
// their difference alone, 0,0005 m³, would print 0,001.
TEST(StatistikZeilen, RemainderIsTheDifferenceOfThePrintedVolumes)
{
    const TMaterialStatistiken statistik =
        MaterialStatistikAus({plan(QStringLiteral("KVH0612"), 1, 6006, {{1, 0, 5931}}),
                              plan(QStringLiteral("BSH1020"), 1, 5000, {{2, 0, 4000}})},
                             {});
    // The KVH share 1,2 % comes from lengths, 75 / 6006. The total share is 0,020 / 0,143 = 14,0
    // %.
    gleich(StatistikZeilen(statistik, Stamm().Suche()),
           {zeile({"KVH Fichte 6/12", "1", "0,043", "0,043", "1", "98,8 %", "", "1,2 %"}),
            zeile({"BSH1020", "1", "0,100", "0,080", "1", "80,0 %", "0,020", "20,0 %"}),
            trenner(21),
            zeile({"", "", "0,143", "0,123", "2", "", "0,020", "14,0 %"})});
}

// ---------------------------------------------------------------------------

TEST(PlanDruckZeilen, TextFiguresAndColoursByMaterial)
{
    // One set of figures per plan. The label text gives the name, the bars and the figures, and a
    // remnant plan is prefixed with R and its three-digit ID. Both KVH plans share one colour. The
    // last argument true makes every row white.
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
    // The appended lowercase "bsh1020" sorts first. Within KVH the 5 m bar comes before 13 m, and
    // the remnant row "R12:X" comes last with its ID in the final cell. Pieces print as
    // [number]count*length.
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
    // Stock per statistics entry and bar length: the 13 m KVH bar has one in Halle 1, the 5 m bar
    // four, and the remnant its shelf. The fixed-price entry has no stock list.
    e.Bestaende = {{{QStringLiteral("KVH0612-13"), QStringLiteral("Halle 1"), 1}, {QString(), QString(), 4}},
                   {{QStringLiteral("REST 012"), QStringLiteral("Regal R9"), 1}},
                   {{QString(), QString(), 0}}};
    return e;
}

TEST(MengenlisteZeilen, StockLackingWeightGroupSumsAndTotal)
{
    // Weight is metres × 0,0072 × 500: 26 m → 93,6 kg and 5 m → 18,0 kg. The sixth cell shows the
    // shortfall: 2 needed − 1 in stock = 1, and blank when four cover one. X and BSH have no
    // weight: X is unknown and BSH has no specific weight. The total repeats the statistics totals
    // 0,493 and 0,543.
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
    // 0,289 m × 0,0072 × 500 = 1,0404 kg and 0,290 m → 1,044 kg; both print 1,0.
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
    // Switching off group sums drops the KVH sum row, leaving 5 rows. Cells 5 and 6 are then empty
    // in every row.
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
    // Type 0 costs nothing. Type 1 charges per part: the material's 1,2 × 3 = 3,6 takes precedence
    // over the rate 50, and the rate 2 gives 6. Type 2 uses the material's time: 90 s × 3 = 270 s,
    // which at 60 per hour is 4,5. Each missing time or rate adds one message.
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
    // One KVH bar of 13 m with a 10 m piece, plus the fixed prices: markup 10 %, cut costs by time
    // at 60, VAT 19 %.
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
    // The KVH price is 300 + 10 % = 330, so 0,072 m³ costs 23,76 €. The fixed BSH row gives 0,080
    // m³ × 300 = 24,00 € and Leim 3 × 4,50 = 13,50 €, making 61,26 € in all. VAT is 19 % of 61,26
    // + 1,00, which is 11,83 €, and the grand total 74,09 €.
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
    // SummenZeile counts from 1: "SUMME" is the eighth row.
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
        // The order volume 0,072 and material volume 0,094 (13 m × 0,0072 = 0,0936) now each have
        // their own column.
        EXPECT_EQ(text(k.Zeilen[0].Zellen),
                  text(z({"KVH Fichte 6/12 13,0 m", "1", "10,0 m", "0,072 m³", "10,0 m", "0,072 m³", "13,0 m", "0,094 m³",
                     "76,9 %", "", "330,00 €", "23,76 €"})));
        EXPECT_EQ(text(k.Zeilen[7].Zellen),
                  text(z({"SUMME", "", "14,0 m", "0,152 m³", "14,0 m", "0,152 m³", "17,0 m", "0,174 m³", "", "",
                     "403,03 €", "61,26 €"})));
    }
}

// The k-th printed column of the rows under the column lines, as the page
// prints it; separators left out.
QStringList gedruckt(const TDruckZeilen& zeilen, const std::vector<TFeldDefinition>& felder, int k)
{
    QStringList spalte;
    int nummer = 0;
    // The number rises only on data rows, so running numbers match the printed page; value(k - 1)
    // turns the 1-based column into an index.
    for (const TDruckZeile& zeile : zeilen)
        if (!zeile.Trenner)
            spalte << Spaltenwerte(felder, zeile.Zellen, ++nummer).value(k - 1);
    return spalte;
}

// A column line may print a value column with fewer decimals than the
// document writes: every total then adds its rows as that column prints
// them (0,0144 m³ prints 0,01 three times, and the total 0,03, not 0,04).
TEST(Summen, TotalsAddTheirColumnAsTheColumnLinePrintsIt)
{
    // Each 2 m piece is 2 × 0,0072 = 0,0144 m³ and prints 0,01. The bars 6, 7 and 8 m give 0,0432,
    // 0,0504 and 0,0576, printed 0,04, 0,05 and 0,06, with the subtotal 0,15.
    const TOptimierungsErgebnisse dreiLaengen = {plan(QStringLiteral("KVH0612"), 1, 6000, {{1, 0, 2000}}),
                                                 plan(QStringLiteral("KVH0612"), 1, 7000, {{2, 0, 2000}}),
                                                 plan(QStringLiteral("KVH0612"), 1, 8000, {{3, 0, 2000}})};
    // 0,72 m × 0,02 = 0,0144 m³, so the fixed-price row also prints 0,01.
    const std::vector<TFestpreisZeile> festpreis = {{QStringLiteral("BSH1020"), 1, 0.72, 300}};

    // Calculation: columns 6 (order m³) and 8 (material m³) with two decimals.
    TKalkulationsEingabe k = kalkEingabe("OP", true);
    k.Statistik = MaterialStatistikAus(dreiLaengen, festpreis);
    k.Festpreise = festpreis;
    const std::vector<TFeldDefinition> kalkFelder = {feld(1), feld(6, 2), feld(8, 2)};
    k.Stellen = TSpaltenStellen(kalkFelder);
    const TDruckZeilen kalkulation = KalkulationZeilen(k, Stamm().Suche()).Zeilen;
    // Three bar lengths, their subtotal, the fixed-price row and its
    // subtotal, "SUMME".
    EXPECT_EQ(gedruckt(kalkulation, kalkFelder, 2),
              (QStringList{"0,01", "0,01", "0,01", "0,03", "0,01", "0,01", "0,04"}));
    EXPECT_EQ(gedruckt(kalkulation, kalkFelder, 3),
              (QStringList{"0,04", "0,05", "0,06", "0,15", "0,01", "0,01", "0,16"}));

    // Statistics: material, parts and remainder with two decimals.
    const std::vector<TFeldDefinition> statistikFelder = {feld(1), feld(3, 2), feld(4, 2), feld(7, 2)};
    const TDruckZeilen statistik =
        StatistikZeilen(MaterialStatistikAus({dreiLaengen.front(), plan(QStringLiteral("BSH1020"), 1, 5000, {{4, 0, 720}})},
                                             {}),
                        Stamm().Suche(), TSpaltenStellen(statistikFelder));
    // BSH: 5 m × 0,02 = 0,10 of material, a 0,72 m piece at 0,01, and a remainder of 0,09. Each
    // total adds the printed cells.
    EXPECT_EQ(gedruckt(statistik, statistikFelder, 2), (QStringList{"0,04", "0,10", "0,14"}));
    EXPECT_EQ(gedruckt(statistik, statistikFelder, 3), (QStringList{"0,01", "0,01", "0,02"}));
    EXPECT_EQ(gedruckt(statistik, statistikFelder, 4), (QStringList{"0,03", "0,09", "0,12"}));

    // Quantity list: running metres with one decimal.
    TMengenlisteEingabe m;
    m.Statistik = MaterialStatistikAus({plan(QStringLiteral("KVH0612"), 1, 1240, {{1, 0, 1240}}),
                                        plan(QStringLiteral("KVH0612"), 1, 1249, {{1, 0, 1249}})},
                                       {});
    m.Gebucht = true;
    const std::vector<TFeldDefinition> mengenFelder = {feld(1), feld(3, 1)};
    m.Stellen = TSpaltenStellen(mengenFelder);
    // 1,240 m and 1,249 m both print 1,2; their sum is 2,4, not 2,489 → 2,5.
    EXPECT_EQ(gedruckt(MengenlisteZeilen(m, Stamm().Suche()).Zeilen, mengenFelder, 2),
              (QStringList{"1,2", "1,2", "2,4"}));
}

TEST(KalkulationZeilen, MissingRatesAreReportedOnce)
{
    TKalkulationsEingabe e = kalkEingabe("", false);
    e.Zuschnittskosten = 0;
    const TKalkulation k = KalkulationZeilen(e, Stamm().Suche());
    // KVH has a cut time but the rate is 0, so one message comes and the cut-cost row is dropped.
    EXPECT_EQ(k.Meldungen, QStringList{QStringLiteral("Keine Schnittkosten für Material KVH0612")});
    for (const TDruckZeile& z : k.Zeilen)
        EXPECT_FALSE(z.Zellen.value(0).startsWith(QStringLiteral("Zuschnittskosten")));
}

// The order volume is the window's: the rows' volumes as it shows them,
// each rounded to three decimals. Two rows of 1,900 m KVH0612 show 0,014 m³
// each, so the order holds 0,028 m³ on paper too, not the 0,027 of their
// pieces added up first. A row whose pieces lie on bars of two lengths
// shares its volume so that the lengths add up to it.
TEST(AuftragVolumina, EveryPrintedOrderVolumeIsTheWindows)
{
    // Kept as a named object because the lookup is used across several statements.
    const Stamm daten;
    const TMaterialSuche stamm = daten.Suche();
    const auto kalkulation = [&](const TMaterialStatistiken& statistik) {
        TKalkulationsEingabe e = kalkEingabe("OP", false);
        e.Statistik = statistik;
        e.Festpreise.clear();
        return KalkulationZeilen(e, stamm).Zeilen;
    };

    // The third argument holds one volume per row number, matched by each piece's first value:
    // pieces 1 and 2 show 0,014 each.
    const TMaterialStatistiken zweiZeilen = MaterialStatistikAus(
        {plan(QStringLiteral("KVH0612"), 1, 4000, {{1, 0, 1900}, {2, 0, 1900}})}, {}, {0, 0.014, 0.014});
    // Material 4 m × 0,0072 = 0,0288 → 0,029, and the share is 3800 / 4000 = 95,0 %. The total
    // share is 0,001 / 0,029 = 3,4 %.
    gleich(StatistikZeilen(zweiZeilen, stamm),
           {zeile({"KVH Fichte 6/12", "1", "0,029", "0,028", "2", "95,0 %", "0,001", "5,0 %"}), trenner(21),
            zeile({"", "", "0,029", "0,028", "2", "", "0,001", "3,4 %"})});
    TMengenlisteEingabe m;
    m.Statistik = zweiZeilen;
    EXPECT_EQ(MengenlisteZeilen(m, stamm).Summe,
              QStringLiteral("GESAMTSUMME:        Auftrag: 0,028 m³        Lager: 0,029 m³"));
    // 0,028 m³ × 330 € = 9,24 €.
    gleich(kalkulation(zweiZeilen),
           {zeile({"KVH Fichte 6/12 4,0 m", "1", "4,0 m", "3,8 m", "0,028 m³", "95,0 %", "330,00 €", "9,24 €"}),
            trenner(33), zeile({"SUMME", "", "4,0 m", "3,8 m", "0,028 m³", "", "330,00 €", "9,24 €"})});

    // Three pieces of one row showing 0,041 m³: two on the 4 m bar, one
    // on the 2 m bar.
    const TMaterialStatistiken geteilt =
        MaterialStatistikAus({plan(QStringLiteral("KVH0612"), 1, 4000, {{1, 0, 1900}, {1, 0, 1900}}),
                              plan(QStringLiteral("KVH0612"), 1, 2000, {{1, 0, 1900}})},
                             {}, {0, 0.041 / 3});
    ASSERT_EQ(geteilt.size(), 1u);
    EXPECT_EQ(AuftragVolumina(geteilt[0], 0.0072), (std::vector<double>{0.027, 0.014}));
    EXPECT_DOUBLE_EQ(AuftragVolumen(geteilt[0], 0.0072), 0.041);
    const TDruckZeilen k = kalkulation(geteilt);
    ASSERT_EQ(k.size(), 4u);
    EXPECT_EQ(k[0].Zellen[4], QStringLiteral("0,027 m³"));
    EXPECT_EQ(k[1].Zellen[4], QStringLiteral("0,014 m³"));
    EXPECT_EQ(k[3].Zellen[4], QStringLiteral("0,041 m³"));

    // A row without a volume in the window counts by the cross-section; a
    // fixed-price row by the volume its row shows.
    const TMaterialStatistiken ohne =
        MaterialStatistikAus({plan(QStringLiteral("KVH0612"), 1, 4000, {{1, 0, 1900}, {2, 0, 1900}})},
                             {{QStringLiteral("BSH1020"), 1, 0.5, 300, 0.011}}, {0, 0.014});
    ASSERT_EQ(ohne.size(), 2u);
    // Row 2 has no entry, so it uses 1,9 m × 0,0072 = 0,01368 → 0,014, which added to row 1's
    // 0,014 gives 0,028. The fixed-price row's own 0,011 takes the place of 0,5 m × 0,02.
    EXPECT_DOUBLE_EQ(AuftragVolumen(ohne[0], 0.0072), 0.028);
    EXPECT_DOUBLE_EQ(AuftragVolumen(ohne[1], 0.02), 0.011);
}

// The design's columns 4 and 5 hold the priced length and volume in every
// row, the totals included, and say so when the price is not that of the
// order: priced by the whole bar, 13,0 m of a 10 m order, 17,0 m in all.
TEST(KalkulationZeilen, PricedColumnsAddUpAndSayWhatTheyHold)
{
    TKalkulationsEingabe e = kalkEingabe("", false);
    const struct {
        int mengenberechnung;
        const char* laengenKopf;
        const char* volumenKopf;
        const char* zeile;
        const char* summe;
    } faelle[] = {{0, "", "", "10,0 m|0,072 m³|76,9 %", "14,0 m|0,152 m³"},
                  {2, "Kalk. [m]", "Kalk. [m³]", "13,0 m|0,094 m³|100,0 %", "17,0 m|0,174 m³"}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.mengenberechnung);
        e.Mengenberechnung = f.mengenberechnung;
        const TKalkulation k = KalkulationZeilen(e, Stamm().Suche());
        EXPECT_EQ(k.LaengenKopf, QString::fromUtf8(f.laengenKopf));
        EXPECT_EQ(k.VolumenKopf, QString::fromUtf8(f.volumenKopf));
        ASSERT_GE(k.Zeilen.size(), 8u);
        const auto spalten = [](const TDruckZeile& z, int von, int bis) {
            return z.Zellen.mid(von - 1, bis - von + 1).join(QLatin1Char('|')).toStdString();
        };
        // The row, the subtotal before the fixed prices, "SUMME".
        EXPECT_EQ(spalten(k.Zeilen[0], 4, 6), f.zeile);
        EXPECT_EQ(spalten(k.Zeilen[1], 4, 6), f.zeile);
        EXPECT_EQ(spalten(k.Zeilen[7], 4, 5), f.summe);
    }
}

} // namespace
