// Master database: reading the stock lengths of a material among 1,000
// stocked materials, and the lookup query of the order grid on 10,000
// materials, on SQLite and PostgreSQL. Target: each call under 5 ms on SQLite.
#define QUORVA_DB_OHNE_GTEST
#include "../tests/support/DbTestServer.cpp"

#include "Allgemeines/DBLookup.h"
#include "app/DataModul.h"
#include "app/Globals.h"
#include "app/VerarbeitungStammdaten.h"

#include "BenchMain.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <map>

namespace {

// Material i is named by materialName(i). Stock lengths go to every seventh material, 0 to 6993,
// with six lengths each, so every stocked name exists among the 10,000 materials.
constexpr int Materialien = 10000;
constexpr int MitLaengen = 1000;
constexpr int LaengenJeMaterial = 6;

// Odd indexes give "KVH" and even ones "BSH", followed by the index padded to five digits: 7 gives
// "KVH00007", 14 gives "BSH00014".
QString materialName(int i)
{
    return QStringLiteral("%1%2").arg(i % 2 ? QStringLiteral("KVH") : QStringLiteral("BSH")).arg(i, 5, 10, QLatin1Char('0'));
}

// One filled database per backend, made on first use.
std::map<dbtest::Backend, std::unique_ptr<dbtest::TestDatenbank>> datenbanken;

dbtest::TestDatenbank& datenbank(dbtest::Backend backend)
{
    // operator[] creates an empty entry on first access. The database is filled once in a single
    // transaction and then reused by both benchmarks and every argument run.
    auto& db = datenbanken[backend];
    if (!db) {
        db = std::make_unique<dbtest::TestDatenbank>(backend, schemaOrdner());
        auto c = db->verbinden();
        c->StartTransaction();
        for (int i = 0; i < Materialien; ++i)
            c->Ausfuehren(QStringLiteral("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\", \"KVHBreite\", \"KVHHoehe\", "
                                         "\"Preis\") VALUES (?, ?, ?, ?)"),
                          {materialName(i), 6 + i % 10, 12 + i % 12, 450.0 + i % 100});
        for (int i = 0; i < MitLaengen; ++i)
            for (int l = 0; l < LaengenJeMaterial; ++l)
                c->Ausfuehren(QStringLiteral("INSERT INTO \"Laengen\" (\"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\", "
                                             "\"ArtikelNummer\") VALUES (?, ?, ?, ?)"),
                              {materialName(i * 7), 5.0 + l, l * 2, QStringLiteral("A%1-%2").arg(i).arg(l)});
        c->Commit();
    }
    return *db;
}

void oeffnen(dbtest::Backend backend, benchmark::State& state)
{
    // The data module is released before the globals point at the other backend. A failed open
    // marks the run as skipped, and its timing loop then runs no iterations.
    DataModule1Freigeben();
    Globals().Datenbank = datenbank(backend).verbindung();
    Globals().HomeVerzeichnis = datenbank(backend).home() + QLatin1Char('/');
    if (!StammdatenOeffnen())
        state.SkipWithError("database not opened");
}

void BM_GroessentabelleLesen(benchmark::State& state)
{
    const auto backend = dbtest::Backend(state.range(0));
    oeffnen(backend, state);
    TGroessentabelle tabelle;
    int i = 0;
    size_t eintraege = 0;
    for (auto _ : state) {
        // Cycles through the 1,000 stocked materials, so each call should find six lengths, which
        // the counter below shows.
        GroessentabelleLesen(materialName((i++ % MitLaengen) * 7), tabelle);
        eintraege += tabelle.size();
    }
    state.SetLabel(dbtest::backendName(backend));
    state.counters["Laengen je Aufruf"] = double(eintraege) / double(state.iterations());
}

void BM_MaterialLookup(benchmark::State& state)
{
    const auto backend = dbtest::Backend(state.range(0));
    oeffnen(backend, state);
    // The prefixes mix cases and lengths, from one letter to seven characters, so the hit counts
    // vary; the counter gives their average.
    const QStringList praefixe{QStringLiteral("kvh0"), QStringLiteral("BSH01"), QStringLiteral("kvh"),
                               QStringLiteral("bsh0999"), QStringLiteral("K")};
    int i = 0;
    size_t treffer = 0;
    for (auto _ : state) {
        QStringList items;
        MaterialListeFuellen(nullptr, items, praefixe.at(i++ % praefixe.size()));
        treffer += size_t(items.size());
    }
    state.SetLabel(dbtest::backendName(backend));
    state.counters["Treffer je Aufruf"] = double(treffer) / double(state.iterations());
}

BENCHMARK(BM_GroessentabelleLesen)->Arg(int(dbtest::Backend::SQLite))->Arg(int(dbtest::Backend::PostgreSQL))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MaterialLookup)->Arg(int(dbtest::Backend::SQLite))->Arg(int(dbtest::Backend::PostgreSQL))
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The clean-up runs while the Qt application still exists and before the database server
    // stops.
    const int status = BenchmarksAusfuehren(argc, argv, false, [] {
        DataModule1Freigeben();
        datenbanken.clear();
    });
    dbtest::serverStoppen();
    return status;
}
