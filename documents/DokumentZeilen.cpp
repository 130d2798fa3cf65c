/*
 * Builds the printed rows of the order list, the material statistics, the plan texts, the cut list
 * and the quantity list from order rows, optimisation plans and master data, without a page.
 * Master data come through a TMaterialSuche callable, and printed figures go through WieGedruckt,
 * so each total adds the values its rows show. MaterialStatistikAus condenses plans and
 * fixed-price rows per material, origin and bar length. StatistikZeilen and MengenlisteZeilen both
 * read that result and share AuftragVolumen, so their order volumes agree. The order list gathers
 * material and group sums while it walks its rows and appends them after the last row.
 */
#include "documents/DokumentZeilen.h"

#include "Allgemeines/DebugLog.h"
#include "Allgemeines/Lib.h"
#include "app/AuftragZeile.h"
#include "app/VerarbeitungStammdaten.h"
#include "documents/Dokumente.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

const QString kMeter = QStringLiteral("m");

// Sum cells carry lengths and volumes in general form; the column line's decimals may reformat
// them later in auftragsFelder.
QString zahl(double x)
{
    return FloatToStrGeneral(x);
}

} // namespace

QString AnzeigeName(const TMaterialSuche& Materialien, const QString& Material)
{
    // An empty display name, whatever the lookup returns for an unknown material, prints the
    // material name itself.
    const QString anzeige = Materialien(Material).Anzeigename;
    return anzeige.isEmpty() ? Material : anzeige;
}

double WieGedruckt(double Wert, int Stellen)
{
    // Parses back the text a row would print, so sums of these values equal sums of the printed
    // figures; e.g. 0.1234 with 3 decimals becomes 0.123.
    return FloatToStrDot(Wert, Stellen).toDouble();
}

TSpaltenStellen::TSpaltenStellen(const std::vector<TFeldDefinition>& Felder)
{
    // Only data columns (Spalte > 0) are kept, and emplace keeps the first line of a column, so a
    // later line for the same column does not change its decimals.
    for (const TFeldDefinition& f : Felder)
        if (f.Spalte > 0)
            m_stellen.emplace(f.Spalte, f.Nachkommastellen);
}

double TSpaltenStellen::Gedruckt(double Wert, int Stellen, int Spalte) const
{
    // Rounds twice: first to the row's Stellen, then to the decimals of the column's first line.
    // E.g. 1.2341 with Stellen 3 gives 1.234, and a column with 1 decimal makes that 1.2; no line
    // or negative decimals keeps 1.234.
    const double zeile = WieGedruckt(Wert, Stellen);
    const auto it = m_stellen.find(Spalte);
    return it == m_stellen.end() || it->second < 0 ? zeile : WieGedruckt(zeile, it->second);
}

QStringList Spaltenwerte(const std::vector<TFeldDefinition>& Felder, const QStringList& Werte, int Nummer)
{
    QStringList zellen;
    for (const TFeldDefinition& f : Felder) {
        QString wert;
        // Column 0 is the running number, column n reads Werte[n-1] (value() gives empty text past
        // the end), and negative columns stay empty.
        if (f.Spalte == 0)
            wert = QString::number(Nummer);
        else if (f.Spalte > 0)
            wert = Werte.value(f.Spalte - 1);
        // Every line with decimals reformats its cell as a number, whatever text the cell holds.
        if (f.Nachkommastellen >= 0)
            wert = FormatNumber(StrToFloatTolerant(wert), f.Nachkommastellen, true);
        zellen << wert;
    }
    return zellen;
}

// ---------------------------------------------------------------------------
// Order list

