#include "app/AutomatischerAblauf.h"

#include "Allgemeines/FileLock.h"
#include "Allgemeines/LaufzeitDialoge.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/LogFileUnit.h"
#include "app/AuftragDokument.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/Hauptfenster.h"
#include "app/VerarbeitungBuchung.h"
#include "app/VerarbeitungOptimierung.h"
#include "platform/CrashHandler.h"
#include "platform/ExceptionText.h"
#include "platform/Interaction.h"
#include "platform/Paths.h"
#include "platform/SaveFile.h"
#include "platform/Win1252.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>

namespace {

using platform::DialogKind;
using platform::DialogRequest;
using platform::DialogResult;

const QString kLogDatei = QStringLiteral("QUORVA.LOG");
const QString kSperrDatei = QStringLiteral("PDF.LOCK");
const QString kFehler = QStringLiteral("FEHLER: ");
const QString kVerbuchenFrage = QStringLiteral("Soll der Lagerbestand verbucht werden");

// Log lines are lines: the line breaks of a message become blanks.
QString einzeilig(const QString& text)
{
    static const QRegularExpression umbruch(QStringLiteral("[\r\n]+"));
    return text.split(umbruch, Qt::SkipEmptyParts).join(u' ');
}

// An order read from "x.kvh" is saved there, not beside it as "x.KVH";
// one imported from "x.XLS" as "x.KVH". Any other dot is part of the name.
QString mitKvh(const QString& datei)
{
    if (platform::hasExtension(datei, QStringLiteral(".XLS")))
        return platform::withExtensionKeepingCase(datei, QStringLiteral(".KVH"));
    return platform::withDefaultExtension(datei, QStringLiteral(".KVH"));
}

QString sperrFehlerText(int code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return QStringLiteral("Pfad nicht gefunden");
    case ERROR_ACCESS_DENIED: return QStringLiteral("Zugriff verweigert");
    default: return QStringLiteral("Fehler %1").arg(code);
    }
}

// Why command file bytes are no Windows-1252 text; "" when they are. A
// UTF-16 file would read as keys with NULs that no command matches.
QString textFehler(QByteArrayView bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("Sie ist in UTF-16 geschrieben; Befehlsdateien sind Windows-1252-Text.");
    if (bytes.contains('\0'))
        return QStringLiteral("Sie enthält Null-Bytes; Befehlsdateien sind Windows-1252-Text.");
    return QString();
}

class TAblauf;

// Every dialog of the commands during a run. Nobody answers: messages are
// errors of the command and go to the log, questions are refused unless
// the command file asked for them ("VERBUCHEN"), file dialogs and inputs
// fail. Hint window and timed messages reach the screen when there is one.
class TStapelInteraktion : public platform::Interaction {
public:
    explicit TStapelInteraktion(TAblauf& ablauf) : m_ablauf(ablauf) {}
    void SetBildschirm(platform::Interaction* bildschirm) { m_bildschirm = bildschirm; }
    DialogResult ask(const DialogRequest& r) override;
    bool isUnattended() const override { return true; }
    // The one question that is answered with OK, once.
    void Bestaetigen(const QString& frage) { m_frage = frage; }

private:
    TAblauf& m_ablauf;
    platform::Interaction* m_bildschirm = nullptr;
    QString m_frage;
};

class TAblauf {
public:
    explicit TAblauf(const TStapelHooks& hooks) : m_hooks(hooks) {}
    bool Ausfuehren(const QString& datei, const QStringList& startFehler);

    // A "FEHLER: " line; the current command has failed.
    void Fehler(const QString& text)
    {
        logZeile(kFehler + einzeilig(text));
        m_befehlFehler = true;
    }
    void logZeile(const QString& text);

private:
    // The log has failed a write (reported once on standard error).
    bool logGescheitert();
    bool befehl(const TStapelBefehl& b);
    bool pdf(const std::function<bool()>& dokument, const QString& name);
    bool oeffnen(const QString& wert);
    bool optimieren();
    bool speichern();
    bool verbuchen();
    bool meldung(const QString& text);
    void zeigen();
    void sanduhr(bool an)
    {
        if (m_hooks.Sanduhr)
            m_hooks.Sanduhr(an);
    }
    void status(const QString& text)
    {
        if (m_hooks.Statuszeile)
            m_hooks.Statuszeile(text);
    }

