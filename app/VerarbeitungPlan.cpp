/*
 * Draws the cutting plans of Globals().OptimierungsErgebnisse and works out the figures shown
 * around them: row volumes, the order's total volume, cross sections, used length and the usage of
 * a plan. SchnittplanZeichnen paints the bar, then each piece over it, and gathers equal
 * neighbouring pieces into a Gruppe that the Zeichnung helper labels with dimension lines and
 * optional cell texts. All plan lookups go through plan(), so an index out of range reads as an
 * empty plan. The volume functions read and write the current order grid, and ZeileBerechnen
 * refreshes the total through GesamtBerechnen.
 */
#include "app/VerarbeitungPlan.h"

#include "Allgemeines/DBLookup.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/AuftragText.h"
#include "app/AuftragZeile.h"
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/VerarbeitungStammdaten.h"

#include <QFontMetrics>
#include <QPainter>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// The digit set that QuerschnittAusName keeps from the last four characters of a name.
const QString Ziffern = QStringLiteral("0123456789");

} // namespace

namespace {

// Null for an index out of range; callers then draw only the background, or answer 0.
const TOptimierungsErgebnis* plan(int Index)
{
    const TOptimierungsErgebnisse& plaene = Globals().OptimierungsErgebnisse;
    if (Index < 0 || Index >= int(plaene.size()))
        return nullptr;
    return &plaene[size_t(Index)];
}

// Rectangle with a right and bottom edge that are not drawn: filled with
// the brush, outlined with the pen.
void rechteck(QPainter& p, int l, int t, int r, int b, const QBrush& brush)
{
    // An empty or inverted rectangle draws nothing.
    if (r <= l || b <= t)
        return;
    p.fillRect(QRect(l, t, r - l, b - t), brush);
    p.setBrush(Qt::NoBrush);
    // The outline is one pixel smaller than the fill, so pieces that touch share an edge: for l=10
    // and r=20 the fill covers x 10..19, and the next piece's left edge at 20 draws the border
    // line.
    p.drawRect(QRect(l, t, r - l - 1, b - t - 1));
}

// A line without its end point.
void linie(QPainter& p, int x1, int y1, int x2, int y2)
{
    // drawLine includes its end point, so the line is shortened by one pixel toward its start; a
    // line that is not vertical is drawn as horizontal at y2.
    if (x1 == x2 && y1 == y2)
        return;
    if (x1 == x2)
        p.drawLine(x1, y1, x2, y2 > y1 ? y2 - 1 : y2 + 1);
    else
        p.drawLine(x1, y1, x2 > x1 ? x2 - 1 : x2 + 1, y2);
}

int textBreite(const QPainter& p, const QString& text)
{
    return QFontMetrics(p.font()).horizontalAdvance(text);
}

// Text with its top-left corner at x, y on an opaque background.
void textAus(QPainter& p, int x, int y, const QString& text, const QColor& hintergrund)
{
    const QFontMetrics fm(p.font());
    // y is the top, so the baseline lies at y plus the ascent, and the background covers the
    // text's width and the font's height.
    p.fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), hintergrund);
    p.drawText(x, y + fm.ascent(), text);
}

// Makes the font smaller by a number of points.
void kleiner(QPainter& p, int punkte)
{
    QFont f = p.font();
    // A pixel-sized font loses about 4/3 pixel per point, rounded: 2 points take (8+2)/3 = 3
    // pixels, and 3 points take 11/3 = 3 pixels.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(std::max(1.0, f.pointSizeF() - punkte));
    else
        f.setPixelSize(std::max(1, f.pixelSize() - (punkte * 4 + 2) / 3));
    p.setFont(f);
}

int mitte(int l, int r, int breite)
{
    // Can be negative when the text is wider than the span.
    return (l + r - breite) / 2;
}

// A run of equal consecutive pieces that gets one label; L and R are pixels, Zeile is below 1 for
// a remnant (RestID) or a plain rest.
struct Gruppe {
    int L = 0, T = 0, R = 0, B = 0;
    int Anzahl = 0;
    int Zeile = 0;
    int RestID = 0;
    double Laenge = 0;
};

// Label settings of one plan; Stil 2 and 3 prefix the count, Stil 3 also writes the name above the
// bar; Protokoll, when set, collects each label that was drawn.
struct Zeichnung {
    QPainter& P;
    QColor Farbe;
    QString Text1, Text2;
    bool SchwarzWeiss = false;
    int Stil = 0;
    std::vector<TPlanBeschriftung>* Protokoll = nullptr;
    // The drawing's left and right edge: a label wider than its pieces is
    // moved inside them rather than cut.
    int Links = 0;
    int Rechts = 0;

