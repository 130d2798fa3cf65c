#include "app/VerarbeitungOptimierung.h"

#include "Allgemeines/DBErweiterungen.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/AuftragZeile.h"
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/FehlerMelden.h"
#include "app/Globals.h"
#include "app/Hauptfenster.h"
#include "app/Laengenauswahl.h"
#include "app/OptionenBearbeiten.h"
#include "app/VerarbeitungBuchung.h"
#include "app/VerarbeitungPlan.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/Interaction.h"
#include "platform/SaveFile.h"
#include "platform/Win1252.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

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

// The usable sizes of the material's size table as new bars.
void groessenLesen(const QString& Material, const TLieferantenStammdaten& daten, bool eigene, TGroessenliste& liste)
{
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
}

// eigene: the run's lengths of the material are its own stock lengths.
bool materialLaden(const QString& Material, const TLieferantenStammdaten& daten, bool eigene, TMaterialLauf& lauf,
                   double& Festpreis)
{
    Festpreis = 0;
    lauf.Daten = TMaterialDaten{};
    lauf.Daten.Material = Material;
    TZTable& m = DataModule1().Material;
    if (!MaterialVorhanden(Material)) {
        if (festpreisFrage())
            return FestpreisAbfragen(Material, &Festpreis);
        FehlerMelden(QStringLiteral("Material ") + Material + QStringLiteral(" ist nicht in den Stammdaten vorhanden!"));
        return false;
    }
    lauf.Daten.Material = VarToStrDefault(m.FieldByName(QStringLiteral("KVHSuchbegriff")), Material);
    lauf.Daten.Anschnitt1 = VarToFloatDefault(m.FieldByName(QStringLiteral("Anschnitt1")), 0) * 10;
    lauf.Daten.Anschnitt2 = VarToFloatDefault(m.FieldByName(QStringLiteral("Anschnitt2")), 0) * 10;
    lauf.Daten.Schnittstaerke = VarToFloatDefault(m.FieldByName(QStringLiteral("Schnittstaerke")), 0);
    lauf.Daten.MindestRestlaenge = Einstellungen().MindestRestlaenge() * 1000;
    const QString gruppe = VarToStrDefault(m.FieldByName(QStringLiteral("Gruppe")), QString()).toUpper();
    lauf.Kanteln = gruppe == QStringLiteral("KANTEL") || gruppe == QStringLiteral("KANTELN");
    lauf.Uebermass = VarToFloatDefault(m.FieldByName(QStringLiteral("UebermassL")), 0) * 10;
    groessenLesen(Material, daten, eigene, lauf.Groessen);
    if (!lauf.Groessen.empty())
        return true;
    if (festpreisFrage())
        return FestpreisAbfragen(Material, &Festpreis);
    FehlerMelden(QStringLiteral("Material ") + Material + QStringLiteral(" Kein Bestand vorhanden!"));
    return false;
}

bool materialLadenStapel(const QString& Material, const TLieferantenStammdaten& daten, TMaterialLauf& lauf)
{
    const int i = LieferantenMaterialSuchen(Material, daten);
    if (i < 0)
        return false;
    const TLieferantenMaterial& l = daten[size_t(i)];
    lauf.Daten = TMaterialDaten{};
    lauf.Daten.Material = Material;
    lauf.Daten.Anschnitt1 = l.Anschnitt;
    lauf.Daten.Anschnitt2 = l.Anschnitt;
    lauf.Daten.Schnittstaerke = l.Schnittstaerke;
    lauf.Daten.MindestRestlaenge = Einstellungen().MindestRestlaenge() * 1000;
    lauf.Uebermass = l.Uebermass;
    for (const TLieferantenLaenge& laenge : l.Laengen) {
        if (!laenge.Verwenden)
            continue;
        // A counted length is tried first and cut without trims like a
        // remnant, but it is no record of table Rest: no remnant ID.
        if (laenge.Anzahl > 0 && laenge.Anzahl < SonderAnzahl)
            lauf.Groessen.push_back(
                TGroessenlistenEintrag{laenge.Laenge * 1000, laenge.Anzahl, 0, true, 0, QString(), QString()});
        else
            StangeHinzufuegen(lauf.Groessen, SonderAnzahl, 0, laenge.Laenge * 1000, 0, QString(), QString());
    }
    return true;
}

