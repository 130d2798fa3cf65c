/*
 * Checks how supplier workbooks become master-data records, how the supplier choice is offered and
 * answered, and how supplier lengths are merged into a size table. Each test builds its workbooks
 * on the fly with mappe, so it controls exactly which cells a reader sees. It fills order rows
 * through the fixture's zeile. The fixture swaps in a scripted interaction: its queued answers
 * stand in for the user, and the tests inspect the requests it records. The fixture also points
 * the home directory and the order file at a fresh temporary directory. TearDown restores the
 * previous interaction and resets the globals, so no test sees another's order.
 */
#include "app/Lieferanten.h"

#include "Allgemeines/ExcelSpeichern.h"
#include "Allgemeines/MyGridModel.h"
#include "support/QtPrinters.h"
#include "app/AuftragDokument.h"
#include "app/AuftragZeile.h"
#include "app/Globals.h"
#include "platform/Interaction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Writes one workbook in which each list entry becomes one sheet row, starting at column 0. A null
// QVariant leaves its cell unwritten, which is how the tests make gaps. The calls run in the order
// start, values, next row, then save and release. An empty entry such as {} still advances a row.
// So a header and two {} put the first data row on row 4, the row the error messages below name.
void mappe(const QString& datei, const QString& blatt, const QList<QVariantList>& zeilen)
{
    // The Lieferanten subfolder does not exist in a fresh temporary directory, so it is made
    // before the workbook is started.
    QDir().mkpath(QFileInfo(datei).path());
    ExcelStart(datei, blatt);
    for (const QVariantList& z : zeilen) {
        for (int c = 0; c < z.size(); ++c)
            if (!z[c].isNull())
                ExcelWriteValue(c, z[c]);
        ExcelNextRow();
    }
    ExcelSaveAndRelease();
}

class Lieferanten : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a temporary directory every path below would point nowhere, so the test stops
        // before touching the globals.
        ASSERT_TRUE(dir.isValid());
        // The raw pointer stays usable for queueing answers and reading requests after ownership
        // moves to the platform. The interaction it replaces is kept in alt for TearDown.
        auto s = std::make_unique<platform::ScriptedInteraction>();
        ui = s.get();
        alt = platform::setInteraction(std::move(s));
        // Kept with a trailing slash. The choice tests expect the files found under it back as
        // relative paths such as "Lieferanten/Zimmerei_KVH.xlsx".
        Globals().HomeVerzeichnis = dir.path() + QLatin1Char('/');
        Globals().Auftrag = std::make_shared<TAuftragDokument>();
        // TheLengthFileOffersItsSupplierAgain writes Auftrag.LEN in the same directory, with the
        // same base name.
        Globals().AuftragsDatei = dir.filePath(QStringLiteral("Auftrag.KVH"));
    }
    void TearDown() override
    {
        // The scripted interaction handed back here is dropped, so ui must not be used after
        // TearDown.
        platform::setInteraction(std::move(alt));
        ResetGlobals();
    }
    // Fills order row r (1-based) with a quantity, a length of 2 and a material. SetRows is only
    // called to grow the grid, so writing row 1 after row 2 keeps row 2. The end of
    // ChoiceOffersTheSuppliersOfTheOrdersMaterials relies on this.
    void zeile(int r, const QString& menge, const QString& material)
    {
        TMyGridModel& g = Globals().Auftrag->Grid();
        if (g.Rows() < r)
            g.SetRows(r);
        g.SetCellText(spMenge, r, menge);
        g.SetCellText(spLaenge, r, QStringLiteral("2"));
        g.SetCellText(spMaterial, r, material);
    }
    // Path inside the Lieferanten folder under the temporary home, where the choice looks for
    // supplier files.
    QString datei(const QString& name) const { return dir.filePath(QStringLiteral("Lieferanten/") + name); }
    // A one-cell workbook on the default sheet; the choice tests depend only on its file name.
    void leer(const QString& name) const { mappe(datei(name), QString(), {{1}}); }

    QTemporaryDir dir;
    platform::ScriptedInteraction* ui = nullptr;
    std::unique_ptr<platform::Interaction> alt;
};

} // namespace

