/*
 * Tests the optimization settings. It covers which order rows are optimized, the LG count text,
 * and how the oversize grid is matched against ordered materials and master data. It also covers
 * reading and converting the oversize, the column-wide and fixed-price dialogs, price parsing, and
 * master-data access on both database backends. Tests without a database get master data through
 * stammdaten, a lookup over a map. Dialog tests run under OptDialoge's scripted interaction.
 * OptStammdaten points the globals at a test database and releases the data module before closing
 * it.
 */
#include "app/OptionenBearbeiten.h"

#include "Allgemeines/MyGridModel.h"
#include "support/DbTestServer.h"
#include "app/AuftragDokument.h"
#include "app/DataModul.h"
#include "app/Globals.h"
#include "platform/Interaction.h"

#include <QMap>
#include <QSqlQuery>

#include <gtest/gtest.h>

using dbtest::Backend;

namespace {

struct Zeile {
    QString menge, laenge, material, festpreis;
};

void auftragFuellen(TMyGridModel& grid, const std::vector<Zeile>& zeilen)
{
    grid.SetRows(int(zeilen.size()));
    for (int r = 1; r <= grid.Rows(); ++r) {
        const Zeile& z = zeilen[size_t(r - 1)];
        // Visible row r is turned into the row SetCellValue expects through DataRowOf.
        const int row = grid.DataRowOf(r);
        grid.SetCellValue(spMenge, row, z.menge);
        grid.SetCellValue(spLaenge, row, z.laenge);
        grid.SetCellValue(spMaterial, row, z.material);
        grid.SetCellValue(spFestpreis, row, z.festpreis);
    }
}

// Builds a size table with only the length and use flag set; all other fields keep their defaults.
TGroessentabelle laengen(std::initializer_list<std::pair<double, bool>> werte)
{
    TGroessentabelle t;
    for (const auto& [laenge, optimieren] : werte) {
        TGroessentabellenEintrag e;
        e.Laenge = laenge;
        e.Optimieren = optimieren;
        t.push_back(e);
    }
    return t;
}

// Master data of the tests without a database, keyed by upper-case name.
TOptMaterialLesen stammdaten(const QMap<QString, TOptMaterialDaten>& daten)
{
    // Keys must be upper case. A name missing from the map gives a default-constructed record.
    return [daten](const QString& material) { return daten.value(material.toUpper()); };
}

TOptMaterialDaten material(double uebermassL, TGroessentabelle t)
{
    // Marks the record as present, with the oversize in cm and the given lengths.
    return {true, uebermassL, std::move(t)};
}

class OptDialoge : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_alt = platform::setInteraction(std::make_unique<platform::ScriptedInteraction>());
    }
    void TearDown() override { platform::setInteraction(std::move(m_alt)); }
    platform::ScriptedInteraction& dialoge()
    {
        // The cast is valid only because SetUp installed a ScriptedInteraction.
        return static_cast<platform::ScriptedInteraction&>(platform::interaction());
    }
    std::unique_ptr<platform::Interaction> m_alt;
};

TEST(OptimierungsEinstellungen, MaterialienSammelnSkipsIncompleteAndFixedPriceRows)
{
    TMyGridModel grid;
    AuftragsGridEinrichten(grid);
    auftragFuellen(grid, {{"2", "4,500", "KVH0612", ""},
                          {"1", "7,250", "kvh0612", ""},          // same material, other case
                          {"3", "9,000", "BSH1020", "500,00 €"},  // fixed price: not optimized
                          {"", "12,000", "KVH0814", ""},          // no quantity
                          {"1", "", "KVH0816", ""},               // no length
                          {"1", "12.5", "Lärche", ""},            // a lone dot is decimal: 12,5 m
                          {"5", "3,000", "", ""}});
    // Only rows 1, 2 and 6 qualify, and kvh0612 joins KVH0612 under its first spelling. The
    // longest piece is Lärche's 12,5 m, because the 12 m row has no quantity and does not count.
    const TOptAuftragsMaterialien a = OptMaterialienSammeln(grid);
    EXPECT_EQ(a.Materialien, (QStringList{"KVH0612", "Lärche"}));
    EXPECT_DOUBLE_EQ(a.LaengstesTeil, 12.5);

    // Every row has a fixed price, so nothing is optimized and the longest piece is 0.
    auftragFuellen(grid, {{"1", "5,000", "A", "10,00 €"}, {"2", "6,000", "B", "1,00 €"}});
    const TOptAuftragsMaterialien leer = OptMaterialienSammeln(grid);
    EXPECT_TRUE(leer.Materialien.isEmpty());
    EXPECT_EQ(leer.LaengstesTeil, 0.0);
}

