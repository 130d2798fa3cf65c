#include "app/VerarbeitungBuchung.h"

#include "support/DbTestServer.h"
#include "app/AuftragDokument.h"
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/Interaction.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <vector>

using dbtest::Backend;

namespace {

class TraceEinstellungen : public TStammdatenEinstellungen {
public:
    void Trace(const QString& line) override { trace << line; }
    QStringList trace;
};

// Scripted answers; a hook runs before each input dialog is answered
// (another workstation acting while this one waits for the user).
class Dialoge : public platform::ScriptedInteraction {
public:
    platform::DialogResult ask(const platform::DialogRequest& request) override
    {
        if (request.kind == platform::DialogKind::Input && vorEingabe)
            vorEingabe();
        return ScriptedInteraction::ask(request);
    }
    std::function<void()> vorEingabe;
};

TOptimierungsErgebnis plan(const char* material, double stange, int anzahl, int restID = 0, double rest = 0)
{
    TOptimierungsErgebnis e;
    e.Anzahl = anzahl;
    e.Daten.Material = QString::fromUtf8(material);
    e.Daten.Stangenlaenge = stange;
    e.Daten.RestID = restID;
    e.Teile.push_back({1, 0, 1000});
    if (rest > 0)
        e.Teile.push_back({0, 0, rest});
    return e;
}

class BuchungTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        auto e = std::make_unique<TraceEinstellungen>();
        m_einstellungen = e.get();
        SetStammdatenEinstellungen(std::move(e));
        auto d = std::make_unique<Dialoge>();
        m_dialoge = d.get();
        m_alteInteraktion = platform::setInteraction(std::move(d));
        m_altesVerzeichnis = QDir::currentPath();
        Einstellungen().SetState(QStringLiteral("Nachbestellen"), 1);
        Einstellungen().SetState(QStringLiteral("LagerortAbfragen"), 0);

        m_db = std::make_unique<dbtest::TestDatenbank>(GetParam(), schemaOrdner());
        m_conn = m_db->verbinden();
        Globals().Datenbank = m_db->verbindung();
        Globals().HomeVerzeichnis = m_db->home() + QLatin1Char('/');
        Globals().Auftrag = std::make_shared<TAuftragDokument>();
        Globals().Auftrag->OnBestandGebucht = [this](bool gebucht) { m_angezeigt << gebucht; };
        Globals().AuftragsDatei = m_db->home() + QStringLiteral("/Auftrag 17.KVH");

