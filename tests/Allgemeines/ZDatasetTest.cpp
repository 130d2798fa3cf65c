/*
 * Tests the database layer in three groups. The first group needs no server: it covers parsing of
 * connection strings with VerbindungsDatenLesen, refusals by TZConnection::Connect, text folding
 * with FoldText and FoldTextAnhaengen, and the fold expressions in the schema files. The second
 * group is the DatenbankTest fixture, run once on SQLite and once on PostgreSQL. It builds a fresh
 * TestDatenbank for each test and covers TZTable filtering, the locate and find helpers, edits,
 * lookups and transactions. The fixture swaps the global interaction for a ScriptedInteraction
 * during each test and clears the global lookup connection so it never outlives m_conn. The third
 * group is OptimistischTest, which adds a second connection as another workstation and checks
 * CheckRecordUnchanged through a BeforePost hook and scripted dialog answers.
 */
#include "Allgemeines/DBErweiterungen.h"
#include "Allgemeines/DBLookup.h"
#include "Allgemeines/OptimisticLock.h"
#include "Allgemeines/ZDataset.h"
#include "support/DbTestServer.h"
#include "platform/Interaction.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using dbtest::Backend;

namespace {

// The answer "button number i" of a dialog with own captions.
platform::DialogResult antwort(int index)
{
    // Only index is set. The tests below push 0 to keep their own change and 1 to discard it,
    // matching the order of DialogRequest::items checked further down.
    platform::DialogResult r;
    r.index = index;
    return r;
}

// ---------------------------------------------------------------------------
// Connection strings and files, no server needed.

TEST(VerbindungsDaten, ReadsTheKindsOfConnectionString)
{
    // A relative Data Source is joined to this directory and backslashes become slashes, so
    // "daten\\stamm.db" gives "/daten/home/daten/stamm.db". An absolute path such as /srv/q.db is
    // kept as it is.
    const QString home = QStringLiteral("/daten/home");
    // An empty expected string or a port of 0 means the connection string does not set that part.
    struct Fall {
        const char* text;
        TDbDialekt dialekt;
        const char* datei;
        const char* server;
        int port;
        const char* datenbank;
        const char* benutzer;
    };
    // The cases cover a Jet provider mapped to SQLite and no provider at all, which also gives
    // SQLite. They also cover lowercase keys with spaces after the separators, and Host and
    // Initial Catalog taking the place of server and database.
    const Fall faelle[] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=ZORBE.mdb;Mode=ReadWrite;Extended", TDbDialekt::SQLite,
         "/daten/home/ZORBE.mdb", "", 0, "", ""},
        {"Data Source=daten\\stamm.db", TDbDialekt::SQLite, "/daten/home/daten/stamm.db", "", 0, "", ""},
        {"Provider=SQLite;Data Source=/srv/q.db", TDbDialekt::SQLite, "/srv/q.db", "", 0, "", ""},
        {"provider=postgresql; server=db.lan; port=5433; database=quorva; user id=werk", TDbDialekt::PostgreSQL, "",
         "db.lan", 5433, "quorva", "werk"},
        {"Provider=PostgreSQL;Host=/run/pg;Initial Catalog=q", TDbDialekt::PostgreSQL, "", "/run/pg", 0, "q", ""},
    };
    // SCOPED_TRACE attaches the connection string to every failing expectation in the loop, so the
    // failing case can be identified.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.text);
        // This test never creates /daten/home, and the expected Datei values are still the joined
        // paths.
        const TVerbindungsDaten d = VerbindungsDatenLesen(QString::fromUtf8(f.text), home);
        EXPECT_EQ(d.Dialekt, f.dialekt);
        EXPECT_EQ(d.Datei, QString::fromUtf8(f.datei));
        EXPECT_EQ(d.Server, QString::fromUtf8(f.server));
        EXPECT_EQ(d.Port, f.port);
        EXPECT_EQ(d.Datenbank, QString::fromUtf8(f.datenbank));
        EXPECT_EQ(d.Benutzer, QString::fromUtf8(f.benutzer));
    }
}

// Every string here must be refused with an EDatabaseError whose German message names the reason
// and never repeats the password value given in the string.
TEST(VerbindungsDaten, RefusesUnusableStringsWithAGermanMessage)
{
    // A password appears under several spellings: as its own key, inside Options (plain, quoted
    // with other options, in mixed case with spaces), as sslpassword, under the file's database
    // password key and as PWD. The last two cases are an unsupported provider and a missing Data
    // Source.
    const struct {
        const char* text;
        const char* meldung;
    } faelle[] = {
        {"Provider=PostgreSQL;Server=x;Password=geheim", "Passwort"},
        {"Provider=PostgreSQL;Server=x;Options=password=geheim", "Passwort"},
        {"Provider=PostgreSQL;Server=x;Options='connect_timeout=5 PassWord = geheim'", "Passwort"},
        {"Provider=PostgreSQL;Server=x;Options=sslpassword=geheim", "Passwort"},
        {"Data Source=x.db;Jet OLEDB:Database Password=geheim", "Passwort"},
        {"Provider=PostgreSQL;Server=x;PWD=geheim", "Passwort"},
        {"Provider=SQLOLEDB;Data Source=x", "wird nicht unterstützt"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Mode=ReadWrite", "Data Source"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.text);
        try {
            VerbindungsDatenLesen(QString::fromUtf8(f.text), QStringLiteral("/h"));
            // This is reached only when no exception was thrown, which counts as a failure.
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(f.meldung))) << e.Message().toStdString();
            // Every password case uses "geheim" as its value, so the check holds for all of them.
            EXPECT_FALSE(e.Message().contains(QStringLiteral("geheim")));
        }
    }
}

// Three files must not be opened: a Jet file, a missing file and a folder. Each refusal must leave
// the connection closed.
TEST(Verbindung, RefusesAJetFileAndNeverCreatesAMissingOne)
{
    QTemporaryDir home;
    QFile jet(home.filePath(QStringLiteral("ALT.mdb")));
    ASSERT_TRUE(jet.open(QIODevice::WriteOnly));
    // Writes a 220-byte file: 20 bytes of header text followed by 200 zero bytes.
    jet.write(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(200, '\0'));
    jet.close();

    TZConnection c;
    c.HomeVerzeichnis = home.path();
    // The Data Source is relative and is resolved against HomeVerzeichnis.
    c.Database = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=ALT.mdb;Mode=ReadWrite");
    try {
        c.Connect();
        ADD_FAILURE() << "a Jet file was opened";
    } catch (const EDatabaseError& e) {
        // The message must name the kind of file and say that it has to be converted
        // ("umgewandelt").
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Access-Datenbank"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("umgewandelt")));
    }
    // A failed Connect must not leave the connection open.
    EXPECT_FALSE(c.Connected());

    c.Database = QStringLiteral("Data Source=FEHLT.mdb");
    // SQLite creates a database file that does not exist when it opens it, so the check below
    // proves that Connect refuses before SQLite is asked to open the file.
    EXPECT_THROW(c.Connect(), EDatabaseError);
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("FEHLT.mdb"))));

    // A folder in the file's place is named as one (Qt said so in English).
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("ORDNER.mdb")));
    c.Database = QStringLiteral("Data Source=ORDNER.mdb");
    try {
        c.Connect();
        ADD_FAILURE() << "a folder was opened";
    } catch (const EDatabaseError& e) {
        const QString ordner = home.filePath(QStringLiteral("ORDNER.mdb"));
        // Both placeholders are %1, so the full folder path appears twice in the message.
        EXPECT_EQ(e.Message(), QStringLiteral("Die Datenbank \"%1\" kann nicht gelesen werden: %1 ist ein Ordner, keine Datei.")
                                   .arg(ordner));
    }
    EXPECT_FALSE(c.Connected());
}

