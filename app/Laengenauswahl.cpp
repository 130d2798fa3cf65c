/*
 * Builds the bar-length choice grid and moves it to and from the ".LEN" text and the supplier
 * data. LaengenGridFuellen lists each offered length per material plus one editable empty row.
 * LaengenDateiAnwenden matches the saved lines to rows, and LaengenUebernehmen writes checks and
 * new lengths back into TLieferantenStammdaten. The hidden Wert column holds exact offered lengths
 * while Länge shows two decimals; LaengenZeileWert decides which of the two counts. Laengenauswahl
 * runs prepare, dialog and validation, then applies and saves or removes the file;
 * LaengenauswahlAnwenden applies the file without a dialog.
 */
#include "app/Laengenauswahl.h"

#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "app/FehlerMelden.h"
#include "platform/Interaction.h"
#include "platform/Win1252.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Separates the fields of a ".LEN" line and ends each line.
const QChar kLaengenTrenner(u'¦');

// A typed length ("7,25", "7,25 m", "7.25"); "" is none (0). False for a
// text that is no length: "1.2.3" is not read as 123 m.
bool laengeLesen(const QString& text, double& laenge)
{
    // A blank text is a valid "no length" (true, 0); only a non-blank text that fails to parse
    // gives false.
    laenge = 0;
    if (text.trimmed().isEmpty())
        return true;
    // "7 25" is no 7 m.
    if (GetippteZahlLesen(text, laenge) && std::isfinite(laenge))
        return true;
    laenge = 0;
    return false;
}

bool enthaelt(const QStringList& liste, const QString& text)
{
    return std::any_of(liste.cbegin(), liste.cend(), [&](const QString& s) { return TextEquals(s, text); });
}

// A length as the ".LEN" file holds it: two decimals, more where the value
// needs them, so two lengths that print alike stay apart.
QString laengenText(double m)
{
    // Tries 2 to 6 decimals until the printed value reads back within 1e-9. Example: 7.2534 fails
    // at "7.25" and "7.253", then gives "7,2534 m". At 6 decimals it stops whatever the value.
    for (int d = 2;; ++d) {
        const QString t = QString::number(m, 'f', d);
        if (d >= 6 || std::fabs(t.toDouble() - m) < 1e-9)
            return QString(t).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" m");
    }
}

void editierbarMachen(TMyGridModel& g, int row)
{
    // Unlocks only this row's length cell; the column itself stays read-only.
    g.SetCellReadOnly(laengenspalte::Laenge, row, TReadOnlySetting::roOff);
}

void laengeSetzen(TMyGridModel& g, int row, double laenge)
{
    // The visible cell gets the number and Wert the exact value, which LaengenZeileWert prefers.
    g.SetCellFloat(laengenspalte::Laenge, row, laenge);
    g.SetCellValue(laengenspalte::Wert, row, laenge);
}

int zeileAnhaengen(TMyGridModel& g, const QString& material, double laenge, bool verwenden, bool editierbar)
{
    // Data rows count from 1, so the new row is Rows() + 1.
    const int row = g.Rows() + 1;
    g.SetRows(row);
    g.SetCellText(laengenspalte::Material, row, material);
    // A length of 0 leaves both length cells empty: the row for a special length.
    if (laenge > 0)
        laengeSetzen(g, row, laenge);
    g.SetCellChecked(laengenspalte::Verwenden, row, verwenden);
    if (editierbar)
        editierbarMachen(g, row);
    return row;
}

// A line "material¦length¦flag¦"; the material may hold the separator
// itself, so the fields are taken from the end.
bool zeileZerlegen(QString zeile, QString& material, double& laenge, bool& an)
{
    // Example: "KVH¦12¦7,25 m¦1¦" loses its last separator. f then finds the one before "1" and l
    // the one before "7,25 m", so the material is "KVH¦12". f <= 0 refuses a line with no
    // separator or one that starts with it.
    if (zeile.endsWith(kLaengenTrenner))
        zeile.chop(1);
    const qsizetype f = zeile.lastIndexOf(kLaengenTrenner);
    if (f <= 0)
        return false;
    const qsizetype l = zeile.lastIndexOf(kLaengenTrenner, f - 1);
    if (l < 0)
        return false;
    material = platform::fromStoredText(zeile.left(l));
    laengeLesen(zeile.mid(l + 1, f - l - 1), laenge);
    // Only the exact text "1" means checked.
    an = zeile.mid(f + 1) == QStringLiteral("1");
    return true;
}

