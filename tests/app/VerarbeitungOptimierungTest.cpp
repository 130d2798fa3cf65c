#include "app/VerarbeitungOptimierung.h"

#include "Allgemeines/MyGridModel.h"
#include "DbTestServer.h"
#include "app/AuftragDokument.h"
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/Interaction.h"
#include "platform/Win1252.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>

using dbtest::Backend;

namespace {

TOptimiertesTeil teil(int zeile, double laenge)
{
    return TOptimiertesTeil{zeile, 0, laenge};
}

// Batch log lines of a run.
class LogEinstellungen : public TStammdatenEinstellungen {
public:
    explicit LogEinstellungen(QStringList& log) : m_log(log) {}
    void BatchLog(const QString& line) override { m_log << line; }

private:
    QStringList& m_log;
};

class Optimierung : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        ResetGlobals();
        auto skript = std::make_unique<platform::ScriptedInteraction>();
        m_dialoge = skript.get();
        m_alteInteraktion = platform::setInteraction(std::move(skript));
        SetStammdatenEinstellungen(std::make_unique<LogEinstellungen>(m_batchLog));
        Globals().Auftrag = std::make_shared<TAuftragDokument>();
        Globals().AuftragsDatei = QStringLiteral("Test.KVH");
        Globals().Auftrag->Opt.MaxMaterialLaenge.clear();
        Globals().Auftrag->Opt.Nachbestellen = 0;
        Globals().Auftrag->Opt.ResteVerwenden = false;
        m_sonstigeZeilen = sonstiges().Rows();
        m_mindestRest = Einstellungen().Text(QStringLiteral("MindestRestlaenge"));
        Einstellungen().SetWert(QStringLiteral("MindestRestlaenge"), 0.1);

        m_db = std::make_unique<dbtest::TestDatenbank>(GetParam(), schemaOrdner());
        m_conn = m_db->verbinden();
        Globals().Datenbank = m_db->verbindung();
        Globals().HomeVerzeichnis = m_db->home() + QLatin1Char('/');
        material("KVH0612", "KVH", 0, 0, 0, 0);
        material("BSH1020", "BSH", 0.5, 1.0, 4, 0);
        material("KANT0808", "kanteln", 0, 0, 0, 0);
        material("OHNE", "KVH", 0, 0, 0, 0);
        laenge("KVH0612", 5, 10);
        laenge("KVH0612", 3, 0);
        laenge("BSH1020", 6, 2);
        laenge("KANT0808", 4, 5);
        ASSERT_TRUE(StammdatenOeffnen());

