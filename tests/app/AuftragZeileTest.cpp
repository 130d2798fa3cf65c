/*
 * Checks reading order rows from the main window's grid into TAuftragZeile values.
 * AuftragZeileLesen reads one data row, AuftragZeileMasseLesen only what a volume needs, and
 * AuftragZeilenLesen all rows in display order, with an optional oversize lookup per material.
 * MengeLesen, LaengeLesen and FestpreisLesen are checked case by case for the value they give and
 * the German message saying why a text is refused.
 */
#include "app/AuftragZeile.h"

#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// An order grid set up as the main window's, with one row per entry.
struct Zeilen {
    // Set up by AuftragsGridEinrichten, so columns and cell types match the order grid the readers
    // expect.
    TMyGridModel grid;
    Zeilen() { AuftragsGridEinrichten(grid); }
    // Appends one row and fills its cells from column 1 on; rows and columns count from 1, so the
    // new row is Rows() + 1, which is returned.
    int add(const QStringList& zellen)
    {
        const int row = grid.Rows() + 1;
        grid.SetRows(row);
        for (int c = 0; c < zellen.size(); ++c)
            grid.SetCellText(c + 1, row, zellen.at(c));
        return row;
    }
};

} // namespace

TEST(AuftragZeile, ReadsEveryColumnTheOneWayTheOrderMeansIt)
{
    Zeilen z;
    const int row = z.add({QStringLiteral("3"), QStringLiteral("2,350"), QStringLiteral("KVH 60/120"),
                           QStringLiteral("Pfette"), QStringLiteral("K1"), QStringLiteral("S2"), QString(),
                           QStringLiteral("0,203 m³")});
    // An empty price cell reads as no fixed price. Length 2,350 m becomes a cut length of 2350
    // with no oversize, and "0,203 m³" reads as 0.203.
    const TAuftragZeile a = AuftragZeileLesen(z.grid, row);
    EXPECT_EQ(a.Zeile, row);
    EXPECT_EQ(a.Menge, 3);
    EXPECT_DOUBLE_EQ(a.MengeZahl, 3.0);
    EXPECT_DOUBLE_EQ(a.Laenge, 2.35);
    EXPECT_EQ(a.Material, QStringLiteral("KVH 60/120"));
    EXPECT_EQ(a.Bemerkung, QStringLiteral("Pfette"));
    EXPECT_EQ(a.Kennung, QStringLiteral("K1"));
    EXPECT_EQ(a.Schnitt, QStringLiteral("S2"));
    EXPECT_FALSE(a.HatFestpreis);
    EXPECT_DOUBLE_EQ(a.Festpreis, 0.0);
    EXPECT_DOUBLE_EQ(a.Volumen, 0.203);
    EXPECT_DOUBLE_EQ(a.Uebermass, 0.0);
    EXPECT_TRUE(a.Optimierbar());
    EXPECT_DOUBLE_EQ(a.SchnittLaenge(), 2350.0);

    // What a volume needs reads the same, the rest stays empty.
    const TAuftragZeile m = AuftragZeileMasseLesen(z.grid, row);
    EXPECT_EQ(m.Zeile, row);
    EXPECT_EQ(m.Menge, a.Menge);
    EXPECT_DOUBLE_EQ(m.MengeZahl, a.MengeZahl);
    EXPECT_DOUBLE_EQ(m.Laenge, a.Laenge);
    EXPECT_EQ(m.Material, a.Material);
    EXPECT_DOUBLE_EQ(m.Volumen, a.Volumen);
    EXPECT_TRUE(m.Bemerkung.isEmpty());
    EXPECT_TRUE(m.Kennung.isEmpty());
    // A row past the last one reads with Zeile 0.
    EXPECT_EQ(AuftragZeileMasseLesen(z.grid, row + 1).Zeile, 0);
}

