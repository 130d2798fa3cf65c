/*
 * Checks the library's environment helpers under GoogleTest on Qt: registry values, saved window
 * positions, configuration and temp folders, command-line options, the choice of user name,
 * Windows-1252 file I/O, file lists, starting programs and Enter as Tab. The LibUmgebung fixture
 * points the XDG configuration and data variables and TMPDIR into one temporary folder, so the
 * user hive lives under "config" and the machine hive under "machine". It also installs a
 * ScriptedInteraction. A test queues dialog answers with push, pushButton or pushValue before the
 * call under test, then reads the recorded requests or, through shownTexts, only the plain
 * messages. TearDown puts the previous interaction and variables back, so no test sees another's
 * state.
 */
#include "Allgemeines/Lib.h"

#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "platform/Registry.h"
#include "platform/Win1252.h"
#include "support/QtPrinters.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <stdexcept>

namespace {

using platform::DialogKind;
using platform::DialogResult;
using platform::ScriptedInteraction;

// Every test gets its own configuration folders (user and machine hive),
// a scripted interaction and an empty command line.
class LibUmgebung : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so no test runs with the real user folders.
        ASSERT_TRUE(m_dir.isValid());
        // The old values are kept for TearDown; an unset variable reads as a null QByteArray,
        // which is how TMPDIR is told apart later.
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        m_oldDirs = qgetenv("XDG_CONFIG_DIRS");
        m_oldData = qgetenv("XDG_DATA_HOME");
        m_oldTmp = qgetenv("TMPDIR");
        // The folder is created before TMPDIR names it; GetTempDir is later expected to return an
        // existing folder below it.
        ASSERT_TRUE(QDir().mkpath(path("tmp")));
        qputenv("TMPDIR", path("tmp").toUtf8());
        qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
        // The first machine configuration folder acts as the machine hive; writeMachineValue
        // writes its registry.ini below this path.
        qputenv("XDG_CONFIG_DIRS", path("machine").toUtf8());
        qputenv("XDG_DATA_HOME", path("data").toUtf8());
        // m_ui keeps a non-owning pointer because ownership moves into the platform on the next
        // line; it is valid only until TearDown swaps the interaction back.
        auto scripted = std::make_unique<ScriptedInteraction>();
        m_ui = scripted.get();
        m_oldUi = platform::setInteraction(std::move(scripted));
        // The command line and the remembered user name are process-wide, so both are reset before
        // each test.
        SetCmdLineParams({});
        ClearChosenUserName();
    }
    void TearDown() override
    {
        // The returned scripted interaction is discarded and destroyed here, so m_ui must not be
        // used after this point.
        platform::setInteraction(std::move(m_oldUi));
        // Cleared again so a name chosen by dialog in one test is not returned in the next.
        ClearChosenUserName();
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
        qputenv("XDG_CONFIG_DIRS", m_oldDirs);
        qputenv("XDG_DATA_HOME", m_oldData);
        // TMPDIR is removed again when it was unset before, rather than being left set to an empty
        // value.
        if (m_oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTmp);
    }
    // Only joins the name to the temporary folder; nothing is created.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    void writeMachineValue(const QString& key, const QString& name, const QString& value)
    {
        // Builds one INI section with CRLF line ends, for example key "Software\X", name "A",
        // value "1" gives [Software\X], then A="1".
        QByteArray ini = "[" + key.toUtf8() + "]\r\n" + name.toUtf8() + "=\"" + value.toUtf8() + "\"\r\n";
        // The text is encoded as Windows-1252 before writing. A failing ASSERT here returns only
        // from this helper, not from the calling test.
        ASSERT_TRUE(testutil::writeBytes(path("machine/Mirova/registry.ini"), platform::toWin1252(QString::fromUtf8(ini))));
    }
    // Only Message requests are collected; questions, choices and inputs are skipped, so an empty
    // result means no message was shown, even if something was asked.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const platform::DialogRequest& r : m_ui->requests())
            if (r.kind == DialogKind::Message)
                texts.append(r.text);
        return texts;
    }

    // Removed with all its contents when the fixture is destroyed.
    QTemporaryDir m_dir;
    ScriptedInteraction* m_ui = nullptr;
    std::unique_ptr<platform::Interaction> m_oldUi;
    // Saved environment values, restored in TearDown.
    QByteArray m_oldConfig, m_oldDirs, m_oldData, m_oldTmp;
};

// --- Registry ---------------------------------------------------------------------