        m_hooks.DateiOeffnen = [this](const QString& datei) { m_geoeffnet << datei; };
        m_hooks.SchnittplaeneAnzeigen = [this] { ++m_angezeigt; };
    }
    void TearDown() override
    {
        DataModule1Freigeben();
        m_conn.reset();
        m_db.reset();
        Einstellungen().SetText(QStringLiteral("MindestRestlaenge"), m_mindestRest);
        sonstiges().SetRows(m_sonstigeZeilen);
        SetStammdatenEinstellungen(nullptr);
        platform::setInteraction(std::move(m_alteInteraktion));
        ResetGlobals();
    }
    static TMyGridModel& sonstiges() { return Einstellungen().Grid(QStringLiteral("SonstigesGrid")); }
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
        m_conn->Ausfuehren(QStringLiteral("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\", \"Gruppe\", \"Anschnitt1\", "
                                          "\"Anschnitt2\", \"Schnittstaerke\", \"UebermassL\") VALUES (?, ?, ?, ?, ?, ?)"),
                           {QString::fromUtf8(name), QString::fromUtf8(gruppe), anschnitt1, anschnitt2, kerf, uebermass});
    }
    void laenge(const char* name, double meter, int bestand)
    {
        m_conn->Ausfuehren(QStringLiteral("INSERT INTO \"Laengen\" (\"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\") "
                                          "VALUES (?, ?, ?)"),
                           {QString::fromUtf8(name), meter, bestand});
    }
    void rest(int id, const char* name, double mm, int bestand, const char* gesperrt)
    {
        m_conn->Ausfuehren(QStringLiteral("INSERT INTO \"Rest\" (\"ID\", \"Restmaterial\", \"Laenge\", \"Bestand\", "
                                          "\"Gesperrt\", \"Lagerort\") VALUES (?, ?, ?, ?, ?, ?)"),
                           {id, QString::fromUtf8(name), mm, bestand, QString::fromUtf8(gesperrt),
                            QStringLiteral("Halle 2")});
    }
    static TMyGridModel& grid() { return Globals().Auftrag->Grid(); }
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
    QStringList meldungen() const
    {
        QStringList m;
        for (const platform::DialogRequest& r : m_dialoge->requests())
            if (r.kind == platform::DialogKind::Message)
                m << r.text;
        return m;
    }
    static void altePlaene()
    {
        TOptimierungsErgebnis e;
        e.Anzahl = 1;
        e.Daten.Material = QStringLiteral("ALT");
        Globals().OptimierungsErgebnisse.push_back(e);
    }
    QString protokollDatei() const { return Globals().HomeVerzeichnis + QStringLiteral("Optimierung.TXT"); }

    platform::ScriptedInteraction* m_dialoge = nullptr;
    std::unique_ptr<platform::Interaction> m_alteInteraktion;
    QStringList m_batchLog;
    int m_sonstigeZeilen = 0;
    QString m_mindestRest;
    std::unique_ptr<dbtest::TestDatenbank> m_db;
    std::unique_ptr<TZConnection> m_conn;
    TOptimierenHooks m_hooks;
    QStringList m_geoeffnet;
    int m_angezeigt = 0;
};

TEST_P(Optimierung, SmallOrderGivesExactPlans)
{
    zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QStringLiteral("KVH0612"));
    zeile(2, QStringLiteral("1"), QStringLiteral("0,9"), QStringLiteral("kvh0612"));
    zeile(3, QStringLiteral("1"), QStringLiteral("2,5"), QStringLiteral("BSH1020"));
    zeile(4, QStringLiteral("0"), QStringLiteral("1,0"), QStringLiteral("BSH1020"));
    altePlaene();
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
    EXPECT_EQ(p[1].Daten.Bestand, 9);
    ASSERT_EQ(p[1].Teile.size(), 4u);
    EXPECT_EQ(p[1].Teile.back(), teil(0, 100));
    TOptimierteTeile stuecke(p[1].Teile.begin(), p[1].Teile.end() - 1);
    std::sort(stuecke.begin(), stuecke.end(), [](const TOptimiertesTeil& a, const TOptimiertesTeil& b) {
        return a.Laenge > b.Laenge;
    });
    EXPECT_EQ(stuecke, (TOptimierteTeile{teil(1, 2000), teil(1, 2000), teil(2, 900)}));

    EXPECT_TRUE(Globals().Auftrag->StatusOptimiert);
    EXPECT_TRUE(Globals().Geaendert);
    EXPECT_EQ(m_angezeigt, 1);
    EXPECT_FALSE(QFile::exists(protokollDatei()));
    EXPECT_TRUE(m_geoeffnet.isEmpty());
}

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