// Rows already set by an earlier line of the file are not matched again.
void zeileAnwenden(TMyGridModel& g, const QString& zeile, std::vector<bool>& gesetzt)
{
    QString material;
    double laenge = 0;
    bool an = false;
    // A length of 0 is never offered.
    if (!zeileZerlegen(zeile, material, laenge, an) || !(laenge > 0))
        return;
    // gesetzt is indexed by data row and grows with the grid.
    gesetzt.resize(size_t(g.Rows()) + 1, false);
    int letzte = 0;
    int leer = 0;
    int genau = 0;
    int nahe = 0;
    // Among rows of this material, the loop tracks: the highest display position (letzte), the
    // first empty-length row (leer), an exact value (genau, which ends the scan) and the first
    // unset row within tolerance (nahe).
    for (int row = 1; row <= g.Rows(); ++row) {
        if (g.GetCellText(laengenspalte::Material, row) != material)
            continue;
        letzte = std::max(letzte, g.DisplayRowOf(row));
        if (g.GetCellText(laengenspalte::Laenge, row).isEmpty()) {
            if (!leer)
                leer = row;
            continue;
        }
        if (gesetzt[size_t(row)])
            continue;
        const double wert = LaengenZeileWert(g, row);
        if (std::fabs(wert - laenge) < 1e-9) {
            genau = row;
            break;
        }
        if (!nahe && LaengenGleich(wert, laenge))
            nahe = row;
    }
    // By value; a line written with two decimals only takes the first
    // unset row that prints alike.
    int row = genau ? genau : nahe ? nahe : leer;
    // The material's empty special row takes the length. When no row matched at all, an editable
    // row is appended and moved just after the material's last displayed row.
    if (row == leer && row) {
        laengeSetzen(g, row, laenge);
    } else if (!row) {
        row = zeileAnhaengen(g, material, laenge, an, true);
        if (letzte > 0)
            g.MoveRowToDisplay(row, letzte + 1);
    }
    g.SetCellChecked(laengenspalte::Verwenden, row, an);
    // Resized again because an appended row may lie past the end.
    gesetzt.resize(size_t(g.Rows()) + 1, false);
    gesetzt[size_t(row)] = true;
}

} // namespace

// The extra 1e-9 keeps lengths exactly 0.005 apart equal despite rounding.
bool LaengenGleich(double a, double b)
{
    return std::fabs(a - b) < StangenlaengenToleranz + 1e-9;
}

// Wert holds a double only for rows set by laengeSetzen; any other row is read from its text.
// Example: a row set to 7.25 shows "7,25 m"; if the user types "7,3", the texts differ and 7.3 is
// returned.
double LaengenZeileWert(const TMyGridModel& Grid, int DataRow)
{
    const QVariant wert = Grid.CellValue(laengenspalte::Wert, DataRow);
    const QString text = Grid.GetCellText(laengenspalte::Laenge, DataRow);
    double laenge = 0;
    if (wert.typeId() != QMetaType::Double)
        return laengeLesen(text, laenge) ? laenge : 0;
    // An editable row keeps its value only while its text is the one set.
    if (LaengeEditierbar(Grid, DataRow)
        && text != QString::number(wert.toDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" m"))
        return laengeLesen(text, laenge) ? laenge : 0;
    return wert.toDouble();
}

QString LaengenEingabeFehler(const TMyGridModel& Grid)
{
    // Walks display order and names the display position d, the number the user sees.
    for (int d = 1; d <= Grid.Rows(); ++d) {
        const int row = Grid.DataRowOf(d);
        const QString text = Grid.GetCellText(laengenspalte::Laenge, row);
        double laenge = 0;
        if (LaengeEditierbar(Grid, row) && !laengeLesen(text, laenge))
            return QStringLiteral("Zeile %1: Länge „%2“ ist keine Zahl.").arg(d).arg(text.trimmed());
    }
    return QString();
}