// Whole quantities as opening and import keep them (numbers, not texts)
// read as their texts do, also beyond the range of int.
TEST(AuftragZeile, WholeQuantitiesReadAsTheirTexts)
{
    // The values include both int limits and one step beyond each, so a quantity held as a 64-bit
    // number must read like its text.
    for (const qlonglong n : {0LL, 7LL, -3LL, 999999LL, 2147483647LL, 2147483648LL, -2147483649LL}) {
        SCOPED_TRACE(n);
        Zeilen z;
        const int alsZahl = z.add({QString(), QStringLiteral("2"), QStringLiteral("M1")});
        z.grid.SetCellValue(spMenge, alsZahl, n);
        const int alsInt = z.add({QString(), QStringLiteral("2"), QStringLiteral("M1")});
        // A value that fits int is stored as int and the others as qlonglong, so the second row
        // checks an int cell wherever one can hold the value.
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
            z.grid.SetCellValue(spMenge, alsInt, int(n));
        else
            z.grid.SetCellValue(spMenge, alsInt, n);
        const int alsText = z.add({QString::number(n), QStringLiteral("2"), QStringLiteral("M1")});
        const TAuftragZeile text = AuftragZeileLesen(z.grid, alsText);
        for (const int row : {alsZahl, alsInt}) {
            const TAuftragZeile a = AuftragZeileLesen(z.grid, row);
            EXPECT_EQ(a.Menge, text.Menge) << row;
            EXPECT_DOUBLE_EQ(a.MengeZahl, text.MengeZahl) << row;
        }
    }
}

TEST(AuftragZeile, QuantityLengthAndPriceAreReadTolerantly)
{
    struct Fall {
        const char16_t* menge;
        const char16_t* laenge;
        int wantMenge;
        double wantMengeZahl;
        double wantLaenge;
    };
    const Fall faelle[] = {
        {u"", u"", 0, 0.0, 0.0},
        {u" 4 ", u"1.250,5", 4, 4.0, 1250.5},   // thousands dots are dropped
        {u"12 Stk", u"3,5 m", 12, 12.0, 3.5},  // text after a blank is not read
        {u"abc", u"x", 0, 0.0, 0.0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(QString::fromUtf16(f.menge).toStdString() + " / " + QString::fromUtf16(f.laenge).toStdString());
        Zeilen z;
        const int row = z.add({QString::fromUtf16(f.menge), QString::fromUtf16(f.laenge), QStringLiteral("M1")});
        const TAuftragZeile a = AuftragZeileLesen(z.grid, row);
        EXPECT_EQ(a.Menge, f.wantMenge);
        EXPECT_DOUBLE_EQ(a.MengeZahl, f.wantMengeZahl);
        EXPECT_DOUBLE_EQ(a.Laenge, f.wantLaenge);
    }

    // A typed quantity is stored as a number and may keep a fraction.
    Zeilen z;
    const int row = z.add({QString(), QStringLiteral("2"), QStringLiteral("M1")});
    z.grid.SetCellFloat(spMenge, row, 2.5);
    // A currency value in the fixed-price column makes HatFestpreis true, which takes the row out
    // of Optimierbar.
    z.grid.SetCellCurrency(spFestpreis, row, 412.5);
    const TAuftragZeile a = AuftragZeileLesen(z.grid, row);
    EXPECT_DOUBLE_EQ(a.MengeZahl, 2.5);
    EXPECT_TRUE(a.HatFestpreis);
    EXPECT_DOUBLE_EQ(a.Festpreis, 412.5);
    EXPECT_FALSE(a.Optimierbar());
}

TEST(AuftragZeile, OnlyCompleteRowsWithoutFixedPriceAreOptimized)
{
    Zeilen z;
    // Only the first row has a quantity, a length, a material and no fixed price; each later row
    // lacks one of these, in that order.
    const QStringList zeilen[] = {
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("M1")},
        {QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("M1")},
        {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("M1")},
        {QStringLiteral("1"), QStringLiteral("2"), QString()},
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("M1"), QString(), QString(), QString(),
         QStringLiteral("10,00 €")},
    };
    for (const QStringList& zellen : zeilen)
        z.add(zellen);
    std::vector<bool> got;
    for (const TAuftragZeile& a : AuftragZeilenLesen(z.grid))
        got.push_back(a.Optimierbar());
    EXPECT_EQ(got, (std::vector<bool>{true, false, false, false, false}));
}