TEST_F(LibUmgebung, WriteRegistryStoresEachTypeAndReadsStringsBack)
{
    // Registry key paths keep the Windows backslash form even though the hives are files here.
    const QString key = QStringLiteral("Software\\Mirova\\Test");
    // Umlauts, ß and the broken bar check that text survives the hive's encoding unchanged.
    EXPECT_TRUE(WriteRegistry(HKEY_CURRENT_USER, key, QStringLiteral("Text"), QStringLiteral("Größe ¦ 1")));
    EXPECT_TRUE(WriteRegistry(HKEY_CURRENT_USER, key, QStringLiteral("Zahl"), 42));
    EXPECT_TRUE(WriteRegistry(HKEY_CURRENT_USER, key, QStringLiteral("Wahr"), true));
    EXPECT_TRUE(WriteRegistry(HKEY_CURRENT_USER, key, QStringLiteral("Betrag"), 12.5));
    EXPECT_TRUE(WriteRegistry(HKEY_CURRENT_USER, key, QStringLiteral("Datum"), QDate(1900, 1, 1)));

    // An absent value and an absent key both give a null QString; neither shows a message.
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("Text")), QStringLiteral("Größe ¦ 1"));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("fehlt")), QString());
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, QStringLiteral("Software\\Fehlt"), QStringLiteral("Text")), QString());

    // readRegistryValue exposes the stored type: an int is stored as Integer, and true is stored
    // as the integer 1.
    const auto zahl = platform::readRegistryValue(HKEY_CURRENT_USER, key, QStringLiteral("Zahl"));
    ASSERT_TRUE(zahl);
    EXPECT_EQ(zahl->type, platform::RegistryValue::Type::Integer);
    EXPECT_EQ(zahl->integer, 42);
    EXPECT_EQ(platform::readRegistryValue(HKEY_CURRENT_USER, key, QStringLiteral("Wahr"))->integer, 1);
    // 12.5 as currency: 125000 ten-thousandths, 8 bytes little-endian.
    EXPECT_EQ(platform::readRegistryValue(HKEY_CURRENT_USER, key, QStringLiteral("Betrag"))->binary,
              QByteArray::fromHex("48e8010000000000"));
    // 01.01.1900 is day 2 as a double.
    EXPECT_EQ(platform::readRegistryValue(HKEY_CURRENT_USER, key, QStringLiteral("Datum"))->binary,
              QByteArray::fromHex("0000000000000040"));
    // Neither the writes nor the reads of absent values showed anything.
    EXPECT_TRUE(shownTexts().isEmpty());
}

TEST_F(LibUmgebung, WriteRegistryReportsFailuresAndReturns)
{
    // A QStringList is no type WriteRegistry can store, so it fails with a message instead of
    // writing.
    EXPECT_FALSE(WriteRegistry(HKEY_CURRENT_USER, QStringLiteral("Software\\X"), QStringLiteral("Liste"),
                               QStringList{QStringLiteral("a")}));
    // The key does not exist in the machine hive, and this write does not create it there, unlike
    // in the user hive.
    EXPECT_FALSE(WriteRegistry(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\X"), QStringLiteral("A"), 1));
    // The messages appear in call order, each prefixed "Registry Error: "; the missing key follows
    // after CRLF.
    EXPECT_EQ(shownTexts(), (QStringList{QStringLiteral("Registry Error: Ungültiger Typ für WriteRegistry"),
                                         QStringLiteral("Registry Error: Schlüssel für WriteRegistry nicht gefunden\r\nSoftware\\X")}));
}

// --- Window position ------------------------------------------------------------------

TEST_F(LibUmgebung, ApplyWindowPosValueKeepsWindowsReachable)
{
    // With this 1920x1080 desktop: x=-950 with width 1024 leaves 74 px visible, below 100, so x
    // becomes 0; x=-900 leaves 124 px, so x stays.
    const QRect desktop(0, 0, 1920, 1080);
    // The value text is a letter M or N for maximized or normal, four numbers each closed by a
    // slash, then free text returned in extra.
    const struct {
        const char* value;
        bool sizeable;
        QRect want;
        bool maximized;
        const char* extra;
    } cases[] = {
        {"M-8/-8/1936/1056/", true, QRect(-8, -8, 1936, 1056), true, ""},
        {"N3000/80/1024/768/", true, QRect(0, 80, 1024, 768), false, ""},        // beyond the right edge
        {"N-950/80/1024/768/", true, QRect(0, 80, 1024, 768), false, ""},        // less than 100 px visible
        {"N-900/1000/1024/768/", true, QRect(-900, 0, 1024, 768), false, ""},    // top beyond the bottom edge
        {"N120/80/1024/768/", false, QRect(120, 80, 300, 200), false, ""},       // dialog keeps its size
        {"N120/80/1024/768/Spalten/3", true, QRect(120, 80, 1024, 768), false, "Spalten/3"},
        {"120/80", true, QRect(120, 0, 0, 0), false, ""},                        // missing numbers are 0
    };
    // Every case starts from the same 300x200 form and the non-empty extra "alt", so each expected
    // extra shows it is overwritten, even with an empty string.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TFormBounds form;
        form.Bounds = QRect(10, 10, 300, 200);
        form.Sizeable = c.sizeable;
        QString extra = QStringLiteral("alt");
        // Even a partial value counts as applied; only an empty value returns false, as the last
        // call shows.
        ASSERT_TRUE(ApplyWindowPosValue(QString::fromLatin1(c.value), desktop, form, extra));
        EXPECT_EQ(form.Bounds, c.want);
        EXPECT_EQ(form.Maximized, c.maximized);
        EXPECT_EQ(extra, QString::fromLatin1(c.extra));
    }
    TFormBounds form;
    QString extra;
    EXPECT_FALSE(ApplyWindowPosValue(QString(), desktop, form, extra));
}

TEST_F(LibUmgebung, WindowPositionRoundTripThroughTheRegistry)
{
    TFormBounds form;
    form.Bounds = QRect(20, 30, 400, 300);
    QString extra;
    // With nothing saved for TEST, RestoreWindowPosEx reports false and leaves the bounds alone.
    EXPECT_FALSE(RestoreWindowPosEx(form, QStringLiteral("TEST"), false, extra));
    EXPECT_EQ(form.Bounds, QRect(20, 30, 400, 300));

    TFormBounds saved;
    saved.Bounds = QRect(50, 60, 320, 240);
    // A normal window gives N, then x/y/w/h each closed by a slash; an empty extra leaves the
    // value ending on the slash.
    EXPECT_EQ(WindowPosValue(saved, QString()), QStringLiteral("N50/60/320/240/"));
    // One save writes two values: the general WindowPos and one named after the primary screen
    // size.
    SaveWindowPos(saved, QStringLiteral("TEST"), QStringLiteral("x"));
    const QString key = QStringLiteral("Software\\Mirova\\TEST");
    // The size-specific value name depends on the test machine's screen, for example
    // WindowPos1920x1080, so it is built here from the same screen.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("WindowPos")), QStringLiteral("N50/60/320/240/x"));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key,
                                 QStringLiteral("WindowPos%1x%2").arg(screen.width()).arg(screen.height())),
              QStringLiteral("N50/60/320/240/x"));

    // The value of the current desktop size wins over the general one.
    WriteRegistry(HKEY_CURRENT_USER, key, QStringLiteral("WindowPos"), QStringLiteral("N1/2/3/4/"));
    // The general value was changed to 1/2/3/4, yet the size-specific 50/60/320/240 is restored,
    // along with its extra.
    ASSERT_TRUE(RestoreWindowPosEx(form, QStringLiteral("TEST"), true, extra));
    EXPECT_EQ(form.Bounds, QRect(50, 60, 320, 240));
    EXPECT_EQ(extra, QStringLiteral("x"));
    EXPECT_TRUE(m_ui->requests().isEmpty()); // Ctrl is not held
}

