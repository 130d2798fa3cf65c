/*
 * Provides fresh test databases, either a new SQLite file or a copy of a template database on a
 * throwaway PostgreSQL server that is reached only through a Unix socket. Free helpers make the
 * server folder, run initdb and pg_ctl (through runuser as postgres when the process is root),
 * read the pid, and stop a server by pid when pg_ctl cannot. PgServer is a singleton that starts
 * on first use: it either adopts the shared server named by the record in ServerVariable's folder
 * or starts its own. It builds the templates once and runs admin statements over one named Qt SQL
 * connection. TestDatenbank copies a database per object and drops it when it goes away, while
 * EigenerServer owns a separate server that a test may restart or stop.
 */
#include "DbTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#ifndef QUORVA_DB_OHNE_GTEST
#include <gtest/gtest.h>
#endif

#include <atomic>
#include <csignal>
#include <stdexcept>
#include <unistd.h>

namespace dbtest {
namespace {

// Every server program is run from this folder; the trailing slash lets callers append the program
// name directly.
const QString PgBin = QStringLiteral("/usr/lib/postgresql/15/bin/");
// The same port serves every server: with listen_addresses empty it only names the socket file
// inside each server's own sock folder, so servers in different folders do not clash.
constexpr int PgPort = 55432;
// Name of the one Qt SQL connection PgServer keeps to the maintenance database;
// verbindungSchliessen closes and removes it again.
const QString AdminName = QStringLiteral("quorva_pg_admin");
// Record file in a shared server's folder: the pid on its first line, the base folder on its
// second.
const QString RecordName = QStringLiteral("server.txt");
// A Unix socket path has at most 107 bytes; the server's own name takes 16.
constexpr int MaxSocketDir = 90;

// Every failure becomes std::runtime_error, which the header promises to callers and which stop()
// and the destructors catch.
[[noreturn]] void fehlschlag(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

// Runs args[0] with the rest as its arguments, waiting up to two minutes; on failure the command
// line and its merged output go to *fehler when given.
bool ausfuehren(const QStringList& args, QString* fehler)
{
    QStringList cmd = args;
    QString program = cmd.takeFirst();
    // As root the command goes through runuser as postgres, because the PostgreSQL programs refuse
    // to run as root.
    if (geteuid() == 0) {
        cmd = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + cmd;
        program = QStringLiteral("runuser");
    }
    QProcess p;
    // Merged channels, so the error text also holds what the program wrote to stderr.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, cmd);
    // A timeout, a crash and a nonzero exit code all count as failure.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (fehler)
            *fehler = program + QLatin1Char(' ') + cmd.join(QLatin1Char(' ')) + QStringLiteral(": ")
                      + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

#ifndef QUORVA_DB_OHNE_GTEST
// Stops the server when the test program ends, before Qt goes away.
class StopEnvironment : public ::testing::Environment {
public:
    void TearDown() override;
};
#endif

// True when every folder on the way to path may be entered by others.
bool fuerAlleErreichbar(const QString& path)
{
    // Walks up from path one folder at a time and fails at the first one without the others'
    // execute bit; the root folder itself is not checked.
    for (QDir dir(path); !dir.isRoot(); dir.cdUp())
        if (!(QFile::permissions(dir.absolutePath()) & QFile::ExeOther))
            return false;
    return true;
}

// A folder for a server's files: the server runs as postgres when we are
// root, so the folder must be reachable by it, and the socket path short.
QString serverOrdnerAnlegen(const QString& wunsch)
{
    QString base = wunsch;
    // The socket folder adds "/sock", 5 characters: a wunsch of 85 characters gives 90 and fits,
    // one of 86 falls back to a temporary folder. As root the parent must also be reachable by
    // postgres.
    const bool passt = (geteuid() != 0 || fuerAlleErreichbar(QFileInfo(wunsch).absolutePath()))
                       && wunsch.size() + 5 <= MaxSocketDir;
    // An empty wunsch, as PgServer and EigenerServer pass it, always ends in a new temporary
    // folder.
    if (!passt || base.isEmpty()) {
        QString temp = QDir::tempPath();
        // A long or unreachable temp path is replaced by /tmp: 40 characters plus
        // "/quorva-pg-XXXXXX" (17) plus "/sock" (5) gives 62, well under the limit.
        if ((geteuid() == 0 && !fuerAlleErreichbar(temp)) || temp.size() > 40)
            temp = QStringLiteral("/tmp");
        QTemporaryDir dir(temp + QStringLiteral("/quorva-pg-XXXXXX"));
        if (!dir.isValid())
            fehlschlag(QStringLiteral("no temporary folder for the PostgreSQL server"));
        // The folder must outlive this QTemporaryDir; whoever stops the server removes it.
        dir.setAutoRemove(false);
        base = dir.path();
    }
    QDir().mkpath(base + QStringLiteral("/sock"));
    // rwxr-xr-x, so that processes other than the owner can enter the folder and reach the socket
    // inside.
    QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // As root the whole tree goes to postgres, since initdb then creates data below it as that
    // user.
    if (geteuid() == 0
        && QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("postgres:"), base}) != 0)
        fehlschlag(QStringLiteral("chown of the PostgreSQL folder failed"));
    return base;
}

// Makes a cluster in base and starts it; returns the server's pid.
qint64 serverStarten(const QString& base)
{
    QString fehler;
    const QString data = base + QStringLiteral("/data");
    // trust authentication lets every local connection in as postgres without a password;
    // --no-sync skips flushing the new cluster to disk.
    if (!ausfuehren({PgBin + QStringLiteral("initdb"), QStringLiteral("-D"), data, QStringLiteral("-U"),
                     QStringLiteral("postgres"), QStringLiteral("--auth=trust"), QStringLiteral("-E"),
                     QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")},
                    &fehler))
        fehlschlag(fehler);
    // Written as the server's user: the cluster belongs to it.
    const QString conf = QStringLiteral("listen_addresses = ''\nunix_socket_directories = '%1/sock'\nport = %2\n"
                                        "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n"
                                        "max_connections = 200\n")
                             .arg(base)
                             .arg(PgPort);
    // Appended after initdb's settings, so these values win; printf runs through sh as the
    // server's user, with the settings text inside double quotes.
    if (!ausfuehren({QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("printf \"%1\" >> '%2/postgresql.conf'").arg(conf, data)},
                    &fehler))
        fehlschlag(fehler);
    // -w waits up to 60 seconds until the server takes connections; its log goes to server.log in
    // base.
    if (!ausfuehren({PgBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), data, QStringLiteral("-l"),
                     base + QStringLiteral("/server.log"), QStringLiteral("-w"), QStringLiteral("-t"),
                     QStringLiteral("60"), QStringLiteral("start")},
                    &fehler))
        fehlschlag(fehler);
    QFile pidDatei(data + QStringLiteral("/postmaster.pid"));
    if (!pidDatei.open(QIODevice::ReadOnly))
        fehlschlag(QStringLiteral("the PostgreSQL server wrote no pid file"));
    // The first line of postmaster.pid is the postmaster's pid; an unreadable line gives 0 from
    // toLongLong.
    return pidDatei.readLine().trimmed().toLongLong();
}

// True while pid is a PostgreSQL server of the cluster in base (a pid
// may have been reused since it was recorded).
bool istServer(qint64 pid, const QString& base)
{
    // A pid of 0, as from a missing record or an unreadable pid line, is never taken for a server.
    if (pid <= 0)
        return false;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = cmdline.readAll();
    // cmdline holds the process's arguments; both the word postgres and this cluster's data folder
    // must occur, so a reused pid of another program is not signalled.
    return text.contains("postgres") && text.contains(QFile::encodeName(base + QStringLiteral("/data")));
}

// Stops the server of base: as PostgreSQL does it, then by its pid when
// it is still there (its cluster may be gone with a crashed run's folder).
void serverBeenden(const QString& base, qint64 pid)
{
    // pg_ctl is only tried while the pid file exists, and its failure is ignored because the loop
    // below checks the outcome anyway.
    if (QFileInfo::exists(base + QStringLiteral("/data/postmaster.pid")))
        ausfuehren({PgBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), base + QStringLiteral("/data"),
                    QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
                   nullptr);
    // At most 100 rounds of 100 ms: SIGQUIT for the first 50 (five seconds), then SIGKILL,
    // checking before each signal.
    for (int versuch = 0; versuch < 100 && istServer(pid, base); ++versuch) {
        // SIGQUIT is the server's immediate shutdown; the last resort is SIGKILL.
        ::kill(pid_t(pid), versuch < 50 ? SIGQUIT : SIGKILL);
        QThread::msleep(100);
    }
    // Still alive after about ten seconds: throws, and the callers then leave the folder in place.
    if (istServer(pid, base))
        fehlschlag(QStringLiteral("the PostgreSQL server %1 does not stop").arg(pid));
}

// Template names; the demo template is copied from the plain one.
QString vorlageName(bool demoDaten)
{
    return demoDaten ? QStringLiteral("quorva_vorlage_demo") : QStringLiteral("quorva_vorlage");
}

// One server: the shared one of the test run, or one of this program,
// started on first use.
class PgServer {
public:
    // Function-local static: built on the first call and destroyed at program exit, where its
    // destructor stops the server.
    static PgServer& instance()
    {
        static PgServer server;
        return server;
    }