TEST(OptimierungsEinstellungen, LGTextCountsLengthsAndThoseNotOptimized)
{
    const struct {
        TGroessentabelle t;
        QString want;
    } faelle[] = {
        {{}, "0"},
        {laengen({{5000, true}, {6000, true}, {13000, true}}), "3"},
        {laengen({{5000, true}, {6000, false}, {0, false}, {-1, true}}), "2-1"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(LGText(f.t), f.want);
}

TEST(OptimierungsEinstellungen, AbgleichenKeepsTypedValuesDropsOldAndAppendsNew)
{
    const auto lesen = stammdaten({{"KVH0612", material(1.5, laengen({{5000, true}, {6000, true}, {7000, true}}))},
                                   {"KVH0816", material(0, {})},
                                   {"ALT", material(2, {})}});
    TOptEinstellungen opt;
    // Grid columns are material, oversize, LG and Rest.
    opt.UebermassGrid = {{"Alt", "3,0 cm", "1", "J"},
                         {"kvh0612", "12,0 cm", "9", "N"},
                         {"Fremd", "", "", "J"}};
    // "Fremd" stays (still ordered, not in the master data): unchanged
    UebermassGridAbgleichen(opt, {"KVH0612", "KVH0816", "Fremd", "Neu"}, lesen);
    // Alt is dropped as no longer ordered. kvh0612 keeps its typed 12,0 cm and N but takes LG 3
    // from its three master lengths. KVH0816 is appended with its master oversize 0,0 cm and 0
    // lengths. Neu is unknown to the master data and gets empty cells.
    const std::vector<TUebermassZeile> want{{"kvh0612", "12,0 cm", "3", "N"},
                                            {"Fremd", "", "", "J"},
                                            {"KVH0816", "0,0 cm", "0", ""},
                                            {"Neu", "", "", ""}};
    EXPECT_EQ(opt.UebermassGrid, want);

    // the default oversize fills only an empty cell, in centimetres
    opt.UebermassGrid = {{"KVH0612", "", "", "J"}};
    UebermassGridAbgleichen(opt, {"KVH0612"}, lesen);
    EXPECT_EQ(opt.UebermassGrid.front().Uebermass, "1,5 cm");
}

TEST(OptimierungsEinstellungen, UebermassLesenFindsTheFirstRowIgnoringCase)
{
    TOptEinstellungen opt;
    opt.UebermassGrid = {{"KVH0612", "12,0 cm", "3", "J"}, {"kvh0612", "1,0 cm", "3", "N"},
                         {"BSH", "2,5 cm", "1", ""}, {"X", "", "", "N"}};
    const struct {
        QString material;
        bool gefunden;
        QString uebermass;
        bool rest;
    } faelle[] = {
        {"Kvh0612", true, "12,0 cm", true},
        {"bsh", true, "2,5 cm", true},  // empty Rest keeps the caller's value
        {"x", true, "", false},
        {"Fehlt", false, "alt", true},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.material.toStdString());
        QString uebermass = "alt";
        bool rest = true;
        EXPECT_EQ(UebermassLesen(opt, f.material, uebermass, rest), f.gefunden);
        EXPECT_EQ(uebermass, f.uebermass);
        EXPECT_EQ(rest, f.rest);
    }
}

TEST(OptimierungsEinstellungen, UebermassMMUsesCentimetresOnBothPaths)
{
    // The typed "12,0 cm" gives 120 mm and ignores the default 3. An empty text falls back to the
    // default 1,5 cm, which is 15 mm. Writing the default through UebermassText and reading it
    // back agrees.
    EXPECT_DOUBLE_EQ(UebermassMM("12,0 cm", 3), 120);
    EXPECT_DOUBLE_EQ(UebermassMM("", 1.5), 15);
    EXPECT_DOUBLE_EQ(UebermassMM(UebermassText(1.5), 0), UebermassMM("", 1.5));
}

TEST_F(OptDialoge, HeadingClickSetsTheColumnOfEveryRow)
{
    TOptEinstellungen opt;
    opt.UebermassGrid = {{"A", "1,0 cm", "2", "J"}, {"B", "", "3", "N"}};

    // The prompt is prefilled with the first row's value. The answer "4,26" is stored in every row
    // rounded to one decimal and with its unit: "4,3 cm".
    dialoge().pushValue("4,26");
    ASSERT_TRUE(UebermassSpalteAbfragen(opt, ueUebermass));
    ASSERT_EQ(dialoge().requests().size(), 1);
    const platform::DialogRequest& r = dialoge().requests().first();
    EXPECT_EQ(r.caption, "Eingabe");
    EXPECT_EQ(r.text, "Übermaß für alle Zeilen:");
    EXPECT_EQ(r.value, "1,0 cm");
    for (const TUebermassZeile& z : opt.UebermassGrid)
        EXPECT_EQ(z.Uebermass, "4,3 cm");

    dialoge().pushValue("N");
    ASSERT_TRUE(UebermassSpalteAbfragen(opt, ueRest));
    // The Rest prompt is prefilled with the first row's J.
    EXPECT_EQ(dialoge().requests().last().value, "J");
    for (const TUebermassZeile& z : opt.UebermassGrid)
        EXPECT_EQ(z.Rest, "N");

    const TOptEinstellungen vorher = opt;
    // Cancel on the LG column returns false and changes nothing. The material column returns false
    // without a dialog, so only three requests were made.
    dialoge().pushValue("9", platform::mrCancel);
    EXPECT_FALSE(UebermassSpalteAbfragen(opt, ueLG));
    EXPECT_EQ(opt, vorher);
    EXPECT_FALSE(UebermassSpalteAbfragen(opt, ueMaterial));
    EXPECT_EQ(dialoge().requests().size(), 3);
}

TEST(OptimierungsEinstellungen, FestpreisAusAntwort)
{
    const struct {
        QString antwort;
        bool gueltig;
        double want;
    } faelle[] = {
        {"0,00 €/m³", true, 0}, {"450,50 €/m³", true, 450.5}, {"1.234,56789", true, 1234.5679},
        {"abc", false, 0}, {"", false, 0}, {"12,3,4", false, 0},
        {"450", true, 450}, {"450 €", true, 450}, {"450€/m³", true, 450}, {"1.5 €/m³", true, 1.5},
        // Read as a typed price: a sign or letters were dropped ("-5" gave
        // 5, "12x" 12) and so were dots ("1.5" gave 15, "1.2.3" 123).
        {"-5", false, 0}, {"12x", false, 0}, {"1.2.3", false, 0}, {"€/m³", false, 0},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.antwort.toStdString());
        // preis starts at -1, so a refused answer can be seen to leave it untouched.
        double preis = -1;
        EXPECT_EQ(FestpreisAusAntwort(f.antwort, preis), f.gueltig);
        if (f.gueltig)
            EXPECT_DOUBLE_EQ(preis, f.want);
        else
            EXPECT_EQ(preis, -1);
    }
}

