#include "app/VerarbeitungBuchung.h"

#include "Allgemeines/Lib.h"
#include "Allgemeines/ZDataset.h"
#include "app/AuftragDokument.h"
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/FehlerMelden.h"
#include "app/Globals.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/GlobalState.h"
#include "platform/Interaction.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString kLaengenTabelle = QStringLiteral("Laengen");
const QString kRestTabelle = QStringLiteral("Rest");
// Tries of a new remnant ID that other workstations keep taking first.
constexpr int MaxRestIDVersuche = 100;

// Lengths whose stock was 0 before a reversal added bars back; present
// only while a reversal runs.
std::unique_ptr<QStringList>& pruefliste()
{
    static std::unique_ptr<QStringList> liste;
    static const bool registered = platform::registerGlobalState(QStringLiteral("BuchungPruefliste"), [] { liste.reset(); });
    Q_UNUSED(registered);
    return liste;
}

// Notes of a posting that runs: shown after its transaction, so that no
// dialog waits while the stock is locked; present only while it runs.
std::unique_ptr<QStringList>& hinweise()
{
    static std::unique_ptr<QStringList> liste;
    static const bool registered = platform::registerGlobalState(QStringLiteral("BuchungHinweise"), [] { liste.reset(); });
    Q_UNUSED(registered);
    return liste;
}

void hinweis(const QString& text)
{
    if (hinweise())
        hinweise()->append(text);
    else
        platform::ShowMessage(text);
}

bool ohneLagerbestand()
{
    return Einstellungen().Nachbestellen() == 2;
}

TZConnection& verbindung()
{
    return DataModule1().Connection;
}

QString feldSql(const QString& table, const QString& name)
{
    TZConnection& c = verbindung();
    return c.QuoteIdent(c.FeldName(table, name));
}

bool hatFeld(const QString& table, const QString& name)
{
    for (const QString& n : verbindung().FeldNamen(table))
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TSqlBedingung laengenBedingung(const QString& Material, double Laenge)
{
    return BedingungGleich(verbindung(), kLaengenTabelle, {QStringLiteral("KVHSuchbegriff"), QStringLiteral("Laenge")},
                           {Material, Laenge / 1000});
}

TSqlBedingung restBedingung(int ID)
{
    return BedingungGleich(verbindung(), kRestTabelle, {QStringLiteral("ID")}, {ID});
}

void gebuchtSetzen(TAuftragDokument& auftrag, bool gebucht)
{
    auftrag.BestandGebucht = gebucht;
    if (auftrag.OnBestandGebucht)
        auftrag.OnBestandGebucht(gebucht);
}

bool bestaetigt(const QString& frage)
{
    return platform::MessageDlg(frage, platform::MsgType::Confirmation, {platform::mrOk, platform::mrCancel})
        == platform::mrOk;
}

void resteAktualisieren()
{
    TZTable& reste = DataModule1().Reste;
    try {
        if (reste.Active())
            reste.Refresh();
    } catch (const EDatabaseError&) {
        // The view shows the new remnants when it is opened next.
    }
}

// Takes the bars of every plan (Richtung 1) or puts them back (-1).
void plaeneVerbuchen(int Richtung)
{
    for (TOptimierungsErgebnis& plan : Globals().OptimierungsErgebnisse) {
        if (plan.Daten.RestID > 0)
            RestVerbuchen(plan.Daten, Richtung * plan.Anzahl);
        else
            MaterialVerbuchen(plan.Daten.Material, Richtung * plan.Anzahl, plan.Daten.Stangenlaenge);
    }
}

// Runs the stock changes as one transaction; when it committed, sets the
// posted flag, lets vorDemSpeichern act and saves the order. A transaction
// that the server gave up for another one (a deadlock) or that lost its
// connection runs again (InTransaktion). A database error undoes every
// change of the stock and of the plans (remnant IDs, article numbers) and
// is shown.
bool buchen(TAuftragDokument& auftrag, bool gebucht, const QString& fehler, const std::function<void()>& schritte,
            const std::function<void()>& vorDemSpeichern = {})
{
    const TOptimierungsErgebnisse plaene = Globals().OptimierungsErgebnisse;
    const auto zuruecksetzen = [&] {
        Globals().OptimierungsErgebnisse = plaene;
        hinweise() = std::make_unique<QStringList>();
        if (pruefliste())
            pruefliste()->clear();
    };
    // Only a transaction of its own can be run again.
    const bool eigeneTransaktion = !verbindung().InTransaction();
    hinweise() = std::make_unique<QStringList>();
    try {
        InTransaktion(verbindung(), schritte, zuruecksetzen);
    } catch (const EDatabaseError& e) {
        zuruecksetzen();
        hinweise().reset();
        resteAktualisieren();
        const bool konflikt = e.Art() == TDbFehlerArt::Konflikt && eigeneTransaktion;
        const QString grund = konflikt
            ? QStringLiteral("Eine andere Buchung hat zur selben Zeit denselben Bestand geändert.")
            : e.Message();
        // A commit whose connection broke may have been kept.
        QString text = fehler + kCrLf + grund + kCrLf
            + (e.Art() == TDbFehlerArt::Ungewiss ? QStringLiteral("Bitte den Lagerbestand prüfen.")
                                                 : QStringLiteral("Der Lagerbestand wurde nicht verändert."));
        if (konflikt)
            text += kCrLf + QStringLiteral("Bitte noch einmal versuchen.");
        platform::MessageDlg(text, platform::MsgType::Error, {platform::mrOk});
        return false;
    } catch (...) {
        zuruecksetzen();
        hinweise().reset();
        throw;
    }
    const QStringList texte = hinweise() ? *hinweise() : QStringList();
    hinweise().reset();
    for (const QString& text : texte)
        platform::ShowMessage(text);
    resteAktualisieren();
    gebuchtSetzen(auftrag, gebucht);
    auftrag.BuchungFestgeschrieben();
    if (vorDemSpeichern)
        vorDemSpeichern();
    Globals().Geaendert = true;
    auftrag.AuftragSpeichern(Globals().AuftragsDatei);
    return true;
}

} // namespace

