// Master-data editor: the grid model over 50,000 materials on SQLite and
// PostgreSQL: opening the table, sorting by a column and jumping to a
// search term. Target: each under 200 ms.
#define QUORVA_DB_OHNE_GTEST
#include "../tests/support/DbTestServer.cpp"

#include "Allgemeines/DBErweiterungen.h"
#include "Allgemeines/ZTableModel.h"

#include "BenchMain.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <map>

namespace {

// Row count inserted once per backend, and also the count BM_Oeffnen checks the model against, so
// changing it changes both the data and the check.
constexpr int Materialien = 50000;

QString materialName(int i)
{
    // The prefix alternates with parity and the number is zero-padded to five digits: i = 7 gives
    // "KVH00007", i = 12 gives "BSH00012"; 49,999 still fits in five digits.
    return QStringLiteral("%1%2").arg(i % 2 ? QStringLiteral("KVH") : QStringLiteral("BSH")).arg(i, 5, 10, QLatin1Char('0'));
}

struct Datenbank {
    std::unique_ptr<dbtest::TestDatenbank> db;
    std::unique_ptr<TZConnection> conn;
};

// Filled lazily by verbindung and cleared by the callback in main; conn is declared after db, so
// each connection is destroyed before its database.
std::map<dbtest::Backend, Datenbank> datenbanken;

TZConnection& verbindung(dbtest::Backend backend)
{
    // operator[] default-constructs an empty entry on first use, so a null db marks a backend not
    // yet filled.
    Datenbank& d = datenbanken[backend];
    if (!d.db) {
        d.db = std::make_unique<dbtest::TestDatenbank>(backend, schemaOrdner());
        d.conn = d.db->verbinden();
        // All rows go in one transaction with one commit, and every benchmark calls this before
        // its timed loop, so filling is never timed. For i = 13: width 9, height 13, price 450 +
        // 481 = 931, supplier "Lieferant 13".
        d.conn->StartTransaction();
        for (int i = 0; i < Materialien; ++i)
            d.conn->Ausfuehren(
                QStringLiteral("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\", \"Gruppe\", \"KVHMaterial\", \"KVHQualitaet\", "
                               "\"KVHBreite\", \"KVHHoehe\", \"Preis\", \"Lieferant\") VALUES (?,?,?,?,?,?,?,?)"),
                {materialName(i), i % 2 ? QStringLiteral("KVH") : QStringLiteral("BSH"), QStringLiteral("Fichte"),
                 QStringLiteral("NSi"), 6 + i % 10, 12 + i % 12, 450.0 + (i * 37) % 500,
                 QStringLiteral("Lieferant %1").arg(i % 40)});
        d.conn->Commit();
    }
    return *d.conn;
}

void tabelleEinrichten(TZTable& t, TZConnection& c)
{
    t.Connection = &c;
    t.SetTableName(QStringLiteral("KVHBSH"));
    t.SetSortedFields(QStringLiteral("KVHSUCHBEGRIFF"));
}

void BM_Oeffnen(benchmark::State& state)
{
    const auto backend = dbtest::Backend(state.range(0));
    TZConnection& c = verbindung(backend);
    for (auto _ : state) {
        TZTable t;
        tabelleEinrichten(t, c);
        // A fresh table and model each iteration, so the timed work includes loading every row,
        // and the row-count check fails the run if the model holds fewer or more than were
        // inserted.
        TZTableModel m(t, {0});
        if (!m.Aktualisieren() || m.rowCount() != Materialien)
            state.SkipWithError("table not opened");
    }
    state.SetLabel(dbtest::backendName(backend));
}

void BM_Sortieren(benchmark::State& state)
{
    const auto backend = dbtest::Backend(state.range(0));
    TZTable t;
    tabelleEinrichten(t, verbindung(backend));
    TZTableModel m(t, {0});
    m.Aktualisieren();
    const int spalte = t.FindField(QStringLiteral("Preis"));
    // Direction alternates so that, after the first pass, each sort asks for the opposite of the
    // order the model already has.
    bool ab = false;
    for (auto _ : state) {
        m.sort(spalte, ab ? Qt::DescendingOrder : Qt::AscendingOrder);
        ab = !ab;
    }
    state.SetLabel(dbtest::backendName(backend));
}

void BM_Suchen(benchmark::State& state)
{
    const auto backend = dbtest::Backend(state.range(0));
    TZTable t;
    tabelleEinrichten(t, verbindung(backend));
    TZTableModel m(t, {0});
    m.Aktualisieren();
    const int preis = t.FindField(QStringLiteral("Preis"));
    int i = 0;
    for (auto _ : state) {
        // The editor's search: the grid is sorted by another column first.
        state.PauseTiming();
        // Only the re-sort to column 0 and the search are timed; the price sort just puts the
        // model back into another order before each pass.
        m.sort(preis, Qt::AscendingOrder);
        state.ResumeTiming();
        m.sort(0, Qt::AscendingOrder);
        // Terms step by 7919 modulo 50,000, lowercased: i = 0 gives "bsh00000", i = 1 "kvh07919",
        // i = 2 "bsh15838"; 7919 shares no factor with 50,000, so all 50,000 names come before any
        // repeats.
        if (!FindNearestByValues(t, {materialName((i++ * 7919) % Materialien).toLower()}))
            state.SkipWithError("term not found");
    }
    state.SetLabel(dbtest::backendName(backend));
}

// Each benchmark runs once per backend; the argument is the enum value, cast back inside the
// function.
BENCHMARK(BM_Oeffnen)->Arg(int(dbtest::Backend::SQLite))->Arg(int(dbtest::Backend::PostgreSQL))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sortieren)->Arg(int(dbtest::Backend::SQLite))->Arg(int(dbtest::Backend::PostgreSQL))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Suchen)->Arg(int(dbtest::Backend::SQLite))->Arg(int(dbtest::Backend::PostgreSQL))
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The callback clears the cached connections and databases before serverStoppen runs, so they
    // are released while the server is still up.
    const int status = BenchmarksAusfuehren(argc, argv, false, [] {
        datenbanken.clear();
    });
    dbtest::serverStoppen();
    return status;
}