TEST(Verbindung, FindsTheFileIgnoringCase)
{
    QTemporaryDir home;
    QFile f(home.filePath(QStringLiteral("zorbe.MDB")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The string asks for ZORBE.mdb, but the folder only holds zorbe.MDB. The result carries the
    // name as it is stored on disk.
    const TVerbindungsDaten d = VerbindungsDatenLesen(QStringLiteral("Data Source=ZORBE.mdb"), home.path());
    EXPECT_EQ(d.Datei, home.filePath(QStringLiteral("zorbe.MDB")));
}

TEST(FoldText, FoldsAsciiAndUmlauts)
{
    // Folding turns capitals into small letters, including umlauts, and keeps spaces.
    EXPECT_EQ(FoldText(QStringLiteral("ÖLBEHANDELT Äste Über")), QStringLiteral("ölbehandelt äste über"));
    // ß has no single capital, so it stays as it is. Digits and the slash are kept too.
    EXPECT_EQ(FoldText(QStringLiteral("Maß 6/12")), QStringLiteral("maß 6/12"));
}

TEST(FoldText, FoldsEveryCapitalOfWindows1252)
{
    const struct {
        const char* text;
        const char* gefaltet;
    } faelle[] = {
        {"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏ", "àáâãäåæçèéêëìíîï"},
        {"ÐÑÒÓÔÕÖØÙÚÛÜÝÞ", "ðñòóôõöøùúûüýþ"},
        {"ŠŒŽŸ", "šœžÿ"},
        // Signs and letters without a capital stay.
        {"×÷ßµ§°²€", "×÷ßµ§°²€"},
        {"Épicéa ÇA", "épicéa ça"},
    };
    // The text starts with a prefix to prove that FoldTextAnhaengen appends rather than replaces.
    // erwartet grows in step with it, so each check also covers every earlier append.
    QString angehaengt = QStringLiteral("vorher|");
    QString erwartet = angehaengt;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.text);
        EXPECT_EQ(FoldText(QString::fromUtf8(f.text)), QString::fromUtf8(f.gefaltet));
        // Appended to a text, as the sort of a table folds its rows.
        FoldTextAnhaengen(QString::fromUtf8(f.text), angehaengt);
        erwartet += QString::fromUtf8(f.gefaltet);
        EXPECT_EQ(angehaengt, erwartet);
    }
}

TEST(Schema, IndexesUseTheFoldingExpressionOfTheProgram)
{
    // The lookups are served by expression indexes only when the program
    // writes the expression exactly as the schema does.
    const struct {
        TDbDialekt dialekt;
        const char* datei;
    } faelle[] = {{TDbDialekt::PostgreSQL, "/schema-postgresql.sql"}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.datei);
        // The schema folder is the same one the database fixture builds its tables from.
        QFile datei(schemaOrdner() + QString::fromUtf8(f.datei));
        ASSERT_TRUE(datei.open(QIODevice::ReadOnly));
        const QString schema = QString::fromUtf8(datei.readAll());
        for (const char* feld : {"KVHSUCHBEGRIFF", "Suchwort"}) {
            // col is the quoted identifier, for example "Suchwort" including its double quotes.
            const QString col = QStringLiteral("\"%1\"").arg(QString::fromUtf8(feld));
            // The expected text is the folded column, then ", ", then the raw column, closing the
            // index. For Suchwort that is FoldExpr(PostgreSQL, "\"Suchwort\"") + ",
            // \"Suchwort\");".
            EXPECT_TRUE(schema.contains(FoldExpr(f.dialekt, col) + QStringLiteral(", ") + col + QStringLiteral(");")))
                << feld;
        }
        // For Restmaterial and Usprung it is enough that the fold expression appears somewhere in
        // the schema.
        for (const char* feld : {"Restmaterial", "Usprung"})
            EXPECT_TRUE(schema.contains(FoldExpr(f.dialekt, QStringLiteral("\"%1\"").arg(QString::fromUtf8(feld)))))
                << feld;
    }
}

TEST(Schema, SqliteSchemaNeedsNoFunctionOfTheProgram)
{
    // Tools without the program's fold function must be able to build
    // and write the SQLite database.
    QFile datei(schemaOrdner() + QStringLiteral("/schema-sqlite.sql"));
    ASSERT_TRUE(datei.open(QIODevice::ReadOnly));
    const QString schema = QString::fromUtf8(datei.readAll());
    // The column name "x" is passed only so that the call text can be taken apart.
    const QString aufruf = FoldExpr(TDbDialekt::SQLite, QStringLiteral("x"));
    // funktion keeps everything up to and including the first "(". For a result of the form
    // name(x), this gives name(.
    const QString funktion = aufruf.left(aufruf.indexOf(QLatin1Char('(')) + 1);
    for (const QString& zeile : schema.split(QLatin1Char('\n'))) {
        // Comment lines may mention the function. Every other line of the schema must not call it.
        if (!zeile.startsWith(QLatin1String("--"))) {
            EXPECT_FALSE(zeile.contains(funktion)) << zeile.toStdString();
        }
    }
}

// ---------------------------------------------------------------------------
// The same suite on SQLite and PostgreSQL.

class DatenbankTest : public ::testing::TestWithParam<Backend> {
protected:
    // Each test gets its own database for the backend in GetParam() and a connection to it.
    // Dialogs are answered by a ScriptedInteraction, and the interaction it replaces is kept so it
    // can be restored.
    void SetUp() override
    {
        m_db = std::make_unique<dbtest::TestDatenbank>(GetParam(), schemaOrdner());
        m_conn = m_db->verbinden();
        m_alteInteraktion = platform::setInteraction(std::make_unique<platform::ScriptedInteraction>());
    }
    void TearDown() override
    {
        // This puts back the interaction that SetUp replaced, so later tests see the original one.
        platform::setInteraction(std::move(m_alteInteraktion));
        // The lookup connection is global. m_conn is destroyed with the fixture, so a lookup
        // connection still pointing at it would dangle into the next test.
        if (LookupConnection() == m_conn.get())
            SetLookupConnection(nullptr);
    }
    platform::ScriptedInteraction& dialoge()
    {
        // The cast holds only while the ScriptedInteraction installed in SetUp is the active
        // interaction, which is the case between SetUp and TearDown.
        return static_cast<platform::ScriptedInteraction&>(platform::interaction());
    }
    // The ? placeholders in the statement are bound by position to werte.
    void sql(const QString& statement, const QVariantList& werte = {}) { m_conn->Ausfuehren(statement, werte); }
    // Every material row gets the price 450.5. The tests on optimistic locking reset prices to
    // this value and compare against it.
    void material(const QString& name, const QVariant& breite = 10)
    {
        sql(QStringLiteral("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\", \"KVHBreite\", \"Preis\") VALUES (?, ?, ?)"),
            {name, breite, 450.5});
    }
    void laenge(const QString& name, double m, int bestand)
    {
        sql(QStringLiteral("INSERT INTO \"Laengen\" (\"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\") VALUES (?, ?, ?)"),
            {name, m, bestand});
    }
    void adresse(const QString& suchwort, const QVariant& name = QVariant())
    {
        sql(QStringLiteral("INSERT INTO \"Adressen\" (\"Suchwort\", \"Name\") VALUES (?, ?)"), {suchwort, name});
    }
    // The table is returned unopened. Its SQL starts as SELECT * FROM the quoted table name, as a
    // later test checks. It uses c when given, and m_conn otherwise.
    std::unique_ptr<TZTable> tabelle(const QString& name, TZConnection* c = nullptr)
    {
        auto t = std::make_unique<TZTable>(c ? c : m_conn.get());
        t->SetTableName(name);
        return t;
    }
    // Returns the first column of the first row, or a null QVariant when the statement yields no
    // row.
    QVariant wert(const QString& statement, const QVariantList& werte = {})
    {
        QSqlQuery q = m_conn->Ausfuehren(statement, werte);
        return q.next() ? q.value(0) : QVariant();
    }

