/*
 * Checks the master-data processing code, first through helpers that need no database and then
 * against a real test database on both SQLite and PostgreSQL. StammdatenBasis installs a
 * TestEinstellungen whose fields stand in for the settings and which collects batch-log and trace
 * lines. It also installs a ScriptedInteraction that records every dialog request and answers from
 * a queue. TearDown undoes all of this and resets the globals, so no state carries over to the
 * next test. StammdatenTest adds one test database per test and points Globals().Datenbank and
 * HomeVerzeichnis at it. Its sql and wert helpers use a second connection, so a test can check
 * what the code wrote. StammdatenOeffnen has to run before the table functions are called.
 */
#include "app/FehlerMelden.h"
#include "app/VerarbeitungStammdaten.h"

#include "Allgemeines/DBErweiterungen.h"
#include "Allgemeines/DBLookup.h"
#include "support/DbTestServer.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/AuftragImport.h"
#include "app/DataModul.h"
#include "app/Globals.h"
#include "platform/Interaction.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using dbtest::Backend;

namespace {

// Settings whose answers come from public fields that a test sets directly; BatchLog and Trace
// only append to lists that the test reads afterwards.
class TestEinstellungen : public TStammdatenEinstellungen {
public:
    QStringList Stammverzeichnisse() const override { return verzeichnisse; }
    bool NeuesMaterialAnlegen() const override { return anlegen; }
    bool AnschnittAnfangUndEnde() const override { return anfangUndEnde; }
    QStringList Standardgroessen() const override { return standard; }
    QList<QPair<QString, QString>> Materialzuordnung() const override { return zuordnung; }
    QString SonstigesText(const QString& key) const override { return sonstiges.value(key); }
    QString BenutzerOption() const override { return benutzer; }
    void BatchLog(const QString& line) override { log << line; }
    void Trace(const QString& line) override { trace << line; }

    QStringList verzeichnisse;
    // Starts as true, so MaterialAnlegen may create materials unless a test switches this off.
    bool anlegen = true;
    bool anfangUndEnde = false;
    QStringList standard;
    QList<QPair<QString, QString>> zuordnung;
    // A key that is missing gives an empty string through QMap::value, which ErgebnisSortieren
    // treats as "do not sort".
    QMap<QString, QString> sonstiges;
    QString benutzer;
    QStringList log;
    QStringList trace;
};

// Settings, globals and dialogs of one test.
class StammdatenBasis : public ::testing::Test {
protected:
    // The raw pointer is taken before the unique_ptr is moved into SetStammdatenEinstellungen, so
    // the test can still change the fields. setInteraction returns the previous service, which is
    // kept for TearDown. The working directory is saved because PfadAufloesen changes it.
    void SetUp() override
    {
        auto e = std::make_unique<TestEinstellungen>();
        m_einstellungen = e.get();
        SetStammdatenEinstellungen(std::move(e));
        m_alteInteraktion = platform::setInteraction(std::make_unique<platform::ScriptedInteraction>());
        m_altesVerzeichnis = QDir::currentPath();
    }
    // Reverses SetUp and clears the globals, so Stapelbetrieb, HomeVerzeichnis or
    // OptimierungsErgebnisse set by one test never reach the next.
    void TearDown() override
    {
        QDir::setCurrent(m_altesVerzeichnis);
        DataModule1Freigeben();
        platform::setInteraction(std::move(m_alteInteraktion));
        SetStammdatenEinstellungen(nullptr);
        ResetGlobals();
    }
    // The static_cast holds only while the ScriptedInteraction installed in SetUp is still the
    // active service.
    platform::ScriptedInteraction& dialoge()
    {
        return static_cast<platform::ScriptedInteraction&>(platform::interaction());
    }

