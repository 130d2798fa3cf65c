/*
 * Reads order rows out of the grid into TAuftragZeile values, and checks the text of their
 * quantity, length and fixed-price cells. AuftragZeileMasseLesen fills the figures a volume needs,
 * and AuftragZeileLesen adds the text columns, display position, fixed price and oversize on top
 * of it. AuftragZeilenLesen and AuftragZeileAnPosition turn display positions into data rows
 * before reading. MengeLesen, LaengeLesen and FestpreisLesen all go through zahlLesen, so the
 * three figures parse alike. SchnittFehler, MengeFehler and LaengeFehler turn their results into
 * the German reason shown to the user.
 */
#include "app/AuftragZeile.h"

#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"

#include <cmath>
#include <limits>

TAuftragZeile AuftragZeileMasseLesen(const TMyGridModel& grid, int dataRow)
{
    TAuftragZeile z;
    // A row outside 1..Rows(), or a grid with fewer than the seven stored columns, gives the
    // default row with Zeile 0, which callers treat as "no row".
    if (dataRow < 1 || dataRow > grid.Rows() || grid.Cols() < AuftragGespeicherteSpalten)
        return z;
    z.Zeile = dataRow;
    // A whole quantity as an opened or imported row keeps it reads without
    // its text; it reads as its text would.
    const QVariant menge = grid.StoreData ? grid.CellValue(spMenge, dataRow) : QVariant();
    const qlonglong ganz = menge.toLongLong();
    // Only an integer QVariant that fits an int takes this path; a stored 3000000000 falls to the
    // text branch instead, where it also ends as Menge 0.
    if ((menge.typeId() == QMetaType::LongLong || menge.typeId() == QMetaType::Int)
        && ganz >= std::numeric_limits<int>::min() && ganz <= std::numeric_limits<int>::max()) {
        z.Menge = int(ganz);
        z.MengeZahl = double(ganz);
    } else {
        const TMengeText m = MengeLesen(grid.GetCellText(spMenge, dataRow));
        // Menge stays 0 for a fraction such as "2,5" or a whole figure outside int, while
        // MengeZahl below still keeps the cell's float value.
        z.Menge = m.Ganz && m.Menge >= std::numeric_limits<int>::min() && m.Menge <= std::numeric_limits<int>::max()
            ? int(m.Menge)
            : 0;
        z.MengeZahl = grid.GetCellFloat(spMenge, dataRow);
    }
    z.Laenge = StrToFloatTolerant(grid.GetCellText(spLaenge, dataRow), 0);
    z.Material = grid.GetCellText(spMaterial, dataRow);
    // A grid without the eighth column leaves Volumen at 0.
    if (grid.Cols() >= spVolumen)
        z.Volumen = grid.GetCellFloat(spVolumen, dataRow);
    return z;
}

TAuftragZeile AuftragZeileLesen(const TMyGridModel& grid, int dataRow, const TUebermassVon& uebermass)
{
    TAuftragZeile z = AuftragZeileMasseLesen(grid, dataRow);
    // Zeile 0 marks an out-of-range row, which is returned without the further columns.
    if (z.Zeile == 0)
        return z;
    z.Position = grid.DisplayRowOf(dataRow);
    z.Bemerkung = grid.GetCellText(spBemerkung, dataRow);
    z.Kennung = grid.GetCellText(spKennung, dataRow);
    z.Schnitt = grid.GetCellText(spSchnitt, dataRow);
    z.HatFestpreis = !grid.GetCellText(spFestpreis, dataRow).isEmpty();
    z.Festpreis = z.HatFestpreis ? grid.GetCellFloat(spFestpreis, dataRow) : 0.0;
    // The oversize lookup runs only when one is given and the row names a material; otherwise
    // Uebermass stays 0.
    if (uebermass && !z.Material.isEmpty())
        z.Uebermass = uebermass(z.Material);
    return z;
}

TAuftragZeile AuftragZeileAnPosition(const TMyGridModel& grid, int position)
{
    // Whatever data row DataRowOf gives is range-checked by AuftragZeileMasseLesen.
    return AuftragZeileLesen(grid, grid.DataRowOf(position));
}

std::vector<TAuftragZeile> AuftragZeilenLesen(const TMyGridModel& grid, const TUebermassVon& uebermass)
{
    std::vector<TAuftragZeile> zeilen;
    zeilen.reserve(size_t(grid.Rows()));
    // Walks display positions, so the vector follows the order the user sees and not the storage
    // order.
    for (int display = 1; display <= grid.Rows(); ++display)
        zeilen.push_back(AuftragZeileLesen(grid, grid.DataRowOf(display), uebermass));
    return zeilen;
}

bool TAuftragZeile::Optimierbar() const
{
    // A quantity that read as 0, for example from "2,5", keeps the row out just as a missing
    // length or material does.
    return !HatFestpreis && Menge > 0 && Laenge > 0 && !Material.isEmpty();
}