        sql(QStringLiteral("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\") VALUES (?)"), {QStringLiteral("KVH0612")});
        laenge(QStringLiteral("KVH0612"), 6.0, 3, QStringLiteral("A6"));
        laenge(QStringLiteral("KVH0612"), 12.0, 0, QStringLiteral("A12"));
        rest(7, QStringLiteral("KVH0612"), 4200, 2, QStringLiteral("fremd.KVH"), QStringLiteral("R-ART"));
        ASSERT_TRUE(StammdatenOeffnen());
    }
    void TearDown() override
    {
        DataModule1Freigeben();
        Einstellungen().SetState(QStringLiteral("Nachbestellen"), 2);
        Einstellungen().SetState(QStringLiteral("LagerortAbfragen"), 0);
        platform::setInteraction(std::move(m_alteInteraktion));
        SetStammdatenEinstellungen(nullptr);
        QDir::setCurrent(m_altesVerzeichnis);
        ResetGlobals();
        m_conn.reset();
        m_db.reset();
    }

    void sql(const QString& statement, const QVariantList& werte = {}) { m_conn->Ausfuehren(statement, werte); }
    QVariant wert(const QString& statement, const QVariantList& werte = {})
    {
        QSqlQuery q = m_conn->Ausfuehren(statement, werte);
        return q.next() ? q.value(0) : QVariant();
    }
    void laenge(const QString& name, double m, int bestand, const QString& artikel = {})
    {
        sql(QStringLiteral("INSERT INTO \"Laengen\" (\"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\", \"ArtikelNummer\") "
                           "VALUES (?, ?, ?, ?)"),
            {name, m, bestand, artikel});
    }
    void rest(int id, const QString& material, double laenge, int bestand, const QString& ursprung,
              const QString& artikel = {})
    {
        sql(QStringLiteral("INSERT INTO \"Rest\" (\"ID\", \"Restmaterial\", \"Laenge\", \"Bestand\", \"Usprung\", "
                           "\"ArtikelNummer\") VALUES (?, ?, ?, ?, ?, ?)"),
            {id, material, laenge, bestand, ursprung, artikel});
    }
    int bestand(double m)
    {
        return wert(QStringLiteral("SELECT \"Bestand\" FROM \"Laengen\" WHERE \"Laenge\" = ?"), {m}).toInt();
    }
    int restBestand(int id)
    {
        return wert(QStringLiteral("SELECT \"Bestand\" FROM \"Rest\" WHERE \"ID\" = ?"), {id}).toInt();
    }
    // "ID/material/length/stock/origin/storage/article" of every remnant.
    QStringList reste()
    {
        QStringList r;
        QSqlQuery q = m_conn->Ausfuehren(QStringLiteral(
            "SELECT \"ID\", \"Restmaterial\", \"Laenge\", \"Bestand\", \"Usprung\", \"Lagerort\", \"ArtikelNummer\" "
            "FROM \"Rest\" ORDER BY \"ID\""));
        while (q.next())
            r << QStringLiteral("%1/%2/%3/%4/%5/%6/%7")
                     .arg(q.value(0).toInt())
                     .arg(q.value(1).toString())
                     .arg(q.value(2).toDouble())
                     .arg(q.value(3).toInt())
                     .arg(q.value(4).toString(), q.value(5).toString(), q.value(6).toString());
        return r;
    }
    QStringList texte() const
    {
        QStringList t;
        for (const platform::DialogRequest& r : m_dialoge->requests())
            t << r.text;
        return t;
    }
    QByteArray auftragsdatei() const
    {
        QFile f(Globals().AuftragsDatei);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    TAuftragDokument& auftrag() { return *Globals().Auftrag; }

    TraceEinstellungen* m_einstellungen = nullptr;
    Dialoge* m_dialoge = nullptr;
    std::unique_ptr<platform::Interaction> m_alteInteraktion;
    QString m_altesVerzeichnis;
    QList<bool> m_angezeigt;
    std::unique_ptr<dbtest::TestDatenbank> m_db;
    std::unique_ptr<TZConnection> m_conn;
};

const QString kFrageVerbuchen = QStringLiteral("Soll der Lagerbestand verbucht werden");
const QString kFrageZurueck = QStringLiteral("Soll der Lagerbestand zurückgebucht werden");

TEST_P(BuchungTest, PostingTakesBarsAndRemnantsAndCreatesTheNewRemnants)
{
    Globals().OptimierungsErgebnisse = {plan("KVH0612", 6000, 4), plan("kvh0612", 12000, 3, 0, 418),
                                        plan("KVH0612", 4200, 1, 7, 700)};
    m_dialoge->pushButton(platform::mrOk);
    ASSERT_TRUE(BestandVerbuchen());

    ASSERT_EQ(m_dialoge->requests().size(), 1);
    const platform::DialogRequest& frage = m_dialoge->requests().first();
    EXPECT_EQ(frage.text, kFrageVerbuchen);
    EXPECT_EQ(frage.msgType, platform::MsgType::Confirmation);
    EXPECT_EQ(frage.buttons, (platform::Buttons{platform::mrOk, platform::mrCancel}));

    // 4 bars of a stock of 3 leave 0, never less; 12 m had none either.
    EXPECT_EQ(bestand(6.0), 0);
    EXPECT_EQ(bestand(12.0), 0);
    EXPECT_EQ(restBestand(7), 1);
    // One record per remnant piece, holding every bar of the plan; a bar
    // from remnant 7 passes its article number on.
    EXPECT_EQ(reste(), (QStringList{"7/KVH0612/4200/1/fremd.KVH//R-ART", "8/kvh0612/418/3/Auftrag 17.KVH//A12",
                                    "9/KVH0612/700/1/Auftrag 17.KVH//R-ART"}));
    const TOptimierungsErgebnisse& p = Globals().OptimierungsErgebnisse;
    EXPECT_EQ(p.at(1).Teile.at(1).RestID, 8);
    EXPECT_EQ(p.at(2).Teile.at(1).RestID, 9);
    EXPECT_EQ(p.at(0).Teile.at(0).RestID, 0);
    EXPECT_EQ(p.at(2).Daten.ArtikelNummer, QStringLiteral("R-ART"));
    EXPECT_EQ(m_einstellungen->trace, (QStringList{"RESTID=8", "RESTID=9"}));

    // The order is posted and saved with the flag and the remnant IDs.
    EXPECT_TRUE(auftrag().BestandGebucht);
    EXPECT_EQ(m_angezeigt, (QList<bool>{false, true}));
    EXPECT_FALSE(Globals().Geaendert);
    const QByteArray datei = auftragsdatei();
    EXPECT_TRUE(datei.contains("Verbucht=J\r\n")) << datei.constData();
    EXPECT_TRUE(datei.contains(":8")) << datei.constData();
    EXPECT_TRUE(datei.contains(":9")) << datei.constData();
    // The master-data view shows the new remnants.
    EXPECT_EQ(DataModule1().Reste.RecordCount(), 3);
}

