/*
 * Tests the start sequence of TProgramm by wiring every TStartHooks member to a lambda that
 * records its name in `calls`, so each case can compare the order of start steps against an
 * expected list. SetUp installs a ScriptedInteraction as the program's interaction service and
 * keeps a raw pointer `ui` to read the dialogs it was asked for and to script answers. start()
 * sets the command-line parameters, builds a fresh TProgramm over the shared order document and
 * the hooks, and runs ProgrammStart. echterAblauf swaps the recorded batch hook for the real
 * AutomatischerAblauf, so log files and standard-error lines of a batch start can be checked.
 * TearDown puts the working folder, parameters, interaction and globals back, because the start
 * changes all of them.
 */
#include "app/ProgrammStart.h"

#include "Allgemeines/LastfileUnit.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "StapelTestDaten.h"
#include "app/AuftragDokument.h"
#include "app/AutomatischerAblauf.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/Folders.h"
#include "platform/GlobalState.h"
#include "platform/Interaction.h"
#include "platform/Win1252.h"
#include "support/DbTestServer.h"
#include "support/QtPrinters.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

class ProgrammStart : public ::testing::Test {
protected:
    // A fatal assertion here ends SetUp and gtest then skips the test body. The home folder sits
    // inside the temporary folder, so relative "/HOME=" cases can start from dir.path().
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldCwd = QDir::currentPath();
        // Ownership of the service moves to setInteraction, and `ui` stays valid only while it is
        // installed; TearDown installs nullptr after the test body has finished with it.
        auto service = std::make_unique<ScriptedInteraction>();
        ui = service.get();
        setInteraction(std::move(service));
        home = dir.filePath("home");
        ASSERT_TRUE(QDir().mkpath(home));
        // Runs the real DatenbankAusEinstellungen so Globals().Datenbank is filled as in a real
        // start. The reason it reports is handed back to the start, which puts it after "Das
        // Programm startet nicht ohne seine Einstellungen: " in the unreadable-settings cases.
        hooks.EinstellungenLesen = [this](const QString& ini) {
            calls << "EinstellungenLesen " + ini;
            QString grund;
            Globals().Datenbank = DatenbankAusEinstellungen(ini, &grund);
            return grund;
        };
        hooks.EinstellungenSchreiben = [this] { calls << "EinstellungenSchreiben"; return true; };
        // A non-empty datenbankFehler simulates a failed open with the same error text the program
        // shows. In a batch start the tests expect no dialog on `ui`; that text goes to standard
        // error and the log instead.
        hooks.StammdatenOeffnen = [this] {
            calls << "StammdatenOeffnen";
            if (!datenbankFehler.isEmpty())
                MessageDlg(QStringLiteral("Fehler beim Öffnen der Stammdaten:\r\n") + datenbankFehler,
                           MsgType::Error, {mrOk});
            return datenbankFehler.isEmpty();
        };
        hooks.ErsteSeiteZeigen = [this] { calls << "ErsteSeiteZeigen"; };
        hooks.PopupZusammenfassenAnhaengen = [this] { calls << "Popup"; };
        hooks.HauptfensterZeigen = [this] { calls << "Zeigen"; };
        hooks.HauptfensterVerbergen = [this] { calls << "Verbergen"; };
        hooks.HauptfensterSchliessen = [this] { calls << "Schliessen"; };
        hooks.FensterpositionSpeichern = [this] { calls << "Position"; };
        hooks.EinstellungenErsetzen = [this] { calls << "EinstellungenErsetzen"; };
        hooks.StammdatenBearbeiten = [this] { calls << "StammdatenBearbeiten"; };
        // Records the command file and checks that no start errors were passed, so the simple
        // cases prove a clean start. The returned ablaufOk decides the exit status.
        hooks.AutomatischerAblauf = [this](const QString& datei, const QStringList& startFehler) {
            calls << "Ablauf " + datei;
            EXPECT_EQ(startFehler, QStringList());
            return ablaufOk;
        };
        // Collects each standard-error line, so batch tests can compare the whole list in order.
        hooks.FehlerAusgabe = [this](const QString& text) { stderrText << text; };
    }
    // The start switches the working folder to the home folder, so it must be restored here or the
    // next test starts from a leftover folder. ResetGlobals clears values such as HomeVerzeichnis
    // and AuftragsDatei that the start leaves behind.
    void TearDown() override
    {
        QDir::setCurrent(oldCwd);
        SetCmdLineParams({});
        setInteraction(nullptr);
        ResetGlobals();
    }
    // The real batch run, with its lines on standard error.
    void echterAblauf()
    {
        // Status lines also count as standard error, so the closing line "Automatischer Ablauf
        // abgebrochen..." shows up in stderrText after the error text.
        stapel.Statuszeile = [this](const QString& text) { stderrText << text; };
        // These runs must stop before any command, so writing any document fails the test. The
        // chained assignment gives all four PDF hooks this same lambda.
        const auto keinDokument = [] {
            ADD_FAILURE() << "a document was written";
            return false;
        };
        stapel.PdfStatistik = stapel.PdfSchnittplan = stapel.PdfSchnittliste = stapel.PdfMengenliste = keinDokument;
        // Unlike the recorded hook, this one passes the start errors on to the real run, which
        // writes them into the run's log and aborts before the first line. It also records nothing
        // in `calls`.
        hooks.AutomatischerAblauf = [this](const QString& datei, const QStringList& startFehler) {
            return AutomatischerAblauf(datei, stapel, startFehler);
        };
    }
    // Each call builds a new TProgramm, so no program state carries over between starts. Globals
    // do carry over, which is why some tests call ResetGlobals between starts.
    bool start(const QStringList& params)
    {
        SetCmdLineParams(params);
        programm = std::make_unique<TProgramm>(auftrag, hooks);
        return programm->ProgrammStart();
    }
    // Steps after the first "StammdatenOeffnen", or all of them if the database was never opened.
    // Example: {"EinstellungenLesen x", "ErsteSeiteZeigen", "StammdatenOeffnen", "Schliessen"}
    // gives {"Schliessen"}.
    QStringList callsAfterDatabase() const
    {
        const qsizetype at = calls.indexOf("StammdatenOeffnen");
        return at < 0 ? calls : calls.mid(at + 1);
    }

    QTemporaryDir dir;
    QString oldCwd;
    QString home;
    ScriptedInteraction* ui = nullptr;
    TStartHooks hooks;
    TStapelHooks stapel;
    QStringList calls;
    QStringList stderrText;
    // Empty means the simulated open succeeds.
    QString datenbankFehler;
    // Result of the recorded batch hook; false must lead to the failure exit code.
    bool ablaufOk = true;
    // The order document each TProgramm is built over; tests read its grid, undo history and title
    // after the start.
    TAuftragDokument auftrag;
    std::unique_ptr<TProgramm> programm;
};

} // namespace