    QString socketDir() const { return m_base + QStringLiteral("/sock"); }
    bool running() const { return m_running; }

    // A second call after a start does nothing; only stop() clears m_running.
    void start()
    {
        if (m_running)
            return;
        // With the variable set, the shared server is adopted instead of starting one.
        const QString gemeinsam = qEnvironmentVariable(ServerVariable);
        if (!gemeinsam.isEmpty()) {
            QFile record(gemeinsam + QLatin1Char('/') + RecordName);
            if (!record.open(QIODevice::ReadOnly))
                fehlschlag(QStringLiteral("%1 names %2, but no PostgreSQL server is recorded there")
                               .arg(QLatin1String(ServerVariable), gemeinsam));
            // The pid line is skipped: only the base is kept, and a shared server is never stopped
            // from here.
            record.readLine();
            m_base = QString::fromUtf8(record.readLine().trimmed());
            m_gemeinsam = true;
            m_running = true;
            return;
        }
        m_base = serverOrdnerAnlegen(QString());
        m_pid = serverStarten(m_base);
        m_running = true;
    }

    // The admin connection is closed even when no server runs. A shared server is only forgotten;
    // an own server is stopped and its folder removed.
    void stop()
    {
        verbindungSchliessen();
        if (!m_running)
            return;
        // Cleared before stopping, so a later stop() and TestDatenbank's destructor do nothing
        // even when the stop below fails.
        m_running = false;
        if (m_gemeinsam)
            return;
        try {
            serverBeenden(m_base, m_pid);
        } catch (const std::exception&) {
            // Leaves the folder to the server; nothing else can be done here.
            return;
        }
        QDir(m_base).removeRecursively();
    }