TEST_P(BuchungTest, PostingTwiceTakesTheBarsTwice)
{
    sql(QStringLiteral("UPDATE \"Laengen\" SET \"Bestand\" = 10 WHERE \"Laenge\" = 6"));
    Globals().OptimierungsErgebnisse = {plan("KVH0612", 6000, 4, 0, 500)};
    for (int i = 0; i < 2; ++i) {
        m_dialoge->pushButton(platform::mrOk);
        ASSERT_TRUE(BestandVerbuchen());
    }
    EXPECT_EQ(bestand(6.0), 2);
    EXPECT_EQ(reste().size(), 3);
    EXPECT_EQ(Globals().OptimierungsErgebnisse.front().Teile.back().RestID, 9);
}

TEST_P(BuchungTest, NothingIsPostedOrReversedWithoutItsPreconditions)
{
    const TOptimierungsErgebnisse plaene{plan("KVH0612", 6000, 2, 0, 500)};
    const QString datei = Globals().AuftragsDatei;
    rest(8, QStringLiteral("KVH0612"), 500, 2, QStringLiteral("Auftrag 17.KVH"));
    const struct {
        const char* fall;
        bool zurueck;
        int nachbestellen;
        bool mitPlaenen;
        bool gespeichert;
        int antwort;
        const char* meldung;
    } faelle[] = {
        {"ohne Lagerbestand", false, 2, true, true, platform::mrOk, nullptr},
        {"nicht optimiert", false, 1, false, true, platform::mrOk, "Vor dem Verbuchen muss der Auftrag optimiert werden."},
        {"nicht gespeichert", false, 0, true, false, platform::mrOk,
         "Vor dem Verbuchen muss der Auftrag gespeichert werden."},
        {"abgebrochen", false, 1, true, true, platform::mrCancel, "Soll der Lagerbestand verbucht werden"},
        {"ohne Lagerbestand", true, 2, true, true, platform::mrOk, nullptr},
        // Says why nothing can be reversed and how to get out.
        {"nicht optimiert", true, 1, false, true, platform::mrOk,
         "Der Auftrag ist als gebucht gekennzeichnet, hat aber keine Schnittpläne: der Bestand kann nicht "
         "zurückgebucht werden. Mit \"Speichern unter\" wird er als neuer, nicht gebuchter Auftrag gespeichert."},
        {"nicht gespeichert", true, 1, true, false, platform::mrOk,
         "Vor dem Zurückbuchen muss der Auftrag gespeichert werden."},
        {"abgebrochen", true, 0, true, true, platform::mrCancel, "Soll der Lagerbestand zurückgebucht werden"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(f.fall) + (f.zurueck ? " (zurück)" : ""));
        m_dialoge->clear();
        m_angezeigt.clear();
        Einstellungen().SetState(QStringLiteral("Nachbestellen"), f.nachbestellen);
        Globals().OptimierungsErgebnisse = f.mitPlaenen ? plaene : TOptimierungsErgebnisse{};
        Globals().AuftragsDatei = f.gespeichert ? datei : QString();
        // A posting attempt leaves the order unposted, a reversal attempt posted.
        auftrag().BestandGebucht = !f.zurueck;
        m_dialoge->pushButton(f.antwort);

        EXPECT_FALSE(f.zurueck ? BestandZurueckbuchen() : BestandVerbuchen());
        EXPECT_EQ(texte(), f.meldung ? QStringList{QString::fromUtf8(f.meldung)} : QStringList{});
        EXPECT_EQ(auftrag().BestandGebucht, f.zurueck);
        EXPECT_EQ(m_angezeigt, QList<bool>{f.zurueck});
        EXPECT_EQ(bestand(6.0), 3);
        EXPECT_EQ(reste().size(), 2);
        EXPECT_FALSE(QFile::exists(datei));
    }
}