namespace {

QString gruppeAusName(const QString& m)
{
    // Group of a material missing from master data: KVH or BSH anywhere in the name, ignoring
    // case, else the three characters from index 2; a name of five letters "ab" + "cde" gives
    // "cde", and a shorter name gives fewer characters.
    if (m.contains(QLatin1String("KVH"), Qt::CaseInsensitive))
        return QStringLiteral("KVH");
    if (m.contains(QLatin1String("BSH"), Qt::CaseInsensitive))
        return QStringLiteral("BSH");
    return m.mid(2, 3);
}

// A row of the order list under the column lines: Werte by data column,
// -3 length and -4 volume; Nummer 0 leaves the running number empty. Only
// order rows (with Materialien) show the material's display name.
QStringList auftragsFelder(const std::vector<TFeldDefinition>& felder, const std::map<int, QString>& werte,
                           int nummer, const TMaterialSuche* materialien)
{
    QStringList zellen;
    for (const TFeldDefinition& f : felder) {
        QString wert;
        if (f.Spalte == 0)
            wert = nummer == 0 ? QString() : QString::number(nummer);
        else if (f.Spalte != -2 && werte.count(f.Spalte))
            wert = werte.at(f.Spalte);
        // Only text made wholly of digits, minus, comma and dot is reformatted, so the "="
        // separator cells and text cells pass through unchanged.
        if (f.Nachkommastellen >= 0 && !wert.isEmpty()
            && KeepChars(wert, QStringLiteral("0123456789-,.")).size() == wert.size())
            wert = FormatNumber(StrToFloatTolerant(wert), f.Nachkommastellen, true);
        if (materialien && f.Spalte == spMaterial)
            wert = AnzeigeName(*materialien, wert);
        zellen << wert;
    }
    return zellen;
}

std::map<int, QString> summenWerte(const QString& laenge, const QString& volumen)
{
    // Keys -3 and -4 are the column numbers the column lines use for length and volume.
    return {{-3, laenge}, {-4, volumen}};
}

// Separators, the material sums, the group sums and their total.
void summenZeilen(const std::vector<TFeldDefinition>& felder, const std::vector<TSummenEintrag>& eintraege,
                  TDruckZeilen& zeilen)
{
    // Fifteen "=" fill the length and volume cells of a separator row.
    const QString doppelt(15, QLatin1Char('='));
    const auto zeile = [&](const std::map<int, QString>& werte) {
        zeilen.push_back({auftragsFelder(felder, werte, 0, nullptr)});
    };
    int geschrieben = 0;
    double summeL = 0;
    double summeV = 0;
    // Two passes, materials first, then groups, each led by a separator. Only group sums feed the
    // grand total: every row sits in one material sum and one group sum, so adding both kinds
    // would count it twice.
    for (const bool gruppen : {false, true}) {
        zeile(summenWerte(doppelt, doppelt));
        for (const TSummenEintrag& e : eintraege) {
            if (e.Gruppe != gruppen)
                continue;
            std::map<int, QString> werte = summenWerte(zahl(e.Laenge), zahl(e.Volumen));
            // Column 3 carries the name of the sum.
            werte[3] = e.Name;
            zeile(werte);
            ++geschrieben;
            if (gruppen) {
                summeL += e.Laenge;
                summeV += e.Volumen;
            }
        }
    }
    // The grand total follows only when more than one sum row was written, materials and groups
    // counted together; one material in one group already writes two.
    if (geschrieben > 1) {
        zeile(summenWerte(doppelt, doppelt));
        std::map<int, QString> werte = summenWerte(zahl(summeL), zahl(summeV));
        werte[3] = QStringLiteral("SUMME");
        zeile(werte);
    }
}

// Decimals of the first column line of a sum column (-1: as it is).
int summenStellen(const std::vector<TFeldDefinition>& felder, int spalte)
{
    // The first line of the column decides, as in TSpaltenStellen.
    for (const TFeldDefinition& f : felder)
        if (f.Spalte == spalte)
            return f.Nachkommastellen;
    return -1;
}

// Adds the row to the sums of its material and group; its own length
// and volume are the result, as the row prints them.
TSummenEintrag zeilenSumme(const TAuftragsZeile& a, const TMaterialSuche& materialien,
                           const std::vector<TFeldDefinition>& felder, std::vector<TSummenEintrag>& eintraege)
{
    QString m = a.Texte.value(spMaterial);
    const TMaterialSatz& satz = materialien(m);
    // The group comes from master data; a material that is not found gets one from its name.
    const QString gruppe = satz.Gefunden ? satz.KVHMaterial : gruppeAusName(m);
    // Sums are keyed by display name, so two materials with the same display name share one
    // material sum.
    if (satz.Gefunden && !satz.Anzeigename.isEmpty())
        m = satz.Anzeigename;
    const auto gedruckt = [&](double wert, int spalte) {
        const int stellen = summenStellen(felder, spalte);
        return stellen < 0 ? wert : WieGedruckt(wert, stellen);
    };
    // Menge times Laenge, rounded as column -3 prints it; e.g. 4 pieces of 2.5 give 10.
    const double laenge = gedruckt(a.Menge * a.Laenge, -3);
    // The row's volume as the window shows it; a row without one by the
    // material's cross-section.
    const double volumen = gedruckt(a.Volumen > 0 ? a.Volumen : a.Menge * a.Laenge * satz.Querschnitt, -4);
    // Adding the rounded values keeps every sum equal to the sum of its rows' printed figures.
    GruppeAddieren(eintraege, m, false, laenge, volumen);
    GruppeAddieren(eintraege, gruppe, true, laenge, volumen);
    return TSummenEintrag{m, laenge, volumen, false};
}

} // namespace

