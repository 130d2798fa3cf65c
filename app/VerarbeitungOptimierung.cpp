#include "app/VerarbeitungOptimierung.h"

#include "Allgemeines/DBErweiterungen.h"
#include "Allgemeines/DebugLog.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/AuftragZeile.h"
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/Laengenauswahl.h"
#include "app/OptimierungsEinstellungen.h"
#include "app/VerarbeitungBuchung.h"
#include "app/VerarbeitungPlan.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/Interaction.h"
#include "platform/SaveFile.h"
#include "platform/Win1252.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

// What loading a material gives besides the optimizer's record.
struct TMaterialStand {
    double Festpreis = 0;
    double Uebermass = 0;   // mm
};

TStangenoptimierung& optimierer()
{
    if (!Globals().Optimierer)
        Globals().Optimierer = std::make_shared<TStangenoptimierung>();
    return *Globals().Optimierer;
}

bool festpreisFrage()
{
    return !Globals().Stapelbetrieb
           && Einstellungen().SonstigesText(QStringLiteral("FestpreisAbfrage")) == QStringLiteral("J");
}

QString nichtInStammdaten(const QString& m)
{
    return QStringLiteral("Material ") + m + QStringLiteral(" nicht in den Stammdaten vorhanden!");
}

bool mitLieferant()
{
    const QString& l = Globals().GewaehlterLieferant;
    return !l.isEmpty() && l != QStringLiteral("-");
}

// eigene: the run's lengths of the material are its own stock lengths.
bool materialLaden(const QString& Material, const TLieferantenStammdaten& daten, bool eigene, TStangenoptimierung& opt,
                   TGroessenliste& liste, TMaterialStand& stand)
{
    stand.Festpreis = 0;
    opt.Daten = TMaterialDaten{};
    opt.Daten.Material = Material;
    TZTable& m = DataModule1().Material;
    if (!MaterialVorhanden(Material)) {
        if (festpreisFrage())
            return FestpreisAbfragen(Material, &stand.Festpreis);
        FehlerMelden(QStringLiteral("Material ") + Material + QStringLiteral(" ist nicht in den Stammdaten vorhanden!"));
        return false;
    }
    opt.Daten.Material = VarToStrDefault(m.FieldByName(QStringLiteral("KVHSuchbegriff")), Material);
    opt.Daten.Anschnitt1 = VarToFloatDefault(m.FieldByName(QStringLiteral("Anschnitt1")), 0) * 10;
    opt.Daten.Anschnitt2 = VarToFloatDefault(m.FieldByName(QStringLiteral("Anschnitt2")), 0) * 10;
    opt.Daten.Schnittstaerke = VarToFloatDefault(m.FieldByName(QStringLiteral("Schnittstaerke")), 0);
    opt.Daten.MindestRestlaenge = Einstellungen().MindestRestlaenge() * 1000;
    const QString gruppe = VarToStrDefault(m.FieldByName(QStringLiteral("Gruppe")), QString()).toUpper();
    Globals().KantelnModus = gruppe == QStringLiteral("KANTEL") || gruppe == QStringLiteral("KANTELN");
    stand.Uebermass = VarToFloatDefault(m.FieldByName(QStringLiteral("UebermassL")), 0) * 10;

    TGroessentabelle tabelle;
    GroessentabelleLesen(Material, tabelle);
    // The choice of the length dialog holds for own lengths too.
    LieferantenLaengenEinmischen(Material, tabelle, daten, eigene ? QString() : Globals().GewaehlterLieferant);
    const int nachbestellen = Globals().Auftrag->Opt.Nachbestellen;
    for (const TGroessentabellenEintrag& e : tabelle) {
        if (!e.Optimieren)
            continue;
        const int bestand = nachbestellen != 0 ? 999999 : e.Bestand;
        if (bestand > 0)
            StangeHinzufuegen(liste, bestand, 0, e.Laenge, 0, e.ArtikelNummer, e.Lagerort);
    }
    if (!liste.empty())
        return true;
    if (festpreisFrage())
        return FestpreisAbfragen(Material, &stand.Festpreis);
    FehlerMelden(QStringLiteral("Material ") + Material + QStringLiteral(" Kein Bestand vorhanden!"));
    return false;
}

