#include "app/Laengenauswahl.h"

#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QChar kTrenner(u'\u00A6');

bool enthaelt(const QStringList& liste, const QString& text)
{
    return std::any_of(liste.cbegin(), liste.cend(), [&](const QString& s) { return TextEquals(s, text); });
}

double zeilenLaenge(const TMyGridModel& g, int row)
{
    return StrToFloatTolerant(g.GetCellText(laengenspalte::Laenge, row), 0);
}

void editierbarMachen(TMyGridModel& g, int row)
{
    g.SetCellReadOnly(laengenspalte::Laenge, row, TReadOnlySetting::roOff);
}

int zeileAnhaengen(TMyGridModel& g, const QString& material, double laenge, bool verwenden, bool editierbar)
{
    const int row = g.Rows() + 1;
    g.SetRows(row);
    g.SetCellText(laengenspalte::Material, row, material);
    if (laenge > 0)
        g.SetCellFloat(laengenspalte::Laenge, row, laenge);
    g.SetCellChecked(laengenspalte::Verwenden, row, verwenden);
    if (editierbar)
        editierbarMachen(g, row);
    return row;
}

void zeileAnwenden(TMyGridModel& g, const QString& zeile)
{
    const QStringList teile = zeile.split(kTrenner);
    if (teile.size() < 3)
        return;
    const QString& material = teile[0];
    const double laenge = StrToFloatTolerant(teile[1], 0);
    const bool an = teile[2] == QStringLiteral("1");
    int letzte = 0;
    for (int row = 1; row <= g.Rows(); ++row) {
        if (g.GetCellText(laengenspalte::Material, row) != material)
            continue;
        letzte = std::max(letzte, g.DisplayRowOf(row));
        if (g.GetCellText(laengenspalte::Laenge, row).isEmpty()) {
            g.SetCellFloat(laengenspalte::Laenge, row, laenge);
            g.SetCellChecked(laengenspalte::Verwenden, row, an);
            return;
        }
        if (LaengenGleich(zeilenLaenge(g, row), laenge)) {
            g.SetCellChecked(laengenspalte::Verwenden, row, an);
            return;
        }
    }
    const int row = zeileAnhaengen(g, material, laenge, an, true);
    if (letzte > 0)
        g.MoveRowToDisplay(row, letzte + 1);
}

} // namespace

bool LaengenGleich(double a, double b)
{
    return std::fabs(a - b) < StangenlaengenToleranz + 1e-9;
}

QString LaengenDateiName()
{
    QString datei = Globals().AuftragsDatei;
    if (datei.isEmpty())
        return {};
    datei = QFileInfo(datei).path() == QStringLiteral(".") && !datei.contains(QLatin1Char('/'))
                    && !datei.contains(QLatin1Char('\\'))
                ? JoinPath(PfadAufloesen(Einstellungen().Auftragspfad()), datei)
                : platform::toNativeSeparators(datei);
    const QFileInfo info(datei);
    return JoinPath(info.path(), info.completeBaseName() + QStringLiteral(".LEN"));
}

QString LaengenDateiLieferant(bool& vorhanden)
{
    vorhanden = false;
    const QString datei = LaengenDateiName();
    if (datei.isEmpty() || !QFile::exists(datei))
        return {};
    QString text;
    try {
        text = LoadFileToString(datei);
    } catch (const std::exception&) {
        return {};
    }
    if (text.isEmpty())
        return {};
    vorhanden = true;
    return text.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r'));
}

void LaengenGridEinrichten(TMyGridModel& Grid)
{
    Grid.SetRows(0);
    Grid.SetCols(3);
    Grid.Col(laengenspalte::Material).Heading = QStringLiteral("Material");
    Grid.Col(laengenspalte::Material).ReadOnly = true;
    Grid.Col(laengenspalte::Material).Width = 160;
    Grid.Col(laengenspalte::Laenge).Heading = QStringLiteral("L\u00E4nge");
    Grid.Col(laengenspalte::Laenge).MaskName = QStringLiteral("%0.2f m");
    Grid.Col(laengenspalte::Laenge).ReadOnly = true;
    Grid.Col(laengenspalte::Laenge).Width = 90;
    Grid.Col(laengenspalte::Verwenden).Heading = QStringLiteral("Verwenden");
    Grid.Col(laengenspalte::Verwenden).ControlType = TControlType::ctCheck;
    Grid.Col(laengenspalte::Verwenden).Width = 80;
}

