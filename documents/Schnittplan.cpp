// The cutting-plan document and the cut list.

#include "documents/Dokumente.h"

#include "app/Globals.h"
#include "app/VerarbeitungPlan.h"
#include "documents/DokumentSeite.h"
#include "documents/PDF_Formulare.h"
#include "report/RpGrid.h"
#include "report/RpItems.h"
#include "report/RpPage.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {

// TColor keeps red in the low byte and blue in the third, so 0x00FF0000 becomes QColor(0, 0, 255).
QColor bgr(TColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Draws the plan named by the row's own cell, so that a repeated print
// pass or a changed row order never draws the wrong plan.
void PrintSchnittplanImage(TRpImage* image, TRpGrid* grid, bool schwarzWeiss, const QString& bemerkung1,
                           const QString& bemerkung2)
{
    // Grid rows count from 1. Column 2 holds the zero-based plan index that planZeilenSetzen
    // wrote, so a header row, a non-number or a stale index clears the picture instead of drawing
    // the wrong plan or nothing at all.
    const int row = grid->CurrentRow();
    bool ok = false;
    const int index = grid->GetCell(2, row).toInt(&ok);
    if (row < 1 || !ok || index < 0 || index >= int(Globals().OptimierungsErgebnisse.size())) {
        image->ClearPicture();
        return;
    }
    // The bitmap is at least 1×1, so an image without a size still gets a valid canvas to paint
    // on.
    QImage bitmap(std::max(image->Width(), 1), std::max(image->Height(), 1), QImage::Format_RGB32);
    TColor farbe = grid->GetRowColor(row);
    // A row without its own colour is drawn on white.
    if (farbe == clNone)
        farbe = clWhite;
    bitmap.fill(bgr(farbe));
    QPainter painter(&bitmap);
    QFont font = painter.font();
    font.setPointSize(12);
    painter.setFont(font);
    SchnittplanZeichnen(index, painter, bitmap.rect(), bgr(farbe), bemerkung1, bemerkung2, schwarzWeiss);
    // The painter must end before the bitmap is handed on as the picture.
    painter.end();
    image->SetPicture(TRpPicture::FromImage(bitmap));
}

} // namespace

namespace {

// The plans' text beside the drawing; the plan's number in the second
// column names the drawing.
void planZeilenSetzen(TRpGrid* grid, bool schwarzWeiss)
{
    const TOptimierungsErgebnisse& plaene = Globals().OptimierungsErgebnisse;
    std::vector<TPlanKennzahlen> kennzahlen;
    // The run's longest bar length is rebuilt here as the maximum over all plans, starting from 0;
    // the global is reset as a side effect of every cutting-plan print.
    Globals().MaxStangenlaenge = 0;
    for (size_t i = 0; i < plaene.size(); ++i) {
        kennzahlen.push_back({Ausnutzung(int(i)), Uebermass(plaene[i].Teile)});
        Globals().MaxStangenlaenge = std::max(Globals().MaxStangenlaenge, plaene[i].Daten.Stangenlaenge);
    }
    const std::vector<TPlanDruckZeile> zeilen = PlanDruckZeilen(plaene, kennzahlen, MaterialSuche(), schwarzWeiss);
    // Row r holds plan r−1; for example, row 1 gets the text and colour of plan 0 and the index
    // "0" in column 2, which the image step reads back.
    for (int r = 1; r <= int(zeilen.size()); ++r) {
        grid->SetCell(1, r, zeilen[size_t(r - 1)].Text);
        grid->SetCell(2, r, QString::number(r - 1));
        grid->SetRowColor(r, zeilen[size_t(r - 1)].Farbe);
    }
}

} // namespace