void GruppeAddieren(std::vector<TSummenEintrag>& Summen, const QString& Name, bool Gruppe, double Laenge,
                    double Volumen)
{
    // A material and a group of the same name are two sums.
    for (TSummenEintrag& e : Summen) {
        // Name and kind must both match, the name exactly with case; a new sum is appended, so
        // sums keep the order in which rows first name them.
        if (e.Gruppe == Gruppe && e.Name == Name) {
            e.Laenge += Laenge;
            e.Volumen += Volumen;
            return;
        }
    }
    Summen.push_back(TSummenEintrag{Name, Laenge, Volumen, Gruppe});
}

TDruckZeilen AuftragslisteZeilen(const TAuftragslisteEingabe& Eingabe, const TMaterialSuche& Materialien)
{
    const std::vector<TFeldDefinition>& felder = Eingabe.Felder;
    // Sums are gathered only when a column line shows length (-3) or volume (-4); otherwise rows
    // carry zero sums and no sum block follows.
    const bool summen = std::any_of(felder.begin(), felder.end(),
                                    [](const TFeldDefinition& f) { return f.Spalte == -3 || f.Spalte == -4; });
    TDruckZeilen zeilen;
    std::vector<TSummenEintrag> eintraege;
    int nummer = 0;
    for (const TAuftragsZeile& a : Eingabe.Zeilen) {
        ++nummer;
        const TSummenEintrag s = summen ? zeilenSumme(a, Materialien, felder, eintraege) : TSummenEintrag();
        // With column lines the row's texts join the map by data column from 1, so they never
        // overwrite the length and volume at keys -3 and -4.
        if (Eingabe.Definition) {
            std::map<int, QString> werte = summenWerte(zahl(s.Laenge), zahl(s.Volumen));
            for (int c = 1; c < a.Texte.size(); ++c)
                werte[c] = a.Texte[c];
            zeilen.push_back({auftragsFelder(felder, werte, nummer, &Materialien)});
            continue;
        }
        // Without column lines each printed column takes its data column; 0 or negative leaves it
        // empty, and only the material column shows the display name.
        QStringList zellen;
        for (const int d : Eingabe.DatenSpalten) {
            const QString wert = d > 0 ? a.Texte.value(d) : QString();
            zellen << (d == spMaterial ? AnzeigeName(Materialien, wert) : wert);
        }
        zeilen.push_back({zellen});
    }
    if (summen)
        summenZeilen(felder, eintraege, zeilen);
    return zeilen;
}

// ---------------------------------------------------------------------------
// Statistics