void LaengenBestandSetzen(const QString& Material, double NeuerBestand, double Laenge)
{
    TSqlBedingung b = laengenBedingung(Material, Laenge);
    QVariantList werte{NeuerBestand < 0 ? 0.0 : NeuerBestand};
    werte += b.Werte;
    verbindung().Ausfuehren(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3")
                                .arg(verbindung().QuoteIdent(kLaengenTabelle), feldSql(kLaengenTabelle, QStringLiteral("Bestand")), b.Text),
                            werte);
}

void MaterialVerbuchen(const QString& Material, int Anzahl, double Laenge)
{
    if (ohneLagerbestand())
        return;
    TZConnection& c = verbindung();
    const QString fehler = QStringLiteral("Fehler beim Verbuchen von ") + Material + kCrLf;
    const TSqlBedingung material =
        BedingungGleich(c, QStringLiteral("KVHBSH"), {QStringLiteral("KVHSUCHBEGRIFF")}, {Material});
    QSqlQuery q = c.Ausfuehren(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                                   .arg(c.QuoteIdent(QStringLiteral("KVHBSH")), material.Text),
                               material.Werte);
    const bool vorhanden = q.next() && q.value(0).toInt() > 0;
    // An unfinished read keeps SQLite's shared lock, and the write
    // transaction below could then not wait for another workstation.
    q.finish();
    if (!vorhanden) {
        hinweis(fehler + QStringLiteral("Material nicht gefunden"));
        return;
    }

    TGroessentabelle tabelle;
    GroessentabelleLesen(Material, tabelle);
    const TGroessentabellenEintrag* eintrag = nullptr;
    for (const TGroessentabellenEintrag& e : tabelle)
        if (std::fabs(e.Laenge - Laenge) < 0.0001) {
            eintrag = &e;
            break;
        }
    if (!eintrag) {
        hinweis(fehler + QStringLiteral("Länge ") + FloatToStrGeneral(Laenge / 1000)
                + QStringLiteral(" nicht gefunden"));
        return;
    }

    const double stangenlaenge = eintrag->Laenge;
    InTransaktion(c, [&] {
        // Touching the record first locks it until the commit, so the
        // stock read next cannot change underneath.
        const TSqlBedingung b = laengenBedingung(Material, stangenlaenge);
        const QString tabelleSql = c.QuoteIdent(kLaengenTabelle);
        const QString bestandSql = feldSql(kLaengenTabelle, QStringLiteral("Bestand"));
        c.Ausfuehren(QStringLiteral("UPDATE %1 SET %2 = %2 WHERE %3").arg(tabelleSql, bestandSql, b.Text), b.Werte);
        QSqlQuery r = c.Ausfuehren(QStringLiteral("SELECT %2 FROM %1 WHERE %3").arg(tabelleSql, bestandSql, b.Text),
                                   b.Werte);
        // Renamed or deleted by another workstation while this one waited
        // for it: said as a length that is not there.
        if (!r.next()) {
            hinweis(fehler + QStringLiteral("Länge ") + FloatToStrGeneral(Laenge / 1000)
                    + QStringLiteral(" nicht gefunden"));
            return;
        }
        const int bestand = VarToIntDefault(r.value(0), 0);
        r.finish();
        if (bestand == 0 && pruefliste())
            pruefliste()->append(Material + QStringLiteral("  ") + FloatToStrGeneral(Laenge / 1000)
                                 + QStringLiteral("m"));
        LaengenBestandSetzen(Material, double(bestand) - Anzahl, stangenlaenge);
    });
}