// Layout: row 2 holds the heights 12 and 14 in C and D, row 3 the size 6 in B with offers under
// each height, and row 4 the size 8. A material name is the table prefix followed by size and
// height in two digits each, so 6 and 12 give "KVH0612".
TEST_F(Lieferanten, CrossTableCellsGiveLengthsAndArticleNumbers)
{
    const QString d = datei(QStringLiteral("Holz_KVH.xlsx"));
    mappe(d, QString(),
          {{QStringLiteral("Preisliste")},
           {QVariant(), QVariant(), 12, 14},
           {QStringLiteral("Dicke"), 6, QStringLiteral("12,0  13,5-4711"), QStringLiteral("5m")},
           {QVariant(), 8, QVariant(), QStringLiteral("x")}});
    TLieferantenStammdaten daten;
    ASSERT_TRUE(LieferantenTabelleLesen(d, QStringLiteral("KVH"), daten));
    // Row 4 offers only an empty cell and the word "x", so size 8 yields no record at all.
    ASSERT_EQ(daten.size(), 2u);
    EXPECT_EQ(daten[0].Material, QStringLiteral("KVH0612"));
    // "12,0  13,5-4711" splits at the spaces into two lengths. The digits after '-' become the
    // article number of the 13,5 m bar. No count is written, so both counts are 0.
    EXPECT_EQ(daten[0].Laengen, (std::vector<TLieferantenLaenge>{{12.0, 0, {}, false}, {13.5, 0, QStringLiteral("4711"), false}}));
    EXPECT_EQ(daten[1].Material, QStringLiteral("KVH0614"));
    // "5m" reads as 5 m; the unit letter does not turn it into a word.
    EXPECT_EQ(daten[1].Laengen, (std::vector<TLieferantenLaenge>{{5.0, 0, {}, false}}));
    // Names differing in case are one material.
    EXPECT_EQ(LieferantenMaterialSuchen(QStringLiteral("kvh0614"), false, daten), 1);
    // Without the add flag an unknown name gives -1. With the flag the name is appended in upper
    // case and its new index, here 2, is returned.
    EXPECT_EQ(LieferantenMaterialSuchen(QStringLiteral("kvh0616"), false, daten), -1);
    EXPECT_EQ(LieferantenMaterialSuchen(QStringLiteral("kvh0616"), true, daten), 2);
    EXPECT_EQ(daten[2].Material, QStringLiteral("KVH0616"));
}

// Materialdaten rows start at row 4. Columns A to H hold prefix, width, height, trim, kerf,
// oversize and two length cells. A length may be written as count and length: "2*12" is two bars
// of 12 m. Trim and oversize are typed in cm and stored in mm, while the kerf is typed in mm and
// kept as it stands. So 1,5 becomes 15, 2 becomes 20 and 4 stays 4.
TEST_F(Lieferanten, MaterialdatenRowsTakeMissingValuesFromTheFirstRecord)
{
    const QString d = dir.filePath(QStringLiteral("stapel.xlsx"));
    mappe(d, QStringLiteral("Materialdaten"),
          {{QStringLiteral("Kopf")}, {}, {},
           {QStringLiteral("BSH"), 10, 20, 1.5, 4, 2, QStringLiteral("2*12"), QStringLiteral("13,5")},
           {QStringLiteral("KVH"), 6, 12, QVariant(), QVariant(), QVariant(), QStringLiteral("5x13"), QStringLiteral("9,5")},
           {QVariant(), 8, 12.4},
           {}});
    TLieferantenStammdaten daten;
    ASSERT_TRUE(MaterialdatenLesen(d, daten));
    // Three records: the blank last row adds none.
    ASSERT_EQ(daten.size(), 3u);
    const TLieferantenMaterial& bsh = daten[0];
    EXPECT_EQ(bsh.Material, QStringLiteral("BSH1020"));
    EXPECT_DOUBLE_EQ(bsh.Anschnitt, 15);
    EXPECT_DOUBLE_EQ(bsh.Schnittstaerke, 4);
    EXPECT_DOUBLE_EQ(bsh.Uebermass, 20);
    // The plain "13,5" carries count 0, which LieferantenLaengenEinmischen later treats as
    // unlimited.
    EXPECT_EQ(bsh.Laengen, (std::vector<TLieferantenLaenge>{{12, 2, {}, false}, {13.5, 0, {}, false}}));
    const TLieferantenMaterial& kvh = daten[1];
    EXPECT_EQ(kvh.Material, QStringLiteral("KVH0612"));
    // Row 5 leaves D to F empty and takes 15, 4 and 20 from the first record. "5x13" shows that x
    // works as well as * between count and length.
    EXPECT_DOUBLE_EQ(kvh.Anschnitt, 15);
    EXPECT_DOUBLE_EQ(kvh.Schnittstaerke, 4);
    EXPECT_DOUBLE_EQ(kvh.Uebermass, 20);
    EXPECT_EQ(kvh.Laengen, (std::vector<TLieferantenLaenge>{{13, 5, {}, false}, {9.5, 0, {}, false}}));
    // An empty name keeps the one above; no length takes the first record's.
    EXPECT_EQ(daten[2].Material, QStringLiteral("KVH0812"));
    EXPECT_EQ(daten[2].Laengen, bsh.Laengen);

    // Without the sheet nothing is read; a file that is no workbook fails.
    TLieferantenStammdaten keine;
    const QString anders = dir.filePath(QStringLiteral("anders.xlsx"));
    mappe(anders, QStringLiteral("Preise"), {{1}});
    // A workbook lacking the Materialdaten sheet is no error and yields nothing; only a file that
    // cannot be read returns false.
    EXPECT_TRUE(MaterialdatenLesen(anders, keine));
    EXPECT_TRUE(keine.empty());
    EXPECT_FALSE(MaterialdatenLesen(dir.filePath(QStringLiteral("fehlt.xlsx")), keine));
}