TEST_F(LibUmgebung, CtrlHeldOffersToResetTheWindowPosition)
{
    WriteRegistry(HKEY_CURRENT_USER, QStringLiteral("Software\\Mirova\\TEST"), QStringLiteral("WindowPos"),
                  QStringLiteral("N50/60/320/240/x"));
    // Ctrl stays held until the end of the test, also when it fails.
    struct CtrlHeld {
        // A QWindow gives the simulated key press a target, so Qt's modifier state reflects Ctrl.
        QWindow window;
        CtrlHeld() { QTest::keyPress(&window, Qt::Key_Control, Qt::ControlModifier); }
        // Released without modifiers: a release that still names Ctrl leaves
        // it held for the cases after this one.
        ~CtrlHeld() { QTest::keyRelease(&window, Qt::Key_Control, Qt::NoModifier); }
    } ctrl;
    // If the platform does not report the simulated modifier, the remaining checks would be
    // meaningless, so the test stops here.
    ASSERT_TRUE(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);

    // The answers are used in queue order: index 0 picks the first button, "Rücksetzen", and index
    // 1 the second, "Nicht ändern".
    DialogResult reset;
    reset.index = 0;
    DialogResult keep;
    keep.index = 1;
    m_ui->push(reset);
    m_ui->push(keep);

    TFormBounds form;
    form.Bounds = QRect(20, 30, 400, 300);
    QString extra;
    // Choosing reset makes RestoreWindowPosEx return false and keep the form's current bounds.
    EXPECT_FALSE(RestoreWindowPosEx(form, QStringLiteral("TEST"), true, extra));
    EXPECT_EQ(form.Bounds, QRect(20, 30, 400, 300));
    // Choosing keep restores the saved position.
    EXPECT_TRUE(RestoreWindowPosEx(form, QStringLiteral("TEST"), true, extra));
    EXPECT_EQ(form.Bounds, QRect(50, 60, 320, 240));
    // Without AskReset nobody is asked, Ctrl or not.
    EXPECT_TRUE(RestoreWindowPosEx(form, QStringLiteral("TEST"), false, extra));

    // Two requests only: the call without AskReset asked nothing.
    ASSERT_EQ(m_ui->requests().size(), 2);
    const platform::DialogRequest& question = m_ui->requests()[0];
    EXPECT_EQ(question.kind, DialogKind::CustomButtons);
    EXPECT_EQ(question.msgType, platform::MsgType::Confirmation);
    EXPECT_EQ(question.text, QStringLiteral("Soll die Fenster-Position für TEST zurückgesetzt werden?"));
    // The button order fixes the index meaning used by the queued answers above.
    EXPECT_EQ(question.items, (QStringList{QStringLiteral("Rücksetzen"), QStringLiteral("Nicht ändern")}));
}

// --- Folders ------------------------------------------------------------------------