    int textX(const Gruppe& g, int breite) const
    {
        // Centred, then clamped inside the drawing: for Links 0, Rechts 100, group 90..100 and
        // width 30, the centre 80 becomes 70.
        return std::max(Links, std::min(mitte(g.L, g.R, breite), Rechts - breite));
    }

    void beschriften(const Gruppe& g)
    {
        const QColor labelFarbe = SchwarzWeiss ? QColor(Qt::white) : TeilFarbe(g.Zeile);
        QString text = FormatNumber(g.Laenge / 1000, 3, true);
        if ((Stil == 2 || Stil == 3) && g.Anzahl > 1)
            text = QString::number(g.Anzahl) + QLatin1Char('x') + text;

        QString name;
        // A row piece is named by its row number, a remnant by its ID text, any other piece by
        // "Rest".
        if (g.Zeile < 1)
            name = g.RestID == 0 ? QStringLiteral("Rest") : RestIDText(g.RestID);
        else
            name = QString::number(g.Zeile);

        TPlanBeschriftung b{g.L, g.R, g.Anzahl, {}, {}, {}, {}};
        if (Stil == 3) {
            const QFont font = P.font();
            kleiner(P, 2);
            QString oben = QLatin1Char(' ') + name + QLatin1Char(' ');
            if (textBreite(P, oben) > g.R - g.L)
                oben = name;
            const int x = mitte(g.L, g.R, textBreite(P, oben));
            // A name that cannot be centred skips the whole label, with the font restored and
            // nothing added to Protokoll.
            if (x < 0) {
                P.setFont(font);
                return;
            }
            // The name sits 18 pixels above the group, in a font 2 points smaller.
            textAus(P, x, g.T - 18, oben, labelFarbe);
            b.Oben = oben;
            P.setFont(font);
        } else {
            text = name + QLatin1Char('=') + text;
        }

        QString zweiter;
        // Text that does not fit: a remnant with an ID shows only its ID, a plain rest keeps its
        // text, and a row piece shows its number with the length in two decimals below, "0,75"
        // written as ",75".
        if (textBreite(P, text) >= g.R - g.L) {
            if (g.Zeile < 1) {
                if (g.RestID > 0)
                    text = RestIDText(g.RestID);
            } else {
                text = name;
                zweiter = FormatNumber(g.Laenge / 1000, 2);
                if (zweiter.startsWith(QLatin1String("0,")))
                    zweiter.remove(0, 1);
            }
        }

        // Dimension line: end ticks from T+2 to T+14, the span at T+8, with the text drawn over it
        // at T.
        linie(P, g.L, g.T + 2, g.L, g.T + 14);
        linie(P, g.R, g.T + 2, g.R, g.T + 14);
        linie(P, g.L, g.T + 8, g.R, g.T + 8);
        textAus(P, textX(g, textBreite(P, text)), g.T, text, Farbe);
        b.Text = text;
        b.Zweiter = zweiter;
        if (g.Zeile >= 1)
            zeilenSchreiben(g, zweiter, b.Zeilen);
        if (Protokoll)
            Protokoll->push_back(b);
    }

    void zeilenSchreiben(const Gruppe& g, const QString& zweiter, QStringList& zeilen)
    {
        // The second line sits at T+20 in a font 3 points smaller; each non-empty spec goes 18
        // pixels further down, so at T+38 and T+56, or at T+18 and T+36 without a second line.
        int y = g.T;
        if (!zweiter.isEmpty()) {
            const QFont font = P.font();
            kleiner(P, 3);
            y = g.T + 20;
            textAus(P, textX(g, textBreite(P, zweiter)), y, zweiter, Farbe);
            P.setFont(font);
        }
        for (const QString* spec : {&Text1, &Text2}) {
            if (spec->isEmpty())
                continue;
            y += 18;
            const QString zell = ZellText(g.Zeile, *spec);
            textAus(P, textX(g, textBreite(P, zell)), y, zell, Farbe);
            zeilen << zell;
        }
    }
};

} // namespace

QColor TeilFarbe(int Zeile)
{
    static const QColor farben[6] = {
        QColor(0xFF, 0xC8, 0xC8), QColor(0xC8, 0xFF, 0xC8), QColor(0xFF, 0xFF, 0xC8),
        QColor(0xC8, 0xC8, 0xFF), QColor(0xFF, 0xC8, 0xFF), QColor(0xC8, 0xFF, 0xFF),
    };
    if (Zeile < 1)
        return QColor(0xC0, 0xC0, 0xC0);
    // Rows cycle through six colours: row 7 takes farben[1], like row 1; pieces that are not rows
    // are grey.
    return farben[Zeile % 6];
}

