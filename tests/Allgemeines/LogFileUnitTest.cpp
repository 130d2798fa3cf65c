#include "Allgemeines/LogFileUnit.h"

#include "platform/Registry.h"
#include "platform/Win1252.h"
#include "support/TestUtil.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

mode_t modus(const QString& datei)
{
    struct stat st {};
    return ::stat(QFile::encodeName(datei).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class LogFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { CloseLogFile(); }
    QByteArray written() const { return testutil::readBytes(dir.filePath("QUORVA.LOG")); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(LogFile, RepeatedLinesAreSuppressedOnlyWhenAsked)
{
    struct Case { std::vector<std::pair<const char*, bool>> calls; QByteArray want; };
    const Case cases[] = {
        {{{"A", true}, {"A", true}}, "A\r\nA\r\n"},
        {{{"A", true}, {"A", true}, {"A", true}}, "A\r\n"},
        {{{"A", true}, {"B", true}, {"A", true}}, "A\r\nB\r\nA\r\n"},
        {{{"A", false}, {"A", false}}, "A\r\nA\r\n"},
        {{{"A", false}, {"a", true}}, "A\r\na\r\n"},
    };
    // The first case writes into a file that already holds a line: the
    // log appends and a fresh open forgets the last line.
    ASSERT_TRUE(testutil::writeBytes(dir.filePath("QUORVA.LOG"), "A\r\n"));
    bool first = true;
    for (const Case& c : cases) {
        if (!first)
            QFile::remove(dir.filePath("QUORVA.LOG"));
        first = false;
        OpenLogFile(dir.filePath("QUORVA.LOG"), false, false);
        ASSERT_TRUE(LogFileIsOpen());
        for (const auto& [text, noRepeat] : c.calls)
            WriteLogLine(text, noRepeat);
        CloseLogFile();
        EXPECT_EQ(written(), c.want);
    }
}

TEST_F(LogFile, DateAndUserPrefixesInWindows1252)
{
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
    platform::RegistryValue name;
    name.text = QStringLiteral("Lager Süd");
    ASSERT_TRUE(platform::writeRegistryValue(platform::RegistryRoot::CurrentUser, "Software\\Mirova", "UserName", name));
    OpenLogFile(dir.filePath("QUORVA.LOG"), true, true);
    WriteLogLine(QStringLiteral("a.KVH:   OPTIMIERUNG OK €"), true);
    CloseLogFile();
    qputenv("XDG_CONFIG_HOME", oldConfig);
    const QString text = QString::fromLatin1(written());
    const QRegularExpression re(QStringLiteral(
        "^\\d\\d\\.\\d\\d\\.\\d{4}( \\d\\d:\\d\\d:\\d\\d)?  Lager Süd  a\\.KVH:   OPTIMIERUNG OK \u0080\r\n$"));
    EXPECT_TRUE(re.match(text).hasMatch()) << text.toStdString();
}

TEST_F(LogFile, FailedOpenLeavesTheLogClosed)
{
    // The reason is kept for a caller that cannot go on without its log.
    const QString kopf = QStringLiteral("Die Protokolldatei %1 kann nicht geöffnet werden: %2");
    const std::pair<QString, QString> faelle[] = {
        {dir.filePath("fehlt/QUORVA.LOG"), kopf.arg(dir.filePath("fehlt/QUORVA.LOG"), "Datei oder Ordner nicht gefunden")},
        {dir.path(), kopf.arg(dir.path(), "Der Name bezeichnet einen Ordner")},
        {QString(), QString()},
    };
    for (const auto& [bad, grund] : faelle) {
        SCOPED_TRACE(bad.toStdString());
        OpenLogFile(bad, true, false);
        EXPECT_FALSE(LogFileIsOpen());
        EXPECT_EQ(LogFileError(), grund);
        EXPECT_NO_THROW(WriteLogLine("A", false));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("fehlt")));
}

TEST_F(LogFile, FailedWriteRaises)
{
    OpenLogFile(QStringLiteral("/dev/full"), false, false);
    ASSERT_TRUE(LogFileIsOpen());
    EXPECT_THROW(WriteLogLine("A", false), ELogFileError);
}

namespace {

QStringList& qtMeldungen()
{
    static QStringList meldungen;
    return meldungen;
}

} // namespace

// A full disk is named in German, and the log closes: the next lines would
// fail the same way. A device that cannot seek opens without a warning.
TEST_F(LogFile, AFailedWriteSaysWhyAndClosesTheLog)
{
    qtMeldungen().clear();
    const QtMessageHandler alt = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { qtMeldungen() << text; });
    OpenLogFile(QStringLiteral("/dev/full"), true, false);
    qInstallMessageHandler(alt);
    EXPECT_EQ(qtMeldungen(), QStringList());
    ASSERT_TRUE(LogFileIsOpen());
    const QString grund =
        QStringLiteral("Fehler beim Schreiben in /dev/full: Kein freier Speicherplatz auf dem Datenträger");
    try {
        WriteLogLine("A", false);
        ADD_FAILURE() << "no exception";
    } catch (const ELogFileError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), grund);
    }
    EXPECT_FALSE(LogFileIsOpen());
    EXPECT_EQ(LogFileError(), grund);
    EXPECT_NO_THROW(WriteLogLine("B", false));
    OpenLogFile(dir.filePath("QUORVA.LOG"), false, false);
    EXPECT_EQ(LogFileError(), QString());
}