namespace {

TMaterialStatistik& materialEintrag(TMaterialStatistiken& statistik, const QString& material, bool festpreis)
{
    // Plan and fixed-price entries of one material stay apart, and names match through TextEquals.
    // The returned reference holds only until the next entry is appended.
    auto e = std::find_if(statistik.begin(), statistik.end(), [&](const TMaterialStatistik& s) {
        return s.Festpreis == festpreis && TextEquals(s.Material, material);
    });
    if (e != statistik.end())
        return *e;
    TMaterialStatistik neu;
    neu.Material = material;
    neu.Festpreis = festpreis;
    statistik.push_back(neu);
    return statistik.back();
}

TMaterialStatistikLaenge& laengenEintrag(TMaterialStatistik& e, double laenge, int restId)
{
    // Bar lengths match by exact equality of doubles. RestID is set only when the length is first
    // seen, so later plans of that length keep the first plan's remnant.
    auto l = std::find_if(e.Laengen.begin(), e.Laengen.end(),
                          [&](const TMaterialStatistikLaenge& x) { return x.Stangenlaenge == laenge; });
    if (l != e.Laengen.end())
        return *l;
    TMaterialStatistikLaenge neu;
    neu.Stangenlaenge = laenge;
    neu.RestID = restId;
    e.Laengen.push_back(neu);
    return e.Laengen.back();
}

TMaterialStatistikLaenge& materialAddieren(TMaterialStatistik& e, const QString& artikel, const QString& lagerort,
                                           int anzahl, double laenge, int restId)
{
    // E.g. 3 bars of 6000 add 18000 to the length and 3 to the count, in the material and in its
    // bar length.
    e.MaterialLaenge += anzahl * laenge;
    e.MaterialAnzahl += anzahl;
    TMaterialStatistikLaenge& l = laengenEintrag(e, laenge, restId);
    l.MaterialLaenge += anzahl * laenge;
    l.MaterialAnzahl += anzahl;
    // Article and place are overwritten, so the last plan of a length decides them.
    l.ArtikelNummer = artikel;
    l.Lagerort = lagerort;
    return l;
}

// Volumen: the window's volume of the pieces, 0 when their row shows none.
void teileAddieren(TMaterialStatistik& e, TMaterialStatistikLaenge& l, bool rest, int anzahl, double laenge,
                   double volumen = 0)
{
    if (rest) {
        e.RestLaenge += anzahl * laenge;
        e.RestAnzahl += anzahl;
        l.RestLaenge += anzahl * laenge;
        l.RestAnzahl += anzahl;
        Log(QStringLiteral("STATISTIK REST ") + e.Material, l.RestLaenge);
    } else {
        e.TeileLaenge += anzahl * laenge;
        e.TeileAnzahl += anzahl;
        l.TeileLaenge += anzahl * laenge;
        l.TeileAnzahl += anzahl;
        // A piece whose row shows a volume adds that volume, else its length is kept apart, so
        // AuftragVolumina can price it by cross-section. The caller has already multiplied volumen
        // by the count.
        if (volumen > 0)
            l.TeileVolumen += volumen;
        else
            l.TeileLaengeOhneVolumen += anzahl * laenge;
        Log(QStringLiteral("STATISTIK TEILE ") + e.Material, l.TeileLaenge);
    }
}

// V(x) of the statistics: m³ with 3 decimals, "????" without a factor.
QString volumen(double faktor, double laenge)
{
    if (faktor == 0)
        return QStringLiteral("????");
    return FormatNumber(faktor * laenge / 1000, 3, true);
}

QString prozent(double x)
{
    return FormatNumber(x, 1, false, QStringLiteral("%"));
}

} // namespace

TMaterialStatistiken MaterialStatistikAus(const TOptimierungsErgebnisse& Plaene,
                                          const std::vector<TFestpreisZeile>& Festpreise,
                                          const TStueckVolumen& StueckVolumen)
{
    TMaterialStatistiken statistik;
    for (const TOptimierungsErgebnis& p : Plaene) {
        const TMaterialDaten& d = p.Daten;
        // Each plan adds its bars once, then every piece once per bar of the plan; a piece with
        // Zeile 0 is remnant, the others are order pieces.
        TMaterialStatistik& e = materialEintrag(statistik, d.Material, false);
        TMaterialStatistikLaenge& l =
            materialAddieren(e, d.ArtikelNummer, d.Lagerort, p.Anzahl, d.Stangenlaenge, d.RestID);
        for (const TOptimiertesTeil& teil : p.Teile) {
            // Piece volume from the window by row number; row 0 or a number beyond the table gives
            // 0, and the piece then counts by length.
            const double stueck =
                teil.Zeile > 0 && size_t(teil.Zeile) < StueckVolumen.size() ? StueckVolumen[size_t(teil.Zeile)] : 0;
            teileAddieren(e, l, teil.Zeile == 0, p.Anzahl, teil.Laenge, p.Anzahl * stueck);
        }
    }
    for (const TFestpreisZeile& z : Festpreise) {
        // Menge is truncated and the length turned from m to mm; e.g. Menge 2.7 and Laenge 3 give
        // 2 bars of 3000. Rows without price, count, length or material are skipped.
        const int n = int(z.Menge);
        const double laenge = z.Laenge * 1000;
        if (z.Festpreis == 0 || n == 0 || laenge == 0 || z.Material.isEmpty())
            continue;
        TMaterialStatistik& e = materialEintrag(statistik, z.Material, true);
        // A fixed-price row counts as both material and pieces, so it leaves no waste.
        TMaterialStatistikLaenge& l = materialAddieren(e, QString(), QString(), n, laenge, 0);
        teileAddieren(e, l, false, n, laenge, z.Volumen);
    }
    return statistik;
}

