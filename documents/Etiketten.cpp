/*
 * Builds label sheets from the order rows and cutting plans, and prints them through the report
 * engine. EtikettenErzeugen fills the shared sheet (Etikettenbogen) with labels, each stored as
 * text in one cell of an eight-column table, laid out row by row or column by column.
 * EtikettenDrucken checks the live format, builds the sheet, sizes the page and its cells, then
 * hands the page to the PDF form. While the page prints, etikettenNeedData steps through the table
 * rows, and each cell's RTF has its placeholders replaced by PlatzhalterWert for the label in that
 * place. The sheet's page and label text are set only for the duration of that print call.
 */
#include "documents/Etiketten.h"

#include "Allgemeines/DebugLog.h"
#include "Allgemeines/LaufzeitDialoge.h"
#include "Allgemeines/Lib.h"
#include "app/AuftragDokument.h"
#include "app/AuftragZeile.h"
#include "app/Globals.h"
#include "documents/Dokumente.h"
#include "documents/EtikettFormat.h"
#include "documents/PDF_Formulare.h"
#include "platform/GlobalState.h"
#include "platform/Interaction.h"
#include "platform/Paths.h"
#include "platform/Win1252.h"
#include "report/RpItems.h"
#include "report/RpPage.h"
#include "report/RpReport.h"
#include "report/RpRichEdit.h"
#include "report/rtf/RichEdit98.h"
#include "report/rtf/Rtf.h"

#include <QDate>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <limits>
#include <stdexcept>

namespace {

const QString kKeineDaten = QStringLiteral("keine Etikettendaten vorhanden.\r\nBitte neu optimieren");

// Names the eight table columns Etikett1 to Etikett8. Eight matches the clamp on labels across and
// the cell numbers 1..8 used throughout.
QStringList spaltenNamen()
{
    QStringList namen;
    for (int n = 1; n <= 8; ++n)
        namen << QStringLiteral("Etikett") + QString::number(n);
    return namen;
}

const TOptimierungsErgebnis& plan(int index)
{
    const TOptimierungsErgebnisse& plaene = Globals().OptimierungsErgebnisse;
    if (index < 0 || index >= int(plaene.size()))
        throw std::out_of_range("Schnittplan");
    return plaene[size_t(index)];
}

const TMyGridModel* etikettenGrid()
{
    return auftragzeilen::Grid();
}

// An order label names its row as plans do: by the number shown.
TAuftragZeile zeile(int position)
{
    // Without an order grid, a default row is returned.
    const TMyGridModel* g = etikettenGrid();
    return g ? AuftragZeileAnPosition(*g, position) : TAuftragZeile{};
}

QString zellText(int spalte, int position)
{
    // The shown position is first mapped to its data row, then the column text of that row is
    // read.
    return auftragzeilen::Text(spalte, auftragzeilen::DatenZeile(position));
}

std::vector<TAuftragZeile> zeilen()
{
    const TMyGridModel* g = etikettenGrid();
    return g ? AuftragZeilenLesen(*g) : std::vector<TAuftragZeile>{};
}

bool materialGewaehlt(const QString& material)
{
    // An empty selection list means every material. Entries cleared by MaterialAuswahl are
    // skipped, so they never match.
    const StringArray& auswahl = MaterialAuswahlListe();
    if (auswahl.isEmpty())
        return true;
    for (const QString& m : auswahl)
        if (!m.isEmpty() && TextEquals(m, material))
            return true;
    return false;
}

// The label of an order row, as many times as the row has pieces.
void auftragsEtikettHinzufuegen(const TAuftragZeile& z)
{
    TEtikett e;
    e.Art = QLatin1Char('A');
    e.Index = z.Position;
    // EtikettHinzufuegen adds Menge copies, or a single one when the format makes one label per
    // order row.
    e.Anzahl = z.Menge;
    EtikettHinzufuegen(e);
}

QString anzeigename(const QString& material)
{
    QString name = material;
    // MaterialAnzeigeName rewrites the name in place.
    PDF_Form().MaterialAnzeigeName(name);
    return name;
}

// Layout units of a length in mm, kept within the page sizes the engine takes.
int einheiten(double mm)
{
    // The clamp keeps the scaled value well inside the int range before rounding.
    return int(RoundInt64(std::clamp(mm, -100000.0, 100000.0) * EtikettEinheitenProMm));
}

int etikettenNebeneinander(const TEtikettFormat& f)
{
    // Clamped to 1..8 because only eight cells exist: 0 becomes 1 and 12 becomes 8.
    return std::clamp(StrToIntTolerant(f.ET_horizontal), 1, 8);
}

int etikettenUntereinander(const TEtikettFormat& f)
{
    // Labels down have a lower bound of 1 and no upper bound.
    return std::max(StrToIntTolerant(f.ET_vertikal), 1);
}

QString etikettZahl(double x, int stellen)
{
    return FormatNumber(x, stellen, true);
}

// Plain text of an RTF label text, paragraphs joined by CR.
QString rtfKlartext(const QByteArray& rtf)
{
    return RtfLesen(rtf).Dokument.Text();
}

TRpImage* etikettBild(const QString& name)
{
    // Null when no page is being printed, or when the control of that name is not an image.
    TRpPage* seite = Etikettenbogen().Seite;
    return seite ? dynamic_cast<TRpImage*>(seite->FindControl(name)) : nullptr;
}

TRpControl* zelle(int n)
{
    TRpPage* seite = Etikettenbogen().Seite;
    return seite ? seite->FindControl(QStringLiteral("ET_Etikett") + QString::number(n)) : nullptr;
}

// "C" x "/" y "/" file: a picture in image n of the cell.
void etikettBild(const QString& name, int n)
{
    TRpImage* image = etikettBild(QStringLiteral("Image") + QString::number(n));
    TRpControl* z = zelle(n);
    if (!image || !z)
        return;
    // Drops the leading "C". For "C10/20/logo.bmp", x is 10, y is 20 and the file is "logo.bmp".
    QString rest = name.mid(1);
    const int x = StrToIntTolerant(NextToken(rest, u'/'));
    const int y = StrToIntTolerant(NextToken(rest, u'/'));
    QString datei = rest.trimmed();
    // A bare file name is taken from the home folder; a name with any path separator is used as
    // given.
    if (!datei.contains(u'\\') && !datei.contains(u'/'))
        datei = JoinPath(Globals().HomeVerzeichnis, datei);
    // The offsets are relative to the cell's top-left corner.
    image->SetLeft(z->Left() + x);
    image->SetTop(z->Top() + y);
    try {
        // Loading may throw. FehlendeBilder makes sure each missing file is reported only once,
        // until Leeren clears the set. The image then stays empty, as etikettenNeedData left it.
        image->SetPicture(TRpPicture::LoadFromFile(platform::existingOrSame(datei), false));
    } catch (const std::exception&) {
        // Said once per run, not once per label that names it.
        if (!Etikettenbogen().FehlendeBilder.contains(datei)) {
            Etikettenbogen().FehlendeBilder.insert(datei);
            DokumentMeldung(QStringLiteral("Datei nicht gefunden:") + datei);
        }
        return;
    }
    // The image is sized to the picture plus 4 layout units.
    image->SetWidth(image->Picture().Width() + 4);
    image->SetHeight(image->Picture().Height() + 4);
    image->Printable = true;
}

} // namespace