// One material of the list into the input: loaded, its oversize, remnants
// and the maximum length; left out when it was given a fixed price. False,
// reported, when it cannot be loaded.
bool materialSammeln(const QString& Material, const TLieferantenStammdaten& daten, bool eigene,
                     std::vector<TMaterialLauf>& liste)
{
    const TAuftragDokument& dok = *Globals().Auftrag;
    const bool stapel = Globals().Stapelbetrieb;
    TMaterialLauf lauf;
    lauf.Material = Material;
    double festpreis = 0;
    if (!(stapel ? materialLadenStapel(Material, daten, lauf) : materialLaden(Material, daten, eigene, lauf, festpreis))) {
        FehlerMelden(QStringLiteral("Material \"") + Material + QStringLiteral("\" nicht in den Stammdaten vorhanden!"));
        return false;
    }
    if (festpreis != 0)
        return true;
    QString uebermassText;
    bool reste = dok.Opt.ResteVerwenden;
    UebermassLesen(dok.Opt, Material, uebermassText, reste);
    if (!uebermassText.isEmpty())
        lauf.Uebermass = UebermassMM(uebermassText, 0);
    if (reste && !stapel)
        ResteHinzufuegen(Material, lauf.Groessen);
    if (!dok.Opt.MaxMaterialLaenge.isEmpty())
        MaxLaengeSetzen(dok.Opt.MaxMaterialLaenge, lauf.Groessen);
    liste.push_back(std::move(lauf));
    return true;
}

