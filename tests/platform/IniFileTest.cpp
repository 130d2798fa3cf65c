#include "platform/IniFile.h"

#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::IniFile;

namespace {

// Sections, a comment, a blank line, quoted and padded values, umlauts,
// "¦" and "€" as Windows-1252 bytes.
const QByteArray kSample =
    "; Kopfkommentar\r\n"
    "[Version]\r\n"
    "Datenbank=Data Source=Stamm.db\r\n"
    "  Anzeige  =   \"  mit Leerzeichen  \"  \r\n"
    "Fremd=unbekannter Wert\r\n"
    "\r\n"
    "[Layout]\r\n"
    "QuorvaGrid=Menge\xA6" "60\xA6L\xE4nge [m]\xA6" "80\xA6\r\n"
    "Preis=12,50 \x80\r\n";

} // namespace

TEST(IniFile, RoundTripIsByteExact)
{
    IniFile ini;
    ini.setBytes(kSample);
    EXPECT_EQ(ini.toBytes(), kSample);
    EXPECT_EQ(ini.readString("Layout", "QuorvaGrid"),
              QStringLiteral("Menge¦" "60¦Länge [m]¦" "80¦"));
    EXPECT_EQ(ini.readString("Layout", "Preis"), QStringLiteral("12,50 €"));
}

TEST(IniFile, ReadsIgnoringCaseTrimmedAndUnquoted)
{
    IniFile ini;
    ini.setBytes(kSample);
    struct Case { const char* section; const char* key; QString want; };
    const Case cases[] = {
        {"version", "DATENBANK", QStringLiteral("Data Source=Stamm.db")},
        {"VERSION", "anzeige", QStringLiteral("  mit Leerzeichen  ")},
        {"layout", "preis", QStringLiteral("12,50 €")},
        {"Layout", "Fehlt", QStringLiteral("vorgabe")},
        {"Fehlt", "Preis", QStringLiteral("vorgabe")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.readString(c.section, c.key, QStringLiteral("vorgabe")), c.want);
    }
    EXPECT_EQ(ini.readSection("VERSION"), (QStringList{"Datenbank", "Anzeige", "Fremd"}));
    EXPECT_EQ(ini.readSections(), (QStringList{"Version", "Layout"}));
}

TEST(IniFile, WritingKeepsOrderAndUnknownEntries)
{
    IniFile ini;
    ini.setBytes(kSample);
    ini.writeString("VERSION", "datenbank", "Data Source=Neu.db");
    ini.writeString("Version", "Neu", "1");
    ini.writeString("Etikett", "Letzte", "a.ETK");
    const QByteArray want =
        "; Kopfkommentar\r\n"
        "[Version]\r\n"
        "Datenbank=Data Source=Neu.db\r\n"
        "  Anzeige  =   \"  mit Leerzeichen  \"  \r\n"
        "Fremd=unbekannter Wert\r\n"
        "Neu=1\r\n"
        "\r\n"
        "[Layout]\r\n"
        "QuorvaGrid=Menge\xA6" "60\xA6L\xE4nge [m]\xA6" "80\xA6\r\n"
        "Preis=12,50 \x80\r\n"
        "[Etikett]\r\n"
        "Letzte=a.ETK\r\n";
    EXPECT_EQ(ini.toBytes(), want);
}

// A value with a line break used to write lines of its own that came back
// as keys; a name with "=" came back as another key. Both are refused.
TEST(IniFile, LineBreaksInValuesAndEqualSignsInNamesAreRefused)
{
    IniFile ini;
    ini.setBytes(kSample);
    struct Fall {
        const char* key;
        const char* value;
    };
    const Fall faelle[] = {
        {"Fremd", "a\r\nPasswort=geheim"},
        {"Fremd", "a\nb"},
        {"Fremd", "a\rb"},
        {"Neu=1", "x"},
        {"Neu\nZwei", "x"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.key);
        EXPECT_FALSE(ini.writeString("Version", f.key, f.value));
        EXPECT_TRUE(ini.errorString().contains(QStringLiteral(" und wird nicht gespeichert.")));
        EXPECT_EQ(ini.toBytes(), kSample);
    }
    EXPECT_EQ(ini.errorString(),
              QStringLiteral("Der Name \"Neu\nZwei\" in [Version] enthält \"=\" oder einen Zeilenumbruch und "
                             "wird nicht gespeichert."));
    EXPECT_TRUE(ini.writeString("Version", "Fremd", "a=b \"c\""));
    EXPECT_EQ(ini.readString("Version", "Fremd"), QStringLiteral("a=b \"c\""));
}