    // Runs one statement on the maintenance database.
    void admin(const QString& sql)
    {
        // start() first, so the first admin statement of a test program also starts its server.
        start();
        // Reuses the one named connection; an already open connection is not reopened, so the
        // settings below only take effect for the first open.
        QSqlDatabase db = QSqlDatabase::contains(AdminName)
                              ? QSqlDatabase::database(AdminName)
                              : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), AdminName);
        db.setHostName(socketDir());
        db.setPort(PgPort);
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setUserName(QStringLiteral("postgres"));
        if (!db.isOpen() && !db.open())
            fehlschlag(db.lastError().text());
        QSqlQuery q(db);
        if (!q.exec(sql))
            fehlschlag(q.lastError().text());
    }

    // The template database with the schema (and the demo data); made here
    // for a server of our own, by the set-up for the shared one.
    QString vorlage(bool demoDaten, const QString& schemaFolder)
    {
        start();
        // fertig refers to the flag of the template asked for.
        bool& fertig = demoDaten ? m_demoVorlage : m_vorlage;
        // A shared server's templates were already made by gemeinsamenServerStarten.
        if (!m_gemeinsam && !fertig) {
            vorlagenAnlegen(schemaFolder, demoDaten);
            // Making the demo template also makes a missing plain one, so the plain flag is set
            // either way: a first request with demoDaten true sets both flags, and a later plain
            // request makes nothing.
            m_vorlage = true;
            m_demoVorlage = m_demoVorlage || demoDaten;
        }
        return vorlageName(demoDaten);
    }

