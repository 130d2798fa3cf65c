// The whole optimization run of an order, database to plans, without
// dialogs, on SQLite with the demo master data: a small demo order and a
// generated order of 300 rows over 12 materials with remnants.
// Target: under 100 ms per run of the 300-row order.
#define QUORVA_DB_OHNE_GTEST
#include "../tests/support/DbTestServer.cpp"

#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/DataModul.h"
#include "app/Globals.h"
#include "app/VerarbeitungOptimierung.h"
#include "app/VerarbeitungStammdaten.h"

#include "BenchMain.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <random>

namespace {

const QStringList kMaterialien{
    QStringLiteral("KVH0612"), QStringLiteral("KVH0614"), QStringLiteral("KVH0616"), QStringLiteral("KVH0618"),
    QStringLiteral("KVH0812"), QStringLiteral("KVH0816"), QStringLiteral("KVH1010"), QStringLiteral("KVH1212"),
    QStringLiteral("BSH1020"), QStringLiteral("BSH1224"), QStringLiteral("BSH1232"), QStringLiteral("KVH1414")};

std::unique_ptr<dbtest::TestDatenbank> db;

void vorbereiten(benchmark::State& state)
{
    if (!db) {
        db = std::make_unique<dbtest::TestDatenbank>(dbtest::Backend::SQLite, schemaOrdner(), true);
        // More remnants for every material of the generated order.
        auto c = db->verbinden();
        c->StartTransaction();
        for (int i = 0; i < kMaterialien.size(); ++i)
            for (int r = 0; r < 3; ++r)
                c->Ausfuehren(QStringLiteral("INSERT INTO \"Rest\" (\"ID\", \"Restmaterial\", \"Laenge\", \"Bestand\", "
                                             "\"Gesperrt\", \"Lagerort\") VALUES (?, ?, ?, ?, ?, ?)"),
                              {100 + i * 3 + r, kMaterialien[i], 1200 + 700 * r, 1 + r, QStringLiteral("N"),
                               QStringLiteral("Regal")});
        c->Commit();
    }
    ResetGlobals();
    Globals().Datenbank = db->verbindung();
    Globals().HomeVerzeichnis = db->home() + QLatin1Char('/');
    Globals().AuftragsDatei = db->home() + QStringLiteral("/Bench.KVH");
    Globals().Auftrag = std::make_shared<TAuftragDokument>();
    TOptEinstellungen& opt = Globals().Auftrag->Opt;
    opt.MaxMaterialLaenge.clear();
    opt.Nachbestellen = 0;
    opt.ResteVerwenden = true;
    opt.LangeTeileBevorzugen = true;
    DataModule1Freigeben();
    if (!StammdatenOeffnen())
        state.SkipWithError("database not opened");
}

void zeile(int r, int menge, double laenge, const QString& material)
{
    TMyGridModel& g = Globals().Auftrag->Grid();
    if (g.Rows() < r)
        g.SetRows(r);
    g.SetCellText(spMenge, r, QString::number(menge));
    g.SetCellFloat(spLaenge, r, laenge);
    g.SetCellText(spMaterial, r, material);
}

void demoAuftrag()
{
    zeile(1, 4, 2.45, QStringLiteral("KVH0612"));
    zeile(2, 2, 3.8, QStringLiteral("KVH0612"));
    zeile(3, 6, 1.25, QStringLiteral("KVH0816"));
    zeile(4, 2, 4.6, QStringLiteral("BSH1224"));
    zeile(5, 3, 2.1, QStringLiteral("BSH1224"));
    zeile(6, 8, 0.9, QStringLiteral("KVH1212"));
}

void grosserAuftrag()
{
    std::mt19937 zufall(14);
    std::uniform_int_distribution<int> menge(1, 4);
    std::uniform_int_distribution<int> dm(5, 55);
    for (int r = 1; r <= 300; ++r)
        zeile(r, menge(zufall), dm(zufall) / 10.0, kMaterialien[(r - 1) % kMaterialien.size()]);
}

void lauf(benchmark::State& state, void (*auftrag)())
{
    vorbereiten(state);
    auftrag();
    std::size_t plaene = 0;
    for (auto _ : state) {
        if (!Optimieren()) {
            state.SkipWithError("run failed");
            break;
        }
        plaene = Globals().OptimierungsErgebnisse.size();
    }
    state.counters["Plaene"] = double(plaene);
    state.counters["Zeilen"] = double(Globals().Auftrag->Grid().Rows());
}

void BM_OptimierenDemoAuftrag(benchmark::State& state)
{
    lauf(state, demoAuftrag);
}

void BM_Optimieren300Zeilen(benchmark::State& state)
{
    lauf(state, grosserAuftrag);
}

BENCHMARK(BM_OptimierenDemoAuftrag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Optimieren300Zeilen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int status = BenchmarksAusfuehren(argc, argv, false, [] {
        Globals().Auftrag.reset();
        DataModule1Freigeben();
        db.reset();
    });
    dbtest::serverStoppen();
    return status;
}