// A posting that fails part-way used to leave the bars taken before the
// error taken, and posting again took them twice.
TEST_P(BuchungTest, ADatabaseErrorUndoesThePostingWhole)
{
    // Remnant 7 and the bars are taken and the first new remnant is stored
    // before the second new remnant breaks a rule of the table.
    sql(QStringLiteral("DROP TABLE \"Rest\""));
    sql(QStringLiteral("CREATE TABLE \"Rest\" (\"ID\" INTEGER NOT NULL PRIMARY KEY, \"Restmaterial\" TEXT, "
                       "\"Laenge\" DOUBLE PRECISION CHECK (\"Laenge\" < 1000), \"Bestand\" INTEGER DEFAULT 0, "
                       "\"Gesperrt\" TEXT DEFAULT 'N', \"Lagerort\" TEXT, \"Usprung\" TEXT, "
                       "\"ArtikelNummer\" TEXT)"));
    rest(7, QStringLiteral("KVH0612"), 420, 2, QStringLiteral("fremd.KVH"), QStringLiteral("R-ART"));
    Globals().OptimierungsErgebnisse = {plan("KVH0612", 420, 1, 7), plan("KVH0612", 6000, 1, 0, 500),
                                        plan("KVH0612", 6000, 1, 0, 1500)};
    const TOptimierungsErgebnisse vorher = Globals().OptimierungsErgebnisse;
    for (int versuch = 1; versuch <= 2; ++versuch) {
        SCOPED_TRACE(versuch);
        m_dialoge->clear();
        m_dialoge->pushButton(platform::mrOk);
        EXPECT_FALSE(BestandVerbuchen());
        ASSERT_EQ(m_dialoge->requests().size(), 2);
        const platform::DialogRequest& r = m_dialoge->requests().at(1);
        EXPECT_TRUE(r.text.startsWith(QStringLiteral("Fehler beim Verbuchen:\r\n"))) << r.text.toStdString();
        EXPECT_TRUE(r.text.endsWith(QStringLiteral("Der Lagerbestand wurde nicht ver\u00E4ndert.")));
        EXPECT_EQ(r.msgType, platform::MsgType::Error);
        // Nothing was taken, and the plans name no remnant of the failed run.
        EXPECT_EQ(bestand(6.0), 3);
        EXPECT_EQ(restBestand(7), 2);
        EXPECT_EQ(wert(QStringLiteral("SELECT COUNT(*) FROM \"Rest\"")).toInt(), 1);
        EXPECT_EQ(Globals().OptimierungsErgebnisse, vorher);
        EXPECT_FALSE(auftrag().BestandGebucht);
        EXPECT_FALSE(QFile::exists(Globals().AuftragsDatei));
    }
}

TEST_P(BuchungTest, AFailedReversalLeavesTheStockAndTheFlagAsPosted)
{
    Globals().OptimierungsErgebnisse = {plan("KVH0612", 6000, 2, 0, 500)};
    m_dialoge->pushButton(platform::mrOk);
    ASSERT_TRUE(BestandVerbuchen());
    ASSERT_EQ(bestand(6.0), 1);
    // Deleting the order's remnants fails after the bars were put back.
    sql(QStringLiteral("ALTER TABLE \"Rest\" RENAME TO \"RestWeg\""));
    m_dialoge->clear();
    m_dialoge->pushButton(platform::mrOk);
    EXPECT_FALSE(BestandZurueckbuchen());
    ASSERT_EQ(m_dialoge->requests().size(), 2);
    EXPECT_TRUE(m_dialoge->requests().at(1).text.startsWith(QStringLiteral("Fehler beim Zur\u00FCckbuchen:\r\n")));
    EXPECT_EQ(bestand(6.0), 1);
    EXPECT_TRUE(auftrag().BestandGebucht);
}

