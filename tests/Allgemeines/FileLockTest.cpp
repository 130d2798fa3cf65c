#include "Allgemeines/FileLock.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

mode_t modus(const QString& datei)
{
    struct stat st {};
    return ::stat(QFile::encodeName(datei).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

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

// A home folder shared by the users of one group: the lock file is made
// group-writable, and one that another user made (which this user may not
// write) is still taken in turn. The second user's batch run used to be
// refused ("Zugriff verweigert") instead of waiting.
TEST(FileLock, AnotherUsersLockFileIsTakenInTurn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("PDF.LOCK");
    const mode_t vorher = ::umask(022);
    TLockFile meine;
    const int geoeffnet = OpenLockFile(file, meine, false);
    ::umask(vorher);
    ASSERT_EQ(geoeffnet, 0);
    EXPECT_EQ(modus(file), 0664);
    // The other user: root becomes an unprivileged one, who may read the
    // file but not write it; anyone else takes the write right away.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadOther | QFile::ExeOther));
    if (::geteuid() != 0) {
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    int wartet[2];
    ASSERT_EQ(::pipe(wartet), 0);
    const pid_t kind = ::fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
        ::alarm(20);
        ::close(wartet[0]);
        // The parent's lock stays its own: only the copy of its handle goes.
        meine.Close();
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        TLockFile andere;
        const int sofort = OpenLockFile(file, andere, false);
        if (sofort != ERROR_SHARING_VIOLATION)
            ::_exit(10 + sofort);
        if (::write(wartet[1], "w", 1) != 1)
            ::_exit(4);
        ::_exit(OpenLockFile(file, andere, true) == 0 && andere.IsOpen() ? 0 : 5);
    }
    ::close(wartet[1]);
    char c = 0;
    const bool gewartet = ::read(wartet[0], &c, 1) == 1;
    ::close(wartet[0]);
    // The other user waits until this one is done.
    meine.Close();
    int status = 0;
    ::waitpid(kind, &status, 0);
    EXPECT_TRUE(gewartet);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no user change, 1x: refused with code x, 5: the wait failed";
}