// The optimizable rows of a material, lengths plus oversize.
TOptimierungsAuftrag materialTeile(const std::vector<TAuftragZeile>& zeilen, const TMaterialLauf& lauf)
{
    TOptimierungsAuftrag teile;
    for (TAuftragZeile z : zeilen) {
        if (!z.Optimierbar() || !TextEquals(z.Material, lauf.Material))
            continue;
        z.Uebermass = lauf.Uebermass;
        // Plans name a row by the number the user sees: the order file,
        // documents and labels all number rows in display order.
        teile.push_back(TOptimierungsAuftragsRecord{z.Position, z.Menge, z.SchnittLaenge(), z.Material});
    }
    return teile;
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

bool EingabeSammeln(const QStringList& materialien, const TLieferantenStammdaten& daten, const QStringList& eigene,
                    TOptimierungsEingabe& eingabe)
{
    eingabe = TOptimierungsEingabe{};
    for (const QString& m : materialien)
        if (!materialSammeln(m, daten, eigene.contains(m), eingabe.Materialien))
            return false;
    // Read once, after every fixed price asked for is in the rows.
    const std::vector<TAuftragZeile> zeilen = AuftragZeilenLesen(Globals().Auftrag->Grid());
    for (TMaterialLauf& lauf : eingabe.Materialien)
        lauf.Teile = materialTeile(zeilen, lauf);
    eingabe.Zeitlimit = int(std::lround(Einstellungen().SonstigesZahl(QStringLiteral("Zeitbegrenzung"), 4.0)));
    eingabe.LangeStangenBonus = Globals().Auftrag->Opt.LangeTeileBevorzugen;
    eingabe.LangeStangenFaktor = Einstellungen().LangeTeileFaktor();
    eingabe.VerschnittMinimieren = Einstellungen().VerschnittMaximiert();
    eingabe.MaxMaterialLaenge = Globals().Auftrag->Opt.MaxMaterialLaenge;
    // Read only for squared timber: a value that is no number is said then.
    if (std::any_of(eingabe.Materialien.cbegin(), eingabe.Materialien.cend(),
                    [](const TMaterialLauf& lauf) { return lauf.Kanteln; }))
        eingabe.KantelnMaxVerschnitt = Einstellungen().SonstigesZahl(QStringLiteral("KantelnMaxVerschnitt"), 0);
    return true;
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
        // Locked as the record page shows it: "J" or "Y" in any case.
        if (bestand < 1 || JNToBool(VarToStrDefault(t.FieldByName(QStringLiteral("Gesperrt")), QString()).trimmed()))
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
    // A text that is no price ("12x") stops the run as a cancel does; it
    // used to be read as 0, and "1.5" as 15.
    double preis = 0;
    if (!FestpreisAusAntwort(text, preis)) {
        platform::MessageDlg(QStringLiteral("\"%1\" ist kein gültiger Festpreis.").arg(text), platform::MsgType::Error,
                             {platform::mrOk});
        return false;
    }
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

// What the steps before a run decided.
struct TLaufQuellen {
    QStringList Materialien;
    TLieferantenStammdaten Daten;
    QStringList Eigene;         // materials whose lengths are their own stock lengths
    bool Protokoll = false;
};

// The supplier of the run and its files; false when the choice is cancelled.
bool lieferantWaehlen(StringArray& dateien)
{
    TGlobals& gl = Globals();
    if (gl.Stapelbetrieb) {
        if (gl.GewaehlterLieferant.isEmpty())
            gl.GewaehlterLieferant = LieferantInline;
        dateien = {gl.MaterialdatenDatei};
        return true;
    }
    QString lieferant;
    LieferantAuswaehlen(gl.GewaehlterLieferant, lieferant, dateien);
    if (lieferant == LieferantAbbruch)
        return false;
    gl.GewaehlterLieferant = lieferant;
    return true;
}

// The supplier's lengths of the materials, their own lengths where the
// supplier has none; false, reported, for a material without either.
bool laengenLesen(const StringArray& dateien, TLaufQuellen& q)
{
    const TGlobals& gl = Globals();
    q.Daten.clear();
    q.Eigene.clear();
    const bool lieferant = mitLieferant();
    // A supplier file with a figure no bar can have stops the run.
    if (lieferant && !LieferantenStammdatenLesen(gl.GewaehlterLieferant, q.Daten, dateien))
        return false;
    for (const QString& m : q.Materialien) {
        if (lieferant && LieferantenMaterialSuchen(m, q.Daten) >= 0)
            continue;
        if ((gl.Stapelbetrieb && lieferant) || !EigeneLaengenUebernehmen(m, q.Daten)) {
            FehlerMelden(nichtInStammdaten(m));
            return false;
        }
        q.Eigene << m;
    }
    return true;
}

// The lengths and the length dialog, again while it asks for it; false
// when the run stops.
bool laengenWaehlen(const TOptimierenHooks& hooks, const StringArray& dateien, TLaufQuellen& q)
{
    const TGlobals& gl = Globals();
    for (;;) {
        if (!laengenLesen(dateien, q))
            return false;
        // No dialog: the order's ".LEN" choice as it was saved.
        if (gl.Stapelbetrieb)
            return LaengenauswahlAnwenden(mitLieferant() ? gl.GewaehlterLieferant : QString(), q.Daten, q.Materialien);
        if (!hooks.Laengenauswahl)
            return LaengenauswahlAnwenden(gl.GewaehlterLieferant, q.Daten, q.Materialien);
        const int antwort = hooks.Laengenauswahl(gl.GewaehlterLieferant, q.Daten, q.Materialien);
        if (antwort != 4)
            return antwort == 1;
    }
}

// Rows the run cannot cut are named, and the run does not start: leaving
// them out would give plans short of pieces that look complete.
bool zeilenPruefen()
{
    constexpr int genannt = 10;
    const TMyGridModel& g = Globals().Auftrag->Grid();
    QStringList zeilen;
    int anzahl = 0;
    for (int position = 1; position <= g.Rows(); ++position) {
        const QString grund = SchnittFehler(g, g.DataRowOf(position));
        if (grund.isEmpty())
            continue;
        if (++anzahl <= genannt)
            zeilen << QStringLiteral("Zeile ") + QString::number(position) + QStringLiteral(": ") + grund;
    }
    if (anzahl == 0)
        return true;
    if (anzahl > genannt)
        zeilen << QStringLiteral("und %1 weitere Zeilen").arg(anzahl - genannt);
    FehlerMelden(QStringLiteral("Der Auftrag wird nicht optimiert. Diese Zeilen können nicht geschnitten werden:")
                 + kCrLf + zeilen.join(kCrLf));
    return false;
}

// The steps before a run: the rows, file name, supplier, lengths, settings,
// protocol and the reversal of a posting; false when one of them stops the run.
bool laufVorbereiten(const TOptimierenHooks& hooks, TLaufQuellen& q)
{
    TGlobals& gl = Globals();
    if (!zeilenPruefen())
        return false;
    // A posting that can never be reversed stops the run before any dialog.
    if (GebuchtOhneLagerbestandMelden(*gl.Auftrag))
        return false;
    if (gl.AuftragsDatei.isEmpty() && !(hooks.SpeichernUnter && hooks.SpeichernUnter() && !gl.AuftragsDatei.isEmpty()))
        return false;
    StringArray dateien;
    if (!lieferantWaehlen(dateien))
        return false;
    q.Materialien = MaterialienSammeln();
    if (!laengenWaehlen(hooks, dateien, q))
        return false;
    const bool stapel = gl.Stapelbetrieb;
    if (!stapel && hooks.OptFormAusfuehren && !hooks.OptFormAusfuehren())
        return false;
    q.Protokoll = stapel || (hooks.ProtokollGewuenscht && hooks.ProtokollGewuenscht());
    return !gl.Auftrag->BestandGebucht || BestandZurueckbuchen();
}

// ".\Optimierung.TXT" in the home folder, opened in a window run.
void protokollSchreiben(const QStringList& protokoll, const TOptimierenHooks& hooks)
{
    const QString datei = Globals().HomeVerzeichnis + QStringLiteral("Optimierung.TXT");
    QString text;
    for (const QString& z : protokoll)
        text += z + QStringLiteral("\r\n");
    QString grund;
    // Every run of every user of the home folder writes it.
    if (!platform::saveSharedFileAtomically(datei, platform::toWin1252Log(text), &grund)) {
        FehlerMelden(QStringLiteral("Datei ") + datei + QStringLiteral(" kann nicht geschrieben werden!\r\n") + grund);
        return;
    }
    if (Globals().Stapelbetrieb)
        return;
    if (hooks.DateiOeffnen)
        hooks.DateiOeffnen(datei);
    else
        ExecuteFile(datei);
}

} // namespace

bool Optimieren(const TOptimierenHooks& hooks)
{
    TGlobals& gl = Globals();
    if (!gl.Auftrag)
        return false;
    TAuftragDokument& dok = *gl.Auftrag;
    TLaufQuellen quellen;
    if (!laufVorbereiten(hooks, quellen))
        return false;

    // A run that stops leaves the order as it was: its plans, its flags and
    // the fixed prices answered during the run.
    const TAuftragsStand stand(dok);
    TStangenoptimierung& opt = optimierer();
    opt.AuftragLeeren();
    ErgebnisLoeschen();
    QStringList protokoll;
    opt.Protokoll = quellen.Protokoll ? &protokoll : nullptr;
    TOptimierungsEingabe eingabe;
    std::optional<TOptimierungsErgebnisse> plaene;
    if (EingabeSammeln(quellen.Materialien, quellen.Daten, quellen.Eigene, eingabe))
        plaene = PlaeneBerechnen(opt, eingabe, hooks);
    opt.Protokoll = nullptr;
    if (!plaene) {
        stand.Zurueckholen(dok);
        return false;
    }
    gl.OptimierungsErgebnisse = std::move(*plaene);
    if (quellen.Protokoll)
        protokollSchreiben(protokoll, hooks);
    if (!gl.OptimierungsErgebnisse.empty()) {
        dok.StatusOptimiert = true;
        gl.Geaendert = true;
        ErgebnisSortieren();
        if (hooks.SchnittplaeneAnzeigen)
            hooks.SchnittplaeneAnzeigen();
    }
    return true;
}