TEST_P(BuchungTest, AFailedLookupIsReportedAndTheOtherPlansArePosted)
{
    Globals().OptimierungsErgebnisse = {plan("FEHLT0101", 6000, 1), plan("KVH0612", 7500, 1),
                                        plan("KVH0612", 6000, 1), plan("KVH0612", 3000, 2, 42),
                                        plan("KVH0612", 6000.00005, 1, 0, 300)};
    m_dialoge->pushButton(platform::mrOk);
    ASSERT_TRUE(BestandVerbuchen());
    EXPECT_EQ(texte(), (QStringList{kFrageVerbuchen,
                                    "Fehler beim Verbuchen von FEHLT0101\r\nMaterial nicht gefunden",
                                    "Fehler beim Verbuchen von KVH0612\r\nLänge 7,5 nicht gefunden",
                                    "Fehler beim Verbuchen von Rest R042\r\nRest nicht gefunden"}));
    // Lengths within a ten-thousandth of a millimetre are the same length.
    EXPECT_EQ(bestand(6.0), 1);
    EXPECT_EQ(reste(), (QStringList{"7/KVH0612/4200/2/fremd.KVH//R-ART", "8/KVH0612/300/1/Auftrag 17.KVH//A6"}));
    EXPECT_TRUE(auftrag().BestandGebucht);
    EXPECT_TRUE(auftragsdatei().contains("Verbucht=J\r\n"));
}

TEST_P(BuchungTest, ReversalPutsTheStockBackAndListsTheEmptiedLengths)
{
    laenge(QStringLiteral("KVH0612"), 13.5, 5);
    rest(20, QStringLiteral("KVH0612"), 900, 1, QStringLiteral("Auftrag 16.KVH"));
    Globals().OptimierungsErgebnisse = {plan("KVH0612", 6000, 4, 0, 250), plan("KVH0612", 13500, 2),
                                        plan("KVH0612", 4200, 2, 7), plan("KVH0612", 12000, 1, 0, 80)};
    m_dialoge->pushButton(platform::mrOk);
    ASSERT_TRUE(BestandVerbuchen());
    EXPECT_EQ(bestand(6.0), 0);
    EXPECT_EQ(bestand(13.5), 3);
    EXPECT_EQ(restBestand(7), 0);
    EXPECT_EQ(reste().size(), 4);

    m_dialoge->clear();
    m_angezeigt.clear();
    m_dialoge->pushButton(platform::mrOk);
    ASSERT_TRUE(BestandZurueckbuchen());
    EXPECT_EQ(texte(), (QStringList{kFrageZurueck, QStringLiteral("Bitte der Lagerbestand prüfen:\r\n"
                                                                  "KVH0612  6m\r\nKVH0612  12m\r\n")}));
    // Stock comes back by the bars of the plans (the clipped posting of
    // 6 m is not remembered); only this order's remnants are deleted.
    EXPECT_EQ(bestand(6.0), 4);
    EXPECT_EQ(bestand(13.5), 5);
    EXPECT_EQ(bestand(12.0), 1);
    EXPECT_EQ(reste(), (QStringList{"7/KVH0612/4200/2/fremd.KVH//R-ART", "20/KVH0612/900/1/Auftrag 16.KVH//"}));
    EXPECT_EQ(DataModule1().Reste.RecordCount(), 2);
    // The pieces keep their remnant IDs; the order is saved as not posted.
    EXPECT_EQ(Globals().OptimierungsErgebnisse.front().Teile.back().RestID, 21);
    EXPECT_FALSE(auftrag().BestandGebucht);
    EXPECT_EQ(m_angezeigt, (QList<bool>{true, false}));
    EXPECT_TRUE(auftragsdatei().contains("Verbucht=N\r\n"));
}

TEST_P(BuchungTest, ReversalAfterRenamingFindsNoRemnants)
{
    Globals().OptimierungsErgebnisse = {plan("KVH0612", 6000, 1, 0, 250)};
    m_dialoge->pushButton(platform::mrOk);
    ASSERT_TRUE(BestandVerbuchen());
    Globals().AuftragsDatei = m_db->home() + QStringLiteral("/Kopie.KVH");
    m_dialoge->clear();
    m_dialoge->pushButton(platform::mrOk);
    ASSERT_TRUE(BestandZurueckbuchen());
    EXPECT_EQ(bestand(6.0), 3);
    EXPECT_EQ(reste(), (QStringList{"7/KVH0612/4200/2/fremd.KVH//R-ART", "8/KVH0612/250/1/Auftrag 17.KVH//A6"}));
}

