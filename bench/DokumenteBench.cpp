// All documents of a 300-row order with 80 cutting plans on the SQLite demo
// master data: order list, statistics, cutting plans, cut list, quantity
// list and the three calculations. Goal: the whole set under 300 ms.
#define QUORVA_DB_OHNE_GTEST
#include "../tests/support/DbTestServer.cpp"

#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/DataModul.h"
#include "app/Globals.h"
#include "app/VerarbeitungStammdaten.h"
#include "documents/Dokumente.h"
#include "documents/PDF_Formulare.h"
#include "platform/Interaction.h"

#include "BenchMain.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

namespace {

constexpr int Zeilen = 300;
constexpr int Plaene = 80;

const QStringList materialien{QStringLiteral("KVH0612"), QStringLiteral("KVH0814"), QStringLiteral("KVH1020"),
                              QStringLiteral("BSH1020"), QStringLiteral("BSH1224"), QStringLiteral("KVH 60x120")};

// A fixed order: rows of six materials, plans of four to six pieces each.
void auftragAufbauen()
{
    // The order is built once, outside the timed loop; Globals().Auftrag keeps it alive.
    auto auftrag = std::make_shared<TAuftragDokument>();
    TMyGridModel& grid = auftrag->Grid();
    grid.SetRows(Zeilen);
    for (int r = 1; r <= Zeilen; ++r) {
        grid.SetCellText(spMenge, r, QString::number(1 + r % 7));
        // Length text is whole metres and three-digit millimetres. For example, row 13 gives
        // "4,300" and row 10 gives "1,000".
        grid.SetCellText(spLaenge, r, QStringLiteral("%1,%2").arg(1 + r % 5).arg(r % 10 * 100, 3, 10, QLatin1Char('0')));
        grid.SetCellText(spMaterial, r, materialien.at(r % materialien.size()));
        grid.SetCellText(spBemerkung, r, QStringLiteral("Position %1").arg(r));
        if (r % 25 == 0)
            grid.SetCellText(spFestpreis, r, QStringLiteral("480,00 €"));
    }
    auftrag->Kunde = QStringLiteral("KREUZER");
    auftrag->Hinweis = QStringLiteral("Hallendach Nord");
    auftrag->Opt.Mengenberechnung = 1;
    auftrag->Opt.ZuschnittskostenTyp = 0;
    Globals().Auftrag = auftrag;
    Globals().AuftragsDatei = Globals().HomeVerzeichnis + QStringLiteral("Bench.KVH");
    TOptimierungsErgebnisse& plaene = Globals().OptimierungsErgebnisse;
    plaene.clear();
    for (int p = 0; p < Plaene; ++p) {
        TOptimierungsErgebnis e;
        // Plans repeat 1 to 3 times on bars of 6000 to 13000. Every seventeenth plan, starting
        // with plan 0, is marked with RestID 1.
        e.Anzahl = 1 + p % 3;
        e.Daten.Material = materialien.at(p % materialien.size());
        e.Daten.Stangenlaenge = 6000 + 1000 * (p % 8);
        e.Daten.Anschnitt1 = 10;
        e.Daten.Schnittstaerke = 4;
        e.Daten.RestID = p % 17 == 0 ? 1 : 0;
        // The free length starts at the bar minus Anschnitt1, and each piece uses its length plus
        // the 4 of the cut. For plan 0: 5990 − 1004 − 1104 − 1204 − 1304 leaves 1374 after its
        // four pieces.
        double frei = e.Daten.Stangenlaenge - 10;
        for (int t = 0; t < 4 + p % 3 && frei > 1200; ++t) {
            const double laenge = 1000 + 100 * ((p + t) % 9);
            e.Teile.push_back(TOptimiertesTeil{1 + (p * 5 + t) % Zeilen, 0, laenge});
            frei -= laenge + 4;
        }
        // A leftover above 500 is added as a piece with row 0; for plan 0 it is 1370.
        if (frei > 500)
            e.Teile.push_back(TOptimiertesTeil{0, 0, frei - 4});
        plaene.push_back(e);
    }
}

// Counts pages with the external pdfinfo tool. When the tool is missing or gives no "Pages:" line,
// nothing is added for that file.
int seiten(const QStringList& dateien)
{
    int summe = 0;
    for (const QString& d : dateien) {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {d});
        p.waitForFinished(-1);
        for (const QString& zeile : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (zeile.startsWith(QLatin1String("Pages:")))
                summe += zeile.mid(6).trimmed().toInt();
    }
    return summe;
}

void BM_AlleDokumente(benchmark::State& state)
{
    dbtest::TestDatenbank db(dbtest::Backend::SQLite, schemaOrdner(), true);
    ResetGlobals();
    Globals().Datenbank = db.verbindung();
    Globals().HomeVerzeichnis = db.home() + QLatin1Char('/');
    if (!StammdatenOeffnen()) {
        state.SkipWithError("database not opened");
        return;
    }
    auftragAufbauen();
    QStringList dateien;
    for (auto _ : state) {
        // Output is reset before each iteration so that every pass writes the full set again.
        PDFAusgabe().Zuruecksetzen(false);
        dateien = AlleDokumenteSchreiben(DokumentVorgabenAusEinstellungen());
    }
    // Pages are counted once after timing, from the files of the last iteration.
    const int n = seiten(dateien);
    state.counters["Dokumente"] = double(dateien.size());
    state.counters["Seiten"] = n;
    // Seconds per page: the pages per second of the set, inverted.
    state.counters["s je Seite"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Global state is released inside the benchmark, while the test database object still exists.
    DataModule1Freigeben();
    PDF_FormFreigeben();
    ResetGlobals();
}

BENCHMARK(BM_AlleDokumente)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    // Batch interaction keeps any question or message from blocking the run.
    platform::setInteraction(std::make_unique<platform::BatchInteraction>());
    // A screen-less GUI application is needed because the documents are drawn.
    const int status = BenchmarksAusfuehren(argc, argv, true);
    dbtest::serverStoppen();
    return status;
}
