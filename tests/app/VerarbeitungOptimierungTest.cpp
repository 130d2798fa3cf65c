/*
 * Tests the cutting-optimization run on a test database, once on SQLite and once on PostgreSQL.
 * The fixture swaps the platform dialogs for a scripted interaction and the settings for a
 * batch-log recorder. It gives each test a fresh order document and inserts four materials with
 * their bar lengths before opening the master data; TearDown undoes all of this in reverse. Most
 * tests fill order grid rows, call Optimieren with recording hooks, and then check the global
 * plans, messages, order flags and files. Other tests call the stages of a run directly:
 * EingabeSammeln, PlaeneBerechnen, ResteHinzufuegen, KantelnOptimieren, ErgebnisUebernehmen and
 * VerschnittMinimieren.
 */
#include "app/VerarbeitungOptimierung.h"

#include "Allgemeines/ExcelSpeichern.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "support/DbTestServer.h"
#include "app/AuftragDokument.h"
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/Laengenauswahl.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/Interaction.h"
#include "platform/Win1252.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using dbtest::Backend;

namespace {

// Builds an expected plan piece from a grid row and a length in millimetres, with 0 as the middle
// field. Row 0 marks the leftover piece at the end of a plan, as the result-conversion tests show.
TOptimiertesTeil teil(int zeile, double laenge)
{
    // The middle field is always 0 in every expectation built here, so plans that carry anything
    // else there do not compare equal.
    return TOptimiertesTeil{zeile, 0, laenge};
}

// A workbook written by the program's own spreadsheet writer.
void mappe(const QString& datei, const QString& blatt, const QList<QVariantList>& zeilen)
{
    // Creates the file's parent folder first, because paths such as a suppliers' subfolder of the
    // home directory need not exist yet.
    QDir().mkpath(QFileInfo(datei).path());
    ExcelStart(datei, blatt);
    // Columns are 0-based. A null QVariant leaves its cell unwritten, so {QVariant(), 12} writes
    // only the second column. An empty row still advances the writer, which is how the batch
    // sheets get their blank second row.
    for (const QVariantList& z : zeilen) {
        for (int c = 0; c < z.size(); ++c)
            if (!z[c].isNull())
                ExcelWriteValue(c, z[c]);
        ExcelNextRow();
    }
    // The workbook is saved only here, after the last row, so a test reads nothing until mappe
    // returns.
    ExcelSaveAndRelease();
}

// Batch log lines of a run.
class LogEinstellungen : public TStammdatenEinstellungen {
public:
    // Holds a reference, so the list must outlive the object; TearDown removes these settings
    // before the fixture and its m_batchLog go away.
    explicit LogEinstellungen(QStringList& log) : m_log(log) {}
    void BatchLog(const QString& line) override { m_log << line; }

private:
    QStringList& m_log;
};

// Each test runs against a fresh test database of the backend given by the test parameter, with
// global state set up in SetUp and restored in TearDown.
class Optimierung : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        // The scripted interaction answers dialogs from queued results and records every request.
        // The raw pointer stays valid because the platform owns the object until TearDown puts the
        // previous interaction back.
        auto skript = std::make_unique<platform::ScriptedInteraction>();
        m_dialoge = skript.get();
        m_alteInteraktion = platform::setInteraction(std::move(skript));
        // Batch-run failures are written to m_batchLog through this object instead of the real
        // settings.
        SetStammdatenEinstellungen(std::make_unique<LogEinstellungen>(m_batchLog));
        // A new order document for each test. Its option fields are reset so that no maximum
        // length, no reordering and no remnants are in force unless a test sets them.
        Globals().Auftrag = std::make_shared<TAuftragDokument>();
        Globals().AuftragsDatei = QStringLiteral("Test.KVH");
        Globals().Auftrag->Opt.MaxMaterialLaenge.clear();
        Globals().Auftrag->Opt.Nachbestellen = 0;
        Globals().Auftrag->Opt.ResteVerwenden = false;
        // The row count of the Sonstiges grid and the minimum remnant text are saved here, so
        // TearDown can drop the rows that sonstig appends and restore the setting.
        m_sonstigeZeilen = sonstiges().Rows();
        m_mindestRest = Einstellungen().Text(QStringLiteral("MindestRestlaenge"));
        // 0.1 m is the minimum remnant that the plans carry as MindestRestlaenge 100 mm, so a
        // leftover of 100 mm or more becomes a remnant piece.
        Einstellungen().SetWert(QStringLiteral("MindestRestlaenge"), 0.1);

        // The database is built from the schema folder for the backend of this test instance.
        m_db = std::make_unique<dbtest::TestDatenbank>(GetParam(), schemaOrdner());
        m_conn = m_db->verbinden();
        Globals().Datenbank = m_db->verbindung();
        // The trailing slash lets file names such as Optimierung.TXT and the supplier folders be
        // appended directly to the home directory.
        Globals().HomeVerzeichnis = m_db->home() + QLatin1Char('/');
        // Trims and oversize are given in centimetres and kerf in millimetres: BSH1020 gets trims
        // of 5 and 10 mm and a 4 mm kerf, as the plans show. KANT0808 is in the lower-case group
        // kanteln, and OHNE starts with no lengths at all.
        material("KVH0612", "KVH", 0, 0, 0, 0);
        material("BSH1020", "BSH", 0.5, 1.0, 4, 0);
        material("KANT0808", "kanteln", 0, 0, 0, 0);
        material("OHNE", "KVH", 0, 0, 0, 0);
        // Lengths are in metres, followed by the stock count. KVH0612 has 5 m bars with stock 10
        // and 3 m bars with none, BSH1020 has 6 m with 2, and KANT0808 has 4 m with 5.
        laenge("KVH0612", 5, 10);
        laenge("KVH0612", 3, 0);
        laenge("BSH1020", 6, 2);
        laenge("KANT0808", 4, 5);
        // Master data are read after the inserts. A test that inserts more rows, such as KVH1012,
        // must open them again.
        ASSERT_TRUE(StammdatenOeffnen());

        // The hooks only record calls, so tests can check which files were opened and how often
        // the plans were shown.
        m_hooks.DateiOeffnen = [this](const QString& datei) { m_geoeffnet << datei; };
        m_hooks.SchnittplaeneAnzeigen = [this] { ++m_angezeigt; };
    }
    // Frees the data module before the connection and the database are released, then restores
    // settings, the interaction and the globals in reverse order of SetUp.
    void TearDown() override
    {
        DataModule1Freigeben();
        m_conn.reset();
        m_db.reset();
        Einstellungen().SetText(QStringLiteral("MindestRestlaenge"), m_mindestRest);
        // Truncating to the saved row count removes every key that sonstig appended during the
        // test.
        sonstiges().SetRows(m_sonstigeZeilen);
        SetStammdatenEinstellungen(nullptr);
        platform::setInteraction(std::move(m_alteInteraktion));
        ResetGlobals();
    }
    static TMyGridModel& sonstiges() { return Einstellungen().Grid(QStringLiteral("SonstigesGrid")); }
    // Appends one key/value row below the last one (rows are 1-based, so r is Rows()+1). A key
    // added twice appears twice, which is why the time-limit test truncates the grid before each
    // case.
    void sonstig(const QString& key, const QString& wert)
    {
        const int r = sonstiges().Rows() + 1;
        sonstiges().SetRows(r);
        sonstiges().SetCellText(SonstigesSpalte::Key, r, key);
        sonstiges().SetCellText(SonstigesSpalte::Daten, r, wert);
    }
    void material(const char* name, const char* gruppe, double anschnitt1, double anschnitt2, double kerf,
                  double uebermass)
    {
        // One master-data row per material. The parameters go in as bound values in the order of
        // the column list.
        m_conn->Ausfuehren(QStringLiteral("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\", \"Gruppe\", \"Anschnitt1\", "
                                          "\"Anschnitt2\", \"Schnittstaerke\", \"UebermassL\") VALUES (?, ?, ?, ?, ?, ?)"),
                           {QString::fromUtf8(name), QString::fromUtf8(gruppe), anschnitt1, anschnitt2, kerf, uebermass});
    }
    void laenge(const char* name, double meter, int bestand)
    {
        // A bar length in metres with its stock count for a material.
        m_conn->Ausfuehren(QStringLiteral("INSERT INTO \"Laengen\" (\"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\") "
                                          "VALUES (?, ?, ?)"),
                           {QString::fromUtf8(name), meter, bestand});
    }
    void rest(int id, const char* name, double mm, int bestand, const char* gesperrt)
    {
        // A remnant record: length in millimetres, stock, the Gesperrt text as given, and always
        // the storage place "Halle 2".
        m_conn->Ausfuehren(QStringLiteral("INSERT INTO \"Rest\" (\"ID\", \"Restmaterial\", \"Laenge\", \"Bestand\", "
                                          "\"Gesperrt\", \"Lagerort\") VALUES (?, ?, ?, ?, ?, ?)"),
                           {id, QString::fromUtf8(name), mm, bestand, QString::fromUtf8(gesperrt),
                            QStringLiteral("Halle 2")});
    }
    // The grid of the current global order, which Optimieren reads and writes (for example the
    // fixed-price column).
    static TMyGridModel& grid() { return Globals().Auftrag->Grid(); }
    // Writes one order row. The grid grows only when r is past its end, so a later call overwrites
    // an earlier row in place. The default empty fixed price clears a price left over from an
    // earlier case.
    static void zeile(int r, const QString& menge, const QString& laenge, const QString& material,
                      const QString& festpreis = {})
    {
        if (grid().Rows() < r)
            grid().SetRows(r);
        grid().SetCellText(spMenge, r, menge);
        grid().SetCellText(spLaenge, r, laenge);
        grid().SetCellText(spMaterial, r, material);
        grid().SetCellText(spFestpreis, r, festpreis);
    }
    // Collects the texts of the message dialogs in the order they were requested, leaving out
    // questions, choices and value inputs.
    QStringList meldungen() const
    {
        QStringList m;
        for (const platform::DialogRequest& r : m_dialoge->requests())
            if (r.kind == platform::DialogKind::Message)
                m << r.text;
        return m;
    }
    // Adds a marker plan of material "ALT". Tests then check whether a failed or stopped run left
    // the earlier plans in place.
    static void altePlaene()
    {
        TOptimierungsErgebnis e;
        e.Anzahl = 1;
        e.Daten.Material = QStringLiteral("ALT");
        Globals().OptimierungsErgebnisse.push_back(e);
    }
    // The path of the protocol file in the home directory.
    QString protokollDatei() const { return Globals().HomeVerzeichnis + QStringLiteral("Optimierung.TXT"); }
    // The passes of a squared-timber material of the order on their own,
    // as the run cuts it.
    static TKantelnErgebnis kanteln(const QString& material)
    {
        TOptimierungsEingabe e;
        // Empty fixed-price and supplier arguments, so the input is collected as in a plain window
        // run.
        EXPECT_TRUE(EingabeSammeln({material}, {}, {}, e));
        if (e.Materialien.size() != 1) {
            ADD_FAILURE() << "no single material";
            return {};
        }
        const TMaterialLauf& lauf = e.Materialien.front();
        EXPECT_TRUE(lauf.Kanteln);
        TStangenoptimierung opt;
        EXPECT_TRUE(MaterialEinrichten(opt, e, lauf));
        // A copy, because KantelnOptimieren takes the sizes by reference and the run description
        // stays const.
        TGroessenliste groessen = lauf.Groessen;
        TGesamtErgebnis gesamt;
        TKantelnErgebnis k = KantelnOptimieren(opt, e, lauf.Material, groessen, gesamt);
        // The materials after it are cut with a filter that takes every piece.
        EXPECT_TRUE(opt.Filter && opt.Filter(0, IntegerArray(1000, 0)));
        return k;
    }

    // Not owned: the platform interaction owns the scripted object set in SetUp.
    platform::ScriptedInteraction* m_dialoge = nullptr;
    std::unique_ptr<platform::Interaction> m_alteInteraktion;
    QStringList m_batchLog;
    int m_sonstigeZeilen = 0;
    QString m_mindestRest;
    std::unique_ptr<dbtest::TestDatenbank> m_db;
    std::unique_ptr<TZConnection> m_conn;
    // Shared hooks. Tests either set members directly or copy them and change the copy for one
    // case.
    TOptimierenHooks m_hooks;
    QStringList m_geoeffnet;
    int m_angezeigt = 0;
};

