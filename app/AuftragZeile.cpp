#include "app/AuftragZeile.h"

#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"

#include <cmath>
#include <limits>

TAuftragZeile AuftragZeileMasseLesen(const TMyGridModel& grid, int dataRow)
{
    TAuftragZeile z;
    if (dataRow < 1 || dataRow > grid.Rows() || grid.Cols() < AuftragGespeicherteSpalten)
        return z;
    z.Zeile = dataRow;
    // A whole quantity as an opened or imported row keeps it reads without
    // its text; it reads as its text would.
    const QVariant menge = grid.StoreData ? grid.CellValue(spMenge, dataRow) : QVariant();
    const qlonglong ganz = menge.toLongLong();
    if ((menge.typeId() == QMetaType::LongLong || menge.typeId() == QMetaType::Int)
        && ganz >= std::numeric_limits<int>::min() && ganz <= std::numeric_limits<int>::max()) {
        z.Menge = int(ganz);
        z.MengeZahl = double(ganz);
    } else {
        z.Menge = StrToIntTolerant(grid.GetCellText(spMenge, dataRow), 0);
        z.MengeZahl = grid.GetCellFloat(spMenge, dataRow);
    }
    z.Laenge = StrToFloatTolerant(grid.GetCellText(spLaenge, dataRow), 0);
    z.Material = grid.GetCellText(spMaterial, dataRow);
    if (grid.Cols() >= spVolumen)
        z.Volumen = grid.GetCellFloat(spVolumen, dataRow);
    return z;
}

TAuftragZeile AuftragZeileLesen(const TMyGridModel& grid, int dataRow, const TUebermassVon& uebermass)
{
    TAuftragZeile z = AuftragZeileMasseLesen(grid, dataRow);
    if (z.Zeile == 0)
        return z;
    z.Position = grid.DisplayRowOf(dataRow);
    z.Bemerkung = grid.GetCellText(spBemerkung, dataRow);
    z.Kennung = grid.GetCellText(spKennung, dataRow);
    z.Schnitt = grid.GetCellText(spSchnitt, dataRow);
    z.HatFestpreis = !grid.GetCellText(spFestpreis, dataRow).isEmpty();
    z.Festpreis = z.HatFestpreis ? grid.GetCellFloat(spFestpreis, dataRow) : 0.0;
    if (uebermass && !z.Material.isEmpty())
        z.Uebermass = uebermass(z.Material);
    return z;
}

TAuftragZeile AuftragZeileAnPosition(const TMyGridModel& grid, int position)
{
    return AuftragZeileLesen(grid, grid.DataRowOf(position));
}

std::vector<TAuftragZeile> AuftragZeilenLesen(const TMyGridModel& grid, const TUebermassVon& uebermass)
{
    std::vector<TAuftragZeile> zeilen;
    zeilen.reserve(size_t(grid.Rows()));
    for (int display = 1; display <= grid.Rows(); ++display)
        zeilen.push_back(AuftragZeileLesen(grid, grid.DataRowOf(display), uebermass));
    return zeilen;
}

bool TAuftragZeile::Optimierbar() const
{
    return !HatFestpreis && Menge > 0 && Laenge > 0 && !Material.isEmpty();
}

QString SchnittFehler(const TMyGridModel& grid, int dataRow)
{
    if (!grid.GetCellText(spFestpreis, dataRow).isEmpty())
        return QString();
    const QString mengeText = grid.GetCellText(spMenge, dataRow).trimmed();
    constexpr double keineZahl = std::numeric_limits<double>::quiet_NaN();
    const double menge = StrToFloatTolerant(mengeText, keineZahl);
    if (mengeText.isEmpty() || menge == 0)
        return QString();
    const TAuftragZeile z = AuftragZeileMasseLesen(grid, dataRow);
    if (!std::isfinite(menge))
        return QStringLiteral("Menge \"") + mengeText + QStringLiteral("\" ist keine Zahl.");
    if (const QString grund = MengeFehler(menge); !grund.isEmpty())
        return grund;
    // The run cuts the quantity as a whole number read the tolerant way.
    if (menge != std::floor(menge) || z.Menge != menge)
        return QStringLiteral("Menge \"") + mengeText + QStringLiteral("\" ist keine ganze Zahl.");
    const QString laengeText = grid.GetCellText(spLaenge, dataRow).trimmed();
    if (laengeText.isEmpty())
        return QStringLiteral("Die Länge fehlt.");
    const double laenge = StrToFloatTolerant(laengeText, keineZahl);
    if (!std::isfinite(laenge))
        return QStringLiteral("Länge \"") + laengeText + QStringLiteral("\" ist keine Zahl.");
    if (const QString grund = LaengeFehler(laenge); !grund.isEmpty())
        return grund;
    if (!(z.Laenge > 0))
        return QStringLiteral("Die Länge ist 0.");
    if (z.Material.isEmpty())
        return QStringLiteral("Das Material fehlt.");
    return QString();
}

QString MengeFehler(double menge)
{
    if (menge < 0)
        return QStringLiteral("Menge ") + FloatToStrGeneral(menge) + QStringLiteral(" ist negativ.");
    if (!(menge <= double(MaxMenge)))
        return QStringLiteral("Menge ") + FloatToStrGeneral(menge) + QStringLiteral(" ist zu groß (höchstens ")
            + QString::number(MaxMenge) + QStringLiteral(").");
    return QString();
}

QString LaengeFehler(double meter)
{
    if (meter < 0)
        return QStringLiteral("Länge ") + FloatToStrGeneral(meter) + QStringLiteral(" m ist negativ.");
    if (!(meter <= MaxLaenge))
        return QStringLiteral("Länge ") + FloatToStrGeneral(meter) + QStringLiteral(" m ist zu groß (höchstens ")
            + FloatToStrGeneral(MaxLaenge) + QStringLiteral(" m).");
    return QString();
}