TEST_F(LibUmgebung, UserFoldersAndIniFile)
{
    // CSIDL ids map to the XDG folders set in SetUp; an unknown id such as 0x7777 gives an empty
    // string.
    EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), path("config"));
    EXPECT_EQ(GetSpecialFolder(CSIDL_LOCAL_APPDATA), path("data"));
    EXPECT_EQ(GetSpecialFolder(0x7777), QString());

    // With -1 the user configuration folder is used and the named subfolder is created on the
    // spot.
    EXPECT_EQ(GetUserDataFolder(QStringLiteral("ZORBEL"), QString(), -1), path("config/ZORBEL"));
    EXPECT_TRUE(QFileInfo(path("config/ZORBEL")).isDir());
    EXPECT_EQ(GetUserDataFolder(QStringLiteral("ZORBEL"), QStringLiteral("Sub"), -1), path("config/ZORBEL/Sub"));
    // An unknown folder id falls back to a relative path in the current folder.
    EXPECT_EQ(GetUserDataFolder(QStringLiteral("X"), QStringLiteral("a.txt"), 0x7777), QStringLiteral("./a.txt"));
    // The INI file is named after the program in upper-case, inside a folder of the same name.
    EXPECT_EQ(GetIniFileName(QStringLiteral("ZORBEL")), path("config/ZORBEL/ZORBEL.INI"));
    const QString exe = platform::executableBaseName();
    // Without a name, the executable's base name is used for both the folder and the file.
    EXPECT_EQ(GetIniFileName(), path("config/") + exe + u'/' + exe + QStringLiteral(".INI"));

    // A file in the way of the folder.
    ASSERT_TRUE(testutil::writeBytes(path("config/Blockiert"), "x"));
    // A plain file where the folder should be makes the call throw instead of returning a path
    // that cannot hold files.
    EXPECT_THROW(GetUserDataFolder(QStringLiteral("Blockiert")), std::runtime_error);

    // Each call returns a folder below TMPDIR, ending in a slash and existing on return.
    EXPECT_TRUE(GetTempDir().startsWith(path("tmp/")));
    EXPECT_TRUE(GetTempDir().endsWith(u'/'));
    EXPECT_TRUE(QFileInfo(GetTempDir()).isDir());

    EXPECT_TRUE(IsDirectory(path("config")));
    // The check takes the path as given: a trailing slash, a file, a missing path or an empty
    // string all give false.
    EXPECT_FALSE(IsDirectory(path("config") + u'/'));
    EXPECT_FALSE(IsDirectory(path("config/Blockiert")));
    EXPECT_FALSE(IsDirectory(path("fehlt")));
    EXPECT_FALSE(IsDirectory(QString()));
}

// --- Command line --------------------------------------------------------------------

TEST_F(LibUmgebung, CommandLineOptionsAndSwitches)
{
    // One positional path, an option with a drive path, an option whose value holds "=", a bare
    // switch, a switch given a value, and a repeated option.
    SetCmdLineParams({QStringLiteral("/home/x/Auftrag.KVH"), QStringLiteral("/home=D:\\Daten"),
                      QStringLiteral("/OPEN=/tmp/a=b.KVH"), QStringLiteral("/stammdaten"),
                      QStringLiteral("/Batch=1"), QStringLiteral("/home=zweites")});
    // Option names match case-insensitively and the first occurrence wins, so the later
    // /home=zweites is ignored.
    EXPECT_EQ(GetCmdLineValue(QStringLiteral("/HOME"), QStringLiteral("x")), QStringLiteral("D:\\Daten"));
    // Only the first "=" splits name from value; the value keeps "a=b".
    EXPECT_EQ(GetCmdLineValue(QStringLiteral("/OPEN")), QStringLiteral("/tmp/a=b.KVH"));
    // An option that is absent yields the given default.
    EXPECT_EQ(GetCmdLineValue(QStringLiteral("/User"), QStringLiteral("x")), QStringLiteral("x"));
    // Switches match with or without the leading slash and in any case.
    EXPECT_TRUE(HasCmdLineSwitch(QStringLiteral("Stammdaten")));
    EXPECT_TRUE(HasCmdLineSwitch(QStringLiteral("/Stammdaten")));
    EXPECT_FALSE(HasCmdLineSwitch(QStringLiteral("Batch")));  // /Batch=1 is no switch
    EXPECT_FALSE(HasCmdLineSwitch(QStringLiteral("home")));   // a path is no switch

    // "/home/x" has no "=" after the name, so it is no /home option and the default comes back.
    SetCmdLineParams({QStringLiteral("/home/x")});
    EXPECT_EQ(GetCmdLineValue(QStringLiteral("/HOME"), QStringLiteral("x")), QStringLiteral("x"));
}

// --- User name -------------------------------------------------------------------------

TEST_F(LibUmgebung, UserNameFromCommandLineRegistryOrComputer)
{
    // With no name configured anywhere, the computer name is used; each following step adds a
    // source that outranks the previous one.
    EXPECT_EQ(GetCurrentUserName(true, true), platform::computerName());
    writeMachineValue(QStringLiteral("Software\\Mirova"), QStringLiteral("UserName"), QStringLiteral("Maschine"));
    EXPECT_EQ(GetCurrentUserName(true, true), QStringLiteral("Maschine"));
    WriteRegistry(HKEY_CURRENT_USER, QStringLiteral("Software\\Mirova"), QStringLiteral("UserName"), QStringLiteral("Anna"));
    EXPECT_EQ(GetCurrentUserName(true, true), QStringLiteral("Anna"));
    SetCmdLineParams({QStringLiteral("/user=Bert")});
    EXPECT_EQ(GetCurrentUserName(true, true), QStringLiteral("Bert"));
    // With the second argument false, the command line is skipped and the user hive's "Anna" is
    // returned.
    EXPECT_EQ(GetCurrentUserName(true, false), QStringLiteral("Anna"));
    // No stored name ends in "?", so nobody is asked.
    EXPECT_TRUE(m_ui->requests().isEmpty());
}