// Paths and users' texts keep characters the code page lacks: written as
// marked UTF-8 bytes, read back whole; older values read as before.
TEST(IniFile, TextsOutsideTheCodePageComeBackWhole)
{
    IniFile ini;
    ini.setBytes("[Pfade]\r\nAlt=C:\\Auftr\xE4ge\\?\r\n");
    const QString fern = QStringLiteral("/daten/Łódź/Zał.KVH");
    ASSERT_TRUE(ini.writeText(QStringLiteral("Pfade"), QStringLiteral("Neu"), fern));
    ASSERT_TRUE(ini.writeText(QStringLiteral("Pfade"), QStringLiteral("Hier"), QStringLiteral("/daten/Aufträge")));
    EXPECT_EQ(ini.toBytes(), QByteArray("[Pfade]\r\nAlt=C:\\Auftr\xE4ge\\?\r\nNeu=hex:")
                                 + fern.toUtf8().toHex(',') + "\r\nHier=/daten/Auftr\xE4ge\r\n");
    IniFile gelesen;
    gelesen.setBytes(ini.toBytes());
    EXPECT_EQ(gelesen.readText(QStringLiteral("pfade"), QStringLiteral("neu")).toUtf8(), fern.toUtf8());
    EXPECT_EQ(gelesen.readText(QStringLiteral("Pfade"), QStringLiteral("Hier")), QStringLiteral("/daten/Aufträge"));
    EXPECT_EQ(gelesen.readText(QStringLiteral("Pfade"), QStringLiteral("Alt")), QStringLiteral("C:\\Aufträge\\?"));
    EXPECT_EQ(gelesen.readText(QStringLiteral("Pfade"), QStringLiteral("Fehlt"), QStringLiteral("x")), QStringLiteral("x"));
}

TEST(IniFile, AcceptsLfOnlyAndWritesCrLf)
{
    IniFile ini;
    ini.setBytes("[A]\nx=1\ny = 2\n");
    EXPECT_EQ(ini.readInteger("a", "Y", 0), 2);
    EXPECT_EQ(ini.toBytes(), QByteArray("[A]\r\nx=1\r\ny = 2\r\n"));
}

// A file whose lines end with CR alone (old Macs) was one line.
TEST(IniFile, AcceptsCrOnly)
{
    IniFile ini;
    ini.setBytes("[A]\rx=1\r\ry = 2\r[B]\rz=3");
    EXPECT_EQ(ini.readInteger("a", "x", 0), 1);
    EXPECT_EQ(ini.readInteger("a", "Y", 0), 2);
    EXPECT_EQ(ini.readInteger("B", "z", 0), 3);
    EXPECT_EQ(ini.toBytes(), QByteArray("[A]\r\nx=1\r\n\r\ny = 2\r\n[B]\r\nz=3\r\n"));
}

TEST(IniFile, IntegersDecimalOrHex)
{
    IniFile ini;
    ini.setBytes("[A]\r\nd=-12\r\nh=$1F\r\nc=0x10\r\nt=12a\r\n");
    struct Case { const char* key; int want; };
    for (const Case c : {Case{"d", -12}, Case{"h", 31}, Case{"c", 16}, Case{"t", -1}, Case{"fehlt", -1}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.readInteger("A", c.key, -1), c.want);
    }
}

TEST(IniFile, LongValueReadBackWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("ZORBEL.INI");
    for (const int length : {2047, 2048, 5000}) {
        SCOPED_TRACE(length);
        QString value;
        for (int i = 0; i < length; ++i)
            value += QChar(i % 7 == 0 ? u'¦' : u'a' + i % 26);
        IniFile out(path);
        out.writeString("Layout", "QuorvaGrid", value);
        ASSERT_TRUE(out.updateFile()) << out.errorString().toStdString();
        EXPECT_EQ(IniFile(path).readString("layout", "quorvagrid"), value);
    }
}