bool materialLadenStapel(const QString& Material, const TLieferantenStammdaten& daten, TStangenoptimierung& opt,
                         TGroessenliste& liste, TMaterialStand& stand)
{
    const int i = LieferantenMaterialSuchen(Material, daten);
    if (i < 0)
        return false;
    const TLieferantenMaterial& l = daten[size_t(i)];
    opt.Daten = TMaterialDaten{};
    opt.Daten.Material = Material;
    opt.Daten.Anschnitt1 = l.Anschnitt;
    opt.Daten.Anschnitt2 = l.Anschnitt;
    opt.Daten.Schnittstaerke = l.Schnittstaerke;
    opt.Daten.MindestRestlaenge = Einstellungen().MindestRestlaenge() * 1000;
    stand.Festpreis = 0;
    stand.Uebermass = l.Uebermass;
    for (const TLieferantenLaenge& laenge : l.Laengen) {
        if (!laenge.Verwenden)
            continue;
        // A counted length is tried first and cut without trims like a
        // remnant, but it is no record of table Rest: no remnant ID.
        if (laenge.Anzahl > 0 && laenge.Anzahl < SonderAnzahl)
            liste.push_back(TGroessenlistenEintrag{laenge.Laenge * 1000, laenge.Anzahl, 0, true, 0, QString(), QString()});
        else
            StangeHinzufuegen(liste, SonderAnzahl, 0, laenge.Laenge * 1000, 0, QString(), QString());
    }
    return true;
}

} // namespace

