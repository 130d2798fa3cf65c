/*
 * Sets up and fills the report page of a document. SeiteBeginnen prepares the page through the
 * form from PDF_Form(), hooks up the header and footer images and readies the named grid;
 * ZeilenSetzen and ZellenSetzen then write print rows into that grid. The other functions read the
 * order rows through auftragzeilen into fixed-price rows, per-piece volumes and a material lookup
 * for the document builders. ZeilenSetzen relies on the Seite that a successful SeiteBeginnen has
 * filled in.
 */
#include "documents/DokumentSeite.h"

#include "app/AuftragZeile.h"
#include "documents/PDF_Formulare.h"
#include "report/RpGrid.h"
#include "report/RpItems.h"
#include "report/RpPage.h"

namespace {

void bilderSetzen(TPDF_Form& form, TRpPage* page, const TSeitenStart& start)
{
    if (!start.KopfPfad)
        return;
    // The paths are read from the form's members now and copied into the handler by value, so the
    // images load from the paths as they were at setup.
    const QString kopf = form.*start.KopfPfad;
    const QString fuss = form.*start.FussPfad;
    const QString kopfBild = start.KopfBild;
    const QString fussBild = start.FussBild;
    // The handler looks up both image items on the sending page by name each time it runs.
    page->OnBeforePrintPage = [=](TRpPage* sender, TRpCanvas*) {
        KopfbildLaden(static_cast<TRpImage*>(sender->FindControl(kopfBild)), kopf);
        LadeFussbild(static_cast<TRpImage*>(sender->FindControl(fussBild)), fuss);
    };
}

} // namespace

bool SeiteBeginnen(int Modus, const QString& Marker, const TSeitenStart& Start, TDokumentSeite& Seite)
{
    TPDF_Form& form = PDF_Form();
    if (!form.SeiteVorbereiten(Modus, Marker, Start.Seitenname, Start.Abschnitt, Seite.Page, Start.Dateiname))
        return false;
    bilderSetzen(form, Seite.Page, Start);
    if (Start.Skalieren)
        form.SchriftenSkalieren(Seite.Page, false);
    Seite.Definition = form.Definitionsmodus();
    Seite.Felder = form.Spaltenzeilen();
    // Without a grid name the page is ready and Seite.Grid is left as it was.
    if (Start.Gridname.isEmpty())
        return true;
    Seite.Grid = static_cast<TRpGrid*>(Seite.Page->FindControl(Start.Gridname));
    if (Seite.Definition) {
        form.SpaltenSetzen(Seite.Grid, nullptr);
    } else if (Start.AusblendenAb > 0) {
        for (int c = Start.AusblendenAb; c <= Seite.Grid->Cols(); ++c)
            Seite.Grid->Column(c)->Printable = false;
    }
    // Cleared last, so the grid starts without rows whichever branch ran.
    Seite.Grid->Clear();
    return true;
}

void ZellenSetzen(TRpGrid* Grid, const TDruckZeilen& Zeilen)
{
    int row = 0;
    for (const TDruckZeile& z : Zeilen) {
        ++row;
        // A separator row writes its first cell, or an empty string if it has none, into every
        // grid column; other rows fill as many columns as they have cells. Rows are numbered from
        // 1 in list order.
        const int spalten = z.Trenner ? Grid->Cols() : int(z.Zellen.size());
        for (int c = 1; c <= spalten; ++c)
            Grid->SetCell(c, row, z.Trenner ? z.Zellen.value(0) : z.Zellen[c - 1]);
    }
}

void ZeilenSetzen(const TDokumentSeite& Seite, const TDruckZeilen& Zeilen, int DirektSpalten)
{
    TDruckZeilen gesetzt = Zeilen;
    int row = 0;
    for (TDruckZeile& z : gesetzt) {
        ++row;
        // Separators pass unchanged; in definition mode cells are mapped through the form fields
        // with the row number, otherwise cut to the first DirektSpalten. The copy leaves the
        // caller's rows untouched.
        if (!z.Trenner)
            z.Zellen = Seite.Definition ? Spaltenwerte(Seite.Felder, z.Zellen, row) : z.Zellen.mid(0, DirektSpalten);
    }
    ZellenSetzen(Seite.Grid, gesetzt);
}

std::vector<TFestpreisZeile> FestpreisZeilen()
{
    std::vector<TFestpreisZeile> zeilen;
    for (int r = 1; r <= auftragzeilen::Anzahl(); ++r) {
        const int z = auftragzeilen::DatenZeile(r);
        const double preis = auftragzeilen::Zahl(spFestpreis, z);
        // Only rows with a nonzero fixed price, negative ones included, in display order.
        if (preis != 0)
            zeilen.push_back({auftragzeilen::Text(spMaterial, z), auftragzeilen::Zahl(spMenge, z),
                              auftragzeilen::Zahl(spLaenge, z), preis, auftragzeilen::Zahl(spVolumen, z)});
    }
    return zeilen;
}

TStueckVolumen StueckVolumen()
{
    // Index 0 stays unused and entry r belongs to display position r; rows with quantity 0 or less
    // keep 0 instead of dividing. Volume 0.6 with quantity 4 gives 0.15.
    TStueckVolumen volumen(size_t(auftragzeilen::Anzahl()) + 1, 0.0);
    for (int r = 1; r <= auftragzeilen::Anzahl(); ++r) {
        const int z = auftragzeilen::DatenZeile(r);
        const double menge = auftragzeilen::Zahl(spMenge, z);
        if (menge > 0)
            volumen[size_t(r)] = auftragzeilen::Zahl(spVolumen, z) / menge;
    }
    return volumen;
}

TMaterialSuche MaterialSuche()
{
    // The lambda captures nothing and asks the form on every call.
    return [](const QString& name) -> const TMaterialSatz& { return PDF_Form().Material(name); };
}