    // m_db owns the test database. Each further connection comes from m_db->verbinden().
    std::unique_ptr<dbtest::TestDatenbank> m_db;
    std::unique_ptr<TZConnection> m_conn;
    // Holds the previous interaction while the scripted one is installed. TearDown moves it back.
    std::unique_ptr<platform::Interaction> m_alteInteraktion;
};

// The field names are joined with "|". A name such as "Name2, Vorname" or "Excel Import" is one
// single field, kept with its comma or space.
TEST_P(DatenbankTest, TablesHoldTheFieldsInTheProgramsOrder)
{
    const struct {
        const char* table;
        const char* fields;
    } tabellen[] = {
        {"KVHBSH", "KVHSUCHBEGRIFF|Gruppe|KVHMaterial|KVHQualitaet|KVHBreite|KVHHoehe|Volmen|Anschnitt1|Anschnitt2|"
                   "Schnittstaerke|UebermassL|Preis|spezifisches Gewicht|Schnittkosten gerade|"
                   "SchnittkostenZeit gerade|Sonstiges1|Lieferant"},
        {"Laengen", "KVHSUCHBEGRIFF|Laenge|Bestand|Optimieren|ArtikelNummer|BestellNummer|Lagerort"},
        {"Rest", "ID|Restmaterial|Laenge|Bestand|Gesperrt|Lagerort|Usprung|ArtikelNummer"},
        {"Adressen", "Suchwort|Name|Name2, Vorname|Strasse|PLZ_Ort|Excel Import"},
    };
    for (const auto& t : tabellen) {
        SCOPED_TRACE(t.table);
        auto table = tabelle(QString::fromUtf8(t.table));
        table->Open();
        QStringList names;
        for (int i = 0; i < table->FieldCount(); ++i)
            names << table->FieldName(i);
        EXPECT_EQ(names.join(QLatin1Char('|')), QString::fromUtf8(t.fields));
    }
}

TEST_P(DatenbankTest, WhereRebuildsTheStatementOnlyWhenItChanges)
{
    material(QStringLiteral("KVH0612"));
    material(QStringLiteral("BSH1020"));
    auto t = tabelle(QStringLiteral("KVHBSH"));
    EXPECT_EQ(t->SQL(), QStringLiteral("SELECT * FROM \"KVHBSH\""));

    // Both the field name and the value are given in lowercase. The field is still resolved
    // against the table and the value matches the stored KVH0612.
    const TSqlBedingung kvh = BedingungGleich(*m_conn, t->TableName(), {QStringLiteral("kvhsuchbegriff")},
                                              {QStringLiteral("kvh0612")});
    t->SetWhere(kvh);
    // SetWhere only stores the condition on a closed table and does not open it.
    EXPECT_FALSE(t->Active()) << "a closed table stays closed";
    t->Open();
    EXPECT_EQ(t->RecordCount(), 1);
    EXPECT_EQ(t->FieldByName(QStringLiteral("KVHSUCHBEGRIFF")).toString(), QStringLiteral("KVH0612"));

    // Another workstation adds a row; the same condition again neither
    // touches the statement nor reads again.
    material(QStringLiteral("kvh0612x"));
    const QString before = t->SQL();
    // Passing the same condition again must leave the SQL text exactly as it was.
    t->SetWhere(kvh);
    EXPECT_EQ(t->SQL(), before);
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(t->RecordCount(), 1);

    // An empty condition reopens the open table without a filter.
    t->SetWhere({});
    EXPECT_EQ(t->SQL(), QStringLiteral("SELECT * FROM \"KVHBSH\""));
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(t->RecordCount(), 3);
}

TEST_P(DatenbankTest, KeyfieldsSetTheSortOrderOnlyWhenNoneIsSet)
{
    auto t = tabelle(QStringLiteral("Rest"));
    // SortedFields is empty at this point, so the key fields also become the sort order.
    t->SetKeyfields(QStringLiteral("ID"));
    EXPECT_EQ(t->SortedFields(), QStringLiteral("ID"));
    // A sort order already exists, so only Keyfields changes and SortedFields stays "ID".
    t->SetKeyfields(QStringLiteral("Restmaterial"));
    EXPECT_EQ(t->SortedFields(), QStringLiteral("ID"));
    EXPECT_EQ(t->Keyfields(), QStringLiteral("Restmaterial"));

    // SetRequestLive controls ReadOnly: false makes the table read-only and true makes it writable
    // again.
    t->SetRequestLive(false);
    EXPECT_TRUE(t->ReadOnly);
    t->SetRequestLive(true);
    EXPECT_FALSE(t->ReadOnly);
}

TEST_P(DatenbankTest, LocateByValuesMatchesSearchWordIgnoringCaseAndTheLength)
{
    laenge(QStringLiteral("KVH0612"), 5.0, 3);
    laenge(QStringLiteral("KVH0612"), 6.0, 4);
    laenge(QStringLiteral("Lärche1212"), 6.0, 7);
    auto t = tabelle(QStringLiteral("Laengen"));
    // The values passed to LocateByValues follow this sort order by position: the search word
    // first, then the length.
    t->SetSortedFields(QStringLiteral("KVHSUCHBEGRIFF;Laenge"));

    // "kvh0612" is found ignoring case, and the length 6.0 picks the second of the two KVH0612
    // rows, which has Bestand 4.
    EXPECT_TRUE(LocateByValues(*t, {QStringLiteral("kvh0612"), 6.0}));
    EXPECT_EQ(t->FieldByName(QStringLiteral("Bestand")).toInt(), 4);
    EXPECT_TRUE(LocateByValues(*t, {QStringLiteral("LÄRCHE1212"), 6.0}));
    EXPECT_EQ(t->FieldByName(QStringLiteral("Bestand")).toInt(), 7);
    // Not found: the cursor stays.
    EXPECT_FALSE(LocateByValues(*t, {QStringLiteral("KVH0612"), 7.0}));
    EXPECT_EQ(t->FieldByName(QStringLiteral("Bestand")).toInt(), 7);
    EXPECT_FALSE(t->Found());
    // Two fields are named but only one value is given, so the call throws.
    EXPECT_THROW(LocateByFields(*t, QStringLiteral("KVHSUCHBEGRIFF;Laenge"), {QStringLiteral("x")}), EDatabaseError);
}

TEST_P(DatenbankTest, ConditionsFollowTheColumnTypes)
{
    laenge(QStringLiteral("KVH0612"), 6.0, 4);
    laenge(QStringLiteral("KVH0612"), 6.5, 5);
    sql(QStringLiteral("INSERT INTO \"Rest\" (\"ID\", \"Restmaterial\") VALUES (?, ?)"), {7, QStringLiteral("KVH0612")});
    const struct {
        const char* table;
        QStringList fields;
        QVariantList values;
        // rows is the number of records the condition must select.
        int rows;
    } faelle[] = {
        {"Laengen", {"kvhsuchbegriff", "laenge"}, {QStringLiteral("kvh0612"), 6}, 1},
        {"Laengen", {"KVHSuchbegriff", "Laenge"}, {QStringLiteral("KVH0612"), 6.500001}, 1},
        {"Laengen", {"Laenge"}, {6.2}, 0},
        {"Rest", {"ID"}, {QStringLiteral("7")}, 1},
        {"Rest", {"ID", "Usprung"}, {7, QVariant()}, 1},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fields.join(QLatin1Char(',')).toStdString());
        auto t = tabelle(QString::fromUtf8(f.table));
        t->SetWhere(BedingungGleich(*m_conn, t->TableName(), f.fields, f.values));
        t->Open();
        EXPECT_EQ(t->RecordCount(), f.rows);
    }
    // A field the table does not have throws instead of yielding an empty result.
    EXPECT_THROW(BedingungGleich(*m_conn, QStringLiteral("Rest"), {QStringLiteral("Gibtsnicht")}, {1}), EDatabaseError);
}

