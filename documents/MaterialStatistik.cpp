#include "documents/MaterialStatistik.h"

#include "Allgemeines/DebugLog.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/MemGridUnit.h"
#include "app/AuftragDokument.h"
#include "app/Globals.h"
#include "documents/Dokumente.h"
#include "documents/PDF_Formulare.h"
#include "platform/GlobalState.h"
#include "report/RpGrid.h"
#include "report/RpItems.h"
#include "report/RpPage.h"

#include <algorithm>

namespace {

const QString Strich21 = QString(21, QLatin1Char('-'));

TMaterialStatistikLaenge& materialAddieren(const QString& material, const QString& artikel, const QString& lagerort,
                                           bool festpreis, int anzahl, double laenge, int restId)
{
    TMaterialStatistiken& statistik = MaterialStatistiken();
    auto e = std::find_if(statistik.begin(), statistik.end(), [&](const TMaterialStatistik& s) {
        return s.Festpreis == festpreis && TextEquals(s.Material, material);
    });
    if (e == statistik.end()) {
        TMaterialStatistik neu;
        neu.Material = material;
        neu.Festpreis = festpreis;
        statistik.push_back(neu);
        e = statistik.end() - 1;
    }
    e->MaterialLaenge += anzahl * laenge;
    e->MaterialAnzahl += anzahl;
    auto l = std::find_if(e->Laengen.begin(), e->Laengen.end(),
                          [&](const TMaterialStatistikLaenge& x) { return x.Stangenlaenge == laenge; });
    if (l == e->Laengen.end()) {
        TMaterialStatistikLaenge neu;
        neu.Stangenlaenge = laenge;
        neu.RestID = restId;
        e->Laengen.push_back(neu);
        l = e->Laengen.end() - 1;
    }
    l->MaterialLaenge += anzahl * laenge;
    l->MaterialAnzahl += anzahl;
    l->ArtikelNummer = artikel;
    l->Lagerort = lagerort;
    return *l;
}

TMaterialStatistik& letzterEintrag(const QString& material, bool festpreis)
{
    TMaterialStatistiken& statistik = MaterialStatistiken();
    return *std::find_if(statistik.begin(), statistik.end(), [&](const TMaterialStatistik& s) {
        return s.Festpreis == festpreis && TextEquals(s.Material, material);
    });
}

void teileAddieren(TMaterialStatistik& e, TMaterialStatistikLaenge& l, bool rest, int anzahl, double laenge)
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

} // namespace

TMaterialStatistiken& MaterialStatistiken()
{
    static TMaterialStatistiken statistik;
    static const bool registered = platform::registerGlobalState(QStringLiteral("MaterialStatistiken"), [] { statistik.clear(); });
    Q_UNUSED(registered);
    return statistik;
}

void MaterialStatistikBerechnen()
{
    MaterialStatistiken().clear();
    for (const TOptimierungsErgebnis& p : Globals().OptimierungsErgebnisse) {
        const TMaterialDaten& d = p.Daten;
        TMaterialStatistikLaenge& l =
            materialAddieren(d.Material, d.ArtikelNummer, d.Lagerort, false, p.Anzahl, d.Stangenlaenge, d.RestID);
        TMaterialStatistik& e = letzterEintrag(d.Material, false);
        for (const TOptimiertesTeil& teil : p.Teile)
            teileAddieren(e, l, teil.Zeile == 0, p.Anzahl, teil.Laenge);
    }
    for (int z = 1; z <= auftragzeilen::Anzahl(); ++z) {
        if (auftragzeilen::Zahl(spFestpreis, z) == 0)
            continue;
        const int n = int(auftragzeilen::Zahl(spMenge, z));
        const double laenge = auftragzeilen::Zahl(spLaenge, z) * 1000;
        const QString material = auftragzeilen::Text(spMaterial, z);
        if (n == 0 || laenge == 0 || material.isEmpty())
            continue;
        TMaterialStatistikLaenge& l = materialAddieren(material, QString(), QString(), true, n, laenge, 0);
        teileAddieren(letzterEintrag(material, true), l, false, n, laenge);
    }
}

double KalkulationsMenge(double MaterialLaenge, double TeileLaenge, double RestLaenge)
{
    const auto& auftrag = Globals().Auftrag;
    const int art = auftrag ? auftrag->Opt.Mengenberechnung : -1;
    switch (art) {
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

bool StatistikDrucken(int Modus, const QString& Marker)
{
    if (!PlaeneVorhanden())
        return false;
    TPDF_Form& form = PDF_Form();
    TRpPage* page = nullptr;
    if (!form.SeiteVorbereiten(Modus, Marker, QStringLiteral("Statistik"), QStringLiteral("Statistik"), page))
        return false;
    form.SchriftenSkalieren(page, false);
    auto* grid = static_cast<TRpGrid*>(page->FindControl(QStringLiteral("Statistik_Grid")));
    const bool definition = form.Definitionsmodus();
    if (!definition) {
        for (int c = 7; c <= grid->Cols(); ++c)
            grid->Column(c)->Printable = false;
    } else {
        form.SpaltenSetzen(grid, nullptr);
    }

    grid->Clear();
    MaterialStatistikBerechnen();
    TMemGrid tabelle({QStringLiteral("Material"), QStringLiteral("Anzahl"), QStringLiteral("MaterialLaenge"),
                      QStringLiteral("TeileLänge"), QStringLiteral("TeileAnzahl"), QStringLiteral("Ausnutzung"),
                      QStringLiteral("L-A m³"), QStringLiteral("L-A %")});
    tabelle.SetRows(1);
    const auto zeileSchreiben = [&](int row, const QStringList& werte) {
        if (definition) {
            for (int c = 0; c < werte.size(); ++c)
                tabelle.SetString(c + 1, 1, werte[c]);
            form.ZeileAusMemGrid(grid, row, 1, tabelle);
        } else {
            for (int c = 0; c < 6; ++c)
                grid->SetCell(c + 1, row, werte.value(c));
        }
    };
    double materialSumme = 0;
    double teileSumme = 0;
    int teile = 0;
    int row = 0;
    for (const TMaterialStatistik& e : MaterialStatistiken()) {
        const double f = form.MaterialFaktor(e.Material);
        QString name = e.Material;
        form.MaterialAnzeigeName(name);
        const double m = e.MaterialLaenge;
        const double t = e.TeileLaenge;
        zeileSchreiben(++row, {name, e.MaterialAnzahl == 0 ? QString() : QString::number(e.MaterialAnzahl),
                               volumen(f, m), volumen(f, t), QString::number(e.TeileAnzahl),
                               m == 0 ? QString() : FormatNumber(t / m * 100, 1, false, QStringLiteral("%")),
                               volumen(f, m - t),
                               m == 0 || t == 0 ? QString()
                                                : FormatNumber((1 - t / m) * 100, 1, false, QStringLiteral("%"))});
        materialSumme += m / 1000 * f;
        teileSumme += t / 1000 * f;
        teile += e.TeileAnzahl;
    }
    ++row;
    for (int c = 1; c <= grid->Cols(); ++c)
        grid->SetCell(c, row, Strich21);
    zeileSchreiben(++row, {QString(), QString(), FormatNumber(materialSumme, 3, true), FormatNumber(teileSumme, 3, true),
                           QString::number(teile), QString(), FormatNumber(materialSumme - teileSumme, 3, true),
                           materialSumme == 0 || teileSumme == 0
                               ? QString()
                               : FormatNumber((1 - teileSumme / materialSumme) * 100, 1, false,
                                              QStringLiteral("%"))});
    return form.SeiteDrucken(page, Modus >= 0);
}