// Cases cover the following. With no option, home is the current folder. The option name is
// matched in any case, and a trailing slash is not doubled. A bare file path is not read as the
// option. A relative folder is resolved from the working folder at the start and normalised, so
// "home/../home/" from dir.path() gives home + "/".
TEST_F(ProgrammStart, HomeFromOptionOrCurrentFolder)
{
    ASSERT_TRUE(QDir::setCurrent(home));
    struct Case { QStringList params; QString want; QString cwd; };
    const Case cases[] = {
        {{}, home + "/", home},
        {{"/home=" + dir.path()}, dir.path() + "/", home},
        {{"/HOME=" + home + "/"}, home + "/", home},
        // A path is never mistaken for the option.
        {{dir.path() + "/home/x.KVH"}, home + "/", home},
        // A relative folder is taken from the folder of the start.
        {{"/HOME=home"}, home + "/", dir.path()},
        {{"/HOME=home/../home/"}, home + "/", dir.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params.join(' ').toStdString());
        calls.clear();
        ASSERT_TRUE(QDir::setCurrent(c.cwd));
        EXPECT_TRUE(start(c.params));
        // HomeVerzeichnis always ends with a slash, and the settings file name is appended
        // straight to it.
        EXPECT_EQ(Globals().HomeVerzeichnis, c.want);
        EXPECT_EQ(programm->EinstellungenIni(), c.want + "ZORBEL.INI");
        // The start makes the home folder the working folder.
        EXPECT_EQ(QDir::currentPath() + "/", c.want);
        EXPECT_EQ(Globals().ProgrammVerzeichnis, platform::executableFolder() + "/");
        EXPECT_TRUE(Globals().Optimierer != nullptr);
        // The expected order is: settings read, first page, master data, popup, show. No batch
        // hook runs without "/BATCH".
        EXPECT_EQ(calls, (QStringList{"EinstellungenLesen " + c.want + "ZORBEL.INI", "ErsteSeiteZeigen",
                                      "StammdatenOeffnen", "Popup", "Zeigen"}));
        EXPECT_EQ(programm->ExitCode(), 0);
    }
}

