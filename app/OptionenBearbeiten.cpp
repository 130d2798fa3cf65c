/*
 * Supports the optimization options form: collects the materials of the order grid that are
 * neither incomplete nor at a fixed price, keeps the per-material oversize rows in the settings in
 * step with them, and fills those rows from a reader such as OptMaterialAusStammdaten. The rows
 * pass to and from a grid model through UebermassGridZeigen and UebermassGridUebernehmen, while
 * texts are formatted by a hidden one-row grid set up like the visible one. Material lookups move
 * the cursor of the shared material table, and reading its fields relies on that position. Fixed
 * prices are written into the order grid and remove the material's oversize row.
 */
#include "app/OptionenBearbeiten.h"

#include "Allgemeines/DBErweiterungen.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragZeile.h"
#include "app/DataModul.h"
#include "platform/GlobalState.h"
#include "platform/Interaction.h"

#include <cmath>

namespace {

// A one-row grid that formats texts through the oversize grid's masks.
const TMyGridModel& formatGrid()
{
    // Created on first use and freed by the registered reset; the next call then builds it again.
    static std::unique_ptr<TMyGridModel> grid;
    static const bool registered = platform::registerGlobalState(QStringLiteral("UebermassFormatGrid"), [] { grid.reset(); });
    Q_UNUSED(registered);
    if (!grid) {
        grid = std::make_unique<TMyGridModel>();
        UebermassGridEinrichten(*grid);
        grid->SetRows(1);
    }
    return *grid;
}

} // namespace

TOptMaterialDaten OptMaterialAusStammdaten(const QString& material)
{
    TOptMaterialDaten d;
    // MaterialVorhanden moves the material table onto that record, so the fields read below belong
    // to it; an unknown material returns only defaults with Vorhanden false.
    if (!MaterialVorhanden(material))
        return d;
    d.Vorhanden = true;
    d.UebermassL = VarToFloatDefault(DataModule1().Material.FieldByName(QStringLiteral("UebermassL")), 0);
    GroessentabelleLesen(material, d.Laengen);
    return d;
}

bool MaterialVorhanden(const QString& material)
{
    TZTable& m = DataModule1().Material;
    // An empty name or a closed table gives false without a lookup.
    return !material.isEmpty() && m.Active() && LocateByValues(m, {material});
}

bool MaterialNeuAnlegen(const QString& material)
{
    // Refuses an empty name and one already present, so no material is inserted twice.
    if (material.isEmpty() || MaterialVorhanden(material))
        return false;
    TZTable& m = DataModule1().Material;
    m.Insert();
    m.SetFieldByName(QStringLiteral("KVHSUCHBEGRIFF"), material);
    m.SetFieldByName(QStringLiteral("KVHMATERIAL"), QStringLiteral("KVH"));
    try {
        m.Post();
    } catch (...) {
        // The insert is cancelled so the table is not left in insert state, then the error goes on
        // to the caller.
        m.Cancel();
        throw;
    }
    return true;
}

TOptAuftragsMaterialien OptMaterialienSammeln(const TMyGridModel& auftrag)
{
    TOptAuftragsMaterialien a;
    // Display rows 1 to Rows(), mapped to data rows.
    for (int r = 1; r <= auftrag.Rows(); ++r) {
        const int row = auftrag.DataRowOf(r);
        const QString material = auftrag.GetCellText(spMaterial, row);
        // Rows without material, length or quantity, and fixed-price rows, take no part.
        if (material.isEmpty() || auftrag.GetCellText(spLaenge, row).isEmpty()
            || auftrag.GetCellText(spMenge, row).isEmpty() || !auftrag.GetCellText(spFestpreis, row).isEmpty())
            continue;
        if (IndexOfText(a.Materialien, material) < 0)
            a.Materialien.append(material);
        // The longest length of the counted rows; an unreadable length counts as 0.
        a.LaengstesTeil = std::max(a.LaengstesTeil, StrToFloatTolerant(auftrag.GetCellText(spLaenge, row), 0));
    }
    return a;
}

QString LGText(const TGroessentabelle& laengen)
{
    int n = 0;
    int m = 0;
    // Counts lengths above 0 and, of those, the ones not optimized: 5 lengths with 2 excluded give
    // "5-2", none excluded give "5".
    for (const TGroessentabellenEintrag& e : laengen) {
        if (!(e.Laenge > 0))
            continue;
        ++n;
        if (!e.Optimieren)
            ++m;
    }
    return m == 0 ? QString::number(n) : QString::number(n) + QLatin1Char('-') + QString::number(m);
}

