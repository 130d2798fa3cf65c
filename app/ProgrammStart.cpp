#include "app/ProgrammStart.h"

#include "Allgemeines/LastfileUnit.h"
#include "Allgemeines/Lib.h"
#include "app/Anbindung.h"
#include "app/AuftragDokument.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/Stangenoptimierung.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString mitTrenner(const QString& ordner)
{
    return ordner.endsWith(u'/') ? ordner : ordner + u'/';
}

bool istStapelStart()
{
    return !GetCmdLineValue(QStringLiteral("/BATCH")).isEmpty();
}

} // namespace

bool StapelStartIn(const QStringList& args)
{
    for (const QString& a : args)
        if (a.startsWith(QStringLiteral("/BATCH="), Qt::CaseInsensitive) && a.size() > 7)
            return true;
    return false;
}

bool AnzeigeFehlt(const QStringList& args)
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return false;
    return !args.contains(QStringLiteral("-platform")) && !args.contains(QStringLiteral("--platform"));
}

QString KeineAnzeigeText()
{
    return QStringLiteral("Quorva braucht eine grafische Sitzung (DISPLAY oder WAYLAND_DISPLAY); ohne Bildschirm "
                          "laufen \"make test\" und der Batch-Modus (/BATCH=<Datei>). / Quorva needs a graphical "
                          "session (DISPLAY or WAYLAND_DISPLAY); without a screen use \"make test\" or the batch mode "
                          "(/BATCH=<file>).");
}

QString HomeVerzeichnisDesStarts()
{
    QString home = GetCmdLineValue(QStringLiteral("/HOME"));
    if (home.isEmpty())
        home = QDir::currentPath();
    // Absolute: it becomes the current folder, and paths are built on it later.
    return mitTrenner(QDir(platform::toNativeSeparators(home)).absolutePath());
}

TProgramm::TProgramm(TAuftragDokument& auftrag, TStartHooks hooks) : m_auftrag(auftrag), m_hooks(std::move(hooks)) {}

TProgramm::~TProgramm() = default;

bool TProgramm::fehlerBeimStart(const QString& text)
{
    if (istStapelStart()) {
        if (m_hooks.FehlerAusgabe)
            m_hooks.FehlerAusgabe(text);
    } else {
        platform::MessageDlg(text, platform::MsgType::Error, {platform::mrOk});
    }
    if (m_hooks.HauptfensterSchliessen)
        m_hooks.HauptfensterSchliessen();
    m_exitCode = StartFehlerExitCode;
    return false;
}

bool TProgramm::startAbbrechen(const QString& text)
{
    if (!istStapelStart())
        return fehlerBeimStart(text);
    stapelFehlerMelden({text});
    if (m_hooks.HauptfensterSchliessen)
        m_hooks.HauptfensterSchliessen();
    m_exitCode = StartFehlerExitCode;
    return false;
}

bool TProgramm::stammdatenOeffnen()
{
    if (!istStapelStart())
        return m_hooks.StammdatenOeffnen();
    // A batch start has nobody to read a dialog: the message goes to the
    // batch log and to standard error.
    QStringList meldungen;
    auto vorher = platform::setInteraction(std::make_unique<platform::BatchInteraction>(
        [&meldungen](const platform::DialogRequest& r) { meldungen.append(r.text); }));
    const bool ok = m_hooks.StammdatenOeffnen();
    platform::setInteraction(std::move(vorher));
    if (!ok)
        stapelFehlerMelden(meldungen);
    return ok;
}

void TProgramm::stapelFehlerMelden(const QStringList& meldungen)
{
    // The run's own log (its "LOGFILE" line), with its header and closing
    // lines, written while it holds the lock: lines written here were
    // headless and could land amid another run's.
    m_hooks.AutomatischerAblauf(GetCmdLineValue(QStringLiteral("/BATCH")), meldungen);
}

bool TProgramm::auftragOeffnen(const QString& datei)
{
    // A file that is not there leaves a new order, and a batch run goes on
    // with it.
    if (!istStapelStart() || QFileInfo(m_auftrag.MitAuftragsOrdner(datei)).size() == 0)
        return m_auftrag.AuftragOeffnen(datei);
    // As the database: the refusal of a batch start's order goes to the
    // batch log and to standard error, and the run does not start.
    QStringList meldungen;
    auto vorher = platform::setInteraction(std::make_unique<platform::BatchInteraction>(
        [&meldungen](const platform::DialogRequest& r) { meldungen.append(r.text); }));
    const bool ok = m_auftrag.AuftragOeffnen(datei);
    platform::setInteraction(std::move(vorher));
    if (ok)
        return true;
    if (meldungen.isEmpty())
        meldungen << QStringLiteral("Der Auftrag %1 konnte nicht geöffnet werden.").arg(datei);
    stapelFehlerMelden(meldungen);
    if (m_hooks.HauptfensterSchliessen)
        m_hooks.HauptfensterSchliessen();
    m_exitCode = StartFehlerExitCode;
    return false;
}