// Returns the text lines of a label's cut list. An order label gives one line for its own row. For
// a plan label, each run of adjacent pieces of the same order row becomes "<count>x <length>
// [row]", using the length of the run's last piece divided by 1000. Each remnant piece gets its
// own "[R<id>]" line. Example: pieces of rows 5, 5, 7 and a remnant give three lines, the first
// starting "2x". Pieces of one row that are not adjacent give separate lines.
QStringList EtikettSchnittlisteZeilen(const TEtikett& e)
{
    QStringList zeilenText;
    if (e.Art == u'A') {
        const TAuftragZeile z = zeile(e.Index);
        zeilenText << QStringLiteral("1x ") + FormatNumber(z.Laenge, 2) + QStringLiteral(" [")
                + QString::number(e.Index) + u']';
        return zeilenText;
    }
    const TOptimierungsErgebnis& p = plan(e.Index);
    size_t i = 0;
    while (i < p.Teile.size()) {
        const TOptimiertesTeil& t = p.Teile[i];
        // Row 0 marks a remnant piece.
        if (t.Zeile == 0) {
            zeilenText << FormatNumber(t.Laenge / 1000, 2) + QStringLiteral(" [R") + QString::number(t.RestID)
                    + u']';
            ++i;
            continue;
        }
        size_t j = i;
        // Extends j to the last adjacent piece of the same row.
        while (j + 1 < p.Teile.size() && p.Teile[j + 1].Zeile == t.Zeile)
            ++j;
        zeilenText << QString::number(j - i + 1) + QStringLiteral("x ") + FormatNumber(p.Teile[j].Laenge / 1000, 2)
                + QStringLiteral(" [") + QString::number(t.Zeile) + u']';
        i = j + 1;
    }
    return zeilenText;
}

namespace {

// "L" x "/" y "/" width "/" height "/" font size: the cut list of the label
// in image nA of the cell.
void etikettSchnittliste(const QString& name, const TEtikett& e, int n)
{
    // Empty fields take defaults. For "L5/10//300", x is 5, y is 10, width 200 (default), height
    // 300, and font size 12 (default).
    QString rest = name.mid(1);
    const int x = StrToIntTolerant(NextToken(rest, u'/'), 0);
    const int y = StrToIntTolerant(NextToken(rest, u'/'), 0);
    const QString b = NextToken(rest, u'/');
    const QString h = NextToken(rest, u'/');
    const QString g = NextToken(rest, u'/');
    const int breite = b.trimmed().isEmpty() ? 200 : StrToIntTolerant(b);
    const int hoehe = h.trimmed().isEmpty() ? 400 : StrToIntTolerant(h);
    const int groesse = g.trimmed().isEmpty() ? 12 : StrToIntTolerant(g);
    // A plan label with a bad index throws here; PlatzhalterErsetzen catches it.
    const QStringList text = EtikettSchnittlisteZeilen(e);
    TRpImage* image = etikettBild(QStringLiteral("Image") + QString::number(n) + u'A');
    TRpControl* z = zelle(n);
    // A width or height outside 1..10000 draws nothing, which also bounds the image allocation.
    if (!image || !z || breite <= 0 || hoehe <= 0 || breite > 10000 || hoehe > 10000)
        return;
    image->SetBounds(z->Left() + x, z->Top() + y, breite, hoehe);
    QImage bildDaten(breite, hoehe, QImage::Format_RGB32);
    // 3780 dots per metre is 96 dots per inch (3780 × 0.0254 ≈ 96).
    bildDaten.setDotsPerMeterX(3780);
    bildDaten.setDotsPerMeterY(3780);
    bildDaten.fill(Qt::white);
    {
        // The painter lives in this block, so painting has ended before the image is converted
        // below.
        QPainter painter(&bildDaten);
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(std::max(1, groesse));
        painter.setFont(font);
        painter.setPen(Qt::black);
        // The metrics are taken for the image as paint device, so the point size matches the
        // image's resolution.
        const QFontMetrics metrics(font, &bildDaten);
        // The line step is the height of "Wg", which covers both ascenders and descenders. Each
        // line is drawn at its baseline, one ascent below its top. Lines past the image height are
        // cut off.
        const int zeilenHoehe = metrics.boundingRect(QStringLiteral("Wg")).height();
        int oben = 0;
        for (const QString& t : text) {
            painter.drawText(0, oben + metrics.ascent(), t);
            oben += zeilenHoehe;
        }
    }
    image->SetPicture(TRpPicture::FromImage(bildDaten.convertToFormat(QImage::Format_Indexed8)));
    image->Printable = true;
}

// The number of a bar among the stock bars of its material and length in
// all plans of the order, as the quantity list counts them against the
// stock: the bars of the plans before it, then its running number.
int stangenNummer(int planIndex, int lfdNr)
{
    // Plans cut from a remnant (RestID > 0) are not counted. Example: plan 0 is ALU 6000 with 3
    // bars, plan 1 is steel, plan 2 is ALU 6000; bar 2 of plan 2 is number 3 + 2 = 5. The result
    // is capped at the int maximum.
    const TOptimierungsErgebnisse& plaene = Globals().OptimierungsErgebnisse;
    const TMaterialDaten& d = plan(planIndex).Daten;
    int64_t vorher = 0;
    for (int i = 0; i < planIndex; ++i) {
        const TMaterialDaten& x = plaene[size_t(i)].Daten;
        if (x.RestID <= 0 && x.Stangenlaenge == d.Stangenlaenge && TextEquals(x.Material, d.Material))
            vorher += plaene[size_t(i)].Anzahl;
    }
    return int(std::min<int64_t>(vorher + lfdNr, std::numeric_limits<int>::max()));
}

QString ordnerloserAuftrag()
{
    // The order file's name, without folder or extension.
    return ExtractFileNameNoExt(Globals().AuftragsDatei);
}

QString nummernWert(const QString& name, const TEtikett& e)
{
    // Only 0..127 are taken as numbers; any other value is shown back inside "FEHLER".
    const int nr = StrToIntTolerant(name);
    if (nr < 0 || nr > 127)
        return QStringLiteral("FEHLER : \"") + name + u'"';
    // For a bar label: 1 is the bar count, 2 the bar length / 1000 with 3 decimals, 3 the
    // material's display name. Other numbers echo as "(n)".
    if (e.Art == u'M') {
        const TOptimierungsErgebnis& p = plan(e.Index);
        switch (nr) {
        case 1: return etikettZahl(p.Anzahl, 0);
        case 2: return etikettZahl(p.Daten.Stangenlaenge / 1000, 3);
        case 3: return anzeigename(p.Daten.Material);
        default: return u'(' + name + u')';
        }
    }
    if (e.Art == u'R') {
        // For a remnant label: 1 is the count, 2 the length / 1000, 3 the material, 4 a fixed
        // word, 5 "R " plus the remnant id. Other numbers give empty text.
        switch (nr) {
        case 1: return etikettZahl(e.Anzahl, 0);
        case 2: return etikettZahl(e.Rest.Laenge / 1000, 3);
        case 3: return anzeigename(e.Rest.Material);
        case 4: return QStringLiteral("Restplatte");
        case 5: return QStringLiteral("R ") + e.Rest.RestID;
        default: return QString();
        }
    }
    if (e.Art == u'A') {
        // For an order label: 0 is the row number, 2 the row length, 3 the material's display
        // name. Any other number is the text of that column of the row.
        if (nr == 0)
            return etikettZahl(e.Index, 0);
        if (nr == 2)
            return etikettZahl(zeile(e.Index).Laenge, 3);
        if (nr == 3)
            return anzeigename(zellText(spMaterial, e.Index));
        return zellText(nr, e.Index);
    }
    return QString();
}

} // namespace