// Row 2 in lower case joins the KVH0612 run, and row 4 with quantity 0 is not cut. The two plans
// replace the old "ALT" plan.
TEST_P(Optimierung, SmallOrderGivesExactPlans)
{
    zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QStringLiteral("KVH0612"));
    zeile(2, QStringLiteral("1"), QStringLiteral("0,9"), QStringLiteral("kvh0612"));
    zeile(3, QStringLiteral("1"), QStringLiteral("2,5"), QStringLiteral("BSH1020"));
    zeile(4, QStringLiteral("0"), QStringLiteral("1,0"), QStringLiteral("BSH1020"));
    altePlaene();
    // With no ProtokollGewuenscht hook set, no protocol file is written or opened, as the end of
    // the test checks.
    ASSERT_TRUE(Optimieren(m_hooks));
    EXPECT_TRUE(meldungen().isEmpty()) << meldungen().join(QLatin1Char('|')).toStdString();

    const TOptimierungsErgebnisse& p = Globals().OptimierungsErgebnisse;
    ASSERT_EQ(p.size(), 2u);
    // BSH1020: trims 5 + 10 mm, kerf 4 mm: 6000 - 15 - 2504 = 3481 mm left.
    EXPECT_EQ(p[0].Anzahl, 1);
    EXPECT_EQ(p[0].Daten.Material, QStringLiteral("BSH1020"));
    EXPECT_DOUBLE_EQ(p[0].Daten.Stangenlaenge, 6000);
    EXPECT_DOUBLE_EQ(p[0].Daten.Anschnitt1, 5);
    EXPECT_DOUBLE_EQ(p[0].Daten.Anschnitt2, 10);
    EXPECT_DOUBLE_EQ(p[0].Daten.Schnittstaerke, 4);
    EXPECT_DOUBLE_EQ(p[0].Daten.MindestRestlaenge, 100);
    EXPECT_EQ(p[0].Teile, (TOptimierteTeile{teil(3, 2500), teil(0, 3481)}));
    // KVH0612: no trims or kerf; 5000 - 4900 = 100 mm left, exactly the
    // minimum remnant. The cutting order is the optimizer's.
    EXPECT_EQ(p[1].Anzahl, 1);
    EXPECT_EQ(p[1].Daten.Material, QStringLiteral("KVH0612"));
    EXPECT_DOUBLE_EQ(p[1].Daten.Stangenlaenge, 5000);
    // Stock 10 of the 5 m bars, less the one bar this plan uses, gives 9.
    EXPECT_EQ(p[1].Daten.Bestand, 9);
    ASSERT_EQ(p[1].Teile.size(), 4u);
    EXPECT_EQ(p[1].Teile.back(), teil(0, 100));
    // The leftover stays last; the cut pieces are sorted longest first so the check does not
    // depend on the optimizer's order.
    TOptimierteTeile stuecke(p[1].Teile.begin(), p[1].Teile.end() - 1);
    std::sort(stuecke.begin(), stuecke.end(), [](const TOptimiertesTeil& a, const TOptimiertesTeil& b) {
        return a.Laenge > b.Laenge;
    });
    EXPECT_EQ(stuecke, (TOptimierteTeile{teil(1, 2000), teil(1, 2000), teil(2, 900)}));

    // A successful run marks the order as optimized and changed, and shows the plans exactly once.
    EXPECT_TRUE(Globals().Auftrag->StatusOptimiert);
    EXPECT_TRUE(Globals().Geaendert);
    EXPECT_EQ(m_angezeigt, 1);
    EXPECT_FALSE(QFile::exists(protokollDatei()));
    EXPECT_TRUE(m_geoeffnet.isEmpty());
}

// The run collects every material before it cuts any: master data, the
// rows in display order with their oversize, bar sizes and remnants. The
// collected input cut on its own gives the plans of the whole run.
TEST_P(Optimierung, TheCollectedInputGivesThePlansOfTheRun)
{
    // Remnant 7 is a free 2000 mm KVH0612 piece, used because the order allows remnants.
    rest(7, "KVH0612", 2000, 1, "N");
    Globals().Auftrag->Opt.ResteVerwenden = true;
    Globals().Auftrag->Opt.LangeTeileBevorzugen = false;
    // A 1,0 cm oversize on BSH1020 lengthens its 1500 mm piece to the 1510 mm seen in the
    // collected input.
    Globals().Auftrag->Opt.UebermassGrid.push_back(
        TUebermassZeile{QStringLiteral("BSH1020"), QStringLiteral("1,0 cm"), QString(), QStringLiteral("J")});
    // A time limit of 2,5 s comes out as 3 in the input.
    sonstig(QStringLiteral("Zeitbegrenzung"), QStringLiteral("2,5"));
    zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QStringLiteral("KVH0612"));
    zeile(2, QStringLiteral("1"), QStringLiteral("1,5"), QStringLiteral("BSH1020"));
    zeile(3, QStringLiteral("1"), QStringLiteral("0,9"), QStringLiteral("kvh0612"));
    // The unknown material FEHLT has a fixed price, so it is not collected and raises no error.
    zeile(4, QStringLiteral("3"), QStringLiteral("1,0"), QStringLiteral("FEHLT"), QStringLiteral("10,00 €"));
    grid().MoveRowToDisplay(3, 1);   // display order: rows 3, 1, 2, 4

    TOptimierungsEingabe e;
    // MaterialienSammeln gives the material list that the run itself collects.
    ASSERT_TRUE(EingabeSammeln(MaterialienSammeln(), {}, {}, e));
    EXPECT_EQ(e.Zeitlimit, 3);
    EXPECT_FALSE(e.LangeStangenBonus);
    // Two runs result: BSH1020 first, then both spellings of KVH0612 as one material.
    ASSERT_EQ(e.Materialien.size(), 2u);
    const TMaterialLauf& bsh = e.Materialien[0];
    EXPECT_EQ(bsh.Material, QStringLiteral("BSH1020"));
    EXPECT_DOUBLE_EQ(bsh.Daten.Anschnitt1, 5);
    EXPECT_DOUBLE_EQ(bsh.Daten.Anschnitt2, 10);
    EXPECT_DOUBLE_EQ(bsh.Daten.Schnittstaerke, 4);
    EXPECT_DOUBLE_EQ(bsh.Daten.MindestRestlaenge, 100);
    EXPECT_DOUBLE_EQ(bsh.Uebermass, 10);
    EXPECT_FALSE(bsh.Kanteln);
    // The first field is the row number as displayed: BSH1020 sits in row 2, which is shown third
    // after the move. Then come the quantity, the length with oversize, and the material text.
    EXPECT_EQ(bsh.Teile, (TOptimierungsAuftrag{{3, 1, 1510, QStringLiteral("BSH1020")}}));
    // Remnants come after the new bars; BSH1020 has none.
    EXPECT_EQ(bsh.Groessen, (TGroessenliste{{6000, 2, 0, false, 0, {}, {}}}));
    const TMaterialLauf& kvh = e.Materialien[1];
    // The run takes its name from the first displayed row of the material, row 3 in lower case.
    EXPECT_EQ(kvh.Material, QStringLiteral("kvh0612"));
    // Row 3 is shown first and row 1 second, so their pieces carry numbers 1 and 2.
    EXPECT_EQ(kvh.Teile, (TOptimierungsAuftrag{{1, 1, 900, QStringLiteral("kvh0612")},
                                              {2, 2, 2000, QStringLiteral("KVH0612")}}));
    ASSERT_EQ(kvh.Groessen.size(), 2u);
    EXPECT_DOUBLE_EQ(kvh.Groessen[0].Laenge, 5000);
    // The remnant entry carries its length, stock, record ID 7, the remnant flag, the configured
    // remnant usage and its storage place.
    EXPECT_EQ(kvh.Groessen[1], (TGroessenlistenEintrag{2000, 1, 7, true, Einstellungen().RestAusnutzung(), {},
                                                       QStringLiteral("Halle 2")}));

    ASSERT_TRUE(Optimieren(m_hooks));
    // A copy, because the global results are cleared and rebuilt before the comparison.
    const TOptimierungsErgebnisse lauf = Globals().OptimierungsErgebnisse;
    ASSERT_EQ(lauf.size(), 2u);
    Globals().OptimierungsErgebnisse.clear();
    TStangenoptimierung opt;
    // The stored input alone, in a fresh optimizer, must give the same plans once
    // ErgebnisSortieren puts them in the order the run stores.
    const std::optional<TOptimierungsErgebnisse> plaene = PlaeneBerechnen(opt, e);
    ASSERT_TRUE(plaene);
    Globals().OptimierungsErgebnisse = *plaene;
    ErgebnisSortieren();
    EXPECT_EQ(Globals().OptimierungsErgebnisse, lauf);
}