TEST(AuftragZeile, RowsComeInDisplayOrderWithTheirDataRowAndOversize)
{
    Zeilen z;
    z.add({QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("A")});
    z.add({QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("B")});
    z.add({QStringLiteral("3"), QStringLiteral("3"), QString()});
    // Data row 3 moves to display position 1, so reading in display order gives data rows 3, 1, 2,
    // while Zeile still holds the data row.
    z.grid.MoveRowToDisplay(3, 1);
    int gefragt = 0;
    // Counts the calls to show the lookup runs only for rows with a material; B gets 20 and any
    // other material 5.
    const auto uebermass = [&gefragt](const QString& m) {
        ++gefragt;
        return m == QStringLiteral("B") ? 20.0 : 5.0;
    };
    const std::vector<TAuftragZeile> zeilen = AuftragZeilenLesen(z.grid, uebermass);
    ASSERT_EQ(zeilen.size(), 3u);
    EXPECT_EQ(zeilen[0].Zeile, 3);
    EXPECT_EQ(zeilen[1].Zeile, 1);
    EXPECT_EQ(zeilen[2].Zeile, 2);
    EXPECT_DOUBLE_EQ(zeilen[0].Uebermass, 0.0);  // no material, no lookup
    // Row 1 is 1 m of A, so 1000 plus 5 oversize gives 1005; row 2 is 2 m of B, so 2000 plus 20
    // gives 2020.
    EXPECT_DOUBLE_EQ(zeilen[1].SchnittLaenge(), 1005.0);
    EXPECT_DOUBLE_EQ(zeilen[2].SchnittLaenge(), 2020.0);
    EXPECT_EQ(gefragt, 2);

    // Data row 4 does not exist, so the read gives Zeile 0 and empty cells.
    const TAuftragZeile aussen = AuftragZeileLesen(z.grid, 4);
    EXPECT_EQ(aussen.Zeile, 0);
    EXPECT_TRUE(aussen.Material.isEmpty());
}