QStringList MaterialienSammeln()
{
    QStringList liste;
    for (const TAuftragZeile& z : AuftragZeilenLesen(Globals().Auftrag->Grid())) {
        if (!z.Optimierbar())
            continue;
        if (std::none_of(liste.cbegin(), liste.cend(), [&](const QString& m) { return TextEquals(m, z.Material); }))
            liste << z.Material;
    }
    std::stable_sort(liste.begin(), liste.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return liste;
}

void AuftragUebergeben(TStangenoptimierung& opt, const QString& Material, double Uebermass)
{
    const auto uebermass = [Uebermass](const QString&) { return Uebermass; };
    for (const TAuftragZeile& z : AuftragZeilenLesen(Globals().Auftrag->Grid(), uebermass)) {
        if (!z.Optimierbar() || !TextEquals(z.Material, Material))
            continue;
        TOptimierungsAuftragsRecord rec;
        // Plans name a row by the number the user sees: the order file,
        // documents and labels all number rows in display order.
        rec.Zeile = z.Position;
        rec.Anzahl = z.Menge;
        rec.Laenge = z.SchnittLaenge();
        rec.Material = z.Material;
        opt.AuftragHinzufuegen(rec);
    }
}

void StangeHinzufuegen(TGroessenliste& liste, int Anzahl, int RestID, double Laenge, double MinAusnutzung,
                       const QString& ArtikelNummer, const QString& Lagerort)
{
    liste.push_back(TGroessenlistenEintrag{Laenge, Anzahl, RestID, RestID > 0, MinAusnutzung, ArtikelNummer, Lagerort});
}

void ResteHinzufuegen(const QString& Material, TGroessenliste& liste)
{
    TDataModule1& dm = DataModule1();
    TZTable& t = dm.Reste;
    const TSqlBedingung vorher = t.Where();
    t.SetWhere(BedingungGleich(dm.Connection, t.TableName(), {QStringLiteral("Restmaterial")}, {Material}));
    t.Open();
    const double ausnutzung = Einstellungen().RestAusnutzung();
    for (bool ok = DataSetFirst(t); ok; ok = DataSetNext(t)) {
        const int bestand = VarToIntDefault(t.FieldByName(QStringLiteral("Bestand")), 0);
        if (bestand < 1 || VarToStrDefault(t.FieldByName(QStringLiteral("Gesperrt")), QString()) == QStringLiteral("J"))
            continue;
        StangeHinzufuegen(liste, bestand, VarToIntDefault(t.FieldByName(QStringLiteral("ID")), 0),
                          VarToFloatDefault(t.FieldByName(QStringLiteral("Laenge")), 0), ausnutzung, QString(),
                          VarToStrDefault(t.FieldByName(QStringLiteral("Lagerort")), QString()));
    }
    t.SetWhere(vorher);
    t.Open();
}

void MaxLaengeSetzen(const QString& MaxMaterialLaenge, TGroessenliste& liste)
{
    const double m = StrToFloatTolerant(MaxMaterialLaenge, 0);
    if (!(m > 0))
        return;
    liste.clear();
    liste.push_back(TGroessenlistenEintrag{m * 1000, 99999, 0, true, 0, QString(), QString()});
}

bool FestpreisAbfragen(const QString& Material, double* Preis)
{
    QString text = QStringLiteral("0,00 €/m³");
    if (!platform::InputQuery(QStringLiteral("Festpreis eingeben"), QStringLiteral("Festpreis für ") + Material
                                                                         + QStringLiteral(":"), text))
        return false;
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const double preis = std::round(StrToFloatTolerant(blank >= 0 ? text.left(blank) : text, 0) * 10000) / 10000;
    TMyGridModel& g = Globals().Auftrag->Grid();
    for (int r = 1; r <= g.Rows(); ++r) {
        const int row = g.DataRowOf(r);
        if (!TextEquals(g.GetCellText(spMaterial, row), Material))
            continue;
        if (preis > 0)
            g.SetCellCurrency(spFestpreis, row, preis);
        else
            g.SetCellText(spFestpreis, row, QString());
    }
    if (Preis)
        *Preis = std::max(preis, 0.0);
    return true;
}

namespace {

// The size a plan was cut from: its remnant record, or a size of its
// length that is no remnant (remnant-like sizes are cut without trims).
TGroessenlistenEintrag* groesseDesPlans(TGroessenliste& liste, const TMaterialDaten& d)
{
    const bool ohneAnschnitt = d.Anschnitt1 == 0 && d.Anschnitt2 == 0;
    TGroessenlistenEintrag* gefunden = nullptr;
    for (TGroessenlistenEintrag& g : liste) {
        if (g.RestID != d.RestID || g.Laenge != d.Stangenlaenge || g.ArtikelNummer != d.ArtikelNummer
            || g.Lagerort != d.Lagerort)
            continue;
        if (d.RestID > 0 || g.IstRest == ohneAnschnitt)
            return &g;
        if (!gefunden)
            gefunden = &g;
    }
    return gefunden;
}

void protokollZeile(const TStangenoptimierung& opt, const QString& zeile)
{
    if (opt.Protokoll)
        opt.Protokoll->append(zeile);
}

double materialLaenge(const TGesamtErgebnis& e)
{
    double summe = 0;
    for (const TGesamtErgebnisEintrag& p : e)
        summe += p.Anzahl * p.Daten.Stangenlaenge;
    return summe;
}

QString meter(double mm)
{
    return FormatNumber(mm / 1000, 3, true) + QStringLiteral("m");
}

} // namespace

void ErgebnisUebernehmen(const TStangenoptimierung& opt, const TGesamtErgebnis& Ergebnis, TGroessenliste* Groessen)
{
    const QString& maxLaenge = Globals().Auftrag->Opt.MaxMaterialLaenge;
    double groessteSumme = 0;
    for (const TGesamtErgebnisEintrag& e : Ergebnis)
        groessteSumme = std::max(groessteSumme, e.Plan.Summe);
    Log(QStringLiteral("ERGEBNIS"));
    for (const TGesamtErgebnisEintrag& e : Ergebnis) {
        TOptimierungsErgebnis r;
        r.Anzahl = e.Anzahl;
        r.Daten = e.Daten;
        if (!maxLaenge.isEmpty())
            r.Daten.Stangenlaenge = r.Daten.Anschnitt1 + r.Daten.Anschnitt2 + groessteSumme;
        double genutzt = 0;
        QStringList indizes;
        for (int i : e.Plan.Teile) {
            const TOptimierungsAuftragsRecord& a = opt.Auftrag.at(std::size_t(i));
            r.Teile.push_back(TOptimiertesTeil{a.Zeile, 0, a.Laenge});
            genutzt += a.Laenge + r.Daten.Schnittstaerke;
            indizes << QString::number(i);
        }
        const double rest = r.Daten.Stangenlaenge - r.Daten.Anschnitt1 - r.Daten.Anschnitt2 - genutzt;
        if (rest >= r.Daten.MindestRestlaenge - LaengenToleranz && rest > LaengenToleranz)
            r.Teile.push_back(TOptimiertesTeil{0, 0, rest});
        Log(QStringLiteral("MATERIAL=") + r.Daten.Material, r.Daten.Stangenlaenge, indizes.join(QLatin1Char(' ')));
        if (Groessen)
            if (TGroessenlistenEintrag* g = groesseDesPlans(*Groessen, e.Daten))
                g->Anzahl -= e.Anzahl;
        Globals().OptimierungsErgebnisse.push_back(r);
    }
}

bool KantelnFilter(int Index, const IntegerArray& Pfad)
{
    Q_UNUSED(Index)
    const TGlobals& gl = Globals();
    return !gl.KantelnModus || int(Pfad.size()) < gl.KantelnDurchgang;
}

bool KantelnOptimieren(TStangenoptimierung& opt, const QString& Material, TGroessenliste& Groessen,
                       TGesamtErgebnis& Ergebnis)
{
    TGlobals& gl = Globals();
    double maxVerschnitt = Einstellungen().SonstigesZahl(QStringLiteral("KantelnMaxVerschnitt"), 0);
    if (maxVerschnitt == 0)
        maxVerschnitt = 999;
    opt.Filter = KantelnFilter;
    for (gl.KantelnDurchgang = 1;; ++gl.KantelnDurchgang) {
        Ergebnis.clear();
        if (gl.KantelnDurchgang > 4)
            gl.KantelnDurchgang = 999;
        const bool letzter = gl.KantelnDurchgang == 999;
        TGroessenliste kopie = Groessen;
        if (!opt.Optimieren(Material, kopie, Ergebnis)) {
            if (!letzter)
                continue;
            FehlerMelden(QStringLiteral("Material ") + Material + QStringLiteral(" konnte nicht optimiert werden:\r\n")
                         + opt.Meldung);
            ErgebnisLoeschen();
            return false;
        }
        if (letzter) {
            ErgebnisUebernehmen(opt, Ergebnis, &Groessen);
            return true;
        }
        TOptimierungsAuftrag offen = opt.Auftrag;
        for (std::size_t i = Ergebnis.size(); i-- > 0;) {
            const TGesamtErgebnisEintrag& p = Ergebnis[i];
            const double stange = p.Daten.Stangenlaenge;
            if (stange > 0 && 100 - p.Plan.Summe / stange * 100 > maxVerschnitt) {
                Ergebnis.erase(Ergebnis.begin() + std::ptrdiff_t(i));
                continue;
            }
            for (int teil : p.Plan.Teile) {
                const int zeile = opt.Auftrag.at(std::size_t(teil)).Zeile;
                const auto rec = std::find_if(offen.begin(), offen.end(),
                                              [zeile](const TOptimierungsAuftragsRecord& r) { return r.Zeile == zeile; });
                if (rec != offen.end())
                    rec->Anzahl -= p.Anzahl;
            }
        }
        ErgebnisUebernehmen(opt, Ergebnis, &Groessen);
        if (std::none_of(offen.cbegin(), offen.cend(), [](const TOptimierungsAuftragsRecord& r) { return r.Anzahl > 0; }))
            return true;
        opt.Auftrag = std::move(offen);
    }
}

void VerschnittMinimieren(TStangenoptimierung& opt, const QString& Material, const TGroessenliste& Groessen,
                          TGesamtErgebnis& Ergebnis)
{
    if (Ergebnis.size() < 2 || Groessen.size() < 2)
        return;
    const TGesamtErgebnisEintrag a = Ergebnis[Ergebnis.size() - 1];
    const TGesamtErgebnisEintrag b = Ergebnis[Ergebnis.size() - 2];
    const double l = a.Anzahl * a.Daten.Stangenlaenge + b.Anzahl * b.Daten.Stangenlaenge;
    const double u = a.Anzahl * a.Plan.Summe + b.Anzahl * b.Plan.Summe;
    if (!(l > 0) || u / l * 100 >= 85)
        return;
    protokollZeile(opt, QStringLiteral("Bisherige MaterialL\u00E4nge=") + meter(l));
    for (TOptimierungsAuftragsRecord& r : opt.Auftrag)
        r.Anzahl = 0;
    for (const TGesamtErgebnisEintrag* p : {&a, &b})
        for (int teil : p->Plan.Teile)
            opt.Auftrag.at(std::size_t(teil)).Anzahl += p->Anzahl;
    opt.LangeStangenBonus = false;

    double beste = l;
    TGesamtErgebnis bester;
    const auto tauglich = [&](const TGroessenlistenEintrag& g) {
        return g.Anzahl >= 1 && g.Laenge != b.Daten.Stangenlaenge;
    };
    const auto versuchen = [&](TGroessenliste kandidat) {
        double summe = 0;
        for (const TGroessenlistenEintrag& g : kandidat) {
            if (!tauglich(g))
                return;
            summe += g.Laenge;
        }
        if (summe > beste)
            return;
        TGesamtErgebnis e;
        if (!opt.Optimieren(Material, kandidat, e))
            return;
        const double m = materialLaenge(e);
        protokollZeile(opt, QStringLiteral("MaterialL\u00E4nge=") + meter(m));
        if (m <= beste) {
            beste = m;
            bester = std::move(e);
        }
    };
    for (std::size_t i = 0; i < Groessen.size(); ++i) {
        versuchen({Groessen[i]});
        for (std::size_t j = i + 1; j < Groessen.size(); ++j)
            versuchen({Groessen[i], Groessen[j]});
    }
    protokollZeile(opt, QString());
    if (bester.empty()) {
        protokollZeile(opt, QStringLiteral("KEIN BESSERES ERGEBNIS GEFUNDEN!"));
        return;
    }
    protokollZeile(opt, QStringLiteral("VERWENDETES ERGEBNIS:"));
    for (const TGesamtErgebnisEintrag& p : bester)
        protokollZeile(opt, QString::number(p.Anzahl) + QStringLiteral("x  ") + Material + QStringLiteral("  ")
                                + meter(p.Daten.Stangenlaenge));
    Ergebnis.erase(Ergebnis.end() - 2, Ergebnis.end());
    Ergebnis.insert(Ergebnis.end(), bester.begin(), bester.end());
}

bool Optimieren(const TOptimierenHooks& hooks)
{
    TGlobals& gl = Globals();
    if (!gl.Auftrag)
        return false;
    TAuftragDokument& dok = *gl.Auftrag;
    if (gl.AuftragsDatei.isEmpty() && !(hooks.SpeichernUnter && hooks.SpeichernUnter() && !gl.AuftragsDatei.isEmpty()))
        return false;
    const bool stapel = gl.Stapelbetrieb;
    StringArray dateien;
    if (stapel) {
        if (gl.GewaehlterLieferant.isEmpty())
            gl.GewaehlterLieferant = LieferantInline;
        dateien = {gl.MaterialdatenDatei};
    } else {
        QString lieferant;
        LieferantAuswaehlen(gl.GewaehlterLieferant, lieferant, dateien);
        if (lieferant == LieferantAbbruch)
            return false;
        gl.GewaehlterLieferant = lieferant;
    }
    const QStringList materialien = MaterialienSammeln();

    TLieferantenStammdaten daten;
    // Materials whose lengths are their own stock lengths.
    QStringList eigene;
    for (;;) {
        daten.clear();
        eigene.clear();
        const bool lieferant = mitLieferant();
        if (lieferant)
            LieferantenStammdatenLesen(gl.GewaehlterLieferant, daten, dateien);
        for (const QString& m : materialien) {
            if (lieferant && LieferantenMaterialSuchen(m, daten) >= 0)
                continue;
            if ((stapel && lieferant) || !EigeneLaengenUebernehmen(m, daten)) {
                FehlerMelden(nichtInStammdaten(m));
                return false;
            }
            eigene << m;
        }
        if (stapel) {
            // No dialog: the order's ".LEN" choice as it was saved.
            LaengenauswahlAnwenden(lieferant ? gl.GewaehlterLieferant : QString(), daten, materialien);
            break;
        }
        int antwort = 1;
        if (hooks.Laengenauswahl)
            antwort = hooks.Laengenauswahl(gl.GewaehlterLieferant, daten, materialien);
        else
            LaengenauswahlAnwenden(gl.GewaehlterLieferant, daten, materialien);
        if (antwort == 4)
            continue;
        if (antwort != 1)
            return false;
        break;
    }
    if (!stapel && hooks.OptFormAusfuehren && !hooks.OptFormAusfuehren())
        return false;
    const bool protokollGewuenscht = stapel || (hooks.ProtokollGewuenscht && hooks.ProtokollGewuenscht());
    if (dok.BestandGebucht && !BestandZurueckbuchen())
        return false;

    // A run that fails leaves the order as it was: its plans, its flags and
    // the fixed prices answered during the run.
    const TOptimierungsErgebnisse altePlaene = gl.OptimierungsErgebnisse;
    const bool altOptimiert = dok.StatusOptimiert;
    const bool altGeaendert = gl.Geaendert;
    std::vector<QString> altePreise;
    for (int r = 1; r <= dok.Grid().Rows(); ++r)
        altePreise.push_back(dok.Grid().GetCellText(spFestpreis, r));
    TStangenoptimierung& opt = optimierer();
    opt.AuftragLeeren();
    ErgebnisLoeschen();
    gl.KantelnModus = false;
    QStringList protokoll;
    opt.Protokoll = protokollGewuenscht ? &protokoll : nullptr;
    const auto abbrechen = [&]() {
        opt.Protokoll = nullptr;
        opt.ProgressBar = nullptr;
        opt.ProgressLabel = nullptr;
        ErgebnisLoeschen();
        gl.OptimierungsErgebnisse = altePlaene;
        dok.StatusOptimiert = altOptimiert;
        gl.Geaendert = altGeaendert;
        for (int r = 1; r <= dok.Grid().Rows() && r <= int(altePreise.size()); ++r)
            if (dok.Grid().GetCellText(spFestpreis, r) != altePreise[size_t(r - 1)])
                dok.Grid().SetCellText(spFestpreis, r, altePreise[size_t(r - 1)]);
        return false;
    };

    for (const QString& m : materialien) {
        TGroessenliste liste;
        TMaterialStand stand;
        const bool geladen = stapel ? materialLadenStapel(m, daten, opt, liste, stand)
                                    : materialLaden(m, daten, eigene.contains(m), opt, liste, stand);
        if (!geladen) {
            FehlerMelden(QStringLiteral("Material \"") + m + QStringLiteral("\" nicht in den Stammdaten vorhanden!"));
            return abbrechen();
        }
        if (stand.Festpreis != 0)
            continue;
        QString uebermassText;
        bool reste = dok.Opt.ResteVerwenden;
        UebermassLesen(dok.Opt, m, uebermassText, reste);
        double uebermass = stand.Uebermass;
        if (!uebermassText.isEmpty())
            uebermass = UebermassMM(uebermassText, 0);
        opt.AuftragLeeren();
        AuftragUebergeben(opt, m, uebermass);
        if (reste && !stapel)
            ResteHinzufuegen(m, liste);
        TGesamtErgebnis gesamt;
        if (!dok.Opt.MaxMaterialLaenge.isEmpty())
            MaxLaengeSetzen(dok.Opt.MaxMaterialLaenge, liste);
        opt.Akzeptieren = nullptr;
        opt.Zeitlimit = int(std::lround(Einstellungen().SonstigesZahl(QStringLiteral("Zeitbegrenzung"), 4.0)));
        if (gl.KantelnModus) {
            if (!KantelnOptimieren(opt, m, liste, gesamt))
                return abbrechen();
            continue;
        }
        if (hooks.ProgressZeigen)
            hooks.ProgressZeigen(m);
        opt.ProgressBar = hooks.ProgressBar;
        opt.ProgressLabel = hooks.ProgressLabel;
        QCoreApplication::processEvents();
        Log(QStringLiteral("MATERIAL=") + m);
        opt.AllesVerbrauchtBonus = false;
        opt.LangeStangenBonus = dok.Opt.LangeTeileBevorzugen;
        opt.LangeStangenFaktor = Einstellungen().LangeTeileFaktor();
        if (!opt.Optimieren(m, liste, gesamt)) {
            if (hooks.ProgressSchliessen)
                hooks.ProgressSchliessen();
            FehlerMelden(QStringLiteral("Material ") + m + QStringLiteral(" konnte nicht optimiert werden:\r\n")
                         + opt.Meldung);
            return abbrechen();
        }
        if (Einstellungen().VerschnittMaximiert() && gesamt.size() >= 2 && liste.size() >= 2) {
            protokoll << QString() << QStringLiteral("VERSCHNITT MINIMIEREN");
            VerschnittMinimieren(opt, m, liste, gesamt);
        }
        opt.ProgressBar = nullptr;
        opt.ProgressLabel = nullptr;
        if (hooks.ProgressSchliessen)
            hooks.ProgressSchliessen();
        ErgebnisUebernehmen(opt, gesamt);
    }

    opt.Protokoll = nullptr;
    if (protokollGewuenscht) {
        const QString datei = gl.HomeVerzeichnis + QStringLiteral("Optimierung.TXT");
        QString text;
        for (const QString& z : protokoll)
            text += z + QStringLiteral("\r\n");
        QString grund;
        if (platform::saveFileAtomically(datei, platform::toWin1252(text), &grund)) {
            if (!stapel) {
                if (hooks.DateiOeffnen)
                    hooks.DateiOeffnen(datei);
                else
                    ExecuteFile(datei);
            }
        } else {
            FehlerMelden(QStringLiteral("Datei ") + datei + QStringLiteral(" kann nicht geschrieben werden!\r\n")
                         + grund);
        }
    }
    if (!gl.OptimierungsErgebnisse.empty()) {
        dok.StatusOptimiert = true;
        gl.Geaendert = true;
        ErgebnisSortieren();
        if (hooks.SchnittplaeneAnzeigen)
            hooks.SchnittplaeneAnzeigen();
    }
    return true;
}