    // Makes the template without, and when asked with, the demo data.
    void vorlagenAnlegen(const QString& schemaFolder, bool demoDaten)
    {
        // The plain template is made once from the schema script; the demo template is copied from
        // it and gets only the demo script.
        if (!m_vorlage)
            vorlageFuellen(vorlageName(false), QString(), {schemaFolder + QStringLiteral("/schema-postgresql.sql")});
        if (demoDaten)
            vorlageFuellen(vorlageName(true), vorlageName(false),
                           {schemaFolder + QStringLiteral("/demo-daten.sql")});
    }

    // Adopts a server started by this process as the shared one.
    void alsGemeinsam(const QString& base)
    {
        // No pid is kept, and m_gemeinsam makes stop() only forget the server.
        m_base = base;
        m_gemeinsam = true;
        m_running = true;
    }

    ~PgServer() { stop(); }

private:
    PgServer() = default;

    // Skipped when no QCoreApplication exists any more, as during static destruction after main
    // has returned.
    void verbindungSchliessen()
    {
        if (QCoreApplication::instance() && QSqlDatabase::contains(AdminName)) {
            QSqlDatabase::database(AdminName).close();
            QSqlDatabase::removeDatabase(AdminName);
        }
    }

    void vorlageFuellen(const QString& name, const QString& von, const QStringList& skripte)
    {
        // A plain CREATE DATABASE when von is empty, otherwise a copy of the template named by
        // von.
        admin(QStringLiteral("CREATE DATABASE %1%2").arg(name, von.isEmpty() ? QString() : " TEMPLATE " + von));
        TZConnection c;
        // The socket folder serves as Server, in the same form the settings' connection strings
        // use.
        c.Database = QStringLiteral("Provider=PostgreSQL;Server=%1;Port=%2;Database=%3;User ID=postgres")
                         .arg(socketDir())
                         .arg(PgPort)
                         .arg(name);
        c.Connect();
        for (const QString& skript : skripte)
            skriptAusfuehren(c, skript);
        // A template must have no session when it is copied.
        c.Disconnect();
    }

    // Server folder holding data, sock and server.log.
    QString m_base;
    // Stays 0 for a shared server.
    qint64 m_pid = 0;
    bool m_running = false;
    // True when the server belongs to the whole run and must stay up.
    bool m_gemeinsam = false;
    bool m_vorlage = false;
    bool m_demoVorlage = false;
};

// Numbers the databases of this process; together with the pid in the name, parallel test programs
// on the shared server get distinct names.
std::atomic<int> datenbankZaehler{0};

#ifndef QUORVA_DB_OHNE_GTEST
// Stops the server while Qt and its SQL drivers still exist.
void StopEnvironment::TearDown()
{
    PgServer::instance().stop();
}

// Registered during static initialisation; gtest takes ownership of the environment.
[[maybe_unused]] ::testing::Environment* const stopEnvironment =
    ::testing::AddGlobalTestEnvironment(new StopEnvironment);
#endif

} // namespace

void serverStoppen()
{
    PgServer::instance().stop();
}

// Without a record there is nothing to stop, and the folder is left as it is.
void gemeinsamenServerStoppen(const QString& folder)
{
    QFile record(folder + QLatin1Char('/') + RecordName);
    if (!record.open(QIODevice::ReadOnly))
        return;
    const qint64 pid = record.readLine().trimmed().toLongLong();
    const QString base = QString::fromUtf8(record.readLine().trimmed());
    record.close();
    if (!base.isEmpty())
        serverBeenden(base, pid);
    // The base is removed on its own only when it lies outside folder/server, as after the
    // fallback to a temporary folder; otherwise removing folder takes it along.
    if (!base.isEmpty() && base != folder + QStringLiteral("/server"))
        QDir(base).removeRecursively();
    QDir(folder).removeRecursively();
}