TEST_P(Optimierung, FailuresDropAllPlansAndWriteNoProtocol)
{
    const struct {
        const char* material;
        const char* laenge;
        int nachbestellen;
        QStringList meldungen;
    } faelle[] = {
        {"FEHLT", "1,0", 0,
         {QStringLiteral("Material FEHLT ist nicht in den Stammdaten vorhanden!"),
          QStringLiteral("Material \"FEHLT\" nicht in den Stammdaten vorhanden!")}},
        {"KVH0612", "6,0", 0,
         {QStringLiteral("Material KVH0612 konnte nicht optimiert werden:\r\n")}},
        {"OHNE", "1,0", 0,
         {QStringLiteral("Material OHNE Kein Bestand vorhanden!"),
          QStringLiteral("Material \"OHNE\" nicht in den Stammdaten vorhanden!")}},
        {"OHNE", "1,0", 1,
         {QStringLiteral("Material OHNE Kein Bestand vorhanden!"),
          QStringLiteral("Material \"OHNE\" nicht in den Stammdaten vorhanden!")}},
    };
    rest(1, "OHNE", 3000, 2, "N");
    Globals().Auftrag->Opt.ResteVerwenden = true;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.material);
        m_dialoge->clear();
        Globals().Auftrag->Opt.Nachbestellen = f.nachbestellen;
        zeile(1, QStringLiteral("1"), QStringLiteral("1,0"), QStringLiteral("BSH1020"));
        zeile(2, QStringLiteral("3"), QString::fromUtf8(f.laenge), QString::fromUtf8(f.material));
        altePlaene();
        m_hooks.ProtokollGewuenscht = [] { return true; };
        EXPECT_FALSE(Optimieren(m_hooks));
        EXPECT_TRUE(Globals().OptimierungsErgebnisse.empty());
        EXPECT_FALSE(Globals().Auftrag->StatusOptimiert);
        EXPECT_FALSE(QFile::exists(protokollDatei()));
        const QStringList m = meldungen();
        ASSERT_EQ(m.size(), f.meldungen.size()) << m.join(QLatin1Char('|')).toStdString();
        for (int i = 0; i < m.size(); ++i)
            EXPECT_TRUE(m[i].startsWith(f.meldungen[i])) << m[i].toStdString();
    }
    EXPECT_EQ(m_angezeigt, 0);
}

TEST_P(Optimierung, ReorderingCountsEveryUsableSize)
{
    // 3 m has no stock; with "Mit Nachbestellen" it is offered as well.
    zeile(1, QStringLiteral("2"), QStringLiteral("1,5"), QStringLiteral("KVH0612"));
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
    EXPECT_EQ(p[0].Teile, (TOptimierteTeile{teil(1, 1900), teil(0, 100)}));

    Globals().Auftrag->Opt.ResteVerwenden = false;
    ASSERT_TRUE(Optimieren(m_hooks));
    ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
    EXPECT_EQ(Globals().OptimierungsErgebnisse[0].Daten.RestID, 0);
    EXPECT_DOUBLE_EQ(Globals().OptimierungsErgebnisse[0].Daten.Stangenlaenge, 5000);
}

TEST_P(Optimierung, MaximumMaterialLengthReplacesTheSizes)
{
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
        EXPECT_DOUBLE_EQ(e.Daten.Stangenlaenge, 3000);
    }
    EXPECT_EQ(p[0].Teile, (TOptimierteTeile{teil(1, 1500), teil(1, 1500)}));
    // 3000 - (1500 + 4 mm kerf)
    EXPECT_EQ(p[1].Teile, (TOptimierteTeile{teil(1, 1500), teil(0, 1496)}));
}

TEST_P(Optimierung, SquaredTimberInSmallLettersGoesToTheMultiPassHook)
{
    zeile(1, QStringLiteral("2"), QStringLiteral("1,5"), QStringLiteral("KANT0808"));
    zeile(2, QStringLiteral("1"), QStringLiteral("1,5"), QStringLiteral("KVH0612"));
    QStringList aufrufe;
    m_hooks.KantelnOptimieren = [&](const QString& m, TGroessenliste& g, TGesamtErgebnis& gesamt) {
        aufrufe << m;
        EXPECT_TRUE(Globals().KantelnModus);
        EXPECT_EQ(g.size(), 1u);
        gesamt.clear();
        return true;
    };
    ASSERT_TRUE(Optimieren(m_hooks));
    EXPECT_EQ(aufrufe, QStringList{QStringLiteral("KANT0808")});
    ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
    EXPECT_EQ(Globals().OptimierungsErgebnisse[0].Daten.Material, QStringLiteral("KVH0612"));

    m_hooks.KantelnOptimieren = [](const QString&, TGroessenliste&, TGesamtErgebnis&) { return false; };
    EXPECT_FALSE(Optimieren(m_hooks));
    EXPECT_TRUE(Globals().OptimierungsErgebnisse.empty());
}

