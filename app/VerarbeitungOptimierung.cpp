#include "app/VerarbeitungOptimierung.h"

#include "Allgemeines/DBErweiterungen.h"
#include "Allgemeines/DebugLog.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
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

bool zeileOptimierbar(const TMyGridModel& g, int row, int& anzahl, double& laenge, QString& material)
{
    anzahl = g.GetCellText(spMenge, row).trimmed().toInt();
    laenge = StrToFloatTolerant(g.GetCellText(spLaenge, row), 0);
    material = g.GetCellText(spMaterial, row);
    return g.GetCellText(spFestpreis, row).isEmpty();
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

bool materialLaden(const QString& Material, const TOptimierenHooks& hooks, TStangenoptimierung& opt,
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
    if (mitLieferant() && hooks.LieferantenLaengenEinmischen)
        hooks.LieferantenLaengenEinmischen(Material, tabelle);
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

bool materialLadenStapel(const QString& Material, const TOptimierenHooks& hooks, TStangenoptimierung& opt,
                         TGroessenliste& liste, TMaterialStand& stand)
{
    TLieferantenMaterial l;
    if (!hooks.LieferantenMaterialSuchen || !hooks.LieferantenMaterialSuchen(Material, l))
        return false;
    opt.Daten = TMaterialDaten{};
    opt.Daten.Material = Material;
    opt.Daten.Anschnitt1 = l.Anschnitt;
    opt.Daten.Anschnitt2 = l.Anschnitt;
    opt.Daten.Schnittstaerke = l.Schnittstaerke;
    opt.Daten.MindestRestlaenge = Einstellungen().MindestRestlaenge() * 1000;
    stand.Festpreis = 0;
    stand.Uebermass = l.Uebermass;
    for (const auto& [laenge, anzahl] : l.Laengen) {
        if (anzahl > 0)
            StangeHinzufuegen(liste, anzahl, 99, laenge * 1000, 0, QString(), QString());
        else
            StangeHinzufuegen(liste, 99999, 0, laenge * 1000, 0, QString(), QString());
    }
    return true;
}

} // namespace

QStringList MaterialienSammeln()
{
    QStringList liste;
    const TMyGridModel& g = Globals().Auftrag->Grid();
    for (int r = 1; r <= g.Rows(); ++r) {
        const int row = g.DataRowOf(r);
        int anzahl = 0;
        double laenge = 0;
        QString material;
        if (!zeileOptimierbar(g, row, anzahl, laenge, material) || anzahl <= 0 || !(laenge > 0)
            || material.isEmpty())
            continue;
        if (std::none_of(liste.cbegin(), liste.cend(), [&](const QString& m) { return TextEquals(m, material); }))
            liste << material;
    }
    std::stable_sort(liste.begin(), liste.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return liste;
}

void AuftragUebergeben(TStangenoptimierung& opt, const QString& Material, double Uebermass)
{
    const TMyGridModel& g = Globals().Auftrag->Grid();
    for (int r = 1; r <= g.Rows(); ++r) {
        const int row = g.DataRowOf(r);
        TOptimierungsAuftragsRecord rec;
        double laenge = 0;
        if (!zeileOptimierbar(g, row, rec.Anzahl, laenge, rec.Material))
            continue;
        rec.Zeile = row;
        rec.Laenge = laenge * 1000;
        if (rec.Anzahl > 0 && rec.Laenge > 0 && TextEquals(rec.Material, Material)) {
            rec.Laenge += Uebermass;
            opt.AuftragHinzufuegen(rec);
        }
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

void ErgebnisUebernehmen(const TStangenoptimierung& opt, const TGesamtErgebnis& Ergebnis)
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
        if (rest >= r.Daten.MindestRestlaenge && rest > 0)
            r.Teile.push_back(TOptimiertesTeil{0, 0, rest});
        Log(QStringLiteral("MATERIAL=") + r.Daten.Material, r.Daten.Stangenlaenge, indizes.join(QLatin1Char(' ')));
        Globals().OptimierungsErgebnisse.push_back(r);
    }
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
    if (stapel) {
        if (gl.GewaehlterLieferant.isEmpty())
            gl.GewaehlterLieferant = QStringLiteral("$INLINE");
    } else {
        const QString l = hooks.LieferantAuswaehlen ? hooks.LieferantAuswaehlen(gl.GewaehlterLieferant)
                                                    : QStringLiteral("-");
        if (l == QStringLiteral("ABBRUCH"))
            return false;
        gl.GewaehlterLieferant = l;
    }
    const QStringList materialien = MaterialienSammeln();

    for (;;) {
        const bool lieferant = mitLieferant();
        for (const QString& m : materialien) {
            TLieferantenMaterial l;
            if (lieferant && hooks.LieferantenMaterialSuchen && hooks.LieferantenMaterialSuchen(m, l))
                continue;
            if (stapel && lieferant) {
                FehlerMelden(nichtInStammdaten(m));
                return false;
            }
            if (hooks.EigeneLaengenUebernehmen && !hooks.EigeneLaengenUebernehmen(m)) {
                FehlerMelden(nichtInStammdaten(m));
                return false;
            }
        }
        if (stapel)
            break;
        const int antwort = hooks.Laengenauswahl ? hooks.Laengenauswahl(gl.GewaehlterLieferant, materialien) : 1;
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

    TStangenoptimierung& opt = optimierer();
    opt.AuftragLeeren();
    ErgebnisLoeschen();
    gl.KantelnModus = false;
    QStringList protokoll;
    opt.Protokoll = protokollGewuenscht ? &protokoll : nullptr;
    const auto abbrechen = [&opt]() {
        opt.Protokoll = nullptr;
        ErgebnisLoeschen();
        return false;
    };

    for (const QString& m : materialien) {
        TGroessenliste liste;
        TMaterialStand stand;
        const bool geladen = stapel ? materialLadenStapel(m, hooks, opt, liste, stand)
                                    : materialLaden(m, hooks, opt, liste, stand);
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
        if (gl.KantelnModus && hooks.KantelnOptimieren) {
            if (!hooks.KantelnOptimieren(m, liste, gesamt))
                return abbrechen();
        } else {
            if (hooks.ProgressZeigen)
                hooks.ProgressZeigen(m);
            opt.ProgressBar = hooks.ProgressBar;
            opt.ProgressLabel = hooks.ProgressLabel;
            QCoreApplication::processEvents();
            Log(QStringLiteral("MATERIAL=") + m);
            opt.AllesVerbrauchtBonus = false;
            opt.LangeStangenBonus = dok.Opt.LangeTeileBevorzugen;
            opt.LangeStangenFaktor = Einstellungen().LangeTeileFaktor();
            const bool ok = opt.Optimieren(m, liste, gesamt);
            opt.ProgressBar = nullptr;
            opt.ProgressLabel = nullptr;
            if (!ok) {
                if (hooks.ProgressSchliessen)
                    hooks.ProgressSchliessen();
                FehlerMelden(QStringLiteral("Material ") + m + QStringLiteral(" konnte nicht optimiert werden:\r\n")
                             + opt.Meldung);
                return abbrechen();
            }
            if (Einstellungen().VerschnittMaximiert() && gesamt.size() >= 2 && liste.size() >= 2) {
                protokoll << QString() << QStringLiteral("VERSCHNITT MINIMIEREN");
                if (hooks.VerschnittMinimieren)
                    hooks.VerschnittMinimieren(m, liste, gesamt);
            }
            if (hooks.ProgressSchliessen)
                hooks.ProgressSchliessen();
        }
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