    TestEinstellungen* m_einstellungen = nullptr;
    std::unique_ptr<platform::Interaction> m_alteInteraktion;
    QString m_altesVerzeichnis;
};

// ---------------------------------------------------------------------------
// Helpers without a database.

using OhneDatenbank = StammdatenBasis;

// Zero and negative IDs give an empty text. Positive IDs get an "R" prefix and are padded to three
// digits, and wider numbers are not cut: 1234 becomes R1234.
TEST_F(OhneDatenbank, RestIDText)
{
    const struct {
        int id;
        const char* text;
    } faelle[] = {{0, ""}, {-5, ""}, {7, "R007"}, {45, "R045"}, {100, "R100"}, {1234, "R1234"}};
    for (const auto& f : faelle)
        EXPECT_EQ(RestIDText(f.id), QString::fromUtf8(f.text)) << f.id;
}

// The name is replaced in place by the first entry whose left side matches exactly, with case
// counting. "KVH 6/14" does not match the entry "kvh 6/14". The duplicate "KVH 6/12" gives
// KVH0612, not ZWEITER. Names with no match, and the empty name, stay as they are.
TEST_F(OhneDatenbank, MaterialZuordnenComparesExactly)
{
    m_einstellungen->zuordnung = {{"KVH 6/12", "KVH0612"}, {"kvh 6/14", "KVH0614"}, {"KVH 6/12", "ZWEITER"}};
    const struct {
        const char* name;
        const char* result;
    } faelle[] = {{"KVH 6/12", "KVH0612"}, {"KVH 6/14", "KVH 6/14"}, {"kvh 6/14", "KVH0614"}, {"", ""}};
    for (const auto& f : faelle) {
        QString name = QString::fromUtf8(f.name);
        MaterialZuordnen(name);
        EXPECT_EQ(name, QString::fromUtf8(f.result)) << f.name;
    }
}

// An empty folder returns the file unchanged, and an empty file gives an empty path. A relative
// folder is placed under HomeVerzeichnis, which already ends in '/'. An absolute file ignores the
// folder. A drive-letter folder counts as absolute and is joined with '/'.
TEST_F(OhneDatenbank, ImportDateiPfad)
{
    Globals().HomeVerzeichnis = QStringLiteral("/home/werk/");
    const struct {
        const char* ordner;
        const char* datei;
        const char* result;
    } faelle[] = {
        {"", "a.xls", "a.xls"},
        {"/import", "", ""},
        {"/import", "a.xls", "/import/a.xls"},
        {"import", "a.xls", "/home/werk/import/a.xls"},
        {"/import", "/daten/a.xls", "/daten/a.xls"},
        {"C:\\import", "a.xls", "C:\\import/a.xls"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.datei);
        EXPECT_EQ(ImportDateiPfad(QString::fromUtf8(f.ordner), QString::fromUtf8(f.datei)), QString::fromUtf8(f.result));
    }
}

// When interactive, the call shows one dialog and logs nothing. In batch mode the dialog count
// stays at 1 and the text goes to the batch log with the prefix "FEHLER: ".
TEST_F(OhneDatenbank, FehlerMeldenShowsOrLogsInBatchMode)
{
    FehlerMelden(QStringLiteral("Datei fehlt"));
    ASSERT_EQ(dialoge().requests().size(), 1);
    EXPECT_EQ(dialoge().requests().first().text, QStringLiteral("Datei fehlt"));
    EXPECT_TRUE(m_einstellungen->log.isEmpty());

    Globals().Stapelbetrieb = true;
    FehlerMelden(QStringLiteral("Datei fehlt"));
    EXPECT_EQ(dialoge().requests().size(), 1);
    EXPECT_EQ(m_einstellungen->log, QStringList{QStringLiteral("FEHLER: Datei fehlt")});
}

TEST_F(OhneDatenbank, BenutzerNameTakesTheCommandLineOption)
{
    m_einstellungen->benutzer = QStringLiteral("lager2");
    EXPECT_EQ(BenutzerName(), QStringLiteral("lager2"));
}

// Uses a real temporary folder, because resolving checks which base folders exist and creates
// folders on disk.
TEST_F(OhneDatenbank, PfadAufloesen)
{
    QTemporaryDir tmp;
    const QString basis = tmp.filePath(QStringLiteral("stamm"));
    QDir().mkpath(basis);
    Globals().HomeVerzeichnis = tmp.path() + QLatin1Char('/');
    m_einstellungen->benutzer = QStringLiteral("meier");

    // Without base folders.
    EXPECT_EQ(PfadAufloesen(QString()), Globals().HomeVerzeichnis);
    EXPECT_EQ(PfadAufloesen(QStringLiteral("/abs/pdf")), QStringLiteral("/abs/pdf"));
    EXPECT_EQ(PfadAufloesen(QStringLiteral("pdf")), QStringLiteral("pdf"));
    // Resolving switches the working directory to the home folder. Both sides are compared as
    // canonical paths, so a temporary folder reached through a symlink still matches.
    EXPECT_EQ(QDir::currentPath(), QDir(tmp.path()).canonicalPath());

    // The first existing base folder serves relative paths.
    m_einstellungen->verzeichnisse = {tmp.filePath(QStringLiteral("fehlt")), basis, tmp.path()};
    // "fehlt" does not exist, so the second entry is the first one that exists and gets "/pdf"
    // added. Absolute paths still ignore the base folders.
    EXPECT_EQ(PfadAufloesen(QStringLiteral("pdf")), basis + QStringLiteral("/pdf"));
    EXPECT_EQ(PfadAufloesen(QStringLiteral("/abs/pdf")), QStringLiteral("/abs/pdf"));
    // None exists: the last line is taken.
    m_einstellungen->verzeichnisse = {tmp.filePath(QStringLiteral("a")), tmp.filePath(QStringLiteral("b"))};
    EXPECT_EQ(PfadAufloesen(QStringLiteral("pdf")), tmp.filePath(QStringLiteral("b")) + QStringLiteral("/pdf"));

    // "$USER" is replaced ignoring case, and the folder is created.
    m_einstellungen->verzeichnisse.clear();
    const QString mitUser = tmp.filePath(QStringLiteral("$User/pdf"));
    // The "$User" spelling shows the match ignores case. It is replaced by BenutzerName(), the
    // folder meier/pdf is created, and no dialog appears.
    EXPECT_EQ(PfadAufloesen(mitUser), tmp.filePath(QStringLiteral("meier/pdf")));
    EXPECT_TRUE(QFileInfo(tmp.filePath(QStringLiteral("meier/pdf"))).isDir());
    EXPECT_TRUE(dialoge().requests().isEmpty());

    // A folder that cannot be created is reported, the path returned anyway.
    QFile sperre(tmp.filePath(QStringLiteral("datei")));
    ASSERT_TRUE(sperre.open(QIODevice::WriteOnly));
    sperre.close();
    const QString unmoeglich = tmp.filePath(QStringLiteral("datei/$USER"));
    EXPECT_EQ(PfadAufloesen(unmoeglich), tmp.filePath(QStringLiteral("datei/meier")));
    ASSERT_EQ(dialoge().requests().size(), 1);
    EXPECT_EQ(dialoge().requests().first().text,
              QStringLiteral("Das Verzeichnis ") + tmp.filePath(QStringLiteral("datei/meier"))
                  + QStringLiteral("\r\nKann nicht angelegt werden!"));
}

// Builds one cutting plan. The given parts get row numbers counting up from 1, and a final 100 mm
// part with row 0 is appended. reihenfolge reads only the first part, so that length identifies
// the plan.
TOptimierungsErgebnis plan(const char* material, double stange, int anzahl, std::initializer_list<double> teile)
{
    TOptimierungsErgebnis e;
    e.Daten.Material = QString::fromUtf8(material);
    e.Daten.Stangenlaenge = stange;
    e.Anzahl = anzahl;
    int zeile = 1;
    for (double t : teile)
        e.Teile.push_back({zeile++, 0, t});
    e.Teile.push_back({0, 0, 100});  // the remnant does not count as used
    return e;
}

// Writes each global result as material/bar length/count/first part length, for example
// "KVH0612/6000.3/3/1000". QString::arg on a double prints 6000 without decimals.
QStringList reihenfolge()
{
    QStringList r;
    for (const TOptimierungsErgebnis& e : Globals().OptimierungsErgebnisse)
        r << QStringLiteral("%1/%2/%3/%4").arg(e.Daten.Material).arg(e.Daten.Stangenlaenge).arg(e.Anzahl)
                 .arg(e.Teile.front().Laenge);
    return r;
}

// With "+", materials sort ascending and then bar lengths ascending. 6000.3 and 6000 are treated
// as the same length, so the larger bar count (3 before 1) decides, and after that the larger
// first part (2500 before 2000). "-" reverses only the bar length: BSH still comes first and the
// order within equal lengths stays the same. With no setting the list keeps its order.
TEST_F(OhneDatenbank, ErgebnisSortierenByMaterialBarCountAndUse)
{
    const TOptimierungsErgebnisse plaene{
        plan("KVH0612", 6000, 1, {2000}), plan("BSH1020", 12000, 1, {5000}), plan("KVH0612", 13000, 2, {4000}),
        plan("KVH0612", 6000.3, 3, {1000}), plan("KVH0612", 6000, 1, {2500}), plan("KVH0612", 5000, 1, {1000}),
    };
    const struct {
        const char* setting;
        QStringList want;
    } faelle[] = {
        {"+", {"BSH1020/12000/1/5000", "KVH0612/5000/1/1000", "KVH0612/6000.3/3/1000", "KVH0612/6000/1/2500",
               "KVH0612/6000/1/2000", "KVH0612/13000/2/4000"}},
        {"-", {"BSH1020/12000/1/5000", "KVH0612/13000/2/4000", "KVH0612/6000.3/3/1000", "KVH0612/6000/1/2500",
               "KVH0612/6000/1/2000", "KVH0612/5000/1/1000"}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.setting);
        Globals().OptimierungsErgebnisse = plaene;
        m_einstellungen->sonstiges[QStringLiteral("SchnittplanSortieren")] = QString::fromUtf8(f.setting);
        ErgebnisSortieren();
        EXPECT_EQ(reihenfolge(), f.want);
    }
    Globals().OptimierungsErgebnisse = plaene;
    m_einstellungen->sonstiges.clear();
    ErgebnisSortieren();
    EXPECT_EQ(Globals().OptimierungsErgebnisse, plaene);
}

// ---------------------------------------------------------------------------
// With the master database, on SQLite and PostgreSQL.

class StammdatenTest : public StammdatenBasis, public ::testing::WithParamInterface<Backend> {
protected:
    // The base SetUp runs first so the settings and dialog service exist. The code under test
    // reaches the database through Globals, while m_conn is a separate connection used to check
    // results.
    void SetUp() override
    {
        StammdatenBasis::SetUp();
        m_db = std::make_unique<dbtest::TestDatenbank>(GetParam(), schemaOrdner());
        m_conn = m_db->verbinden();
        Globals().Datenbank = m_db->verbindung();
        Globals().HomeVerzeichnis = m_db->home() + QLatin1Char('/');
    }
    // The base TearDown releases the data module before the helper connection and the test
    // database are destroyed.
    void TearDown() override
    {
        StammdatenBasis::TearDown();
        m_conn.reset();
        m_db.reset();
    }
    void sql(const QString& statement, const QVariantList& werte = {}) { m_conn->Ausfuehren(statement, werte); }
    // Returns the first column of the first row, or a null QVariant when the query gives no rows.
    QVariant wert(const QString& statement, const QVariantList& werte = {})
    {
        QSqlQuery q = m_conn->Ausfuehren(statement, werte);
        return q.next() ? q.value(0) : QVariant();
    }
    // Inserts one stock length. The length is given in metres (6.0), while GroessentabelleLesen
    // reports millimetres (6000). Optional columns are null when left out.
    void laenge(const QString& name, double m, int bestand, const QVariant& artikel = {},
                const QVariant& bestell = {}, const QVariant& lagerort = {})
    {
        sql(QStringLiteral("INSERT INTO \"Laengen\" (\"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\", \"ArtikelNummer\", "
                           "\"BestellNummer\", \"Lagerort\") VALUES (?, ?, ?, ?, ?, ?)"),
            {name, m, bestand, artikel, bestell, lagerort});
    }

