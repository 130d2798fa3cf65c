#include "platform/CrashHandler.h"

#include "platform/Win1252.h"
#include "support/TestUtil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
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
    throw std::runtime_error("Stangen sind alle");
}

// noexcept: the exception leaves no handler of the test framework behind it.
void crashByException(const QString& folder) noexcept
{
    installCrashHandler(folder);
    throwIt();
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
    EXPECT_EQ(testutil::readBytes(log), QByteArray("\r\nProgrammabsturz: SIGSEGV (Speicherzugriffsfehler)\r\n"));
}

TEST(CrashHandler, UnhandledExceptionWritesItsText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EXIT(crashByException(dir.path()), ::testing::ExitedWithCode(CrashExitCode), "");
    const QString report = fromWin1252(testutil::readBytes(dir.filePath("crash.txt")));
    EXPECT_TRUE(report.contains("Programmabsturz: Stangen sind alle")) << report.toStdString();
}