// ---------------------------------------------------------------------------

QString EtikettZuText(const TEtikett& e)
{
    // Serialises a label as "Art|Index|Anzahl|" plus, for a remnant, "Material|RestID|Laenge|",
    // and ends with LfdNr. EtikettAusText reads the same order back.
    QString text = QString(e.Art) + u'|' + QString::number(e.Index) + u'|' + QString::number(e.Anzahl) + u'|';
    if (e.Art == u'R')
        text += e.Rest.Material + u'|' + e.Rest.RestID + u'|' + FloatToStrGeneral(e.Rest.Laenge) + u'|';
    return text + QString::number(e.LfdNr);
}

bool EtikettAusText(const QString& Text, TEtikett& e)
{
    // Starts from a default label, so fields the text does not contain stay at their defaults.
    e = TEtikett{};
    if (Text.isEmpty())
        return false;
    QString s = Text;
    const QString art = NextToken(s, u'|');
    // An empty first field gives Art ' ', which makes the result false. Table cells never written
    // therefore read as "no label".
    e.Art = art.isEmpty() ? QLatin1Char(' ') : art.at(0);
    e.Index = StrToIntTolerant(NextToken(s, u'|'));
    e.Anzahl = StrToIntTolerant(NextToken(s, u'|'));
    if (e.Art == u'R') {
        e.Rest.Material = NextToken(s, u'|');
        e.Rest.RestID = NextToken(s, u'|');
        e.Rest.Laenge = StrToFloatTolerant(NextToken(s, u'|'));
    }
    e.LfdNr = StrToIntTolerant(NextToken(s, u'|'));
    return e.Art != u' ';
}

TEtikettenBogen::TEtikettenBogen()
    : EtikettenTabelle(spaltenNamen())
{
}

TEtikettenBogen::~TEtikettenBogen() = default;

void TEtikettenBogen::Leeren()
{
    // Resets the table, moves the cursor to column 1 row 1, restarts the running numbers, and
    // forgets missing pictures so a new run reports them again.
    EtikettenTabelle.Clear();
    EtikettSpalte = 1;
    EtikettZeile = 1;
    Gezaehlt.clear();
    FehlendeBilder.clear();
}

bool TEtikettenBogen::Etikett(int Zeile, int n, TEtikett& e) const
{
    // Accepts any of the eight columns, not only the first Horizontal. Outside the range, e is
    // reset and false is returned.
    if (Zeile < 1 || Zeile > EtikettenTabelle.Rows() || n < 1 || n > 8) {
        e = TEtikett{};
        return false;
    }
    return EtikettAusText(EtikettenTabelle.AsString(n, Zeile), e);
}

// Text dump of the table: the first Horizontal cells of each row joined by " ; ", rows joined by
// line feeds.
QString TEtikettenBogen::Text() const
{
    QStringList zeilenText;
    for (int r = 1; r <= EtikettenTabelle.Rows(); ++r) {
        QStringList zellen;
        for (int n = 1; n <= Horizontal; ++n)
            zellen << EtikettenTabelle.AsString(n, r);
        zeilenText << zellen.join(QStringLiteral(" ; "));
    }
    return zeilenText.join(u'\n');
}