    std::unique_ptr<dbtest::TestDatenbank> m_db;
    std::unique_ptr<TZConnection> m_conn;
};

// Opening reads Adressen, Material and Reste but leaves Laengen closed. It binds DSMaterial and
// makes the module's connection the lookup connection.
TEST_P(StammdatenTest, StammdatenOeffnenOpensTheThreeTables)
{
    sql(QStringLiteral("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\") VALUES (?)"), {QStringLiteral("NUR0101")});
    ASSERT_TRUE(StammdatenOeffnen());
    TDataModule1& dm = DataModule1();
    EXPECT_TRUE(dm.Adressen.Active());
    EXPECT_TRUE(dm.Material.Active());
    EXPECT_TRUE(dm.Reste.Active());
    EXPECT_FALSE(dm.Laengen.Active());
    EXPECT_EQ(dm.Material.RecordCount(), 1);
    EXPECT_EQ(dm.DSMaterial.DataSet, &dm.Material);
    EXPECT_EQ(LookupConnection(), &dm.Connection);
    EXPECT_TRUE(dialoge().requests().isEmpty());

    // Opening again (another database) reads the tables anew.
    dbtest::TestDatenbank andere(GetParam(), schemaOrdner(), true);
    Globals().Datenbank = andere.verbindung();
    Globals().HomeVerzeichnis = andere.home() + QLatin1Char('/');
    ASSERT_TRUE(StammdatenOeffnen());
    EXPECT_FALSE(LocateByValues(dm.Material, {QStringLiteral("NUR0101")}));
    auto c = andere.verbinden();
    QSqlQuery q = c->Ausfuehren(QStringLiteral("SELECT COUNT(*) FROM \"KVHBSH\""));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(dm.Material.RecordCount(), q.value(0).toInt());
}

TEST_P(StammdatenTest, StammdatenOeffnenReportsAFailure)
{
    // SQLite gets a connection string in a different format. PostgreSQL keeps its string but
    // points to a database name that does not exist. In both cases connecting fails.
    const QString fehlt = GetParam() == Backend::SQLite
        ? QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=FEHLT.mdb;Mode=ReadWrite;Extended")
        : QString(m_db->verbindung()).replace(QStringLiteral("Database="), QStringLiteral("Database=gibtesnicht"));
    Globals().Datenbank = fehlt;
    EXPECT_FALSE(StammdatenOeffnen());
    ASSERT_EQ(dialoge().requests().size(), 1);
    const platform::DialogRequest& r = dialoge().requests().first();
    EXPECT_TRUE(r.text.startsWith(QStringLiteral("Fehler beim Öffnen der Stammdaten:\r\n"))) << r.text.toStdString();
    EXPECT_EQ(r.msgType, platform::MsgType::Error);
    EXPECT_FALSE(DataModule1().Connection.Connected());
}

// The search "LÄRCHE1212" finds "Lärche1212", so the match ignores case, including the umlaut. The
// 0 m row and the KVH0612 row are left out, and the rest are sorted by length in millimetres. The
// row without ArtikelNummer takes its BestellNummer B5, and the old entry in t is replaced.
TEST_P(StammdatenTest, GroessentabelleLesenReadsTheStockLengths)
{
    laenge(QStringLiteral("Lärche1212"), 6.0, 4, QStringLiteral("A6"), QStringLiteral("B6"), QStringLiteral("Halle 1"));
    laenge(QStringLiteral("Lärche1212"), 5.0, 2, QVariant(), QStringLiteral("B5"));
    laenge(QStringLiteral("Lärche1212"), 0.0, 9);
    laenge(QStringLiteral("KVH0612"), 7.0, 1);
    ASSERT_TRUE(StammdatenOeffnen());

    TGroessentabelle t{{1, 1, false, "alt", "alt"}};
    GroessentabelleLesen(QStringLiteral("LÄRCHE1212"), t);
    const TGroessentabelle want{{5000, 2, true, QStringLiteral("B5"), QString()},
                                {6000, 4, true, QStringLiteral("A6"), QStringLiteral("Halle 1")}};
    EXPECT_EQ(t, want);

    // An unknown material empties the table instead of keeping the previous rows.
    GroessentabelleLesen(QStringLiteral("gibt es nicht"), t);
    EXPECT_TRUE(t.empty());
}

// Without the ArtikelNummer column the BestellNummer fills ArtikelNummer. Without both columns it
// is empty, and Bestand is still read.
TEST_P(StammdatenTest, GroessentabelleLesenWithoutTheArticleNumberField)
{
    laenge(QStringLiteral("KVH0612"), 6.0, 4, QStringLiteral("A6"), QStringLiteral("B6"));
    sql(QStringLiteral("ALTER TABLE \"Laengen\" DROP COLUMN \"ArtikelNummer\""));
    ASSERT_TRUE(StammdatenOeffnen());
    TGroessentabelle t;
    GroessentabelleLesen(QStringLiteral("KVH0612"), t);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t.front().ArtikelNummer, QStringLiteral("B6"));