TEST_P(BuchungTest, StoragePlaceIsAskedForEveryNewRemnant)
{
    Einstellungen().SetState(QStringLiteral("LagerortAbfragen"), 1);
    Globals().OptimierungsErgebnisse = {plan("KVH0612", 6000, 3, 0, 418), plan("KVH0612", 12000, 1, 0, 1250.5)};
    m_dialoge->pushButton(platform::mrOk);
    m_dialoge->pushValue(QStringLiteral("Halle 2"));
    m_dialoge->pushValue(QStringLiteral("verworfen"), platform::mrCancel);
    ASSERT_TRUE(BestandVerbuchen());
    const QList<platform::DialogRequest>& r = m_dialoge->requests();
    ASSERT_EQ(r.size(), 3);
    for (int i : {1, 2}) {
        EXPECT_EQ(r.at(i).kind, platform::DialogKind::Input);
        EXPECT_EQ(r.at(i).caption, QStringLiteral("Lagerort eingeben"));
    }
    EXPECT_EQ(r.at(1).text, QStringLiteral("Lagerort für 3x KVH0612  0,418 m"));
    EXPECT_EQ(r.at(2).text, QStringLiteral("Lagerort für 1x KVH0612  1,251 m"));
    EXPECT_EQ(reste(), (QStringList{"7/KVH0612/4200/2/fremd.KVH//R-ART", "8/KVH0612/418/3/Auftrag 17.KVH/Halle 2/A6",
                                    "9/KVH0612/1250.5/1/Auftrag 17.KVH//A12"}));
}

TEST_P(BuchungTest, SingleRoutines)
{
    // Writing a length's stock: never below 0, a missing length is left alone.
    LaengenBestandSetzen(QStringLiteral("kvh0612"), 17, 6000);
    EXPECT_EQ(bestand(6.0), 17);
    LaengenBestandSetzen(QStringLiteral("KVH0612"), -4, 6000);
    EXPECT_EQ(bestand(6.0), 0);
    LaengenBestandSetzen(QStringLiteral("KVH0612"), 5, 9000);
    EXPECT_EQ(wert(QStringLiteral("SELECT COUNT(*) FROM \"Laengen\"")).toInt(), 2);

    // A remnant's stock may become negative.
    TMaterialDaten d;
    d.RestID = 7;
    RestVerbuchen(d, 5);
    EXPECT_EQ(restBestand(7), -3);
    EXPECT_EQ(d.ArtikelNummer, QStringLiteral("R-ART"));

    EXPECT_EQ(RestArtikelNummer(QStringLiteral("KVH0612"), 12000), QStringLiteral("A12"));
    EXPECT_EQ(RestArtikelNummer(QStringLiteral("KVH0612"), 5000), QString());

    EXPECT_EQ(NeueRestID(), 8);
    sql(QStringLiteral("DELETE FROM \"Rest\""));
    EXPECT_EQ(NeueRestID(), 1);
    EXPECT_EQ(RestAnlegen(2, QStringLiteral("KVH0612"), QStringLiteral("EIGEN"), 6000, 800, QStringLiteral("x.KVH")), 1);
    EXPECT_EQ(reste(), QStringList{"1/KVH0612/800/2/x.KVH//EIGEN"});

    // Without the article number field the remnant is stored all the same.
    sql(QStringLiteral("ALTER TABLE \"Rest\" DROP COLUMN \"ArtikelNummer\""));
    DataModule1Freigeben();
    ASSERT_TRUE(StammdatenOeffnen());
    d.ArtikelNummer = QStringLiteral("bleibt");
    d.RestID = 1;
    RestVerbuchen(d, 1);
    EXPECT_EQ(d.ArtikelNummer, QStringLiteral("bleibt"));
    EXPECT_EQ(RestAnlegen(1, QStringLiteral("KVH0612"), QString(), 6000, 300, QStringLiteral("x.KVH")), 2);
    EXPECT_EQ(restBestand(1), 1);
    EXPECT_EQ(wert(QStringLiteral("SELECT \"Laenge\" FROM \"Rest\" WHERE \"ID\" = 2")).toDouble(), 300.0);
}