// Supplier figures went around the limits of typed ones: a negative
// oversize cut every piece shorter than ordered, a negative trim cut more
// than a bar holds, "7.000" became a bar of 7000 m. Each bad cell refuses
// the file with sheet, cell and reason, and adds nothing.
TEST_F(Lieferanten, MaterialdatenFiguresObeyTheLimitsOfTypedOnes)
{
    // The valid base row; each case replaces one of its cells, so exactly one cell of row 4 is
    // faulty per run.
    const QList<QVariant> gut = {QStringLiteral("KVH"), 6, 12, 1, 4, 2, QStringLiteral("5x13"), QStringLiteral("9,5")};
    const QString mehrdeutig = QStringLiteral(" ist mehrdeutig: der Punkt trennt Tausender oder die Dezimalstellen. "
                                              "Bitte mit Dezimalkomma und ohne Tausenderpunkt schreiben.");
    // zelle is the expected cell name, on row 4 because mappe writes the header and two blank rows
    // first. grund is the expected reason that follows the common prefix.
    const struct {
        int spalte;   // 1-based; the cell of row 4 replaced
        QVariant wert;
        const char* zelle;
        QString grund;
    } faelle[] = {
        {6, -50, "F4", QStringLiteral("Zugabe -50 cm ist negativ.")},
        {4, -100, "D4", QStringLiteral("Anschnitt -100 cm ist negativ.")},
        {5, -4, "E4", QStringLiteral("Schnitt -4 mm ist negativ.")},
        {5, QStringLiteral("-0,5"), "E4", QStringLiteral("Schnitt -0,5 mm ist negativ.")},
        {4, QStringLiteral("NaN"), "D4", QStringLiteral("Anschnitt „NaN“ ist keine Zahl.")},
        {5, QStringLiteral("4,5 mm"), "E4", QStringLiteral("Schnitt „4,5 mm“ ist keine Zahl.")},
        {5, QStringLiteral("1.000"), "E4", QStringLiteral("Schnitt „1.000“") + mehrdeutig},
        {2, -6, "B4", QStringLiteral("Breite -6 cm ist negativ.")},
        {3, QStringLiteral("1.2.3"), "C4", QStringLiteral("Höhe „1.2.3“ ist keine Zahl.")},
        {3, 1e308, "C4", QStringLiteral("Höhe 1E308 cm ist zu groß (höchstens 1000000 cm).")},
        {7, QStringLiteral("7.000"), "G4", QStringLiteral("Länge „7.000“") + mehrdeutig},
        {7, QStringLiteral("1.234,5"), "G4", QStringLiteral("Länge „1.234,5“") + mehrdeutig},
        {7, QStringLiteral("abc"), "G4", QStringLiteral("Länge „abc“ ist keine Zahl.")},
        {7, QStringLiteral("13,5 m"), "G4", QStringLiteral("Länge „13,5 m“ ist keine Zahl.")},
        {7, QStringLiteral("-13"), "G4", QStringLiteral("Länge -13 m ist negativ.")},
        {7, -13, "G4", QStringLiteral("Länge -13 m ist negativ.")},
        {7, 1e308, "G4", QStringLiteral("Länge 1E308 m ist zu groß (höchstens 10000 m).")},
        {7, QStringLiteral("0"), "G4", QStringLiteral("Länge 0 m ist keine Stangenlänge.")},
        {7, QStringLiteral("-0"), "G4", QStringLiteral("Länge 0 m ist keine Stangenlänge.")},
        {7, QStringLiteral("0,0004"), "G4", QStringLiteral("Länge 0,0004 m ergibt gerundet 0,000 m.")},
        {7, QStringLiteral("5x-13"), "G4", QStringLiteral("Länge -13 m ist negativ.")},
        {7, QStringLiteral("5x"), "G4", QStringLiteral("Länge fehlt.")},
        {7, QStringLiteral("x13"), "G4", QStringLiteral("Anzahl fehlt.")},
        {7, QStringLiteral("0x13"), "G4", QStringLiteral("Anzahl 0 bietet keine Stange an (mindestens 1).")},
        {7, QStringLiteral("2,5x13"), "G4", QStringLiteral("Anzahl 2,5 ist keine ganze Zahl.")},
        {7, QStringLiteral("drei*13"), "G4", QStringLiteral("Anzahl „drei“ ist keine Zahl.")},
        {7, QStringLiteral("5000000x13"), "G4", QStringLiteral("Anzahl 5000000 ist zu groß (höchstens 999999).")},
        // Trims at both ends, kerf and oversize stay within a tenth of the
        // shortest bar of the row (9,5 m).
        {4, 48, "D4", QStringLiteral("Anschnitt 48 cm ist zu groß für die Stange von 9,500 m (Zelle H4); "
                                     "höchstens 47,5 cm, ein Zehntel der Stange für beide Enden.")},
        {5, 951, "E4", QStringLiteral("Schnitt 951 mm ist zu groß für die Stange von 9,500 m (Zelle H4); "
                                      "höchstens 950 mm, ein Zehntel der Stange.")},
        {6, 100, "F4", QStringLiteral("Zugabe 100 cm ist zu groß für die Stange von 9,500 m (Zelle H4); "
                                      "höchstens 95 cm, ein Zehntel der Stange.")},
    };
    const QString d = dir.filePath(QStringLiteral("stapel.xlsx"));
    for (const auto& f : faelle) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(f.zelle, f.wert.toString()).toStdString());
        QVariantList zeile = gut;
        // spalte is 1-based, so column 6 (F, the oversize) is list index 5.
        zeile[f.spalte - 1] = f.wert;
        mappe(d, QStringLiteral("Materialdaten"), {{QStringLiteral("Kopf")}, {}, {}, zeile});
        // Starting with one record lets the size check below prove that a refused file neither
        // adds records nor clears those present.
        TLieferantenStammdaten daten(1);
        QString fehler;
        EXPECT_FALSE(MaterialdatenLesen(d, daten, &fehler));
        // Every message names the file, the sheet „Materialdaten“ and the cell, then gives the
        // reason.
        EXPECT_EQ(fehler, QStringLiteral("Fehler beim Einlesen der Datei ") + d + QStringLiteral(", Blatt „Materialdaten“, Zelle ")
                              + QLatin1String(f.zelle) + QStringLiteral(": ") + f.grund);
        EXPECT_EQ(daten.size(), 1u);
    }

    // A value a row takes from the first record is named where it stands;
    // the bar it does not fit is the row's own.
    mappe(d, QStringLiteral("Materialdaten"),
          {{QStringLiteral("Kopf")}, {}, {}, {QStringLiteral("KVH"), 6, 12, 30, 4, 2, 13},
           {QStringLiteral("KVH"), 8, 12, QVariant(), QVariant(), QVariant(), QStringLiteral("2x4")}});
    // Row 4 carries a 30 cm trim and a 13 m bar, which allows 1300 / 10 / 2 = 65 cm per end. Row 5
    // inherits the 30 cm but offers only 4 m bars, allowing 400 / 10 / 2 = 20 cm. So the message
    // names D4, where the value stands, and G5, the row's own bar.
    TLieferantenStammdaten daten;
    QString fehler;
    EXPECT_FALSE(MaterialdatenLesen(d, daten, &fehler));
    EXPECT_EQ(fehler, QStringLiteral("Fehler beim Einlesen der Datei ") + d
                          + QStringLiteral(", Blatt „Materialdaten“, Zelle D4: Anschnitt 30 cm ist zu groß für die Stange "
                                           "von 4,000 m (Zelle G5); höchstens 20 cm, ein Zehntel der Stange für beide Enden."));
    // Row 4 alone was valid, yet the refused file leaves none of its records behind.
    EXPECT_TRUE(daten.empty());

    // Text with a decimal point reads as the figure it shows: "4.5" is a
    // kerf of 4,5 mm, not 45.
    mappe(d, QStringLiteral("Materialdaten"),
          {{QStringLiteral("Kopf")}, {}, {},
           {QStringLiteral("KVH"), 6, 12, QStringLiteral("1.5"), QStringLiteral("4.5"), QStringLiteral("0.5"),
            QStringLiteral("2x7.5"), QStringLiteral("13.25")}});
    // Unlike "1.000" and "7.000" in the cases above, each of these texts has one dot followed by
    // fewer than three digits, and it reads as a decimal point. "1.5" cm becomes 15 mm, "4.5" mm
    // stays 4.5 and "0.5" cm becomes 5 mm.
    ASSERT_TRUE(MaterialdatenLesen(d, daten, &fehler)) << fehler.toStdString();
    ASSERT_EQ(daten.size(), 1u);
    EXPECT_DOUBLE_EQ(daten[0].Anschnitt, 15);
    EXPECT_DOUBLE_EQ(daten[0].Schnittstaerke, 4.5);
    EXPECT_DOUBLE_EQ(daten[0].Uebermass, 5);
    EXPECT_EQ(daten[0].Laengen, (std::vector<TLieferantenLaenge>{{7.5, 2, {}, false}, {13.25, 0, {}, false}}));
}

