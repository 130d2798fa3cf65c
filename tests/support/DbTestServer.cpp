#include "DbTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#ifndef QUORVA_DB_OHNE_GTEST
#include <gtest/gtest.h>
#endif

#include <atomic>
#include <stdexcept>
#include <unistd.h>

namespace dbtest {
namespace {

const QString PgBin = QStringLiteral("/usr/lib/postgresql/15/bin/");
constexpr int PgPort = 55432;

bool ausfuehren(const QStringList& args, QString* fehler)
{
    QStringList cmd = args;
    QString program = cmd.takeFirst();
    if (geteuid() == 0) {
        cmd = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + cmd;
        program = QStringLiteral("runuser");
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, cmd);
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
    for (QDir dir(path); !dir.isRoot(); dir.cdUp())
        if (!(QFile::permissions(dir.absolutePath()) & QFile::ExeOther))
            return false;
    return true;
}

// One server per test program, started on first use.
class PgServer {
public:
    static PgServer& instance()
    {
        static PgServer server;
        return server;
    }

    QString socketDir() const { return m_base + QStringLiteral("/sock"); }
    bool running() const { return m_running; }

    void start()
    {
        if (m_running)
            return;
        // The server runs as postgres: its folder must be reachable by it.
        QString temp = QDir::tempPath();
        if (geteuid() == 0 && !fuerAlleErreichbar(temp))
            temp = QStringLiteral("/tmp");
        m_dir = std::make_unique<QTemporaryDir>(temp + QStringLiteral("/quorva-pg-XXXXXX"));
        if (!m_dir->isValid())
            throw std::runtime_error("no temporary folder for the PostgreSQL server");
        m_base = m_dir->path();
        QDir().mkpath(socketDir());
        QFile::setPermissions(m_base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        QString fehler;
        if (geteuid() == 0 && QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"),
                                                QStringLiteral("postgres:"), m_base}) != 0)
            throw std::runtime_error("chown of the PostgreSQL folder failed");
        if (!ausfuehren({PgBin + QStringLiteral("initdb"), QStringLiteral("-D"), m_base + QStringLiteral("/data"),
                         QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("--auth=trust"),
                         QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8")},
                        &fehler))
            throw std::runtime_error(fehler.toStdString());
        const QString conf = QStringLiteral("listen_addresses = ''\nunix_socket_directories = '%1'\nport = %2\n"
                                            "fsync = off\n")
                                 .arg(socketDir())
                                 .arg(PgPort);
        if (!ausfuehren({QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("printf \"%1\" >> '%2/data/postgresql.conf'").arg(conf, m_base)},
                        &fehler))
            throw std::runtime_error(fehler.toStdString());
        if (!ausfuehren({PgBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), m_base + QStringLiteral("/data"),
                         QStringLiteral("-l"), m_base + QStringLiteral("/server.log"), QStringLiteral("-w"),
                         QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")},
                        &fehler))
            throw std::runtime_error(fehler.toStdString());
        m_running = true;
    }

    void stop()
    {
        if (QCoreApplication::instance() && QSqlDatabase::contains(QStringLiteral("quorva_pg_admin"))) {
            QSqlDatabase::database(QStringLiteral("quorva_pg_admin")).close();
            QSqlDatabase::removeDatabase(QStringLiteral("quorva_pg_admin"));
        }
        if (!m_running)
            return;
        ausfuehren({PgBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), m_base + QStringLiteral("/data"),
                    QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
                   nullptr);
        m_running = false;
        m_dir.reset();
    }

    // Runs one statement on the maintenance database.
    void admin(const QString& sql)
    {
        start();
        const QString name = QStringLiteral("quorva_pg_admin");
        {
            QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name)
                                                           : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(socketDir());
            db.setPort(PgPort);
            db.setDatabaseName(QStringLiteral("postgres"));
            db.setUserName(QStringLiteral("postgres"));
            if (!db.isOpen() && !db.open())
                throw std::runtime_error(db.lastError().text().toStdString());
            QSqlQuery q(db);
            if (!q.exec(sql))
                throw std::runtime_error(q.lastError().text().toStdString());
        }
    }

    ~PgServer() { stop(); }

private:
    PgServer() = default;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_base;
    bool m_running = false;
};

std::atomic<int> datenbankZaehler{0};

#ifndef QUORVA_DB_OHNE_GTEST
void StopEnvironment::TearDown()
{
    PgServer::instance().stop();
}

[[maybe_unused]] ::testing::Environment* const stopEnvironment =
    ::testing::AddGlobalTestEnvironment(new StopEnvironment);
#endif

} // namespace

void serverStoppen()
{
    PgServer::instance().stop();
}

void skriptAusfuehren(TZConnection& connection, const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + file).toStdString());
    const QString text = QString::fromUtf8(f.readAll());
    QString statement;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        statement += line + QLatin1Char('\n');
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            connection.Ausfuehren(statement.trimmed().chopped(1));
            statement.clear();
        }
    }
}

TestDatenbank::TestDatenbank(Backend backend, const QString& schemaFolder, bool demoDaten)
    : m_backend(backend)
{
    if (backend == Backend::SQLite) {
        QFile datei(m_home.filePath(QStringLiteral("ZORBE.mdb")));
        datei.open(QIODevice::WriteOnly);
        datei.close();
        m_verbindung = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=ZORBE.mdb;Mode=ReadWrite;Extended");
    } else {
        PgServer& server = PgServer::instance();
        m_pgName = QStringLiteral("quorva_%1_%2").arg(getpid()).arg(++datenbankZaehler);
        server.admin(QStringLiteral("CREATE DATABASE %1").arg(m_pgName));
        m_verbindung = QStringLiteral("Provider=PostgreSQL;Server=%1;Port=%2;Database=%3;User ID=postgres")
                           .arg(server.socketDir())
                           .arg(PgPort)
                           .arg(m_pgName);
    }
    auto c = verbinden();
    skriptAusfuehren(*c, schemaFolder + (backend == Backend::SQLite ? QStringLiteral("/schema-sqlite.sql")
                                                                    : QStringLiteral("/schema-postgresql.sql")));
    if (demoDaten)
        skriptAusfuehren(*c, schemaFolder + QStringLiteral("/demo-daten.sql"));
}

TestDatenbank::~TestDatenbank()
{
    if (!m_pgName.isEmpty() && PgServer::instance().running()) {
        try {
            PgServer::instance().admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgName));
        } catch (const std::exception&) {
            // The server goes away with the test program anyway.
        }
    }
}

std::unique_ptr<TZConnection> TestDatenbank::verbinden() const
{
    auto c = std::make_unique<TZConnection>();
    c->Database = m_verbindung;
    c->HomeVerzeichnis = home();
    c->Connect();
    return c;
}

} // namespace dbtest