TEST_P(Optimierung, SupplierLengthsAreMergedAndTheTimeLimitRounded)
{
    zeile(1, QStringLiteral("1"), QStringLiteral("6,5"), QStringLiteral("KVH0612"));
    m_hooks.LieferantAuswaehlen = [](const QString&) { return QStringLiteral("Holz AG"); };
    m_hooks.LieferantenMaterialSuchen = [](const QString&, TLieferantenMaterial&) { return true; };
    m_hooks.LieferantenLaengenEinmischen = [](const QString& m, TGroessentabelle& t) {
        EXPECT_EQ(m, QStringLiteral("KVH0612"));
        t.push_back(TGroessentabellenEintrag{7000, 0, true, QStringLiteral("L-7"), QString()});
    };
    const struct {
        const char* zeit;
        int sekunden;
    } faelle[] = {{"2,5", 3}, {"1,4", 1}, {"6", 6}};
    for (const auto& f : faelle) {
        sonstiges().SetRows(m_sonstigeZeilen);
        sonstig(QStringLiteral("Zeitbegrenzung"), QString::fromUtf8(f.zeit));
        Globals().Auftrag->Opt.Nachbestellen = 1;
        ASSERT_TRUE(Optimieren(m_hooks));
        EXPECT_EQ(Globals().GewaehlterLieferant, QStringLiteral("Holz AG"));
        EXPECT_EQ(Globals().Optimierer->Zeitlimit, f.sekunden) << f.zeit;
        ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
        EXPECT_DOUBLE_EQ(Globals().OptimierungsErgebnisse[0].Daten.Stangenlaenge, 7000);
        EXPECT_EQ(Globals().OptimierungsErgebnisse[0].Daten.ArtikelNummer, QStringLiteral("L-7"));
    }
    // Without reordering the merged length has no stock.
    Globals().Auftrag->Opt.Nachbestellen = 0;
    EXPECT_FALSE(Optimieren(m_hooks));
    EXPECT_TRUE(meldungen().last().startsWith(QStringLiteral("Material KVH0612 konnte nicht optimiert werden:\r\n")));
}

TEST_P(Optimierung, ProtocolIsWrittenAsWindowsTextAndOpened)
{
    zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QStringLiteral("KVH0612"));
    m_hooks.ProtokollGewuenscht = [] { return true; };
    ASSERT_TRUE(Optimieren(m_hooks));
    EXPECT_EQ(m_geoeffnet, QStringList{protokollDatei()});
    QFile f(protokollDatei());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_FALSE(bytes.contains("\n\n"));
    const QStringList zeilen = platform::fromWin1252(bytes).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(std::any_of(zeilen.cbegin(), zeilen.cend(), [](const QString& z) {
        return z.startsWith(QStringLiteral("BESTES ERGEBNIS: KVH0612"));
    })) << bytes.toStdString();
    EXPECT_EQ(Globals().Optimierer->Protokoll, nullptr);
}

TEST_P(Optimierung, ProtocolOnAFullDiskIsReportedAndKeepsTheOldOne)
{
    zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QStringLiteral("KVH0612"));
    m_hooks.ProtokollGewuenscht = [] { return true; };
    ASSERT_TRUE(testutil::writeBytes(protokollDatei(), "alt"));
    {
        testutil::FileSizeLimit grenze(16);
        Optimieren(m_hooks);
    }
    EXPECT_EQ(testutil::readBytes(protokollDatei()), QByteArray("alt"));
    EXPECT_TRUE(m_geoeffnet.isEmpty());
    const QStringList m = meldungen();
    ASSERT_EQ(m.size(), 1) << m.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(m[0].startsWith(QStringLiteral("Datei ") + protokollDatei()
                                + QStringLiteral(" kann nicht geschrieben werden!\r\n")))
        << m[0].toStdString();
}

