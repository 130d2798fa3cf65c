#pragma once

// An order document wired as the main window wires it: row volumes and the
// total come from the material table of a fresh SQLite master database.
// Include once per benchmark program, after "../tests/support/DbTestServer.cpp".
#include "app/AuftragDokument.h"
#include "app/DataModul.h"
#include "app/Globals.h"
#include "app/VerarbeitungPlan.h"
#include "app/VerarbeitungStammdaten.h"

#include <QStringList>

#include <QFile>

#include <malloc.h>

#include <memory>

namespace bench {

class AuftragUmgebung {
public:
    // The master database knows the materials given, with 6 x 12 cm.
    explicit AuftragUmgebung(const QStringList& materialien)
        : m_db(dbtest::Backend::SQLite, schemaOrdner())
    {
        auto c = m_db.verbinden();
        c->StartTransaction();
        for (const QString& m : materialien)
            c->Ausfuehren(QStringLiteral("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\", \"KVHBreite\", \"KVHHoehe\") "
                                         "VALUES (?, ?, ?)"),
                          {m, 6, 12});
        c->Commit();
    }
    ~AuftragUmgebung()
    {
        DataModule1Freigeben();
        ResetGlobals();
    }
    AuftragUmgebung(const AuftragUmgebung&) = delete;
    AuftragUmgebung& operator=(const AuftragUmgebung&) = delete;

    // False when the master data cannot be opened.
    bool oeffnen()
    {
        DataModule1Freigeben();
        ResetGlobals();
        Globals().Datenbank = m_db.verbindung();
        Globals().HomeVerzeichnis = m_db.home() + QLatin1Char('/');
        return StammdatenOeffnen();
    }

    // A new, empty order document as the current order.
    TAuftragDokument& neuerAuftrag()
    {
        auto dok = std::make_shared<TAuftragDokument>();
        dok->OnZeileBerechnen = [](int row) { ZeileBerechnen(row); };
        dok->OnGesamtBerechnen = [] { GesamtBerechnen(); };
        dok->OnGesamtAnzeigen = [this](const QString& text) { m_gesamt = text; };
        Globals().Auftrag = dok;
        return *dok;
    }
    void auftragFreigeben() { Globals().Auftrag.reset(); }

    QString home() const { return m_db.home(); }
    // The total as the window would show it.
    const QString& gesamt() const { return m_gesamt; }

private:
    dbtest::TestDatenbank m_db;
    QString m_gesamt;
};

// Resident memory of the process in MiB: "VmRSS" now or the peak "VmHWM"
// since the start or the last spitzeZuruecksetzen(); 0 when unknown.
inline double speicherMiB(const char* feld = "VmHWM:")
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& zeile : status.readAll().split('\n'))
        if (zeile.startsWith(feld))
            return zeile.mid(int(qstrlen(feld))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Starts a new peak at the memory in use now; memory freed before is given
// back first, so that it neither counts nor hides a peak.
inline void spitzeZuruecksetzen()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace bench
