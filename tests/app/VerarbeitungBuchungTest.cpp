#include "app/VerarbeitungBuchung.h"

#include "support/DbTestServer.h"
#include "support/QtMeldungen.h"
#include "Allgemeines/MyGridModel.h"
#include "Allgemeines/ZTableModel.h"
#include "app/AuftragDokument.h"
#include "app/AuftragImport.h"
#include "app/AuftragText.h"
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/Hauptfenster.h"
#include "app/VerarbeitungOptimierung.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/Interaction.h"
#include "platform/Win1252.h"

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
    QByteArray auftragsdatei(const QString& name = QString()) const
    {
        QFile f(name.isEmpty() ? Globals().AuftragsDatei : name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    TAuftragDokument& auftrag() { return *Globals().Auftrag; }
    // The order file as saved.
    TAuftragInhalt gespeichert(const QString& name = QString()) const
    {
        TAuftragInhalt inhalt;
        AuftragInhaltAusText(platform::fromWin1252(auftragsdatei(name)), inhalt, false);
        return inhalt;
    }
    // One order row "menge|laenge|material" in the grid.
    void auftragsZeile(const QString& menge, const QString& laenge, const QString& material)
    {
        TMyGridModel& g = auftrag().Grid();
        const int row = g.Rows() + 1;
        g.SetRows(row);
        g.SetCellText(spMenge, row, menge);
        g.SetCellText(spLaenge, row, laenge);
        g.SetCellText(spMaterial, row, material);
    }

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

    // The order is posted and saved with the flag and the remnant IDs
    // (the flag is not cleared first: a posting that does not happen
    // leaves it as it was).
    EXPECT_TRUE(auftrag().BestandGebucht);
    EXPECT_EQ(m_angezeigt, QList<bool>{true});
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
        // A posting that does not happen changes nothing: a second posting
        // of a posted order used to clear the flag while the stock stayed
        // posted. A reversal attempt leaves the order posted.
        auftrag().BestandGebucht = true;
        m_dialoge->pushButton(f.antwort);

        EXPECT_FALSE(f.zurueck ? BestandZurueckbuchen() : BestandVerbuchen());
        EXPECT_EQ(texte(), f.meldung ? QStringList{QString::fromUtf8(f.meldung)} : QStringList{});
        EXPECT_TRUE(auftrag().BestandGebucht);
        EXPECT_EQ(m_angezeigt, f.zurueck ? QList<bool>{true} : QList<bool>{});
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
        EXPECT_TRUE(r.text.endsWith(QStringLiteral("Der Lagerbestand wurde nicht verändert.")));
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
    EXPECT_TRUE(m_dialoge->requests().at(1).text.startsWith(QStringLiteral("Fehler beim Zurückbuchen:\r\n")));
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

// A reversal used to delete the remnants of every order with the same file
// name, in any folder ("Usprung" holds the bare name): it deletes those its
// own posting created, by the IDs the plans keep.
TEST_P(BuchungTest, AReversalRemovesOnlyTheRemnantsItsPostingCreated)
{
    for (const char* ordner : {"a", "b"})
        ASSERT_TRUE(QDir(m_db->home()).mkpath(QString::fromLatin1(ordner)));
    const QString a = m_db->home() + QStringLiteral("/a/Auftrag.KVH");
    const QString b = m_db->home() + QStringLiteral("/b/Auftrag.KVH");
    const auto buchen = [&](const QString& datei, double rest) {
        Globals().AuftragsDatei = datei;
        Globals().OptimierungsErgebnisse = {plan("KVH0612", 6000, 1, 0, rest)};
        m_dialoge->pushButton(platform::mrOk);
        EXPECT_TRUE(BestandVerbuchen());
        return Globals().OptimierungsErgebnisse;
    };
    const TOptimierungsErgebnisse plaeneA = buchen(a, 500);
    buchen(b, 700);
    ASSERT_EQ(reste(), (QStringList{"7/KVH0612/4200/2/fremd.KVH//R-ART", "8/KVH0612/500/1/Auftrag.KVH//A6",
                                    "9/KVH0612/700/1/Auftrag.KVH//A6"}));

    Globals().AuftragsDatei = a;
    Globals().OptimierungsErgebnisse = plaeneA;
    m_dialoge->pushButton(platform::mrOk);
    ASSERT_TRUE(BestandZurueckbuchen());
    EXPECT_EQ(reste(), (QStringList{"7/KVH0612/4200/2/fremd.KVH//R-ART", "9/KVH0612/700/1/Auftrag.KVH//A6"}));
    EXPECT_EQ(bestand(6.0), 2);

    // The ID of a remnant taken out by hand, given again by a posting of
    // an order of the same name, names another remnant now: it stays.
    Globals().AuftragsDatei = a;
    Globals().OptimierungsErgebnisse = {plan("KVH0612", 6000, 1, 0, 300)};
    m_dialoge->pushButton(platform::mrOk);
    ASSERT_TRUE(BestandVerbuchen());
    const TOptimierungsErgebnisse wieder = Globals().OptimierungsErgebnisse;
    ASSERT_EQ(wieder.front().Teile.back().RestID, 10);
    sql(QStringLiteral("DELETE FROM \"Rest\" WHERE \"ID\" = 10"));
    rest(10, QStringLiteral("KVH0612"), 1200, 1, QStringLiteral("Auftrag.KVH"));
    m_dialoge->pushButton(platform::mrOk);
    ASSERT_TRUE(BestandZurueckbuchen());
    EXPECT_EQ(reste(), (QStringList{"7/KVH0612/4200/2/fremd.KVH//R-ART", "9/KVH0612/700/1/Auftrag.KVH//A6",
                                    "10/KVH0612/1200/1/Auftrag.KVH//"}));
}

// A renamed material takes its remnants along. An order posted before the
// rename still names the old material: its reversal gives back the
// remnant it used (by its ID), finds neither the old material's lengths
// (said) nor its new remnants under the old name, and deletes no remnant,
// not even one of a new material of the old name.
TEST_P(BuchungTest, AReversalAfterAMaterialRenameDeletesNoOtherRemnant)
{
    Globals().OptimierungsErgebnisse = {plan("KVH0612", 6000, 1, 0, 250), plan("KVH0612", 4200, 1, 7)};
    m_dialoge->pushButton(platform::mrOk);
    ASSERT_TRUE(BestandVerbuchen());
    ASSERT_EQ(reste(), (QStringList{"7/KVH0612/4200/1/fremd.KVH//R-ART", "8/KVH0612/250/1/Auftrag 17.KVH//A6"}));

    TZTableModel modell(DataModule1().Material, {0});
    ASSERT_TRUE(modell.Aktualisieren());
    ASSERT_TRUE(modell.setData(modell.index(0, 0), QStringLiteral("KVH0612N")));
    EXPECT_EQ(reste(), (QStringList{"7/KVH0612N/4200/1/fremd.KVH//R-ART", "8/KVH0612N/250/1/Auftrag 17.KVH//A6"}));
    // A new material of the old name with a remnant like the order's.
    sql(QStringLiteral("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\") VALUES (?)"), {QStringLiteral("KVH0612")});
    rest(9, QStringLiteral("KVH0612"), 250, 1, QStringLiteral("Auftrag 17.KVH"));

    m_dialoge->clear();
    m_dialoge->pushButton(platform::mrOk);
    ASSERT_TRUE(BestandZurueckbuchen());
    EXPECT_EQ(texte(), (QStringList{kFrageZurueck, QStringLiteral("Fehler beim Verbuchen von KVH0612\r\n"
                                                                  "Länge 6 nicht gefunden")}));
    EXPECT_EQ(reste(), (QStringList{"7/KVH0612N/4200/2/fremd.KVH//R-ART", "8/KVH0612N/250/1/Auftrag 17.KVH//A6",
                                    "9/KVH0612/250/1/Auftrag 17.KVH//"}));
    EXPECT_EQ(bestand(6.0), 2);
    EXPECT_FALSE(auftrag().BestandGebucht);
}

// Accepting the reversal that an edit offers used to save the edited rows
// with the plans of the old ones: reopened, the order showed "Optimiert"
// and its documents counted pieces that were not there.
TEST_P(BuchungTest, AReversalOfferedByAnEditSavesTheEditedRowsWithoutTheOldPlans)
{
    auftragsZeile(QStringLiteral("1"), QStringLiteral("1,000"), QStringLiteral("KVH0612"));
    Globals().OptimierungsErgebnisse = {plan("KVH0612", 6000, 1, 0, 500)};
    auftrag().StatusOptimiert = true;
    m_dialoge->pushButton(platform::mrOk);
    ASSERT_TRUE(BestandVerbuchen());
    ASSERT_EQ(gespeichert().Plaene.size(), 1u);

    auftrag().Grid().SetCellText(spMenge, 1, QStringLiteral("2"));
    TAenderungsHooks hooks([](const std::function<void()>& vorDemSpeichern) {
        return BestandZurueckbuchen(vorDemSpeichern);
    });
    m_dialoge->clear();
    m_dialoge->pushButton(platform::mrOk);
    AuftragGeaendert(auftrag(), hooks);
    EXPECT_EQ(texte(), QStringList{kFrageZurueck});
    EXPECT_EQ(bestand(6.0), 3);
    EXPECT_EQ(reste().size(), 1);
    EXPECT_FALSE(auftrag().BestandGebucht);
    EXPECT_TRUE(Globals().OptimierungsErgebnisse.empty());
    const TAuftragInhalt datei = gespeichert();
    ASSERT_EQ(datei.Zeilen.size(), 1u);
    EXPECT_EQ(datei.Zeilen.front()[0], QStringLiteral("2"));
    EXPECT_TRUE(datei.Plaene.empty());
    EXPECT_FALSE(datei.BestandGebucht);
}

// A posting or reversal committed in a command stays when the command
// fails afterwards: the boundary used to put the posted flag back, and the
// next edit reversed a second time.
TEST_P(BuchungTest, ACommittedPostingOrReversalOutlivesAFailingCommand)
{
    Globals().OptimierungsErgebnisse = {plan("KVH0612", 6000, 1, 0, 500)};
    const auto fehler = [] { throw EDatabaseError(QStringLiteral("Die Tabelle \"KVHBSH\" wurde nicht gefunden.")); };

    m_dialoge->pushButton(platform::mrOk);
    EXPECT_FALSE(BefehlAusfuehren(&auftrag(), [&] {
        BestandVerbuchen();
        fehler();
    }));
    EXPECT_EQ(bestand(6.0), 2);
    EXPECT_TRUE(auftrag().BestandGebucht);
    // The plans keep the new remnant's ID: the reversal needs it.
    ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);
    EXPECT_EQ(Globals().OptimierungsErgebnisse.front().Teile.back().RestID, 8);

    m_dialoge->pushButton(platform::mrOk);
    EXPECT_FALSE(BefehlAusfuehren(&auftrag(), [&] {
        BestandZurueckbuchen();
        fehler();
    }));
    EXPECT_EQ(bestand(6.0), 3);
    EXPECT_EQ(reste().size(), 1);
    EXPECT_FALSE(auftrag().BestandGebucht);
    EXPECT_EQ(Globals().OptimierungsErgebnisse.size(), 1u);

    // The next edit finds nothing to reverse.
    m_dialoge->clear();
    m_dialoge->pushButton(platform::mrOk);
    EXPECT_TRUE(BuchungAufheben(auftrag(), [] { return BestandZurueckbuchen(); }));
    EXPECT_TRUE(m_dialoge->requests().isEmpty());
    EXPECT_EQ(bestand(6.0), 3);
}

// Rows added by an import to a posted order: the reversal used to be asked
// after the plans were dropped and the order renamed, and failed for want
// of plans. It is asked first now.
TEST_P(BuchungTest, AnImportAddedToAPostedOrderAsksForTheReversalFirst)
{
    const QString web = m_db->home() + QStringLiteral("/Nachtrag.WEB");
    QFile f(web);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Hinweis=Nachtrag\r\nAnzahl_1=3\r\nLaenge_1=2.5\r\nMaterial_1=KVH0612\r\n");
    f.close();
    const QString datei = Globals().AuftragsDatei;
    auftragsZeile(QStringLiteral("1"), QStringLiteral("1,000"), QStringLiteral("KVH0612"));
    auftrag().Hinweis = QStringLiteral("Erste Lieferung");
    Globals().OptimierungsErgebnisse = {plan("KVH0612", 6000, 1, 0, 500)};
    auftrag().StatusOptimiert = true;
    m_dialoge->pushButton(platform::mrOk);
    ASSERT_TRUE(BestandVerbuchen());
    const TOptimierungsErgebnisse plaene = Globals().OptimierungsErgebnisse;
    QString vorher;
    auftrag().AuftragZuText(vorher, true);

    TImportData data;
    data.Datei = web;
    data.Typ = itWEB;
    data.Hinzufuegen = true;
    TAenderungsHooks hooks([](const std::function<void()>& vorDemSpeichern) {
        return BestandZurueckbuchen(vorDemSpeichern);
    });
    const auto importieren = [&] {
        return AuftragImportieren(
            auftrag(), data, TImportUmgebung{}, [&] { AuftragGeaendert(auftrag(), hooks); },
            [&] { return BuchungAufheben(auftrag(), [] { return BestandZurueckbuchen(); }); });
    };

    // Declined: the order is as it was.
    m_dialoge->clear();
    m_dialoge->pushButton(platform::mrCancel);
    EXPECT_FALSE(importieren());
    ASSERT_EQ(m_dialoge->requests().size(), 2);
    EXPECT_EQ(m_dialoge->requests().front().text, kFrageZurueck);
    QString nachher;
    auftrag().AuftragZuText(nachher, true);
    EXPECT_EQ(nachher, vorher);
    EXPECT_EQ(Globals().OptimierungsErgebnisse, plaene);
    EXPECT_EQ(Globals().AuftragsDatei, datei);
    EXPECT_TRUE(auftrag().BestandGebucht);
    EXPECT_TRUE(auftrag().StatusOptimiert);
    EXPECT_EQ(bestand(6.0), 2);

    // Accepted: the reversal runs on the order as it was, then the import.
    m_dialoge->clear();
    m_dialoge->pushButton(platform::mrOk);
    EXPECT_TRUE(importieren());
    EXPECT_EQ(texte(), QStringList{kFrageZurueck});
    EXPECT_EQ(bestand(6.0), 3);
    EXPECT_EQ(reste(), QStringList{"7/KVH0612/4200/2/fremd.KVH//R-ART"});
    // The reversal saved the order as it was, under its own name.
    const TAuftragInhalt alt = gespeichert(datei);
    EXPECT_FALSE(alt.BestandGebucht);
    EXPECT_EQ(alt.Hinweis, QStringLiteral("Erste Lieferung"));
    EXPECT_EQ(alt.Plaene.size(), 1u);
    EXPECT_EQ(alt.Zeilen.size(), 1u);
    EXPECT_EQ(auftrag().Hinweis, QStringLiteral("Nachtrag"));
    EXPECT_EQ(auftrag().Grid().Rows(), 2);
    EXPECT_EQ(auftrag().Grid().GetCellText(spMenge, 2), QStringLiteral("3"));
    EXPECT_TRUE(Globals().OptimierungsErgebnisse.empty());
    EXPECT_FALSE(auftrag().BestandGebucht);
}

// Under "Ohne Lagerbestand" a posted order cannot be reversed: "Optimieren"
// used to run its dialogs and then stop without a word, and the edit
// message pointed to a reversal that could never happen.
TEST_P(BuchungTest, APostedOrderWithoutStockKeepingSaysWhyBeforeAnyDialog)
{
    auftragsZeile(QStringLiteral("1"), QStringLiteral("1,000"), QStringLiteral("KVH0612"));
    const TOptimierungsErgebnisse plaene{plan("KVH0612", 6000, 1, 0, 500)};
    Globals().OptimierungsErgebnisse = plaene;
    auftrag().BestandGebucht = true;
    Einstellungen().SetState(QStringLiteral("Nachbestellen"), 2);
    int dialoge = 0;
    TOptimierenHooks hooks;
    hooks.SpeichernUnter = [&] { return ++dialoge, true; };
    hooks.Laengenauswahl = [&](const QString&, TLieferantenStammdaten&, const QStringList&) { return ++dialoge, 1; };
    hooks.OptFormAusfuehren = [&] { return ++dialoge, true; };
    int zurueck = 0;
    const struct {
        const char* fall;
        std::function<bool()> befehl;
    } faelle[] = {
        {"Optimieren", [&] { return Optimieren(hooks); }},
        {"Bearbeiten", [&] { return BuchungAufheben(auftrag(), [&] { return ++zurueck, BestandZurueckbuchen(); }); }},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        m_dialoge->clear();
        EXPECT_FALSE(f.befehl());
        EXPECT_EQ(texte(), QStringList{QStringLiteral(
                               "Der Bestand dieses Auftrags ist gebucht, die Einstellungen führen aber keinen "
                               "Lagerbestand (\"Ohne Lagerbestand\"): die Buchung kann nicht zurückgebucht werden, "
                               "und der Auftrag lässt sich weder ändern noch neu optimieren. Mit \"Speichern unter\" "
                               "wird er als neuer, nicht gebuchter Auftrag gespeichert.")});
        EXPECT_EQ(dialoge, 0);
        EXPECT_EQ(zurueck, 0);
        EXPECT_TRUE(auftrag().BestandGebucht);
        EXPECT_EQ(Globals().OptimierungsErgebnisse, plaene);
    }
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
// locks (PostgreSQL reports the wait) or this one is done. The statements
// of nachDemWarten run once the wait is seen, before the commit.
class AndererArbeitsplatz {
public:
    AndererArbeitsplatz(const dbtest::TestDatenbank& db, QStringList statements, QStringList nachDemWarten = {})
    {
        std::promise<void> gesperrt;
        m_gesperrt = gesperrt.get_future();
        m_thread = std::thread([this, &db, statements, nachDemWarten, gesperrt = std::move(gesperrt)]() mutable {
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
                    if (q.next() && q.value(0).toInt() > 0) {
                        for (const QString& s : nachDemWarten)
                            c->Ausfuehren(s);
                        break;
                    }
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

// A length renamed (or deleted) by another workstation while a posting
// waited for its row: the posting went on with the stock it had read
// before, wrote it nowhere and said nothing.
TEST_P(BuchungGleichzeitigTest, ALengthGoneWhileThePostingWaitedIsReported)
{
    {
        AndererArbeitsplatz b(*m_db, {QStringLiteral("UPDATE \"Laengen\" SET \"KVHSUCHBEGRIFF\" = 'KVH0612N' "
                                                     "WHERE \"Laenge\" = 6")});
        b.bereit();
        MaterialVerbuchen(QStringLiteral("KVH0612"), 2, 6000);
    }
    EXPECT_EQ(texte(), QStringList{QStringLiteral("Fehler beim Verbuchen von KVH0612\r\nLänge 6 nicht gefunden")});
    EXPECT_EQ(bestand(6.0), 3);
}

using testutil::QtMeldungen;

// Two postings that take the same lengths in opposite order wait for each
// other; the server gives one of them up. It used to fail with the
// server's English text (and "Unable to free statement" on standard
// error); it is run again and goes through.
TEST_P(BuchungGleichzeitigTest, APostingCaughtInADeadlockIsRunAgain)
{
    sql(QStringLiteral("UPDATE \"Laengen\" SET \"Bestand\" = 10"));
    Globals().OptimierungsErgebnisse = {plan("KVH0612", 6000, 1), plan("KVH0612", 12000, 1)};
    // This workstation is the one the server gives up.
    DataModule1().Connection.Ausfuehren(QStringLiteral("SET deadlock_timeout = '300ms'"));
    const QtMeldungen meldungen;
    {
        AndererArbeitsplatz b(*m_db,
                              {QStringLiteral("SET deadlock_timeout = '60s'"),
                               QStringLiteral("UPDATE \"Laengen\" SET \"Bestand\" = \"Bestand\" - 1 WHERE \"Laenge\" = 12")},
                              {QStringLiteral("UPDATE \"Laengen\" SET \"Bestand\" = \"Bestand\" - 1 WHERE \"Laenge\" = 6")});
        b.bereit();
        m_dialoge->pushButton(platform::mrOk);
        EXPECT_TRUE(BestandVerbuchen());
    }
    EXPECT_EQ(texte(), QStringList{kFrageVerbuchen});
    EXPECT_EQ(bestand(6.0), 8);
    EXPECT_EQ(bestand(12.0), 8);
    EXPECT_TRUE(auftrag().BestandGebucht);
    EXPECT_EQ(meldungen.liste(), QStringList());
}

// A posting the server gives up every time is reported, in German, after a
// few runs: nothing was posted, try again.
TEST_P(BuchungGleichzeitigTest, APostingThatKeepsMeetingConflictsIsReportedInGerman)
{
    sql(QStringLiteral("CREATE SEQUENCE versuche"));
    sql(QStringLiteral("CREATE FUNCTION konflikt() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                       "PERFORM nextval('versuche'); RAISE EXCEPTION 'could not serialize access' "
                       "USING ERRCODE = 'serialization_failure'; END $$"));
    sql(QStringLiteral("CREATE TRIGGER konflikt BEFORE UPDATE ON \"Laengen\" FOR EACH ROW EXECUTE FUNCTION konflikt()"));
    const TOptimierungsErgebnisse plaene{plan("KVH0612", 6000, 2, 0, 500)};
    Globals().OptimierungsErgebnisse = plaene;
    const QtMeldungen meldungen;
    m_dialoge->pushButton(platform::mrOk);
    EXPECT_FALSE(BestandVerbuchen());
    EXPECT_EQ(texte(), (QStringList{kFrageVerbuchen,
                                    QStringLiteral("Fehler beim Verbuchen:\r\nEine andere Buchung hat zur selben Zeit "
                                                   "denselben Bestand geändert.\r\nDer Lagerbestand wurde nicht "
                                                   "verändert.\r\nBitte noch einmal versuchen.")}));
    EXPECT_EQ(wert(QStringLiteral("SELECT last_value FROM versuche")).toInt(), 5);
    EXPECT_EQ(bestand(6.0), 3);
    EXPECT_EQ(reste().size(), 1);
    EXPECT_EQ(Globals().OptimierungsErgebnisse, plaene);
    EXPECT_FALSE(auftrag().BestandGebucht);
    EXPECT_FALSE(QFile::exists(Globals().AuftragsDatei));
    EXPECT_EQ(meldungen.liste(), QStringList());
}

std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    return dbtest::backendName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Backends, BuchungTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);
// Row locks that make another connection wait are seen on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Backends, BuchungGleichzeitigTest, ::testing::Values(Backend::PostgreSQL), backendName);

} // namespace