// One reader per kind of figure: what it reads, and why a text is none.
TEST(AuftragZeile, FiguresAreReadOrRefusedWithTheReason)
{
    struct MengeFall {
        const char* text;
        qlonglong menge;
        bool ganz;
        const char* fehler;
    };
    // Quantities must be whole and lie from 0 to 999999, and an empty text is 0. A whole figure
    // out of range still comes back in Menge with Ganz true; any other refused text gives Menge 0
    // and Ganz false. A readable figure is shown in the message as a number, as 1,5 or 1E30, and
    // any other text is quoted in „“.
    const MengeFall mengen[] = {
        {"", 0, true, ""},
        {"7", 7, true, ""},
        {" 12 Stk", 12, true, ""},
        {"1.000", 1000, true, ""},
        {"3,0", 3, true, ""},
        {"+4", 4, true, ""},
        {"999999", 999999, true, ""},
        {"1000000", 1000000, true, "Menge 1000000 ist zu groß (höchstens 999999)."},
        {"3000000000", 3000000000LL, true, "Menge 3000000000 ist zu groß (höchstens 999999)."},
        {"-2", -2, true, "Menge -2 ist negativ."},
        {"2,5", 0, false, "Menge 2,5 ist keine ganze Zahl."},
        {"1.5", 0, false, "Menge 1,5 ist keine ganze Zahl."},
        {"drei", 0, false, "Menge „drei“ ist keine Zahl."},
        {"3x", 0, false, "Menge „3x“ ist keine Zahl."},
        {"NaN", 0, false, "Menge „NaN“ ist keine Zahl."},
        {"1e30", 0, false, "Menge 1E30 ist zu groß (höchstens 999999)."},
        // Dots that separate no thousands were dropped: "1.2.3" read as 123.
        {"1.2.3", 0, false, "Menge „1.2.3“ ist keine Zahl."},
        {"1..5", 0, false, "Menge „1..5“ ist keine Zahl."},
        {"0.500", 0, false, "Menge „0.500“ ist keine Zahl."},
        {"1.000.000", 1000000, true, "Menge 1000000 ist zu groß (höchstens 999999)."},
        // The figure went up to the blank: "1 200" was 1 piece.
        {"1 200", 0, false, "Menge „1 200“ ist keine Zahl."},
    };
    for (const MengeFall& f : mengen) {
        SCOPED_TRACE(f.text);
        const TMengeText m = MengeLesen(QString::fromUtf8(f.text));
        EXPECT_EQ(m.Menge, f.menge);
        EXPECT_EQ(m.Ganz, f.ganz);
        EXPECT_EQ(m.Fehler, QString::fromUtf8(f.fehler));
    }

    struct LaengeFall {
        const char* text;
        double meter;
        const char* fehler;
    };
    // Lengths are in metres, from 0 to 10000 inclusive. A dot followed by three digits groups
    // thousands, as in 1.200 or 1.234,5, while 1.2 reads as a decimal and 0.125 is refused. A
    // negative or too large figure is still written to meter along with its message, and a text
    // that is no number gives 0.
    const LaengeFall laengen[] = {
        {"", 0, ""},
        {"2,5", 2.5, ""},
        {"1.2", 1.2, ""},
        {"1.200", 1200, ""},
        {"3,0 m", 3, ""},
        {"10000", 10000, ""},
        {"10000,001", 10000.001, "Länge 10000,001 m ist zu groß (höchstens 10000 m)."},
        {"-2,5", -2.5, "Länge -2,5 m ist negativ."},
        {"2,5x", 0, "Länge „2,5x“ ist keine Zahl."},
        {"inf", 0, "Länge „inf“ ist keine Zahl."},
        {"NAN", 0, "Länge „NAN“ ist keine Zahl."},
        {"1e999", 0, "Länge „1e999“ ist keine Zahl."},
        // "2,5.3" was read as 2,53, "1..5" as 15 and "1.2.3" as 123.
        {"1.234,5", 1234.5, ""},
        {"2,5.3", 0, "Länge „2,5.3“ ist keine Zahl."},
        {"1..5", 0, "Länge „1..5“ ist keine Zahl."},
        {"1.2.3", 0, "Länge „1.2.3“ ist keine Zahl."},
        {"1.2,5", 0, "Länge „1.2,5“ ist keine Zahl."},
        {"0.125", 0, "Länge „0.125“ ist keine Zahl."},
        {"2 5", 0, "Länge „2 5“ ist keine Zahl."},
        {"2,5  m", 2.5, ""},
    };
    for (const LaengeFall& f : laengen) {
        SCOPED_TRACE(f.text);
        // meter starts at -1, so each case shows the reader writes its output even when it refuses
        // the text.
        double meter = -1;
        EXPECT_EQ(LaengeLesen(QString::fromUtf8(f.text), meter), QString::fromUtf8(f.fehler));
        EXPECT_DOUBLE_EQ(meter, f.meter);
    }
    // A fixed price reads as the column shows it, "€" and all; a text that
    // is no number used to read as 0 and take the row out of the run.
    struct PreisFall {
        const char* text;
        double preis;
        const char* fehler;
    };
    // Prices take German grouping and comma and an optional € with or without a blank, and "12,5
    // €/m³" reads as 12.5. The text "---,-- €" reads as MoneyMissingMarker without a message. A
    // negative price gives 0, and the message shows the figure formatted as euros.
    const PreisFall preise[] = {
        {"120", 120, ""},
        {"120,5", 120.5, ""},
        {"1.234,50 €", 1234.5, ""},
        {"120€", 120, ""},
        {" 95 € ", 95, ""},
        {"0", 0, ""},
        {"---,-- €", MoneyMissingMarker, ""},
        {"abc", 0, "Festpreis „abc“ ist keine Zahl."},
        {"12x", 0, "Festpreis „12x“ ist keine Zahl."},
        {"€", 0, "Festpreis „€“ ist keine Zahl."},
        {"inf", 0, "Festpreis „inf“ ist keine Zahl."},
        {"EUR 12", 0, "Festpreis „EUR 12“ ist keine Zahl."},
        {"1.2", 1.2, ""},
        {"1.2.3 €", 0, "Festpreis „1.2.3 €“ ist keine Zahl."},
        {"12,50.5€", 0, "Festpreis „12,50.5€“ ist keine Zahl."},
        // A price below nothing is none either, and the text the column
        // shows after the figure is not read.
        {"-5", 0, "Festpreis -5,00 € ist negativ."},
        {"-1.234,5 €", 0, "Festpreis -1.234,50 € ist negativ."},
        {"12,5 €/m³", 12.5, ""},
        {"1 200 €", 0, "Festpreis „1 200 €“ ist keine Zahl."},
        {"", 0, ""},
    };
    for (const PreisFall& f : preise) {
        SCOPED_TRACE(f.text);
        // As with lengths, preis starts at -1 so every case shows the reader sets it.
        double preis = -1;
        EXPECT_EQ(FestpreisLesen(QString::fromUtf8(f.text), preis), QString::fromUtf8(f.fehler));
        EXPECT_DOUBLE_EQ(preis, f.preis);
    }
}