    sql(QStringLiteral("ALTER TABLE \"Laengen\" DROP COLUMN \"BestellNummer\""));
    // The module was already open when the second column was dropped, so it is released and opened
    // again on the changed table.
    DataModule1Freigeben();
    ASSERT_TRUE(StammdatenOeffnen());
    GroessentabelleLesen(QStringLiteral("KVH0612"), t);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t.front().ArtikelNummer, QString());
    EXPECT_EQ(t.front().Bestand, 4);
}

// The standard sizes use decimal commas. The test expects entry 1 as Anschnitt1 (1.5), entry 2 as
// Schnittstaerke (4), entry 3 as Preis (465.5), and the rest as stock lengths: 6 m and 12,5 m
// become 6000 and 12500, while 0 gives no row. The four trailing digits of the name give width and
// height ("ABC1012" gives ABC with 10 and 12). "AB12" has only two digits, so the whole name is
// the material, with 0/0. The group is the material without its digits ("KVH 6x" becomes "KVH x").
TEST_P(StammdatenTest, MaterialAnlegenDerivesTheMaterialFromItsName)
{
    m_einstellungen->standard = {QStringLiteral("1,5"), QStringLiteral("4"), QStringLiteral("465,50"),
                                 QStringLiteral("6"), QStringLiteral("0"), QStringLiteral("12,5")};
    ASSERT_TRUE(StammdatenOeffnen());
    const struct {
        const char* name;
        bool anfangUndEnde;
        const char* material;
        const char* gruppe;
        int breite;
        int hoehe;
    } faelle[] = {
        {"ABC1012", false, "ABC", "ABC", 10, 12},
        {"AB12", true, "AB12", "AB", 0, 0},
        {"KVH 6x1214", false, "KVH 6x", "KVH x", 12, 14},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        m_einstellungen->anfangUndEnde = f.anfangUndEnde;
        const QString name = QString::fromUtf8(f.name);
        ASSERT_TRUE(MaterialAnlegen(name));
        QSqlQuery q = m_conn->Ausfuehren(
            QStringLiteral("SELECT \"KVHMaterial\", \"Gruppe\", \"KVHBreite\", \"KVHHoehe\", \"KVHQualitaet\", "
                           "\"Anschnitt1\", \"Anschnitt2\", \"Schnittstaerke\", \"Preis\" FROM \"KVHBSH\" "
                           "WHERE \"KVHSUCHBEGRIFF\" = ?"),
            {name});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QString::fromUtf8(f.material));
        EXPECT_EQ(q.value(1).toString(), QString::fromUtf8(f.gruppe));
        EXPECT_EQ(q.value(2).toInt(), f.breite);
        EXPECT_EQ(q.value(3).toInt(), f.hoehe);
        EXPECT_EQ(q.value(4).toString(), QStringLiteral("-"));
        EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 1.5);
        // Anschnitt2 is filled only when AnschnittAnfangUndEnde is on; otherwise it stays null.
        EXPECT_EQ(q.value(6).isNull(), !f.anfangUndEnde);
        EXPECT_DOUBLE_EQ(q.value(7).toDouble(), 4);
        EXPECT_DOUBLE_EQ(q.value(8).toDouble(), 465.5);

        TGroessentabelle t;
        GroessentabelleLesen(name, t);
        ASSERT_EQ(t.size(), 2u);
        EXPECT_DOUBLE_EQ(t.at(0).Laenge, 6000);
        EXPECT_DOUBLE_EQ(t.at(1).Laenge, 12500);
    }
}

