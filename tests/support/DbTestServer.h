#pragma once

#include "Allgemeines/ZDataset.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// Databases for tests: a fresh SQLite file, or a fresh database on a
// throwaway PostgreSQL server (Unix socket only), copied from a template
// database that holds the schema. Under ctest the server of the whole run
// is used (the folder of its record in QUORVA_PG_TESTSERVER, see
// pg_testserver); without that variable the test program starts its own
// server on first use and stops it when it ends.
namespace dbtest {

// The environment variable naming the record folder of a shared server.
inline constexpr const char* ServerVariable = "QUORVA_PG_TESTSERVER";

enum class Backend { SQLite, PostgreSQL };

inline const char* backendName(Backend b)
{
    return b == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

// Stops the PostgreSQL server when one runs (programs without gtest).
void serverStoppen();

// The shared server of a test run, recorded in folder (its pid and place):
// the start first stops a server left there by a crashed run, then starts a
// new one and makes the template databases from schemaFolder. Both throw
// std::runtime_error on failure.
void gemeinsamenServerStarten(const QString& folder, const QString& schemaFolder);
void gemeinsamenServerStoppen(const QString& folder);

// Runs a script of statements ended by ";" at the end of a line.
void skriptAusfuehren(TZConnection& connection, const QString& file);

// PostgreSQL: every update of table fails with the server's error code
// (a deadlock "40P01", a serialization failure "40001") while the
// condition on n holds, n the value the sequence "versuche" gives the
// try: the conflict another workstation would cause.
void konfliktEinrichten(TZConnection& connection, const QString& table, const QString& bedingung,
                        const QString& code);

class TestDatenbank {
public:
    // Creates the schema from schemaFolder (the repository's scripts/db),
    // and the demo data when asked.
    TestDatenbank(Backend backend, const QString& schemaFolder, bool demoDaten = false);
    ~TestDatenbank();
    TestDatenbank(const TestDatenbank&) = delete;
    TestDatenbank& operator=(const TestDatenbank&) = delete;

    Backend backend() const { return m_backend; }
    // Connection string as the settings would hold it.
    const QString& verbindung() const { return m_verbindung; }
    // Home folder for relative file names (the SQLite file lies here).
    QString home() const { return m_home.path(); }
    // A new connection to this database, connected.
    std::unique_ptr<TZConnection> verbinden() const;

private:
    Backend m_backend;
    QTemporaryDir m_home;
    QString m_verbindung;
    QString m_pgName;
};

// A PostgreSQL server of a test's own, for a test that restarts or stops
// it: the shared server of the run must stay up for the other programs.
// Started when made (about two seconds), stopped and removed when gone.
class EigenerServer {
public:
    EigenerServer();
    ~EigenerServer();
    EigenerServer(const EigenerServer&) = delete;
    EigenerServer& operator=(const EigenerServer&) = delete;

    // A fresh database with the schema from schemaFolder (and the demo
    // data when asked); its connection string as the settings hold it.
    QString datenbankAnlegen(const QString& schemaFolder, bool demoDaten = false);
    // As an administrator would: "pg_ctl restart -m fast", waiting until
    // the server takes connections again; every session is ended.
    void neuStarten();
    void anhalten();
    void starten();

private:
    QString m_base;
    qint64 m_pid = 0;
    int m_datenbanken = 0;
};

} // namespace dbtest

// Repository folder of the schema scripts, for test programs.
#ifdef QUORVA_SOURCE_DIR
inline QString schemaOrdner()
{
    return QStringLiteral(QUORVA_SOURCE_DIR "/scripts/db");
}
#endif
