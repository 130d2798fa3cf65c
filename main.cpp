// Quorva: wires the subsystems together and starts the program.
#include "Allgemeines/Lib.h"
#include "Allgemeines/ui/LaufzeitDialogeQt.h"
#include "Allgemeines/ui/LogForm.h"
#include "app/AutomatischerAblauf.h"
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/ProgrammStart.h"
#include "app/VerarbeitungStammdaten.h"
#include "app/ui/AuswahlForm.h"
#include "app/ui/MainUnit.h"
#include "app/ui/OptForm.h"
#include "app/ui/StammdatenForm.h"
#include "documents/DruckenUnit.h"
#include "documents/StapelDokumente.h"
#include "documents/ui/DokumenteAnbinden.h"
#include "documents/ui/EtikettenForm.h"
#include "platform/CrashHandler.h"
#include "platform/ExceptionText.h"
#include "platform/Folders.h"
#include "platform/GlobalState.h"
#include "platform/ui/QtInteraction.h"
#include "platform/ui/QtUebersetzung.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <atomic>
#include <cstdio>
#include <exception>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Qt warns on standard error when XDG_RUNTIME_DIR is not set (a session
// without a login manager) and falls back to a folder below /tmp: the
// program names that folder itself.
void laufzeitOrdnerSetzen()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QByteArray ordner = QFile::encodeName(QDir::tempPath()) + "/runtime-" + QByteArray::number(getuid());
    ::mkdir(ordner.constData(), 0700);
    struct stat st {};
    if (::lstat(ordner.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()
        || (st.st_mode & 077) != 0)
        return;
    qputenv("XDG_RUNTIME_DIR", ordner);
}

// The X server went away. Qt's display plugin says so in English and ends
// the process, through Xlib's handler with more English lines: the line on
// standard error is the program's own, a batch run's log says it too, and
// the process ends at once with status 1, as the plugin would end it. Both
// may notice it at once, in two threads: one line.
[[noreturn]] void anzeigeVerloren()
{
    static std::atomic<bool> gemeldet{false};
    if (gemeldet.exchange(true))
        for (;;)
            ::pause();
    const QString text = platform::anzeigeVerlorenText();
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    platform::writeBatchLogLine(QStringLiteral("FEHLER: ") + text);
    std::fflush(nullptr);
    ::_exit(1);
}

// Messages of Qt's platform plugins that say nothing to the user of a
// headless run are dropped; everything else goes on as before.
QtMessageHandler vorherigeAusgabe = nullptr;

void qtMeldung(QtMsgType typ, const QMessageLogContext& kontext, const QString& text)
{
    if (typ == QtWarningMsg && text == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (typ == QtWarningMsg && platform::anzeigeVerlorenWarnung(text))
        anzeigeVerloren();
    if (vorherigeAusgabe)
        vorherigeAusgabe(typ, kontext, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(typ, kontext, text)));
}