TEST_P(DatenbankTest, FindNearestLandsOnTheFirstRecordNotBelowTheKey)
{
    const struct {
        QStringList rows;
        bool found;
        const char* landsOn;
    } faelle[] = {
        {{"a", "b", "c"}, true, "b"},
        {{"c", "a"}, true, "c"},
        {{"a"}, false, ""},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.rows.join(QLatin1Char(',')).toStdString());
        sql(QStringLiteral("DELETE FROM \"Adressen\""));
        for (const QString& r : f.rows)
            adresse(r);
        auto t = tabelle(QStringLiteral("Adressen"));
        EXPECT_EQ(FindNearestByValues(*t, {QStringLiteral("B")}), f.found);
        // No sort order was set beforehand, and the call leaves SortedFields at Suchwort, the
        // table's first field.
        EXPECT_EQ(t->SortedFields(), QStringLiteral("Suchwort"));
        if (f.found) {
            EXPECT_EQ(t->FieldByName(QStringLiteral("Suchwort")).toString(), QString::fromUtf8(f.landsOn));
        }
    }
}

TEST_P(DatenbankTest, FloatKeysMatchWithinTheTolerance)
{
    const struct {
        double stored;
        bool nearest;
        bool located;
    } faelle[] = {
        {2.499995, true, true},
        {2.4999, false, false},
        {2.5, true, true},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.stored);
        sql(QStringLiteral("DELETE FROM \"Laengen\""));
        laenge(QStringLiteral("KVH"), f.stored, 1);
        auto t = tabelle(QStringLiteral("Laengen"));
        EXPECT_EQ(FindNearestByFields(*t, QStringLiteral("Laenge"), {2.5}), f.nearest);
        EXPECT_EQ(LocateByFields(*t, QStringLiteral("Laenge"), {2.5}), f.located);
    }
}

TEST_P(DatenbankTest, NullFieldsMatchOnlyNullKeys)
{
    adresse(QStringLiteral("OHNE"));
    adresse(QStringLiteral("MIT"), QStringLiteral("Zimmerei"));
    auto t = tabelle(QStringLiteral("Adressen"));
    t->SetSortedFields(QStringLiteral("Suchwort"));
    // OHNE has a null Name and is skipped, so the search lands on MIT, whose "Zimmerei" is not
    // below "A".
    EXPECT_TRUE(FindNearestByFields(*t, QStringLiteral("Name"), {QStringLiteral("A")}));
    EXPECT_EQ(t->FieldByName(QStringLiteral("Suchwort")).toString(), QStringLiteral("MIT"));
    // A null key finds the row whose Name is null.
    EXPECT_TRUE(LocateByFields(*t, QStringLiteral("Name"), {QVariant()}));
    EXPECT_EQ(t->FieldByName(QStringLiteral("Suchwort")).toString(), QStringLiteral("OHNE"));
    // "zimmerei" is folded and matches "Zimmerei".
    EXPECT_TRUE(LocateByFields(*t, QStringLiteral("Name"), {QStringLiteral("zimmerei")}));
    EXPECT_EQ(t->FieldByName(QStringLiteral("Suchwort")).toString(), QStringLiteral("MIT"));
}

TEST_P(DatenbankTest, CursorHelpersAnswerWhetherTheyStandOnARecord)
{
    auto t = tabelle(QStringLiteral("Adressen"));
    t->Open();
    // On an empty table all four helpers answer false, and the table stands at both Eof and Bof.
    EXPECT_FALSE(DataSetFirst(*t));
    EXPECT_FALSE(DataSetLast(*t));
    EXPECT_FALSE(DataSetNext(*t));
    EXPECT_FALSE(DataSetPrior(*t));
    EXPECT_TRUE(t->Eof() && t->Bof());

    for (const char* s : {"C", "A", "B"})
        adresse(QString::fromUtf8(s));
    t->SetSortedFields(QStringLiteral("Suchwort"));
    // Refresh reads the table again, picking up the three new rows in the new sort order.
    t->Refresh();
    QStringList vor, zurueck;
    // Each loop runs until a helper answers false, collecting the search words forward and then
    // backward.
    for (bool ok = DataSetFirst(*t); ok; ok = DataSetNext(*t))
        vor << t->FieldByName(QStringLiteral("Suchwort")).toString();
    for (bool ok = DataSetLast(*t); ok; ok = DataSetPrior(*t))
        zurueck << t->FieldByName(QStringLiteral("Suchwort")).toString();
    EXPECT_EQ(vor, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(zurueck, (QStringList{"C", "B", "A"}));
}

TEST_P(DatenbankTest, EditInsertAndDeleteReachTheDatabase)
{
    material(QStringLiteral("KVH0612"));
    auto t = tabelle(QStringLiteral("KVHBSH"));
    ASSERT_TRUE(LocateByValues(*t, {QStringLiteral("kvh0612")}));
    t->Edit();
    // The field name "preis" is resolved ignoring case against Preis.
    t->SetFieldByName(QStringLiteral("preis"), 512.25);
    t->SetFieldByName(QStringLiteral("Gruppe"), QStringLiteral("KVH"));
    // Post writes the change to the database, as the SELECT below confirms.
    t->Post();
    EXPECT_DOUBLE_EQ(wert(QStringLiteral("SELECT \"Preis\" FROM \"KVHBSH\"")).toDouble(), 512.25);
    EXPECT_EQ(wert(QStringLiteral("SELECT \"Gruppe\" FROM \"KVHBSH\"")).toString(), QStringLiteral("KVH"));

    t->Insert();
    t->SetFieldByName(QStringLiteral("KVHSUCHBEGRIFF"), QStringLiteral("BSH1020"));
    t->SetFieldByName(QStringLiteral("KVHBreite"), 10);
    t->Post();
    EXPECT_EQ(wert(QStringLiteral("SELECT COUNT(*) FROM \"KVHBSH\"")).toInt(), 2);

    ASSERT_TRUE(LocateByValues(*t, {QStringLiteral("KVH0612")}));
    t->Delete();
    EXPECT_EQ(wert(QStringLiteral("SELECT \"KVHSUCHBEGRIFF\" FROM \"KVHBSH\"")).toString(), QStringLiteral("BSH1020"));
    // RecordCount follows the delete without the table being reopened.
    EXPECT_EQ(t->RecordCount(), 1);

    t->SetRequestLive(false);
    // A table set to read-only refuses Edit with an EDatabaseError.
    EXPECT_THROW(t->Edit(), EDatabaseError);
}

TEST_P(DatenbankTest, UmlautsMatchIgnoringCaseInFiltersAndLookups)
{
    material(QStringLiteral("Lärche Öko Über"));
    material(QStringLiteral("Fichte"));
    auto t = tabelle(QStringLiteral("KVHBSH"));
    t->SetWhere(BedingungGleich(*m_conn, QStringLiteral("KVHBSH"), {QStringLiteral("KVHSUCHBEGRIFF")},
                                {QStringLiteral("LÄRCHE ÖKO ÜBER")}));
    t->Open();
    EXPECT_EQ(t->RecordCount(), 1);
    EXPECT_TRUE(LocateByValues(*t, {QStringLiteral("lärche öko über")}));

    SetLookupConnection(m_conn.get());
    QStringList items;
    // The prefix "LÄR" matches "Lärche" ignoring case, and at most 30 values are listed.
    EXPECT_TRUE(DBSelectValues(QStringLiteral("KVHBSH"), QStringLiteral("KVHSUCHBEGRIFF"), QStringLiteral("LÄR"),
                               &items, LookupBeginntMit, 30));
    EXPECT_EQ(items, QStringList{QStringLiteral("Lärche Öko Über")});
    items.clear();
    // With LookupEnthaelt, "öKO" matches anywhere in the value.
    EXPECT_TRUE(DBSelectValues(QStringLiteral("KVHBSH"), QStringLiteral("KVHSUCHBEGRIFF"), QStringLiteral("öKO"),
                               &items, LookupEnthaelt, 30));
    EXPECT_EQ(items, QStringList{QStringLiteral("Lärche Öko Über")});
}

TEST_P(DatenbankTest, EveryLetterOfWindows1252MatchesIgnoringCase)
{
    // The database folds exactly as the program does.
    const QString gross = QStringLiteral(u"ABCXYZÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞŠŒŽŸ×ß€");
    for (const QChar c : gross) {
        SCOPED_TRACE(QString(c).toStdString());
        // The database folds a bound parameter through FoldExpr. The result must equal FoldText of
        // the same character.
        EXPECT_EQ(wert(QStringLiteral("SELECT ") + m_conn->FoldExpr(QStringLiteral("?")), {QString(c)}).toString(),
                  FoldText(c));
    }
    // Folding NULL must give NULL.
    EXPECT_TRUE(wert(QStringLiteral("SELECT ") + m_conn->FoldExpr(QStringLiteral("NULL"))).isNull());

    material(QStringLiteral("Épicéa Øre Œuvre"));
    material(QStringLiteral("ŽIRAFA Šoba"));
    material(QStringLiteral("Fichte"));
    const struct {
        const char* schluessel;
        const char* gespeichert;
    } faelle[] = {
        {"épicéa øre œuvre", "Épicéa Øre Œuvre"},
        {"ÉPICÉA ØRE ŒUVRE", "Épicéa Øre Œuvre"},
        {"žirafa šOBA", "ŽIRAFA Šoba"},
    };
    SetLookupConnection(m_conn.get());
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.schluessel);
        const QString schluessel = QString::fromUtf8(f.schluessel);
        auto t = tabelle(QStringLiteral("KVHBSH"));
        t->SetWhere(BedingungGleich(*m_conn, QStringLiteral("KVHBSH"), {QStringLiteral("KVHSUCHBEGRIFF")},
                                    {schluessel}));
        t->Open();
        ASSERT_EQ(t->RecordCount(), 1);
        EXPECT_EQ(t->FieldByName(QStringLiteral("KVHSUCHBEGRIFF")).toString(), QString::fromUtf8(f.gespeichert));

        QStringList items;
        // left(3) gives the prefix, for example "épi". mid(2, 4) of "épicéa ..." is "icéa", and of
        // "žirafa ..." it is "rafa". Both must find only the stored value, not Fichte.
        EXPECT_TRUE(DBSelectValues(QStringLiteral("KVHBSH"), QStringLiteral("KVHSUCHBEGRIFF"), schluessel.left(3),
                                   &items, LookupBeginntMit, 30));
        EXPECT_EQ(items, QStringList{QString::fromUtf8(f.gespeichert)});
        items.clear();
        EXPECT_TRUE(DBSelectValues(QStringLiteral("KVHBSH"), QStringLiteral("KVHSUCHBEGRIFF"), schluessel.mid(2, 4),
                                   &items, LookupEnthaelt, 30));
        EXPECT_EQ(items, QStringList{QString::fromUtf8(f.gespeichert)});
    }
}

