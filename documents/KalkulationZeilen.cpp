// The rows of the calculation and the customer price lists.

#include "documents/DokumentZeilen.h"

#include "Allgemeines/Lib.h"
#include "app/VerarbeitungStammdaten.h"

#include <array>

namespace {

const QString kMeter = QStringLiteral("m");

// Cutting-cost modes of the order's options (three-state box).
constexpr int KostenNachSchnitten = 1;
constexpr int KostenNachZeit = 2;

const QString Euro = QStringLiteral("€");
const QString Prozent = QStringLiteral("%");

// Four decimals, finer than the printed cents, so that costs and averages are not rounded twice.
double geld(double x)
{
    return RoundDecimals(x, 4);
}

// Takes millimetres and prints metres with one decimal, e.g. 2345 mm gives 2.3 m.
QString meter(double mm)
{
    return FormatNumber(mm / 1000, 1, true, kMeter);
}

QString kubik(double v)
{
    return FormatNumber(v, 3, true, QStringLiteral("m³"));
}

// What meter() and kubik() print, for the sums: a total adds what its rows
// show.
double meterGedruckt(double mm)
{
    return WieGedruckt(mm / 1000, 1) * 1000;
}

double kubikGedruckt(double v)
{
    return WieGedruckt(v, 3);
}

QString euro(double x)
{
    return FormatNumber(x, 2, true, Euro);
}

// Cells by column number; the rest of the row stays empty.
using TZellen = std::map<int, QString>;

// The running sums of a calculation.
struct TSummen {
    int Teile = 0;
    double MaterialLaenge = 0, MaterialVolumen = 0, AuftragLaenge = 0, AuftragVolumen = 0;
    double KalkLaenge = 0, KalkVolumen = 0, Gesamtpreis = 0, Kosten = 0, Sekunden = 0;
    double FpLaenge = 0, FpVolumen = 0;
};

// Under column lines: the lengths (mm) and volumes of the table columns 3
// to 8, each cell added as its column prints it. A column line may print
// a column with decimals of its own, so one sum cannot serve the columns
// that show the same figure.
struct TSpaltenSummen {
    // Indexed directly by column number, so only entries 3 to 8 are filled.
    std::array<double, 9> Wert{};

    double operator[](int spalte) const { return Wert[size_t(spalte)]; }
    // Adds element-wise; the sum row combines the material and fixed-price column sums this way.
    TSpaltenSummen operator+(const TSpaltenSummen& b) const
    {
        TSpaltenSummen s;
        for (size_t c = 0; c < Wert.size(); ++c)
            s.Wert[c] = Wert[c] + b.Wert[c];
        return s;
    }
};

// Builds all rows in one pass, with running sums held in the object. Zeilen moves the result out,
// so one object serves one call.
class Kalkulator {
public:
    Kalkulator(const TKalkulationsEingabe& eingabe, const TMaterialSuche& materialien)
        : e(eingabe), m(materialien)
    {
    }

    // Row order: the material rows, then the fixed-price block, then the separator and sum row,
    // then the closing rows. The "OP" list has no closing rows.
    TKalkulation Zeilen()
    {
        // Priced by anything but the order, the priced columns say so.
        if (!e.Definition && e.Mengenberechnung != 0) {
            k.LaengenKopf = QStringLiteral("Kalk. [m]");
            k.VolumenKopf = QStringLiteral("Kalk. [m³]");
        }
        for (const TMaterialStatistik& s : e.Statistik)
            if (!s.Festpreis)
                materialZeilen(s);
        if (!e.Festpreise.empty())
            festpreisZeilen();
        summenZeile();
        if (e.Art != QLatin1String("OP"))
            schlussZeilen();
        return std::move(k);
    }

private:
    // Definition: the columns 1..12 of the column lines; Direkt: the
    // design's columns 1..8.
    void zeile(const TZellen& definition, const TZellen& direkt)
    {
        // Every row gets letzte() cells, with empty strings for missing columns, so all rows have
        // the same width.
        const TZellen& zellen = e.Definition ? definition : direkt;
        QStringList werte;
        for (int c = 1; c <= letzte(); ++c)
            werte << (zellen.count(c) ? zellen.at(c) : QString());
        k.Zeilen.push_back({werte});
    }
    void zeile(const TZellen& beide) { zeile(beide, beide); }
    int letzte() const { return e.Definition ? 12 : 8; }

    void materialZeilen(const TMaterialStatistik& s);
    void festpreisZeilen();
    void festpreisZeile(const TFestpreisZeile& z);
    void summenZeile();
    void schlussZeilen();