// Nothing is cut before every material is loaded: a later material
// without stock stops the run before the first progress window.
TEST_P(Optimierung, AMaterialThatCannotBeLoadedStopsTheRunBeforeAnythingIsCut)
{
    // OHNE gets a 4 m size but no stock, so loading it fails even though KVH0612 comes first.
    laenge("OHNE", 4, 0);
    zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QStringLiteral("KVH0612"));
    zeile(2, QStringLiteral("1"), QStringLiteral("1,0"), QStringLiteral("OHNE"));
    int gezeigt = 0;
    // Counts progress windows; 0 proves that KVH0612 was not cut before OHNE failed.
    m_hooks.ProgressZeigen = [&](const QString&) { ++gezeigt; };
    EXPECT_FALSE(Optimieren(m_hooks));
    EXPECT_EQ(gezeigt, 0);
    EXPECT_EQ(meldungen(), (QStringList{QStringLiteral("Material OHNE Kein Bestand vorhanden!"),
                                        QStringLiteral("Material \"OHNE\" nicht in den Stammdaten vorhanden!")}));
}

// The oversize entry in lower case still applies to KVH0612: 2 x 2010 mm on a 5 m bar leaves 980
// mm.
TEST_P(Optimierung, OversizeOfTheOrderSettingsLengthensThePieces)
{
    zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QStringLiteral("KVH0612"));
    Globals().Auftrag->Opt.UebermassGrid.push_back(
        TUebermassZeile{QStringLiteral("kvh0612"), QStringLiteral("1,0 cm"), QString(), QStringLiteral("N")});
    ASSERT_TRUE(Optimieren(m_hooks));
    const TOptimierungsErgebnisse& p = Globals().OptimierungsErgebnisse;
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].Teile, (TOptimierteTeile{teil(1, 2010), teil(1, 2010), teil(0, 980)}));
}

// A piece the optimizer refuses (a negative oversize longer than the
// piece) is not left out of the plans: the material fails with the reason.
TEST_P(Optimierung, APieceTheOptimizerRefusesFailsTheRun)
{
    // -150 cm is -1500 mm. Row 1 becomes 500 mm, but row 2 becomes -500 mm, which is why the
    // message names piece 2.
    Globals().Auftrag->Opt.UebermassGrid.push_back(
        TUebermassZeile{QStringLiteral("KVH0612"), QStringLiteral("-150 cm"), QString(), QStringLiteral("N")});
    zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QStringLiteral("KVH0612"));
    zeile(2, QStringLiteral("1"), QStringLiteral("1,0"), QStringLiteral("KVH0612"));
    altePlaene();
    EXPECT_FALSE(Optimieren(m_hooks));
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Material KVH0612 konnte nicht optimiert werden:\r\n"
                                                      "Teil 2 hat keine gültige Länge")});
    // The old marker plan is all that is left, so the failure discarded the partial results.
    ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
    EXPECT_EQ(Globals().OptimierungsErgebnisse[0].Daten.Material, QStringLiteral("ALT"));
}

// Every row carries a fixed price, including the unknown FEHLT, so nothing is cut. The run still
// succeeds, shows nothing and leaves the order unchanged.
TEST_P(Optimierung, FixedPriceRowsAreNotOptimized)
{
    zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QStringLiteral("KVH0612"), QStringLiteral("100,00 €"));
    zeile(2, QStringLiteral("1"), QStringLiteral("1,0"), QStringLiteral("FEHLT"), QStringLiteral("50,00 €"));
    ASSERT_TRUE(Optimieren(m_hooks));
    EXPECT_TRUE(Globals().OptimierungsErgebnisse.empty());
    EXPECT_FALSE(Globals().Auftrag->StatusOptimiert);
    EXPECT_FALSE(Globals().Geaendert);
    EXPECT_EQ(m_angezeigt, 0);
    EXPECT_TRUE(meldungen().isEmpty());
}

// A stopped run writes no protocol and leaves the order as it was: its
// old plans, its flags and its fixed prices.
TEST_P(Optimierung, FailuresKeepTheOrderAndWriteNoProtocol)
{
    // Three ways a later material fails after BSH1020 in row 1: an unknown material, a 6 m piece
    // longer than the 5 m KVH0612 bar, and OHNE, which has a size but no stock.
    const struct {
        const char* material;
        const char* laenge;
        QStringList meldungen;
    } faelle[] = {
        {"FEHLT", "1,0", {QStringLiteral("Material FEHLT nicht in den Stammdaten vorhanden!")}},
        {"KVH0612", "6,0", {QStringLiteral("Material KVH0612 konnte nicht optimiert werden:\r\n")}},
        {"OHNE", "1,0",
         {QStringLiteral("Material OHNE Kein Bestand vorhanden!"),
          QStringLiteral("Material \"OHNE\" nicht in den Stammdaten vorhanden!")}},
    };
    // OHNE has a size but no stock; its remnant is no new bar.
    laenge("OHNE", 4, 0);
    rest(1, "OHNE", 3000, 2, "N");
    Globals().Auftrag->Opt.ResteVerwenden = true;
    // Each case starts from the same state: old plans, the order flagged optimized, not changed,
    // and a protocol wanted.
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.material);
        m_dialoge->clear();
        zeile(1, QStringLiteral("1"), QStringLiteral("1,0"), QStringLiteral("BSH1020"));
        zeile(2, QStringLiteral("3"), QString::fromUtf8(f.laenge), QString::fromUtf8(f.material));
        Globals().OptimierungsErgebnisse.clear();
        altePlaene();
        Globals().Auftrag->StatusOptimiert = true;
        Globals().Geaendert = false;
        m_hooks.ProtokollGewuenscht = [] { return true; };
        EXPECT_FALSE(Optimieren(m_hooks));
        ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
        EXPECT_EQ(Globals().OptimierungsErgebnisse[0].Daten.Material, QStringLiteral("ALT"));
        EXPECT_TRUE(Globals().Auftrag->StatusOptimiert);
        EXPECT_FALSE(Globals().Geaendert);
        EXPECT_FALSE(QFile::exists(protokollDatei()));
        const QStringList m = meldungen();
        // The message texts are compared by prefix, since the optimizer's reason follows the line
        // break.
        ASSERT_EQ(m.size(), f.meldungen.size()) << m.join(QLatin1Char('|')).toStdString();
        for (int i = 0; i < m.size(); ++i)
            EXPECT_TRUE(m[i].startsWith(f.meldungen[i])) << m[i].toStdString();
    }
    EXPECT_EQ(m_angezeigt, 0);

    // A fixed price answered before a later material fails is taken back.
    sonstig(QStringLiteral("FestpreisAbfrage"), QStringLiteral("J"));
    // OHNE comes first here, so its fixed-price question is answered with 100 before KVH0612 fails
    // on its 6 m piece.
    zeile(1, QStringLiteral("1"), QStringLiteral("1,0"), QStringLiteral("OHNE"));
    zeile(2, QStringLiteral("3"), QStringLiteral("6,0"), QStringLiteral("KVH0612"));
    m_dialoge->clear();
    m_dialoge->pushValue(QStringLiteral("100"));
    EXPECT_FALSE(Optimieren(m_hooks));
    // The price written during the failed run is removed again from row 1.
    EXPECT_EQ(grid().GetCellText(spFestpreis, 1), QString());
    EXPECT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
}

