/*
 * Runs the stock posting BestandVerbuchen against a PostgreSQL server that the fixture owns and
 * restarts, stops and starts between postings. SetUp creates a database from the schema folder,
 * seeds one material KVH0612 with a length row holding stock 9, opens the master data and installs
 * a scripted dialog interaction. verbuchen queues one OK answer for the confirmation question and
 * posts one plan. bestand and texte read back the stock and the dialog texts after each step.
 * TearDown restores the interaction, working directory, settings and globals.
 */
#include "app/VerarbeitungBuchung.h"

#include "support/DbTestServer.h"
#include "app/AuftragDokument.h"
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/Interaction.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds one optimisation result for KVH0612 with a 6000 bar length and one part. Anzahl is what
// the test sees leave the seeded Laengen row: stock 9 minus 2 gives 7, and later minus 3 gives 4.
TOptimierungsErgebnis plan(int anzahl)
{
    TOptimierungsErgebnis e;
    e.Anzahl = anzahl;
    e.Daten.Material = QStringLiteral("KVH0612");
    e.Daten.Stangenlaenge = 6000;
    e.Teile.push_back({1, 0, 1000});
    return e;
}

// Postings of the program across a real restart of its PostgreSQL server,
// as an administrator makes one (a server of the test's own: the run's
// shared one stays up). Every posting after a restart used to fail with
// the server's English text ("server closed the connection unexpectedly")
// until the program was started again.
class DatenbankNeustart : public ::testing::Test {
protected:
    // The scripted interaction is installed before anything else, so that no step of the setup can
    // open a real dialog.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        auto d = std::make_unique<platform::ScriptedInteraction>();
        // Only the raw pointer is kept while the interaction owns the object. It stays valid until
        // TearDown puts the previous interaction back.
        m_dialoge = d.get();
        m_alteInteraktion = platform::setInteraction(std::move(d));
        m_altesVerzeichnis = QDir::currentPath();
        // With these states, a successful posting asks only the confirmation question: the test
        // expects texte() to hold just kFrage.
        Einstellungen().SetState(QStringLiteral("Nachbestellen"), 1);
        Einstellungen().SetState(QStringLiteral("LagerortAbfragen"), 0);

        Globals().Datenbank = m_server.datenbankAnlegen(schemaOrdner());
        Globals().HomeVerzeichnis = m_home.path() + QLatin1Char('/');
        Globals().Auftrag = std::make_shared<TAuftragDokument>();
        Globals().AuftragsDatei = m_home.filePath(QStringLiteral("Auftrag 5.KVH"));
        // The test's own connection uses the same connection string as the program, so bestand()
        // reads the stock that the posting wrote.
        m_conn.Database = Globals().Datenbank;
        m_conn.Connect();
        m_conn.Ausfuehren(QStringLiteral("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\") VALUES ('KVH0612')"));
        m_conn.Ausfuehren(
            QStringLiteral("INSERT INTO \"Laengen\" (\"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\") VALUES ('KVH0612', 6, 9)"));
        // Without master data no posting can run, so a failure here ends the test before its body.
        ASSERT_TRUE(StammdatenOeffnen());
    }
    void TearDown() override
    {
        // Nachbestellen goes back to 2, which is its value on a fresh form, before the globals are
        // reset.
        DataModule1Freigeben();
        Einstellungen().SetState(QStringLiteral("Nachbestellen"), 2);
        platform::setInteraction(std::move(m_alteInteraktion));
        QDir::setCurrent(m_altesVerzeichnis);
        ResetGlobals();
    }
    // Each call sets BestandGebucht to false so that the order can be posted again. It clears the
    // recorded dialogs and answers the one question with OK. It returns what BestandVerbuchen
    // returns.
    bool verbuchen(int anzahl)
    {
        Globals().OptimierungsErgebnisse = {plan(anzahl)};
        Globals().Auftrag->BestandGebucht = false;
        m_dialoge->clear();
        m_dialoge->pushButton(platform::mrOk);
        return BestandVerbuchen();
    }
    int bestand()
    {
        QSqlQuery q = m_conn.Ausfuehren(QStringLiteral("SELECT \"Bestand\" FROM \"Laengen\""));
        // -1 marks the case where no row could be read, which differs from any real stock.
        return q.next() ? q.value(0).toInt() : -1;
    }
    QStringList texte() const
    {
        QStringList t;
        for (const platform::DialogRequest& r : m_dialoge->requests())
            t << r.text;
        return t;
    }

    dbtest::EigenerServer m_server;
    QTemporaryDir m_home;
    platform::ScriptedInteraction* m_dialoge = nullptr;
    std::unique_ptr<platform::Interaction> m_alteInteraktion;
    QString m_altesVerzeichnis;
    TZConnection m_conn;
};

// The confirmation question, compared as the whole text of the first dialog.
const QString kFrage = QStringLiteral("Soll der Lagerbestand verbucht werden");

// Traced stock: 9 falls to 7 after the first restart. The posting on the stopped server fails and
// leaves 7. After the start, 7 falls to 4, which shows that the failed attempt took nothing.
TEST_F(DatenbankNeustart, APostingAfterARestartGoesThroughAndAStoppedServerIsSaidInGerman)
{
    m_server.neuStarten();
    EXPECT_TRUE(verbuchen(2));
    // Only the question appears, so the restart itself raised no error dialog.
    EXPECT_EQ(texte(), QStringList{kFrage});
    EXPECT_EQ(bestand(), 7);
    EXPECT_TRUE(Globals().Auftrag->BestandGebucht);

    // The master-data tables are read again on the new connection.
    m_server.neuStarten();
    EXPECT_NO_THROW(DataModule1().Reste.Refresh());

    m_server.anhalten();
    EXPECT_FALSE(verbuchen(3));
    // The first text is the question again and the second is the error, because verbuchen cleared
    // the earlier texts.
    ASSERT_EQ(texte().size(), 2);
    const QString meldung = texte().at(1);
    EXPECT_TRUE(meldung.startsWith(QStringLiteral("Fehler beim Verbuchen:\r\nDie Verbindung zur Datenbank ist "
                                                  "unterbrochen. Sie kann nicht wiederhergestellt werden.\r\n")))
        << meldung.toStdString();
    EXPECT_TRUE(meldung.endsWith(QStringLiteral("\r\nDer Lagerbestand wurde nicht verändert."))) << meldung.toStdString();
    // The failed posting must leave the order marked as not posted, so it can be posted again once
    // the server is back.
    EXPECT_FALSE(Globals().Auftrag->BestandGebucht);

    m_server.starten();
    EXPECT_TRUE(verbuchen(3));
    EXPECT_EQ(bestand(), 4);
}

} // namespace