    // A row's lengths (mm) and volumes of the columns 3 to 8 under column
    // lines.
    void spalten(TSpaltenSummen& summen, double kalkLaenge, double kalkVolumen, double auftragLaenge,
                 double auftragVolumen, double materialLaenge, double materialVolumen) const
    {
        // Lengths go to metres for the column's own rounding and come back as mm; volumes are
        // rounded directly.
        const auto laenge = [&](int c, double mm) { summen.Wert[size_t(c)] += e.Stellen.Gedruckt(mm / 1000, 1, c) * 1000; };
        const auto volumen = [&](int c, double v) { summen.Wert[size_t(c)] += e.Stellen.Gedruckt(v, 3, c); };
        laenge(3, kalkLaenge);
        volumen(4, kalkVolumen);
        laenge(5, auftragLaenge);
        volumen(6, auftragVolumen);
        laenge(7, materialLaenge);
        volumen(8, materialVolumen);
    }
    static TZellen spaltenZellen(const TSpaltenSummen& s)
    {
        return {{3, meter(s[3])}, {4, kubik(s[4])}, {5, meter(s[5])},
                {6, kubik(s[6])}, {7, meter(s[7])}, {8, kubik(s[8])}};
    }

    const TKalkulationsEingabe& e;
    const TMaterialSuche& m;
    TKalkulation k;
    TSummen sum;
    TSpaltenSummen materialSpalten;
    TSpaltenSummen festpreisSpalten;
};

void Kalkulator::materialZeilen(const TMaterialStatistik& s)
{
    const TMaterialSatz& satz = m(s.Material);
    const double f = satz.Querschnitt;
    const QString name = AnzeigeName(m, s.Material);
    // One volume per length entry, indexed like s.Laengen.
    const std::vector<double> auftragVolumina = AuftragVolumina(s, f);
    for (size_t i = 0; i < s.Laengen.size(); ++i) {
        const TMaterialStatistikLaenge& q = s.Laengen[i];
        QString text = name;
        // A bar cut from a remnant is prefixed with its remnant id text.
        if (q.RestID > 0)
            text = RestIDText(q.RestID) + QLatin1Char(' ') + text;
        text += QLatin1Char(' ') + FormatNumber(q.Stangenlaenge / 1000, 1, false, kMeter);
        const double kl = KalkulationsMenge(e.Mengenberechnung, q.MaterialLaenge, q.TeileLaenge, q.RestLaenge);
        // The order volume is the window's; priced by the order, that is
        // the volume priced.
        const double tv = auftragVolumina[i];
        // Pricing by the order (mode 0) prices the order volume; otherwise the priced volume is
        // the cross section times the priced length in metres. For example, 0.01 × 3000 mm / 1000
        // = 0.03.
        const double kv = e.Mengenberechnung == 0 ? tv : f * kl / 1000;
        const double mv = f * q.MaterialLaenge / 1000;
        // The share of the material priced, 0 without material length; e.g. 2500 of 5000 mm gives
        // 50 %.
        const double prz = q.MaterialLaenge > 0 ? kl / q.MaterialLaenge * 100 : 0;
        // The unit price includes the markup and is rounded to cents, then optionally rounded up
        // to whole units. For example, 100 with 15 % gives 115.00, and 114.20 rounds up to 115.
        double einzel = RoundDecimals(satz.Preis * (1 + e.Aufschlag / 100), 2);
        if (e.Aufrunden)
            einzel = RoundDecimals(einzel, 0, QLatin1Char('+'));
        const double preis = RoundDecimals(einzel * kv, 2);
        sum.Teile += q.TeileAnzahl;
        // All sums add printed values, so the sum row matches the rows above it.
        sum.MaterialLaenge += meterGedruckt(q.MaterialLaenge);
        sum.MaterialVolumen += kubikGedruckt(mv);
        sum.AuftragLaenge += meterGedruckt(q.TeileLaenge);
        sum.AuftragVolumen += kubikGedruckt(tv);
        sum.KalkLaenge += meterGedruckt(kl);
        sum.KalkVolumen += kubikGedruckt(kv);
        sum.Gesamtpreis += preis;
        // Cutting costs are computed per length entry, charging one cut per part.
        const TZuschnitt z = ZuschnittBerechnen(q.TeileAnzahl, s.Material, satz, e.ZuschnittskostenTyp,
                                                e.Zuschnittskosten);
        sum.Kosten += z.Kosten;
        sum.Sekunden += z.Sekunden;
        k.Meldungen << z.Meldungen;
        spalten(materialSpalten, kl, kv, q.TeileLaenge, tv, q.MaterialLaenge, mv);
        // Zero bars leaves the count cell empty rather than printing 0.
        const QString anzahl = q.MaterialAnzahl == 0 ? QString() : QString::number(q.MaterialAnzahl);
        const QString p = FormatNumber(prz, 1, true, Prozent);
        // The column-line row fills columns 1 to 12. The design row fills 1 to 8, with material
        // length, priced length and priced volume in columns 3 to 5.
        zeile({{1, text}, {2, anzahl}, {3, meter(kl)}, {4, kubik(kv)}, {5, meter(q.TeileLaenge)}, {6, kubik(tv)},
               {7, meter(q.MaterialLaenge)}, {8, kubik(mv)}, {9, p}, {11, euro(einzel)}, {12, euro(preis)}},
              {{1, text}, {2, anzahl}, {3, meter(q.MaterialLaenge)}, {4, meter(kl)}, {5, kubik(kv)}, {6, p},
               {7, euro(einzel)}, {8, euro(preis)}});
    }
}

void Kalkulator::festpreisZeilen()
{
    // The share of the material priced, as the rows' "%" shows it.
    const QString anteil = sum.MaterialLaenge == 0
        ? QString()
        : FormatNumber(sum.KalkLaenge / sum.MaterialLaenge * 100, 1, true, Prozent);
    // The block opens with the material subtotal, then the fixed-price rows, then their subtotal
    // marked "(FP)".
    TZellen definition = spaltenZellen(materialSpalten);
    definition[9] = anteil;
    zeile(definition,
          {{3, meter(sum.MaterialLaenge)}, {4, meter(sum.KalkLaenge)}, {5, kubik(sum.KalkVolumen)}, {6, anteil}});
    for (const TFestpreisZeile& z : e.Festpreise)
        festpreisZeile(z);
    const QString l = meter(sum.FpLaenge);
    const QString v = kubik(sum.FpVolumen);
    definition = spaltenZellen(festpreisSpalten);
    definition[10] = QStringLiteral("(FP)");
    zeile(definition, {{3, l}, {4, l}, {5, v}});
}

void Kalkulator::festpreisZeile(const TFestpreisZeile& z)
{
    const double n = z.Menge;
    const double l = z.Laenge;
    const double p = z.Festpreis;
    const QString name = AnzeigeName(m, z.Material);
    const QString fp = QStringLiteral("(FP)");
    // Quantities are rounded to whole parts for the parts count.
    sum.Teile += int(RoundInt64(n));
    // Without a length the row is priced per piece and adds only to the price. For example, 3
    // pieces at 12.50 give 37.50.
    if (l == 0) {
        const double preis = RoundDecimals(n * p, 2);
        sum.Gesamtpreis += preis;
        zeile({{1, name}, {10, fp}, {11, euro(p)}, {12, euro(preis)}},
              {{1, name}, {6, fp}, {7, euro(p)}, {8, euro(preis)}});
        return;
    }
    // A given volume wins; otherwise the cross section times quantity times length in metres, e.g.
    // 0.01 × 4 × 2.5 = 0.1.
    const double volumen = z.Volumen > 0 ? z.Volumen : m(z.Material).Querschnitt * n * l;
    const double preis = RoundDecimals(volumen * p, 2);
    sum.FpLaenge += meterGedruckt(n * l * 1000);
    sum.MaterialVolumen += kubikGedruckt(volumen);
    sum.AuftragVolumen += kubikGedruckt(volumen);
    sum.FpVolumen += kubikGedruckt(volumen);
    sum.Gesamtpreis += preis;
    // The same length and volume go into the priced, order and material column pairs.
    spalten(festpreisSpalten, n * l * 1000, volumen, n * l * 1000, volumen, n * l * 1000, volumen);
    const QString lm = meter(n * l * 1000);
    const QString v = kubik(volumen);
    zeile({{1, name}, {2, FloatToStrGeneral(n)}, {3, lm}, {4, v}, {5, lm}, {6, v}, {7, lm}, {8, v}, {10, fp},
           {11, euro(p)}, {12, euro(preis)}},
          {{1, name}, {3, lm}, {4, lm}, {5, v}, {6, fp}, {7, euro(p)}, {8, euro(preis)}});
}

void Kalkulator::summenZeile()
{
    // Adds the fixed-price length to the material, priced and order lengths; this must run once,
    // after the fixed-price rows.
    sum.MaterialLaenge += sum.FpLaenge;
    sum.KalkLaenge += sum.FpLaenge;
    sum.AuftragLaenge += sum.FpLaenge;
    const double v = sum.KalkVolumen + sum.FpVolumen;
    // The average price per priced volume, empty when there is none. For example, 230 over 0.5 m³
    // gives 460.
    const QString mittel = v == 0 ? QString() : euro(geld(sum.Gesamtpreis / v));
    // Separator row, flagged true, before the sum row.
    k.Zeilen.push_back({{QString(33, QLatin1Char('-'))}, true});
    const QString summe = QStringLiteral("SUMME");
    TZellen definition = spaltenZellen(materialSpalten + festpreisSpalten);
    definition[1] = summe;
    definition[11] = mittel;
    definition[12] = euro(sum.Gesamtpreis);
    // The design's fourth column holds the priced length in every row.
    zeile(definition,
          {{1, summe}, {3, meter(sum.MaterialLaenge)}, {4, meter(sum.KalkLaenge)}, {5, kubik(v)}, {7, mittel},
           {8, euro(sum.Gesamtpreis)}});
    // The row count after pushing, which equals the sum row's position counted from 1;
    // summeMarkieren uses it.
    k.SummenZeile = int(k.Zeilen.size());
}

// Markup, cutting costs, tax and the total.
void Kalkulator::schlussZeilen()
{
    const int letzte = this->letzte();
    // Only the internal calculation notes the markup. The markup is already in the unit prices and
    // is not added again.
    if (e.Art.isEmpty() && e.Aufschlag != 0)
        zeile({{1, QStringLiteral("Aufschlag ") + FloatToStrGeneral(e.Aufschlag) + QStringLiteral(" %")}});
    double gesamt = sum.Gesamtpreis;
    // Cutting costs count toward the total only when nonzero. Time shows in hours from 3600 s,
    // otherwise in minutes: 5400 s gives 1.5 Std and 900 s gives 15 Min.
    if (sum.Kosten != 0) {
        gesamt += sum.Kosten;
        const double t = sum.Sekunden;
        QString zeit;
        if (t >= 3600)
            zeit = FormatNumber(t / 3600, 1, true, QStringLiteral("Std"));
        else if (t > 0)
            zeit = FormatNumber(t / 60, 0, true, QStringLiteral("Min"));
        zeile({{1, QStringLiteral("Zuschnittskosten ") + QString::number(sum.Teile) + QStringLiteral(" Teile")},
               {3, zeit},
               {letzte, euro(sum.Kosten)}});
    }
    double steuer = 0;
    if (e.MWSt != 0) {
        // Tax is charged on the total including cutting costs and rounded to cents; e.g. 19 % of
        // 1000 gives 190.
        steuer = RoundDecimals(e.MWSt / 100 * gesamt, 2);
        zeile({{1, QStringLiteral("MWSt ") + e.MWStText}, {letzte, euro(steuer)}});
    }
    zeile({{letzte, QString(16, QLatin1Char('='))}});
    zeile({{1, QStringLiteral("Gesamtsumme")}, {letzte, euro(gesamt + steuer)}});
}

} // namespace