TEST_P(BuchungTest, RemnantFileNamesAreValuesNotConditions)
{
    rest(30, QStringLiteral("KVH0612"), 900, 1, QStringLiteral("anders.KVH"));
    Globals().AuftragsDatei = m_db->home() + QStringLiteral("/x\" OR \"\"=\".KVH");
    Globals().OptimierungsErgebnisse = {plan("KVH0612", 6000, 1, 0, 250)};
    m_dialoge->pushButton(platform::mrOk);
    ASSERT_TRUE(BestandVerbuchen());
    m_dialoge->pushButton(platform::mrOk);
    ASSERT_TRUE(BestandZurueckbuchen());
    EXPECT_EQ(reste(), (QStringList{"7/KVH0612/4200/2/fremd.KVH//R-ART", "30/KVH0612/900/1/anders.KVH//"}));
}

// Two workstations on one database: the second posts while the first has
// its tables loaded and waits for the user.
TEST_P(BuchungTest, TwoWorkstationsPostingAtOnceLoseNoUpdate)
{
    sql(QStringLiteral("UPDATE \"Laengen\" SET \"Bestand\" = 10 WHERE \"Laenge\" = 6"));
    Einstellungen().SetState(QStringLiteral("LagerortAbfragen"), 1);
    auto zweite = m_db->verbinden();
    int runde = 0;
    m_dialoge->vorEingabe = [&] {
        // The other workstation takes 3 bars and creates the next remnant.
        zweite->StartTransaction();
        zweite->Ausfuehren(QStringLiteral("UPDATE \"Laengen\" SET \"Bestand\" = \"Bestand\" - 3 WHERE \"Laenge\" = 6"));
        zweite->Ausfuehren(QStringLiteral("INSERT INTO \"Rest\" (\"ID\", \"Restmaterial\", \"Laenge\", \"Bestand\", "
                                          "\"Usprung\") SELECT MAX(\"ID\") + 1, 'KVH0612', 100, 1, 'B.KVH' FROM \"Rest\""));
        zweite->Commit();
        ++runde;
    };
    Globals().OptimierungsErgebnisse = {plan("KVH0612", 6000, 2, 0, 250), plan("KVH0612", 6000, 1, 0, 350)};
    m_dialoge->pushButton(platform::mrOk);
    ASSERT_TRUE(BestandVerbuchen());
    EXPECT_EQ(runde, 2);
    EXPECT_EQ(bestand(6.0), 10 - 2 - 1 - 3 - 3);
    // The storage places are asked before the posting's transaction: the
    // other workstation's remnants come first.
    EXPECT_EQ(reste(), (QStringList{"7/KVH0612/4200/2/fremd.KVH//R-ART", "8/KVH0612/100/1/B.KVH//",
                                    "9/KVH0612/100/1/B.KVH//", "10/KVH0612/250/2/Auftrag 17.KVH//A6",
                                    "11/KVH0612/350/1/Auftrag 17.KVH//A6"}));
    const TOptimierungsErgebnisse& p = Globals().OptimierungsErgebnisse;
    EXPECT_EQ(p.at(0).Teile.back().RestID, 10);
    EXPECT_EQ(p.at(1).Teile.back().RestID, 11);

    // A posting of the other workstation between two of this one's counts.
    m_dialoge->vorEingabe = nullptr;
    Einstellungen().SetState(QStringLiteral("LagerortAbfragen"), 0);
    zweite->Ausfuehren(QStringLiteral("UPDATE \"Laengen\" SET \"Bestand\" = \"Bestand\" + 6 WHERE \"Laenge\" = 6"));
    Globals().OptimierungsErgebnisse = {plan("KVH0612", 6000, 2)};
    m_dialoge->pushButton(platform::mrOk);
    ASSERT_TRUE(BestandVerbuchen());
    EXPECT_EQ(bestand(6.0), 1 + 6 - 2);
}