// The price lists of the window's supplier choice: a figure in an offer
// cell is read as the Materialdaten lengths are; words stay words.
TEST_F(Lieferanten, CrossTableLengthsObeyTheLimitsOfTypedOnes)
{
    // The same ambiguity text as for Materialdaten; an offer cell's length is checked by the same
    // rules.
    const QString mehrdeutig = QStringLiteral(" ist mehrdeutig: der Punkt trennt Tausender oder die Dezimalstellen. "
                                              "Bitte mit Dezimalkomma und ohne Tausenderpunkt schreiben.");
    const struct {
        QVariant zelle;
        QString grund;
    } faelle[] = {
        {QStringLiteral("7.000"), QStringLiteral("Länge „7.000“") + mehrdeutig},
        {QStringLiteral("12,0  7.000-4711"), QStringLiteral("Länge „7.000“") + mehrdeutig},
        {QStringLiteral("13,5x"), QStringLiteral("Länge „13,5x“ ist keine Zahl.")},
        {QStringLiteral("1.2.3"), QStringLiteral("Länge „1.2.3“ ist keine Zahl.")},
        {QStringLiteral("0"), QStringLiteral("Länge 0 m ist keine Stangenlänge.")},
        {0.0, QStringLiteral("Länge 0 m ist keine Stangenlänge.")},
        {QStringLiteral("0,0004m"), QStringLiteral("Länge 0,0004 m ergibt gerundet 0,000 m.")},
        {QStringLiteral("1e308"), QStringLiteral("Länge 1E308 m ist zu groß (höchstens 10000 m).")},
        {20000, QStringLiteral("Länge 20000 m ist zu groß (höchstens 10000 m).")},
    };
    const QString d = datei(QStringLiteral("Holz_KVH.xlsx"));
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.zelle.toString().toStdString());
        // Each case uses the same layout: heights 12 and 14 in B2 and C2, size 6 in A3, a valid
        // 9,0 under 12 and the case cell under 14. So every error names C3. With no sheet name
        // given, the messages name the sheet „Tabelle1“.
        mappe(d, QString(), {{QStringLiteral("Preisliste")}, {QVariant(), 12, 14}, {6, QStringLiteral("9,0"), f.zelle}});
        // One record beforehand, as in the Materialdaten cases, shows that a refused file changes
        // nothing.
        TLieferantenStammdaten daten(1);
        QString fehler;
        EXPECT_FALSE(LieferantenTabelleLesen(d, QStringLiteral("KVH"), daten, &fehler));
        EXPECT_EQ(fehler, QStringLiteral("Fehler beim Einlesen der Datei ") + d
                              + QStringLiteral(", Blatt „Tabelle1“, Zelle C3: ") + f.grund);
        EXPECT_EQ(daten.size(), 1u);
    }
    // A negative size named materials such as "KVH-612".
    for (const auto& [zeilen, zelle] :
         {std::pair{QList<QVariantList>{{QStringLiteral("Preisliste")}, {QVariant(), 12, 14}, {-6, QStringLiteral("9,0")}},
                    "A3"},
          std::pair{QList<QVariantList>{{QStringLiteral("Preisliste")}, {QVariant(), 12, -14}, {6, QStringLiteral("9,0")}},
                    "C2"}}) {
        // Each pair is a sheet with one negative measure and the cell it stands in: the size -6 in
        // A3 or the height -14 in C2.
        SCOPED_TRACE(zelle);
        mappe(d, QString(), zeilen);
        TLieferantenStammdaten daten;
        QString fehler;
        EXPECT_FALSE(LieferantenTabelleLesen(d, QStringLiteral("KVH"), daten, &fehler));
        // The expected measure is picked by the cell's column, "-6" for A3 and "-14" for C2; the
        // refused file leaves daten empty.
        EXPECT_EQ(fehler, QStringLiteral("Fehler beim Einlesen der Datei ") + d + QStringLiteral(", Blatt „Tabelle1“, Zelle ")
                              + QLatin1String(zelle) + QStringLiteral(": Maß ") + (zelle[0] == 'A' ? "-6" : "-14")
                              + QStringLiteral(" ist negativ."));
        EXPECT_TRUE(daten.empty());
    }
    // Words are no lengths and are passed over, as before.
    mappe(d, QString(), {{QStringLiteral("Preisliste")}, {QVariant(), 12}, {6, QStringLiteral("ab Lager 13.5m  x")}});
    TLieferantenStammdaten daten;
    QString fehler;
    ASSERT_TRUE(LieferantenTabelleLesen(d, QStringLiteral("KVH"), daten, &fehler)) << fehler.toStdString();
    // A successful read writes no error text.
    EXPECT_TRUE(fehler.isEmpty());
    ASSERT_EQ(daten.size(), 1u);
    EXPECT_EQ(daten[0].Laengen, (std::vector<TLieferantenLaenge>{{13.5, 0, {}, false}}));
}