TEtikettenBogen& Etikettenbogen()
{
    // Created on first use. The registered reset callback destroys it, and the next call then
    // creates a fresh sheet. The registration runs once, through the static initialiser.
    static std::unique_ptr<TEtikettenBogen> bogen;
    static const bool registered =
        platform::registerGlobalState(QStringLiteral("Etikettenbogen"), [] { bogen.reset(); });
    Q_UNUSED(registered);
    if (!bogen)
        bogen = std::make_unique<TEtikettenBogen>();
    return *bogen;
}

TEtikettenHooks& EtikettenHooks()
{
    static TEtikettenHooks hooks;
    // The registered callback restores the default hooks.
    static const bool registered =
        platform::registerGlobalState(QStringLiteral("EtikettenHooks"), [] { hooks = TEtikettenHooks{}; });
    Q_UNUSED(registered);
    return hooks;
}

// ---------------------------------------------------------------------------

QStringList AuftragsMaterialien()
{
    QStringList namen;
    QStringList gross;
    // Distinct materials in row order, compared upper-cased, keeping the first spelling: "Alu",
    // "ALU", "Stahl" gives "Alu", "Stahl".
    for (const TAuftragZeile& z : zeilen()) {
        if (z.Material.isEmpty())
            continue;
        const QString schluessel = UpCaseText(z.Material);
        if (gross.contains(schluessel))
            continue;
        gross << schluessel;
        namen << z.Material;
    }
    return namen;
}

void MaterialAuswahl()
{
    StringArray& auswahl = MaterialAuswahlListe();
    // The list is filled before the dialog, so a cancelled dialog leaves every order material
    // chosen.
    auswahl = AuftragsMaterialien();
    QList<bool> gewaehlt(auswahl.size(), true);
    if (!CheckListDialog(gewaehlt, auswahl, QStringLiteral("Material-Auswahl")))
        return;
    // Unchecked entries are cleared rather than removed, which keeps the indices aligned with the
    // checkbox list. If every entry is unchecked, the list is non-empty but matches nothing.
    for (qsizetype i = 0; i < auswahl.size(); ++i)
        if (!gewaehlt[i])
            auswahl[i].clear();
}

void MaterialAuswahlLeeren()
{
    // An empty list means every material.
    MaterialAuswahlListe().clear();
}

int VerbrauchteEtikettenMax(const TEtikettFormat& Format)
{
    // One place of the first sheet always stays free: 3 across and 8 down allow at most 23 used
    // places. The 64-bit product avoids overflow before the cap.
    const int64_t proBogen = int64_t(etikettenNebeneinander(Format)) * etikettenUntereinander(Format);
    return int(std::min<int64_t>(proBogen - 1, std::numeric_limits<int>::max()));
}

// ---------------------------------------------------------------------------

int EtikettLfdNr(const TEtikett& Etikett)
{
    // Only order and bar labels are counted. All others get 1.
    if (Etikett.Art != u'A' && Etikett.Art != u'M')
        return 1;
    // The next number per kind and index is the count so far plus one, with a missing entry
    // counting as 0.
    return Etikettenbogen().Gezaehlt.value({Etikett.Art, Etikett.Index}) + 1;
}

void EtikettHinzufuegen(TEtikett Etikett)
{
    TEtikettenBogen& bogen = Etikettenbogen();
    // With one label per order row, the quantity is ignored. A quantity of 0 or less adds nothing.
    // Horizontal and Vertikal must already be set, as EtikettenErzeugen does.
    const int anzahl = bogen.ProAuftragszeile ? 1 : Etikett.Anzahl;
    const bool gezaehlt = Etikett.Art == u'A' || Etikett.Art == u'M';
    TMemGrid& tabelle = bogen.EtikettenTabelle;
    for (int i = 0; i < anzahl; ++i) {
        Etikett.LfdNr = EtikettLfdNr(Etikett);
        if (gezaehlt)
            bogen.Gezaehlt[{Etikett.Art, Etikett.Index}] = Etikett.LfdNr;
        Log(QStringLiteral("ETIKETT"), QString(Etikett.Art), Etikett.LfdNr);
        // The table grows to the cursor row before the cell is written.
        if (tabelle.Rows() < bogen.EtikettZeile)
            tabelle.SetRows(bogen.EtikettZeile);
        tabelle.SetString(bogen.EtikettSpalte, bogen.EtikettZeile, EtikettZuText(Etikett));
        if (bogen.Spaltenweise) {
            // Down the column, then the next column of the same sheet; past
            // the last column the next sheet begins.
            const int64_t blattAnfang = int64_t(bogen.EtikettZeile - 1) / bogen.Vertikal * bogen.Vertikal;
            if (++bogen.EtikettZeile > blattAnfang + bogen.Vertikal) {
                bogen.EtikettZeile = int(blattAnfang + 1);
                if (++bogen.EtikettSpalte > bogen.Horizontal) {
                    bogen.EtikettSpalte = 1;
                    bogen.EtikettZeile = int(blattAnfang + bogen.Vertikal + 1);
                }
            }
        } else if (++bogen.EtikettSpalte > bogen.Horizontal) {
            ++bogen.EtikettZeile;
            bogen.EtikettSpalte = 1;
        }
    }
}

void EtikettenAusAuftrag()
{
    for (const TAuftragZeile& z : zeilen()) {
        // Rows of unchosen materials and rows of length 0 get no label.
        if (!materialGewaehlt(z.Material) || z.Laenge == 0)
            continue;
        auftragsEtikettHinzufuegen(z);
    }
}