// A row that is to be cut but cannot be is named by the number the grid
// shows, and the run cuts nothing: left out, it would give plans short of
// its pieces that look complete.
TEST_P(Optimierung, RowsThatCannotBeCutAreNamedAndStopTheRun)
{
    // Header of the single refusal message; the row reasons follow it, one per line.
    const QString kopf =
        QStringLiteral("Der Auftrag wird nicht optimiert. Diese Zeilen können nicht geschnitten werden:\r\n");
    const struct {
        const char* menge;
        const char* laenge;
        const char* material;
        const char* grund;
        // Default empty fixed price for the cases that do not set one.
        const char* festpreis = "";
    } faelle[] = {
        {"3", "2,5x", "KVH0612", "Länge „2,5x“ ist keine Zahl."},
        {"3", "inf", "KVH0612", "Länge „inf“ ist keine Zahl."},
        {"3", "NaN", "KVH0612", "Länge „NaN“ ist keine Zahl."},
        {"3", "", "KVH0612", "Die Länge fehlt."},
        {"3", "0", "KVH0612", "Die Länge ist 0."},
        {"3", "-1", "KVH0612", "Länge -1 m ist negativ."},
        {"3", "10001", "KVH0612", "Länge 10001 m ist zu groß (höchstens 10000 m)."},
        {"x", "2,5", "KVH0612", "Menge „x“ ist keine Zahl."},
        {"2,5", "2,5", "KVH0612", "Menge 2,5 ist keine ganze Zahl."},
        {"2x", "2,5", "KVH0612", "Menge „2x“ ist keine Zahl."},
        {"-2", "2,5", "KVH0612", "Menge -2 ist negativ."},
        {"1000000", "2,5", "KVH0612", "Menge 1000000 ist zu groß (höchstens 999999)."},
        {"3", "2,5", "", "Das Material fehlt."},
        // A fixed price that is no price kept its row out of the run unseen.
        {"3", "2,5", "KVH0612", "Festpreis „abc“ ist keine Zahl.", "abc"},
        {"3", "2,5", "KVH0612", "Festpreis -5,00 € ist negativ.", "-5"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(f.menge) + " / " + f.laenge + " / " + f.material);
        m_dialoge->clear();
        // The grid is emptied for each case so rows from the previous one cannot leak in.
        grid().SetRows(0);
        zeile(1, QStringLiteral("4"), QStringLiteral("2,4"), QStringLiteral("KVH0612"));
        zeile(2, QString::fromUtf8(f.menge), QString::fromUtf8(f.laenge), QString::fromUtf8(f.material),
              QString::fromUtf8(f.festpreis));
        zeile(3, QStringLiteral("1"), QStringLiteral("1,0"), QStringLiteral("KVH0612"));
        // Row 2 is the bad one and is shown third, so the message must say Zeile 3.
        grid().MoveRowToDisplay(2, 3);   // shown as the third row
        Globals().OptimierungsErgebnisse.clear();
        altePlaene();
        Globals().Auftrag->StatusOptimiert = false;
        Globals().Geaendert = false;
        int laengen = 0;
        TOptimierenHooks h = m_hooks;
        // Counts length-dialog calls; the check below needs 0 to prove the rows were refused
        // before any dialog.
        h.Laengenauswahl = [&](const QString&, TLieferantenStammdaten&, const QStringList&) {
            ++laengen;
            return 1;
        };
        EXPECT_FALSE(Optimieren(h));
        EXPECT_EQ(meldungen(), QStringList{kopf + QStringLiteral("Zeile 3: ") + QString::fromUtf8(f.grund)});
        // Refused before the first dialog; the order is as it was.
        EXPECT_EQ(laengen, 0);
        ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
        EXPECT_EQ(Globals().OptimierungsErgebnisse[0].Daten.Material, QStringLiteral("ALT"));
        EXPECT_FALSE(Globals().Auftrag->StatusOptimiert);
        EXPECT_FALSE(Globals().Geaendert);
    }

    // Every such row is named, the first ten in full.
    m_dialoge->clear();
    grid().SetRows(0);
    // Twelve rows with lengths 1x to 12x, each not a number.
    for (int r = 1; r <= 12; ++r)
        zeile(r, QStringLiteral("1"), QStringLiteral("%1x").arg(r), QStringLiteral("KVH0612"));
    EXPECT_FALSE(Optimieren(m_hooks));
    QString alle = kopf;
    for (int r = 1; r <= 10; ++r)
        alle += QStringLiteral("Zeile %1: Länge „%1x“ ist keine Zahl.\r\n").arg(r);
    // Ten rows are listed in full, and the remaining two are only counted.
    EXPECT_EQ(meldungen(), QStringList{alle + QStringLiteral("und 2 weitere Zeilen")});

    // Rows that are not cut stay out without a word: no quantity or 0, or a
    // fixed price; a quantity typed with its unit is read as before.
    m_dialoge->clear();
    grid().SetRows(0);
    // Row 1 has no quantity and row 2 quantity 0, so their bad lengths and the missing material go
    // unread. Row 3 is skipped because of its fixed price.
    zeile(1, QString(), QStringLiteral("abc"), QStringLiteral("KVH0612"));
    zeile(2, QStringLiteral("0"), QStringLiteral("x"), QString());
    zeile(3, QStringLiteral("3"), QStringLiteral("x"), QStringLiteral("KVH0612"), QStringLiteral("10,00 €"));
    // Units in the cells are accepted: "2 St." is 2 and "2,0 m" is 2000 mm.
    zeile(4, QStringLiteral("2 St."), QStringLiteral("2,0 m"), QStringLiteral("KVH0612"));
    // The mark of a missing price, as stored files hold it, is text in the
    // column too: the row is not cut, as before.
    zeile(5, QStringLiteral("3"), QStringLiteral("2,5"), QStringLiteral("KVH0612"), QStringLiteral("---,-- €"));
    ASSERT_TRUE(Optimieren(m_hooks));
    EXPECT_TRUE(meldungen().isEmpty()) << meldungen().join(QLatin1Char('|')).toStdString();
    const TOptimierungsErgebnisse& p = Globals().OptimierungsErgebnisse;
    ASSERT_EQ(p.size(), 1u);
    // Only row 4 is cut: 2 x 2000 mm on a 5 m bar leaves 1000 mm.
    EXPECT_EQ(p[0].Teile, (TOptimierteTeile{teil(4, 2000), teil(4, 2000), teil(0, 1000)}));
}

TEST_P(Optimierung, ReorderingCountsEveryUsableSize)
{
    // 3 m has no stock; with "Mit Nachbestellen" it is offered as well.
    zeile(1, QStringLiteral("2"), QStringLiteral("1,5"), QStringLiteral("KVH0612"));
    // With reordering (1 or 2) the 3 m bar becomes usable: 2 x 1500 mm fill it exactly, and stock
    // is reported as 999998. Without reordering only the stocked 5 m bar is used.
    for (int nachbestellen : {0, 1, 2}) {
        Globals().Auftrag->Opt.Nachbestellen = nachbestellen;
        ASSERT_TRUE(Optimieren(m_hooks));
        const TOptimierungsErgebnisse& p = Globals().OptimierungsErgebnisse;
        ASSERT_EQ(p.size(), 1u);
        EXPECT_DOUBLE_EQ(p[0].Daten.Stangenlaenge, nachbestellen == 0 ? 5000 : 3000) << nachbestellen;
        EXPECT_EQ(p[0].Daten.Bestand, nachbestellen == 0 ? 9 : 999998) << nachbestellen;
    }
}

TEST_P(Optimierung, RemnantsAreUsedFirstWhenTheOrderSaysSo)
{
    // Only remnant 7 is usable: 8 is locked with "J" and 9 has no stock.
    rest(7, "KVH0612", 2000, 1, "N");
    rest(8, "KVH0612", 1950, 3, "J");
    rest(9, "KVH0612", 1960, 0, "N");
    zeile(1, QStringLiteral("1"), QStringLiteral("1,9"), QStringLiteral("KVH0612"));
    Globals().Auftrag->Opt.ResteVerwenden = true;
    ASSERT_TRUE(Optimieren(m_hooks));
    const TOptimierungsErgebnisse& p = Globals().OptimierungsErgebnisse;
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].Daten.RestID, 7);
    EXPECT_DOUBLE_EQ(p[0].Daten.Stangenlaenge, 2000);
    EXPECT_EQ(p[0].Daten.Lagerort, QStringLiteral("Halle 2"));
    // 2000 - 1900 = 100 mm, exactly the minimum, so the leftover is kept as a piece.
    EXPECT_EQ(p[0].Teile, (TOptimierteTeile{teil(1, 1900), teil(0, 100)}));

    Globals().Auftrag->Opt.ResteVerwenden = false;
    ASSERT_TRUE(Optimieren(m_hooks));
    ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
    // Without remnants RestID stays 0 and a new 5 m bar is used.
    EXPECT_EQ(Globals().OptimierungsErgebnisse[0].Daten.RestID, 0);
    EXPECT_DOUBLE_EQ(Globals().OptimierungsErgebnisse[0].Daten.Stangenlaenge, 5000);
}

// The optimizer cut a remnant whose "Gesperrt" was "j" or "Y" (stored so by
// older versions or an import): it reads the field as the record page's
// check box shows it.
TEST_P(Optimierung, ARemnantLockedInAnyLetterCaseIsNotCut)
{
    // Locked values count in any case and with surrounding blanks; only J and Y in either case
    // lock a remnant. N, n, an empty text and other letters leave it usable.
    const struct {
        const char* gesperrt;
        bool geschnitten;
    } faelle[] = {{"J", false}, {"j", false}, {"Y", false}, {"y", false}, {" J ", false},
                  {"N", true},  {"n", true},  {"", true},   {"x", true}};
    int id = 20;
    for (const auto& f : faelle) {
        ++id;
        // IDs 21 to 29 with lengths 2021 to 2029, so each entry can be traced back to its case.
        rest(id, "KVH0612", 2000 + id, 1, f.gesperrt);
    }
    TGroessenliste liste;
    // Only the remnant list is built here, with no run and no order rows.
    ResteHinzufuegen(QStringLiteral("KVH0612"), liste);
    QList<int> geschnitten, erwartet;
    for (const TGroessenlistenEintrag& e : liste)
        geschnitten << e.RestID;
    id = 20;
    for (const auto& f : faelle) {
        ++id;
        if (f.geschnitten)
            erwartet << id;
    }
    // Sorted because the list need not keep ID order; the expected IDs are already ascending.
    std::sort(geschnitten.begin(), geschnitten.end());
    EXPECT_EQ(geschnitten, erwartet);
}