TEST_P(DatenbankTest, HostileValuesAreStoredAndFoundLiterally)
{
    // The values contain double quotes, a column name, text that looks like SQL, and the LIKE
    // wildcards % and _ followed by a backslash. Each one must be stored and found exactly as
    // written.
    const QStringList werte{
        QStringLiteral("Fichte \"Premium\" 6/12"),
        QStringLiteral("KVHMaterial"),
        QStringLiteral("x'); DROP TABLE \"KVHBSH\"; --"),
        QStringLiteral("a' OR '1'='1"),
        QStringLiteral("50% _Rabatt\\"),
    };
    auto t = tabelle(QStringLiteral("KVHBSH"));
    t->Open();
    for (const QString& w : werte) {
        t->Insert();
        t->SetFieldByName(QStringLiteral("KVHSUCHBEGRIFF"), w);
        t->SetFieldByName(QStringLiteral("KVHMaterial"), QStringLiteral("M"));
        t->Post();
    }
    SetLookupConnection(m_conn.get());
    EXPECT_EQ(wert(QStringLiteral("SELECT COUNT(*) FROM \"KVHBSH\"")).toInt(), werte.size());
    for (const QString& w : werte) {
        SCOPED_TRACE(w.toStdString());
        auto f = tabelle(QStringLiteral("KVHBSH"));
        f->SetWhere(BedingungGleich(*m_conn, QStringLiteral("KVHBSH"), {QStringLiteral("KVHSUCHBEGRIFF")}, {w}));
        f->Open();
        ASSERT_EQ(f->RecordCount(), 1);
        EXPECT_EQ(f->FieldByName(QStringLiteral("KVHSUCHBEGRIFF")).toString(), w);

        QStringList items;
        // An exact lookup must return the value itself and nothing else.
        EXPECT_TRUE(DBSelectValues(QStringLiteral("KVHBSH"), QStringLiteral("KVHSUCHBEGRIFF"), w, &items,
                                   LookupGleich, 30));
        EXPECT_EQ(items, QStringList{w});
        items.clear();
        // The prefix lookup must return exactly w, so %, _ and the backslash are matched as plain
        // characters.
        DBSelectValues(QStringLiteral("KVHBSH"), QStringLiteral("KVHSUCHBEGRIFF"), w, &items, LookupBeginntMit, 30);
        EXPECT_EQ(items, QStringList{w});

        QVariant v;
        DBLookupKey(QStringLiteral("KVHBSH"), QStringLiteral("KVHSUCHBEGRIFF"), w, QStringLiteral("KVHMaterial"),
                    LookupGleich, {}, v);
        EXPECT_EQ(v.toString(), QStringLiteral("M"));

        // t was opened before the inserts; LocateByValues must still find each new row on it.
        EXPECT_TRUE(LocateByValues(*t, {w}));
        EXPECT_EQ(t->FieldByName(QStringLiteral("KVHSUCHBEGRIFF")).toString(), w);
    }
    // The table still exists after all the inserts and lookups.
    EXPECT_TRUE(m_conn->Db().tables().contains(QStringLiteral("KVHBSH")));
}

TEST_P(DatenbankTest, SelectValuesListsInOrderUpToTheLimit)
{
    for (const char* m : {"KVH0814", "bsh1020", "KVH0612", "Kantel0808", "KVH1010"})
        material(QString::fromUtf8(m));
    SetLookupConnection(m_conn.get());
    const struct {
        const char* value;
        int mode;
        int max;
        QStringList want;
    } faelle[] = {
        {"", LookupBeginntMit, 3, {"bsh1020", "Kantel0808", "KVH0612"}},
        {"kvh", LookupBeginntMit, 30, {"KVH0612", "KVH0814", "KVH1010"}},
        {"08", LookupEnthaelt, 0, {"Kantel0808", "KVH0814"}},
        {"", 3, 2, {"bsh1020", "Kantel0808"}},
        {"KVH0612", LookupGleich, 30, {"KVH0612"}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.value);
        QStringList items;
        // The field is given as "KVHSuchbegriff" and still resolves to KVHSUCHBEGRIFF.
        const bool found = DBSelectValues(QStringLiteral("KVHBSH"), QStringLiteral("KVHSuchbegriff"),
                                          QString::fromUtf8(f.value), &items, f.mode, f.max);
        EXPECT_TRUE(found);
        EXPECT_EQ(items, f.want);
    }
    QStringList none;
    // When nothing matches, the result is false and the list stays empty.
    EXPECT_FALSE(DBSelectValues(QStringLiteral("KVHBSH"), QStringLiteral("KVHSUCHBEGRIFF"), QStringLiteral("zzz"),
                                &none, LookupBeginntMit, 30));
    EXPECT_TRUE(none.isEmpty());

    // An extra condition narrows the list, with or without a match condition.
    QStringList items;
    // The extra condition is an SQL fragment with ? placeholders and its bound values, added to
    // the prefix match.
    DBSelectValues(QStringLiteral("KVHBSH"), QStringLiteral("KVHSUCHBEGRIFF"), QStringLiteral("kvh"), &items,
                   LookupBeginntMit, 30, {QStringLiteral("\"KVHSUCHBEGRIFF\" <> ?"), {QStringLiteral("KVH0814")}});
    EXPECT_EQ(items, (QStringList{"KVH0612", "KVH1010"}));
    items.clear();
    // With an empty value and max 0, only the extra condition limits the list.
    DBSelectValues(QStringLiteral("KVHBSH"), QStringLiteral("KVHSUCHBEGRIFF"), QString(), &items, 3, 0,
                   {QStringLiteral("\"KVHSUCHBEGRIFF\" = ?"), {QStringLiteral("KVH1010")}});
    EXPECT_EQ(items, QStringList{"KVH1010"});
}