TEST_F(OptDialoge, MaterialAlsFestpreisSetsEveryRowOfTheMaterial)
{
    TMyGridModel grid;
    AuftragsGridEinrichten(grid);
    auftragFuellen(grid, {{"1", "5,000", "KVH0612", ""}, {"2", "6,000", "BSH", ""}, {"3", "4,000", "kvh0612", ""}});
    TOptEinstellungen opt;
    opt.UebermassGrid = {{"KVH0612", "", "1", "J"}, {"BSH", "", "1", "J"}};

    // 0 and Cancel change nothing
    dialoge().pushValue("0,00 €/m³");
    // A price of 0 is refused just as Cancel is. The first request shows the prompt prefilled with
    // "0,00 €/m³".
    EXPECT_FALSE(MaterialAlsFestpreisAbfragen(grid, opt, "KVH0612"));
    dialoge().pushValue("450", platform::mrCancel);
    EXPECT_FALSE(MaterialAlsFestpreisAbfragen(grid, opt, "KVH0612"));
    EXPECT_EQ(opt.UebermassGrid.size(), 2u);
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(grid.GetCellText(spFestpreis, r), "");
    const platform::DialogRequest& r = dialoge().requests().first();
    EXPECT_EQ(r.caption, "Festpreis eingeben");
    EXPECT_EQ(r.text, "Festpreis:");
    EXPECT_EQ(r.value, "0,00 €/m³");

    // no number: reported, nothing changes
    dialoge().pushValue("viel");
    // Text without a number is reported in an error dialog naming the answer.
    EXPECT_FALSE(MaterialAlsFestpreisAbfragen(grid, opt, "KVH0612"));
    EXPECT_EQ(dialoge().requests().last().text, "\"viel\" ist kein gültiger Festpreis.");
    EXPECT_EQ(dialoge().requests().last().msgType, platform::MsgType::Error);
    EXPECT_EQ(grid.GetCellText(spFestpreis, 1), "");
    EXPECT_EQ(opt.UebermassGrid.size(), 2u);

    dialoge().pushValue("450,5 €/m³");
    // Matching ignores case: rows 1 and 3 get "450,50 €", BSH's row stays empty, and the
    // material's oversize row is removed.
    EXPECT_TRUE(MaterialAlsFestpreisAbfragen(grid, opt, "Kvh0612"));
    EXPECT_EQ(grid.GetCellText(spFestpreis, 1), "450,50 €");
    EXPECT_EQ(grid.GetCellText(spFestpreis, 2), "");
    EXPECT_EQ(grid.GetCellText(spFestpreis, 3), "450,50 €");
    ASSERT_EQ(opt.UebermassGrid.size(), 1u);
    EXPECT_EQ(opt.UebermassGrid.front().Material, "BSH");
    // the material is no longer optimized
    EXPECT_EQ(OptMaterialienSammeln(grid).Materialien, QStringList{"BSH"});
}