void EtikettenAusSchnittplan(const QString& Kinds, bool MitFestpreis)
{
    const TOptimierungsErgebnisse& plaene = Globals().OptimierungsErgebnisse;
    // Bar mode makes one bar label per chosen plan, with the plan's bar count as quantity, and
    // ignores Kinds. The stock cache built here is read later by the "P" placeholder.
    if (Etikettenbogen().Stangenetiketten) {
        LagerCacheAufbauen();
        for (size_t i = 0; i < plaene.size(); ++i) {
            if (!materialGewaehlt(plaene[i].Daten.Material))
                continue;
            TEtikett e;
            e.Art = QLatin1Char('M');
            e.Index = int(i);
            e.Anzahl = plaene[i].Anzahl;
            EtikettHinzufuegen(e);
        }
    } else {
        for (size_t i = 0; i < plaene.size(); ++i) {
            const TOptimierungsErgebnis& p = plaene[i];
            const bool gewaehlt = materialGewaehlt(p.Daten.Material);
            // Otherwise every piece of every bar yields a label. A piece of an order row becomes
            // an order label; a remnant piece becomes a remnant label indexed by its plan.
            for (int stange = 0; stange < p.Anzahl; ++stange) {
                for (const TOptimiertesTeil& t : p.Teile) {
                    TEtikett e;
                    e.Anzahl = 1;
                    if (t.Zeile != 0) {
                        e.Art = QLatin1Char('A');
                        e.Index = t.Zeile;
                    } else {
                        // The plan the remnant is cut from, for its cut list.
                        e.Art = QLatin1Char('R');
                        e.Index = int(i);
                        e.Rest.Material = p.Daten.Material;
                        e.Rest.Laenge = t.Laenge;
                        // A RestID of 0 leaves the id empty.
                        e.Rest.RestID = t.RestID != 0 ? QString::number(t.RestID) : QString();
                    }
                    // Only kinds whose letter is in Kinds, and only chosen materials, are added.
                    if (Kinds.contains(e.Art) && gewaehlt)
                        EtikettHinzufuegen(e);
                }
            }
        }
    }
    // Callers that already gave every order row its labels pass false, so fixed-price rows are not
    // added twice.
    if (MitFestpreis && Etikettenformat().MitFestpreisTeilen)
        EtikettenAusFestpreisZeilen();
}

void EtikettenAusFestpreisZeilen()
{
    for (const TAuftragZeile& z : zeilen()) {
        // Fixed-price rows are not filtered by length, unlike EtikettenAusAuftrag.
        if (!z.HatFestpreis || !materialGewaehlt(z.Material))
            continue;
        auftragsEtikettHinzufuegen(z);
    }
}

void EtikettenErzeugen(int Verbraucht)
{
    const TEtikettFormat& f = Etikettenformat();
    TEtikettenBogen& bogen = Etikettenbogen();
    bogen.Leeren();

    // Labels beyond 8 across were never printed and 0 across or down
    // printed none: clamped, and the user is told.
    const int horizontal = StrToIntTolerant(f.ET_horizontal);
    const int vertikal = StrToIntTolerant(f.ET_vertikal);
    bogen.Horizontal = etikettenNebeneinander(f);
    bogen.Vertikal = etikettenUntereinander(f);
    // The warning shows both the format's numbers and the clamped ones: "10" across prints 8.
    if (bogen.Horizontal != horizontal || bogen.Vertikal != vertikal)
        platform::MessageDlg(QStringLiteral("Das Etikettenformat hat %1 Etiketten nebeneinander und %2 untereinander; "
                                            "gedruckt werden %3 nebeneinander und %4 untereinander.")
                                 .arg(horizontal)
                                 .arg(vertikal)
                                 .arg(bogen.Horizontal)
                                 .arg(bogen.Vertikal),
                             platform::MsgType::Warning, {platform::mrOk});
    bogen.Spaltenweise = f.EtikettenDruckrichtung == 1;
    bogen.ProAuftragszeile = f.ET_anzahl == 1;

    // The check runs on the upper-cased plain text of the label text, so "<ml>" also turns on bar
    // labels.
    const QString klartext = rtfKlartext(f.Etiketten_text).toUpper();
    bogen.Stangenetiketten = klartext.contains(QLatin1String("<L>")) || klartext.contains(QLatin1String("<ML>"));

    // Used places are clamped to 0..one sheet minus one. They are added as blank labels, which
    // read as "no label" and print empty.
    const int verbraucht = std::clamp(Verbraucht, 0, VerbrauchteEtikettenMax(f));
    for (int i = 0; i < verbraucht; ++i) {
        TEtikett leer;
        leer.Anzahl = 1;
        EtikettHinzufuegen(leer);
    }
    const QString A = QStringLiteral("A");
    const QString R = QStringLiteral("R");
    // The fixed-price pieces come once per sheet: in order-row order every
    // row has its labels already, else with the first pass over the plans.
    // Bar labels take no kinds: the first pass over the plans gave every
    // bar its labels, a second would print them all twice.
    if (f.NurRestetiketten) {
        // Remnant labels only.
        EtikettenAusSchnittplan(R);
    } else if (f.Etiketten_sortierung == 0) {
        // In running-number order, the order rows come first, then the remnants from the plans.
        EtikettenAusAuftrag();
        if (f.Restetiketten)
            EtikettenAusSchnittplan(R, false);
    } else if (f.Restetiketten && f.Sortierung_Schnittplan()) {
        // Remnants sorted by cutting plan come in one pass, mixed with the order labels of each
        // plan.
        EtikettenAusSchnittplan(A + R);
    } else {
        EtikettenAusSchnittplan(A);
        if (f.Restetiketten && !bogen.Stangenetiketten)
            EtikettenAusSchnittplan(R, false);
    }
}

// ---------------------------------------------------------------------------

