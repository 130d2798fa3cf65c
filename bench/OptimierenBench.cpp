// The whole optimization run of an order, database to plans, without
// dialogs, on SQLite with the demo master data: a small demo order and a
// generated order of 300 rows over 12 materials with remnants.
// Target: under 100 ms per run of the 300-row order.
// Orders of many single-piece rows are cut from the demo supplier workbook
// as the batch run cuts them; the time per row must not grow with the order.
#define QUORVA_DB_OHNE_GTEST
#include "../tests/support/DbTestServer.cpp"

#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/DataModul.h"
#include "app/Globals.h"
#include "app/Laengenauswahl.h"
#include "app/Lieferanten.h"
#include "app/VerarbeitungOptimierung.h"
#include "app/VerarbeitungStammdaten.h"

#include "BenchMain.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <optional>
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

// Rows of one piece of 2,5 m KVH0612 each, as project lists and CAD exports
// give them, cut with the lengths, trims and kerf of the demo supplier
// workbook as a batch run cuts them: the materials and their pieces
// collected, then each material through the run's per-material step, the
// protocol written. The workbook is read and the order filled before the
// clock runs. Fails when a row's piece is not cut exactly once.
void BM_EinzelteilZeilen(benchmark::State& state)
{
    const int zeilen = int(state.range(0));
    ResetGlobals();
    TGlobals& g = Globals();
    g.Stapelbetrieb = true;
    g.GewaehlterLieferant = LieferantInline;
    g.Auftrag = std::make_shared<TAuftragDokument>();
    // The options of such an order file: no maximum material length.
    g.Auftrag->Opt.MaxMaterialLaenge.clear();
    TLieferantenStammdaten daten;
    if (!MaterialdatenLesen(QStringLiteral(QUORVA_SOURCE_DIR "/scripts/stapel-demo/Lieferung-Demo.xlsx"), daten)
        || LieferantenMaterialSuchen(QStringLiteral("KVH0612"), daten) < 0) {
        state.SkipWithError("the demo supplier workbook has no KVH0612");
        return;
    }
    // The lengths a batch run uses: no ".LEN" choice, the workbook's own.
    LaengenauswahlAnwenden(LieferantInline, daten, {QStringLiteral("KVH0612")});
    for (int r = 1; r <= zeilen; ++r)
        zeile(r, 1, 2.5, QStringLiteral("KVH0612"));
    TStangenoptimierung opt;
    QStringList protokoll;
    opt.Protokoll = &protokoll;
    for (auto _ : state) {
        protokoll.clear();
        g.OptimierungsErgebnisse.clear();
        TOptimierungsEingabe eingabe;
        std::optional<TOptimierungsErgebnisse> plaene;
        if (EingabeSammeln(MaterialienSammeln(), daten, {}, eingabe))
            plaene = PlaeneBerechnen(opt, eingabe);
        if (!plaene) {
            state.SkipWithError("run failed");
            break;
        }
        g.OptimierungsErgebnisse = std::move(*plaene);
    }
    std::map<int, int> geschnitten;
    std::int64_t stangen = 0;
    for (const TOptimierungsErgebnis& e : g.OptimierungsErgebnisse) {
        stangen += e.Anzahl;
        for (const TOptimiertesTeil& t : e.Teile)
            if (t.Zeile > 0)
                geschnitten[t.Zeile] += e.Anzahl;
    }
    if (int(geschnitten.size()) != zeilen
        || std::any_of(geschnitten.cbegin(), geschnitten.cend(), [](const auto& z) { return z.second != 1; }))
        state.SkipWithError("a row is not cut exactly once");
    state.counters["Plaene"] = double(g.OptimierungsErgebnisse.size());
    state.counters["Stangen"] = double(stangen);
    state.counters["s_je_Zeile"] = benchmark::Counter(double(zeilen) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ResetGlobals();
}
BENCHMARK(BM_EinzelteilZeilen)->Arg(300)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();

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