// Calls DatenbankAusEinstellungen directly. With no settings file, the default string is used, and
// "/MDB" replaces only its data source. A stored string without a data source part is kept whole,
// whatever "/MDB" says. Section, key, the "data source" part and "/mdb" all match in any case, and
// only the data source value is swapped, so "data source=Alt.db;Mode=Read" becomes "data
// source=Neu.db;Mode=Read". A stored "Data Source=Alt.db" with nothing after it stays unchanged.
TEST_F(ProgrammStart, DatabaseFromSettingsWithMdbOverride)
{
    // The expected string when no settings file exists.
    const QString jet = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=ZORBE.mdb;Mode=ReadWrite;Extended");
    struct Case { QByteArray ini; QStringList params; QString want; };
    const Case cases[] = {
        {"", {}, jet},
        {"", {"/MDB=Demo.db"}, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=Demo.db;Mode=ReadWrite;Extended"},
        {"[version]\r\ndatenbank=Provider=PostgreSQL;Host=db1;Database=zorbel\r\n", {"/MDB=x.db"},
         "Provider=PostgreSQL;Host=db1;Database=zorbel"},
        {"[Version]\r\nDatenbank=data source=Alt.db;Mode=Read\r\n", {"/mdb=Neu.db"}, "data source=Neu.db;Mode=Read"},
        {"[Version]\r\nDatenbank=Data Source=Alt.db\r\n", {"/MDB=Neu.db"}, "Data Source=Alt.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want.toStdString());
        // The settings file is found whatever the case of its name.
        QFile::remove(dir.filePath("zorbel.ini"));
        // An empty byte array means the case runs with no settings file at all; the removal above
        // makes sure none is left from the case before.
        if (!c.ini.isEmpty()) {
            ASSERT_TRUE(testutil::writeBytes(dir.filePath("zorbel.ini"), c.ini));
        }
        SetCmdLineParams(c.params);
        EXPECT_EQ(DatenbankAusEinstellungen(dir.filePath("ZORBEL.INI")), c.want);
    }
}

// When the database fails to open, "Schliessen" is the only step after it, so "/OPEN=LAST" and
// "/Stammdaten" are never acted on. The failure shows up as exactly one error dialog, and standard
// error stays empty.
TEST_F(ProgrammStart, FailedDatabaseOpenStopsTheStart)
{
    datenbankFehler = QStringLiteral("Datei nicht gefunden");
    EXPECT_FALSE(start({"/HOME=" + home, "/OPEN=LAST", "/BATCH" "x", "/Stammdaten"}));
    EXPECT_EQ(programm->ExitCode(), StartFehlerExitCode);
    EXPECT_EQ(callsAfterDatabase(), QStringList{"Schliessen"});
    ASSERT_EQ(ui->requests().size(), 1);
    EXPECT_EQ(ui->requests()[0].text, QStringLiteral("Fehler beim Öffnen der Stammdaten:\r\nDatei nicht gefunden"));
    EXPECT_TRUE(stderrText.isEmpty());
}

// The error goes to the run's own log ("LOGFILE"), after its header and
// inside its lock, with the closing lines; it used to go headless into
// "QUORVA.LOG", where it could land amid another run's lines.
TEST_F(ProgrammStart, FailedDatabaseOpenInBatchGoesToLogAndStandardError)
{
    // Both cases get the same database error. One uses the default log, the other names its own
    // with "LOGFILE". The closing line is the one the run writes when it ends before its first
    // command.
    echterAblauf();
    datenbankFehler = QStringLiteral("Datei nicht gefunden");
    const QString schluss = QStringLiteral("Automatischer Ablauf abgebrochen vor der ersten Zeile (Status 1)");
    const struct {
        QByteArray befehle;
        QString log;
    } faelle[] = {
        {"MELDUNG=nie\r\n", "QUORVA.LOG"},
        {"LOGFILE=eigen.log\r\nMELDUNG=nie\r\n", "eigen.log"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.log.toStdString());
        ASSERT_TRUE(testutil::writeBytes(home + "/auftrag.txt", f.befehle));
        QFile::remove(home + "/QUORVA.LOG");
        QFile::remove(home + "/eigen.log");
        calls.clear();
        stderrText.clear();
        EXPECT_FALSE(start({"/HOME=" + home, "/BATCH=auftrag.txt"}));
        EXPECT_EQ(programm->ExitCode(), StartFehlerExitCode);
        EXPECT_EQ(callsAfterDatabase(), QStringList{"Schliessen"});
        EXPECT_TRUE(ui->requests().isEmpty());
        // The dialog text keeps its "\r\n", while the log line below has a space there instead:
        // "Stammdaten: Datei nicht gefunden".
        EXPECT_EQ(stderrText, (QStringList{QStringLiteral("Fehler beim Öffnen der Stammdaten:\r\nDatei nicht gefunden"),
                                           schluss}));
        EXPECT_EQ(stapeltest::LogZeilen(home + "/" + f.log),
                  stapeltest::LogKopf() + QStringList({"FEHLER: Fehler beim Öffnen der Stammdaten: Datei nicht gefunden",
                                                       "In der automatischen Optimierung ist ein Fehler aufgetreten.",
                                                       "Der automatische Ablauf wird beendet", schluss}));
        // Exactly one log file exists, the expected one, so naming "LOGFILE" leaves QUORVA.LOG
        // unwritten.
        EXPECT_EQ(QDir(home).entryList({"*.LOG", "*.log"}, QDir::Files), QStringList{f.log});
        // The interaction service of the program is back in place.
        EXPECT_EQ(&interaction(), ui);
    }
}

// A settings file that is there but cannot be read (a folder, a FIFO, no
// read right) stops the start with its reason, in the window and in a
// batch run's log: its defaults would post stock that "Ohne Lagerbestand"
// forbids or open the default database instead of a shared server. It
// used to be ignored without a word; a FIFO must not hold the start up.
TEST_F(ProgrammStart, AnUnreadableSettingsFileStopsTheStart)
{
    echterAblauf();
    const QString ini = home + "/ZORBEL.INI";
    const QString schluss = QStringLiteral("Automatischer Ablauf abgebrochen vor der ersten Zeile (Status 1)");
    ASSERT_TRUE(testutil::writeBytes(home + "/auftrag.txt", "MELDUNG=nie\r\n"));
    // The three ways to make the path unreadable are: a folder at the settings path, a named pipe
    // (mode 0600), or a file whose only permission is owner write.
    const auto ordner = [&] { return QDir().mkdir(ini); };
    const auto fifo = [&] { return ::mkfifo(QFile::encodeName(ini).constData(), 0600) == 0; };
    const auto gesperrt = [&] {
        return testutil::writeBytes(ini, "[Grundwerte]\r\nNachbestellen=2\r\n")
            && QFile::setPermissions(ini, QFile::WriteOwner);
    };
    const struct {
        const char* name;
        std::function<bool()> anlegen;
        QString grund;
    } arten[] = {
        {"Ordner", ordner, ini + " ist ein Ordner, keine Datei."},
        {"FIFO", fifo, ini + " ist eine benannte Pipe (FIFO), keine Datei."},
        {"ohne Leserecht", gesperrt, ini + " kann nicht gelesen werden: Zugriff verweigert"},
    };
    for (const auto& a : arten) {
        // Root reads a file without read right.
        if (QByteArray(a.name) == "ohne Leserecht" && ::geteuid() == 0)
            continue;
        const QString text = "Das Programm startet nicht ohne seine Einstellungen: " + a.grund;
        // Each kind runs once in the window and once as a batch start, with everything reset and
        // rebuilt before each run.
        for (const bool stapel : {false, true}) {
            SCOPED_TRACE(std::string(a.name) + (stapel ? " batch" : " window"));
            // Removes whatever the previous run left at the path, whether a folder, a pipe or a
            // file.
            QDir(ini).removeRecursively();
            QFile::remove(ini);
            QFile::remove(home + "/QUORVA.LOG");
            ASSERT_TRUE(a.anlegen());
            calls.clear();
            stderrText.clear();
            ui->clear();
            EXPECT_FALSE(stapel ? start({"/HOME=" + home, "/BATCH=auftrag.txt"}) : start({"/HOME=" + home}));
            EXPECT_EQ(programm->ExitCode(), StartFehlerExitCode);
            // Only the read and the closing appear: the start stops before the first page and
            // before the database.
            EXPECT_EQ(calls, (QStringList{"EinstellungenLesen " + home + "/ZORBEL.INI", "Schliessen"}));
            if (stapel) {
                EXPECT_TRUE(ui->requests().isEmpty());
                EXPECT_EQ(stderrText, (QStringList{text, schluss}));
                EXPECT_EQ(stapeltest::LogZeilen(home + "/QUORVA.LOG"),
                          stapeltest::LogKopf() + QStringList({"FEHLER: " + text,
                                                               "In der automatischen Optimierung ist ein Fehler "
                                                               "aufgetreten.",
                                                               "Der automatische Ablauf wird beendet", schluss}));
            } else {
                ASSERT_EQ(ui->requests().size(), 1);
                EXPECT_EQ(ui->requests()[0].text, text);
                EXPECT_EQ(ui->requests()[0].msgType, MsgType::Error);
                EXPECT_TRUE(stderrText.isEmpty());
            }
        }
        // Gives the owner read and write on the path again before the next kind.
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
    }
}

// The missing folder is reported with a trailing slash added, the database is never opened, and
// the window is still closed.
TEST_F(ProgrammStart, MissingHomeFolderStopsTheStart)
{
    EXPECT_FALSE(start({"/HOME=" + dir.filePath("fehlt")}));
    EXPECT_EQ(programm->ExitCode(), StartFehlerExitCode);
    EXPECT_FALSE(calls.contains("StammdatenOeffnen"));
    EXPECT_TRUE(calls.contains("Schliessen"));
    ASSERT_EQ(ui->requests().size(), 1);
    EXPECT_EQ(ui->requests()[0].text,
              QStringLiteral("Das Home-Verzeichnis %1/ ist nicht vorhanden.").arg(dir.filePath("fehlt")));
}

// "/STAMMDATEN" wins over "/OPEN" and "/BATCH": settings are replaced, the window is hidden, and
// the master-data editor runs before closing. ProgrammStart returns false but the exit code stays
// 0, so a false return alone does not mean a failed start.
TEST_F(ProgrammStart, MasterDataOnlyShowsNoMainWindow)
{
    EXPECT_FALSE(start({"/HOME=" + home, "/STAMMDATEN", "/OPEN=" + home + "/a.KVH", "/BATCH=x.txt"}));
    EXPECT_EQ(programm->ExitCode(), 0);
    EXPECT_EQ(callsAfterDatabase(), (QStringList{"Popup", "EinstellungenErsetzen", "Verbergen", "StammdatenBearbeiten", "Schliessen"}));
    EXPECT_TRUE(ui->requests().isEmpty());
}

TEST_F(ProgrammStart, OpenLastOrNamedOrder)
{
    // An order file to open.
    const QString datei = home + "/Auftrag 1.KVH";
    // Saves the empty order document as a real file, so opening it later succeeds.
    ASSERT_TRUE(auftrag.AuftragSpeichern(datei));
    // Six menu actions back the recent-file list, which is stored in user.ini inside the temporary
    // folder.
    QAction items[6];
    TLastFiles lastFiles(dir.filePath("user.ini"), {&items[0], &items[1], &items[2], &items[3], &items[4], &items[5]});
    auftrag.LastFiles = &lastFiles;

    // With an empty recent list, "LAST" in any case opens nothing and asks nothing.
    for (const QString& last : {QStringLiteral("LAST"), QStringLiteral("last"), QStringLiteral("Last")}) {
        SCOPED_TRACE(last.toStdString());
        calls.clear();
        EXPECT_TRUE(start({"/HOME=" + home, "/OPEN=" + last}));
        EXPECT_EQ(Globals().AuftragsDatei, QString());
        EXPECT_TRUE(ui->requests().isEmpty());
    }
    lastFiles.Add(datei);
    EXPECT_TRUE(start({"/HOME=" + home, "/open=last"}));
    EXPECT_EQ(Globals().AuftragsDatei, datei);
    // Clears AuftragsDatei, so the named-file start below has to set it by itself.
    ResetGlobals();
    EXPECT_TRUE(start({"/HOME=" + home, "/OPEN=" + datei}));
    EXPECT_EQ(Globals().AuftragsDatei, datei);
    EXPECT_TRUE(ui->requests().isEmpty());
}

// A refused "/OPEN" file used to keep its name on the empty order, and the
// next "Speichern" (or a batch "SPEICHERN") replaced it with that order.
TEST_F(ProgrammStart, ARefusedOrderIsNotNamedAndAtABatchStartTheRunFails)
{
    const QString datei = home + "/Wichtig.KVH";
    // The second data row has quantity -2. The expected refusal below names the file, row 2 and
    // the negative quantity.
    const QByteArray wichtig = "KVH-Liste Ver 1.0:\r\nKunde=Wichtig\r\nDaten:\r\n1|2,000|KVH0612||||\r\n-2|3,000|KVH0612||||\r\n";
    ASSERT_TRUE(testutil::writeBytes(datei, wichtig));
    const QString grund = QStringLiteral("Fehler beim Einlesen der Datei ") + datei
        + QStringLiteral(", Zeile 2: Menge -2 ist negativ.");

    // In the window: the refusal is shown, the order stays new and unnamed,
    // and "Speichern" asks for a name.
    EXPECT_TRUE(start({"/HOME=" + home, "/OPEN=" + datei}));
    ASSERT_EQ(ui->requests().size(), 1);
    EXPECT_EQ(ui->requests()[0].text, grund);
    EXPECT_EQ(Globals().AuftragsDatei, QString());
    // An order with no file name is shown as "[Unbekannt]" in the title.
    EXPECT_EQ(auftrag.Titel, QStringLiteral("ZORBEL [Unbekannt]"));
    ui->clear();
    // Cancels the save dialog that "Speichern" must open for an unnamed order. The file on disk
    // must keep its original bytes.
    ui->pushButton(mrCancel);
    EXPECT_FALSE(auftrag.DateiSpeichernExecute());
    ASSERT_EQ(ui->requests().size(), 1);
    EXPECT_EQ(ui->requests()[0].kind, DialogKind::SaveFile);
    EXPECT_EQ(testutil::readBytes(datei), wichtig);

    // A batch start: the refusal goes to the log and standard error, the
    // command file does not run, and the program ends with status 1.
    ResetGlobals();
    ui->clear();
    calls.clear();
    echterAblauf();
    ASSERT_TRUE(testutil::writeBytes(home + "/befehle.txt", "MELDUNG=nie\r\n"));
    EXPECT_FALSE(start({"/HOME=" + home, "/OPEN=" + datei, "/BATCH=befehle.txt"}));
    EXPECT_EQ(programm->ExitCode(), StartFehlerExitCode);
    // The window is shown before the refusal ends the start. The log's "vor der ersten Zeile" line
    // below proves the command file never ran.
    EXPECT_EQ(callsAfterDatabase(), (QStringList{"Popup", "Zeigen", "Schliessen"}));
    EXPECT_TRUE(ui->requests().isEmpty());
    const QString schluss = QStringLiteral("Automatischer Ablauf abgebrochen vor der ersten Zeile (Status 1)");
    EXPECT_EQ(stderrText, (QStringList{grund, schluss}));
    EXPECT_EQ(stapeltest::LogZeilen(home + "/QUORVA.LOG"),
              stapeltest::LogKopf() + QStringList({"FEHLER: " + grund,
                                                   "In der automatischen Optimierung ist ein Fehler aufgetreten.",
                                                   "Der automatische Ablauf wird beendet", schluss}));
    EXPECT_EQ(Globals().AuftragsDatei, QString());
    EXPECT_EQ(&interaction(), ui);
    EXPECT_EQ(testutil::readBytes(datei), wichtig);
}

// The batch runs only after the popup and the window. ProgrammStart returns true in both cases, so
// only ExitCode tells a failed run.
TEST_F(ProgrammStart, BatchRunsAfterTheWindowIsShownAndGivesTheExitStatus)
{
    EXPECT_TRUE(start({"/HOME=" + home, "/BATCH=befehle.txt"}));
    EXPECT_EQ(callsAfterDatabase(), (QStringList{"Popup", "Zeigen", "Ablauf befehle.txt"}));
    EXPECT_EQ(programm->ExitCode(), 0);

    // A run that stopped on an error ends the program with status 1.
    calls.clear();
    ablaufOk = false;
    EXPECT_TRUE(start({"/HOME=" + home, "/BATCH=befehle.txt"}));
    EXPECT_EQ(callsAfterDatabase(), (QStringList{"Popup", "Zeigen", "Ablauf befehle.txt"}));
    EXPECT_EQ(programm->ExitCode(), StartFehlerExitCode);
}

// A hook the start needs, or another part of the program, left unwired
// ends the start before it reads anything, with the names; it used to be
// found only when a command reached it.
TEST_F(ProgrammStart, AnUnwiredPartEndsTheStartAndSaysWhich)
{
    // Keeps the full hook set, so each case starts from it and removes just one hook.
    const TStartHooks alle = hooks;
    const struct {
        const char* name;
        void (*loeschen)(TStartHooks&);
        QStringList teile;
        QString fehlend;
    } faelle[] = {
        {"Einstellungen", [](TStartHooks& h) { h.EinstellungenSchreiben = nullptr; }, {}, "EinstellungenSchreiben"},
        {"Stammdaten", [](TStartHooks& h) { h.StammdatenOeffnen = nullptr; }, {}, "StammdatenOeffnen"},
        {"Bearbeiten", [](TStartHooks& h) { h.StammdatenBearbeiten = nullptr; }, {}, "StammdatenBearbeiten"},
        {"Ablauf", [](TStartHooks& h) { h.AutomatischerAblauf = nullptr; }, {}, "AutomatischerAblauf"},
        {"Teile", [](TStartHooks& h) { h.AutomatischerAblauf = nullptr; }, {"Drucken", "Exportieren"},
         "AutomatischerAblauf, Drucken, Exportieren"},
        {"Fenster", [](TStartHooks&) {}, {"Etikettendruck"}, "Etikettendruck"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        hooks = alle;
        f.loeschen(hooks);
        calls.clear();
        ui->clear();
        // Cleared so the check below proves the start stopped before reading the home option.
        Globals().HomeVerzeichnis.clear();
        SetCmdLineParams({"/HOME=" + home});
        programm = std::make_unique<TProgramm>(auftrag, hooks);
        EXPECT_FALSE(programm->ProgrammStart(f.teile));
        EXPECT_EQ(programm->ExitCode(), StartFehlerExitCode);
        // Only the closing hook runs: no settings are read and no database is opened.
        EXPECT_EQ(calls, QStringList{"Schliessen"});
        EXPECT_TRUE(Globals().HomeVerzeichnis.isEmpty());
        ASSERT_EQ(ui->requests().size(), 1);
        EXPECT_EQ(ui->requests()[0].text,
                  QStringLiteral("Das Programm kann nicht starten: nicht angebunden sind ") + f.fehlend + ".");
        EXPECT_EQ(ui->requests()[0].msgType, MsgType::Error);
    }

    // A batch start says it on standard error.
    hooks = alle;
    hooks.StammdatenBearbeiten = nullptr;
    ui->clear();
    stderrText.clear();
    SetCmdLineParams({"/HOME=" + home, "/BATCH=befehle.txt"});
    programm = std::make_unique<TProgramm>(auftrag, hooks);
    EXPECT_FALSE(programm->ProgrammStart());
    EXPECT_EQ(programm->ExitCode(), StartFehlerExitCode);
    EXPECT_TRUE(ui->requests().isEmpty());
    EXPECT_EQ(stderrText,
              QStringList{QStringLiteral("Das Programm kann nicht starten: nicht angebunden sind StammdatenBearbeiten.")});
}

TEST_F(ProgrammStart, CloseQuery)
{
    // Each case gives the batch mode, the order and layout change flags, the file name, the
    // scripted answers, the close result, the recorded hooks, and how many dialogs were asked for.
    struct Case {
        const char* name;
        bool stapel;
        bool geaendert;
        bool layout;
        QString datei;
        QList<DialogResult> antworten;
        bool want;
        QStringList wantCalls;
        int fragen;
    };
    DialogResult ja;
    ja.button = mrYes;
    DialogResult nein;
    nein.button = mrNo;
    DialogResult abbrechen;
    abbrechen.button = mrCancel;
    // A save dialog answer carries the chosen path in `value`, with Ok as its button.
    DialogResult speichernUnter;
    speichernUnter.button = mrOk;
    speichernUnter.value = home + "/Neu.KVH";
    const QString benannt = home + "/Benannt.KVH";
    // Cases: unchanged closes and saves the position. Cancel keeps the window open but still
    // writes changed settings. No closes without saving. Yes saves a named order to its file. Yes
    // on an unnamed order opens a save dialog, where cancel keeps the window open with no hook
    // run. A batch run asks nothing and runs no hook.
    const Case cases[] = {
        {"unveraendert", false, false, false, "", {}, true, {"Position"}, 0},
        {"Abbrechen mit Layout", false, true, true, benannt, {abbrechen}, false, {"EinstellungenSchreiben"}, 1},
        {"Nein", false, true, false, benannt, {nein}, true, {"Position"}, 1},
        {"Ja benannt", false, true, false, benannt, {ja}, true, {"Position"}, 1},
        {"Ja unbenannt, Dialog abgebrochen", false, true, false, "", {ja, abbrechen}, false, {}, 2},
        {"Ja unbenannt, gespeichert", false, true, true, "", {ja, speichernUnter}, true, {"Position", "EinstellungenSchreiben"}, 2},
        {"Stapelbetrieb", true, true, true, "", {}, true, {}, 0},
    };
    // One program serves every case; each case sets its state only through Globals.
    programm = std::make_unique<TProgramm>(auftrag, hooks);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        ui->clear();
        QFile::remove(benannt);
        QFile::remove(home + "/Neu.KVH");
        Globals().Stapelbetrieb = c.stapel;
        Globals().Geaendert = c.geaendert;
        Globals().LayoutGeaendert = c.layout;
        Globals().AuftragsDatei = c.datei;
        for (const DialogResult& a : c.antworten)
            ui->push(a);
        EXPECT_EQ(programm->FormCloseQuery(), c.want);
        EXPECT_EQ(calls, c.wantCalls);
        EXPECT_EQ(ui->requests().size(), c.fragen);
        if (c.fragen > 0) {
            // The question names the file as stored; for an unnamed order it reads "Soll die Datei
            // gespeichert werden?" with two spaces.
            EXPECT_EQ(ui->requests()[0].text, "Soll die Datei " + c.datei + " gespeichert werden?");
        }
        if (c.fragen == 2) {
            EXPECT_EQ(ui->requests()[1].kind, DialogKind::SaveFile);
        }
        // Only the two saving cases may leave a file behind.
        EXPECT_EQ(QFile::exists(home + "/Neu.KVH"), c.name == std::string("Ja unbenannt, gespeichert"));
        EXPECT_EQ(QFile::exists(benannt), c.name == std::string("Ja benannt"));
    }
}

TEST_F(ProgrammStart, HistoryStartsWithTheEmptyOrder)
{
    // A row with quantity 5 put in before the start must be gone afterwards.
    auftrag.Grid().SetRows(1);
    auftrag.Grid().SetCellText(spMenge, 1, "5");
    ASSERT_TRUE(start({"/HOME=" + home}));
    EXPECT_EQ(auftrag.Grid().Rows(), 0);
    // The start resets the history to a single state at index 0, with nothing to undo.
    EXPECT_EQ(auftrag.Undo().currentIndex(), 0);
    EXPECT_FALSE(auftrag.Undo().canUndo());

    // The first edit can be undone back to the empty order.
    auftrag.Grid().SetRows(1);
    auftrag.Grid().SetCellText(spMenge, 1, "3");
    // Records the edited grid as a new step. Undo then goes back to the empty order that the start
    // recorded.
    auftrag.Undo().Snapshot();
    ASSERT_TRUE(auftrag.Undo().canUndo());
    auftrag.Undo().Undo();
    EXPECT_EQ(auftrag.Grid().Rows(), 0);
}

// Qt's display plugin calls exit() when the X server goes away. The data
// module's connection was then closed after Qt's list of connections was
// gone: freed memory used, a crash or a corrupted heap. Armed for the run,
// the exit guard ends the process with the status and destroys nothing.
TEST(ProgrammEnde, AnExitDuringTheRunEndsWithItsStatusAndDestroysNothing)
{
    dbtest::TestDatenbank db(dbtest::Backend::SQLite, schemaOrdner());
    // Flushes stdio buffers before forking, so text buffered in the parent is not written a second
    // time by the child.
    std::fflush(nullptr);
    const pid_t kind = ::fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
        // The child opens the master data on a test database. If that fails it ends with 2, so
        // only the path through the armed guard can give 5.
        Globals().Datenbank = db.verbindung();
        Globals().HomeVerzeichnis = db.home() + u'/';
        if (!StammdatenOeffnen())
            ::_exit(2);
        platform::armExitGuard(true);
        std::exit(5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(kind, &status, 0), kind);
    // Death by a signal would show a crash during process exit, so it fails here with the signal
    // number.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 5);
}

TEST(ProgrammStartOhneAnzeige, DisplayPlatformOrBatchDecide)
{
    // The three variables are saved, cleared for each case and put back at the end, so the test
    // leaves the environment as it found it.
    const char* namen[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    QByteArray alt[3];
    for (int i = 0; i < 3; ++i)
        alt[i] = qgetenv(namen[i]);
    const struct {
        const char* variable; // set to a value, or none
        QStringList args;
        bool fehlt;
        // fehlt is the expected AnzeigeFehlt result; stapel is the expected StapelStartIn result.
        bool stapel;
    } faelle[] = {
        {nullptr, {}, true, false},
        {nullptr, {"/HOME=/x"}, true, false},
        {nullptr, {"/batch=auftrag.txt"}, true, true},
        {nullptr, {"/BATCH="}, true, false},
        {nullptr, {"-platform", "offscreen"}, false, false},
        {"DISPLAY", {}, false, false},
        {"WAYLAND_DISPLAY", {}, false, false},
        {"QT_QPA_PLATFORM", {"/BATCH=a"}, false, true},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.variable ? f.variable : "none");
        for (const char* n : namen)
            qunsetenv(n);
        if (f.variable)
            qputenv(f.variable, ":1");
        EXPECT_EQ(AnzeigeFehlt(f.args), f.fehlt) << f.args.join(' ').toStdString();
        EXPECT_EQ(StapelStartIn(f.args), f.stapel) << f.args.join(' ').toStdString();
    }
    for (int i = 0; i < 3; ++i)
        alt[i].isNull() ? void(qunsetenv(namen[i])) : void(qputenv(namen[i], alt[i]));
}
