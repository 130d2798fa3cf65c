// Importing a CSV file and an .XLSX workbook of 10,000 rows into the order
// model: the file read whole, the rows mapped and appended to the grid in
// one step. Goals: 50,000 rows/s for CSV, 20,000 rows/s for .XLSX.
#include "Allgemeines/ExcelSpeichern.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/AuftragImport.h"
#include "app/Globals.h"
#include "platform/Win1252.h"

#include "BenchMain.h"

#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Menge;Länge;Material;Bemerkung;Kennung;Breite;Höhe
QString zeile(int r)
{
    return QStringLiteral("%1;%2,250;%3;Pos %4;K%5;%6;%7")
        .arg(r % 17 + 1)
        .arg(r % 12 + 1)
        .arg(r % 3 == 0 ? QStringLiteral("Fichte") : QStringLiteral("KVH"))
        .arg(r)
        .arg(r % 7)
        .arg(6 + r % 3 * 2)
        .arg(12 + r % 2 * 4);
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

void BM_ImportCSV(benchmark::State& state)
{
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    const QString datei = dir.filePath(QStringLiteral("auftrag.csv"));
    QString text = QStringLiteral("Menge;Länge;Material;Bemerkung;Kennung;Breite;Höhe\r\n");
    for (int r = 1; r <= rows; ++r)
        text += zeile(r) + QStringLiteral("\r\n");
    QFile f(datei);
    if (!f.open(QIODevice::WriteOnly) || f.write(platform::toWin1252(text)) < 0) {
        state.SkipWithError("cannot write the CSV file");
        return;
    }
    f.close();
    importieren(state, datei, rows);
}
BENCHMARK(BM_ImportCSV)->Arg(10000)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_ImportXLSX)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return BenchmarksAusfuehren(argc, argv, true);
}