TEST_F(LibUmgebung, QuestionMarkAsksOncePerRun)
{
    WriteRegistry(HKEY_CURRENT_USER, QStringLiteral("Software\\Mirova"), QStringLiteral("UserName"), QStringLiteral("Lager ?"));
    WriteRegistry(HKEY_CURRENT_USER, QStringLiteral("Software\\Mirova"), QStringLiteral("UserNames"), QStringLiteral("Nord;Süd"));
    // With the first argument false, a name ending in "?" comes back unchanged and no dialog
    // opens.
    EXPECT_EQ(GetCurrentUserName(false, true), QStringLiteral("Lager ?"));
    EXPECT_TRUE(m_ui->requests().isEmpty());

    DialogResult cancel;
    cancel.button = platform::mrCancel;
    DialogResult pick;
    pick.button = platform::mrOk;
    pick.index = 1;
    // Order of the script: the choice is cancelled, the resulting message is confirmed, and the
    // repeated choice picks index 1.
    m_ui->push(cancel);                       // no name: the user is asked again
    m_ui->pushButton(platform::mrOk);         // "Bitte Benutzernamen auswählen"
    m_ui->push(pick);
    // The "?" is replaced by the chosen entry: "Lager ?" with "Süd" gives "Lager Süd".
    EXPECT_EQ(GetCurrentUserName(true, true), QStringLiteral("Lager Süd"));
    // The second call returns the remembered choice without asking, so the total stays at three
    // requests.
    EXPECT_EQ(GetCurrentUserName(true, true), QStringLiteral("Lager Süd"));
    ASSERT_EQ(m_ui->requests().size(), 3);
    EXPECT_EQ(m_ui->requests()[0].kind, DialogKind::Choice);
    EXPECT_EQ(m_ui->requests()[0].caption, QStringLiteral("Wer bist du?"));
    // The UserNames list is split at ";" and "(Sonstige)" is appended as the last choice.
    EXPECT_EQ(m_ui->requests()[0].items, (QStringList{QStringLiteral("Nord"), QStringLiteral("Süd"), QStringLiteral("(Sonstige)")}));
    // Nothing is preselected.
    EXPECT_EQ(m_ui->requests()[0].index, -1);
    EXPECT_EQ(m_ui->requests()[1].text, QStringLiteral("Bitte Benutzernamen auswählen"));
}

TEST_F(LibUmgebung, OtherNameNeedsTwoCharacters)
{
    WriteRegistry(HKEY_CURRENT_USER, QStringLiteral("Software\\Mirova"), QStringLiteral("UserName"), QStringLiteral("Platz ?"));
    DialogResult other;
    other.button = platform::mrOk;
    // Picking "(Sonstige)" leads to a free-text input.
    other.index = 0; // only "(Sonstige)" without a configured list
    // Five requests follow: choice, input "X" (too short), message confirmed, choice again, input
    // "Nord".
    m_ui->push(other);
    m_ui->pushValue(QStringLiteral("X"));
    m_ui->pushButton(platform::mrOk);
    m_ui->push(other);
    m_ui->pushValue(QStringLiteral("Nord"));
    // The typed name replaces the "?" just as a picked one does.
    EXPECT_EQ(GetCurrentUserName(true, false), QStringLiteral("Platz Nord"));
    ASSERT_EQ(m_ui->requests().size(), 5);
    EXPECT_EQ(m_ui->requests()[1].kind, DialogKind::Input);
    EXPECT_EQ(m_ui->requests()[1].caption, QStringLiteral("Wer bist du?"));
    EXPECT_EQ(m_ui->requests()[1].text, QStringLiteral("Name"));
}

TEST_F(LibUmgebung, UnattendedRunNeverAsks)
{
    QStringList logged;
    // A BatchInteraction logs every request through the callback instead of showing it.
    auto old = platform::setInteraction(std::make_unique<platform::BatchInteraction>(
        [&](const platform::DialogRequest& r) { logged.append(r.text); }));
    WriteRegistry(HKEY_CURRENT_USER, QStringLiteral("Software\\Mirova"), QStringLiteral("UserName"), QStringLiteral("Lager ?"));
    // In an unattended run the "?" name comes back unchanged, and nothing is even logged.
    EXPECT_EQ(GetCurrentUserName(true, true), QStringLiteral("Lager ?"));
    EXPECT_TRUE(logged.isEmpty());
    // Puts the scripted interaction back so TearDown can restore the one before it.
    platform::setInteraction(std::move(old));
}

// --- Files --------------------------------------------------------------------------------

