// Label sheets of 100, 1,000 and 10,000 labels, each a rich text with
// placeholders, written to PDF as the preview does it. Goal: at least 2,000
// labels per second at 10,000 labels.

#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/AuftragZeile.h"
#include "app/Globals.h"
#include "documents/EtikettFormat.h"
#include "documents/Etiketten.h"
#include "documents/PDF_Formulare.h"
#include "platform/Interaction.h"
#include "report/RpReport.h"

#include "BenchMain.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Shows nothing: the benchmark measures the sheet, not a viewer.
class StilleShell : public TRpShell {
public:
    // Reports every open as done, so the print path goes on as if the PDF were shown; nothing is
    // opened.
    bool OpenDocument(const QString&) override { return true; }
    bool StartProgram(const QString&, const QStringList&) override { return true; }
    bool PrintDocument(const QString&, const QString&, QString&) override { return true; }
    bool ClosePdfReader(const QString&) override { return false; }
};

// A label text as the editor writes it: fonts, colours, bold and italic
// runs, umlauts and placeholders in several paragraphs.
const QByteArray Etikettentext =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}"
    "{\\colortbl ;\\red200\\green0\\blue0;\\red0\\green0\\blue160;}"
    "\\pard\\qc\\cf1\\b\\fs28 <3>\\b0\\cf0\\fs20\\par"
    "\\pard\\f1 Auftrag <A> Pos. <0> Nr. <E>\\par"
    "\\pard\\f0\\i L\\'e4nge <2> m\\i0  \\cf2 <4>\\cf0\\par"
    "\\pard\\fs16 Kunde <K> - <D>\\par}";

// Fills 50 rows, each with a quantity of etikettenzahl / 50 in whole numbers: 100 gives 2, 1,000
// gives 20 and 10,000 gives 200. The length of row 7 is 1 + 7 % 5 = 3 and 7 % 10 * 100 = 700, so
// "3,700"; row 10 gives "1,000". Odd rows get KVH0612 and even rows BSH1224.
void auftragAufbauen(const QString& home, int etikettenzahl)
{
    auto auftrag = std::make_shared<TAuftragDokument>();
    TMyGridModel& grid = auftrag->Grid();
    const int zeilen = 50;
    grid.SetRows(zeilen);
    for (int r = 1; r <= zeilen; ++r) {
        grid.SetCellText(spMenge, r, QString::number(etikettenzahl / zeilen));
        grid.SetCellText(spLaenge, r, QStringLiteral("%1,%2").arg(1 + r % 5).arg(r % 10 * 100, 3, 10, QLatin1Char('0')));
        grid.SetCellText(spMaterial, r, r % 2 ? QStringLiteral("KVH0612") : QStringLiteral("BSH1224"));
        grid.SetCellText(spBemerkung, r, QStringLiteral("Sparren {%1} Süd").arg(r));
    }
    auftrag->Kunde = QStringLiteral("KREUZER");
    // Makes this the current order, with its file name in the temporary home folder.
    Globals().Auftrag = auftrag;
    Globals().AuftragsDatei = home + QStringLiteral("Bench.KVH");
}

void BM_Etikettenbogen(benchmark::State& state)
{
    // The temporary folder and every PDF in it are removed when the function returns.
    QTemporaryDir ordner;
    ResetGlobals();
    Globals().HomeVerzeichnis = ordner.path() + QLatin1Char('/');
    auftragAufbauen(Globals().HomeVerzeichnis, int(state.range(0)));
    // 3 across by 8 down gives 24 labels a sheet; the eight label columns counted below match
    // ET_vertikal.
    TEtikettFormat& f = Etikettenformat();
    f.ET_horizontal = QStringLiteral("3");
    f.ET_vertikal = QStringLiteral("8");
    f.ET_Breite = QStringLiteral("70");
    f.ET_Hoehe = QStringLiteral("36");
    f.ET_linkerRand = QStringLiteral("0");
    f.ET_obererRand = QStringLiteral("5");
    f.Papiergroesse = QStringLiteral("297 x 210");
    f.ET_anzahl = 0;
    f.Etiketten_sortierung = 0;
    f.Etiketten_text = Etikettentext;
    // Each shell the form asks for is a silent one, so writing the PDF opens no viewer.
    PDF_Form().SetShellFabrik([] { return std::make_unique<StilleShell>(); });
    PDFAusgabe().AusgabeEinstellungen.AusgabeID = 2;
    PDFAusgabe().PDFPfad = QString();   // the home folder

    int etiketten = 0;
    for (auto _ : state) {
        if (!EtikettenDrucken(0, QStringLiteral("A"), true)) {
            state.SkipWithError("sheet not written");
            break;
        }
        // Recounted on each run, so the figure is that of the last sheet: every non-empty cell in
        // columns 1 to 8 of the label table is one label.
        etiketten = 0;
        const TMemGrid& tabelle = Etikettenbogen().EtikettenTabelle;
        for (int r = 1; r <= tabelle.Rows(); ++r)
            for (int n = 1; n <= 8; ++n)
                etiketten += tabelle.AsString(n, r).isEmpty() ? 0 : 1;
    }
    // Items are labels, so the rate reads as labels per second against the 2,000 target.
    state.SetItemsProcessed(int64_t(state.iterations()) * etiketten);
    state.counters["Etiketten"] = etiketten;
    // Releases the form, then resets the label format and the globals, so a later argument starts
    // from the same state.
    PDF_FormFreigeben();
    Etikettenformat() = TEtikettFormat{};
    ResetGlobals();
}

// Wall time, because writing the PDF includes file output; at least 2 seconds a size.
BENCHMARK(BM_Etikettenbogen)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Batch interaction is set before any benchmark runs, so no dialog can wait for input.
    platform::setInteraction(std::make_unique<platform::BatchInteraction>());
    return BenchmarksAusfuehren(argc, argv, true);
}