void gemeinsamenServerStarten(const QString& folder, const QString& schemaFolder)
{
    // First clears a server that a crashed run left recorded in folder.
    gemeinsamenServerStoppen(folder);
    if (!QDir().mkpath(folder))
        fehlschlag(QStringLiteral("cannot make %1").arg(folder));
    // The wanted place is folder/server; serverOrdnerAnlegen falls back to a temporary folder when
    // that path is too long or unreachable.
    const QString base = serverOrdnerAnlegen(folder + QStringLiteral("/server"));
    const qint64 pid = serverStarten(base);
    // Recorded at once, so that a failure below still leaves it to the clean-up.
    QFile record(folder + QLatin1Char('/') + RecordName);
    if (!record.open(QIODevice::WriteOnly) || record.write(QByteArray::number(pid) + '\n' + base.toUtf8() + '\n') < 0
        || !record.flush())
        fehlschlag(QStringLiteral("cannot write %1").arg(record.fileName()));
    record.close();
    // The singleton adopts the new server to build both templates; stop() then closes the admin
    // connection and forgets the server, which keeps running for the run.
    PgServer& server = PgServer::instance();
    server.alsGemeinsam(base);
    server.vorlagenAnlegen(schemaFolder, true);
    server.stop();
}

namespace {

// Read again after each start, since the postmaster then has a new pid.
qint64 serverPid(const QString& base)
{
    QFile pidDatei(base + QStringLiteral("/data/postmaster.pid"));
    if (!pidDatei.open(QIODevice::ReadOnly))
        fehlschlag(QStringLiteral("the PostgreSQL server wrote no pid file"));
    return pidDatei.readLine().trimmed().toLongLong();
}

// Common pg_ctl call of EigenerServer: logs to server.log and waits up to 60 seconds; args give
// the mode and the action.
void pgCtl(const QString& base, const QStringList& args)
{
    QString fehler;
    if (!ausfuehren(QStringList{PgBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), base + QStringLiteral("/data"),
                                QStringLiteral("-l"), base + QStringLiteral("/server.log"), QStringLiteral("-w"),
                                QStringLiteral("-t"), QStringLiteral("60")}
                        + args,
                    &fehler))
        fehlschlag(fehler);
}

// Same form as TestDatenbank's connection strings, with the sock folder below base as Server.
QString verbindungsText(const QString& base, const QString& datenbank)
{
    return QStringLiteral("Provider=PostgreSQL;Server=%1/sock;Port=%2;Database=%3;User ID=postgres")
        .arg(base)
        .arg(PgPort)
        .arg(datenbank);
}

} // namespace

// When the start fails, the new folder is removed before the exception goes on.
EigenerServer::EigenerServer()
{
    m_base = serverOrdnerAnlegen(QString());
    try {
        m_pid = serverStarten(m_base);
    } catch (...) {
        QDir(m_base).removeRecursively();
        throw;
    }
}

EigenerServer::~EigenerServer()
{
    try {
        // As in PgServer::stop: a server that does not stop keeps its folder.
        serverBeenden(m_base, m_pid);
    } catch (const std::exception&) {
        // Leaves the folder to the server; nothing else can be done here.
        return;
    }
    QDir(m_base).removeRecursively();
}

QString EigenerServer::datenbankAnlegen(const QString& schemaFolder, bool demoDaten)
{
    // Names count per object from 1: quorva_eigen_1, quorva_eigen_2, and so on.
    const QString name = QStringLiteral("quorva_eigen_%1").arg(++m_datenbanken);
    {
        // The block ends this maintenance connection object before the new database is filled.
        TZConnection admin;
        admin.Database = verbindungsText(m_base, QStringLiteral("postgres"));
        admin.Connect();
        admin.Ausfuehren(QStringLiteral("CREATE DATABASE %1").arg(name));
    }
    TZConnection c;
    c.Database = verbindungsText(m_base, name);
    c.Connect();
    skriptAusfuehren(c, schemaFolder + QStringLiteral("/schema-postgresql.sql"));
    if (demoDaten)
        skriptAusfuehren(c, schemaFolder + QStringLiteral("/demo-daten.sql"));
    // Returns the connection string of the new database as used for c.
    return c.Database;
}

void EigenerServer::neuStarten()
{
    // Fast mode ends every session; the postmaster's new pid is read back.
    pgCtl(m_base, {QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("restart")});
    m_pid = serverPid(m_base);
}

void EigenerServer::anhalten()
{
    // m_pid keeps the old pid; the destructor then skips pg_ctl because the pid file is gone.
    pgCtl(m_base, {QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("stop")});
}

