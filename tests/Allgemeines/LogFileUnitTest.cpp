#include "Allgemeines/LogFileUnit.h"

#include "platform/Registry.h"
#include "platform/Win1252.h"
#include "support/TestUtil.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>

namespace {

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