QString ZellText(int Zeile, const QString& Spec)
{
    // The first word of Spec is a column number: a non-number or 0 gives the row number itself, a
    // negative number gives "", and a column or row outside the grid gives "". Zeile is the
    // display position, mapped by DataRowOf.
    const QString wort = Spec.trimmed().section(QLatin1Char(' '), 0, 0);
    int n = 0;
    if (!TryStrToInt(wort, n))
        n = 0;
    if (n == 0)
        return QString::number(Zeile);
    if (n < 0)
        return {};
    const TMyGridModel* grid = AktuellesAuftragsGrid();
    if (!grid || n > grid->Cols() || Zeile < 1 || Zeile > grid->Rows())
        return {};
    return grid->GetCellText(n, grid->DataRowOf(Zeile));
}

void SchnittplanZeichnen(int Index, QPainter& Canvas, const QRect& Rect, const QColor& Farbe, const QString& Text1,
                         const QString& Text2, bool SchwarzWeiss, std::vector<TPlanBeschriftung>* Beschriftungen)
{
    const int stil = int(Einstellungen().SonstigesZahl(QStringLiteral("Schnittplan-Darstellung"), 0));
    Canvas.save();
    Canvas.fillRect(Rect, Farbe);
    const TOptimierungsErgebnis* p = plan(Index);
    // Every plan is scaled to the longest bar, so bars of different lengths are comparable; a
    // non-positive maximum leaves only the background.
    const double maxLaenge = Globals().MaxStangenlaenge;
    if (!p || maxLaenge <= 0) {
        Canvas.restore();
        return;
    }
    const TMaterialDaten& daten = p->Daten;
    const int links = Rect.left();
    const int oben = Rect.top();
    const int unten = Rect.top() + Rect.height();
    // Four pixels are kept free: a width of 604 and a maximum of 6000 mm give 0.1 pixel per mm.
    const double scale = (Rect.width() - 4) / maxLaenge;
    auto x = [&](double mm) { return links + int(std::lround(mm * scale)); };

    QPen stift = Canvas.pen();
    stift.setColor(Qt::black);
    Canvas.setPen(stift);
    // The whole bar is hatched; the pieces painted over it leave trims, kerfs and the remainder
    // hatched.
    rechteck(Canvas, x(0), oben, x(daten.Stangenlaenge), oben + 22,
             QBrush(QColor(0xC0, 0xC0, 0xC0), Qt::DiagCrossPattern));

    Zeichnung z{Canvas, Farbe, Text1, Text2, SchwarzWeiss, stil, Beschriftungen};
    z.Links = links;
    z.Rechts = links + Rect.width();
    const int breite9 = textBreite(Canvas, QStringLiteral("9,999"));
    // Pieces start after the front trim, and each one advances by its length plus the kerf.
    double position = daten.Anschnitt1;
    bool offen = false;
    Gruppe g;
    for (const TOptimiertesTeil& teil : p->Teile) {
        const int l = x(position);
        const int r = x(position + teil.Laenge);
        rechteck(Canvas, l, oben, r, oben + 22, SchwarzWeiss ? QColor(Qt::white) : TeilFarbe(teil.Zeile));
        // In Stil 3 a piece joins its group only while it is narrower than "9,999"; a wider piece
        // gets its own label.
        const bool dazu = offen && teil.Zeile == g.Zeile && teil.Laenge == g.Laenge && (stil != 3 || r - l < breite9);
        if (dazu) {
            g.R = r;
            ++g.Anzahl;
        } else {
            if (offen)
                z.beschriften(g);
            g = Gruppe{l, oben, r, unten, 1, teil.Zeile, teil.RestID, teil.Laenge};
            offen = true;
        }
        position += teil.Laenge + daten.Schnittstaerke;
    }
    if (offen)
        z.beschriften(g);
    Canvas.restore();
}

