#pragma once

#include "Allgemeines/ZDataset.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// Databases for tests: a fresh SQLite file, or a fresh database on a
// throwaway PostgreSQL server that the test program starts on first use
// (Unix socket in a temporary folder) and stops when it ends.
namespace dbtest {

enum class Backend { SQLite, PostgreSQL };

inline const char* backendName(Backend b)
{
    return b == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

// Stops the PostgreSQL server when one runs (programs without gtest).
void serverStoppen();

// Runs a script of statements ended by ";" at the end of a line.
void skriptAusfuehren(TZConnection& connection, const QString& file);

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

} // namespace dbtest

// Repository folder of the schema scripts, for test programs.
#ifdef QUORVA_SOURCE_DIR
inline QString schemaOrdner()
{
    return QStringLiteral(QUORVA_SOURCE_DIR "/scripts/db");
}
#endif