TEST_P(DatenbankTest, LookupWhereAndKeyAnswerOneValueOrAList)
{
    sql(QStringLiteral("INSERT INTO \"Adressen\" (\"Suchwort\", \"Name\", \"Excel Import\") VALUES (?, ?, ?)"),
        {QStringLiteral("WENDEL"), QStringLiteral("Dachbau Wendel"), QStringLiteral("A;B")});
    sql(QStringLiteral("INSERT INTO \"Adressen\" (\"Suchwort\", \"Name\") VALUES (?, ?)"),
        {QStringLiteral("Öster \"Nord\""), QStringLiteral("Zimmerei Österle")});
    SetLookupConnection(m_conn.get());

    QVariant v;
    // Two result fields give a list. "A;B" stays one value even though the field list itself is
    // separated by semicolons.
    DBLookupWhere(QStringLiteral("Adressen"), QStringLiteral("Suchwort;Excel Import"),
                  BedingungGleich(*m_conn, QStringLiteral("Adressen"), {QStringLiteral("Suchwort")},
                                  {QStringLiteral("wendel")}),
                  QString(), v);
    EXPECT_EQ(v.toList(), (QVariantList{QStringLiteral("WENDEL"), QStringLiteral("A;B")}));
    // The same field named twice in different case gives a single value. "Name DESC" puts Zimmerei
    // Österle before Dachbau Wendel, so the result is Öster "Nord".
    DBLookupWhere(QStringLiteral("Adressen"), QStringLiteral("Suchwort;suchwort"), {}, QStringLiteral("Name DESC"), v);
    EXPECT_EQ(v.toString(), QStringLiteral("Öster \"Nord\""));
    DBLookupWhere(QStringLiteral("Adressen"), QStringLiteral("Name"),
                  BedingungGleich(*m_conn, QStringLiteral("Adressen"), {QStringLiteral("Suchwort")},
                                  {QStringLiteral("niemand")}),
                  QString(), v);
    // A condition that matches no row gives a null result.
    EXPECT_TRUE(v.isNull());

    // The key is folded, so it matches even with the double quotes it contains.
    DBLookupKey(QStringLiteral("Adressen"), QStringLiteral("Suchwort"), QStringLiteral("öster \"nord\""),
                QStringLiteral("Name"), LookupGleich, {}, v);
    EXPECT_EQ(v, QVariant(QStringLiteral("Zimmerei Österle")));
    // "*" as the field list gives the Suchwort value, the first field of Adressen.
    DBLookupKey(QStringLiteral("Adressen"), QStringLiteral("Suchwort"), QStringLiteral("WEN"), QStringLiteral("*"),
                LookupBeginntMit, {}, v);
    EXPECT_EQ(v, QVariant(QStringLiteral("WENDEL")));
    DBLookupKey(QStringLiteral("Adressen"), QStringLiteral("Suchwort"), QStringLiteral("endel"),
                QStringLiteral("Name;Suchwort"), LookupEnthaelt, {}, v);
    EXPECT_EQ(v.toList(), (QVariantList{QStringLiteral("Dachbau Wendel"), QStringLiteral("WENDEL")}));

    sql(QStringLiteral("INSERT INTO \"Rest\" (\"ID\", \"Restmaterial\", \"Laenge\") VALUES (?, ?, ?)"),
        {7, QStringLiteral("KVH0612"), 1234.0});
    // The integer key 7 returns both fields as a list.
    DBLookupKey(QStringLiteral("Rest"), QStringLiteral("ID"), 7, QStringLiteral("Restmaterial;Laenge"), LookupGleich,
                {}, v);
    ASSERT_EQ(v.toList().size(), 2);
    EXPECT_EQ(v.toList().at(0), QVariant(QStringLiteral("KVH0612")));
    QVariant alsText;
    // The field name "id" and the key given as the text "7" reach the same row.
    DBLookupKey(QStringLiteral("Rest"), QStringLiteral("id"), QStringLiteral("7"),
                QStringLiteral("Restmaterial;Laenge"), LookupGleich, {}, alsText);
    EXPECT_EQ(alsText.toList().value(0), QVariant(QStringLiteral("KVH0612")));
    EXPECT_DOUBLE_EQ(v.toList().at(1).toDouble(), 1234.0);

    // The shared query stays on the record, and its row may be edited.
    TZQuery& q = LookupQuery();
    q.Edit();
    q.SetFieldByName(QStringLiteral("Laenge"), 1200.0);
    q.Post();
    EXPECT_DOUBLE_EQ(wert(QStringLiteral("SELECT \"Laenge\" FROM \"Rest\" WHERE \"ID\" = 7")).toDouble(), 1200.0);

    // DBOpenSql answers whether the statement returned a row.
    EXPECT_TRUE(DBOpenSql(QStringLiteral("SELECT \"Name\" FROM \"Adressen\" WHERE \"Suchwort\" = ?"),
                          {QStringLiteral("WENDEL")}));
    EXPECT_FALSE(DBOpenSql(QStringLiteral("SELECT \"Name\" FROM \"Adressen\" WHERE \"Suchwort\" = ?"),
                           {QStringLiteral("X")}));
}

TEST_P(DatenbankTest, TransactionsCommitOrRollBack)
{
    laenge(QStringLiteral("KVH0612"), 6.0, 5);
    const QString select = QStringLiteral("SELECT \"Bestand\" FROM \"Laengen\"");
    const QString update = QStringLiteral("UPDATE \"Laengen\" SET \"Bestand\" = \"Bestand\" - ?");
    // Rollback undoes the subtraction, so Bestand stays 5. The committed subtraction then leaves
    // 3.
    m_conn->StartTransaction();
    sql(update, {2});
    m_conn->Rollback();
    EXPECT_EQ(wert(select).toInt(), 5);
    m_conn->StartTransaction();
    sql(update, {2});
    m_conn->Commit();
    EXPECT_EQ(wert(select).toInt(), 3);

    // Relative postings from two workstations both count.
    auto andere = m_db->verbinden();
    andere->StartTransaction();
    andere->Ausfuehren(update, {1});
    andere->Commit();
    sql(update, {1});
    EXPECT_EQ(wert(select).toInt(), 1);
}

// The list is static because the handler given to qInstallMessageHandler is a plain function
// pointer, and only a lambda without captures converts to one.
QStringList& qtMeldungen()
{
    static QStringList meldungen;
    return meldungen;
}