void ZeileBerechnen(int Zeile)
{
    TMyGridModel* grid = AktuellesAuftragsGrid();
    if (!grid || Zeile < 1 || Zeile > grid->Rows())
        return;
    // Zeile is a data row here, passed straight to the cell setters.
    const TAuftragZeile zeile = AuftragZeileMasseLesen(*grid, Zeile);
    const QString& material = zeile.Material;
    const double laenge = zeile.Laenge;
    const double menge = zeile.MengeZahl;
    double volumen = 0;
    if (!material.isEmpty() && laenge > 0 && menge > 0) {
        TZeilenRechnung::TMasse masse;
        try {
            masse = TZeilenRechnung::Masse(material);
        } catch (const EDatabaseError&) {
            // Without the material table the shown volume stays as it is.
            return;
        }
        if (masse)
            volumen = masse->first / 100 * masse->second / 100 * laenge * menge;
    }
    // The cell holds the volume as shown, with three decimals.
    if (zeile.Volumen == RoundDecimals(volumen, 3))
        return;
    if (volumen == 0)
        grid->SetCellText(spVolumen, Zeile, QString());
    else if (TFormatVorrat<double>* texte = TZeilenRechnung::VolumenTexte())
        // The order grid has masks by column only: equal volumes show alike.
        grid->SetCellValue(spVolumen, Zeile, texte->text(volumen, [&] {
            return grid->FormatFloatText(spVolumen, Zeile, volumen);
        }));
    else
        grid->SetCellFloat(spVolumen, Zeile, volumen);
    // While TZeilenRechnung::Laeuft() is true, the total is left to the caller.
    if (!TZeilenRechnung::Laeuft())
        GesamtBerechnen();
}

QString GesamtBerechnen()
{
    double summe = 0;
    if (const TMyGridModel* grid = AktuellesAuftragsGrid()) {
        for (int row = 1; row <= grid->Rows(); ++row)
            summe += grid->GetCellFloat(spVolumen, row);
    }
    // A total of zero shows as an empty text.
    const QString text = summe == 0 ? QString() : FormatNumber(summe, 3, false, QStringLiteral("m³"));
    if (const auto& auftrag = Globals().Auftrag; auftrag && auftrag->OnGesamtAnzeigen)
        auftrag->OnGesamtAnzeigen(text);
    return text;
}

double Querschnitt(const QString& Name)
{
    // Reads the Material table's current record, so the caller must have positioned it; Name is
    // only the fallback.
    TZTable& material = DataModule1().Material;
    if (material.Active() && !material.IsEmpty()) {
        const double volmen = VarToFloatDefault(material.FieldByName(QStringLiteral("Volmen")));
        if (volmen != 0)
            return volmen;
        const double q = VarToFloatDefault(material.FieldByName(QStringLiteral("KVHBreite"))) / 100
            * VarToFloatDefault(material.FieldByName(QStringLiteral("KVHHoehe"))) / 100;
        if (q != 0)
            return q;
    }
    return QuerschnittAusName(Name);
}

double QuerschnittAusName(const QString& Name)
{
    // "X:80x120" gives 0.08 × 0.12 = 0.0096; a name without a colon needs four digits at its end,
    // "0612" giving 0.06 × 0.12 = 0.0072, and anything else gives 0.
    const qsizetype doppelpunkt = Name.indexOf(QLatin1Char(':'));
    if (doppelpunkt >= 0) {
        QString masse = Name.mid(doppelpunkt + 1);
        masse.replace(QLatin1Char('x'), QLatin1Char('*'));
        const int a = NextInt(masse, QLatin1Char('*'), 0);
        const int b = NextInt(masse, QLatin1Char('*'), 0);
        return a / 1000.0 * b / 1000.0;
    }
    const QString ziffern = KeepChars(Name.right(4), Ziffern);
    if (ziffern.size() != 4)
        return 0;
    return ziffern.left(2).toInt() / 100.0 * ziffern.mid(2).toInt() / 100.0;
}

double GenutzteLaenge(int Index)
{
    const TOptimierungsErgebnis* p = plan(Index);
    double summe = 0;
    if (p) {
        // Remnant and rest pieces (Zeile below 1) do not count as used.
        for (const TOptimiertesTeil& teil : p->Teile)
            if (teil.Zeile > 0)
                summe += teil.Laenge;
    }
    return summe;
}

double Ausnutzung(int Index)
{
    const TOptimierungsErgebnis* p = plan(Index);
    if (!p || p->Daten.Stangenlaenge <= 0)
        return 0;
    // Percent of the bar: 4500 mm used of 6000 mm gives 75.
    return GenutzteLaenge(Index) / p->Daten.Stangenlaenge * 100;
}

double Uebermass(const TOptimierteTeile& Teile)
{
    const TMyGridModel* grid = AktuellesAuftragsGrid();
    for (const TOptimiertesTeil& teil : Teile) {
        if (teil.Zeile > 0)
            return teil.Laenge - 1000 * (grid ? AuftragZeileAnPosition(*grid, teil.Zeile).Laenge : 0.0);
    }
    return 0;
}

void ErgebnisLoeschen()
{
    // With an order document, the document clears the plans; without one, the global list is
    // cleared directly.
    if (const auto& auftrag = Globals().Auftrag)
        auftrag->ErgebnisLoeschen();
    else
        Globals().OptimierungsErgebnisse.clear();
}