void EigenerServer::starten()
{
    pgCtl(m_base, {QStringLiteral("start")});
    m_pid = serverPid(m_base);
}

// Example: bedingung "n <= 2" with code "40001" fails the row updates that draw 1 and 2 from the
// sequence and lets later ones pass. Both texts go into the function body as they stand.
void konfliktEinrichten(TZConnection& connection, const QString& table, const QString& bedingung,
                        const QString& code)
{
    // The sequence advances once for each updated row that fires the trigger, in every session.
    connection.Ausfuehren(QStringLiteral("CREATE SEQUENCE versuche"));
    connection.Ausfuehren(QStringLiteral("CREATE FUNCTION konflikt() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                         "DECLARE n bigint := nextval('versuche'); BEGIN IF %1 THEN RAISE "
                                         "EXCEPTION 'Konflikt' USING ERRCODE = '%2'; END IF; RETURN NEW; END $$")
                              .arg(bedingung, code));
    // A BEFORE UPDATE row trigger, so the exception aborts the whole UPDATE statement.
    connection.Ausfuehren(QStringLiteral("CREATE TRIGGER konflikt BEFORE UPDATE ON %1 FOR EACH ROW "
                                         "EXECUTE FUNCTION konflikt()")
                              .arg(connection.QuoteIdent(table)));
}

void skriptAusfuehren(TZConnection& connection, const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + file).toStdString());
    const QString text = QString::fromUtf8(f.readAll());
    // One transaction: SQLite syncs the file once instead of after every
    // statement, which made each fresh database cost most of its test.
    TTransaktion transaktion(connection);
    QString statement;
    // Lines beginning with "--" are dropped; the others collect until a line ends with ";", which
    // is cut off before the statement is sent. Text after the last such line is never run.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        statement += line + QLatin1Char('\n');
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            connection.Ausfuehren(statement.trimmed().chopped(1));
            statement.clear();
        }
    }
    // Reached only when every statement has run.
    transaktion.Commit();
}

TestDatenbank::TestDatenbank(Backend backend, const QString& schemaFolder, bool demoDaten)
    : m_backend(backend)
{
    if (backend == Backend::SQLite) {
        // SQLite: an empty file is made in the home folder, and the connection string names it
        // relative to home().
        QFile datei(m_home.filePath(QStringLiteral("ZORBE.mdb")));
        datei.open(QIODevice::WriteOnly);
        datei.close();
        m_verbindung = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=ZORBE.mdb;Mode=ReadWrite;Extended");
        auto c = verbinden();
        skriptAusfuehren(*c, schemaFolder + QStringLiteral("/schema-sqlite.sql"));
        if (demoDaten)
            skriptAusfuehren(*c, schemaFolder + QStringLiteral("/demo-daten.sql"));
        return;
    }
    PgServer& server = PgServer::instance();
    // The template is made or found first, so the copy below already holds schema and demo data.
    const QString vorlage = server.vorlage(demoDaten, schemaFolder);
    // Example: pid 4321 and the third database of the process give quorva_4321_3.
    m_pgName = QStringLiteral("quorva_%1_%2").arg(getpid()).arg(++datenbankZaehler);
    server.admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_pgName, vorlage));
    m_verbindung = QStringLiteral("Provider=PostgreSQL;Server=%1;Port=%2;Database=%3;User ID=postgres")
                       .arg(server.socketDir())
                       .arg(PgPort)
                       .arg(m_pgName);
}

TestDatenbank::~TestDatenbank()
{
    // Only PostgreSQL databases have a name, and nothing is dropped once the server has been
    // stopped.
    if (!m_pgName.isEmpty() && PgServer::instance().running()) {
        try {
            // WITH (FORCE) ends sessions still connected to the database, such as connections from
            // verbinden that a test kept open.
            PgServer::instance().admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgName));
        } catch (const std::exception&) {
            // The server goes away with the test program or the run anyway.
        }
    }
}

std::unique_ptr<TZConnection> TestDatenbank::verbinden() const
{
    // Each call opens a new connection, with home() set so that relative file names resolve there.
    auto c = std::make_unique<TZConnection>();
    c->Database = m_verbindung;
    c->HomeVerzeichnis = home();
    c->Connect();
    return c;
}

} // namespace dbtest
