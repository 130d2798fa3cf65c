// The page designs of the documents, built from their design values.

#include "documents/PDF_Formulare.h"

#include "documents/Etiketten.h"

#include "report/RpGrid.h"
#include "report/RpItems.h"
#include "report/RpPage.h"

namespace {

// The height of one text line; header heights derive from it, for example 3 * 28 + 36 = 120 for a
// page header.
constexpr int Zeile = 28;
// The inner page width: 1192 minus 32 on each side, which is 1128.
constexpr int Innen = 1192 - 2 * 32;

// Makes a band the full inner width at the given top and height. Page footers align to the bottom
// and every other band type aligns to the top.
TRpLayoutPanel* band(TRpPage* page, const QString& name, TRpBandType type, int top, int height)
{
    auto* b = NewControl<TRpLayoutPanel>(page);
    b->Name = name;
    b->BandType = type;
    b->SetBounds(0, top, Innen, height);
    b->SetAlign(type == btPageFooter ? alBottom : alTop);
    return b;
}

// Makes a text child with its bounds, font size, alignment and text. By default it is one line
// (28) high, 10 pt and left-aligned.
TRpText* text(TRpControl* parent, const QString& name, const QString& inhalt, int left, int top, int width,
              float size = 10, TAlignment align = taLeftJustify, int height = Zeile)
{
    auto* t = NewControl<TRpText>(parent);
    t->Name = name;
    t->SetBounds(left, top, width, height);
    t->SetFontSize(size);
    t->Alignment = align;
    t->SetText(inhalt);
    return t;
}

// Puts a JPEG image in a band of its own. The band and the image start with height 0 and the image
// is not printable, so it takes no space until a picture is loaded.
TRpImage* bild(TRpPage* page, const QString& bandName, const QString& name, TRpBandType type, int top)
{
    TRpLayoutPanel* b = band(page, bandName, type, top, 0);
    auto* image = NewControl<TRpJpegImage>(b);
    image->Name = name;
    image->SetBounds(0, 0, Innen, 0);
    image->Printable = false;
    return image;
}

// Page header: «Betreff» (left out when empty), «Nutzer» and date and page,
// the title with file name and customer.
TRpLayoutPanel* kopf(TRpPage* page, const QString& name, const QString& titel, bool mitDateiname, int top = 0)
{
    // Three rows: the subject at 0, user and date at 28, and the 36-high title at 56. That gives a
    // band height of 3 * 28 + 36 = 120.
    TRpLayoutPanel* b = band(page, name, btPageHeader, top, 3 * Zeile + 36);
    auto* betreff = text(b, name + QStringLiteral("Betreff"), QStringLiteral("«?Betreff»"), 0, 0, Innen, 12);
    // A long subject may grow in height, and a subject that comes out empty is not printed.
    betreff->SetAutoStretch(true);
    betreff->PrintIfEmpty = false;
    text(b, name + QStringLiteral("Nutzer"), QStringLiteral("«Nutzer»"), 0, Zeile, 500, 8);
    // The date is right-aligned in the last 400 of the row, so its left edge is 1128 − 400 = 728.
    text(b, name + QStringLiteral("Datum"), QStringLiteral("«Datum»    Seite «Seite»"), Innen - 400, Zeile, 400, 10,
         taRightJustify);
    auto* t = text(b, name + QStringLiteral("Titel"), titel, 0, 2 * Zeile, 400, 16, taLeftJustify, 36);
    t->FontBold = true;
    // The file name sits right of the 400-wide title and 6 below its top.
    if (mitDateiname)
        text(b, name + QStringLiteral("Dateiname"), QStringLiteral("«Dateiname»"), 400, 2 * Zeile + 6, 300, 10);
    // The customer fills the rest of the title row, from 700 to the right edge (428 wide),
    // right-aligned.
    text(b, name + QStringLiteral("Kunde"), QStringLiteral("«Kunde»"), 700, 2 * Zeile + 6, Innen - 700, 10,
         taRightJustify);
    return b;
}

// The design of one grid column: heading as a UTF-16 literal, width and alignment.
struct Spalte {
    const char16_t* Ueberschrift;
    int Breite;
    TAlignment Ausrichtung;
};

// Makes a top-aligned detail grid with a silver heading and one column per entry, in the given
// order.
TRpGrid* grid(TRpPage* page, const QString& name, int top, std::initializer_list<Spalte> spalten, bool heading,
              int height = Zeile)
{
    auto* g = NewControl<TRpGrid>(page);
    g->Name = name;
    g->BandType = btDetail;
    g->SetBounds(0, top, Innen, height);
    g->SetAlign(alTop);
    g->PrintHeading = heading;
    g->HeadingColor = clSilver;
    g->FitColumns = true;
    g->SetCols(int(spalten.size()));
    // Grid columns are numbered from 1.
    int c = 1;
    for (const Spalte& s : spalten) {
        TRpText* t = g->ColumnText(c++);
        t->SetText(QString::fromUtf16(s.Ueberschrift));
        t->SetFontSize(10);
        t->Alignment = s.Ausrichtung;
        t->SetHeight(height);
        // c has already been advanced, so c − 1 is the column whose text was set above.
        g->SetColumnWidth(c - 1, s.Breite);
    }
    return g;
}

// Every design starts as an A4 portrait page named after itself.
std::unique_ptr<TRpPage> neueSeite(const QString& name)
{
    auto page = std::make_unique<TRpPage>();
    page->Name = name;
    page->SetPageSize(psA4Portrait);
    return page;
}

void auftragsliste(TRpPage* page)
{
    // The path line is the first header band, which is why the page header below starts one line
    // lower, at 28.
    auto* oben = band(page, QStringLiteral("AufPfadnameOBEN"), btPageHeader, 0, Zeile);
    text(oben, QStringLiteral("AufPfadnameOBENText"), QStringLiteral("«Pfadname»"), 0, 0, Innen, 8);
    TRpLayoutPanel* k = kopf(page, QStringLiteral("AUF_Haeder"), QStringLiteral("Auftragsliste"), false, Zeile);
    // The import note takes the right 500 of the header's first row.
    auto* import = text(k, QStringLiteral("AufImport"), QStringLiteral("«?Import»"), Innen - 500, 0, 500, 8,
                        taRightJustify);
    import->PrintIfEmpty = false;
    // The subject is narrowed to 1128 − 500 = 628 so that it ends where the import note begins.
    k->FindControl(QStringLiteral("AUF_HaederBetreff"))->SetWidth(Innen - 500);
    // The address band is four lines high, and its text may grow for longer addresses.
    auto* adresse = band(page, QStringLiteral("AdressLayoutPanel"), btPageHeader, 200, 4 * Zeile);
    auto* a = text(adresse, QStringLiteral("AdressText"), QStringLiteral("«Adresse»"), 0, 0, 600, 10,
                   taLeftJustify, 4 * Zeile);
    a->SetAutoStretch(true);
    // Fourteen columns, each 49 wide, with empty headings in the design.
    std::initializer_list<Spalte> spalten = {
        {u"", 49, taLeftJustify}, {u"", 49, taLeftJustify}, {u"", 49, taLeftJustify}, {u"", 49, taLeftJustify},
        {u"", 49, taLeftJustify}, {u"", 49, taLeftJustify}, {u"", 49, taLeftJustify}, {u"", 49, taLeftJustify},
        {u"", 49, taLeftJustify}, {u"", 49, taLeftJustify}, {u"", 49, taLeftJustify}, {u"", 49, taLeftJustify},
        {u"", 49, taLeftJustify}, {u"", 49, taLeftJustify}};
    grid(page, QStringLiteral("AUF_Grid"), 400, spalten, true);
    // The footer repeats the path, right-aligned, at the bottom of the page.
    auto* unten = band(page, QStringLiteral("AufPfadnameUNTEN"), btPageFooter, 1600, Zeile);
    text(unten, QStringLiteral("AufPfadnameUNTENText"), QStringLiteral("«Pfadname»"), 0, 0, Innen, 8,
         taRightJustify);
}

void schnittplan(TRpPage* page)
{
    // The head image band comes before the page header, which is set 10 lower.
    bild(page, QStringLiteral("SP_Kopfbild"), QStringLiteral("SchnittplanKopfzeile"), btPageHeader, 0);
    TRpLayoutPanel* k = kopf(page, QStringLiteral("SP_PageHeader"), QStringLiteral("Schnittplan"), true, 10);
    k->FindControl(QStringLiteral("SP_PageHeaderNutzer"))->SetTop(Zeile);
    // Material and cut settings share one position, just below the 120-high header rows, and both
    // start unprinted.
    auto* material = text(k, QStringLiteral("SP_Material"), QStringLiteral("Material: «Material»"), 0, 3 * Zeile + 36,
                          Innen);
    material->Printable = false;
    auto* schnitt = text(k, QStringLiteral("SP_Schnitt"),
                         QStringLiteral("Anschnitt: «Anschnitt»      Schnitt: «Schnittstärke»      Üb: «ÜbermaßL»"),
                         0, 3 * Zeile + 36, Innen);
    schnitt->Printable = false;
    // The barcode takes the right 200 of the same row and starts with height 0, unprinted.
    auto* barcode = NewControl<TRpImage>(k);
    barcode->Name = QStringLiteral("BarcodeImage");
    barcode->SetBounds(Innen - 200, 3 * Zeile + 36, 200, 0);
    barcode->Printable = false;

    // One 261-wide text column without a heading and with 80-high rows; the plan drawing sits
    // beside it.
    auto* g = grid(page, QStringLiteral("SP_Grid"), 300, {{u"", 261, taLeftJustify}}, false, 80);
    g->ColumnText(1)->Name = QStringLiteral("PRGrid1COL1");
    // The plan drawing fills 844 to the right of the text column, ending at 262 + 844 = 1106. It
    // is stretched proportionally to the drawn bitmap.
    auto* image = NewControl<TRpImage>(g);
    image->Name = QStringLiteral("SchnittplanImage");
    image->SetBounds(262, 0, 844, 80);
    image->SetAlign(alLeft);
    image->Stretch = smStretchProportional;

    auto* pfad = band(page, QStringLiteral("SP_PfadUnten"), btPageFooter, 1600, Zeile);
    text(pfad, QStringLiteral("SP_PfadUntenText"), QStringLiteral("«Pfadname»"), 0, 0, Innen, 8, taRightJustify);
    // The foot image band lies below the path footer (1640 against 1600).
    bild(page, QStringLiteral("SP_Fussbild"), QStringLiteral("SchnittplanFusszeile"), btPageFooter, 1640);
}

void schnittliste(TRpPage* page)
{
    kopf(page, QStringLiteral("SL_PageHeader"), QStringLiteral("Schnittliste"), true);
    // The four columns add up to 228 + 147 + 202 + 540 = 1117.
    auto* g = grid(page, QStringLiteral("SchnitteGrid"), 300,
                   {{u"Material", 228, taLeftJustify},
                    {u"Anz * Länge", 147, taLeftJustify},
                    {u"A_Schnitt", 202, taCenter},
                    {u"ZuschnittsListe", 540, taLeftJustify}},
                   true);
    // Rows grow with the wrapped cut list in column 4; that column is named so the page handler
    // can find it and widen it.
    g->AutoStretch = true;
    TRpText* liste = g->ColumnText(4);
    liste->Name = QStringLiteral("ZuschnittsListe");
    liste->WordWrap = true;
}

void statistik(TRpPage* page)
{
    kopf(page, QStringLiteral("ST_PageHeader"), QStringLiteral("Statistik"), true);
    // Columns 7 to 10 are narrow and headed only by their own names.
    grid(page, QStringLiteral("Statistik_Grid"), 300,
         {{u"MaterialArt", 380, taLeftJustify},
          {u"Anzahl", 100, taCenter},
          {u"Material m³", 140, taRightJustify},
          {u"Auftrag m³", 140, taRightJustify},
          {u"Teile", 100, taRightJustify},
          {u"AL %", 110, taRightJustify},
          {u"COL7", 30, taLeftJustify},
          {u"COL8", 30, taLeftJustify},
          {u"COL9", 30, taLeftJustify},
          {u"COL10", 30, taLeftJustify}},
         true);
}

void mengenliste(TRpPage* page)
{
    bild(page, QStringLiteral("ML_Kopfbild"), QStringLiteral("MengenlisteKopfzeile"), btPageHeader, 0);
    kopf(page, QStringLiteral("ML_PageHeader"), QStringLiteral("Mengenliste"), true, 10);
    // Nine columns; the last, "Leer", is only 28 wide.
    grid(page, QStringLiteral("MENGE_Grid"), 300,
         {{u"Material", 400, taLeftJustify},
          {u"Artikelnummer", 130, taLeftJustify},
          {u"lfm", 110, taRightJustify},
          {u"Anzahl", 70, taRightJustify},
          {u"Lager", 70, taRightJustify},
          {u"Dispo", 70, taRightJustify},
          {u"Gewicht", 100, taRightJustify},
          {u"Lagerort", 150, taLeftJustify},
          {u"Leer", 28, taLeftJustify}},
         true);
    // The summary band is two lines high. Its text starts half a line (14) down and is empty in
    // the design.
    auto* summary = band(page, QStringLiteral("MengenlisteSummary"), btSummary, 400, 2 * Zeile);
    text(summary, QStringLiteral("mengenlisteSummaryText"), QString(), 0, Zeile / 2, Innen, 10);
    bild(page, QStringLiteral("ML_Fussbild"), QStringLiteral("MengenlisteFusszeile"), btPageFooter, 1640);
}

// Shared by the costing list and the customer price list, so both grids get the same ten columns.
const std::initializer_list<Spalte> kalkulationsSpalten = {
    {u"Material", 330, taLeftJustify},      {u"Anzahl", 70, taRightJustify},
    {u"Gesamt [m]", 110, taRightJustify},   {u"Auftrag [m]", 110, taRightJustify},
    {u"Auftrag [m³]", 120, taRightJustify}, {u"%", 80, taRightJustify},
    {u"Einzelpreis", 140, taRightJustify},  {u"Gesamtpreis", 150, taRightJustify},
    {u"", 10, taLeftJustify},               {u"", 10, taLeftJustify}};

void kalkulation(TRpPage* page)
{
    kopf(page, QStringLiteral("KALK_PageHeader"), QStringLiteral("Kalkulationsliste"), true);
    grid(page, QStringLiteral("KALK_Grid"), 300, kalkulationsSpalten, true);
}

void kundenPreisliste(TRpPage* page)
{
    // The subject band is at 0, the head image at 40 and the address header at 80. The address
    // header is 5 * 28 + 40 = 180 high, with the title at 4 * 28 + 4 = 116.
    auto* b = band(page, QStringLiteral("KP_Betreff"), btPageHeader, 0, Zeile);
    auto* betreff = text(b, QStringLiteral("KP_BetreffText"), QStringLiteral("«?Betreff»"), 0, 0, Innen, 12);
    betreff->SetAutoStretch(true);
    betreff->PrintIfEmpty = false;
    bild(page, QStringLiteral("KP_Kopfbild"), QStringLiteral("PreislisteKopfzeile"), btPageHeader, 40);
    auto* k = band(page, QStringLiteral("KP_PageHeader"), btPageHeader, 80, 5 * Zeile + 40);
    auto* adresse = text(k, QStringLiteral("KP_Adresse"), QStringLiteral("«Adresse»"), 0, 0, 600, 10,
                         taLeftJustify, 4 * Zeile);
    adresse->SetAutoStretch(true);
    text(k, QStringLiteral("KP_Datum"), QStringLiteral("«Datum»    Seite «Seite»"), Innen - 400, 0, 400, 10,
         taRightJustify);
    auto* titel = text(k, QStringLiteral("PreislisteTitel"), QStringLiteral("KundenPreisliste"), 0, 4 * Zeile + 4,
                       Innen, 16, taLeftJustify, 36);
    titel->FontBold = true;
    grid(page, QStringLiteral("Preisliste_Grid"), 300, kalkulationsSpalten, true);
    bild(page, QStringLiteral("KP_Fussbild"), QStringLiteral("PreislisteFusszeile"), btPageFooter, 1640);
}

// Label sheet: the top margin as the page header, then one detail band per
// row of labels: the left margin, eight label cells, a picture and a cut
// list image per cell. The label run sets the geometry.
void etiketten(TRpPage* page)
{
    // The label sheet has a fixed size and no margins, so all spacing comes from the controls
    // below.
    page->SetBounds(0, 0, 1467, 2072);
    page->SetMarginTop(0);
    page->SetMarginLeft(0);
    page->SetMarginRight(0);
    page->SetMarginBottom(0);
    auto* kopf = NewControl<TRpLayoutPanel>(page);
    kopf->Name = QStringLiteral("ET_PageHeader");
    kopf->BandType = btPageHeader;
    // The header starts with height 0 and stretches with the top margin text it holds.
    kopf->SetBounds(0, 0, 1467, 0);
    kopf->SetAlign(alTop);
    kopf->AutoStretch = true;
    auto* rand = NewControl<TRpText>(kopf);
    rand->Name = QStringLiteral("ET_ObererRand");
    rand->SetBounds(0, 0, 100, 0);

    auto* etikett = NewControl<TRpLayoutPanel>(page);
    etikett->Name = QStringLiteral("ET_Etikett");
    etikett->BandType = btDetail;
    etikett->SetBounds(0, 10, 1467, 200);
    etikett->SetAlign(alTop);
    etikett->AutoStretch = true;
    auto* links = NewControl<TRpText>(etikett);
    links->Name = QStringLiteral("ET_LinkerRand");
    // The left margin text starts 0 wide; its width moves the label cells right.
    links->SetBounds(0, 0, 0, 200);
    // Eight cells, each 180 wide and all at the origin, named ET_Etikett1 to ET_Etikett8.
    for (int n = 1; n <= 8; ++n) {
        TRpText* zelle = EtikettZelleBauen(etikett);
        zelle->Name = QStringLiteral("ET_Etikett") + QString::number(n);
        zelle->SetBounds(0, 0, 180, 200);
    }
    // After the cells, so that they print over the label texts; the
    // pictures after the cut lists, so that they print over them.
    for (const QString& endung : {QStringLiteral("A"), QString()}) {
        for (int n = 1; n <= 8; ++n) {
            auto* image = NewControl<TRpImage>(etikett);
            image->Name = QStringLiteral("Image") + QString::number(n) + endung;
            image->SetBounds(0, 0, 0, 0);
            image->SharedImage = false;
            image->Stretch = smStretch;
        }
    }
}

} // namespace

// Looks up the builder by page name and builds a fresh page each call. An unknown name gives
// nullptr; the table itself is made once.
std::unique_ptr<TRpPage> SeiteBauen(const QString& Seitenname)
{
    static const std::map<QString, void (*)(TRpPage*)> bauplaene = {
        {QStringLiteral("Schnittplan"), schnittplan},
        {QStringLiteral("Etiketten"), etiketten},
        {QStringLiteral("Auftragsliste"), auftragsliste},
        {QStringLiteral("Kalkulation"), kalkulation},
        {QStringLiteral("Mengenliste"), mengenliste},
        {QStringLiteral("Statistik"), statistik},
        {QStringLiteral("Schnittliste"), schnittliste},
        {QStringLiteral("KundenPreisliste"), kundenPreisliste},
    };
    const auto it = bauplaene.find(Seitenname);
    if (it == bauplaene.end())
        return nullptr;
    std::unique_ptr<TRpPage> page = neueSeite(Seitenname);
    it->second(page.get());
    return page;
}