QString PlatzhalterWert(const QString& Name, const TEtikett& e, int Zelle)
{
    // An empty name gives empty text.
    if (Name.isEmpty())
        return QString();
    QString name = Name;
    // Underscores count as spaces, so "<K_H>" is read as "K H".
    name.replace(u'_', u' ');
    name = name.trimmed();
    if (name.isEmpty())
        return nummernWert(name, e);
    const auto& auftrag = Globals().Auftrag;
    switch (name.at(0).unicode()) {
    case u'A':
        // On a remnant label with id 7, "A" gives "R 7"; on other labels it gives the order file
        // name.
        return e.Art == u'R' ? QStringLiteral("R ") + e.Rest.RestID : ordnerloserAuftrag();
    case u'B':
    case u'R':
    case u'b':
    case u'r':
        // These names are returned unchanged, as text.
        return name;
    case u'C':
        // The picture is placed as a side effect; the placeholder itself leaves no text.
        etikettBild(name, Zelle);
        return QString();
    case u'D': {
        TRpPage* seite = Etikettenbogen().Seite;
        // Uses the report page's time when printing, else the current date, as dd.MM.yyyy.
        return (seite ? seite->Now() : QDateTime::currentDateTime()).date().toString(QStringLiteral("dd.MM.yyyy"));
    }
    case u'E':
        return etikettZahl(e.LfdNr, 0);
    case u'G':
        return QString();
    case u'K':
        if (name == QLatin1String("K"))
            return auftrag ? auftrag->Kunde : QString();
        if (name == QLatin1String("KH"))
            return auftrag ? auftrag->Hinweis : QString();
        return QString();
    case u'L':
        etikettSchnittliste(name, e, Zelle);
        return QString();
    case u'M': {
        // A remnant label's index is its plan, not an order row.
        const int auftragszeile = e.Art == u'R' ? 0 : e.Index;
        if (name == QLatin1String("M")) {
            if (e.Art == u'M')
                return plan(e.Index).Daten.Material;
            return auftragszeile == 0 ? QString() : zellText(spMaterial, auftragszeile);
        }
        if (name == QLatin1String("ML")) {
            if (e.Art == u'M')
                return etikettZahl(plan(e.Index).Daten.Stangenlaenge / 1000, 1);
            return etikettZahl(zeile(auftragszeile).Laenge, 1);
        }
        return QString();
    }
    case u'P': {
        if (e.Art != u'M')
            return QString();
        const TOptimierungsErgebnis& p = plan(e.Index);
        // A bar cut from a remnant gives "R". Otherwise a bar gives "L" while its number is within
        // stock, else "P". With 4 in stock, bars 1..4 give "L" and bar 5 gives "P".
        if (p.Daten.RestID > 0)
            return QStringLiteral("R");
        int bestand = 0;
        LagerCacheSuchen(p.Daten.Material, p.Daten.Stangenlaenge, bestand);
        return bestand < stangenNummer(e.Index, e.LfdNr) ? QStringLiteral("P") : QStringLiteral("L");
    }
    case u'S': {
        TRpPage* seite = Etikettenbogen().Seite;
        // Falls back to page 1 when no page or report is present.
        return QString::number(seite && seite->Report() ? seite->Report()->PageNumber() : 1);
    }
    default:
        return nummernWert(name, e);
    }
}

QByteArray PlatzhalterErsetzen(const TEtikett& Etikett, const QByteArray& Rtf, int Zelle)
{
    // Copies the RTF byte by byte. Each "<" starts a placeholder name that runs to the next space
    // or ">". A closing ">" is consumed; a space is left in the output.
    QByteArray out;
    out.reserve(Rtf.size() + 64);
    const qsizetype n = Rtf.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = Rtf[i];
        if (c != '<') {
            out += c;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n - 1 && Rtf[j] != ' ' && Rtf[j] != '>')
            ++j;
        const QByteArray rohName = Rtf.mid(i + 1, j - i - 1);
        if (j < n && Rtf[j] == '>')
            ++j;
        // geschrieben counts the bytes of the placeholder, including "<" and ">".
        const qsizetype geschrieben = j - i;
        QString wert;
        try {
            // The name bytes are decoded as Windows-1252.
            wert = PlatzhalterWert(platform::fromWin1252(rohName), Etikett, Zelle);
        } catch (const std::exception&) {
            wert = QStringLiteral("???");
        }
        // The value is padded to at least the placeholder's length, so "<E>" with value 5 becomes
        // "5" and two spaces. Layout written around placeholders keeps its width.
        if (wert.size() < geschrieben)
            wert += QString(geschrieben - wert.size(), u' ');
        // The value is escaped so its text cannot act as RTF control words.
        out += RtfMaskieren(wert);
        i = j;
    }
    return out;
}

QByteArray PlatzhalterErsetzen(int Zelle, const QByteArray& Rtf)
{
    const TEtikettenBogen& bogen = Etikettenbogen();
    TEtikett e;
    // The label of the current record and this cell. A blank place, an empty cell or a record past
    // the end gives empty RTF.
    if (!bogen.Etikett(bogen.EtikettDatensatz, Zelle, e))
        return QByteArray();
    return PlatzhalterErsetzen(e, Rtf, Zelle);
}

bool PapiergroesseSetzen(const QString& Text, TRpPage* Page)
{
    // Upper-cased so that both "x" and "X" separate the two sizes. The first number is the height,
    // the second the width.
    QString s = Text.toUpper();
    const qsizetype x = s.indexOf(u'X');
    if (x < 0)
        return false;
    const double l = StrToFloatTolerant(s.left(x).trimmed());
    const double b = StrToFloatTolerant(s.mid(x + 1).trimmed());
    // Sizes that are not positive or exceed 10000 leave the page unchanged.
    if (!(l > 0 && b > 0) || l > 10000 || b > 10000)
        return false;
    // The page box is written in whole points.
    const auto ganzePunkte = [](double mm) { return 2 * int(RoundInt64(mm * EtikettEinheitenProMm / 2)); };
    Page->SetBounds(Page->Left(), Page->Top(), ganzePunkte(b), ganzePunkte(l));
    return true;
}

// ---------------------------------------------------------------------------