    const TStapelHooks& m_hooks;
    platform::Interaction* m_bildschirm = nullptr;
    TStapelInteraktion* m_dienst = nullptr;
    QString m_fortschritt;
    bool m_befehlFehler = false;
    bool m_logFehlerGemeldet = false;
};

DialogResult TStapelInteraktion::ask(const DialogRequest& r)
{
    DialogResult a;
    a.button = platform::mrCancel;
    a.index = -1;
    a.value = r.value;
    a.checked = r.checked;
    a.filterIndex = r.filterIndex;
    switch (r.kind) {
    case DialogKind::Hint:
        if (m_bildschirm)
            return m_bildschirm->ask(r);
        a.button = platform::mrOk;
        return a;
    case DialogKind::TimedMessage:
        if (m_bildschirm)
            return m_bildschirm->ask(r);
        m_ablauf.logZeile(einzeilig(r.text));
        a.button = platform::mrOk;
        return a;
    case DialogKind::Message:
        if (r.buttons.size() <= 1) {
            m_ablauf.Fehler(r.text);
            a.button = r.buttons.isEmpty() ? platform::mrOk : r.buttons.front();
            return a;
        }
        if (!m_frage.isEmpty() && r.text == m_frage
            && (r.buttons.contains(platform::mrOk) || r.buttons.contains(platform::mrYes))) {
            m_frage.clear();
            a.button = r.buttons.contains(platform::mrOk) ? platform::mrOk : platform::mrYes;
            return a;
        }
        // A question the command file did not ask for would change stock
        // or data on a guess.
        m_ablauf.Fehler(r.text + QStringLiteral(" (Frage im automatischen Ablauf nicht beantwortet)"));
        a.button = platform::mrNone;
        for (const int nein : {platform::mrAbort, platform::mrNo, platform::mrCancel})
            if (r.buttons.contains(nein))
                a.button = nein;
        return a;
    case DialogKind::Input:
        m_ablauf.Fehler(QStringLiteral("Eingabe im automatischen Ablauf nicht möglich: ") + r.caption
                        + QStringLiteral(" - ") + r.text);
        return a;
    case DialogKind::OpenFile:
    case DialogKind::OpenFiles:
    case DialogKind::SaveFile:
    case DialogKind::Folder:
        m_ablauf.Fehler(QStringLiteral("Dateiauswahl im automatischen Ablauf nicht möglich: ") + r.caption);
        a.value.clear();
        return a;
    default:
        m_ablauf.Fehler(QStringLiteral("Dialog im automatischen Ablauf nicht möglich: ")
                        + (r.caption.isEmpty() ? r.text : r.caption));
        return a;
    }
}

void TAblauf::logZeile(const QString& text)
{
    try {
        WriteLogLine(text, true);
    } catch (const ELogFileError&) {
        // The log is closed now; the run stops at its next step
        // (logGescheitert), with the reason.
        m_befehlFehler = true;
    }
}

bool TAblauf::logGescheitert()
{
    const QString grund = LogFileError();
    if (grund.isEmpty())
        return false;
    // Without its log the run cannot report what it did.
    if (!m_logFehlerGemeldet)
        status(grund);
    m_logFehlerGemeldet = true;
    return true;
}

void TAblauf::zeigen()
{
    QPoint p;
    if (m_hooks.FensterPosition)
        p = m_hooks.FensterPosition();
    ShowHintWindow(m_fortschritt, p.x() + 50, p.y() + 350);
}