TEST_P(Optimierung, MaximumMaterialLengthReplacesTheSizes)
{
    // Three 1,5 m BSH1020 pieces with the maximum material length set to 4,00 m.
    zeile(1, QStringLiteral("3"), QStringLiteral("1,5"), QStringLiteral("BSH1020"));
    Globals().Auftrag->Opt.MaxMaterialLaenge = QStringLiteral("4,00 m");
    ASSERT_TRUE(Optimieren(m_hooks));
    const TOptimierungsErgebnisse& p = Globals().OptimierungsErgebnisse;
    // Two pieces fit a 4 m bar (no trims: it is tried as a remnant), one
    // is left; both bars are shortened to the largest piece sum.
    ASSERT_EQ(p.size(), 2u);
    for (const TOptimierungsErgebnis& e : p) {
        EXPECT_EQ(e.Anzahl, 1);
        EXPECT_DOUBLE_EQ(e.Daten.Anschnitt1, 0);
        // 1500 + 4 + 1500 = 3004 mm fits the 4000 mm bar, and both bars are then shortened to 3000
        // mm.
        EXPECT_DOUBLE_EQ(e.Daten.Stangenlaenge, 3000);
    }
    EXPECT_EQ(p[0].Teile, (TOptimierteTeile{teil(1, 1500), teil(1, 1500)}));
    // 3000 - (1500 + 4 mm kerf)
    EXPECT_EQ(p[1].Teile, (TOptimierteTeile{teil(1, 1500), teil(0, 1496)}));
}

TEST_P(Optimierung, SquaredTimberInSmallLettersGoesToTheMultiPassMode)
{
    // KANT0808 (group "kanteln"): 4 m bars, 5 in stock.
    zeile(1, QStringLiteral("2"), QStringLiteral("1,5"), QStringLiteral("KANT0808"));
    zeile(2, QStringLiteral("1"), QStringLiteral("1,5"), QStringLiteral("KVH0612"));
    int gezeigt = 0;
    // Only KVH0612 opens a progress window; the squared timber KANT0808, found through its
    // lower-case group, runs in its own mode.
    m_hooks.ProgressZeigen = [&](const QString& m) {
        EXPECT_EQ(m, QStringLiteral("KVH0612"));
        ++gezeigt;
    };
    ASSERT_TRUE(Optimieren(m_hooks));
    EXPECT_EQ(gezeigt, 1);
    const TOptimierungsErgebnisse& p = Globals().OptimierungsErgebnisse;
    ASSERT_EQ(p.size(), 2u);
    // Pass 1 keeps every plan (no waste limit): one piece per bar.
    EXPECT_EQ(p[0].Daten.Material, QStringLiteral("KANT0808"));
    // Two bars each carrying one 1500 mm piece plus the leftover, so each plan has two entries.
    EXPECT_EQ(p[0].Anzahl, 2);
    EXPECT_EQ(p[0].Teile.front(), teil(1, 1500));
    EXPECT_EQ(p[0].Teile.size(), 2u);
    const TKantelnErgebnis k = kanteln(QStringLiteral("KANT0808"));
    EXPECT_TRUE(k.Ok);
    // With no waste limit the first pass already gives the final plan.
    EXPECT_EQ(k.KantelnDurchgang, 1);
    EXPECT_EQ(k.Plaene, TOptimierungsErgebnisse{p[0]});

    // The last pass failing stops the run and keeps the old plans.
    zeile(1, QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("KANT0808"));
    Globals().OptimierungsErgebnisse.clear();
    altePlaene();
    EXPECT_FALSE(Optimieren(m_hooks));
    ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
    EXPECT_TRUE(meldungen().last().startsWith(QStringLiteral("Material KANT0808 konnte nicht optimiert werden:\r\n")));
    const TKantelnErgebnis letzter = kanteln(QStringLiteral("KANT0808"));
    EXPECT_FALSE(letzter.Ok);
    // 999 is the pass number that the failing last pass reports.
    EXPECT_EQ(letzter.KantelnDurchgang, 999);
    EXPECT_TRUE(letzter.Plaene.empty());
}

TEST_P(Optimierung, SupplierLengthsAreMergedAndTheTimeLimitRounded)
{
    // Holz AG offers KVH 6/12 in 7 m with an article number; the folder's
    // name differs in case.
    mappe(Globals().HomeVerzeichnis + QStringLiteral("lieferanten/Holz AG_KVH.xlsx"), QString(),
          {{QVariant(), 12}, {6, QStringLiteral("7-L-7")}});
    zeile(1, QStringLiteral("1"), QStringLiteral("6,5"), QStringLiteral("KVH0612"));
    // The length dialog's OK marks every offered length for use.
    m_hooks.Laengenauswahl = [](const QString& l, TLieferantenStammdaten& d, const QStringList& m) {
        TMyGridModel g;
        return Laengenauswahl(l, d, m, g, [](const QString& caption) {
            EXPECT_EQ(caption, QStringLiteral("Längenauswahl Holz AG"));
            return 1;
        });
    };
    const auto lieferantWaehlen = [this] {
        // Removing the saved length choice keeps one round from restricting the next. The queued
        // result picks index 1, the supplier, in the supplier choice.
        QFile::remove(LaengenDateiName());
        platform::DialogResult wahl;
        wahl.button = platform::mrOk;
        wahl.index = 1;
        m_dialoge->push(wahl);
    };
    const struct {
        const char* zeit;
        int sekunden;
    } faelle[] = {{"2,5", 3}, {"1,4", 1}, {"6", 6}};
    for (const auto& f : faelle) {
        // Drops the previous round's time-limit row so only one Zeitbegrenzung key is present.
        sonstiges().SetRows(m_sonstigeZeilen);
        sonstig(QStringLiteral("Zeitbegrenzung"), QString::fromUtf8(f.zeit));
        Globals().Auftrag->Opt.Nachbestellen = 1;
        lieferantWaehlen();
        ASSERT_TRUE(Optimieren(m_hooks));
        ASSERT_FALSE(m_dialoge->requests().isEmpty());
        // The last dialog is the supplier choice: own master data first, then the supplier named
        // after the file.
        EXPECT_EQ(m_dialoge->requests().last().items,
                  (QStringList{QStringLiteral(" Eigene Stammdaten"), QStringLiteral("Holz AG")}));
        EXPECT_EQ(Globals().GewaehlterLieferant, QStringLiteral("Holz AG"));
        EXPECT_EQ(Globals().Optimierer->Zeitlimit, f.sekunden) << f.zeit;
        ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
        EXPECT_DOUBLE_EQ(Globals().OptimierungsErgebnisse[0].Daten.Stangenlaenge, 7000);
        EXPECT_EQ(Globals().OptimierungsErgebnisse[0].Daten.ArtikelNummer, QStringLiteral("L-7"));
        // Supplier bars report the supplier's name as storage place.
        EXPECT_EQ(Globals().OptimierungsErgebnisse[0].Daten.Lagerort, QStringLiteral("Holz AG"));
    }
    // Without reordering too: a price-list length without a count is
    // offered without limit.
    Globals().Auftrag->Opt.Nachbestellen = 0;
    m_dialoge->clear();
    lieferantWaehlen();
    ASSERT_TRUE(Optimieren(m_hooks));
    EXPECT_TRUE(meldungen().isEmpty());
    ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
    EXPECT_DOUBLE_EQ(Globals().OptimierungsErgebnisse[0].Daten.Stangenlaenge, 7000);
}

TEST_P(Optimierung, TheLengthChoiceRestrictsOwnStockInWindowAndBatchRuns)
{
    // A 7 m KVH0612 size with stock 4 joins the 5 m bars.
    laenge("KVH0612", 7, 4);
    zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QStringLiteral("KVH0612"));
    const auto stangen = [] {
        QList<double> l;
        for (const TOptimierungsErgebnis& e : Globals().OptimierungsErgebnisse)
            l << e.Daten.Stangenlaenge;
        return l;
    };
    // Only 7 m is checked in the saved choice of the order.
    SaveStringToFile(LaengenDateiName(), QStringLiteral("\r\nKVH0612¦5,00 m¦0¦\r\n"
                                                        "KVH0612¦3,00 m¦0¦\r\n"
                                                        "KVH0612¦7,00 m¦1¦\r\n"));
    QString sonder;
    m_hooks.Laengenauswahl = [&](const QString& l, TLieferantenStammdaten& d, const QStringList& m) {
        TMyGridModel g;
        return Laengenauswahl(l, d, m, g, [&](const QString&) {
            // Once a special length is set, the callback unchecks 7 m and types the special length
            // into the empty row.
            for (int r = 1; !sonder.isEmpty() && r <= g.Rows(); ++r) {
                if (g.GetCellText(laengenspalte::Laenge, r) == QStringLiteral("7,00 m"))
                    g.SetCellChecked(laengenspalte::Verwenden, r, false);
                else if (g.GetCellText(laengenspalte::Laenge, r).isEmpty())
                    g.SetCellText(laengenspalte::Laenge, r, sonder);
            }
            return 1;
        });
    };
    ASSERT_TRUE(Optimieren(m_hooks));
    EXPECT_EQ(stangen(), QList<double>{7000});

    // A special length typed in the dialog is cut without stock; the
    // remnants of the material stay usable.
    sonder = QStringLiteral("4,1");
    ASSERT_TRUE(Optimieren(m_hooks));
    EXPECT_EQ(stangen(), QList<double>{4100});
    rest(5, "KVH0612", 2100, 2, "N");
    Globals().Auftrag->Opt.ResteVerwenden = true;
    // 2 x 2000 mm fit the 2100 mm remnant bars, so remnant 5 is used instead of the special
    // length.
    ASSERT_TRUE(Optimieren(m_hooks));
    ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
    EXPECT_EQ(Globals().OptimierungsErgebnisse[0].Daten.RestID, 5);

    // The batch run has no dialog but keeps the saved choice of the order.
    Globals().Auftrag->Opt.ResteVerwenden = false;
    Globals().Stapelbetrieb = true;
    // With a supplier already set to "-" the batch run uses own stock, and the saved choice limits
    // it to 7 m.
    Globals().GewaehlterLieferant = QStringLiteral("-");
    SaveStringToFile(LaengenDateiName(), QStringLiteral("\r\nKVH0612¦5,00 m¦0¦\r\n"
                                                        "KVH0612¦7,00 m¦1¦\r\n"));
    ASSERT_TRUE(Optimieren(m_hooks));
    EXPECT_EQ(stangen(), QList<double>{7000});
    // Without a saved choice every length is offered.
    QFile::remove(LaengenDateiName());
    // Without the file all lengths are open, and the 5 m bar is chosen.
    ASSERT_TRUE(Optimieren(m_hooks));
    EXPECT_EQ(stangen(), QList<double>{5000});
}