// Creation is refused for an empty name, for a name that exists in another case, when the setting
// is off, and in batch mode. Neither table gains a row.
TEST_P(StammdatenTest, MaterialAnlegenLeavesTheMasterDataAlone)
{
    sql(QStringLiteral("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\") VALUES (?)"), {QStringLiteral("Lärche1212")});
    ASSERT_TRUE(StammdatenOeffnen());
    const QString count = QStringLiteral("SELECT COUNT(*) FROM \"KVHBSH\"");
    EXPECT_FALSE(MaterialAnlegen(QString()));
    EXPECT_FALSE(MaterialAnlegen(QStringLiteral("LÄRCHE1212")));
    m_einstellungen->anlegen = false;
    EXPECT_FALSE(MaterialAnlegen(QStringLiteral("NEU0612")));
    m_einstellungen->anlegen = true;
    Globals().Stapelbetrieb = true;
    EXPECT_FALSE(MaterialAnlegen(QStringLiteral("NEU0612")));
    EXPECT_EQ(wert(count).toInt(), 1);
    EXPECT_EQ(wert(QStringLiteral("SELECT COUNT(*) FROM \"Laengen\"")).toInt(), 0);
}

// An import created the missing materials while it read its file, before
// the save question whose "Abbrechen" ended it: the master data changes
// only when the rows are applied.
TEST_P(StammdatenTest, AnImportCreatesItsMaterialsOnlyWhenItIsApplied)
{
    // The CSV row holds one line whose material NEU0612 is not yet in the master data.
    ASSERT_TRUE(StammdatenOeffnen());
    const QString csv = m_db->home() + QStringLiteral("/liste.csv");
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("2;2,5;NEU0612\r\n");
    f.close();
    TImportUmgebung u = ImportUmgebungAusEinstellungen(QString());
    u.Definition = QStringLiteral("|N|\r\n1||\r\nA||\r\nB|m|\r\n||\r\n||\r\nC||\r\n||\r\n||\r\n||\r\n||\r\n||");
    // A fixed price is set so the last check can show that a newly created material does not
    // receive it.
    u.Festpreis = 99;
    TImportData data;
    data.Datei = csv;
    data.Typ = itExcel;
    TAuftragDokument auftrag;
    const QString anzahl = QStringLiteral("SELECT COUNT(*) FROM \"KVHBSH\" WHERE \"KVHSUCHBEGRIFF\" = 'NEU0612'");

    // A changed order: the save question comes after the file was read.
    Globals().Geaendert = true;
    // The queued Cancel answers the save question. The import returns false, and the material read
    // from the file must not exist yet.
    dialoge().pushButton(platform::mrCancel);
    EXPECT_FALSE(AuftragImportieren(auftrag, data, u, nullptr));
    ASSERT_EQ(dialoge().requests().size(), 1);
    EXPECT_TRUE(dialoge().requests().front().text.startsWith(QStringLiteral("Soll die Datei ")));
    EXPECT_EQ(wert(anzahl).toInt(), 0);

    // Answering No skips saving and applies the rows. Only now is NEU0612 created and placed in
    // grid row 1.
    dialoge().pushButton(platform::mrNo);
    EXPECT_TRUE(AuftragImportieren(auftrag, data, u, nullptr));
    EXPECT_EQ(wert(anzahl).toInt(), 1);
    ASSERT_EQ(auftrag.Grid().Rows(), 1);
    EXPECT_EQ(auftrag.Grid().GetCellText(spMaterial, 1), QStringLiteral("NEU0612"));
    // A material that is created needs no price of its own.
    EXPECT_EQ(auftrag.Grid().GetCellText(spFestpreis, 1), QString());
}