bool TAblauf::Ausfuehren(const QString& datei, const QStringList& startFehler)
{
    TGlobals& g = Globals();
    g.Stapelbetrieb = true;
    const QString home = g.HomeVerzeichnis;

    // Every dialog from now on goes to the run; the previous service shows
    // what a screen can show, and comes back at the end.
    auto dienst = std::make_unique<TStapelInteraktion>(*this);
    m_dienst = dienst.get();
    std::unique_ptr<platform::Interaction> vorher = platform::setInteraction(std::move(dienst));
    if (m_hooks.Bildschirm)
        m_bildschirm = vorher.get();
    m_dienst->SetBildschirm(m_bildschirm);
    TLockFile sperre;
    // Whatever ends the run: the log closed, the lock released, the
    // previous dialogs back.
    auto aufraeumen = qScopeGuard([&] {
        CloseLogFile();
        sperre.Close();
        sanduhr(false);
        if (vorher)
            platform::setInteraction(std::move(vorher));
    });

    QList<TStapelBefehl> befehle;
    // Errors that stop the run before its first line: those of the start,
    // then those of the command file.
    QStringList vorBeginn = startFehler;
    if (const QStringList fehlend = FehlendeStapelHooks(m_hooks); !fehlend.isEmpty())
        vorBeginn << StapelNichtAngebundenText(fehlend);
    const QString befehlsDatei = platform::resolvePath(home, datei);
    const QString gefunden = platform::findExisting(befehlsDatei);
    if (gefunden.isEmpty()) {
        vorBeginn << QStringLiteral("Befehlsdatei ist nicht vorhanden: ") + befehlsDatei;
    } else if (const QString grund = platform::keineDateiGrund(gefunden); !grund.isEmpty()) {
        vorBeginn << QStringLiteral("Die Befehlsdatei kann nicht gelesen werden: ") + grund;
    } else {
        QFile f(gefunden);
        if (f.size() > StapelDateiMaxGroesse) {
            vorBeginn << QStringLiteral("Die Befehlsdatei %1 ist größer als %2 Bytes.")
                             .arg(befehlsDatei)
                             .arg(StapelDateiMaxGroesse);
        } else if (errno = 0; !f.open(QIODevice::ReadOnly)) {
            vorBeginn << QStringLiteral("Die Befehlsdatei %1 kann nicht gelesen werden: %2")
                             .arg(befehlsDatei, platform::dateiGrund(f, errno));
        } else {
            const QByteArray bytes = f.read(StapelDateiMaxGroesse);
            const QString grund = textFehler(bytes);
            if (grund.isEmpty())
                befehle = StapelBefehleLesen(bytes);
            else
                vorBeginn << QStringLiteral("Die Befehlsdatei %1 wird nicht ausgeführt. %2").arg(befehlsDatei, grund);
            // A file that names nothing to do (empty, or a write that never
            // reached it) is no run that did everything.
            if (grund.isEmpty() && std::all_of(befehle.cbegin(), befehle.cend(),
                                               [](const TStapelBefehl& b) { return b.Zeile.trimmed().isEmpty(); }))
                vorBeginn << QStringLiteral("Die Befehlsdatei %1 enthält keinen Befehl.").arg(befehlsDatei);
        }
    }

    bool fehler = false;
    int fehlerZeile = 0;
    bool durchgelaufen = false;
    m_fortschritt = QStringLiteral("Automatischer Programmablauf") + kCrLf + QString(47, u'=') + kCrLf;
    if (m_hooks.AusgabeEinstellen)
        m_hooks.AusgabeEinstellen();

    // The log named by a first "LOGFILE" line ("N": none) is the run's log,
    // also for an error before that line runs and for a crash.
    QString logDatei = kLogDatei;
    if (!befehle.isEmpty() && befehle.front().Schluessel == QLatin1String("LOGFILE")) {
        logDatei = befehle.front().Wert == QLatin1String("N") ? QString() : befehle.front().Wert;
        // A name left out (a value a generator did not fill in) ran the
        // whole file without a log; "N" says "none".
        if (befehle.front().Wert.isEmpty())
            vorBeginn << QStringLiteral("Die Zeile \"%1\" nennt keine Protokolldatei (\"N\" für keine).")
                             .arg(befehle.front().Zeile);
    }
    const QString logPfad = logDatei.isEmpty() ? QString() : platform::resolvePath(home, logDatei);
    platform::setUnattendedRun(true);
    platform::setCrashBatchLog(logPfad);

    m_fortschritt += QStringLiteral("Warten auf PDF.LOCK...");
    zeigen();
    if (!QDir::setCurrent(home)) {
        vorBeginn << QStringLiteral("Das Home-Verzeichnis %1 ist nicht vorhanden.").arg(home);
    } else {
        const int code = OpenLockFile(home + kSperrDatei, sperre, true);
        if (code != 0)
            vorBeginn << QStringLiteral("%1 kann nicht geöffnet werden (%2); der Ablauf wird nicht gestartet.")
                             .arg(home + kSperrDatei, sperrFehlerText(code));
    }
    m_fortschritt += (sperre.IsOpen() ? QStringLiteral("[OK]") : QStringLiteral("[FEHLER]")) + kCrLf;
    zeigen();
    if (m_hooks.DateiListeZuruecksetzen)
        m_hooks.DateiListeZuruecksetzen();

    // The log is written as the run goes, the header first, each line at
    // once: a run that is killed leaves what it did. It is opened inside the
    // lock, so that runs that take turns do not mix their lines. A log that
    // cannot be opened stops the run as one that cannot be written does.
    // Without a log ("N") the state of an earlier one goes too.
    OpenLogFile(logPfad, true, false);
    for (const QString& z : m_fortschritt.split(kCrLf, Qt::SkipEmptyParts))
        logZeile(z);
    for (const QString& text : std::as_const(vorBeginn)) {
        fehler = true;
        Fehler(text);
        status(text);
    }
    if (logGescheitert())
        fehler = true;

    for (qsizetype i = 0; i < befehle.size() && !fehler; ++i) {
        const TStapelBefehl& b = befehle[i];
        sanduhr(true);
        m_fortschritt += b.Zeile + QStringLiteral(" ...");
        zeigen();
        m_befehlFehler = false;
        logZeile(b.Zeile + QStringLiteral(" ..."));
        bool ok = false;
        const bool durch = !logGescheitert() && BefehlAusfuehren(g.Auftrag.get(), [&] { ok = befehl(b); });
        ok = ok && durch && !m_befehlFehler;
        const QString ergebnis = ok ? QStringLiteral(" [OK]") : QStringLiteral(" [FEHLER]");
        m_fortschritt += ergebnis + kCrLf;
        logZeile(b.Zeile + QStringLiteral(" ...") + ergebnis);
        if (!ok || logGescheitert()) {
            fehler = true;
            fehlerZeile = int(i) + 1;
        }
    }
    durchgelaufen = !fehler;

    // The closing lines go to the log still inside the lock.
    if (fehler) {
        logZeile(QStringLiteral("In der automatischen Optimierung ist ein Fehler aufgetreten."));
        logZeile(QStringLiteral("Der automatische Ablauf wird beendet"));
    }
    const auto schluss = [&] {
        if (!fehler)
            return QStringLiteral("Automatischer Ablauf beendet: alle %1 Zeilen ausgeführt (Status %2)")
                .arg(befehle.size())
                .arg(StapelOkExitCode);
        if (fehlerZeile > 0)
            return QStringLiteral("Automatischer Ablauf abgebrochen in Zeile %1: %2 (Status %3)")
                .arg(fehlerZeile)
                .arg(befehle[fehlerZeile - 1].Zeile)
                .arg(StapelFehlerExitCode);
        if (durchgelaufen)
            return QStringLiteral("Automatischer Ablauf beendet, das Protokoll ist unvollständig (Status %1)")
                .arg(StapelFehlerExitCode);
        return QStringLiteral("Automatischer Ablauf abgebrochen vor der ersten Zeile (Status %1)")
            .arg(StapelFehlerExitCode);
    };
    logZeile(schluss());
    if (logGescheitert())
        fehler = true;
    CloseLogFile();
    sperre.Close();
    sanduhr(false);
    if (fehler && m_bildschirm)
        TimedMessage(QStringLiteral("In der automatischen Optimierung ist ein Fehler aufgetreten.") + kCrLf
                         + m_fortschritt + kCrLf + QStringLiteral("Der automatische Ablauf wird beendet"),
                     platform::MsgType::Error, {platform::mrOk}, 4);
    HideHintWindow();
    g.AuftragsDatei.clear();
    aufraeumen.dismiss();
    platform::setInteraction(std::move(vorher));
    if (m_hooks.HauptfensterSchliessen)
        m_hooks.HauptfensterSchliessen();
    status(schluss());
    return !fehler;
}

