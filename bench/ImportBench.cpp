// Importing a CSV file and an .XLSX workbook of 10,000 rows into the order
// model: the file read whole, the rows mapped and appended to the grid in
// one step. Goals: 50,000 rows/s for CSV, 20,000 rows/s for .XLSX.
// A CSV file of 1,000,000 rows goes the whole road through the program:
// read, applied to the order (row volumes from the material table, the
// total), saved and opened again; each step in wall time, with the peak
// memory of the process.
#define QUORVA_DB_OHNE_GTEST
#include "../tests/support/DbTestServer.cpp"

#include "Allgemeines/ExcelSpeichern.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/AuftragImport.h"
#include "app/Globals.h"
#include "platform/Win1252.h"

#include "AuftragUmgebung.h"
#include "BenchMain.h"
#include "app/OptionenBearbeiten.h"

#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

int breite(int r)
{
    return 6 + r % 3 * 2;
}

int hoehe(int r)
{
    return 12 + r % 2 * 4;
}

// The material the import makes of row r: "KVH" and width and height in cm.
QString materialName(int r)
{
    return QStringLiteral("KVH%1%2").arg(breite(r), 2, 10, QLatin1Char('0')).arg(hoehe(r), 2, 10, QLatin1Char('0'));
}

// Menge;Länge;Material;Bemerkung;Kennung;Breite;Höhe
QString zeile(int r)
{
    return QStringLiteral("%1;%2,250;%3;Pos %4;K%5;%6;%7")
        .arg(r % 17 + 1)
        .arg(r % 12 + 1)
        .arg(r % 3 == 0 ? QStringLiteral("Fichte") : QStringLiteral("KVH"))
        .arg(r)
        .arg(r % 7)
        .arg(breite(r))
        .arg(hoehe(r));
}

TImportUmgebung umgebung()
{
    TImportUmgebung u;
    u.Definition = QStringLiteral("|N|\r\n2||\r\nA||\r\nB|m|\r\nF|cm|\r\nG|cm|\r\nC||\r\nD||\r\nE||\r\n||\r\n||\r\n||");
    u.Festpreis = 112.22;
    u.MaterialZuordnen = [](QString& m) {
        if (m == QLatin1String("Fichte"))
            m = QStringLiteral("KVH");
    };
    static const QSet<QString> bekannt{QStringLiteral("KVH0612"), QStringLiteral("KVH0816"), QStringLiteral("KVH1012")};
    u.MaterialVorhanden = [](const QString& m) { return bekannt.contains(m); };
    return u;
}