std::vector<double> AuftragVolumina(const TMaterialStatistik& Eintrag, double F)
{
    // The rows' volumes in thousandths of a m³: a row whose pieces lie on
    // several lengths is shared out, each length getting its share rounded
    // down and what the rows' total has beyond that going one by one to the
    // largest remainders. The pieces of rows without a volume are rounded
    // per length, as their figures print.
    const size_t n = Eintrag.Laengen.size();
    std::vector<double> genau(n);
    double summe = 0;
    for (size_t i = 0; i < n; ++i) {
        // Thousandths per length; e.g. TeileVolumen 0.0125 gives 12.5.
        genau[i] = Eintrag.Laengen[i].TeileVolumen * 1000;
        summe += genau[i];
    }
    std::vector<int64_t> teile(n);
    std::vector<size_t> folge(n);
    // offen starts as the rounded total in thousandths, and each floor taken away leaves what is
    // still to hand out.
    int64_t offen = RoundInt64(summe);
    for (size_t i = 0; i < n; ++i) {
        // A volume of the window is a whole number of thousandths: the
        // pieces of a row add up to it within the rounding of doubles.
        teile[i] = int64_t(std::floor(genau[i] + 1e-6));
        offen -= teile[i];
        folge[i] = i;
    }
    // Largest remainders first; the stable sort keeps the length order among ties.
    std::stable_sort(folge.begin(), folge.end(), [&](size_t a, size_t b) {
        return genau[a] - double(teile[a]) > genau[b] - double(teile[b]);
    });
    // Shares 12.5 and 7.5 floor to 12 and 7, and the total of 20 leaves 1, which goes to the first
    // length (tie kept in order): 13 and 7. k % n wraps round if more than n are left.
    for (size_t k = 0; n > 0 && offen > 0; ++k, --offen)
        ++teile[folge[k % n]];
    // offen is negative when the floors exceed the rounded total; thousandths are taken back from
    // the smallest remainders first.
    for (size_t k = n; n > 0 && offen < 0; --k, ++offen)
        --teile[folge[(k - 1) % n]];
    std::vector<double> volumina(n);
    for (size_t i = 0; i < n; ++i)
        volumina[i] = double(teile[i] + RoundInt64(WieGedruckt(F * Eintrag.Laengen[i].TeileLaengeOhneVolumen / 1000, 3) * 1000)) / 1000;
    return volumina;
}

double AuftragVolumen(const TMaterialStatistik& Eintrag, double F)
{
    // Adds whole thousandths, so the entry's order volume is exactly the sum of its per-length
    // figures.
    int64_t tausendstel = 0;
    for (const double v : AuftragVolumina(Eintrag, F))
        tausendstel += RoundInt64(v * 1000);
    return double(tausendstel) / 1000;
}