// Mode 1 adds the waste (material minus parts minus remnant) to the parts length. For example,
// 6000 mm material, 4500 mm parts and a 1000 mm remnant give 5000. Unknown modes give 0.
double KalkulationsMenge(int Art, double MaterialLaenge, double TeileLaenge, double RestLaenge)
{
    switch (Art) {
    case 0:
        return TeileLaenge;
    case 1:
        return TeileLaenge + (MaterialLaenge - TeileLaenge - RestLaenge);
    case 2:
        return MaterialLaenge;
    default:
        return 0;
    }
}

// Charges one cut per part. Per cut, the material's own rate wins over Rate: 10 parts at 0.50 cost
// 5.00. By time, 10 parts at 30 s make 300 s, which at 60 per hour costs 5.00. A missing rate or
// time adds a message, and the cost still follows from the zero.
TZuschnitt ZuschnittBerechnen(int TeileAnzahl, const QString& Material, const TMaterialSatz& Daten, int Typ,
                              double Rate)
{
    TZuschnitt z;
    const QString keineKosten = QStringLiteral("Keine Schnittkosten für Material ") + Material;
    if (Typ == KostenNachSchnitten) {
        const double proSchnitt = Daten.SchnittkostenGerade != 0 ? Daten.SchnittkostenGerade : Rate;
        if (proSchnitt == 0)
            z.Meldungen << keineKosten;
        z.Kosten = geld(TeileAnzahl * proSchnitt);
    } else if (Typ == KostenNachZeit) {
        if (Daten.SchnittkostenZeitGerade == 0)
            z.Meldungen << QStringLiteral("Keine Schnittzeit für Material ") + Material;
        if (Rate == 0)
            z.Meldungen << keineKosten;
        z.Sekunden = TeileAnzahl * Daten.SchnittkostenZeitGerade;
        z.Kosten = geld(z.Sekunden / 3600 * Rate);
    }
    return z;
}

// A fresh calculator each call, so the sums start from zero.
TKalkulation KalkulationZeilen(const TKalkulationsEingabe& Eingabe, const TMaterialSuche& Materialien)
{
    return Kalkulator(Eingabe, Materialien).Zeilen();
}