// Workstations in processes of their own, each posting in a loop: no
// update is lost and no posting stops on a lock or a remnant ID taken by
// another one.
TEST_P(BuchungTest, ThreeProcessesPostingInLoopsLoseNothing)
{
    constexpr int runden = 30;
    const QStringList auftraege{QStringLiteral("P1.KVH"), QStringLiteral("P2.KVH"), QStringLiteral("P3.KVH")};
    sql(QStringLiteral("UPDATE \"Laengen\" SET \"Bestand\" = 1000 WHERE \"Laenge\" = 6"));
    sql(QStringLiteral("UPDATE \"Rest\" SET \"Bestand\" = 1000 WHERE \"ID\" = 7"));
    std::vector<std::unique_ptr<QProcess>> arbeiter;
    for (const QString& auftrag : auftraege) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(QUORVA_BUCHUNG_ARBEITER),
                 {m_db->verbindung(), m_db->home(), QString::number(runden), auftrag});
        arbeiter.push_back(std::move(p));
    }
    for (auto& p : arbeiter) {
        ASSERT_TRUE(p->waitForFinished(240000)) << "a workstation did not finish";
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    const int gebucht = runden * int(auftraege.size());
    EXPECT_EQ(bestand(6.0), 1000 - gebucht);
    EXPECT_EQ(restBestand(7), 1000 - gebucht);
    for (const QString& auftrag : auftraege)
        EXPECT_EQ(wert(QStringLiteral("SELECT COUNT(*) FROM \"Rest\" WHERE \"Usprung\" = ?"), {auftrag}).toInt(),
                  runden)
            << auftrag.toStdString();
    EXPECT_EQ(wert(QStringLiteral("SELECT MAX(\"ID\") FROM \"Rest\"")).toInt(), 7 + gebucht);
}

// Another workstation in its own thread: it runs its statements in an open
// transaction, and commits only once this workstation waits for one of its
// locks (PostgreSQL reports the wait) or this one is done.
class AndererArbeitsplatz {
public:
    AndererArbeitsplatz(const dbtest::TestDatenbank& db, QStringList statements)
    {
        std::promise<void> gesperrt;
        m_gesperrt = gesperrt.get_future();
        m_thread = std::thread([this, &db, statements, gesperrt = std::move(gesperrt)]() mutable {
            try {
                auto c = db.verbinden();
                c->StartTransaction();
                for (const QString& s : statements)
                    c->Ausfuehren(s);
                gesperrt.set_value();
                auto beobachter = db.verbinden();
                while (!m_fertig) {
                    QSqlQuery q = beobachter->Ausfuehren(QStringLiteral(
                        "SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                        "AND datname = current_database()"));
                    if (q.next() && q.value(0).toInt() > 0)
                        break;
                }
                c->Commit();
            } catch (...) {
                try {
                    gesperrt.set_exception(std::current_exception());
                } catch (const std::future_error&) {
                }
            }
        });
    }
    ~AndererArbeitsplatz()
    {
        m_fertig = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Waits until the other workstation holds its locks.
    void bereit() { m_gesperrt.get(); }

private:
    std::atomic<bool> m_fertig{false};
    std::future<void> m_gesperrt;
    std::thread m_thread;
};

class BuchungGleichzeitigTest : public BuchungTest {};

TEST_P(BuchungGleichzeitigTest, APostingWaitsForTheOtherWorkstationAndKeepsItsChange)
{
    sql(QStringLiteral("UPDATE \"Laengen\" SET \"Bestand\" = 10 WHERE \"Laenge\" = 6"));
    {
        AndererArbeitsplatz b(*m_db, {QStringLiteral("UPDATE \"Laengen\" SET \"Bestand\" = \"Bestand\" - 3 "
                                                     "WHERE \"Laenge\" = 6")});
        b.bereit();
        MaterialVerbuchen(QStringLiteral("KVH0612"), 2, 6000);
    }
    EXPECT_EQ(bestand(6.0), 5);

    {
        AndererArbeitsplatz b(*m_db, {QStringLiteral("UPDATE \"Rest\" SET \"ID\" = \"ID\" "
                                                     "WHERE \"ID\" = (SELECT MAX(\"ID\") FROM \"Rest\")"),
                                      QStringLiteral("INSERT INTO \"Rest\" (\"ID\", \"Restmaterial\", \"Laenge\", "
                                                     "\"Bestand\", \"Usprung\") VALUES (8, 'KVH0612', 100, 1, 'B.KVH')")});
        b.bereit();
        EXPECT_EQ(RestAnlegen(1, QStringLiteral("KVH0612"), QStringLiteral("A"), 6000, 300, QStringLiteral("A.KVH")), 9);
    }
    EXPECT_EQ(reste(), (QStringList{"7/KVH0612/4200/2/fremd.KVH//R-ART", "8/KVH0612/100/1/B.KVH//",
                                    "9/KVH0612/300/1/A.KVH//A"}));
    EXPECT_TRUE(m_dialoge->requests().isEmpty());
}

std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    return dbtest::backendName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Backends, BuchungTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);
// Row locks that make another connection wait are seen on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Backends, BuchungGleichzeitigTest, ::testing::Values(Backend::PostgreSQL), backendName);

} // namespace
