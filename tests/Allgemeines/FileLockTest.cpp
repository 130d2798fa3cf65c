#include "Allgemeines/FileLock.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// util-linux flock holds the lock while cat copies its input; the echoed
// line shows that the lock is taken.
bool holdInOtherProcess(QProcess& holder, const QString& file)
{
    holder.start(QStringLiteral("flock"), {QStringLiteral("-x"), file, QStringLiteral("cat")});
    if (!holder.waitForStarted())
        return false;
    holder.write("gesperrt\n");
    while (!holder.canReadLine())
        if (!holder.waitForReadyRead(-1))
            return false;
    return holder.readLine() == "gesperrt\n";
}

} // namespace

TEST(FileLock, CreatesAndHoldsTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("PDF.LOCK");
    TLockFile first;
    EXPECT_EQ(OpenLockFile(file, first, false), 0);
    EXPECT_TRUE(QFileInfo::exists(file));
    // A second holder, also in this process, is refused at once.
    TLockFile second;
    EXPECT_EQ(OpenLockFile(file, second, false), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(second.IsOpen());
    // Another process is refused as well.
    EXPECT_EQ(QProcess::execute(QStringLiteral("flock"), {QStringLiteral("-n"), file, QStringLiteral("true")}), 1);
    first.Close();
    EXPECT_EQ(OpenLockFile(file, second, false), 0);
}

TEST(FileLock, WaitsForTheOtherProcess)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("PDF.LOCK");
    QProcess holder;
    ASSERT_TRUE(holdInOtherProcess(holder, file));
    TLockFile lock;
    EXPECT_EQ(OpenLockFile(file, lock, false), ERROR_SHARING_VIOLATION);
    // End of input ends cat and so releases the lock while we wait.
    holder.closeWriteChannel();
    EXPECT_EQ(OpenLockFile(file, lock, true), 0);
    EXPECT_TRUE(lock.IsOpen());
    holder.waitForFinished(-1);
    EXPECT_EQ(holder.exitCode(), 0);
}

TEST(FileLock, OtherErrorsReturnAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TLockFile lock;
    EXPECT_EQ(OpenLockFile(dir.filePath("fehlt/PDF.LOCK"), lock, true), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(OpenLockFile(dir.path(), lock, true), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(lock.IsOpen());
}