TEST_P(Optimierung, ProtocolIsWrittenAsWindowsTextAndOpened)
{
    zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QStringLiteral("KVH0612"));
    // A protocol is wanted, so it is written and handed to the open hook.
    m_hooks.ProtokollGewuenscht = [] { return true; };
    ASSERT_TRUE(Optimieren(m_hooks));
    EXPECT_EQ(m_geoeffnet, QStringList{protokollDatei()});
    QFile f(protokollDatei());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Lines end in CR LF, no bare LF pair appears, and the text is read back as Windows-1252.
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_FALSE(bytes.contains("\n\n"));
    const QStringList zeilen = platform::fromWin1252(bytes).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(std::any_of(zeilen.cbegin(), zeilen.cend(), [](const QString& z) {
        return z.startsWith(QStringLiteral("BESTES ERGEBNIS: KVH0612"));
    })) << bytes.toStdString();
    // The optimizer's protocol pointer is cleared when the run ends.
    EXPECT_EQ(Globals().Optimierer->Protokoll, nullptr);
}

TEST_P(Optimierung, ProtocolOnAFullDiskIsReportedAndKeepsTheOldOne)
{
    zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QStringLiteral("KVH0612"));
    m_hooks.ProtokollGewuenscht = [] { return true; };
    // An old protocol with the content "alt" must survive the failed write.
    ASSERT_TRUE(testutil::writeBytes(protokollDatei(), "alt"));
    {
        // The size limit holds only in this block, so the run's writes beyond 16 bytes fail.
        testutil::FileSizeLimit grenze(16);
        Optimieren(m_hooks);
    }
    EXPECT_EQ(testutil::readBytes(protokollDatei()), QByteArray("alt"));
    EXPECT_TRUE(m_geoeffnet.isEmpty());
    const QStringList m = meldungen();
    // Exactly one message, naming the file that could not be written.
    ASSERT_EQ(m.size(), 1) << m.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(m[0].startsWith(QStringLiteral("Datei ") + protokollDatei()
                                + QStringLiteral(" kann nicht geschrieben werden!\r\n")))
        << m[0].toStdString();
}

// A stopped preparation leaves the order exactly as it was.
TEST_P(Optimierung, DialogStepsCanStopTheRun)
{
    // A price list under Lieferanten makes the run ask for a supplier first.
    mappe(Globals().HomeVerzeichnis + QStringLiteral("Lieferanten/Holz AG_KVH.xlsx"), QString(),
          {{QVariant(), 12}, {6, QStringLiteral("7")}});
    // Picks index 0, the own master data, in the supplier choice.
    platform::DialogResult eigene;
    eigene.button = platform::mrOk;
    eigene.index = 0;
    // Each case stops the preparation at another step: no order file name, supplier choice
    // cancelled, the length dialog returning 3, the settings form refused, or own lengths missing
    // for OHNE.
    const struct {
        const char* name;
        const char* material;
        std::function<void(TOptimierenHooks&)> setzen;
    } faelle[] = {
        {"kein Dateiname", "KVH0612", [](TOptimierenHooks&) { Globals().AuftragsDatei.clear(); }},
        {"Lieferant abgebrochen", "KVH0612", [this](TOptimierenHooks&) { m_dialoge->pushButton(platform::mrCancel); }},
        {"Laengen abgebrochen", "KVH0612",
         [&](TOptimierenHooks& h) {
             m_dialoge->push(eigene);
             h.Laengenauswahl = [](const QString&, TLieferantenStammdaten&, const QStringList&) { return 3; };
         }},
        {"Einstellungen abgebrochen", "KVH0612",
         [&](TOptimierenHooks& h) {
             m_dialoge->push(eigene);
             h.OptFormAusfuehren = [] { return false; };
         }},
        {"eigene Laengen fehlen", "OHNE", [](TOptimierenHooks&) {}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        m_dialoge->clear();
        // The file name is restored, since the first case clears it.
        Globals().AuftragsDatei = QStringLiteral("Test.KVH");
        zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QString::fromUtf8(f.material));
        TOptimierenHooks h = m_hooks;
        f.setzen(h);
        Globals().OptimierungsErgebnisse.clear();
        altePlaene();
        Globals().Geaendert = false;
        EXPECT_FALSE(Optimieren(h));
        ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
        EXPECT_EQ(Globals().OptimierungsErgebnisse[0].Daten.Material, QStringLiteral("ALT"));
        EXPECT_FALSE(Globals().Geaendert);
        EXPECT_EQ(grid().GetCellText(spFestpreis, 1), QString());
    }
    // Only the OHNE case produces a message; the other stops are silent.
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Material OHNE nicht in den Stammdaten vorhanden!")});

    int runden = 0;
    zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QStringLiteral("KVH0612"));
    // Returning 4 asks for another round with freshly read lengths; the third round returns 1 and
    // the run goes on with the lengths kept.
    m_hooks.Laengenauswahl = [&](const QString& l, TLieferantenStammdaten& d, const QStringList& m) {
        EXPECT_EQ(l, QString());
        EXPECT_EQ(m, QStringList{QStringLiteral("KVH0612")});
        // The own lengths of the material, read again for every round.
        EXPECT_EQ(d.size(), 1u);
        const bool nochmal = ++runden < 3;
        if (!d.empty()) {
            EXPECT_EQ(d[0].Laengen.size(), 2u);
            // The last round keeps them: only offered lengths are cut.
            if (nochmal)
                d[0].Laengen.clear();
        }
        return nochmal ? 4 : 1;
    };
    m_dialoge->push(eigene);
    EXPECT_TRUE(Optimieren(m_hooks));
    EXPECT_EQ(runden, 3);
    EXPECT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
}

TEST_P(Optimierung, PostedOrderIsNotRunWithoutReversal)
{
    // The stock of this order is already posted, and the reversal question is answered No.
    zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QStringLiteral("KVH0612"));
    Globals().Auftrag->BestandGebucht = true;
    altePlaene();
    m_dialoge->pushButton(platform::mrNo);
    const int nachbestellen = Einstellungen().Nachbestellen();
    // Reordering is switched off in the settings for this run and set back right after it.
    Einstellungen().SetState(QStringLiteral("Nachbestellen"), 0);
    EXPECT_FALSE(Optimieren(m_hooks));
    Einstellungen().SetState(QStringLiteral("Nachbestellen"), nachbestellen);
    // The reversal question is the only dialog, and declining it stops the run with the old plans
    // and the posted flag kept.
    ASSERT_EQ(m_dialoge->requests().size(), 1);
    EXPECT_TRUE(m_dialoge->requests()[0].text.startsWith(QStringLiteral("Soll der Lagerbestand zurückgebucht werden")));
    ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
    EXPECT_EQ(Globals().OptimierungsErgebnisse[0].Daten.Material, QStringLiteral("ALT"));
    EXPECT_TRUE(Globals().Auftrag->BestandGebucht);
}

TEST_P(Optimierung, FixedPriceQuestionSetsThePriceInsteadOfFailing)
{
    // With FestpreisAbfrage set, a material without stock asks for a fixed price instead of
    // failing.
    sonstig(QStringLiteral("FestpreisAbfrage"), QStringLiteral("J"));
    // OHNE has a size without stock.
    laenge("OHNE", 4, 0);
    zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QStringLiteral("OHNE"));
    zeile(2, QStringLiteral("1"), QStringLiteral("1,0"), QStringLiteral("ohne"));
    zeile(3, QStringLiteral("1"), QStringLiteral("1,0"), QStringLiteral("KVH0612"));
    // One answer covers both OHNE rows, so the question appears only once for both spellings.
    m_dialoge->pushValue(QStringLiteral("12,5 €/m³"));
    ASSERT_TRUE(Optimieren(m_hooks));
    ASSERT_EQ(m_dialoge->requests().size(), 1);
    EXPECT_EQ(m_dialoge->requests()[0].caption, QStringLiteral("Festpreis eingeben"));
    EXPECT_EQ(m_dialoge->requests()[0].text, QStringLiteral("Festpreis für OHNE:"));
    // The question is prefilled with a zero price in euros per cubic metre.
    EXPECT_EQ(m_dialoge->requests()[0].value, QStringLiteral("0,00 €/m³"));
    EXPECT_FALSE(grid().GetCellText(spFestpreis, 1).isEmpty());
    EXPECT_EQ(grid().GetCellText(spFestpreis, 1), grid().GetCellText(spFestpreis, 2));
    // Row 3 is KVH0612 and is cut normally, without a price.
    EXPECT_TRUE(grid().GetCellText(spFestpreis, 3).isEmpty());
    ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
    EXPECT_EQ(Globals().OptimierungsErgebnisse[0].Daten.Material, QStringLiteral("KVH0612"));

    m_dialoge->clear();
    zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QStringLiteral("OHNE"));
    zeile(2, QStringLiteral("1"), QStringLiteral("1,0"), QStringLiteral("OHNE"));
    // Cancelling the price question leaves OHNE failing as a missing material.
    m_dialoge->pushButton(platform::mrCancel);
    EXPECT_FALSE(Optimieren(m_hooks));
    // The failed run keeps the plans of the run before.
    ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
    EXPECT_EQ(Globals().OptimierungsErgebnisse[0].Daten.Material, QStringLiteral("KVH0612"));
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Material \"OHNE\" nicht in den Stammdaten vorhanden!")});
}