// 35 KVH rows and one BSH row. "kvh" finds the KVH rows regardless of case, but the list stops at
// the first 30 in ascending order. A null first argument is accepted.
TEST_P(StammdatenTest, MaterialListeFuellenListsThirtyMatches)
{
    for (int i = 0; i < 35; ++i)
        sql(QStringLiteral("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\") VALUES (?)"),
            {QStringLiteral("KVH%1").arg(i, 2, 10, QLatin1Char('0'))});
    sql(QStringLiteral("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\") VALUES (?)"), {QStringLiteral("BSH1020")});
    ASSERT_TRUE(StammdatenOeffnen());
    QStringList items;
    MaterialListeFuellen(nullptr, items, QStringLiteral("kvh"));
    QStringList want;
    for (int i = 0; i < 30; ++i)
        want << QStringLiteral("KVH%1").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(items, want);
    items.clear();
    MaterialListeFuellen(nullptr, items, QStringLiteral("BSH"));
    EXPECT_EQ(items, QStringList{QStringLiteral("BSH1020")});
}

// Checks the conflict handling when two data modules on the same database post the same Laengen
// row.
TEST_P(StammdatenTest, TwoWorkstationsEditingOneLength)
{
    laenge(QStringLiteral("KVH0612"), 6.0, 4);
    laenge(QStringLiteral("KVH0612"), 12.5, 8);
    ASSERT_TRUE(StammdatenOeffnen());
    TDataModule1& hier = DataModule1();

    // A second, independent module stands for another workstation with its own connection.
    TDataModule1 dort;
    dort.Connection.Database = Globals().Datenbank;
    dort.Connection.HomeVerzeichnis = Globals().HomeVerzeichnis;
    dort.Connection.Connect();

    TGroessentabelle t;
    // Called before locating in hier.Laengen, which StammdatenOeffnen leaves closed.
    GroessentabelleLesen(QStringLiteral("KVH0612"), t);
    ASSERT_TRUE(LocateByValues(hier.Laengen, {QStringLiteral("KVH0612"), 12.5}));
    hier.Laengen.Edit();
    hier.Laengen.SetFieldByName(QStringLiteral("Bestand"), 7);

    // The search with "kvh0612" in lower case still finds the row, so locating ignores case.
    ASSERT_TRUE(LocateByValues(dort.Laengen, {QStringLiteral("kvh0612"), 12.5}));
    dort.Laengen.Edit();
    dort.Laengen.SetFieldByName(QStringLiteral("Bestand"), 5);
    dort.Laengen.Post();
    EXPECT_TRUE(dialoge().requests().isEmpty());

    // Answer index 1 is queued before Post so that the conflict question takes it. It drops the
    // local 7: the database and hier both show the other workstation's 5.
    platform::DialogResult verwerfen;
    verwerfen.index = 1;
    dialoge().push(verwerfen);
    hier.Laengen.Post();
    ASSERT_EQ(dialoge().requests().size(), 1);
    EXPECT_EQ(dialoge().requests().first().text,
              QStringLiteral("Achtung! Dieser Datensatz wurde soeben von einem anderen Benutzer geändert"));
    const QString bestand = QStringLiteral("SELECT \"Bestand\" FROM \"Laengen\" WHERE \"Laenge\" > 12");
    EXPECT_EQ(wert(bestand).toInt(), 5);
    EXPECT_EQ(hier.Laengen.FieldByName(QStringLiteral("Bestand")).toInt(), 5);

    // Now unchanged elsewhere: the next edit posts without a question.
    hier.Laengen.Edit();
    hier.Laengen.SetFieldByName(QStringLiteral("Bestand"), 6);
    hier.Laengen.Post();
    EXPECT_EQ(dialoge().requests().size(), 1);
    EXPECT_EQ(wert(bestand).toInt(), 6);
}