TEST(IniFile, DeleteAndErase)
{
    IniFile ini;
    ini.setBytes(kSample);
    ini.deleteKey("version", "FREMD");
    ini.eraseSection("LAYOUT");
    EXPECT_FALSE(ini.valueExists("Version", "Fremd"));
    EXPECT_FALSE(ini.sectionExists("Layout"));
    EXPECT_EQ(ini.readSectionValues("Version"),
              (QStringList{"Datenbank=Data Source=Stamm.db", "Anzeige=  mit Leerzeichen  "}));
}

TEST(IniFile, FailedSaveReportsAndKeepsOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("ZORBEL.INI");
    ASSERT_TRUE(testutil::writeBytes(path, kSample));
    IniFile ini(path);
    ini.writeString("Version", "Datenbank", "geändert");
    // The save runs in a child that may not write to the folder (root
    // drops to an unprivileged user there, others lose the write right).
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        const bool saved = ini.updateFile();
        const bool message =
            ini.errorString() == QStringLiteral("nach %1 kann nicht geschrieben werden: Zugriff verweigert").arg(path);
        ::_exit(saved ? 1 : message ? 0 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved, 2: wrong message, 3: no user change";
    EXPECT_EQ(testutil::readBytes(path), kSample);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ZORBEL.INI"});
}

// What cannot be read is named in German: Qt's own text was English
// ("file to open is a directory"), and a FIFO made the reader wait for a
// writer for ever.
TEST(IniFile, UnreadableFileGivesItsReasonInGerman)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ordner = dir.filePath("ZORBEL.INI");
    ASSERT_TRUE(QDir().mkdir(ordner));
    const QString fifo = dir.filePath("Rohr.INI");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString gesperrt = dir.filePath("Gesperrt.INI");
    ASSERT_TRUE(testutil::writeBytes(gesperrt, kSample));
    ASSERT_TRUE(QFile::setPermissions(gesperrt, QFile::WriteOwner));
    // The unprivileged reader must see into the folder.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadOther | QFile::ExeOther));
    const struct {
        QString datei;
        QString grund;
    } faelle[] = {
        {ordner, ordner + QStringLiteral(" ist ein Ordner, keine Datei.")},
        {fifo, fifo + QStringLiteral(" ist eine benannte Pipe (FIFO), keine Datei.")},
        {gesperrt, gesperrt + QStringLiteral(" kann nicht gelesen werden: Zugriff verweigert")},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.datei.toStdString());
        // Read in a child that may not read the locked file (root drops to
        // an unprivileged user) and that a waiting open cannot hold up.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(10);
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(3);
            const IniFile ini(f.datei);
            ::_exit(ini.isReadable() ? 1 : ini.errorString() == f.grund ? 0 : 2);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: read, 2: wrong message, 3: no user change";
    }
}

TEST(IniFile, SaveIntoMissingFolderFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    IniFile ini(dir.filePath("fehlt/ZORBEL.INI"));
    ini.writeString("A", "b", "c");
    EXPECT_FALSE(ini.updateFile());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("fehlt")));
}

// A file that is there but could not be read is not written over: the
// recent-files list and the export settings wrote their few keys over
// the per-user file and lost all else (a FIFO was replaced by a file).
TEST(IniFile, AnUnreadableFileIsNotWrittenOver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("QUORVA.INI");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    IniFile ini(fifo);
    ASSERT_FALSE(ini.isReadable());
    EXPECT_TRUE(ini.writeString("LastFiles", "1", "a.KVH"));
    EXPECT_FALSE(ini.updateFile());
    EXPECT_EQ(ini.errorString(),
              fifo + " wird nicht überschrieben: " + fifo + " ist eine benannte Pipe (FIFO), keine Datei.");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::System | QDir::Files | QDir::Hidden), QStringList{"QUORVA.INI"});
}
