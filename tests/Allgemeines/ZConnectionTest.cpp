#include "Allgemeines/ZConnection.h"

#include "support/DbTestServer.h"
#include "support/QtMeldungen.h"

#include <QSqlQuery>

#include <gtest/gtest.h>


using dbtest::Backend;

namespace {

using testutil::QtMeldungen;

int zahl(TZConnection& c, const QString& sql)
{
    QSqlQuery q = c.Ausfuehren(sql);
    return q.next() ? q.value(0).toInt() : -1;
}

// The error of the steps, with what the test needs of it.
struct Fehler {
    bool geworfen = false;
    QString text;
    TDbFehlerArt art = TDbFehlerArt::Sonstiges;
};

Fehler fehlerVon(const std::function<void()>& schritte)
{
    Fehler f;
    try {
        schritte();
    } catch (const EDatabaseError& e) {
        f.geworfen = true;
        f.text = e.Message();
        f.art = e.Art();
    }
    return f;
}

QString ersteZeile(const QString& text)
{
    return text.section(QStringLiteral("\r\n"), 0, 0);
}

class VerbindungTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        m_db = std::make_unique<dbtest::TestDatenbank>(GetParam(), schemaOrdner());
        m_c = m_db->verbinden();
        m_c->Ausfuehren(QStringLiteral("INSERT INTO \"Rest\" (\"ID\", \"Restmaterial\", \"Bestand\") VALUES (1, 'KVH', 5)"));
    }
    std::unique_ptr<dbtest::TestDatenbank> m_db;
    std::unique_ptr<TZConnection> m_c;
};

// Conflicts and lost sessions: SQLite has neither.
using PgVerbindungTest = VerbindungTest;

// What the database refuses is said in German; the server's own (English)
// text follows only as its detail. It used to be the server's text alone.
TEST_P(VerbindungTest, ErrorsSayInGermanWhatWentWrong)
{
    const bool pg = GetParam() == Backend::PostgreSQL;
    const struct {
        const char* sql;
        QString zeile;
    } faelle[] = {
        {"INSERT INTO \"Rest\" (\"ID\") VALUES (1)",
         QStringLiteral("Datenbankfehler: Ein Datensatz mit diesem Schlüssel ist schon vorhanden.")},
        {"INSERT INTO \"Laengen\" (\"KVHSUCHBEGRIFF\") VALUES ('KVH')",
         QStringLiteral("Datenbankfehler: Ein Feld, das einen Wert braucht, ist leer.")},
        {"SELECT * FROM \"Fehlt\"", pg ? QStringLiteral("Datenbankfehler: Eine Tabelle fehlt in der Datenbank.")
                                       : QStringLiteral("Datenbankfehler: Die Anweisung an die Datenbank ist fehlerhaft.")},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.sql);
        const Fehler e = fehlerVon([&] { InTransaktion(*m_c, [&] { m_c->Ausfuehren(QString::fromUtf8(f.sql)); }); });
        ASSERT_TRUE(e.geworfen);
        EXPECT_EQ(ersteZeile(e.text), f.zeile);
        EXPECT_TRUE(e.text.section(QStringLiteral("\r\n"), 1).startsWith(QStringLiteral("Meldung der Datenbank: ")))
            << e.text.toStdString();
        EXPECT_EQ(e.art, TDbFehlerArt::Sonstiges);
    }
    EXPECT_EQ(zahl(*m_c, QStringLiteral("SELECT COUNT(*) FROM \"Laengen\"")), 0);
}

// A transaction the server gives up for another one runs again, a few
// times; the last refusal is said in German.
TEST_P(PgVerbindungTest, ATransactionGivenUpByTheServerRunsAgain)
{
    dbtest::konfliktEinrichten(*m_c, QStringLiteral("Rest"), QStringLiteral("n <= 2"), QStringLiteral("40001"));
    const QtMeldungen meldungen;
    int laeufe = 0;
    int zurueck = 0;
    InTransaktion(
        *m_c,
        [&] {
            ++laeufe;
            m_c->Ausfuehren(QStringLiteral("UPDATE \"Rest\" SET \"Bestand\" = \"Bestand\" - 1"));
        },
        [&] { ++zurueck; });
    EXPECT_EQ(laeufe, 3);
    EXPECT_EQ(zurueck, 2);
    EXPECT_EQ(zahl(*m_c, QStringLiteral("SELECT \"Bestand\" FROM \"Rest\"")), 4);

    m_c->Ausfuehren(QStringLiteral("ALTER SEQUENCE versuche RESTART WITH -100 MINVALUE -100"));
    laeufe = 0;
    const Fehler e = fehlerVon([&] {
        InTransaktion(*m_c, [&] {
            ++laeufe;
            m_c->Ausfuehren(QStringLiteral("UPDATE \"Rest\" SET \"Bestand\" = 0"));
        });
    });
    EXPECT_EQ(laeufe, 5);
    EXPECT_EQ(ersteZeile(e.text),
              QStringLiteral("Datenbankfehler: Eine andere Arbeitsstation hat zur selben Zeit dieselben Daten geändert."));
    EXPECT_EQ(e.art, TDbFehlerArt::Konflikt);
    EXPECT_EQ(zahl(*m_c, QStringLiteral("SELECT \"Bestand\" FROM \"Rest\"")), 4);
    EXPECT_EQ(meldungen.liste(), QStringList());
}