bool TAblauf::befehl(const TStapelBefehl& b)
{
    TGlobals& g = Globals();
    const QString& k = b.Schluessel;
    if (k == QLatin1String("LIEFERANT")) {
        g.GewaehlterLieferant = b.Wert;
    } else if (k == QLatin1String("MATERIALDATEN")) {
        g.MaterialdatenDatei = b.Wert.isEmpty() ? QString() : platform::resolvePath(g.HomeVerzeichnis, b.Wert);
    } else if (k == QStringLiteral("ÖFFNEN")) {
        return oeffnen(b.Wert);
    } else if (k == QLatin1String("OPTIMIEREN")) {
        return optimieren();
    } else if (k == QLatin1String("SPEICHERN")) {
        return speichern();
    } else if (k == QLatin1String("PDF STATISTIK")) {
        return pdf(m_hooks.PdfStatistik, QStringLiteral("Die Statistik"));
    } else if (k == QLatin1String("PDF SCHNITTPLAN")) {
        return pdf(m_hooks.PdfSchnittplan, QStringLiteral("Der Schnittplan"));
    } else if (k == QLatin1String("PDF SCHNITTLISTE")) {
        return pdf(m_hooks.PdfSchnittliste, QStringLiteral("Die Schnittliste"));
    } else if (k == QLatin1String("PDF MENGENLISTE")) {
        return pdf(m_hooks.PdfMengenliste, QStringLiteral("Die Mengenliste"));
    } else if (k == QLatin1String("VERBUCHEN")) {
        return verbuchen();
    } else if (k == QLatin1String("MELDUNG")) {
        return meldung(b.Wert);
    } else if (k == QLatin1String("ENDE")) {
        g.AuftragsDatei.clear();
        if (m_hooks.HauptfensterSchliessen)
            m_hooks.HauptfensterSchliessen();
    }
    // "LOGFILE" acts before the command; "AUFTRAGSNUMMER", "CSV_DATEI",
    // "IMPORT IMP" and the "EXPORT" keys are accepted, other keys ignored.
    return true;
}