void importieren(benchmark::State& state, const QString& datei, int rows)
{
    ResetGlobals();
    const TImportUmgebung u = umgebung();
    for (auto _ : state) {
        state.PauseTiming();
        auto dok = std::make_unique<TAuftragDokument>();
        state.ResumeTiming();
        const TImportErgebnis e = ExcelImportieren(datei, QString(), 1, false, u);
        ImportAnwenden(*dok, datei, e);
        state.PauseTiming();
        if (dok->Grid().Rows() != rows)
            state.SkipWithError("rows missing after the import");
        dok.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
    ResetGlobals();
}

bool csvSchreiben(const QString& datei, int rows)
{
    QFile f(datei);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QString text = QStringLiteral("Menge;Länge;Material;Bemerkung;Kennung;Breite;Höhe\r\n");
    for (int r = 1; r <= rows; ++r) {
        text += zeile(r) + QStringLiteral("\r\n");
        if (text.size() > (1 << 20) || r == rows) {
            if (f.write(platform::toWin1252(text)) < 0)
                return false;
            text.clear();
        }
    }
    return true;
}

void BM_ImportCSV(benchmark::State& state)
{
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    const QString datei = dir.filePath(QStringLiteral("auftrag.csv"));
    if (!csvSchreiben(datei, rows)) {
        state.SkipWithError("cannot write the CSV file");
        return;
    }
    importieren(state, datei, rows);
}
BENCHMARK(BM_ImportCSV)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportXLSX(benchmark::State& state)
{
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    const QString datei = dir.filePath(QStringLiteral("auftrag.xlsx"));
    try {
        ExcelStart(datei);
        ExcelWriteLine(QStringLiteral("Menge;Länge;Material;Bemerkung;Kennung;Breite;Höhe"));
        for (int r = 1; r <= rows; ++r) {
            ExcelNextRow();
            const QStringList felder = zeile(r).split(QLatin1Char(';'));
            for (int c = 0; c < felder.size(); ++c) {
                bool zahl = false;
                const double x = QString(felder[c]).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&zahl);
                ExcelWriteValue(c, zahl ? QVariant(x) : QVariant(felder[c]));
            }
        }
        ExcelSaveAndRelease();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    importieren(state, datei, rows);
}
BENCHMARK(BM_ImportXLSX)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole road of a large CSV order; the counters are the wall times of
// the steps in seconds.
void BM_ImportCSVGanz(benchmark::State& state)
{
    using Uhr = std::chrono::steady_clock;
    const auto sekunden = [](Uhr::time_point a, Uhr::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    const int rows = int(state.range(0));
    // The master data knows every material the rows name ("KVH" and the
    // cross-section in cm), so that each row has a volume and the order a
    // total.
    QStringList materialien;
    for (int r = 0; r < 6; ++r)
        materialien << materialName(r);
    bench::AuftragUmgebung umgebung(materialien);
    if (!umgebung.oeffnen()) {
        state.SkipWithError("master data not opened");
        return;
    }
    const QString datei = umgebung.home() + QStringLiteral("/auftrag.csv");
    const QString gespeichert = umgebung.home() + QStringLiteral("/auftrag.KVH");
    if (!csvSchreiben(datei, rows)) {
        state.SkipWithError("cannot write the CSV file");
        return;
    }
    TImportUmgebung u = ::umgebung();
    bench::spitzeZuruecksetzen();
    u.MaterialVorhanden = [](const QString& m) { return !DataModule1().Material.Active() || MaterialVorhanden(m); };
    double einlesen = 0, anwenden = 0, speichern = 0, oeffnen = 0;
    for (auto _ : state) {
        TAuftragDokument& dok = umgebung.neuerAuftrag();
        const auto t0 = Uhr::now();
        TImportErgebnis e = ExcelImportieren(datei, QString(), 1, false, u);
        const auto t1 = Uhr::now();
        const bool ok = ImportAnwenden(dok, datei, e);
        e = TImportErgebnis();
        const auto t2 = Uhr::now();
        const QString summe = umgebung.gesamt();
        const bool gesichert = ok && dok.AuftragSpeichern(gespeichert);
        const auto t3 = Uhr::now();
        umgebung.auftragFreigeben();
        TAuftragDokument& wieder = umgebung.neuerAuftrag();
        const auto t4 = Uhr::now();
        wieder.AuftragOeffnen(gespeichert);
        const auto t5 = Uhr::now();
        einlesen += sekunden(t0, t1);
        anwenden += sekunden(t1, t2);
        speichern += sekunden(t2, t3);
        oeffnen += sekunden(t4, t5);
        if (!ok)
            state.SkipWithError("import not applied");
        else if (summe.isEmpty())
            state.SkipWithError("no total after the import");
        else if (!gesichert)
            state.SkipWithError("order not saved");
        else if (wieder.Grid().Rows() != rows || umgebung.gesamt() != summe)
            state.SkipWithError("the reopened order differs");
        umgebung.auftragFreigeben();
    }
    const double n = double(state.iterations());
    state.counters["Einlesen_s"] = einlesen / n;
    state.counters["Anwenden_s"] = anwenden / n;
    state.counters["Speichern_s"] = speichern / n;
    state.counters["Oeffnen_s"] = oeffnen / n;
    // The peak of the whole process during the road.
    state.counters["Spitze_MiB"] = bench::speicherMiB();
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ImportCSVGanz)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    const int status = BenchmarksAusfuehren(argc, argv, true, [] { DataModule1Freigeben(); });
    dbtest::serverStoppen();
    return status;
}
