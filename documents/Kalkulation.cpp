// The price calculations: the internal calculation and the customer price
// lists "VK" and "OP".

#include "documents/Dokumente.h"

#include "Allgemeines/Lib.h"
#include "Allgemeines/MemGridUnit.h"
#include "app/AuftragDokument.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/VerarbeitungStammdaten.h"
#include "documents/MaterialStatistik.h"
#include "documents/PDF_Formulare.h"
#include "platform/GlobalState.h"
#include "report/RpGrid.h"
#include "report/RpItems.h"
#include "report/RpPage.h"

#include <map>

namespace {

// Cutting-cost modes of the order's options (three-state box).
constexpr int KostenKeine = 0;
constexpr int KostenNachSchnitten = 1;
constexpr int KostenNachZeit = 2;

const QString M = QStringLiteral("m");
const QString M3 = QStringLiteral("m³");
const QString Euro = QStringLiteral("€");
const QString Prozent = QStringLiteral("%");

// Cutting time of the running calculation in seconds.
double& schnittzeit()
{
    static double sekunden = 0;
    static const bool registered = platform::registerGlobalState(QStringLiteral("Schnittzeit"), [] { sekunden = 0; });
    Q_UNUSED(registered);
    return sekunden;
}

double geld(double x)
{
    return RoundDecimals(x, 4);
}

QString meter(double mm)
{
    return FormatNumber(mm / 1000, 1, true, M);
}

QString kubik(double v)
{
    return FormatNumber(v, 3, true, M3);
}

QString euro(double x)
{
    return FormatNumber(x, 2, true, Euro);
}

const TOptEinstellungen* optionen()
{
    const auto& auftrag = Globals().Auftrag;
    return auftrag ? &auftrag->Opt : nullptr;
}

double aufschlagPRZ()
{
    const TOptEinstellungen* opt = optionen();
    return opt ? StrToFloatTolerant(opt->AufschlagPRZ) : 0.0;
}

// Writes one row: in definition mode through the table (columns 1..12),
// otherwise straight into the design columns (1..8).
class Zeilen {
public:
    Zeilen(TPDF_Form& form, TRpGrid* grid, bool definition)
        : m_form(form), m_grid(grid), m_definition(definition),
          m_tabelle({QStringLiteral("Material"), QStringLiteral("Anzahl"), QStringLiteral("KalkulationLänge"),
                     QStringLiteral("KalkulationVolumen"), QStringLiteral("AuftragLänge"),
                     QStringLiteral("AuftragVolumen"), QStringLiteral("MaterialLaenge"),
                     QStringLiteral("MaterialVolumen"), QStringLiteral("PRZ"), QStringLiteral("FP"),
                     QStringLiteral("Einzelpreis"), QStringLiteral("GesamtPreis")})
    {
        m_tabelle.SetRows(1);
    }

    bool Definition() const { return m_definition; }
    int Letzte() const { return m_definition ? 12 : 8; }
    int Row() const { return m_row; }

    void schreiben(const std::map<int, QString>& definition, const std::map<int, QString>& direkt)
    {
        ++m_row;
        if (m_definition) {
            for (int c = 1; c <= 12; ++c) {
                const auto it = definition.find(c);
                m_tabelle.SetString(c, 1, it == definition.end() ? QString() : it->second);
            }
            m_form.ZeileAusMemGrid(m_grid, m_row, 1, m_tabelle);
        } else {
            for (const auto& [c, wert] : direkt)
                m_grid->SetCell(c, m_row, wert);
        }
    }
    // One text in every template column.
    void alleSpalten(const QString& text)
    {
        ++m_row;
        for (int c = 1; c <= m_grid->Cols(); ++c)
            m_grid->SetCell(c, m_row, text);
    }
    // The same cells in both layouts.
    void schreiben(const std::map<int, QString>& beide) { schreiben(beide, beide); }

private:
    TPDF_Form& m_form;
    TRpGrid* m_grid;
    bool m_definition;
    TMemGrid m_tabelle;
    int m_row = 0;
};

} // namespace