TEST_F(Lieferanten, ChoiceOffersTheSuppliersOfTheOrdersMaterials)
{
    zeile(1, QStringLiteral("2"), QStringLiteral("kvh0612"));
    zeile(2, QStringLiteral("0"), QStringLiteral("BSH1020"));
    leer(QStringLiteral("Zimmerei_KVH.xlsx"));
    leer(QStringLiteral("Abbund_kvh.XLS"));
    leer(QStringLiteral("Abbund_BSH.xlsx"));      // only a row without quantity
    leer(QStringLiteral("Zimmerei_KVH.pdf"));
    QString ergebnis;
    StringArray dateien;

    // Answers OK with entry 2 of the list checked below, which is Zimmerei.
    platform::DialogResult wahl;
    wahl.button = platform::mrOk;
    wahl.index = 2;
    ui->push(wahl);
    LieferantAuswaehlen(QString(), ergebnis, dateien);
    ASSERT_EQ(ui->requests().size(), 1);
    const platform::DialogRequest& r = ui->requests()[0];
    EXPECT_EQ(r.caption, QStringLiteral("Lieferant auswählen"));
    // Entry 0 is the own master data, and it is preselected when no previous supplier is passed.
    EXPECT_EQ(r.items, (QStringList{QStringLiteral(" Eigene Stammdaten"), QStringLiteral("Abbund"),
                                    QStringLiteral("Zimmerei")}));
    EXPECT_EQ(r.index, 0);
    EXPECT_EQ(ergebnis, QStringLiteral("Zimmerei"));
    // Only the chosen supplier's file for the ordered material is returned, relative to the home
    // directory.
    EXPECT_EQ(dateien, StringArray{QStringLiteral("Lieferanten/Zimmerei_KVH.xlsx")});

    // The previous supplier is preselected; the first entry is the own data,
    // Cancel is "ABBRUCH".
    ui->clear();
    wahl.index = 0;
    ui->push(wahl);
    LieferantAuswaehlen(QStringLiteral("Abbund"), ergebnis, dateien);
    // Passing "Abbund" preselects entry 1. Choosing entry 0 then returns an empty supplier and no
    // files.
    EXPECT_EQ(ui->requests()[0].index, 1);
    EXPECT_EQ(ergebnis, QString());
    EXPECT_TRUE(dateien.empty());
    ui->clear();
    // Cancel leaves the fixed text "ABBRUCH" in ergebnis.
    ui->pushButton(platform::mrCancel);
    LieferantAuswaehlen(QStringLiteral("Abbund"), ergebnis, dateien);
    EXPECT_EQ(ergebnis, QStringLiteral("ABBRUCH"));

    // No file for the order's materials: no question, own data.
    ui->clear();
    // Row 1 now orders Lärche1212, for which no file exists, and row 2 still has quantity 0, so no
    // row needs a supplier.
    zeile(1, QStringLiteral("2"), QStringLiteral("Lärche1212"));
    LieferantAuswaehlen(QStringLiteral("Abbund"), ergebnis, dateien);
    EXPECT_TRUE(ui->requests().isEmpty());
    EXPECT_EQ(ergebnis, QString());
}

