// The layout file of the documents ("PDF.INI"), and the page it lays out
// written as PDF: every stream of the file must decode.
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/Globals.h"
#include "documents/PDF_Formulare.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/PdfPruefen.h"
#include "report/RpReport.h"
#include "report/RpGrid.h"
#include "report/RpItems.h"
#include "report/RpPage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One folder serves the whole process; PDF.INI is written into it, and it becomes the home
    // folder.
    static QTemporaryDir home;
    {
        QFile datei(home.filePath(QStringLiteral("PDF.INI")));
        if (!datei.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        datei.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    // home.path() has no trailing slash, so one is added.
    Globals().HomeVerzeichnis = home.path() + QLatin1Char('/');

    TMyGridModel auftrag;
    AuftragsGridEinrichten(auftrag);
    TPDF_Form form;
    // A page with a panel holding a text and a four-column grid gives the layout sections controls
    // to act on.
    TRpPage page;
    auto* panel = NewControl<TRpPanel>(&page);
    panel->SetBounds(0, 0, 1200, 200);
    auto* text = NewControl<TRpText>(panel);
    text->SetBounds(0, 0, 300, 40);
    auto* grid = NewControl<TRpGrid>(panel);
    grid->SetBounds(0, 50, 1000, 30);
    grid->SetCols(4);
    form.PDFIniLesen(&page);
    // The sections are read one after another and applied to the same page, grid and panel; their
    // fonts are scaled after each section.
    for (const char* abschnitt : {"AuftragsListe1", "Kalkulation", "Statistik", "Mengenliste", "Schnittplan",
                                  "Schnittliste"}) {
        form.FormularAbschnittLesen(QLatin1String(abschnitt), &page);
        form.SpaltenSetzen(grid, &auftrag);
        form.SchriftenSkalieren(panel, true);
    }

    // Non-ASCII text and a decimal comma are set, so the written PDF has to carry them.
    text->SetText(QStringLiteral("Auftrag ÄÖÜ 123,45"));
    TRpReport report;
    // With Flate compression, qpdf has to decompress the page streams when it checks them.
    report.CompressionMethod = TPdfCompressionMethod::cmFlateDecode;
    report.FileName = home.filePath(QStringLiteral("Seite.pdf"));
    // The file is checked only when writing succeeds; a failed print is not treated as an error
    // here.
    if (report.PrintPages({&page})) {
        QFile pdf(report.FileName);
        if (!pdf.open(QIODevice::ReadOnly))
            std::abort();
        const std::string fehler = fuzz::pdfFehler(pdf.readAll().toStdString());
        // Any qpdf error or warning is printed to standard error and ends the process.
        if (!fehler.empty()) {
            std::fprintf(stderr, "written PDF does not read back: %s\n", fehler.c_str());
            std::abort();
        }
    }
    return 0;
}