// The answer was read tolerantly: "12x" as 0, which left the rows without
// a price, and "1.5" as 15. A text that is no price stops the run, saying
// so; "1.5" is 1,5.
TEST_P(Optimierung, AFixedPriceAnswerIsReadAsATypedPrice)
{
    sonstig(QStringLiteral("FestpreisAbfrage"), QStringLiteral("J"));
    laenge("OHNE", 4, 0);
    zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QStringLiteral("OHNE"));
    zeile(2, QStringLiteral("1"), QStringLiteral("1,0"), QStringLiteral("KVH0612"));
    // "12x" is not a price, so it is reported and then treated as a cancelled question.
    m_dialoge->pushValue(QStringLiteral("12x"));
    EXPECT_FALSE(Optimieren(m_hooks));
    // Then as a cancelled question.
    EXPECT_EQ(meldungen(), (QStringList{QStringLiteral("\"12x\" ist kein gültiger Festpreis."),
                                        QStringLiteral("Material \"OHNE\" nicht in den Stammdaten vorhanden!")}));
    EXPECT_EQ(grid().GetCellText(spFestpreis, 1), QString());
    EXPECT_TRUE(Globals().OptimierungsErgebnisse.empty());

    m_dialoge->clear();
    // A dot is read as a decimal separator here, giving 1,50 €.
    m_dialoge->pushValue(QStringLiteral("1.5 €/m³"));
    ASSERT_TRUE(Optimieren(m_hooks));
    EXPECT_EQ(meldungen(), QStringList());
    EXPECT_EQ(grid().GetCellText(spFestpreis, 1), QStringLiteral("1,50 €"));
}

TEST_P(Optimierung, BatchRunTakesTheSupplierData)
{
    // A batch run reads its materials from the workbook named in MaterialdatenDatei, in its sheet
    // Materialdaten.
    Globals().Stapelbetrieb = true;
    Globals().MaterialdatenDatei = Globals().HomeVerzeichnis + QStringLiteral("stapel.xlsx");
    // Trim 1 cm, no kerf or oversize; one counted length and one without count.
    mappe(Globals().MaterialdatenDatei, QStringLiteral("Materialdaten"),
          {{QStringLiteral("Materialdaten")}, {}, {QStringLiteral("Material")},
           {QStringLiteral("LIEF"), QVariant(), QVariant(), 1, 0, 0, QStringLiteral("1x4,5"), QStringLiteral("6")}});
    zeile(1, QStringLiteral("3"), QStringLiteral("2,0"), QStringLiteral("LIEF"));
    // The batch run must not open the length dialog.
    m_hooks.Laengenauswahl = [](const QString&, TLieferantenStammdaten&, const QStringList&) {
        ADD_FAILURE() << "no length dialog in a batch run";
        return 0;
    };
    ASSERT_TRUE(Optimieren(m_hooks));
    // "$INLINE" is the supplier name the batch run records for data taken from the material file.
    EXPECT_EQ(Globals().GewaehlterLieferant, QStringLiteral("$INLINE"));
    EXPECT_TRUE(m_geoeffnet.isEmpty());
    // The batch run writes the protocol without asking but opens nothing.
    EXPECT_TRUE(QFile::exists(protokollDatei()));
    const TOptimierungsErgebnisse& p = Globals().OptimierungsErgebnisse;
    ASSERT_EQ(p.size(), 2u);
    // The counted length is tried first, without trims, and is no remnant
    // record: posting must not take it off table Rest.
    EXPECT_EQ(p[0].Daten.RestID, 0);
    EXPECT_EQ(p[0].Anzahl, 1);
    EXPECT_DOUBLE_EQ(p[0].Daten.Stangenlaenge, 4500);
    EXPECT_DOUBLE_EQ(p[0].Daten.Anschnitt1, 0);
    // The 6 m bar is trimmed by 1 cm, that is 10 mm.
    EXPECT_DOUBLE_EQ(p[1].Daten.Stangenlaenge, 6000);
    EXPECT_DOUBLE_EQ(p[1].Daten.Anschnitt1, 10);

    // ANDERS is in neither the file nor the master data.
    zeile(2, QStringLiteral("1"), QStringLiteral("1,0"), QStringLiteral("ANDERS"));
    QFile::remove(protokollDatei());
    EXPECT_FALSE(Optimieren(m_hooks));
    EXPECT_TRUE(m_batchLog.contains(QStringLiteral("FEHLER: Material ANDERS nicht in den Stammdaten vorhanden!")));
    // In a batch run the failure goes to the batch log instead of a message dialog, and no
    // protocol is written.
    EXPECT_TRUE(meldungen().isEmpty());
    EXPECT_FALSE(QFile::exists(protokollDatei()));

    // An unreadable supplier file is logged before the materials are missed.
    Globals().MaterialdatenDatei = Globals().HomeVerzeichnis + QStringLiteral("kaputt.xlsx");
    QFile kaputt(Globals().MaterialdatenDatei);
    ASSERT_TRUE(kaputt.open(QIODevice::WriteOnly));
    // Text that is no workbook.
    kaputt.write("kein Arbeitsblatt");
    kaputt.close();
    m_batchLog.clear();
    EXPECT_FALSE(Optimieren(m_hooks));
    // Two lines: the file error first, then ANDERS missing.
    ASSERT_EQ(m_batchLog.size(), 2);
    EXPECT_TRUE(m_batchLog[0].startsWith(QStringLiteral("FEHLER: Die Lieferantendatei "))) << m_batchLog[0].toStdString();
    EXPECT_EQ(m_batchLog[1], QStringLiteral("FEHLER: Material ANDERS nicht in den Stammdaten vorhanden!"));
}

// A supplier figure no bar can have stops the run in the window and in a
// batch run, naming file, sheet and cell; nothing is cut, not from other bars
// either.
TEST_P(Optimierung, ASupplierFigureNoBarCanHaveStopsTheRun)
{
    zeile(1, QStringLiteral("3"), QStringLiteral("2,0"), QStringLiteral("KVH0612"));
    altePlaene();
    // The window's choice: "7.000" in a price list would be a bar of 7000 m.
    const QString liste = Globals().HomeVerzeichnis + QStringLiteral("Lieferanten/Holz AG_KVH.xlsx");
    // "7.000" is refused because the dot could be a thousands or a decimal separator.
    mappe(liste, QString(), {{QVariant(), 12}, {6, QStringLiteral("7.000")}});
    platform::DialogResult wahl;
    wahl.button = platform::mrOk;
    wahl.index = 1;
    m_dialoge->push(wahl);
    m_hooks.Laengenauswahl = [](const QString&, TLieferantenStammdaten&, const QStringList&) {
        ADD_FAILURE() << "no length dialog after a refused supplier file";
        return 1;
    };
    EXPECT_FALSE(Optimieren(m_hooks));
    // The message names the file, the default sheet Tabelle1 and cell B2, where the length sits.
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Fehler beim Einlesen der Datei ") + liste
                                       + QStringLiteral(", Blatt „Tabelle1“, Zelle B2: Länge „7.000“ ist mehrdeutig: der "
                                                        "Punkt trennt Tausender oder die Dezimalstellen. Bitte mit "
                                                        "Dezimalkomma und ohne Tausenderpunkt schreiben.")});
    EXPECT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);   // the old plans, untouched
    EXPECT_EQ(m_angezeigt, 0);

    // A batch run: an oversize of -50 cm cut every piece shorter than ordered.
    Globals().Stapelbetrieb = true;
    Globals().GewaehlterLieferant.clear();
    Globals().MaterialdatenDatei = Globals().HomeVerzeichnis + QStringLiteral("stapel.xlsx");
    // Columns D to F of row 4 hold trim 1, kerf 4 and oversize -50, so the error points to cell
    // F4.
    mappe(Globals().MaterialdatenDatei, QStringLiteral("Materialdaten"),
          {{QStringLiteral("Materialdaten")}, {}, {QStringLiteral("Material")},
           {QStringLiteral("KVH"), 6, 12, 1, 4, -50, 6}});
    EXPECT_FALSE(Optimieren(m_hooks));
    // The log holds just this line; no material error follows.
    EXPECT_EQ(m_batchLog, QStringList{QStringLiteral("FEHLER: Fehler beim Einlesen der Datei ") + Globals().MaterialdatenDatei
                                      + QStringLiteral(", Blatt „Materialdaten“, Zelle F4: Zugabe -50 cm ist negativ.")});
    EXPECT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
    EXPECT_FALSE(QFile::exists(protokollDatei()));
}