void LaengenGridFuellen(TMyGridModel& Grid, const TLieferantenStammdaten& Daten, const QStringList& Materialien)
{
    Grid.SetRows(0);
    for (const TLieferantenMaterial& m : Daten) {
        if (!enthaelt(Materialien, m.Material))
            continue;
        for (const TLieferantenLaenge& l : m.Laengen)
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
    QStringList zeilen = Text.split(QLatin1Char('\n'));
    for (QString& z : zeilen)
        if (z.endsWith(QLatin1Char('\r')))
            z.chop(1);
    if (zeilen.isEmpty() || zeilen.first() != Lieferant)
        return;
    for (qsizetype i = 1; i < zeilen.size(); ++i)
        if (!zeilen[i].isEmpty())
            zeileAnwenden(Grid, zeilen[i]);
}

QString LaengenDateiText(const TMyGridModel& Grid, const QString& Lieferant)
{
    QString text = Lieferant + QStringLiteral("\r\n");
    for (int d = 1; d <= Grid.Rows(); ++d) {
        const int row = Grid.DataRowOf(d);
        text += Grid.GetCellText(laengenspalte::Material, row) + kTrenner
                + Grid.GetCellText(laengenspalte::Laenge, row) + kTrenner
                + (Grid.GetCellChecked(laengenspalte::Verwenden, row) ? QStringLiteral("1") : QStringLiteral("0"))
                + kTrenner + QStringLiteral("\r\n");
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
    QString material;
    for (int d = 1; d <= Grid.Rows(); ++d) {
        const int row = Grid.DataRowOf(d);
        const QString m = Grid.GetCellText(laengenspalte::Material, row);
        if (!m.isEmpty())
            material = m;
        const double laenge = zeilenLaenge(Grid, row);
        if (laenge == 0 || material.isEmpty())
            continue;
        const int i = LieferantenMaterialSuchen(material, std::as_const(Daten));
        if (i < 0)
            continue;
        const bool an = Grid.GetCellChecked(laengenspalte::Verwenden, row);
        std::vector<TLieferantenLaenge>& laengen = Daten[size_t(i)].Laengen;
        const auto l = std::find_if(laengen.begin(), laengen.end(),
                                    [&](const TLieferantenLaenge& x) { return LaengenGleich(x.Laenge, laenge); });
        if (l != laengen.end())
            l->Verwenden = an;
        else if (an)
            laengen.push_back(TLieferantenLaenge{laenge, SonderAnzahl, QStringLiteral("Sondergr\u00F6\u00DFe"), true});
    }
}

int Laengenauswahl(const QString& Lieferant, TLieferantenStammdaten& Daten, const QStringList& Materialien,
                   TMyGridModel& grid, const TLaengenDialog& Dialog)
{
    LaengenGridEinrichten(grid);
    LaengenGridFuellen(grid, Daten, Materialien);
    if (grid.Rows() == 0)
        return 1;
    const QString datei = LaengenDateiName();
    if (!datei.isEmpty() && QFile::exists(datei)) {
        try {
            LaengenDateiAnwenden(grid, LoadFileToString(datei), Lieferant);
        } catch (const std::exception&) {
            // An unreadable file is as none.
        }
    }
    const QString caption = QStringLiteral("L\u00E4ngenauswahl ")
                            + (Lieferant.isEmpty() ? QStringLiteral("Eigene Stammdaten") : Lieferant);
    const int ergebnis = Dialog ? Dialog(caption) : 1;
    if (ergebnis == 4 && !datei.isEmpty()) {
        QFile::remove(datei);
    } else if (ergebnis == 1) {
        LaengenUebernehmen(grid, Daten);
        if (!datei.isEmpty())
            SaveStringToFile(datei, LaengenDateiText(grid, Lieferant));
    }
    return ergebnis;
}