void RestVerbuchen(TMaterialDaten& Daten, int Anzahl)
{
    TZConnection& c = verbindung();
    const TSqlBedingung b = restBedingung(Daten.RestID);
    const QString tabelleSql = c.QuoteIdent(kRestTabelle);
    const QString bestandSql = feldSql(kRestTabelle, QStringLiteral("Bestand"));
    QVariantList werte{Anzahl};
    werte += b.Werte;
    // Relative, so that a concurrent posting of the same remnant counts too.
    const bool gefunden = InTransaktion(c, [&] {
        QSqlQuery q = c.Ausfuehren(QStringLiteral("UPDATE %1 SET %2 = COALESCE(%2, 0) - ? WHERE %3")
                                       .arg(tabelleSql, bestandSql, b.Text),
                                   werte);
        return q.numRowsAffected() > 0;
    });
    if (!gefunden) {
        hinweis(QStringLiteral("Fehler beim Verbuchen von Rest ") + RestIDText(Daten.RestID) + kCrLf
                + QStringLiteral("Rest nicht gefunden"));
        return;
    }
    // A failed statement would end a PostgreSQL transaction: asked only
    // of a table that has the field.
    if (!hatFeld(kRestTabelle, QStringLiteral("ArtikelNummer")))
        return;
    try {
        QSqlQuery q = c.Ausfuehren(QStringLiteral("SELECT %2 FROM %1 WHERE %3")
                                       .arg(tabelleSql, feldSql(kRestTabelle, QStringLiteral("ArtikelNummer")), b.Text),
                                   b.Werte);
        if (q.next())
            Daten.ArtikelNummer = VarToStrDefault(q.value(0));
    } catch (const EDatabaseError&) {
        // A table without article numbers keeps the plan's.
    }
}

int NeueRestID()
{
    TZConnection& c = verbindung();
    QSqlQuery q = c.Ausfuehren(QStringLiteral("SELECT MAX(%2) FROM %1")
                                   .arg(c.QuoteIdent(kRestTabelle), feldSql(kRestTabelle, QStringLiteral("ID"))));
    const int id = (q.next() ? VarToIntDefault(q.value(0), 0) : 0) + 1;
    StammdatenEinstellungen().Trace(QStringLiteral("RESTID=") + QString::number(id));
    return id;
}

QString RestArtikelNummer(const QString& Material, double Stangenlaenge)
{
    TZConnection& c = verbindung();
    if (!hatFeld(kLaengenTabelle, QStringLiteral("ArtikelNummer")))
        return QString();
    try {
        const TSqlBedingung b = laengenBedingung(Material, Stangenlaenge);
        QSqlQuery q = c.Ausfuehren(QStringLiteral("SELECT %2 FROM %1 WHERE %3")
                                       .arg(c.QuoteIdent(kLaengenTabelle), feldSql(kLaengenTabelle, QStringLiteral("ArtikelNummer")),
                                            b.Text),
                                   b.Werte);
        if (q.next())
            return VarToStrDefault(q.value(0));
    } catch (const EDatabaseError&) {
    }
    return QString();
}