namespace {

void etikettenNeedData(TRpPage*, bool& MoreData, int)
{
    // Called by the report before each record. EtikettDatensatz starts at 0, so the first call
    // moves to row 1.
    TEtikettenBogen& bogen = Etikettenbogen();
    for (const QString& endung : {QString(), QStringLiteral("A")}) {
        for (int n = 1; n <= 8; ++n) {
            // Back to the design place: the images keep their order in the
            // band on every row.
            if (TRpImage* image = etikettBild(QStringLiteral("Image") + QString::number(n) + endung)) {
                // Images of the previous row are cleared and collapsed, so a label without a
                // picture shows no leftover.
                image->ClearPicture();
                image->SetBounds(0, 0, 0, 0);
            }
        }
    }
    ++bogen.EtikettDatensatz;
    // There is more data while the record number is within the table's rows.
    MoreData = bogen.EtikettDatensatz <= bogen.EtikettenTabelle.Rows();
}

// Height of the row of labels that starts at the page's current position:
// down to where the next row of the sheet starts, measured from the page
// top in mm, so that rounding to layout units never adds up over the rows.
// A row that starts a sheet starts a page.
void zeileAnpassen(TRpLayoutPanel* band, double obenMm, double hoeheMm, int ersteZeile)
{
    TEtikettenBogen& bogen = Etikettenbogen();
    TRpPage* seite = bogen.Seite;
    // hoehe is one label's height in layout units.
    const double hoehe = hoeheMm * EtikettEinheitenProMm;
    // Without a page, or with a height below one unit, the band keeps its height.
    if (!seite || !(hoehe >= 1))
        return;
    // With 4 down, records 5, 9, 13 and so on start a sheet. The break is skipped when the page is
    // already at its first row or is changing pages.
    const bool bogenAnfang = bogen.EtikettDatensatz > 1 && (bogen.EtikettDatensatz - 1) % bogen.Vertikal == 0;
    if (bogenAnfang && seite->CurrentY > ersteZeile && !seite->InPageChange())
        seite->PageBreak();
    const auto hoeheAb = [&](int y) {
        // The row index is taken from the distance to the first row. The height reaches the start
        // of the next row, at least 1. Example: top 10 mm and height 25.4 mm at row index 2 give
        // the units of 86.2 mm minus y.
        const double zeile = std::max(0.0, std::round((y - ersteZeile) / hoehe));
        return std::max(1, einheiten(obenMm + (zeile + 1) * hoeheMm) - y);
    };
    int h = hoeheAb(seite->CurrentY);
    // A row that will not fit goes to the top of the next page.
    if (seite->CurrentY + h > seite->BottomLimit && seite->CurrentY + hoeheAb(ersteZeile) > seite->BottomLimit)
        h = hoeheAb(ersteZeile);
    band->SetHeight(h);
    // Text controls of the band get the row's height as well.
    for (int i = 0; i < band->ControlCount(); ++i)
        if (dynamic_cast<TRpText*>(band->Controls(i)))
            band->Controls(i)->SetHeight(h);
}

// True when the sheet holds a label to print, not only used places.
bool hatEtiketten(const TEtikettenBogen& bogen)
{
    // Only the first Horizontal columns are checked; blank used places read as no label.
    for (int r = 1; r <= bogen.EtikettenTabelle.Rows(); ++r)
        for (int n = 1; n <= bogen.Horizontal; ++n)
            if (TEtikett e; bogen.Etikett(r, n, e))
                return true;
    return false;
}

// Geometry of the sheet from the label format, in layout units. Every
// place is taken from its distance to the page edge in mm.
void geometrieSetzen(TRpPage* page, const TEtikettFormat& f, const TEtikettenBogen& bogen)
{
    const double linksMm = StrToFloatTolerant(f.ET_linkerRand);
    const double obenMm = StrToFloatTolerant(f.ET_obererRand);
    const double breiteMm = StrToFloatTolerant(f.ET_Breite);
    const double hoeheMm = StrToFloatTolerant(f.ET_Hoehe);
    const int hoehe = einheiten(hoeheMm);
    // The page flow starts one unit below the top margin.
    const int kopf = std::max(0, einheiten(obenMm) - page->MarginTop() - 1);
    // Expects the page to have the controls ET_ObererRand, ET_Etikett, ET_LinkerRand and
    // ET_Etikett1..8.
    page->FindControl(QStringLiteral("ET_ObererRand"))->SetHeight(kopf);
    auto* band = static_cast<TRpLayoutPanel*>(page->FindControl(QStringLiteral("ET_Etikett")));
    band->SetHeight(hoehe);
    // The y at which the first row of labels starts, used by zeileAnpassen to count rows.
    const int ersteZeile = page->MarginTop() + 1 + kopf;
    // The band's height is recalculated before each row prints.
    band->BeforePrint = [obenMm, hoeheMm, ersteZeile](TRpControl* sender, TRpCanvas*, const TRect&) {
        zeileAnpassen(static_cast<TRpLayoutPanel*>(sender), obenMm, hoeheMm, ersteZeile);
    };
    TRpControl* linkerRand = page->FindControl(QStringLiteral("ET_LinkerRand"));
    linkerRand->SetBounds(0, 0, einheiten(linksMm), hoehe);
    for (int n = 1; n <= 8; ++n) {
        auto* zelle = static_cast<TRpText*>(page->FindControl(QStringLiteral("ET_Etikett") + QString::number(n)));
        if (n > bogen.Horizontal) {
            // Cells beyond the labels across are not printed.
            zelle->Printable = false;
            continue;
        }
        // Both cell edges come from their own mm distances: with a 5 mm margin and 70 mm width,
        // cell 2 spans einheiten(75) to einheiten(145), so rounding never adds up.
        const int x = einheiten(linksMm + (n - 1) * breiteMm);
        zelle->Printable = true;
        zelle->SetBounds(x, 0, einheiten(linksMm + n * breiteMm) - x, hoehe);
        zelle->SetText(QStringLiteral("COL") + QString::number(n));
        zelle->Frame.DrawTop = bogen.MitRahmen;
        zelle->Frame.DrawLeft = bogen.MitRahmen;
        // The frame is 2 units wide when it is drawn, and 0 otherwise.
        zelle->Frame.Width = bogen.MitRahmen ? 2 : 0;
    }
}

} // namespace

TRpText* EtikettZelleBauen(TRpControl* Band)
{
    auto* zelle = NewControl<TRpRicheditText>(Band);
    zelle->OnGetRichEdit = [](TRpRicheditText*, TRichEdit98*& richEdit) {
        // The sheet's label text exists only during EtikettenDrucken's print call; otherwise null
        // is handed out.
        richEdit = Etikettenbogen().Etikettentext.get();
    };
    zelle->OnGetRichEditText = [](TRpRicheditText* sender, QByteArray& rtf) {
        // Takes the cell number from the name, so "ET_Etikett3" gives 3. A name with a non-numeric
        // tail gives 0, and then empty RTF.
        const int n = sender->Name.mid(QStringLiteral("ET_Etikett").size()).toInt();
        rtf = PlatzhalterErsetzen(n, rtf);
    };
    return zelle;
}