bool TProgramm::ProgrammStart(const QStringList& fehlendeTeile)
{
    // A part left unwired is a fault of the build: the start says which
    // and ends before anything could need it.
    const QStringList fehlend = FehlendeStartHooks(m_hooks) + fehlendeTeile;
    if (!fehlend.isEmpty())
        return fehlerBeimStart(NichtAngebundenText(fehlend));

    TGlobals& g = Globals();
    g.Optimierer = std::make_shared<TStangenoptimierung>();
    g.HomeVerzeichnis = HomeVerzeichnisDesStarts();
    g.ProgrammVerzeichnis = mitTrenner(platform::executableFolder());

    TUndo& undo = m_auftrag.Undo();
    undo.Clear();
    undo.ForceSnapshot();

    m_einstellungenIni = g.HomeVerzeichnis + QStringLiteral("ZORBEL.INI");
    // Only a missing file means the initial values.
    QString grund;
    if (m_hooks.EinstellungenLesen)
        grund = m_hooks.EinstellungenLesen(m_einstellungenIni);
    else
        g.Datenbank = DatenbankAusEinstellungen(m_einstellungenIni, &grund);
    if (!grund.isEmpty())
        return startAbbrechen(EinstellungenUnlesbarText(grund));
    g.LayoutGeaendert = false;

    // The start cannot go on without its home folder.
    if (!QDir::setCurrent(g.HomeVerzeichnis))
        return fehlerBeimStart(QStringLiteral("Das Home-Verzeichnis %1 ist nicht vorhanden.").arg(g.HomeVerzeichnis));

    m_auftrag.AuftragNeu();
    // The new order clears the history: its empty state is the first entry,
    // so that the first edit can be undone.
    undo.Snapshot();
    if (m_hooks.ErsteSeiteZeigen)
        m_hooks.ErsteSeiteZeigen();

    // A failed open ends the start here: none of the later steps may run
    // on a dead connection.
    if (!stammdatenOeffnen()) {
        if (m_exitCode == 0) {
            if (m_hooks.HauptfensterSchliessen)
                m_hooks.HauptfensterSchliessen();
            m_exitCode = StartFehlerExitCode;
        }
        return false;
    }

    if (m_hooks.PopupZusammenfassenAnhaengen)
        m_hooks.PopupZusammenfassenAnhaengen();

    if (HasCmdLineSwitch(QStringLiteral("/Stammdaten"))) {
        if (m_hooks.EinstellungenErsetzen)
            m_hooks.EinstellungenErsetzen();
        if (m_hooks.HauptfensterVerbergen)
            m_hooks.HauptfensterVerbergen();
        m_hooks.StammdatenBearbeiten();
        if (m_hooks.HauptfensterSchliessen)
            m_hooks.HauptfensterSchliessen();
        return false;
    }

    if (m_hooks.HauptfensterZeigen)
        m_hooks.HauptfensterZeigen();
    QString datei = GetCmdLineValue(QStringLiteral("/OPEN"));
    if (datei.compare(QLatin1String("LAST"), Qt::CaseInsensitive) == 0)
        datei = m_auftrag.LastFiles ? m_auftrag.LastFiles->GetLast(true) : QString();
    // The order is named only once it is open: a refused file must not
    // be what the next save writes over.
    if (!datei.isEmpty() && !auftragOeffnen(datei) && m_exitCode != 0)
        return false;

    const QString stapel = GetCmdLineValue(QStringLiteral("/BATCH"));
    if (!stapel.isEmpty()) {
        // A run that stopped on an error must not end the program with 0.
        if (!m_hooks.AutomatischerAblauf(stapel, {}))
            m_exitCode = StartFehlerExitCode;
    }
    return true;
}

bool TProgramm::FormCloseQuery()
{
    TGlobals& g = Globals();
    if (g.Stapelbetrieb)
        return true;
    const bool canClose = m_auftrag.SpeichernAbfragen();
    if (canClose && m_hooks.FensterpositionSpeichern)
        m_hooks.FensterpositionSpeichern();
    if (g.LayoutGeaendert)
        m_hooks.EinstellungenSchreiben();
    return canClose;
}

QStringList FehlendeStartHooks(const TStartHooks& hooks)
{
    return FehlendeAnbindungen({
        {bool(hooks.EinstellungenSchreiben), "EinstellungenSchreiben"},
        {bool(hooks.StammdatenOeffnen), "StammdatenOeffnen"},
        {bool(hooks.StammdatenBearbeiten), "StammdatenBearbeiten"},
        {bool(hooks.AutomatischerAblauf), "AutomatischerAblauf"},
    });
}

QString NichtAngebundenText(const QStringList& fehlend)
{
    return QStringLiteral("Das Programm kann nicht starten: nicht angebunden sind %1.")
        .arg(fehlend.join(QStringLiteral(", ")));
}

void EinstellungenAnStartBinden(TStartHooks& hooks)
{
    hooks.EinstellungenLesen = [](const QString& iniDatei) {
        EinstellungenIni() = iniDatei;
        QString grund;
        EinstellungenLesen(AktuellesAuftragsGrid(), &grund);
        return grund;
    };
    hooks.EinstellungenSchreiben = [] { return EinstellungenSchreiben(AktuellesAuftragsGrid()); };
}