// ---------------------------------------------------------------------------
// With the master database.

class OptStammdaten : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        m_db = std::make_unique<dbtest::TestDatenbank>(GetParam(), schemaOrdner());
        m_conn = m_db->verbinden();
        // Globals().Datenbank gives StammdatenOeffnen the test database, and the home directory
        // follows the database's folder.
        Globals().Datenbank = m_db->verbindung();
        Globals().HomeVerzeichnis = m_db->home() + QLatin1Char('/');
        m_alt = platform::setInteraction(std::make_unique<platform::ScriptedInteraction>());
    }
    void TearDown() override
    {
        // The data module is released first, while the database still exists.
        DataModule1Freigeben();
        platform::setInteraction(std::move(m_alt));
        m_conn.reset();
        m_db.reset();
        ResetGlobals();
    }
    void sql(const QString& statement, const QVariantList& werte = {}) { m_conn->Ausfuehren(statement, werte); }

    std::unique_ptr<dbtest::TestDatenbank> m_db;
    std::unique_ptr<TZConnection> m_conn;
    std::unique_ptr<platform::Interaction> m_alt;
};

TEST_P(OptStammdaten, ReadsTheOversizeAndLengthsOfAMaterial)
{
    sql("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\", \"UebermassL\") VALUES (?, ?)", {"KVH0612", 2.5});
    // Three lengths are stored, one of them 0, which LGText does not count, so the text is "2".
    for (const double m : {5.0, 6.0, 0.0})
        sql("INSERT INTO \"Laengen\" (\"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\") VALUES (?, ?, ?)", {"KVH0612", m, 1});
    ASSERT_TRUE(StammdatenOeffnen());

    // The lookup ignores case, and an unknown material is reported as absent.
    const TOptMaterialDaten d = OptMaterialAusStammdaten("kvh0612");
    EXPECT_TRUE(d.Vorhanden);
    EXPECT_DOUBLE_EQ(d.UebermassL, 2.5);
    EXPECT_EQ(LGText(d.Laengen), "2");
    EXPECT_FALSE(OptMaterialAusStammdaten("KVH9999").Vorhanden);

    TOptEinstellungen opt;
    // OptMaterialAusStammdaten serves as the reader itself. The new row gets the master 2,5 cm, LG
    // 2 and an empty Rest.
    UebermassGridAbgleichen(opt, {"kvh0612"}, OptMaterialAusStammdaten);
    const std::vector<TUebermassZeile> want{{"kvh0612", "2,5 cm", "2", ""}};
    EXPECT_EQ(opt.UebermassGrid, want);
}

TEST_P(OptStammdaten, MaterialNeuAnlegenInsertsAKVHRecordOnce)
{
    // A second create that differs only in case is refused, and so is an empty name. Exactly one
    // record exists afterwards, in its typed spelling and with KVHMaterial "KVH".
    ASSERT_TRUE(StammdatenOeffnen());
    EXPECT_FALSE(MaterialVorhanden("Eiche0808"));
    EXPECT_TRUE(MaterialNeuAnlegen("Eiche0808"));
    EXPECT_TRUE(MaterialVorhanden("EICHE0808"));
    EXPECT_FALSE(MaterialNeuAnlegen("eiche0808"));
    EXPECT_FALSE(MaterialNeuAnlegen(""));

    QSqlQuery q = m_conn->Ausfuehren("SELECT \"KVHSUCHBEGRIFF\", \"KVHMaterial\" FROM \"KVHBSH\"");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Eiche0808");
    EXPECT_EQ(q.value(1).toString(), "KVH");
    EXPECT_FALSE(q.next());
}

// Names each instantiation after its backend.
INSTANTIATE_TEST_SUITE_P(Backends, OptStammdaten, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return std::string(dbtest::backendName(info.param)); });

} // namespace