void LaengenGridEinrichten(TMyGridModel& Grid)
{
    // Four columns numbered from 1; Wert is hidden.
    Grid.SetRows(0);
    Grid.SetCols(4);
    Grid.Col(laengenspalte::Material).Heading = QStringLiteral("Material");
    Grid.Col(laengenspalte::Material).ReadOnly = true;
    Grid.Col(laengenspalte::Material).Width = 160;
    Grid.Col(laengenspalte::Laenge).Heading = QStringLiteral("Länge");
    Grid.Col(laengenspalte::Laenge).MaskName = QStringLiteral("%0.2f m");
    Grid.Col(laengenspalte::Laenge).ReadOnly = true;
    Grid.Col(laengenspalte::Laenge).Width = 90;
    Grid.Col(laengenspalte::Verwenden).Heading = QStringLiteral("Verwenden");
    Grid.Col(laengenspalte::Verwenden).ControlType = TControlType::ctCheck;
    Grid.Col(laengenspalte::Verwenden).Width = 80;
    Grid.Col(laengenspalte::Wert).Visible = false;
    Grid.Col(laengenspalte::Wert).ReadOnly = true;
}

void LaengenGridFuellen(TMyGridModel& Grid, const TLieferantenStammdaten& Daten, const QStringList& Materialien)
{
    // Materials not in Materialien and lengths not above 0 are skipped.
    Grid.SetRows(0);
    for (const TLieferantenMaterial& m : Daten) {
        if (!enthaelt(Materialien, m.Material))
            continue;
        for (const TLieferantenLaenge& l : m.Laengen)
            if (l.Laenge > 0)
                zeileAnhaengen(Grid, m.Material, l.Laenge, true, false);
        zeileAnhaengen(Grid, m.Material, 0, true, true);
    }
}

bool LaengeEditierbar(const TMyGridModel& Grid, int DataRow)
{
    return Grid.CellReadOnly(laengenspalte::Laenge, DataRow) == TReadOnlySetting::roOff;
}

void LaengenDateiAnwenden(TMyGridModel& Grid, const QString& Text, const QString& Lieferant)
{
    // The first line must name this supplier. The other lines share gesetzt, so each saved line
    // claims a different row.
    const QStringList zeilen = TextZeilen(Text);
    if (zeilen.isEmpty() || platform::fromStoredText(zeilen.first()) != Lieferant)
        return;
    std::vector<bool> gesetzt;
    for (qsizetype i = 1; i < zeilen.size(); ++i)
        if (!zeilen[i].isEmpty())
            zeileAnwenden(Grid, zeilen[i], gesetzt);
}

QString LaengenDateiText(const TMyGridModel& Grid, const QString& Lieferant)
{
    // Names the code page cannot hold keep their UTF-8 bytes, marked.
    QString text = platform::toStoredText(Lieferant) + QStringLiteral("\r\n");
    // Display order. A row without a valid length writes an empty length field, which
    // zeileAnwenden later skips.
    for (int d = 1; d <= Grid.Rows(); ++d) {
        const int row = Grid.DataRowOf(d);
        const double laenge = LaengenZeileWert(Grid, row);
        text += platform::toStoredText(Grid.GetCellText(laengenspalte::Material, row)) + kLaengenTrenner
                + (laenge > 0 ? laengenText(laenge) : QString()) + kLaengenTrenner
                + (Grid.GetCellChecked(laengenspalte::Verwenden, row) ? QStringLiteral("1") : QStringLiteral("0"))
                + kLaengenTrenner + QStringLiteral("\r\n");
    }
    return text;
}

void LaengenZeileVorbereiten(TMyGridModel& Grid, int DataRow)
{
    Grid.SetCellChecked(laengenspalte::Verwenden, DataRow, true);
    editierbarMachen(Grid, DataRow);
}