bool SchnittplaeneDrucken(int Modus, const QString& Marker, bool SchwarzWeiss)
{
    if (!PlaeneVorhanden())
        return false;
    TSeitenStart start;
    start.Seitenname = start.Abschnitt = QStringLiteral("Schnittplan");
    start.KopfBild = QStringLiteral("SchnittplanKopfzeile");
    start.FussBild = QStringLiteral("SchnittplanFusszeile");
    start.KopfPfad = &TPDF_Form::SchnittplanKopf;
    start.FussPfad = &TPDF_Form::SchnittplanFuss;
    TDokumentSeite seite;
    if (!SeiteBeginnen(Modus, Marker, start, seite))
        return false;
    TPDF_Form& form = PDF_Form();
    TRpPage* page = seite.Page;
    // The path footer prints only when the section's Dateiname value contains a U in either case,
    // for example "u" or "OU".
    static_cast<TRpPanel*>(page->FindControl(QStringLiteral("SP_PfadUnten")))->Printable =
        form.AbschnittsWert(QStringLiteral("Dateiname")).toUpper().contains(QLatin1Char('U'));
    auto* grid = static_cast<TRpGrid*>(page->FindControl(QStringLiteral("SP_Grid")));
    auto* image = static_cast<TRpImage*>(page->FindControl(QStringLiteral("SchnittplanImage")));
    const QString bemerkung1 = form.AbschnittsWert(QStringLiteral("Bemerkung1"));
    const QString bemerkung2 = form.AbschnittsWert(QStringLiteral("Bemerkung2"));
    // The remarks are copied into the handler when the page is set up, and the handler runs before
    // each print of the image, once per grid row.
    image->BeforePrint = [grid, SchwarzWeiss, bemerkung1, bemerkung2](TRpImage* sender) {
        PrintSchnittplanImage(sender, grid, SchwarzWeiss, bemerkung1, bemerkung2);
    };
    // The grid is cleared first so that no rows of an earlier run stay behind the new plans.
    grid->Clear();
    planZeilenSetzen(grid, SchwarzWeiss);
    // The viewer step runs only when Modus is not negative.
    return form.SeiteDrucken(page, Modus >= 0);
}

QString ZuschnitteText(int Plan)
{
    const TOptimierungsErgebnisse& plaene = Globals().OptimierungsErgebnisse;
    // An index outside the plans gives an empty text.
    if (Plan < 0 || Plan >= int(plaene.size()))
        return QString();
    return ZuschnitteText(plaene[size_t(Plan)]);
}

namespace {

// Runs before every printed page, so the grid is refilled from the current plans and the column
// layout of the section read last, each time a page starts.
void SchnittlisteBeforePrintPage(TRpPage* page)
{
    TDokumentSeite seite;
    seite.Page = page;
    seite.Grid = static_cast<TRpGrid*>(page->FindControl(QStringLiteral("SchnitteGrid")));
    seite.Definition = PDF_Form().Definitionsmodus();
    seite.Felder = PDF_Form().Spaltenzeilen();
    seite.Grid->Clear();
    // The list column is widened to reach the right edge of the page's client area, whatever its
    // design width.
    if (auto* liste = page->FindControl(QStringLiteral("ZuschnittsListe")))
        liste->SetWidth(page->ClientRect().width() - liste->Left());
    ZeilenSetzen(seite, SchnittlisteZeilen(Globals().OptimierungsErgebnisse, MaterialSuche()), 4);
}

} // namespace

bool SchnittlisteDrucken(int Modus, const QString& Marker)
{
    TSeitenStart start;
    start.Seitenname = start.Abschnitt = QStringLiteral("Schnittliste");
    start.Gridname = QStringLiteral("SchnitteGrid");
    start.Skalieren = false;
    TDokumentSeite seite;
    if (!SeiteBeginnen(Modus, Marker, start, seite))
        return false;
    // The rows are filled in the page handler, not here; this print always runs the viewer step.
    seite.Page->OnBeforePrintPage = [](TRpPage* sender, TRpCanvas*) { SchnittlisteBeforePrintPage(sender); };
    return PDF_Form().SeiteDrucken(seite.Page, true);
}