TEST_P(Optimierung, SquaredTimberPassesDropWastefulPlansAndCarryTheirPiecesOn)
{
    // 4 m bars; with at most 10 % waste the single 2,8 m piece (30 %) waits
    // for the last pass, the 1,9 m pieces go two to a bar in pass 2.
    sonstig(QStringLiteral("KantelnMaxVerschnitt"), QStringLiteral("10"));
    zeile(1, QStringLiteral("1"), QStringLiteral("2,8"), QStringLiteral("KANT0808"));
    // 2 x 1900 mm on a 4 m bar leave 200 mm, or 5 % waste. The 2800 mm piece leaves 1200 mm, or 30
    // %.
    zeile(2, QStringLiteral("2"), QStringLiteral("1,9"), QStringLiteral("KANT0808"));
    ASSERT_TRUE(Optimieren(m_hooks));
    const TKantelnErgebnis k = kanteln(QStringLiteral("KANT0808"));
    EXPECT_TRUE(k.Ok);
    // The last pass, 999, ends the squared-timber run.
    EXPECT_EQ(k.KantelnDurchgang, 999);
    const TOptimierungsErgebnisse& p = Globals().OptimierungsErgebnisse;
    EXPECT_EQ(k.Plaene, p);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].Anzahl, 1);
    EXPECT_EQ(p[0].Teile, (TOptimierteTeile{teil(2, 1900), teil(2, 1900), teil(0, 200)}));
    EXPECT_EQ(p[1].Anzahl, 1);
    EXPECT_EQ(p[1].Teile, (TOptimierteTeile{teil(1, 2800), teil(0, 1200)}));
    // The bar of pass 2 was taken off the stock the last pass started from.
    EXPECT_EQ(p[1].Daten.Bestand, 3);
}

TEST_P(Optimierung, ResultConversionAddsRemnantFromTheMinimum)
{
    TStangenoptimierung opt;
    // Plan indexes point into this list: 0 is row 4 at 1000 mm, 1 is row 6 at 500 mm.
    opt.Auftrag = {{4, 2, 1000, QStringLiteral("X")}, {6, 1, 500, QStringLiteral("X")}};
    const struct {
        double stange;
        double mindest;
        TOptimierteTeile teile;
    } faelle[] = {
        // trims 10 + 20, kerf 5: used 1005 + 1005 + 505 = 2515
        {2645, 100, {teil(4, 1000), teil(4, 1000), teil(6, 500), teil(0, 100)}},
        {2644, 100, {teil(4, 1000), teil(4, 1000), teil(6, 500)}},
        {2545, 0, {teil(4, 1000), teil(4, 1000), teil(6, 500)}},
    };
    for (const auto& f : faelle) {
        TGesamtErgebnisEintrag e;
        e.Anzahl = 2;
        e.Daten.Material = QStringLiteral("X");
        e.Daten.Stangenlaenge = f.stange;
        e.Daten.Anschnitt1 = 10;
        e.Daten.Anschnitt2 = 20;
        e.Daten.Schnittstaerke = 5;
        e.Daten.MindestRestlaenge = f.mindest;
        // Indexes 0, 0, 1 give two 1000 mm pieces and one 500 mm piece.
        e.Plan.Teile = {0, 0, 1};
        e.Plan.Summe = 2500;
        const TOptimierungsErgebnisse plaene = ErgebnisUebernehmen(opt, {}, {e});
        ASSERT_EQ(plaene.size(), 1u);
        EXPECT_EQ(plaene[0].Anzahl, 2);
        // The bar data and the count pass through unchanged.
        EXPECT_EQ(plaene[0].Daten, e.Daten);
        EXPECT_EQ(plaene[0].Teile, f.teile) << f.stange;
    }
}

// Pieces typed in metres with three decimals still have to fit a bar exactly.
TEST_P(Optimierung, PiecesTypedInMetresFillABarToTheMillimetre)
{
    // Trims 10 + 10 mm, kerf 4 mm, oversize 5 mm: 3250 + 4 + 2020 + 4 + 702
    // fill the 5980 mm between the trims exactly.
    material("KVH1012", "KVH", 1.0, 1.0, 4, 0.5);
    laenge("KVH1012", 6, 5);
    // KVH1012 is inserted after SetUp, so master data must be read again.
    ASSERT_TRUE(StammdatenOeffnen());
    zeile(1, QStringLiteral("1"), QStringLiteral("2,015"), QStringLiteral("KVH1012"));
    zeile(2, QStringLiteral("1"), QStringLiteral("3,245"), QStringLiteral("KVH1012"));
    zeile(3, QStringLiteral("1"), QStringLiteral("0,697"), QStringLiteral("KVH1012"));
    ASSERT_TRUE(Optimieren(m_hooks));
    EXPECT_TRUE(meldungen().isEmpty()) << meldungen().join(QLatin1Char('|')).toStdString();

    const TOptimierungsErgebnisse& p = Globals().OptimierungsErgebnisse;
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].Anzahl, 1);
    // Stock 5 less the one bar used gives 4.
    EXPECT_EQ(p[0].Daten.Bestand, 4);
    ASSERT_EQ(p[0].Teile.size(), 3u);
    const double laengen[] = {3250, 2020, 702};
    const int zeilen[] = {2, 1, 3};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(p[0].Teile[i].Zeile, zeilen[i]);
        // Compared within 1e-9, since metres converted to millimetres need not be exact doubles.
        EXPECT_NEAR(p[0].Teile[i].Laenge, laengen[i], 1e-9);
    }
}

TEST_P(Optimierung, ResultConversionComparesTheRestWithinTheLengthTolerance)
{
    // The rests are 0 and exactly the minimum in decimal; summed in doubles
    // they come out a few units in the last place above 0 and below 100.
    const struct {
        std::vector<double> laengen;
        double stange;
        double mindest;
        bool restStueck;
    } faelle[] = {
        {{29.3, 68.1, 2.6}, 100, 0, false},
        {{552.7, 1930.9, 61.4}, 2645, 100, true},
        {{552.7, 1930.9, 61.401}, 2645, 100, false},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.stange);
        TStangenoptimierung opt;
        TGesamtErgebnisEintrag e;
        e.Anzahl = 1;
        e.Daten.Material = QStringLiteral("X");
        e.Daten.Stangenlaenge = f.stange;
        e.Daten.MindestRestlaenge = f.mindest;
        for (const double l : f.laengen) {
            // Each length becomes one order row numbered from 1 with quantity 1. The plan points
            // to it by its 0-based index and adds it to the sum.
            opt.Auftrag.push_back({int(opt.Auftrag.size()) + 1, 1, l, QStringLiteral("X")});
            e.Plan.Teile.push_back(int(opt.Auftrag.size()) - 1);
            e.Plan.Summe += l;
        }
        const TOptimierungsErgebnisse plaene = ErgebnisUebernehmen(opt, {}, {e});
        ASSERT_EQ(plaene.size(), 1u);
        const TOptimierteTeile& teile = plaene[0].Teile;
        ASSERT_EQ(teile.size(), f.restStueck ? 4u : 3u);
        if (f.restStueck) {
            EXPECT_EQ(teile.back().Zeile, 0);
            EXPECT_NEAR(teile.back().Laenge, f.mindest, 1e-9);
        }
    }
}

// The last two plans are cut again from single sizes and pairs when they
// use less than 85 % of their bars.
TEST(VerschnittMinimieren, TheLeastBarMaterialReplacesTheLastTwoPlans)
{
    const QString x = QStringLiteral("X");
    // A plan for material X with its count, bar length, piece indexes and piece sum.
    const auto plan = [&](int anzahl, double stange, IntegerArray teile, double summe) {
        TGesamtErgebnisEintrag e;
        e.Anzahl = anzahl;
        e.Daten.Material = x;
        e.Daten.Stangenlaenge = stange;
        e.Plan.Teile = std::move(teile);
        e.Plan.Summe = summe;
        return e;
    };
    // Three sizes with stock 5 that the last two plans may be cut again from.
    const TGroessenliste groessen{{6000, 5, 0, false, 0, {}, {}}, {2500, 5, 0, false, 0, {}, {}},
                                  {3000, 5, 0, false, 0, {}, {}}};
    // 2000 of 2 x 1176 mm is 85,03 %: nothing happens.
    const struct {
        double stange;
        bool ersetzt;
    } faelle[] = {{6000, true}, {1176, false}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.stange);
        TStangenoptimierung opt;
        opt.Zeitlimit = 1;
        opt.Daten.Material = x;
        QStringList protokoll;
        opt.Protokoll = &protokoll;
        opt.Auftrag = {{1, 7, 1000, x}};
        // The first plan uses a 9000 mm bar and is never touched. The last two each hold one 1000
        // mm piece on f.stange.
        TGesamtErgebnis e{plan(1, 9000, {0}, 1000), plan(1, f.stange, {0}, 1000), plan(1, f.stange, {0}, 1000)};
        const TGesamtErgebnis vorher = e;
        VerschnittMinimieren(opt, x, groessen, e);
        if (!f.ersetzt) {
            EXPECT_EQ(e, vorher);
            EXPECT_TRUE(protokoll.isEmpty());
            continue;
        }
        // With 6000 mm bars each plan uses 1000 of 6000, so the last two merge into one plan: two
        // pieces on a 2500 mm bar.
        ASSERT_EQ(e.size(), 2u);
        EXPECT_EQ(e[0], vorher[0]);
        EXPECT_EQ(e[1].Anzahl, 1);
        EXPECT_DOUBLE_EQ(e[1].Daten.Stangenlaenge, 2500);
        // Both pieces come from order row index 0.
        EXPECT_EQ(e[1].Plan.Teile, (IntegerArray{0, 0}));
        // The 6 m size of the second-to-last plan is never tried; 3 m and
        // the pair are longer than the best so far.
        EXPECT_EQ(protokoll.filter(QStringLiteral("MaterialLänge=")),
                  (QStringList{QStringLiteral("Bisherige MaterialLänge=12,000m"),
                               QStringLiteral("MaterialLänge=2,500m")}));
        EXPECT_EQ(protokoll.mid(protokoll.size() - 2),
                  (QStringList{QStringLiteral("VERWENDETES ERGEBNIS:"), QStringLiteral("1x  X  2,500m")}));
    }
}

// Names each instance after its backend in the test names.
std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    return dbtest::backendName(info.param);
}

// Every TEST_P of the fixture runs once per backend.
INSTANTIATE_TEST_SUITE_P(Backends, Optimierung, ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

} // namespace