QString SchnittFehler(const TMyGridModel& grid, int dataRow)
{
    // A row with a fixed price is not cut; one whose price is no price
    // would drop out unseen.
    if (const QString festpreis = grid.GetCellText(spFestpreis, dataRow); !festpreis.isEmpty()) {
        double preis = 0;
        return FestpreisLesen(festpreis, preis);
    }
    // Read as every place where a row enters the order reads it.
    const TMengeText menge = MengeLesen(grid.GetCellText(spMenge, dataRow));
    if (!menge.Fehler.isEmpty())
        return menge.Fehler;
    // An empty quantity reads as 0, so a row without a quantity is not cut and has no fault.
    if (menge.Menge == 0)
        return QString();
    const QString laengeText = grid.GetCellText(spLaenge, dataRow);
    // This is checked before LaengeLesen, because an empty text would read there as 0 without a
    // reason.
    if (laengeText.trimmed().isEmpty())
        return QStringLiteral("Die Länge fehlt.");
    double meter = 0;
    if (const QString grund = LaengeLesen(laengeText, meter); !grund.isEmpty())
        return grund;
    // LaengeLesen already reports negative and oversized lengths; this catches a length of 0, such
    // as "0".
    if (!(meter > 0))
        return QStringLiteral("Die Länge ist 0.");
    if (grid.GetCellText(spMaterial, dataRow).isEmpty())
        return QStringLiteral("Das Material fehlt.");
    return QString();
}

QString MengeFehler(double menge)
{
    if (menge < 0)
        return QStringLiteral("Menge ") + FloatToStrGeneral(menge) + QStringLiteral(" ist negativ.");
    // Written as !(<=) so that a NaN also fails and is reported as too large.
    if (!(menge <= double(MaxMenge)))
        return QStringLiteral("Menge ") + FloatToStrGeneral(menge) + QStringLiteral(" ist zu groß (höchstens ")
            + QString::number(MaxMenge) + QStringLiteral(").");
    return QString();
}

QString LaengeFehler(double meter)
{
    if (meter < 0)
        return QStringLiteral("Länge ") + FloatToStrGeneral(meter) + QStringLiteral(" m ist negativ.");
    // As in MengeFehler, the negated comparison also rejects a NaN.
    if (!(meter <= MaxLaenge))
        return QStringLiteral("Länge ") + FloatToStrGeneral(meter) + QStringLiteral(" m ist zu groß (höchstens ")
            + FloatToStrGeneral(MaxLaenge) + QStringLiteral(" m).");
    return QString();
}

namespace {

QString keineZahl(const QString& feld, QStringView text)
{
    return feld + QStringLiteral(" „") + text.trimmed().toString() + QStringLiteral("“ ist keine Zahl.");
}

// The number of a figure's text; false when it is none. The text of a
// plain number is read without a copy.
bool zahlLesen(QStringView text, double& x)
{
    x = 0;
    QStringView t = text.trimmed();
    // Empty text reads as 0 and counts as a number.
    if (t.isEmpty())
        return true;
    // "1.2.3", "2,5.3" or "1 200" is no figure a clerk means: refused,
    // not read as 123, 2,53 or 1.
    return GetippteZahlLesen(t, x);
}

// Plain digits, the form of a quantity in the order file and the grid.
bool ziffern(QStringView text, qlonglong& n)
{
    // At most 18 digits, so n * 10 + digit stays below the qlonglong limit: eighteen nines is
    // under 9.22e18.
    if (text.isEmpty() || text.size() > 18)
        return false;
    n = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        n = n * 10 + (c.unicode() - u'0');
    }
    return true;
}

} // namespace

TMengeText MengeLesen(QStringView text)
{
    TMengeText m;
    qlonglong n = 0;
    // Plain digits are read exactly, without a double; "1000000" gives Menge 1000000, Ganz true
    // and the "too large" reason.
    if (ziffern(text, n)) {
        m.Menge = n;
        m.Ganz = true;
        if (n > MaxMenge)
            m.Fehler = MengeFehler(double(n));
        return m;
    }
    double x = 0;
    if (!zahlLesen(text, x)) {
        m.Fehler = keineZahl(QStringLiteral("Menge"), text);
        return m;
    }
    // A fraction such as 2.5 differs from its floor of 2 and is refused.
    if (x != std::floor(x)) {
        m.Fehler = QStringLiteral("Menge ") + FloatToStrGeneral(x) + QStringLiteral(" ist keine ganze Zahl.");
        return m;
    }
    // The range reason is set before the 64-bit check, so a huge whole figure keeps its reason
    // while Ganz stays false.
    m.Fehler = MengeFehler(x);
    // A figure beyond 64 bits is too large, and held by no integer.
    if (!(std::abs(x) < 9223372036854775807.0))
        return m;
    m.Menge = qlonglong(x);
    m.Ganz = true;
    return m;
}

QString LaengeLesen(QStringView text, double& meter)
{
    meter = 0;
    double x = 0;
    if (!zahlLesen(text, x))
        return keineZahl(QStringLiteral("Länge"), text);
    meter = x;
    return LaengeFehler(x);
}

QString FestpreisLesen(QStringView text, double& preis)
{
    preis = 0;
    QStringView t = text.trimmed();
    if (t.isEmpty())
        return QString();
    // The column's missing-price text reads as MoneyMissingMarker rather than as a fault.
    if (t == u"---,-- €") {
        preis = MoneyMissingMarker;
        return QString();
    }
    // A trailing euro sign is dropped with or without a blank, so "12,50€" and "12,50 €" both read
    // as "12,50".
    if (t.endsWith(u'€'))
        t = t.chopped(1).trimmed();
    double x = 0;
    // A text that was only "€" is empty after the chop and is refused, as is a figure that is not
    // finite.
    if (t.isEmpty() || !zahlLesen(t, x) || !std::isfinite(x))
        return keineZahl(QStringLiteral("Festpreis"), text);
    // A negative price is no price: the row would be priced below nothing.
    if (x < 0)
        return QStringLiteral("Festpreis ") + FormatMoney(x) + QStringLiteral(" ist negativ.");
    preis = x;
    return QString();
}
