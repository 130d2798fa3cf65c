// The order list: the rows of the order grid, with material and group sums
// on request.

#include "documents/Dokumente.h"

#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "documents/DokumentSeite.h"
#include "documents/PDF_Formulare.h"
#include "report/RpGrid.h"
#include "report/RpItems.h"
#include "report/RpPage.h"

namespace {

// The grid's default alignment prints left.
TAlignment ausrichtung(Qt::Alignment a)
{
    // Right wins when both right and centre bits are set; any other flag, none included, gives
    // left.
    if (a & Qt::AlignRight)
        return taRightJustify;
    if (a & Qt::AlignHCenter)
        return taCenter;
    return taLeftJustify;
}

// Outside definition mode, report column i shows order column DataColOf(i); without an order, past
// the order's column count, or for a hidden column, the report column is set not to print.
void SpaltenAusGrid(TRpGrid* grid, const TMyGridModel* auftrag)
{
    TPDF_Form& form = PDF_Form();
    grid->Clear();
    if (form.Definitionsmodus()) {
        form.SpaltenSetzen(grid, auftrag);
        return;
    }
    std::vector<TRpItem*> vorlagen;
    for (int c = 1; c <= grid->Cols(); ++c)
        vorlagen.push_back(grid->Column(c));
    for (int i = 1; i <= int(vorlagen.size()); ++i) {
        TRpItem* item = vorlagen[size_t(i - 1)];
        // d is 0 when auftrag is null or i is past its columns, and the d <= 0 test comes first in
        // the next line, so auftrag is not dereferenced then.
        const int d = auftrag && i <= auftrag->Cols() ? auftrag->DataColOf(i) : 0;
        if (d <= 0 || !auftrag->Col(d).Visible) {
            item->Printable = false;
            continue;
        }
        item->Printable = true;
        if (auto* text = dynamic_cast<TRpText*>(item)) {
            text->SetText(auftrag->Col(d).Heading);
            text->Alignment = ausrichtung(auftrag->Col(d).Alignment);
        }
        // Grid width scaled by 1.6 and rounded: 100 gives 160, 75 gives 120.
        item->SetWidth(int(RoundInt64(auftrag->Col(d).Width * 1.6)));
    }
}

// The order rows in the user's order, with the texts of every column.
std::vector<TAuftragsZeile> auftragsZeilen()
{
    // r is the displayed position and DatenZeile maps it to the data row, so rows keep the user's
    // order; the empty first text makes Texte[c] match grid column c.
    const TMyGridModel* auftrag = auftragzeilen::Grid();
    std::vector<TAuftragsZeile> zeilen;
    for (int r = 1; r <= auftragzeilen::Anzahl(); ++r) {
        const int z = auftragzeilen::DatenZeile(r);
        TAuftragsZeile a;
        a.Texte << QString();
        for (int c = 1; c <= auftrag->Cols(); ++c)
            a.Texte << auftragzeilen::Text(c, z);
        a.Menge = auftragzeilen::Zahl(spMenge, z);
        a.Laenge = auftragzeilen::Zahl(spLaenge, z);
        a.Volumen = auftragzeilen::Zahl(spVolumen, z);
        zeilen.push_back(a);
    }
    return zeilen;
}

TAuftragslisteEingabe auftragslisteEingabe(TRpGrid* grid, const TMyGridModel* auftrag)
{
    TAuftragslisteEingabe e;
    e.Zeilen = auftragsZeilen();
    e.Definition = PDF_Form().Definitionsmodus();
    e.Felder = PDF_Form().Spaltenzeilen(auftrag);
    for (int i = 1; i <= grid->Cols(); ++i)
        e.DatenSpalten.push_back(auftrag && i <= auftrag->Cols() ? auftrag->DataColOf(i) : 0);
    return e;
}

// The address panel and the path lines where the section asks for them.
void teileZeigen(TRpPage* page)
{
    const TPDF_Form& form = PDF_Form();
    // The address panel is hidden only for "N", in any case; any other value leaves it as the page
    // has it.
    if (form.AbschnittsWert(QStringLiteral("Adresse")).toUpper() == QLatin1String("N"))
        static_cast<TRpPanel*>(page->FindControl(QStringLiteral("AdressLayoutPanel")))->Printable = false;
    QString dateiname = form.AbschnittsWert(QStringLiteral("Dateiname")).toUpper();
    // An empty value means "O", the top path line only; "OU" shows both lines, and a value with
    // neither letter hides both.
    if (dateiname.isEmpty())
        dateiname = QStringLiteral("O");
    static_cast<TRpPanel*>(page->FindControl(QStringLiteral("AufPfadnameOBEN")))->Printable =
        dateiname.contains(QLatin1Char('O'));
    static_cast<TRpPanel*>(page->FindControl(QStringLiteral("AufPfadnameUNTEN")))->Printable =
        dateiname.contains(QLatin1Char('U'));
}

} // namespace

bool AuftragslisteDrucken(int Modus, const QString& Marker)
{
    TSeitenStart start;
    start.Seitenname = QStringLiteral("Auftragsliste");
    start.Abschnitt = QStringLiteral("AuftragsListe1");
    start.Skalieren = false;
    TDokumentSeite seite;
    // If the page cannot be prepared, nothing is printed and false is returned.
    if (!SeiteBeginnen(Modus, Marker, start, seite))
        return false;
    teileZeigen(seite.Page);
    auto* grid = static_cast<TRpGrid*>(seite.Page->FindControl(QStringLiteral("AUF_Grid")));
    const TMyGridModel* auftrag = auftragzeilen::Grid();
    // Columns are set before the cells because SpaltenAusGrid clears the grid.
    SpaltenAusGrid(grid, auftrag);
    ZellenSetzen(grid, AuftragslisteZeilen(auftragslisteEingabe(grid, auftrag), MaterialSuche()));
    return PDF_Form().SeiteDrucken(seite.Page, true);
}