TEST_F(LibUmgebung, WholeFilesAreWindows1252)
{
    // €, ¦ and ¶ each exist in Windows-1252, so every character maps to one byte.
    const QString file = path("a.txt");
    const QString text = QStringLiteral("Länge¦Größe|12,5 €\r\nZeile 2¶\r\n");
    // A missing file reads as an empty string, without a message.
    EXPECT_EQ(LoadFileToString(file), QString());
    ASSERT_TRUE(SaveStringToFile(file, text));
    // The literal is split after \xDF so the following "e" is not read as a further hex digit;
    // CRLF is written as given.
    EXPECT_EQ(testutil::readBytes(file), QByteArray("L\xE4nge\xA6Gr\xF6\xDF" "e|12,5 \x80\r\nZeile 2\xB6\r\n"));
    // Reading decodes the same bytes back, including CRLF, with no line-end conversion.
    EXPECT_EQ(LoadFileToString(file), text);

    // The third argument true appends; false replaces the whole file.
    ASSERT_TRUE(SaveStringToFile(file, QStringLiteral("mehr"), true));
    EXPECT_EQ(LoadFileToString(file), text + QStringLiteral("mehr"));
    ASSERT_TRUE(SaveStringToFile(file, QStringLiteral("neu"), false));
    EXPECT_EQ(LoadFileToString(file), QStringLiteral("neu"));

    // Appending to a file that does not exist creates it.
    ASSERT_TRUE(SaveStringToFile(path("neu.txt"), QStringLiteral("x"), true)); // append creates
    EXPECT_EQ(testutil::readBytes(path("neu.txt")), QByteArray("x"));
    EXPECT_TRUE(shownTexts().isEmpty());

    // A folder is named as one, in German.
    ASSERT_TRUE(QDir().mkdir(path("ordner.txt")));
    // The message is compared exactly, so the test catches the exception itself instead of using
    // EXPECT_THROW.
    try {
        LoadFileToString(path("ordner.txt"));
        ADD_FAILURE() << "a folder was read";
    } catch (const std::runtime_error& e) {
        // The path appears twice because %1 occurs twice in the template.
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Fehler beim Lesen von %1: %1 ist ein Ordner, keine Datei.")
                                                   .arg(path("ordner.txt")));
    }
}

TEST_F(LibUmgebung, FailedSaveIsReportedAndKeepsTheOldFile)
{
    ASSERT_TRUE(QDir().mkpath(path("ordner")));
    ASSERT_TRUE(testutil::writeBytes(path("ordner/alt.txt"), "alt"));
    const QString target = path("ordner");
    // A folder as the target fails and shows a message.
    EXPECT_FALSE(SaveStringToFile(target, QStringLiteral("neu")));
    // Appending into a missing folder fails too, giving a second message.
    EXPECT_FALSE(SaveStringToFile(path("fehlt/x.txt"), QStringLiteral("neu"), true));
    const QStringList shown = shownTexts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Fehler beim Speichern von ") + target + QStringLiteral("\r\n")))
        << shown[0].toStdString();
    EXPECT_TRUE(QFileInfo(target).isDir());
    // The folder and the file inside it are untouched by the failed save.
    EXPECT_EQ(testutil::readBytes(path("ordner/alt.txt")), QByteArray("alt"));
    // The last error text starts with "Error " followed by its number.
    EXPECT_TRUE(GetLastErrorText().startsWith(QStringLiteral("Error ")));
    EXPECT_THROW(LoadFileToString(target), std::runtime_error);
}

TEST_F(LibUmgebung, SaveOntoAFullDiskFailsAndKeepsTheOldFile)
{
    const QString file = path("Auftrag.KVH");
    ASSERT_TRUE(testutil::writeBytes(file, "alt"));
    {
        // The limit applies only within this block, so the checks below read the file without it.
        testutil::FileSizeLimit limit(16);
        EXPECT_FALSE(SaveStringToFile(file, QString(100, u'n')));
        EXPECT_FALSE(SaveStringToFile(file, QString(100, u'n'), true));
    }
    // Only the start of the file is compared: the old content must still lead it after both failed
    // saves.
    EXPECT_EQ(testutil::readBytes(file).left(3), QByteArray("alt"));
    const QStringList shown = shownTexts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Fehler beim Speichern von ") + file + QStringLiteral("\r\n")))
        << shown[0].toStdString();
    // No other file starting with "Auftrag", hidden ones included, is left beside the target.
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("Auftrag*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Auftrag.KVH")});
}