bool TAblauf::oeffnen(const QString& wert)
{
    TAuftragDokument* auftrag = Globals().Auftrag.get();
    if (!auftrag) {
        Fehler(QStringLiteral("Kein Auftrag vorhanden."));
        return false;
    }
    const QString name = auftrag->MitAuftragsOrdner(wert);
    const QString gefunden = platform::findExisting(name);
    if (gefunden.isEmpty()) {
        logZeile(QStringLiteral("Fehler: Datei ist nicht vorhanden:") + name);
        return false;
    }
    if (const QString grund = platform::keineDateiGrund(gefunden); !grund.isEmpty()) {
        Fehler(QStringLiteral("Der Auftrag kann nicht geöffnet werden: ") + grund);
        return false;
    }
    // Judged by the open itself: a refused file of the name the order
    // already has leaves that name in place.
    if (!auftrag->AuftragOeffnen(gefunden) || Globals().AuftragsDatei != gefunden) {
        if (!m_befehlFehler)
            Fehler(QStringLiteral("Der Auftrag %1 konnte nicht geöffnet werden.").arg(gefunden));
        return false;
    }
    return true;
}

bool TAblauf::optimieren()
{
    TGlobals& g = Globals();
    TOptimierenHooks hooks;
    // An order without a name asks for one; the run refuses the dialog.
    if (g.Auftrag)
        hooks.SpeichernUnter = [auftrag = g.Auftrag] { return auftrag->DateiSpeichernUnterExecute(); };
    const bool lauf = Optimieren(hooks);
    // A run that cut nothing said only "Fehler in der Optimierung".
    if (lauf && g.OptimierungsErgebnisse.empty() && !m_befehlFehler)
        Fehler(QStringLiteral("Der Auftrag hat keine Zeile, die geschnitten wird; es gibt keine Schnittpläne."));
    const bool ok = lauf && !g.OptimierungsErgebnisse.empty();
    logZeile(g.AuftragsDatei
             + (ok ? QStringLiteral(":   OPTIMIERUNG OK") : QStringLiteral(":   Fehler in der Optimierung")));
    return ok;
}

bool TAblauf::speichern()
{
    TGlobals& g = Globals();
    if (!g.Auftrag || g.AuftragsDatei.isEmpty()) {
        Fehler(QStringLiteral("Der Auftrag hat keinen Dateinamen und wird nicht gespeichert."));
        return false;
    }
    g.AuftragsDatei = mitKvh(g.AuftragsDatei);
    g.Auftrag->TitelSetzen(g.AuftragsDatei);
    if (!g.Auftrag->AuftragSpeichern(g.AuftragsDatei)) {
        if (!m_befehlFehler)
            Fehler(QStringLiteral("Fehler beim Speichern von ") + g.AuftragsDatei);
        return false;
    }
    return true;
}

