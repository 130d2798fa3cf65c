#include "platform/CrashHandler.h"

#include "platform/Win1252.h"
#include "support/TestUtil.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

using namespace platform;

namespace {

void crashBySignal(const QString& folder, const QString& log)
{
    installCrashHandler(folder);
    setCrashBatchLog(log);
    std::raise(SIGSEGV);
}

void throwIt()
{
    throw std::runtime_error("Stangen sind alle:\r\nLager leer");
}

// noexcept: the exception leaves no handler of the test framework behind it.
void crashByException(const QString& folder, const QString& log) noexcept
{
    installCrashHandler(folder);
    setCrashBatchLog(log);
    throwIt();
}

// The batch log gets one line as its others are: the date first, no empty
// line before it. The signal's line had neither a date nor its own line.
void expectBatchLogLine(const QString& log, const QString& what)
{
    const QString text = fromWin1252(testutil::readBytes(log));
    // The time is left out at midnight, as in the other lines.
    const QRegularExpression zeile(QStringLiteral(
        "^(\\d\\d\\.\\d\\d\\.\\d{4})( \\d\\d:\\d\\d:\\d\\d)?  Programmabsturz: (.*)\r\n$"));
    const QRegularExpressionMatch m = zeile.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    EXPECT_EQ(m.captured(3), what);
    // Local time, as the other lines of the log.
    const QString uhr = m.captured(2).isEmpty() ? QStringLiteral(" 00:00:00") : m.captured(2);
    const QDateTime wann = QDateTime::fromString(m.captured(1) + uhr, QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    ASSERT_TRUE(wann.isValid()) << m.captured(1).toStdString();
    EXPECT_LE(std::abs(wann.secsTo(QDateTime::currentDateTime())), 120) << m.captured(1).toStdString();
}

} // namespace

TEST(CrashHandler, FatalSignalWritesReportAndBatchLog)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath("QUORVA.LOG");
    EXPECT_EXIT(crashBySignal(dir.path(), log), ::testing::ExitedWithCode(CrashExitCode), "");
    const QString report = fromWin1252(testutil::readBytes(dir.filePath("crash.txt")));
    EXPECT_TRUE(report.contains("Programmabsturz: SIGSEGV")) << report.toStdString();
    expectBatchLogLine(log, QStringLiteral("SIGSEGV (Speicherzugriffsfehler)"));
}

TEST(CrashHandler, UnhandledExceptionWritesItsText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath("QUORVA.LOG");
    EXPECT_EXIT(crashByException(dir.path(), log), ::testing::ExitedWithCode(CrashExitCode), "");
    const QString report = fromWin1252(testutil::readBytes(dir.filePath("crash.txt")));
    EXPECT_TRUE(report.contains("Programmabsturz: Stangen sind alle")) << report.toStdString();
    // A text over several lines stays one line of the log.
    expectBatchLogLine(log, QStringLiteral("Stangen sind alle: Lager leer"));
}