TDruckZeilen StatistikZeilen(const TMaterialStatistiken& Statistik, const TMaterialSuche& Materialien,
                             const TSpaltenStellen& Stellen)
{
    TDruckZeilen zeilen;
    double materialSumme = 0;
    double teileSumme = 0;
    double restSumme = 0;
    int teile = 0;
    for (const TMaterialStatistik& e : Statistik) {
        const double f = Materialien(e.Material).Querschnitt;
        const double m = e.MaterialLaenge;
        const double t = e.TeileLaenge;
        // The material volume rounded as its cell prints it.
        const double materialVolumen = WieGedruckt(f * m / 1000, 3);
        // The order volume is the window's.
        const double teileVolumen = AuftragVolumen(e, f);
        // The difference of the two volumes as they print: rounded on its
        // own it could differ from them, and its column would not add up
        // to the difference of the totals.
        const double restVolumen = WieGedruckt(materialVolumen - teileVolumen, 3);
        const QString rest = f == 0 ? QStringLiteral("????") : FormatNumber(restVolumen, 3, true);
        // The bars cell is empty when none were counted, and waste % is empty without material or
        // pieces.
        zeilen.push_back({{AnzeigeName(Materialien, e.Material),
                           e.MaterialAnzahl == 0 ? QString() : QString::number(e.MaterialAnzahl), volumen(f, m),
                           f == 0 ? QStringLiteral("????") : FormatNumber(teileVolumen, 3, true),
                           QString::number(e.TeileAnzahl), m == 0 ? QString() : prozent(t / m * 100),
                           rest, m == 0 || t == 0 ? QString() : prozent((1 - t / m) * 100)}});
        // Columns 3, 4 and 7 of the statistics' table.
        materialSumme += Stellen.Gedruckt(materialVolumen, 3, 3);
        // Stellen adds the column lines' own rounding, so each sum adds what its column prints.
        teileSumme += Stellen.Gedruckt(teileVolumen, 3, 4);
        restSumme += Stellen.Gedruckt(restVolumen, 3, 7);
        teile += e.TeileAnzahl;
    }
    // A separator: Zellen[0] fills every column.
    zeilen.push_back({{QString(21, QLatin1Char('-'))}, true});
    // Waste % of the totals only when both sums are non-zero, which keeps the division defined.
    const bool leer = materialSumme == 0 || teileSumme == 0;
    zeilen.push_back({{QString(), QString(), FormatNumber(materialSumme, 3, true), FormatNumber(teileSumme, 3, true),
                       QString::number(teile), QString(), FormatNumber(restSumme, 3, true),
                       leer ? QString() : prozent((1 - teileSumme / materialSumme) * 100)}});
    return zeilen;
}

// ---------------------------------------------------------------------------
// Cutting plans and cut list

std::vector<TPlanDruckZeile> PlanDruckZeilen(const TOptimierungsErgebnisse& Plaene,
                                                 const std::vector<TPlanKennzahlen>& Kennzahlen,
                                                 const TMaterialSuche& Materialien, bool SchwarzWeiss)
{
    const QString crLf = QStringLiteral("\r\n");
    std::vector<TPlanDruckZeile> zeilen;
    int gruppe = 0;
    for (size_t i = 0; i < Plaene.size(); ++i) {
        const TOptimierungsErgebnis& p = Plaene[i];
        const TMaterialDaten& d = p.Daten;
        // Plans beyond Kennzahlen get zero figures.
        const TPlanKennzahlen k = i < Kennzahlen.size() ? Kennzahlen[i] : TPlanKennzahlen();
        QString name = AnzeigeName(Materialien, d.Material);
        if (d.RestID > 0)
            name = RestIDText(d.RestID) + QLatin1Char(' ') + name;
        // The second line holds the bar count and the bar length in m, e.g. 6000 mm as 6 with
        // three decimals and the metre suffix.
        const QString zeile2 = QString::number(p.Anzahl) + QStringLiteral("x ")
            + FormatNumber(d.Stangenlaenge / 1000, 3, true, kMeter);
        // The third line holds both trims added, the overlength divided by 10, and the use in %.
        const QString zeile3 = FormatNumber(d.Anschnitt1 + d.Anschnitt2, 1) + QStringLiteral(" | ")
            + FormatNumber(k.Uebermass / 10, 1) + QStringLiteral(" | ")
            + FormatNumber(k.Ausnutzung, 1, true, QStringLiteral("%"));
        // gruppe rises at each change of material between neighbouring plans, so the colours
        // alternate per run of one material; a material that comes back later may get the other
        // colour.
        if (i == 0 || d.Material != Plaene[i - 1].Daten.Material)
            ++gruppe;
        TColor farbe = 0xFFFFFF;
        if (!SchwarzWeiss)
            farbe = gruppe % 2 == 1 ? 0xF0FFF0 : 0xF0FFFF;
        zeilen.push_back({name + crLf + zeile2 + crLf + zeile3, farbe});
    }
    return zeilen;
}