// A row counts for the supplier files when the optimization run would cut
// its pieces: the quantity is read the same tolerant way.
TEST_F(Lieferanten, TheChoiceReadsQuantitiesAsTheRunDoes)
{
    leer(QStringLiteral("Zimmerei_KVH.xlsx"));
    // angeboten says whether AuftragZeileLesen yields a quantity of at least 1, and so whether the
    // dialog appears. " 2 St." and "1.000" count; "0", an empty text and "-1" do not.
    const struct {
        const char* menge;
        bool angeboten;
    } faelle[] = {{"2", true}, {" 2 St.", true}, {"1.000", true}, {"0", false}, {"", false}, {"-1", false}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.menge);
        zeile(1, QString::fromUtf8(f.menge), QStringLiteral("KVH0612"));
        // Ties the case table to the run's own reading of the quantity, so the choice and the run
        // are checked against the same rule.
        EXPECT_EQ(AuftragZeileLesen(Globals().Auftrag->Grid(), 1).Menge >= 1, f.angeboten);
        ui->clear();
        // Cancel is queued, so an offered dialog ends with "ABBRUCH"; when none is offered,
        // ergebnis stays empty.
        ui->pushButton(platform::mrCancel);
        QString ergebnis;
        StringArray dateien;
        LieferantAuswaehlen(QString(), ergebnis, dateien);
        EXPECT_EQ(ui->requests().size(), f.angeboten ? 1 : 0);
        EXPECT_EQ(ergebnis, f.angeboten ? QStringLiteral("ABBRUCH") : QString());
    }
}