// A key conflict in a transaction, undone to a savepoint or with the whole
// transaction: the error counts, nothing is printed (PostgreSQL cannot free
// a prepared statement while its transaction is aborted).
TEST_P(DatenbankTest, KeyConflictInATransactionIsUndoneWithoutNoise)
{
    material(QStringLiteral("KVH0612"));
    qtMeldungen().clear();
    // Every Qt message is collected into qtMeldungen() instead of being printed, until the old
    // handler is restored.
    const QtMessageHandler alt = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { qtMeldungen() << text; });
    m_conn->StartTransaction();
    sql(QStringLiteral("SAVEPOINT vorher"));
    // Inserting KVH0612 a second time breaks the key and throws.
    EXPECT_THROW(material(QStringLiteral("KVH0612")), EDatabaseError);
    // Rolling back to the savepoint lets the transaction go on, so KVH0614 is inserted and
    // committed.
    sql(QStringLiteral("ROLLBACK TO SAVEPOINT vorher"));
    material(QStringLiteral("KVH0614"));
    m_conn->Commit();
    m_conn->StartTransaction();
    material(QStringLiteral("KVH0616"));
    EXPECT_THROW(material(QStringLiteral("KVH0612")), EDatabaseError);
    // The rollback also removes KVH0616, which was inserted before the conflict.
    m_conn->Rollback();
    m_conn->StartTransaction();
    EXPECT_THROW(material(QStringLiteral("KVH0612")), EDatabaseError);
    // This time the transaction is left open after the conflict, and the connection is closed with
    // it still open.
    m_conn->Disconnect();
    // The old handler is put back before the check, so GoogleTest output is not collected.
    qInstallMessageHandler(alt);
    EXPECT_EQ(qtMeldungen(), QStringList());
    m_conn->Connect();
    // Only KVH0612 and KVH0614 remain.
    EXPECT_EQ(wert(QStringLiteral("SELECT COUNT(*) FROM \"KVHBSH\"")).toInt(), 2);
}

// ---------------------------------------------------------------------------
// Optimistic locking: two connections editing one record.

class OptimistischTest : public DatenbankTest {
protected:
    // The second connection plays another workstation. Two KVH0612 rows are created, and m_t
    // stands on the 12.5 m row.
    void SetUp() override
    {
        DatenbankTest::SetUp();
        m_zweite = m_db->verbinden();
        laenge(QStringLiteral("KVH0612"), 12.5, 4);
        laenge(QStringLiteral("KVH0612"), 6.0, 9);
        m_t = tabelle(QStringLiteral("Laengen"));
        // Fields 0 and 1 of Laengen are KVHSUCHBEGRIFF and Laenge, the key of the row. Each
        // check's answer is recorded in m_antworten.
        m_t->BeforePost = [this](TZAbstractRODataset&) { m_antworten << CheckRecordUnchanged(*m_t, {0, 1}); };
        ASSERT_TRUE(LocateByValues(*m_t, {QStringLiteral("kvh0612"), 12.5}));
    }
    void andererBenutzer(const QString& statement, const QVariantList& werte)
    {
        m_zweite->Ausfuehren(statement, werte);
    }
    int gespeicherterBestand()
    {
        // "Laenge > 12" selects only the 12.5 m row.
        return wert(QStringLiteral("SELECT \"Bestand\" FROM \"Laengen\" WHERE \"Laenge\" > 12")).toInt();
    }
    std::unique_ptr<TZConnection> m_zweite;
    std::unique_ptr<TZTable> m_t;
    QList<bool> m_antworten;
};

TEST_P(OptimistischTest, UnchangedRecordPostsWithoutAQuestion)
{
    m_t->Edit();
    m_t->SetFieldByName(QStringLiteral("Bestand"), 2);
    m_t->Post();
    // One check ran, it answered true, and no dialog was shown.
    EXPECT_EQ(m_antworten, QList<bool>{true});
    EXPECT_TRUE(dialoge().requests().isEmpty());
    EXPECT_EQ(gespeicherterBestand(), 2);

    // Typing the old value back changes nothing and asks nothing.
    andererBenutzer(QStringLiteral("UPDATE \"Laengen\" SET \"Lagerort\" = ?"), {QStringLiteral("Halle 9")});
    m_t->Edit();
    m_t->SetFieldByName(QStringLiteral("Bestand"), 7);
    m_t->SetFieldByName(QStringLiteral("Bestand"), 2);
    m_t->Post();
    EXPECT_TRUE(dialoge().requests().isEmpty());
}

TEST_P(OptimistischTest, KeepingMyChangeOverwritesTheOtherUsers)
{
    andererBenutzer(QStringLiteral("UPDATE \"Laengen\" SET \"Bestand\" = ? WHERE \"Laenge\" > 12"), {1});
    m_t->Edit();
    m_t->SetFieldByName(QStringLiteral("Bestand"), 3);
    // Answer 0 is "Meine Änderung speichern", so 3 overwrites the other workstation's 1.
    dialoge().push(antwort(0));
    m_t->Post();
    ASSERT_EQ(dialoge().requests().size(), 1);
    const platform::DialogRequest& r = dialoge().requests().first();
    EXPECT_EQ(r.text, QStringLiteral("Achtung! Dieser Datensatz wurde soeben von einem anderen Benutzer geändert"));
    EXPECT_EQ(r.items, (QStringList{QStringLiteral("Meine Änderung speichern"), QStringLiteral("Meine Änderung verwerfen")}));
    EXPECT_EQ(r.msgType, platform::MsgType::Warning);
    EXPECT_EQ(m_antworten, QList<bool>{true});
    EXPECT_EQ(gespeicherterBestand(), 3);
    // The busy flag is false again once the check has finished.
    EXPECT_FALSE(OptimisticLockBusy());
}