bool TAblauf::pdf(const std::function<bool()>& dokument, const QString& name)
{
    if (Globals().AuftragsDatei.isEmpty()) {
        Fehler(name + QStringLiteral(" wird nicht geschrieben: Der Auftrag hat keinen Dateinamen."));
        return false;
    }
    if (!dokument()) {
        if (!m_befehlFehler)
            Fehler(name + QStringLiteral(" wurde nicht geschrieben."));
        return false;
    }
    return true;
}

bool TAblauf::verbuchen()
{
    TGlobals& g = Globals();
    // Ohne Lagerbestand: nothing to post, and nothing wrong.
    if (Einstellungen().Nachbestellen() == 2) {
        BestandVerbuchen();
        return true;
    }
    // New remnants would need their storage place typed in: refuse before
    // any stock changes.
    if (Einstellungen().LagerortAbfragen()) {
        for (const TOptimierungsErgebnis& plan : g.OptimierungsErgebnisse)
            for (const TOptimiertesTeil& teil : plan.Teile)
                if (teil.Zeile == 0) {
                    Fehler(QStringLiteral("Der Lagerort neuer Reste kann im automatischen Ablauf nicht abgefragt "
                                          "werden (Einstellung \"Lagerort abfragen\")."));
                    return false;
                }
    }
    m_dienst->Bestaetigen(kVerbuchenFrage);
    const bool ok = BestandVerbuchen();
    m_dienst->Bestaetigen(QString());
    if (!ok && !m_befehlFehler)
        Fehler(QStringLiteral("Der Lagerbestand wurde nicht verbucht."));
    return ok;
}

bool TAblauf::meldung(const QString& text)
{
    if (!m_bildschirm) {
        logZeile(QStringLiteral("MELDUNG: ") + einzeilig(text));
        return true;
    }
    DialogRequest r;
    r.kind = DialogKind::Message;
    r.text = text;
    r.msgType = platform::MsgType::Information;
    r.buttons = {platform::mrOk, platform::mrAbort};
    r.defaultButton = platform::mrOk;
    if (m_bildschirm->ask(r).button == platform::mrAbort) {
        Fehler(QStringLiteral("Abbruch bei der Meldung: ") + text);
        return false;
    }
    return true;
}

// Command files are Windows-1252 text. A file saved as UTF-8, with its
// mark or without, would turn "ÖFFNEN" into a key no command matches:
// bytes that are valid UTF-8 with at least one multibyte sequence are read
// as UTF-8 (Windows-1252 text almost never forms such sequences).
QString befehlsText(QByteArrayView b)
{
    if (b.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(b.sliced(3));
    const bool nurAscii = std::all_of(b.begin(), b.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!nurAscii) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(b);
        if (!utf8.hasError())
            return text;
    }
    return platform::fromWin1252(b);
}

} // namespace

QList<TStapelBefehl> StapelBefehleLesen(QByteArrayView Bytes)
{
    const QByteArrayView b = Bytes.first(std::min(Bytes.size(), StapelDateiMaxGroesse));
    const QString text = befehlsText(b);
    QStringList zeilen = TextZeilen(text);
    if (!zeilen.isEmpty() && zeilen.back().isEmpty())
        zeilen.removeLast();
    QList<TStapelBefehl> befehle;
    befehle.reserve(zeilen.size());
    for (const QString& z : std::as_const(zeilen)) {
        TStapelBefehl b;
        b.Zeile = z;
        const qsizetype gleich = z.indexOf(u'=');
        b.Schluessel = UpCaseText(gleich < 0 ? QStringView(z) : QStringView(z).left(gleich));
        if (gleich >= 0)
            b.Wert = z.mid(gleich + 1);
        befehle.append(std::move(b));
    }
    return befehle;
}

bool AutomatischerAblauf(const QString& Datei, const TStapelHooks& Hooks, const QStringList& StartFehler)
{
    TAblauf ablauf(Hooks);
    return ablauf.Ausfuehren(Datei, StartFehler);
}