TEST_P(Optimierung, DialogStepsCanStopTheRun)
{
    zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QStringLiteral("KVH0612"));
    const struct {
        const char* name;
        std::function<void(TOptimierenHooks&)> setzen;
    } faelle[] = {
        {"kein Dateiname", [](TOptimierenHooks&) { Globals().AuftragsDatei.clear(); }},
        {"Lieferant abgebrochen",
         [](TOptimierenHooks& h) { h.LieferantAuswaehlen = [](const QString&) { return QStringLiteral("ABBRUCH"); }; }},
        {"Längen abgebrochen",
         [](TOptimierenHooks& h) { h.Laengenauswahl = [](const QString&, const QStringList&) { return 2; }; }},
        {"Einstellungen abgebrochen", [](TOptimierenHooks& h) { h.OptFormAusfuehren = [] { return false; }; }},
        {"eigene Längen fehlen",
         [](TOptimierenHooks& h) { h.EigeneLaengenUebernehmen = [](const QString&) { return false; }; }},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        Globals().AuftragsDatei = QStringLiteral("Test.KVH");
        TOptimierenHooks h = m_hooks;
        f.setzen(h);
        Globals().OptimierungsErgebnisse.clear();
        altePlaene();
        EXPECT_FALSE(Optimieren(h));
        EXPECT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
    }
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Material KVH0612 nicht in den Stammdaten vorhanden!")});

    int runden = 0;
    m_hooks.Laengenauswahl = [&](const QString&, const QStringList& m) {
        EXPECT_EQ(m, QStringList{QStringLiteral("KVH0612")});
        return ++runden < 3 ? 4 : 1;
    };
    EXPECT_TRUE(Optimieren(m_hooks));
    EXPECT_EQ(runden, 3);
    EXPECT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
}

TEST_P(Optimierung, PostedOrderIsNotRunWithoutReversal)
{
    zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QStringLiteral("KVH0612"));
    Globals().Auftrag->BestandGebucht = true;
    altePlaene();
    m_dialoge->pushButton(platform::mrNo);
    const int nachbestellen = Einstellungen().Nachbestellen();
    Einstellungen().SetState(QStringLiteral("Nachbestellen"), 0);
    EXPECT_FALSE(Optimieren(m_hooks));
    Einstellungen().SetState(QStringLiteral("Nachbestellen"), nachbestellen);
    ASSERT_EQ(m_dialoge->requests().size(), 1);
    EXPECT_TRUE(m_dialoge->requests()[0].text.startsWith(QStringLiteral("Soll der Lagerbestand zurückgebucht werden")));
    ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
    EXPECT_EQ(Globals().OptimierungsErgebnisse[0].Daten.Material, QStringLiteral("ALT"));
    EXPECT_TRUE(Globals().Auftrag->BestandGebucht);
}

TEST_P(Optimierung, FixedPriceQuestionSetsThePriceInsteadOfFailing)
{
    sonstig(QStringLiteral("FestpreisAbfrage"), QStringLiteral("J"));
    zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QStringLiteral("FEHLT"));
    zeile(2, QStringLiteral("1"), QStringLiteral("1,0"), QStringLiteral("fehlt"));
    zeile(3, QStringLiteral("1"), QStringLiteral("1,0"), QStringLiteral("KVH0612"));
    m_dialoge->pushValue(QStringLiteral("12,5 €/m³"));
    ASSERT_TRUE(Optimieren(m_hooks));
    ASSERT_EQ(m_dialoge->requests().size(), 1);
    EXPECT_EQ(m_dialoge->requests()[0].caption, QStringLiteral("Festpreis eingeben"));
    EXPECT_EQ(m_dialoge->requests()[0].text, QStringLiteral("Festpreis für FEHLT:"));
    EXPECT_EQ(m_dialoge->requests()[0].value, QStringLiteral("0,00 €/m³"));
    EXPECT_FALSE(grid().GetCellText(spFestpreis, 1).isEmpty());
    EXPECT_EQ(grid().GetCellText(spFestpreis, 1), grid().GetCellText(spFestpreis, 2));
    EXPECT_TRUE(grid().GetCellText(spFestpreis, 3).isEmpty());
    ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
    EXPECT_EQ(Globals().OptimierungsErgebnisse[0].Daten.Material, QStringLiteral("KVH0612"));

    m_dialoge->clear();
    zeile(1, QStringLiteral("2"), QStringLiteral("2,0"), QStringLiteral("FEHLT"));
    zeile(2, QStringLiteral("1"), QStringLiteral("1,0"), QStringLiteral("FEHLT"));
    m_dialoge->pushButton(platform::mrCancel);
    EXPECT_FALSE(Optimieren(m_hooks));
    EXPECT_TRUE(Globals().OptimierungsErgebnisse.empty());
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Material \"FEHLT\" nicht in den Stammdaten vorhanden!")});
}