TEST_P(OptimistischTest, DiscardingMyChangeTakesTheStoredValues)
{
    andererBenutzer(QStringLiteral("UPDATE \"Laengen\" SET \"Bestand\" = ?, \"Lagerort\" = ? WHERE \"Laenge\" > 12"),
                    {1, QStringLiteral("Halle 3")});
    m_t->Edit();
    m_t->SetFieldByName(QStringLiteral("Bestand"), 3);
    // Answer 1 discards the change: the check answers false, the stored 1 stays, and the table is
    // back in browse mode with the stored values, including Lagerort.
    dialoge().push(antwort(1));
    m_t->Post();
    EXPECT_EQ(m_antworten, QList<bool>{false});
    EXPECT_EQ(gespeicherterBestand(), 1);
    EXPECT_EQ(m_t->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(m_t->FieldByName(QStringLiteral("Bestand")).toInt(), 1);
    EXPECT_EQ(m_t->FieldByName(QStringLiteral("Lagerort")).toString(), QStringLiteral("Halle 3"));
}

TEST_P(OptimistischTest, ADeletedRecordOffersOnlyDiscarding)
{
    andererBenutzer(QStringLiteral("DELETE FROM \"Laengen\" WHERE \"Laenge\" > 12"), {});
    m_t->Edit();
    m_t->SetFieldByName(QStringLiteral("Bestand"), 3);
    // No answer was pushed. The request offers only discarding, and the check answers false.
    m_t->Post();
    ASSERT_EQ(dialoge().requests().size(), 1);
    EXPECT_EQ(dialoge().requests().first().text,
              QStringLiteral("Achtung! Dieser Datensatz wurde soeben von einem anderen Benutzer gelöscht"));
    EXPECT_EQ(dialoge().requests().first().items, QStringList{QStringLiteral("Meine Änderung verwerfen")});
    EXPECT_EQ(m_antworten, QList<bool>{false});
    // The deleted row is gone from both the table and the database, leaving the 6.0 m row.
    EXPECT_EQ(m_t->RecordCount(), 1);
    EXPECT_EQ(wert(QStringLiteral("SELECT COUNT(*) FROM \"Laengen\"")).toInt(), 1);
}

TEST_P(OptimistischTest, InsertingNeverChecksAndNullKeysAreFound)
{
    m_t->Insert();
    m_t->SetFieldByName(QStringLiteral("KVHSUCHBEGRIFF"), QStringLiteral("KVH0612"));
    m_t->SetFieldByName(QStringLiteral("Laenge"), 7.0);
    m_t->Post();
    // Inserting a row runs no comparison and shows no dialog.
    EXPECT_TRUE(dialoge().requests().isEmpty());
    EXPECT_EQ(wert(QStringLiteral("SELECT COUNT(*) FROM \"Laengen\"")).toInt(), 3);

    // A key field whose old value is null.
    adresse(QStringLiteral("OHNE"));
    auto a = tabelle(QStringLiteral("Adressen"));
    // Fields 0 and 1 of Adressen are Suchwort and Name, and Name is null in this row.
    ASSERT_TRUE(LocateByValues(*a, {QStringLiteral("OHNE")}));
    a->Edit();
    a->SetFieldByName(QStringLiteral("Strasse"), QStringLiteral("Weg 1"));
    // Nothing has changed in the database yet, so the check passes without a dialog despite the
    // null key field.
    EXPECT_TRUE(CheckRecordUnchanged(*a, {0, 1}));
    EXPECT_TRUE(dialoge().requests().isEmpty());
    // The other workstation changes PLZ_Ort in every row. Answer 1 discards this edit and reads
    // the stored "Ulm" back.
    andererBenutzer(QStringLiteral("UPDATE \"Adressen\" SET \"PLZ_Ort\" = ?"), {QStringLiteral("Ulm")});
    dialoge().push(antwort(1));
    EXPECT_FALSE(CheckRecordUnchanged(*a, {0, 1}));
    EXPECT_EQ(a->FieldByName(QStringLiteral("PLZ_Ort")).toString(), QStringLiteral("Ulm"));
}

TEST_P(OptimistischTest, AFormattingDifferenceIsNoChange)
{
    // The other workstation writes the same numbers in another form.
    andererBenutzer(QStringLiteral("UPDATE \"Laengen\" SET \"Laenge\" = ? WHERE \"Laenge\" > 12"), {12.500000001});
    m_t->Edit();
    m_t->SetFieldByName(QStringLiteral("Bestand"), 2);
    m_t->Post();
    EXPECT_TRUE(dialoge().requests().isEmpty());
    EXPECT_EQ(gespeicherterBestand(), 2);
}

// Another workstation stores its change after the check and before the
// write: a change of a field this edit changes too is not overwritten, one
// of another field stays beside this edit.
TEST_P(OptimistischTest, AChangeBetweenTheCheckAndTheWriteIsNotOverwritten)
{
    material(QStringLiteral("KVH0612"));
    struct Fall {
        const char* tabelle;
        const char* feld;      // changed by this edit
        QVariant meins;
        const char* anderes;   // changed by the other workstation meanwhile
        QVariant seins;
        bool geschrieben;
    };
    // Bestand is reset to 4 and Lagerort to NULL before each case. Another workstation's 1 blocks
    // the write, while its 4, equal to the old value, does not. A change to Lagerort alone stays
    // beside this edit, and its empty string counts like the old NULL. For Preis, 451 blocks the
    // write, while 450.500000001 lies within the tolerance of 450.5.
    const Fall faelle[] = {
        {"Laengen", "Bestand", 3, "Bestand", 1, false},
        {"Laengen", "Bestand", 3, "Bestand", 4, true},
        {"Laengen", "Bestand", 3, "Lagerort", QStringLiteral("Halle 2"), true},
        {"Laengen", "Lagerort", QStringLiteral("Halle 1"), "Lagerort", QStringLiteral("Halle 2"), false},
        {"Laengen", "Lagerort", QStringLiteral("Halle 1"), "Lagerort", QString(""), true},
        {"KVHBSH", "Preis", 500.0, "Preis", 451.0, false},
        {"KVHBSH", "Preis", 500.0, "Preis", 450.500000001, true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::string(f.feld) + " / " + f.anderes + " = " + f.seins.toString().toStdString());
        const QString tabelleName = QString::fromLatin1(f.tabelle);
        const QString feld = QString::fromLatin1(f.feld);
        const QString anderes = QString::fromLatin1(f.anderes);
        // Both tables are reset for each case, so every case starts from the same stored values.
        sql(QStringLiteral("UPDATE \"Laengen\" SET \"Bestand\" = 4, \"Lagerort\" = NULL"));
        sql(QStringLiteral("UPDATE \"KVHBSH\" SET \"Preis\" = 450.5"));
        auto t = tabelle(tabelleName);
        // The check runs first and passes, because nothing has changed yet. Only then does the
        // other workstation write, which places its change between the check and the write.
        t->BeforePost = [&](TZAbstractRODataset&) {
            EXPECT_TRUE(CheckRecordUnchanged(*t, tabelleName == QLatin1String("Laengen") ? QList<int>{0, 1}
                                                                                         : QList<int>{0}));
            // The UPDATE has no WHERE clause, so it changes every row of the table.
            andererBenutzer(QStringLiteral("UPDATE \"%1\" SET \"%2\" = ?").arg(tabelleName, anderes), {f.seins});
        };
        t->Open();
        ASSERT_TRUE(DataSetFirst(*t));
        if (tabelleName == QLatin1String("Laengen")) {
            // In Laengen the edit must stand on the 12.5 m row, the row that the later SELECT
            // reads.
            ASSERT_TRUE(LocateByValues(*t, {QStringLiteral("KVH0612"), 12.5}));
        }
        t->Edit();
        t->SetFieldByName(feld, f.meins);
        if (f.geschrieben) {
            EXPECT_NO_THROW(t->Post());
        } else {
            try {
                t->Post();
                ADD_FAILURE() << "written over the other change";
            } catch (const EDatabaseError& e) {
                // A blocked write fails with a message beginning "Der Datensatz wurde nicht
                // gefunden".
                EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Der Datensatz wurde nicht gefunden"))) << e.Message().toStdString();
            }
            // Cancel leaves edit mode, so the next case starts from a table that is not being
            // edited.
            t->Cancel();
        }
        // Laengen is read at its 12.5 m row, and KVHBSH holds only one row.
        const QString where = tabelleName == QLatin1String("Laengen") ? QStringLiteral(" WHERE \"Laenge\" > 12") : QString();
        const QVariant gespeichert = wert(QStringLiteral("SELECT \"%1\" FROM \"%2\"").arg(feld, tabelleName) + where);
        const QVariant gespeichertAnderes = wert(QStringLiteral("SELECT \"%1\" FROM \"%2\"").arg(anderes, tabelleName) + where);
        if (f.geschrieben) {
            EXPECT_EQ(gespeichert.toString(), f.meins.toString());
            if (anderes != feld) {
                EXPECT_EQ(gespeichertAnderes.toString(), f.seins.toString());
            }
        } else {
            // When the write was blocked, the stored value is the other workstation's.
            EXPECT_EQ(gespeichert.toString(), f.seins.toString());
        }
        // No case shows a dialog, because the check passed before the other change was made.
        EXPECT_TRUE(dialoge().requests().isEmpty());
    }
}

TEST_P(OptimistischTest, ABusyCheckDoesNothing)
{
    andererBenutzer(QStringLiteral("UPDATE \"Laengen\" SET \"Bestand\" = ? WHERE \"Laenge\" > 12"), {1});
    m_t->Edit();
    m_t->SetFieldByName(QStringLiteral("Bestand"), 3);
    // The flag is global. While it is set, the check answers true and asks nothing even though the
    // record changed. It is reset at once so later tests are not affected.
    OptimisticLockBusy() = true;
    EXPECT_TRUE(CheckRecordUnchanged(*m_t, {0, 1}));
    OptimisticLockBusy() = false;
    EXPECT_TRUE(dialoge().requests().isEmpty());
}

// The backend name becomes the parameter suffix in the test names.
std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    return dbtest::backendName(info.param);
}

// Both suites run their tests on each of the two backends.
INSTANTIATE_TEST_SUITE_P(Backends, DatenbankTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);
INSTANTIATE_TEST_SUITE_P(Backends, OptimistischTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         backendName);

} // namespace