// The server ends this session in the middle of a transaction (as a
// restart does): the transaction runs again on a new connection, and its
// change is made once. A session ended by the commit may have been kept:
// that is said, and nothing runs again.
TEST_P(PgVerbindungTest, ASessionEndedByTheServerRunsTheTransactionOnceMore)
{
    m_c->Ausfuehren(QStringLiteral("CREATE SEQUENCE enden"));
    // Ends the session when the sequence reaches n; the wait lets the end
    // come before any result.
    m_c->Ausfuehren(QStringLiteral("CREATE FUNCTION enden(n bigint) RETURNS int LANGUAGE plpgsql AS $$ BEGIN "
                                   "IF nextval('enden') = n THEN PERFORM pg_terminate_backend(pg_backend_pid()); "
                                   "PERFORM pg_sleep(30); END IF; RETURN 7; END $$"));
    const QtMeldungen meldungen;
    int laeufe = 0;
    InTransaktion(*m_c, [&] {
        ++laeufe;
        m_c->Ausfuehren(QStringLiteral("UPDATE \"Rest\" SET \"Bestand\" = \"Bestand\" - 1"));
        // A prepared statement of the lost session is freed without a word.
        m_c->Ausfuehren(QStringLiteral("SELECT enden(?)"), {1});
    });
    EXPECT_EQ(laeufe, 2);
    EXPECT_EQ(zahl(*m_c, QStringLiteral("SELECT \"Bestand\" FROM \"Rest\"")), 4);

    // A read outside a transaction runs again as well.
    EXPECT_EQ(zahl(*m_c, QStringLiteral("SELECT enden(3)")), 7);

    // Ended while it committed: a deferred check ends the session.
    m_c->Ausfuehren(QStringLiteral("CREATE FUNCTION ende() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                   "PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NULL; END $$"));
    m_c->Ausfuehren(QStringLiteral("CREATE CONSTRAINT TRIGGER ende AFTER UPDATE ON \"Rest\" DEFERRABLE INITIALLY "
                                   "DEFERRED FOR EACH ROW EXECUTE FUNCTION ende()"));
    laeufe = 0;
    const Fehler e = fehlerVon([&] {
        InTransaktion(*m_c, [&] {
            ++laeufe;
            m_c->Ausfuehren(QStringLiteral("UPDATE \"Rest\" SET \"Bestand\" = 0"));
        });
    });
    EXPECT_EQ(laeufe, 1);
    EXPECT_EQ(e.art, TDbFehlerArt::Ungewiss);
    EXPECT_EQ(ersteZeile(e.text), QStringLiteral("Die Verbindung zur Datenbank ist unterbrochen. Sie brach beim "
                                                 "Abschließen der Änderungen ab: ob sie gespeichert wurden, ist nicht "
                                                 "sicher."));
    EXPECT_TRUE(m_c->Connected());
    m_c->Ausfuehren(QStringLiteral("DROP TRIGGER ende ON \"Rest\""));
    EXPECT_EQ(zahl(*m_c, QStringLiteral("SELECT \"Bestand\" FROM \"Rest\"")), 4);
    EXPECT_EQ(meldungen.liste(), QStringList());
}

std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    return dbtest::backendName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Backends, VerbindungTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         backendName);
INSTANTIATE_TEST_SUITE_P(Backends, PgVerbindungTest, ::testing::Values(Backend::PostgreSQL), backendName);

// A real restart of the server, as an administrator makes one: the
// program used to keep its dead connection, and every later statement
// failed with the server's English text until it was started again. A
// server that stays down is said in German, and once it is back the next
// statement connects.
TEST(ServerNeustart, TheNextTransactionConnectsAgain)
{
    dbtest::EigenerServer server;
    TZConnection c;
    c.Database = server.datenbankAnlegen(schemaOrdner());
    c.Connect();
    c.Ausfuehren(QStringLiteral("INSERT INTO \"Rest\" (\"ID\", \"Bestand\") VALUES (1, 5)"));
    const QString bestand = QStringLiteral("SELECT \"Bestand\" FROM \"Rest\"");
    const auto buchen = [&] {
        int laeufe = 0;
        InTransaktion(c, [&] {
            ++laeufe;
            c.Ausfuehren(QStringLiteral("UPDATE \"Rest\" SET \"Bestand\" = \"Bestand\" - ?"), {1});
        });
        return laeufe;
    };
    const QtMeldungen meldungen;

    server.neuStarten();
    EXPECT_EQ(buchen(), 1);
    EXPECT_EQ(zahl(c, bestand), 4);
    server.neuStarten();
    EXPECT_EQ(zahl(c, bestand), 4);

    // Restarted while a transaction runs: it runs again, its change once.
    int laeufe = 0;
    InTransaktion(c, [&] {
        if (++laeufe == 1)
            server.neuStarten();
        c.Ausfuehren(QStringLiteral("UPDATE \"Rest\" SET \"Bestand\" = \"Bestand\" - ?"), {1});
    });
    EXPECT_EQ(laeufe, 2);
    EXPECT_EQ(zahl(c, bestand), 3);

    server.anhalten();
    const Fehler e = fehlerVon([&] { buchen(); });
    EXPECT_EQ(e.art, TDbFehlerArt::Verbindung);
    EXPECT_EQ(ersteZeile(e.text),
              QStringLiteral("Die Verbindung zur Datenbank ist unterbrochen. Sie kann nicht wiederhergestellt werden."));
    EXPECT_TRUE(c.Connected());
    const Fehler lesen = fehlerVon([&] { zahl(c, bestand); });
    EXPECT_EQ(ersteZeile(lesen.text), ersteZeile(e.text));

    server.starten();
    EXPECT_EQ(buchen(), 1);
    EXPECT_EQ(zahl(c, bestand), 2);
    EXPECT_EQ(meldungen.liste(), QStringList());
}

} // namespace