QString UebermassText(double cm)
{
    return formatGrid().FormatFloatText(ueUebermass, 1, cm);
}

void UebermassZeileFuellen(TUebermassZeile& zeile, const TOptMaterialLesen& lesen)
{
    const TOptMaterialDaten d = lesen(zeile.Material);
    if (!d.Vorhanden)
        return;
    // A typed oversize is kept; only an empty one takes the master value, while LG is always
    // refreshed.
    if (zeile.Uebermass.isEmpty())
        zeile.Uebermass = UebermassText(d.UebermassL);
    zeile.LG = LGText(d.Laengen);
}

void UebermassGridAbgleichen(TOptEinstellungen& opt, const QStringList& materialien, const TOptMaterialLesen& lesen)
{
    QStringList offen = materialien;
    auto& zeilen = opt.UebermassGrid;
    // Backwards, so erasing keeps the indices still to be visited valid; a material is struck from
    // the open list once found, so of two rows for it the earlier one is removed.
    for (int i = int(zeilen.size()) - 1; i >= 0; --i) {
        const int k = IndexOfText(offen, zeilen[size_t(i)].Material);
        if (k < 0) {
            zeilen.erase(zeilen.begin() + i);
            continue;
        }
        UebermassZeileFuellen(zeilen[size_t(i)], lesen);
        offen.removeAt(k);
    }
    // Materials without a row are appended in the order they were collected.
    for (const QString& material : offen) {
        TUebermassZeile z;
        z.Material = material;
        UebermassZeileFuellen(z, lesen);
        zeilen.push_back(z);
    }
}

TOptAuftragsMaterialien OptFormVorbereiten(const TMyGridModel& auftrag, TOptEinstellungen& opt,
                                           const TOptMaterialLesen& lesen)
{
    TOptAuftragsMaterialien a = OptMaterialienSammeln(auftrag);
    UebermassGridAbgleichen(opt, a.Materialien, lesen);
    return a;
}

bool UebermassLesen(const TOptEinstellungen& opt, const QString& material, QString& uebermass, bool& rest)
{
    for (const TUebermassZeile& z : opt.UebermassGrid) {
        if (!TextEquals(z.Material, material))
            continue;
        uebermass = z.Uebermass;
        // "J" gives true, any other text false, and an empty Rest leaves the caller's value as it
        // was.
        if (!z.Rest.isEmpty())
            rest = z.Rest == QLatin1String("J");
        return true;
    }
    // No row for the material: the outputs are untouched.
    return false;
}

double UebermassMM(const QString& zelle, double uebermassL)
{
    // An empty cell falls back to the master value; centimetres to millimetres, e.g. 2 gives 20.
    const double cm = zelle.trimmed().isEmpty() ? uebermassL : StrToFloatTolerant(zelle, 0);
    return cm * 10;
}

void UebermassGridEinrichten(TMyGridModel& grid)
{
    grid.SetCols(4);
    const char16_t* const headings[4] = {u"Material", u"Übermaß", u"LG", u"Rest"};
    for (int c = 1; c <= 4; ++c)
        grid.Col(c).Heading = QString::fromUtf16(headings[c - 1]);
    grid.Col(ueUebermass).MaskName = UebermassMaske;
    grid.Col(ueLG).ReadOnly = true;
    grid.NotifyHeaderChanged();
}

void UebermassGridZeigen(const TOptEinstellungen& opt, TMyGridModel& grid)
{
    grid.SetRows(int(opt.UebermassGrid.size()));
    for (int r = 1; r <= grid.Rows(); ++r) {
        // Display row r shows settings row r - 1, in the settings' order.
        const TUebermassZeile& z = opt.UebermassGrid[size_t(r - 1)];
        const int row = grid.DataRowOf(r);
        grid.SetCellValue(ueMaterial, row, z.Material);
        grid.SetCellValue(ueUebermass, row, z.Uebermass);
        grid.SetCellValue(ueLG, row, z.LG);
        grid.SetCellValue(ueRest, row, z.Rest);
    }
}

void UebermassGridUebernehmen(const TMyGridModel& grid, TOptEinstellungen& opt)
{
    opt.UebermassGrid.clear();
    for (int r = 1; r <= grid.Rows(); ++r) {
        const int row = grid.DataRowOf(r);
        // The settings are rebuilt from the grid, in display order.
        opt.UebermassGrid.push_back({grid.GetCellText(ueMaterial, row), grid.GetCellText(ueUebermass, row),
                                     grid.GetCellText(ueLG, row), grid.GetCellText(ueRest, row)});
    }
}