TEST_P(Optimierung, BatchRunTakesTheSupplierData)
{
    Globals().Stapelbetrieb = true;
    zeile(1, QStringLiteral("3"), QStringLiteral("2,0"), QStringLiteral("LIEF"));
    QStringList gesucht;
    m_hooks.LieferantenMaterialSuchen = [&](const QString& m, TLieferantenMaterial& d) {
        gesucht << m;
        if (m != QStringLiteral("LIEF"))
            return false;
        d.Anschnitt = 10;
        d.Schnittstaerke = 0;
        d.Uebermass = 0;
        d.Laengen = {{4.5, 1}, {6.0, 0}};
        return true;
    };
    m_hooks.Laengenauswahl = [](const QString&, const QStringList&) {
        ADD_FAILURE() << "no length dialog in a batch run";
        return 0;
    };
    ASSERT_TRUE(Optimieren(m_hooks));
    EXPECT_EQ(Globals().GewaehlterLieferant, QStringLiteral("$INLINE"));
    EXPECT_TRUE(m_geoeffnet.isEmpty());
    EXPECT_TRUE(QFile::exists(protokollDatei()));
    const TOptimierungsErgebnisse& p = Globals().OptimierungsErgebnisse;
    ASSERT_FALSE(p.empty());
    // The counted length is tried first, without trims.
    EXPECT_EQ(p[0].Daten.RestID, 99);
    EXPECT_DOUBLE_EQ(p[0].Daten.Stangenlaenge, 4500);
    EXPECT_DOUBLE_EQ(p[0].Daten.Anschnitt1, 0);

    zeile(2, QStringLiteral("1"), QStringLiteral("1,0"), QStringLiteral("ANDERS"));
    QFile::remove(protokollDatei());
    EXPECT_FALSE(Optimieren(m_hooks));
    EXPECT_TRUE(m_batchLog.contains(QStringLiteral("FEHLER: Material ANDERS nicht in den Stammdaten vorhanden!")));
    EXPECT_TRUE(meldungen().isEmpty());
    EXPECT_FALSE(QFile::exists(protokollDatei()));
}

TEST_P(Optimierung, ResultConversionAddsRemnantFromTheMinimum)
{
    TStangenoptimierung opt;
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
        Globals().OptimierungsErgebnisse.clear();
        TGesamtErgebnisEintrag e;
        e.Anzahl = 2;
        e.Daten.Material = QStringLiteral("X");
        e.Daten.Stangenlaenge = f.stange;
        e.Daten.Anschnitt1 = 10;
        e.Daten.Anschnitt2 = 20;
        e.Daten.Schnittstaerke = 5;
        e.Daten.MindestRestlaenge = f.mindest;
        e.Plan.Teile = {0, 0, 1};
        e.Plan.Summe = 2500;
        ErgebnisUebernehmen(opt, {e});
        ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
        EXPECT_EQ(Globals().OptimierungsErgebnisse[0].Anzahl, 2);
        EXPECT_EQ(Globals().OptimierungsErgebnisse[0].Daten, e.Daten);
        EXPECT_EQ(Globals().OptimierungsErgebnisse[0].Teile, f.teile) << f.stange;
    }
}

std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    return dbtest::backendName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Backends, Optimierung, ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

} // namespace