namespace {

// The storage place of a new remnant when the settings ask for it.
QString lagerortAbfragen(int Anzahl, const QString& Material, double Laenge)
{
    QString lagerort;
    if (Einstellungen().LagerortAbfragen()) {
        QString eingabe;
        const QString prompt = QStringLiteral("Lagerort für ") + QString::number(Anzahl) + QStringLiteral("x ")
            + Material + QStringLiteral("  ") + FormatNumber(Laenge / 1000, 3, false, QStringLiteral("m"));
        if (platform::InputQuery(QStringLiteral("Lagerort eingeben"), prompt, eingabe))
            lagerort = eingabe;
    }
    return lagerort;
}

int restMitLagerortAnlegen(int Anzahl, const QString& Material, const QString& ArtikelNummer, double Stangenlaenge,
                           double Laenge, const QString& Ursprungsdatei, const QString& lagerort)
{
    QStringList felder{QStringLiteral("ID"), QStringLiteral("Restmaterial"), QStringLiteral("Laenge"),
                       QStringLiteral("Bestand"), QStringLiteral("Usprung"), QStringLiteral("Lagerort")};
    QVariantList werte{0, Material, Laenge, Anzahl, Ursprungsdatei, lagerort};
    if (hatFeld(kRestTabelle, QStringLiteral("ArtikelNummer"))) {
        felder << QStringLiteral("ArtikelNummer");
        werte << (ArtikelNummer.isEmpty() ? RestArtikelNummer(Material, Stangenlaenge) : ArtikelNummer);
    }
    return InTransaktion(verbindung(), [&] { return RestMitNeuerIDEinfuegen(felder, werte); });
}

} // namespace

int RestAnlegen(int Anzahl, const QString& Material, const QString& ArtikelNummer, double Stangenlaenge,
                double Laenge, const QString& Ursprungsdatei)
{
    return restMitLagerortAnlegen(Anzahl, Material, ArtikelNummer, Stangenlaenge, Laenge, Ursprungsdatei,
                                  lagerortAbfragen(Anzahl, Material, Laenge));
}

int RestMitNeuerIDEinfuegen(const QStringList& Felder, QVariantList Werte)
{
    QStringList spalten, marken;
    for (const QString& f : Felder) {
        spalten << feldSql(kRestTabelle, f);
        marken << QStringLiteral("?");
    }
    TZConnection& c = verbindung();
    const QString tabelleSql = c.QuoteIdent(kRestTabelle);
    const QString einfuegen = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(tabelleSql, spalten.join(QLatin1Char(',')), marken.join(QLatin1Char(',')));
    // Another workstation may store the same next ID meanwhile (its
    // record is not yet visible when the highest ID is read): the key
    // conflict undoes only this insert, and the ID is read again.
    for (int versuch = 1;; ++versuch) {
        const int neu = NeueRestID();
        Werte[0] = neu;
        c.Ausfuehren(QStringLiteral("SAVEPOINT rest_id"));
        try {
            c.Ausfuehren(einfuegen, Werte);
            c.Ausfuehren(QStringLiteral("RELEASE SAVEPOINT rest_id"));
            return neu;
        } catch (const EDatabaseError&) {
            c.Ausfuehren(QStringLiteral("ROLLBACK TO SAVEPOINT rest_id"));
            const TSqlBedingung b = restBedingung(neu);
            QSqlQuery q = c.Ausfuehren(
                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(tabelleSql, b.Text), b.Werte);
            const bool vergeben = q.next() && q.value(0).toInt() > 0;
            if (!vergeben || versuch >= MaxRestIDVersuche)
                throw;
        }
    }
}

void RestLoeschen()
{
    TZConnection& c = verbindung();
    const QString ursprung = ExtractFileName(Globals().AuftragsDatei);
    // The IDs the posting gave the new remnants are in the plans. A record
    // is deleted only while it still is that remnant: an ID used again
    // since, maybe by an order of the same name in another folder, names
    // another one.
    for (const TOptimierungsErgebnis& plan : Globals().OptimierungsErgebnisse)
        for (const TOptimiertesTeil& teil : plan.Teile) {
            if (teil.Zeile != 0 || teil.RestID <= 0)
                continue;
            const TSqlBedingung b = BedingungGleich(
                c, kRestTabelle,
                {QStringLiteral("ID"), QStringLiteral("Usprung"), QStringLiteral("Restmaterial"), QStringLiteral("Laenge")},
                {teil.RestID, ursprung, plan.Daten.Material, teil.Laenge});
            c.Ausfuehren(QStringLiteral("DELETE FROM %1 WHERE %2").arg(c.QuoteIdent(kRestTabelle), b.Text), b.Werte);
        }
}