QString ZuschnitteText(const TOptimierungsErgebnis& Plan)
{
    struct Eintrag {
        QString Zeile;
        QString Laenge;
        int Anzahl = 0;
    };
    std::vector<Eintrag> eintraege;
    for (const TOptimiertesTeil& teil : Plan.Teile) {
        // Remnant pieces (row 0) are labelled R. Pieces merge by label and by length formatted to
        // one decimal, so lengths that differ below that merge.
        const QString zeile = teil.Zeile != 0 ? QString::number(teil.Zeile) : QStringLiteral("R");
        const QString laenge = FormatNumber(teil.Laenge, 1, true);
        auto it = std::find_if(eintraege.begin(), eintraege.end(),
                               [&](const Eintrag& e) { return e.Zeile == zeile && e.Laenge == laenge; });
        if (it != eintraege.end())
            ++it->Anzahl;
        else
            eintraege.push_back(Eintrag{zeile, laenge, 1});
    }
    QStringList teile;
    for (const Eintrag& e : eintraege) {
        QString t = QLatin1Char('[') + e.Zeile + QLatin1Char(']');
        // A count is written only when it is not 1, as [row] count * length; entries keep the
        // order they first appear in.
        if (e.Anzahl != 1)
            t += QString::number(e.Anzahl) + QLatin1Char('*');
        teile << t + e.Laenge;
    }
    return teile.join(QStringLiteral("  "));
}