double Zuschnittskosten(int TeileAnzahl, const QString& Material)
{
    const TOptEinstellungen* opt = optionen();
    const int typ = opt ? opt->ZuschnittskostenTyp : KostenKeine;
    const TMaterialSatz& satz = PDF_Form().Material(Material);
    if (typ == KostenNachSchnitten) {
        double proSchnitt = satz.SchnittkostenGerade;
        if (proSchnitt == 0)
            proSchnitt = Einstellungen().Zuschnittskosten();
        if (proSchnitt == 0)
            DokumentMeldung(QStringLiteral("Keine Schnittkosten für Material ") + Material);
        return geld(TeileAnzahl * proSchnitt);
    }
    if (typ == KostenNachZeit) {
        const double stundensatz = Einstellungen().Zuschnittskosten();
        if (satz.SchnittkostenZeitGerade == 0)
            DokumentMeldung(QStringLiteral("Keine Schnittzeit für Material ") + Material);
        if (stundensatz == 0)
            DokumentMeldung(QStringLiteral("Keine Schnittkosten für Material ") + Material);
        const double t = TeileAnzahl * satz.SchnittkostenZeitGerade;
        schnittzeit() += t;
        return geld(t / 3600 * stundensatz);
    }
    return 0;
}

bool KalkulationDrucken(int Modus, const QString& Marker, const QString& Art)
{
    if (!PlaeneVorhanden())
        return false;
    TPDF_Form& form = PDF_Form();
    const bool intern = Art.isEmpty();
    TRpPage* page = nullptr;
    // The two price lists share a page design; their files are told apart.
    if (!form.SeiteVorbereiten(Modus, Marker,
                               intern ? QStringLiteral("Kalkulation") : QStringLiteral("KundenPreisliste"),
                               intern ? QStringLiteral("Kalkulation") : QStringLiteral("Kalkulation ") + Art, page,
                               intern ? QString() : QStringLiteral("KundenPreisliste_") + Art))
        return false;
    if (!intern) {
        const QString titel = form.AbschnittsWert(QStringLiteral("Titel"));
        if (!titel.isEmpty())
            static_cast<TRpText*>(page->FindControl(QStringLiteral("PreislisteTitel")))->SetText(titel);
        // Loaded as the page prints, so that a picture too large to read
        // fails the document like its other errors.
        const QString kopf = form.PreislisteKopf;
        const QString fuss = form.PreislisteFuss;
        page->OnBeforePrintPage = [kopf, fuss](TRpPage* sender, TRpCanvas*) {
            KopfbildLaden(static_cast<TRpImage*>(sender->FindControl(QStringLiteral("PreislisteKopfzeile"))), kopf);
            LadeFussbild(static_cast<TRpImage*>(sender->FindControl(QStringLiteral("PreislisteFusszeile"))), fuss);
        };
    }
    const bool aufrunden = form.AbschnittsWert(QStringLiteral("PreisAufrunden")).toUpper() == QLatin1String("J");
    form.SchriftenSkalieren(page, false);
    auto* grid = static_cast<TRpGrid*>(
        page->FindControl(intern ? QStringLiteral("KALK_Grid") : QStringLiteral("Preisliste_Grid")));
    const bool definition = form.Definitionsmodus();
    if (definition)
        form.SpaltenSetzen(grid, nullptr);

    grid->Clear();
    MaterialStatistikBerechnen();
    schnittzeit() = 0;
    int teile = 0;
    double materialLaenge = 0, materialVolumen = 0, auftragLaenge = 0, auftragVolumen = 0;
    double kalkLaenge = 0, kalkVolumen = 0, gesamtpreis = 0, kosten = 0, fpVolumen = 0, fpLaenge = 0;
    const double aufschlag = aufschlagPRZ();
    Zeilen zeilen(form, grid, definition);

    for (const TMaterialStatistik& e : MaterialStatistiken()) {
        if (e.Festpreis)
            continue;
        const TMaterialSatz& satz = form.Material(e.Material);
        const double f = satz.Querschnitt;
        QString name = e.Material;
        form.MaterialAnzeigeName(name);
        for (const TMaterialStatistikLaenge& q : e.Laengen) {
            QString text = name;
            if (q.RestID > 0)
                text = RestIDText(q.RestID) + QLatin1Char(' ') + text;
            text += QLatin1Char(' ') + FormatNumber(q.Stangenlaenge / 1000, 1, false, M);
            const double k = KalkulationsMenge(q.MaterialLaenge, q.TeileLaenge, q.RestLaenge);
            const double kv = f * k / 1000;
            const double mv = f * q.MaterialLaenge / 1000;
            const double tv = f * q.TeileLaenge / 1000;
            const double prz = q.MaterialLaenge > 0 ? k / q.MaterialLaenge * 100 : 0;
            double einzel = RoundDecimals(satz.Preis * (1 + aufschlag / 100), 2);
            if (aufrunden)
                einzel = RoundDecimals(einzel, 0, QLatin1Char('+'));
            const double preis = RoundDecimals(einzel * kv, 2);
            teile += q.TeileAnzahl;
            materialLaenge += q.MaterialLaenge;
            materialVolumen += mv;
            auftragLaenge += q.TeileLaenge;
            auftragVolumen += tv;
            kalkLaenge += k;
            kalkVolumen += kv;
            gesamtpreis += preis;
            kosten += Zuschnittskosten(q.TeileAnzahl, e.Material);
            const QString anzahl = q.MaterialAnzahl == 0 ? QString() : QString::number(q.MaterialAnzahl);
            zeilen.schreiben({{1, text}, {2, anzahl}, {3, meter(k)}, {4, kubik(kv)}, {5, meter(q.TeileLaenge)},
                              {6, kubik(tv)}, {7, meter(q.MaterialLaenge)}, {8, kubik(mv)},
                              {9, FormatNumber(prz, 1, true, Prozent)}, {11, euro(einzel)}, {12, euro(preis)}},
                             {{1, text}, {2, anzahl}, {3, meter(q.MaterialLaenge)}, {4, meter(k)}, {5, kubik(kv)},
                              {6, FormatNumber(prz, 1, true, Prozent)}, {7, euro(einzel)}, {8, euro(preis)}});
        }
    }

    bool festpreise = false;
    for (int z = 1; z <= auftragzeilen::Anzahl(); ++z)
        festpreise = festpreise || auftragzeilen::Zahl(spFestpreis, z) != 0;
    if (festpreise) {
        const QString anteil = materialLaenge == 0
            ? QString()
            : FormatNumber(auftragLaenge / materialLaenge * 100, 1, true, Prozent);
        zeilen.schreiben({{3, meter(kalkLaenge)}, {4, kubik(kalkVolumen)}, {5, meter(auftragLaenge)},
                          {6, kubik(auftragVolumen)}, {7, meter(materialLaenge)}, {8, kubik(materialVolumen)},
                          {9, anteil}},
                         {{3, meter(materialLaenge)}, {4, meter(auftragLaenge)}, {5, kubik(kalkVolumen)}, {6, anteil}});
        for (int z = 1; z <= auftragzeilen::Anzahl(); ++z) {
            const double p = auftragzeilen::Zahl(spFestpreis, z);
            if (p == 0)
                continue;
            const double n = auftragzeilen::Zahl(spMenge, z);
            const double l = auftragzeilen::Zahl(spLaenge, z);
            const QString material = auftragzeilen::Text(spMaterial, z);
            QString name = material;
            form.MaterialAnzeigeName(name);
            double laufend = 0;
            double volumen = 0;
            double preis = 0;
            if (l == 0) {
                laufend = n;
                preis = RoundDecimals(n * p, 2);
            } else {
                laufend = n * l;
                volumen = form.Material(material).Querschnitt * n * l;
                preis = RoundDecimals(volumen * p, 2);
                fpLaenge += n * l * 1000;
            }
            teile += int(RoundInt64(n));
            materialVolumen += volumen;
            auftragVolumen += volumen;
            fpVolumen += volumen;
            gesamtpreis += preis;
            const QString fp = QStringLiteral("(FP)");
            if (l == 0) {
                zeilen.schreiben({{1, name}, {10, fp}, {11, euro(p)}, {12, euro(preis)}},
                                 {{1, name}, {6, fp}, {7, euro(p)}, {8, euro(preis)}});
            } else {
                const QString lm = meter(laufend * 1000);
                const QString v = kubik(volumen);
                zeilen.schreiben({{1, name}, {2, FloatToStrGeneral(n)}, {3, lm}, {4, v}, {5, lm}, {6, v}, {7, lm},
                                  {8, v}, {10, fp}, {11, euro(p)}, {12, euro(preis)}},
                                 {{1, name}, {3, lm}, {4, lm}, {5, v}, {6, fp}, {7, euro(p)}, {8, euro(preis)}});
            }
        }
        zeilen.schreiben({{3, meter(fpLaenge)}, {4, kubik(fpVolumen)}, {5, meter(fpLaenge)}, {6, kubik(fpVolumen)},
                          {7, meter(fpLaenge)}, {8, kubik(fpVolumen)}, {10, QStringLiteral("(FP)")}},
                         {{3, meter(fpLaenge)}, {4, meter(fpLaenge)}, {5, kubik(fpVolumen)}});
    }

    materialLaenge += fpLaenge;
    kalkLaenge += fpLaenge;
    auftragLaenge += fpLaenge;
    const double v = kalkVolumen + fpVolumen;
    const QString mittel = v == 0 ? QString() : euro(geld(gesamtpreis / v));

    zeilen.alleSpalten(QString(33, QLatin1Char('-')));

    zeilen.schreiben({{1, QStringLiteral("SUMME")}, {3, meter(kalkLaenge)}, {4, kubik(v)}, {5, meter(auftragLaenge)},
                      {6, kubik(auftragVolumen)}, {7, meter(materialLaenge)}, {8, kubik(materialVolumen)},
                      {11, mittel}, {12, euro(gesamtpreis)}},
                     {{1, QStringLiteral("SUMME")}, {3, meter(materialLaenge)}, {4, meter(auftragLaenge)},
                      {5, kubik(v)}, {7, mittel}, {8, euro(gesamtpreis)}});
    if (definition) {
        int k = 0;
        for (const TFeldDefinition& f : form.Spaltenzeilen()) {
            ++k;
            if (f.Spalte == 11)
                grid->SetCellColor(k, zeilen.Row(), clYellow);
        }
    }

    if (Art != QLatin1String("OP")) {
        const int letzte = zeilen.Letzte();
        if (intern && aufschlag != 0)
            zeilen.schreiben({{1, QStringLiteral("Aufschlag ") + FloatToStrGeneral(aufschlag) + QStringLiteral(" %")}});
        if (kosten != 0) {
            gesamtpreis += kosten;
            const double t = schnittzeit();
            QString zeit;
            if (t >= 3600)
                zeit = FormatNumber(t / 3600, 1, true, QStringLiteral("Std"));
            else if (t > 0)
                zeit = FormatNumber(t / 60, 0, true, QStringLiteral("Min"));
            zeilen.schreiben({{1, QStringLiteral("Zuschnittskosten ") + QString::number(teile) + QStringLiteral(" Teile")},
                              {3, zeit},
                              {letzte, euro(kosten)}});
        }
        const double mwst = Einstellungen().MWST();
        double steuer = 0;
        if (mwst != 0) {
            steuer = RoundDecimals(mwst / 100 * gesamtpreis, 2);
            zeilen.schreiben({{1, QStringLiteral("MWSt ") + Einstellungen().Text(QStringLiteral("MWST"))},
                              {letzte, euro(steuer)}});
        }
        zeilen.schreiben({{letzte, QString(16, QLatin1Char('='))}});
        gesamtpreis += steuer;
        zeilen.schreiben({{1, QStringLiteral("Gesamtsumme")}, {letzte, euro(gesamtpreis)}});
    }
    return form.SeiteDrucken(page, Modus >= 0);
}