// An edit writes the trace lines in order: Before EDIT, AFTER Edit, BEFORE POST, Update Record.
TEST_P(StammdatenTest, MaterialEditsWriteTheirTraceLines)
{
    sql(QStringLiteral("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\") VALUES (?)"), {QStringLiteral("KVH0612")});
    ASSERT_TRUE(StammdatenOeffnen());
    TZTable& m = DataModule1().Material;
    ASSERT_TRUE(LocateByValues(m, {QStringLiteral("KVH0612")}));
    m.Edit();
    m.SetFieldByName(QStringLiteral("Preis"), 455.5);
    m.Post();
    EXPECT_EQ(m_einstellungen->trace,
              (QStringList{"Before EDIT", "AFTER Edit", "BEFORE POST", "Update Record"}));
    EXPECT_DOUBLE_EQ(wert(QStringLiteral("SELECT \"Preis\" FROM \"KVHBSH\"")).toDouble(), 455.5);

    // A second record with the same search term fails and says so; the
    // insert stays open with the user's values.
    m_einstellungen->trace.clear();
    m.Insert();
    m.SetFieldByName(QStringLiteral("KVHSUCHBEGRIFF"), QStringLiteral("KVH0612"));
    // The duplicate search term makes Post throw EDatabaseError after "Apply Update". The dataset
    // stays in dsInsert with the typed value kept, and Cancel then drops the pending row.
    EXPECT_THROW(m.Post(), EDatabaseError);
    EXPECT_EQ(m_einstellungen->trace, (QStringList{"BEFORE POST", "Update Record", "Apply Update"}));
    EXPECT_EQ(m.State(), TDataSetState::dsInsert);
    EXPECT_EQ(m.FieldByName(QStringLiteral("KVHSUCHBEGRIFF")).toString(), QStringLiteral("KVH0612"));
    m.Cancel();
}