TDruckZeilen SchnittlisteZeilen(const TOptimierungsErgebnisse& Plaene, const TMaterialSuche& Materialien)
{
    // By material ignoring case, then by bar length as a number; equal
    // keys keep the order of the plans.
    QCollator collator{QLocale(QLocale::German, QLocale::Germany)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Sorts indices, so Plaene itself keeps its order.
    std::vector<size_t> folge(Plaene.size());
    std::iota(folge.begin(), folge.end(), size_t(0));
    std::stable_sort(folge.begin(), folge.end(), [&](size_t a, size_t b) {
        const TMaterialDaten& x = Plaene[a].Daten;
        const TMaterialDaten& y = Plaene[b].Daten;
        const int c = collator.compare(x.Material, y.Material);
        if (c != 0)
            return c < 0;
        // Bar lengths compare as rounded integers, so lengths within rounding count as equal and
        // keep the plans' order.
        return RoundInt64(x.Stangenlaenge) < RoundInt64(y.Stangenlaenge);
    });
    TDruckZeilen zeilen;
    for (const size_t i : folge) {
        const TOptimierungsErgebnis& p = Plaene[i];
        const TMaterialDaten& d = p.Daten;
        const QString rest = d.RestID != 0 ? QString::number(d.RestID) : QString();
        QString name = AnzeigeName(Materialien, d.Material);
        // Any non-zero RestID, negative too, gets the "R" prefix and fills the last cell.
        if (!rest.isEmpty())
            name = QLatin1Char('R') + rest + QLatin1Char(':') + name;
        zeilen.push_back({{name, QString::number(p.Anzahl) + QStringLiteral(" * ")
                                     + FormatNumber(d.Stangenlaenge / 1000, 3, true),
                           FloatToStrGeneral(d.Anschnitt1) + QStringLiteral(" _ ")
                               + FormatNumber(d.Schnittstaerke, 1, true),
                           ZuschnitteText(p), rest}});
    }
    return zeilen;
}

// ---------------------------------------------------------------------------
// Quantity list

namespace {

const QString Kg = QStringLiteral("kg");

// The rows of one material: one per bar length, the group sum on request.
void mengenZeilen(const TMaterialStatistik& e, const std::vector<TMengenBestand>& bestaende,
                  const TMengenlisteEingabe& eingabe, const TMaterialSuche& materialien, TDruckZeilen& zeilen)
{
    const TMaterialSatz& satz = materialien(e.Material);
    // Weight needs a material that is found; otherwise weights are zero.
    const double gewicht = satz.Gefunden ? satz.SpezifischesGewicht : 0.0;
    const QString anzeige = AnzeigeName(materialien, e.Material);
    double gruppenGewicht = 0;
    double gruppenMeter = 0;
    for (size_t i = 0; i < e.Laengen.size(); ++i) {
        const TMaterialStatistikLaenge& q = e.Laengen[i];
        // Stock data pair with the bar lengths by index; missing ones are empty.
        const TMengenBestand b = i < bestaende.size() ? bestaende[i] : TMengenBestand();
        QString name = anzeige;
        if (q.RestID > 0)
            name = RestIDText(q.RestID) + QLatin1Char(' ') + name;
        name += QLatin1Char(' ') + FormatNumber(q.Stangenlaenge / 1000, 2, false, kMeter);
        // Fixed-price entries print their pieces' length, the others their material length.
        const double d = e.Festpreis ? q.TeileLaenge : q.MaterialLaenge;
        const int anzahl = q.MaterialAnzahl;
        QString lager;
        QString dispo;
        // Stock and shortfall only for bars that are no remnant and only before booking. The
        // shortfall shows only when positive; e.g. 5 bars and 3 in stock give 2.
        if (q.RestID <= 0 && !eingabe.Gebucht) {
            lager = b.Bestand == 0 ? QString() : QString::number(b.Bestand);
            dispo = anzahl - b.Bestand > 0 ? QString::number(anzahl - b.Bestand) : QString();
        }
        QString gewichtText;
        if (d != 0) {
            // Length in mm times cross-section, divided by 1000, times the specific weight.
            const double w = d * satz.Querschnitt / 1000 * gewicht;
            gewichtText = FormatNumber(w, 1, true, Kg);
            gruppenGewicht += eingabe.Stellen.Gedruckt(w, 1, 7);
        }
        gruppenMeter += eingabe.Stellen.Gedruckt(d / 1000, 3, 3);
        zeilen.push_back({{name, b.Artikel, FormatNumber(d / 1000, 3, false, kMeter), QString::number(anzahl), lager,
                           dispo, gewichtText, b.Lagerort}});
    }
    // A group sum only under a material with more than one bar length.
    if (eingabe.GruppenSumme && e.Laengen.size() > 1)
        zeilen.push_back({{anzeige + QLatin1Char(' ') + QString(21, QLatin1Char('-')), QString(),
                           FormatNumber(gruppenMeter, 3, false, kMeter), QString(), QString(), QString(),
                           FormatNumber(gruppenGewicht, 1, false, Kg), QString()}});
}

} // namespace

TMengenliste MengenlisteZeilen(const TMengenlisteEingabe& Eingabe, const TMaterialSuche& Materialien)
{
    TMengenliste liste;
    double auftragVolumen = 0;
    double lagerVolumen = 0;
    for (size_t i = 0; i < Eingabe.Statistik.size(); ++i) {
        const TMaterialStatistik& e = Eingabe.Statistik[i];
        // Materials without stock data get this empty list; it is static, so the reference passed
        // stays valid.
        static const std::vector<TMengenBestand> keine;
        mengenZeilen(e, i < Eingabe.Bestaende.size() ? Eingabe.Bestaende[i] : keine, Eingabe, Materialien,
                     liste.Zeilen);
        // The volumes as the statistics print them per material.
        const double f = Materialien(e.Material).Querschnitt;
        lagerVolumen += WieGedruckt(f * e.MaterialLaenge / 1000, 3);
        auftragVolumen += AuftragVolumen(e, f);
    }
    const QString m3 = QStringLiteral("m³");
    liste.Summe = QStringLiteral("GESAMTSUMME:        Auftrag: ") + FormatNumber(auftragVolumen, 3, true, m3)
        + QStringLiteral("        Lager: ") + FormatNumber(lagerVolumen, 3, true, m3);
    return liste;
}