bool GebuchtOhneLagerbestandMelden(const TAuftragDokument& auftrag)
{
    if (!auftrag.BestandGebucht || !ohneLagerbestand())
        return false;
    FehlerMelden(QStringLiteral(
        "Der Bestand dieses Auftrags ist gebucht, die Einstellungen führen aber keinen Lagerbestand "
        "(\"Ohne Lagerbestand\"): die Buchung kann nicht zurückgebucht werden, und der Auftrag lässt sich "
        "weder ändern noch neu optimieren. Mit \"Speichern unter\" wird er als neuer, nicht gebuchter Auftrag "
        "gespeichert."));
    return true;
}

bool BestandVerbuchen()
{
    TGlobals& g = Globals();
    if (!g.Auftrag)
        return false;
    TAuftragDokument& auftrag = *g.Auftrag;
    // A posting that does not happen leaves the flag as it is: an order
    // posted before stays posted, its stock is.
    if (ohneLagerbestand())
        return false;
    if (g.OptimierungsErgebnisse.empty()) {
        platform::ShowMessage(QStringLiteral("Vor dem Verbuchen muss der Auftrag optimiert werden."));
        return false;
    }
    if (g.AuftragsDatei.isEmpty()) {
        platform::ShowMessage(QStringLiteral("Vor dem Verbuchen muss der Auftrag gespeichert werden."));
        return false;
    }
    if (!bestaetigt(QStringLiteral("Soll der Lagerbestand verbucht werden")))
        return false;

    // Asked before the transaction: no question waits while stock is locked.
    QStringList lagerorte;
    for (const TOptimierungsErgebnis& plan : g.OptimierungsErgebnisse)
        for (const TOptimiertesTeil& teil : plan.Teile)
            if (teil.Zeile == 0)
                lagerorte << lagerortAbfragen(plan.Anzahl, plan.Daten.Material, teil.Laenge);

    return buchen(auftrag, true, QStringLiteral("Fehler beim Verbuchen:"), [&] {
        plaeneVerbuchen(1);
        const QString ursprung = ExtractFileName(g.AuftragsDatei);
        qsizetype n = 0;
        for (TOptimierungsErgebnis& plan : g.OptimierungsErgebnisse)
            for (TOptimiertesTeil& teil : plan.Teile)
                if (teil.Zeile == 0)
                    teil.RestID = restMitLagerortAnlegen(plan.Anzahl, plan.Daten.Material, plan.Daten.ArtikelNummer,
                                                         plan.Daten.Stangenlaenge, teil.Laenge, ursprung,
                                                         lagerorte.at(n++));
    });
}

bool BestandZurueckbuchen(const std::function<void()>& vorDemSpeichern)
{
    TGlobals& g = Globals();
    if (!g.Auftrag)
        return false;
    TAuftragDokument& auftrag = *g.Auftrag;
    gebuchtSetzen(auftrag, true);
    if (ohneLagerbestand())
        return false;
    if (g.OptimierungsErgebnisse.empty()) {
        platform::ShowMessage(QStringLiteral("Der Auftrag ist als gebucht gekennzeichnet, hat aber keine "
                                             "Schnittpläne: der Bestand kann nicht zurückgebucht werden. "
                                             "Mit \"Speichern unter\" wird er als neuer, nicht gebuchter Auftrag "
                                             "gespeichert."));
        return false;
    }
    if (g.AuftragsDatei.isEmpty()) {
        platform::ShowMessage(QStringLiteral("Vor dem Zurückbuchen muss der Auftrag gespeichert werden."));
        return false;
    }
    if (!bestaetigt(QStringLiteral("Soll der Lagerbestand zurückgebucht werden")))
        return false;

    pruefliste() = std::make_unique<QStringList>();
    struct Freigabe {
        ~Freigabe() { pruefliste().reset(); }
    } freigabe;
    const bool zurueckgebucht = buchen(
        auftrag, false, QStringLiteral("Fehler beim Zurückbuchen:"),
        [&] {
            plaeneVerbuchen(-1);
            RestLoeschen();
        },
        vorDemSpeichern);
    if (!zurueckgebucht)
        return false;

    if (!pruefliste()->isEmpty()) {
        QString text = QStringLiteral("Bitte der Lagerbestand prüfen:") + kCrLf;
        for (const QString& zeile : *pruefliste())
            text += zeile + kCrLf;
        platform::ShowMessage(text);
    }
    return true;
}