// A log line stays one line: breaks of a message become a blank, and NULs
// or other control characters of order cells do not reach the file raw.
TEST_F(LogFile, ALineStaysOneLineOfText)
{
    OpenLogFile(dir.filePath("QUORVA.LOG"), false, false);
    WriteLogLine(QStringLiteral("Material KVH") + QChar(0) + QStringLiteral("0612:\r\nKeine Optimierung\r\n\r\nEnde"),
                 false);
    WriteLogLine(QStringLiteral("\x1B[1mfett\tTab\x7F\n"), false);
    CloseLogFile();
    EXPECT_EQ(written(), QByteArray("Material KVH?0612: Keine Optimierung Ende\r\n?[1mfett\tTab?\r\n"));
}

// The runs of every user of a shared home folder append to one log: it is
// made group-writable whatever the umask (it used to be rw-r--r--, and the
// second user's run stopped for a log it could not open). Another user of
// the group appends to it.
TEST_F(LogFile, TheLogIsMadeForTheGroupToo)
{
    const QString datei = dir.filePath("QUORVA.LOG");
    const mode_t vorher = ::umask(022);
    OpenLogFile(datei, false, false);
    ::umask(vorher);
    ASSERT_TRUE(LogFileIsOpen());
    WriteLogLine("A", false);
    CloseLogFile();
    EXPECT_EQ(modus(datei), 0664);
    if (::geteuid() != 0)
        return;
    // As another user of the file's group (root drops to an unprivileged
    // user whose group the file is given).
    ASSERT_EQ(::chown(QFile::encodeName(datei).constData(), 0, 65534), 0);
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadOther | QFile::ExeOther));
    const pid_t kind = ::fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        OpenLogFile(datei, false, false);
        if (!LogFileIsOpen())
            ::_exit(1);
        try {
            WriteLogLine("B", false);
        } catch (const ELogFileError&) {
            ::_exit(2);
        }
        CloseLogFile();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(kind, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not opened, 2: not written, 3: no user change";
    EXPECT_EQ(written(), QByteArray("A\r\nB\r\n"));
}

// The batch log names an order file as it is: the name in the stored form
// where Windows-1252 cannot hold it, never as question marks.
TEST_F(LogFile, NamesOutsideWindows1252KeepTheirCharacters)
{
    OpenLogFile(dir.filePath("QUORVA.LOG"), false, false);
    WriteLogLine(QStringLiteral("ÖFFNEN=Łódź.KVH"), true);
    WriteLogLine(QStringLiteral("ÖFFNEN=Süd.KVH"), true);
    CloseLogFile();
    const QList<QByteArray> lines = written().split('\n');
    ASSERT_EQ(lines.size(), 3);
    const QByteArray marked = lines[0].mid(lines[0].indexOf('=') + 1).chopped(1);
    EXPECT_EQ(platform::fromStoredText(QString::fromLatin1(marked)), QStringLiteral("Łódź.KVH"));
    EXPECT_EQ(lines[1], QByteArray("\xD6" "FFNEN=S\xFC" "d.KVH\r"));
}