QString EtikettFormatFehler(const TEtikettFormat& Format)
{
    struct Feld {
        const QString& wert;
        const char16_t* name;
        bool pflicht;   // a size; a margin may be left empty (0)
    } const felder[] = {
        {Format.ET_Breite, u"Breite [mm]", true},
        {Format.ET_Hoehe, u"Höhe [mm]", true},
        {Format.ET_linkerRand, u"Linker Rand [mm]", false},
        {Format.ET_obererRand, u"Oberer Rand [mm]", false},
    };
    for (const Feld& f : felder) {
        const QString name = QString::fromUtf16(f.name);
        const QString wert = f.wert.trimmed();
        if (wert.isEmpty()) {
            if (f.pflicht)
                return QStringLiteral("Im Etikettenformat fehlt die Angabe \"") + name + QStringLiteral("\".");
            continue;
        }
        // Text that is not a number reads as NaN, which fails both comparisons and reports the
        // field.
        const double mm = StrToFloatTolerant(wert, std::numeric_limits<double>::quiet_NaN());
        // Sizes must be above 0 and margins 0 or more. The first failing field is reported, in the
        // order shown.
        if (f.pflicht ? !(mm > 0) : !(mm >= 0))
            return QStringLiteral("Im Etikettenformat ist \"") + name
                + (f.pflicht ? QStringLiteral("\" keine Zahl größer als 0: ") : QStringLiteral("\" keine Zahl ab 0: "))
                + wert;
    }
    return QString();
}

bool EtikettenDrucken(int Modus, const QString& Art, bool MitRahmen)
{
    const TEtikettFormat& f = Etikettenformat();
    // A format without a size would print empty pages: refused before
    // anything is asked or written.
    if (const QString fehler = EtikettFormatFehler(f); !fehler.isEmpty()) {
        DokumentMeldung(fehler + QStringLiteral("\r\nEs wurde nichts gedruckt."));
        return false;
    }
    // The label text as the cells render it, read before anything is asked
    // or written. A text that cannot be read whole prints nothing: labels
    // with part of their text would look complete.
    auto text = std::make_unique<TRichEdit98>();
    // The text is parsed before anything else; the parsed text is moved into the sheet only once
    // printing starts.
    if (const QString fehler = text->SetRtfText(f.Etiketten_text); !fehler.isEmpty()) {
        const QString name = f.EtikettName.isEmpty() ? QString() : QStringLiteral(" ") + f.EtikettName;
        DokumentMeldung(QStringLiteral("Der Etikettentext") + name
                        + QStringLiteral(" kann nicht gelesen werden; es wird nichts gedruckt.") + kCrLf + fehler);
        return false;
    }
    int verbraucht = 0;
    // For "D", a hook asks how many places of the first sheet are used. Without a hook, 0 is used.
    // The hook can cancel.
    if (Art == QLatin1String("D")) {
        QString anzahl = QStringLiteral("0");
        const TEtikettenHooks& hooks = EtikettenHooks();
        if (hooks.EtikettenEingabe && !hooks.EtikettenEingabe(anzahl))
            return false;
        // A negative count becomes 0. More than the maximum is refused: a 24-label sheet allows at
        // most 23.
        verbraucht = std::max(0, StrToIntTolerant(anzahl));
        const int hoechstens = VerbrauchteEtikettenMax(Etikettenformat());
        if (verbraucht > hoechstens) {
            DokumentMeldung(QStringLiteral("Es können höchstens %1 Etiketten des ersten Bogens verbraucht sein "
                                           "(ein Bogen hat %2 Etiketten).")
                                .arg(hoechstens)
                                .arg(int64_t(hoechstens) + 1));
            return false;
        }
    }
    // The sheet is built first: one without labels (only used places, or
    // nothing at all) is neither written over the last sheet nor printed.
    TEtikettenBogen& bogen = Etikettenbogen();
    bogen.MitRahmen = MitRahmen;
    // Record 0, so that the first OnNeedData call moves to row 1.
    bogen.EtikettDatensatz = 0;
    EtikettenErzeugen(verbraucht);
    if (!hatEtiketten(bogen)) {
        bogen.Leeren();
        DokumentMeldung(kKeineDaten);
        return false;
    }
    TPDF_Form& form = PDF_Form();
    TRpPage* page = nullptr;
    if (!form.SeiteVorbereiten(Modus, Art, QStringLiteral("Etiketten"), QString(), page))
        return false;
    // Labels are placed from the page edge: the document margins of
    // "PDF.INI" do not move them.
    page->SetMarginTop(0);
    page->SetMarginLeft(0);
    page->SetMarginRight(0);
    page->SetMarginBottom(0);
    // The page is set here because placeholder, picture and row-height code look it up during
    // printing.
    bogen.Seite = page;
    geometrieSetzen(page, f, bogen);
    // Applied after the geometry; an unreadable paper size keeps the page's size.
    PapiergroesseSetzen(f.Papiergroesse, page);
    page->OnNeedData = etikettenNeedData;
    bogen.Etikettentext = std::move(text);

    const bool geschrieben = form.SeiteDrucken(page, false);
    // The page and text are dropped right after printing, so no later lookup reaches them.
    bogen.Seite = nullptr;
    bogen.Etikettentext.reset();
    if (!geschrieben)
        return false;
    TRpReport& report = form.PDFReport();
    if (Art == QLatin1String("A")) {
        TPDFAusgabe& ausgabe = PDFAusgabe();
        ausgabe.PDFSammeln = false;
        // A preview always shows the sheet, also when the output settings
        // name no reader (preview or PDF file only).
        const int id = ausgabe.AusgabeEinstellungen.AusgabeID;
        // Output settings 0 and 1 show the PDF; any other setting shows the report preview.
        if (id == 0 || id == 1)
            form.PDFAnzeigen();
        else
            report.ShowReport();
        return true;
    }
    QString grund;
    // Printing goes to the format's label printer. A reason given by the engine is added to the
    // message.
    if (!report.PrintReport(f.Etikettendrucker, &grund)) {
        DokumentMeldung(QStringLiteral("Die Etiketten wurden nicht gedruckt.")
                        + (grund.isEmpty() ? QString() : kCrLf + grund));
        return false;
    }
    return true;
}