TEST_F(LibUmgebung, ListFilesByMask)
{
    for (const char* f : {"b.ETK", "A.etk", "c.txt", "Sub/d.Etk", "Sub/Tief/e.ETK", "Sub/b.ETK"})
        ASSERT_TRUE(testutil::writeBytes(path(QStringLiteral("liste/") + QString::fromLatin1(f)), "x"));
    // A folder whose name matches the mask, to check that the attribute filter keeps it out.
    ASSERT_TRUE(QDir().mkpath(path("liste/Leer.ETK")));
    const QString root = path("liste/");

    QStringList names;
    // The mask matches regardless of case, the result is sorted without regard to case, and
    // subfolders are not entered.
    ListFiles(names, root + QStringLiteral("*.ETK"), true, faAnyFile & ~faDirectory, false);
    EXPECT_EQ(names, (QStringList{QStringLiteral("A.etk"), QStringLiteral("b.ETK")}));

    names = QStringList{QStringLiteral("a")};
    // The list is not cleared first; with the third argument false the extension is dropped, and
    // "A" adds nothing next to the existing "a".
    ListFiles(names, root + QStringLiteral("*.etk"), false, faAnyFile & ~faDirectory, false);
    EXPECT_EQ(names, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    names.clear();
    // With only faDirectory, folders are listed, without the "." and ".." entries.
    ListFiles(names, root + QStringLiteral("*.*"), true, faDirectory, false);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Leer.ETK"), QStringLiteral("Sub")}));

    names.clear();
    // Searching recursively gives full paths, and each folder's files come before those of its
    // subfolders.
    ListFiles(names, root + QStringLiteral("*.ETK"), true, faAnyFile & ~faDirectory, true);
    EXPECT_EQ(names, (QStringList{root + QStringLiteral("A.etk"), root + QStringLiteral("b.ETK"),
                                  root + QStringLiteral("Sub/b.ETK"), root + QStringLiteral("Sub/d.Etk"),
                                  root + QStringLiteral("Sub/Tief/e.ETK")}));
}

// --- Other programs -------------------------------------------------------------------------

TEST_F(LibUmgebung, ExecuteAndWaitRunsWithArgumentsInTheFolder)
{
    ASSERT_TRUE(QDir().mkpath(path("work")));
    // The argument string is split like a command line, so "a b" stays one argument and reaches sh
    // as $0; out.txt lands in the given folder.
    EXPECT_TRUE(ExecuteAndWait(QStringLiteral("sh"), QStringLiteral("-c \"echo $0 > out.txt\" \"a b\""), path("work")));
    EXPECT_EQ(testutil::readBytes(path("work/out.txt")), QByteArray("a b\n"));
    EXPECT_TRUE(shownTexts().isEmpty());

    // A missing program returns false and shows one message giving the command line, the folder
    // after "DIR=", and the error.
    EXPECT_FALSE(ExecuteAndWait(QStringLiteral("quorva-gibt-es-nicht"), QStringLiteral("-x"), path("work")));
    ASSERT_EQ(shownTexts().size(), 1);
    EXPECT_TRUE(shownTexts()[0].startsWith(QStringLiteral("quorva-gibt-es-nicht -x\r\nDIR=") + path("work") +
                                           QStringLiteral("\r\nError 2 ")))
        << shownTexts()[0].toStdString();
}

TEST_F(LibUmgebung, ExecuteFileReportsOnlyWhenAsked)
{
    // With the last argument false, the failure only returns false.
    EXPECT_FALSE(ExecuteFile(QStringLiteral("quorva-gibt-es-nicht"), QString(), path(QString()), SW_SHOWNORMAL, false));
    EXPECT_TRUE(shownTexts().isEmpty());
    // The quotes around the program name are kept in the message as given.
    EXPECT_FALSE(ExecuteFile(QStringLiteral("\"quorva-gibt-es-nicht\""), QStringLiteral("a"), QStringLiteral("/x"),
                             SW_SHOWNORMAL, true));
    ASSERT_EQ(shownTexts().size(), 1);
    EXPECT_TRUE(shownTexts()[0].startsWith(
        QStringLiteral("Error 2 bei ExecuteFile\r\n\"quorva-gibt-es-nicht\" a\r\nDIR=/x\r\nError 2 ")))
        << shownTexts()[0].toStdString();
}

// Records each URL handed to it by QDesktopServices. Q_OBJECT makes the "open" slot callable by
// name, which is why the moc output is included at the end of the file.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

// Web and mail addresses go to the desktop's program, as the shell's
// default verb did; a drive path is no address.
TEST_F(LibUmgebung, AddressesAreOpenedByTheDesktop)
{
    UrlRecorder recorder;
    // QDesktopServices calls the named slot for URLs with this scheme.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &recorder, "open");
    EXPECT_TRUE(ExecuteFile(QStringLiteral("https://example.invalid/hilfe?teil=1")));
    EXPECT_TRUE(ExecuteAndWait(QStringLiteral("mailto:info@example.invalid")));
    // A drive path is treated as a program, not as an address, so it fails and the recorder gets
    // nothing.
    EXPECT_FALSE(ExecuteFile(QStringLiteral("C:\\Hilfe\\quorva-gibt-es-nicht.exe"), QString(), QString(),
                             SW_SHOWNORMAL, false));
    // The handlers point at the local recorder and must be removed before it is destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    EXPECT_EQ(recorder.urls, (QList<QUrl>{QUrl(QStringLiteral("https://example.invalid/hilfe?teil=1")),
                                          QUrl(QStringLiteral("mailto:info@example.invalid"))}));
    EXPECT_TRUE(shownTexts().isEmpty());
}

// A help target or a protocol file on a machine without any desktop
// program to open it: said in German as the reason of "bei ExecuteFile",
// nothing on standard error.
TEST_F(LibUmgebung, NoDesktopProgramIsSaidInGerman)
{
    // A protocol file on disk is the first target; a web address is the second.
    const QString doc = path("Optimierung.TXT");
    ASSERT_TRUE(testutil::writeBytes(doc, "Protokoll\r\n"));
    // Kept alive for the whole loop and the final check of its recorded Qt messages.
    testutil::OhneDesktopStarter frisch;
    const QByteArray browser = qgetenv("BROWSER");
    // BROWSER is removed for the loop and put back afterwards if it was set.
    qunsetenv("BROWSER");
    const struct {
        QString ziel;
        QString name;
        const char* was;
    } faelle[] = {
        {doc, QStringLiteral("Optimierung.TXT"), "Dateien"},
        {QStringLiteral("https://example.invalid/hilfe"), QStringLiteral("https://example.invalid/hilfe"), "Adressen"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.ziel.toStdString());
        // Counting first lets mid pick only this case's messages, which must be exactly one.
        const qsizetype vorher = shownTexts().size();
        EXPECT_FALSE(ExecuteFile(f.ziel));
        // With no arguments and no folder, the message reads: the target, a space, CRLF, "DIR="
        // with nothing after it, then the German reason naming files or addresses.
        EXPECT_EQ(shownTexts().mid(vorher),
                  QStringList{QStringLiteral("Error 31 bei ExecuteFile\r\n") + f.ziel + QStringLiteral(" \r\nDIR=\r\n")
                              + QStringLiteral("Error 31 Kein Programm für ") + f.name
                              + QStringLiteral(" zugeordnet. Auf diesem Rechner ist kein Programm zum Öffnen von ")
                              + QString::fromUtf8(f.was) + QStringLiteral(" eingerichtet (xdg-open fehlt).")});
    }
    if (!browser.isNull())
        qputenv("BROWSER", browser);
    // No messages from Qt itself were recorded.
    EXPECT_EQ(testutil::OhneDesktopStarter::QtMeldungen(), QStringList());
}