QString UebermassUeberschrift(int spalte)
{
    return spalte >= 1 && spalte <= 4 ? formatGrid().Col(spalte).Heading : QString();
}

QString UebermassZelleFormatieren(int spalte, const QString& text)
{
    return formatGrid().FormatCellText(spalte, 1, text);
}

void UebermassSpalteSetzen(TOptEinstellungen& opt, int spalte, const QString& wert)
{
    // Formatted once and written into every row; an unknown column changes nothing.
    const QString text = UebermassZelleFormatieren(spalte, wert);
    for (TUebermassZeile& z : opt.UebermassGrid) {
        switch (spalte) {
        case ueMaterial: z.Material = text; break;
        case ueUebermass: z.Uebermass = text; break;
        case ueLG: z.LG = text; break;
        case ueRest: z.Rest = text; break;
        default: break;
        }
    }
}

bool FestpreisAusAntwort(const QString& antwort, double& preis)
{
    // Read as a typed fixed price, the unit of the question allowed: "12x"
    // or "1.2.3" is refused, not read as 12 or 123, and "1.5" is 1,5.
    QString text = antwort.trimmed();
    // One unit suffix is stripped, in any letter case.
    for (const QString& einheit : {QStringLiteral("/m³"), QStringLiteral("/m3")})
        if (text.endsWith(einheit, Qt::CaseInsensitive)) {
            text.chop(einheit.size());
            break;
        }
    double wert = 0;
    // Refused: empty text, a parse error reported by FestpreisLesen, the missing-money marker or a
    // negative value.
    if (text.trimmed().isEmpty() || !FestpreisLesen(text, wert).isEmpty() || wert == MoneyMissingMarker || wert < 0)
        return false;
    // Kept to four decimals.
    preis = RoundDecimals(wert, 4);
    return true;
}

int MaterialAlsFestpreis(TMyGridModel& auftrag, TOptEinstellungen& opt, const QString& material, double preis)
{
    // A price of 0 or an empty material changes nothing.
    if (preis == 0 || material.isEmpty())
        return 0;
    int geaendert = 0;
    for (int r = 1; r <= auftrag.Rows(); ++r) {
        const int row = auftrag.DataRowOf(r);
        if (!TextEquals(auftrag.GetCellText(spMaterial, row), material))
            continue;
        // Every row of the material gets the price, which also excludes it from
        // OptMaterialienSammeln.
        auftrag.SetCellCurrency(spFestpreis, row, preis);
        ++geaendert;
    }
    auto& zeilen = opt.UebermassGrid;
    for (auto it = zeilen.begin(); it != zeilen.end(); ++it) {
        // Only the first row of the material is removed.
        if (TextEquals(it->Material, material)) {
            zeilen.erase(it);
            break;
        }
    }
    return geaendert;
}

bool UebermassSpalteAbfragen(TOptEinstellungen& opt, int spalte)
{
    // Only the columns from Übermaß to Rest can be set for all rows at once.
    if (spalte < ueUebermass || spalte > ueRest)
        return false;
    QString wert;
    if (!opt.UebermassGrid.empty()) {
        const TUebermassZeile& z = opt.UebermassGrid.front();
        // Prefilled with the first row's value.
        wert = spalte == ueUebermass ? z.Uebermass : spalte == ueLG ? z.LG : z.Rest;
    }
    if (!platform::InputQuery(QStringLiteral("Eingabe"), UebermassUeberschrift(spalte) + QStringLiteral(" für alle Zeilen:"),
                              wert))
        return false;
    UebermassSpalteSetzen(opt, spalte, wert);
    return true;
}

bool MaterialAlsFestpreisAbfragen(TMyGridModel& auftrag, TOptEinstellungen& opt, const QString& material)
{
    if (material.isEmpty())
        return false;
    // The default answer carries the unit, which FestpreisAusAntwort strips again.
    QString antwort = QStringLiteral("0,00 €/m³");
    if (!platform::InputQuery(QStringLiteral("Festpreis eingeben"), QStringLiteral("Festpreis:"), antwort))
        return false;
    double preis = 0;
    if (!FestpreisAusAntwort(antwort, preis)) {
        platform::MessageDlg(QStringLiteral("\"%1\" ist kein gültiger Festpreis.").arg(antwort),
                             platform::MsgType::Error, {platform::mrOk});
        return false;
    }
    // An entered 0 is treated like a cancel and changes nothing.
    if (preis == 0)
        return false;
    MaterialAlsFestpreis(auftrag, opt, material, preis);
    return true;
}