// The LEN file's first line names the supplier of the last run, and an empty first line stands for
// the own master data. Answering Yes reuses that supplier, whatever previous supplier ("Abbund"
// here) is passed in.
TEST_F(Lieferanten, TheLengthFileOffersItsSupplierAgain)
{
    zeile(1, QStringLiteral("2"), QStringLiteral("KVH0612"));
    leer(QStringLiteral("Zimmerei_KVH.xlsx"));
    const QString len = dir.filePath(QStringLiteral("Auftrag.LEN"));
    const struct {
        const char* ersteZeile;
        const char16_t* frage;
        QString ergebnis;
        StringArray dateien;
    } faelle[] = {
        {"Zimmerei", u"Soll das Lager \"Zimmerei\" erneut verwendet werden?", QStringLiteral("Zimmerei"),
         {QStringLiteral("Lieferanten/Zimmerei_KVH.xlsx")}},
        {"", u"Soll das Lager \"Eigene Stammdaten\" erneut verwendet werden?", QString(), {}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.ersteZeile);
        // Lines end in CR LF; the second line is one length record with its fields separated by
        // '¦'.
        ASSERT_TRUE(SaveStringToFile(len, QString::fromUtf8(f.ersteZeile) + QStringLiteral("\r\nKVH0612¦5,00 m¦1¦\r\n")));
        ui->clear();
        ui->pushButton(platform::mrYes);
        // Starting from "?" shows that ergebnis is overwritten, also with an empty string for the
        // own data.
        QString ergebnis = QStringLiteral("?");
        StringArray dateien;
        LieferantAuswaehlen(QStringLiteral("Abbund"), ergebnis, dateien);
        ASSERT_EQ(ui->requests().size(), 1);
        EXPECT_EQ(ui->requests()[0].text, QString::fromUtf16(f.frage));
        EXPECT_EQ(ergebnis, f.ergebnis);
        EXPECT_EQ(dateien, f.dateien);
    }
    // No: the choice follows with the file's supplier preselected.
    ASSERT_TRUE(SaveStringToFile(len, QStringLiteral("Zimmerei\r\n")));
    ui->clear();
    ui->pushButton(platform::mrNo);
    QString ergebnis;
    StringArray dateien;
    // After No, the choice dialog follows as the second request. Only Zimmerei_KVH.xlsx exists, so
    // its list is own data and Zimmerei, and index 1 is the file's supplier.
    LieferantAuswaehlen(QString(), ergebnis, dateien);
    ASSERT_EQ(ui->requests().size(), 2);
    EXPECT_EQ(ui->requests()[1].index, 1);
}