// A document with the execute bit (as files on Windows shares have) is
// still opened with the desktop's program; a script is run.
TEST_F(LibUmgebung, ExecutableDocumentsAreOpenedNotRun)
{
    const QFile::Permissions exec = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QString doc = path("Anleitung.pdf");
    ASSERT_TRUE(testutil::writeBytes(doc, "%PDF-1.4\n"));
    // The document gets owner read, write and execute bits like the script.
    ASSERT_TRUE(QFile::setPermissions(doc, exec));
    const QString script = path("skript");
    ASSERT_TRUE(testutil::writeBytes(script, "#!/bin/sh\necho lief > \"$1\"\n"));
    ASSERT_TRUE(QFile::setPermissions(script, exec));

    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    // Despite the execute bit, the PDF goes to the desktop handler as a local file URL.
    EXPECT_TRUE(ExecuteFile(doc));
    // The script is run, not opened: it writes "lief" into out.txt in the temporary folder.
    EXPECT_TRUE(ExecuteAndWait(script, QStringLiteral("out.txt"), path(QString())));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Only the document reached the desktop handler.
    EXPECT_EQ(recorder.urls, (QList<QUrl>{QUrl::fromLocalFile(doc)}));
    EXPECT_EQ(testutil::readBytes(path("out.txt")), QByteArray("lief\n"));
    EXPECT_TRUE(shownTexts().isEmpty());
}

TEST_F(LibUmgebung, OpenInWordpadUsesTheConfiguredCommand)
{
    const QString key = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WORDPAD.EXE");
    const QString file = path("notiz.txt");
    // With no command configured, one message names the registry key looked up.
    OpenInWordpad(file, true);
    EXPECT_TRUE(QFileInfo::exists(file)); // created before the command is looked up
    ASSERT_EQ(shownTexts().size(), 1);
    EXPECT_TRUE(shownTexts()[0].contains(key));

    // An empty value name stores the key's default value, here a command that appends to the file
    // given as $0.
    WriteRegistry(HKEY_CURRENT_USER, key, QString(), QStringLiteral("sh -c \"echo gesehen >> $0\""));
    // A different default in the machine hive must lose against the user hive's command.
    writeMachineValue(key, QStringLiteral("@"), QStringLiteral("falsch"));
    OpenInWordpad(file, true);
    // Exactly one "gesehen" line shows that the user hive's command ran once, on the empty file
    // created by the first call.
    EXPECT_EQ(testutil::readBytes(file), QByteArray("gesehen\n"));
}

// --- Keyboard ---------------------------------------------------------------------------------

class TMyGrid : public QObject {
    Q_OBJECT
};

// Counts Tab presses delivered to it and passes every event on unchanged.
class KeyRecorder : public QObject {
public:
    int tabs = 0;
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab)
            ++tabs;
        return QObject::event(e);
    }
};

// Gives EnterAsTab only a focusWidget, returning whatever object the test puts in focus.
struct FakeForm {
    QObject* focus = nullptr;
    QObject* focusWidget() const { return focus; }
};

TEST_F(LibUmgebung, EnterAsTab)
{
    KeyRecorder edit;
    TMyGrid grid;
    FakeForm form;

    form.focus = &edit;
    QChar key = u'\r';
    // Enter is cleared to a null QChar and a Tab press is posted to the focused object.
    EnterAsTab(&form, key);
    EXPECT_EQ(key, QChar());
    // The Tab event is posted, not sent, so it is counted only after the posted events are
    // delivered.
    QCoreApplication::sendPostedEvents(&edit);
    EXPECT_EQ(edit.tabs, 1);

    // Keys other than Enter pass through untouched.
    key = u'a';
    EnterAsTab(&form, key);
    EXPECT_EQ(key, QChar(u'a'));

    // With the grid in focus, Enter is left alone unless the third argument is true.
    form.focus = &grid;
    key = u'\r';
    EnterAsTab(&form, key);
    EXPECT_EQ(key, QChar(u'\r'));
    EnterAsTab(&form, key, true);
    EXPECT_EQ(key, QChar());

    // Without a focused object Enter is kept, even with the third argument true.
    form.focus = nullptr;
    key = u'\r';
    EnterAsTab(&form, key, true);
    EXPECT_EQ(key, QChar(u'\r'));
}

} // namespace

#include "LibUmgebungTest.moc"