// For every material in the sample data, the size table has exactly as many entries as Laengen
// rows with a positive length. Every remnant's material must exist in Material.
TEST_P(StammdatenTest, TheDemoDataSetLoadsAndOpens)
{
    dbtest::TestDatenbank demo(GetParam(), schemaOrdner(), true);
    Globals().Datenbank = demo.verbindung();
    Globals().HomeVerzeichnis = demo.home() + QLatin1Char('/');
    ASSERT_TRUE(StammdatenOeffnen());
    auto c = demo.verbinden();
    TDataModule1& dm = DataModule1();
    QSqlQuery q = c->Ausfuehren(QStringLiteral("SELECT COUNT(*) FROM \"KVHBSH\""));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(dm.Material.RecordCount(), q.value(0).toInt());
    for (bool ok = DataSetFirst(dm.Material); ok; ok = DataSetNext(dm.Material)) {
        const QString material = dm.Material.FieldByName(QStringLiteral("KVHSUCHBEGRIFF")).toString();
        SCOPED_TRACE(material.toStdString());
        TGroessentabelle t;
        GroessentabelleLesen(material, t);
        QSqlQuery n = c->Ausfuehren(
            QStringLiteral("SELECT COUNT(*) FROM \"Laengen\" WHERE \"KVHSUCHBEGRIFF\" = ? AND \"Laenge\" > 0"), {material});
        ASSERT_TRUE(n.next());
        EXPECT_EQ(int(t.size()), n.value(0).toInt());
    }
    for (bool ok = DataSetFirst(dm.Reste); ok; ok = DataSetNext(dm.Reste)) {
        const QString material = dm.Reste.FieldByName(QStringLiteral("Restmaterial")).toString();
        EXPECT_TRUE(LocateByValues(dm.Material, {material})) << material.toStdString();
    }
}

// Adds the backend name to each test name, so failures show SQLite or PostgreSQL.
std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    return dbtest::backendName(info.param);
}

// Every TEST_P above runs once per backend.
INSTANTIATE_TEST_SUITE_P(Backends, StammdatenTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

} // namespace