TEST_F(Lieferanten, MergedLengthsReplaceTheUseFlagsOfTheSizes)
{
    // Size-table entries are in mm, with count, use flag, article and place; the supplier lengths
    // below are in metres.
    TGroessentabelle tabelle{{5000, 4, true, QStringLiteral("A5"), QStringLiteral("Halle 1")},
                             {6000, 2, true, QStringLiteral("A6"), QStringLiteral("Halle 1")}};
    const TLieferantenStammdaten daten{
        {QStringLiteral("KVH0612"), 0, 0, 0,
         {{6.0, 3, QStringLiteral("L6"), true}, {7.5, 0, QStringLiteral("L7"), false}, {0, 9, {}, true}}}};
    // A material the supplier data lack leaves the table unchanged.
    TGroessentabelle andere = tabelle;
    LieferantenLaengenEinmischen(QStringLiteral("BSH1020"), andere, daten, QStringLiteral("Holz"));
    EXPECT_EQ(andere, tabelle);
    const TGroessentabelle eigene = tabelle;
    // Matching ignores case. The own 5000 stays but is no longer used. 6000 takes the supplier's
    // count 3, article L6 and place Holz. 7,5 m is added as 7500 with SonderAnzahl because its
    // count is 0, and the zero length is dropped.
    LieferantenLaengenEinmischen(QStringLiteral("kvh0612"), tabelle, daten, QStringLiteral("Holz"));
    // A supplier length without a count is unlimited.
    EXPECT_EQ(tabelle, (TGroessentabelle{{5000, 4, false, QStringLiteral("A5"), QStringLiteral("Halle 1")},
                                         {6000, 3, true, QStringLiteral("L6"), QStringLiteral("Holz")},
                                         {7500, SonderAnzahl, false, QStringLiteral("L7"), QStringLiteral("Holz")}}));

    // Own lengths keep their stock and place: only the checked ones stay in
    // use, and a checked special length is added without limit.
    const TLieferantenStammdaten auswahl{
        {QStringLiteral("KVH0612"), 0, 0, 0,
         {{5.0, 4, QStringLiteral("A5"), false}, {6.0, 2, QStringLiteral("A6"), true},
          {7.25, SonderAnzahl, QStringLiteral("Sondergröße"), true}, {8.0, SonderAnzahl, {}, false}}}};
    // Traced with an empty place: 5 m is unchecked, so it keeps stock 4 and Halle 1 but is not
    // used. 6 m is checked and stays in use with its own stock. The checked 7,25 m comes in as
    // 7250 with SonderAnzahl and an empty place. The unchecked 8 m is not added.
    tabelle = eigene;
    LieferantenLaengenEinmischen(QStringLiteral("KVH0612"), tabelle, auswahl, QString());
    EXPECT_EQ(tabelle, (TGroessentabelle{{5000, 4, false, QStringLiteral("A5"), QStringLiteral("Halle 1")},
                                         {6000, 2, true, QStringLiteral("A6"), QStringLiteral("Halle 1")},
                                         {7250, SonderAnzahl, true, QStringLiteral("Sondergröße"), QString()}}));
    // A size the master data keeps from the run stays out even when checked.
    tabelle = eigene;
    // The own use flag of 6000 is off, and checking it in auswahl does not turn it back on.
    tabelle[1].Optimieren = false;
    LieferantenLaengenEinmischen(QStringLiteral("KVH0612"), tabelle, auswahl, QString());
    EXPECT_FALSE(tabelle[1].Optimieren);
}