int run(QApplication& app)
{
    const bool stapelStart = !GetCmdLineValue(QStringLiteral("/BATCH")).isEmpty();
    const QString plattform = QGuiApplication::platformName();
    const bool bildschirm = plattform != QLatin1String("offscreen") && plattform != QLatin1String("minimal");
    if (stapelStart && !bildschirm) {
        // Nobody could close a dialog of the start (an order of "/OPEN"
        // that is missing): its text goes to standard error.
        platform::setInteraction(std::make_unique<platform::BatchInteraction>([](const platform::DialogRequest& r) {
            if (r.kind != platform::DialogKind::Hint && !r.text.isEmpty())
                std::fprintf(stderr, "%s\n", QString(r.text).replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                                                 .toLocal8Bit().constData());
        }));
    } else {
        platform::setInteraction(std::make_unique<platform::QtInteraction>());
    }
    laufzeitdialoge::RegisterQtDialogs();
    InstallLogForm();
    if (stapelStart) {
        // Nothing in a batch run may wait for an answer, such as the user name.
        platform::setUnattendedRun(true);
        platform::setCrashBatchLog(HomeVerzeichnisDesStarts() + QStringLiteral("QUORVA.LOG"));
    }

    // Order of creation: data module, main window (its creation step
    // restores the window position and sets up the recent files), then
    // the start.
    DataModule1();
    TMainForm mainForm;
    mainForm.FormCreate();
    DokumenteAnbinden(mainForm);
    EtikettendruckAnbinden(mainForm);
    Einstellungen();
    EinstellungenFuerStammdatenAnmelden();
    AuswahlFormErzeugen(&mainForm);
    StammdatenForm().StammdatenDrucken = [] { StammdatenDrucken(DokumentVorgabenAusEinstellungen().PDFPfad); };

    TStartHooks hooks;
    mainForm.StartHooksSetzen(hooks);
    EinstellungenAnStartBinden(hooks);
    hooks.EinstellungenLesen = [&mainForm, lesen = hooks.EinstellungenLesen](const QString& iniDatei) {
        const QString grund = lesen(iniDatei);
        if (grund.isEmpty())
            mainForm.EinstellungenUebernehmen();
        return grund;
    };
    hooks.EinstellungenErsetzen = [] { EinstellungenStammdatenModus(); };
    hooks.StammdatenOeffnen = [] { return StammdatenOeffnen(); };
    hooks.FehlerAusgabe = [](const QString& text) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    };

    // The batch run: the documents, and what it needs of the window.
    TStapelHooks stapel;
    stapel.Bildschirm = bildschirm;
    StapelDokumenteAnbinden(stapel);
    stapel.FensterPosition = [&mainForm] { return mainForm.frameGeometry().topLeft(); };
    stapel.HauptfensterSchliessen = [&mainForm] { mainForm.close(); };
    stapel.Sanduhr = [](bool an) {
        if (an && !QApplication::overrideCursor())
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else if (!an)
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
    };
    stapel.Statuszeile = hooks.FehlerAusgabe;
    hooks.AutomatischerAblauf = [&stapel](const QString& datei, const QStringList& startFehler) {
        return AutomatischerAblauf(datei, stapel, startFehler);
    };
    TProgramm programm(mainForm.Auftrag(), std::move(hooks));
    mainForm.SetProgramm(&programm);

    // Every part the commands need is wired before the start runs.
    QStringList fehlend = mainForm.FehlendeAnbindungen() + FehlendeStapelHooks(stapel);
    if (!StammdatenForm().StammdatenDrucken)
        fehlend << QStringLiteral("StammdatenDrucken");
    const bool weiter = programm.ProgrammStart(fehlend);
    // A window closed before the loop runs ends the program: Qt would
    // otherwise wait for a window that is no longer there.
    if (!weiter || mainForm.Geschlossen() || !mainForm.isVisible())
        return programm.ExitCode();
    const int status = app.exec();
    return status != 0 ? status : programm.ExitCode();
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (AnzeigeFehlt(args)) {
        // Without a screen only the batch run works; Qt would abort with
        // advice that does not help here.
        if (!StapelStartIn(args)) {
            std::fprintf(stderr, "%s\n", KeineAnzeigeText().toUtf8().constData());
            return KeineAnzeigeExitCode;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    laufzeitOrdnerSetzen();
    platform::deutschesGebietsschema();
    vorherigeAusgabe = qInstallMessageHandler(qtMeldung);
    QApplication app(argc, argv);
    // From here an exit() of a library (a lost display) destroys nothing.
    platform::armExitGuard(true);
    QApplication::setApplicationName(QStringLiteral("Quorva"));
    platform::qtDeutschLaden(app);
    QApplication::setFont(ProgrammSchrift());
    try {
        platform::installCrashHandler(GetUserDataFolder());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    try {
        const int status = run(app);
        // Forms and connections kept for the run go while the application still exists.
        platform::resetGlobalState();
        platform::armExitGuard(false);
        return status;
    } catch (const std::exception& e) {
        platform::writeCrashReport(platform::exceptionText(e));
    } catch (...) {
        platform::writeCrashReport(QStringLiteral("unbekannte Ausnahme"));
    }
    return platform::CrashExitCode;
}