void LaengenUebernehmen(const TMyGridModel& Grid, TLieferantenStammdaten& Daten)
{
    // An empty material cell takes the last non-empty one above it in display order, so an
    // inserted row belongs to the material above.
    QString material;
    for (int d = 1; d <= Grid.Rows(); ++d) {
        const int row = Grid.DataRowOf(d);
        const QString m = Grid.GetCellText(laengenspalte::Material, row);
        if (!m.isEmpty())
            material = m;
        const double laenge = LaengenZeileWert(Grid, row);
        if (!(laenge > 0) || material.isEmpty())
            continue;
        // A material absent from Daten is skipped, so its rows change nothing.
        const int i = LieferantenMaterialSuchen(material, std::as_const(Daten));
        if (i < 0)
            continue;
        const bool an = Grid.GetCellChecked(laengenspalte::Verwenden, row);
        std::vector<TLieferantenLaenge>& laengen = Daten[size_t(i)].Laengen;
        // An existing length only gets its check updated. A new length is added as a special size
        // only when checked; unchecked typed lengths are dropped.
        const auto l = std::find_if(laengen.begin(), laengen.end(),
                                    [&](const TLieferantenLaenge& x) { return std::fabs(x.Laenge - laenge) < 1e-9; });
        if (l != laengen.end())
            l->Verwenden = an;
        else if (an)
            laengen.push_back(TLieferantenLaenge{laenge, SonderAnzahl, QStringLiteral("Sondergröße"), true});
    }
}

namespace {

// The grid of the choice with the ".LEN" file applied; the file's name.
// A file that is there but cannot be read leaves its reason in *unlesbar.
QString gridVorbereiten(const QString& Lieferant, const TLieferantenStammdaten& Daten, const QStringList& Materialien,
                        TMyGridModel& grid, QString* unlesbar)
{
    LaengenGridEinrichten(grid);
    LaengenGridFuellen(grid, Daten, Materialien);
    const QString datei = LaengenDateiName();
    // The file is applied only when the grid has rows. Exceptions from loading or applying become
    // the message in *unlesbar, and the file name is returned either way.
    if (grid.Rows() > 0 && !datei.isEmpty() && QFile::exists(datei)) {
        try {
            LaengenDateiAnwenden(grid, LoadFileToString(datei), Lieferant);
        } catch (const std::exception& e) {
            *unlesbar = QString::fromUtf8(e.what())
                        + QStringLiteral("\r\nDie gespeicherte Längenauswahl des Auftrags kann nicht gelesen werden; "
                                         "die Optimierung wird nicht gestartet.");
        }
    }
    return datei;
}

} // namespace

bool LaengenauswahlAnwenden(const QString& Lieferant, TLieferantenStammdaten& Daten, const QStringList& Materialien)
{
    TMyGridModel grid;
    QString unlesbar;
    gridVorbereiten(Lieferant, Daten, Materialien, grid, &unlesbar);
    if (!unlesbar.isEmpty()) {
        // Nothing is taken into Daten when the file could not be read.
        FehlerMelden(unlesbar);
        return false;
    }
    LaengenUebernehmen(grid, Daten);
    return true;
}

int Laengenauswahl(const QString& Lieferant, TLieferantenStammdaten& Daten, const QStringList& Materialien,
                   TMyGridModel& grid, const TLaengenDialog& Dialog)
{
    QString unlesbar;
    const QString datei = gridVorbereiten(Lieferant, Daten, Materialien, grid, &unlesbar);
    if (!unlesbar.isEmpty()) {
        platform::MessageDlg(unlesbar, platform::MsgType::Error, {platform::mrOk});
        // The same result as cancel: Daten and the file stay untouched.
        return 3;
    }
    // With no rows, 1 is returned without running LaengenUebernehmen or saving the file.
    if (grid.Rows() == 0)
        return 1;
    const QString caption = QStringLiteral("Längenauswahl ")
                            + (Lieferant.isEmpty() ? QStringLiteral("Eigene Stammdaten") : Lieferant);
    // Without a dialog, the choice counts as OK.
    int ergebnis = Dialog ? Dialog(caption) : 1;
    // A typed length that is no number is said, and the choice stays open.
    for (QString fehler; Dialog && ergebnis == 1 && !(fehler = LaengenEingabeFehler(grid)).isEmpty();) {
        platform::MessageDlg(fehler, platform::MsgType::Error, {platform::mrOk});
        ergebnis = Dialog(caption);
    }
    // Reset removes the saved file and leaves Daten as the grid was filled. OK takes the grid into
    // Daten and then saves the file.
    if (ergebnis == 4 && !datei.isEmpty()) {
        QFile::remove(datei);
    } else if (ergebnis == 1) {
        LaengenUebernehmen(grid, Daten);
        if (!datei.isEmpty())
            SaveStringToFile(datei, LaengenDateiText(grid, Lieferant));
    }
    return ergebnis;
}
