#include "Allgemeines/FileLock.h"

#include "platform/SaveFile.h"

#include <QFile>

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

int errorCode(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    default: return err;
    }
}

void sleep200ms()
{
    timespec ts{0, 200 * 1000 * 1000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

} // namespace

TLockFile::~TLockFile()
{
    Close();
}

void TLockFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int OpenLockFile(const QString& FileName, TLockFile& F, bool Wait)
{
    F.Close();
    const QByteArray path = QFile::encodeName(FileName);
    for (;;) {
        // Made group-writable, so that the other users of a shared home
        // folder can take it; one they made without write right for this
        // user is taken read-only: the lock needs no write right.
        int fd = platform::openSharedFile(FileName, O_RDWR);
        if (fd < 0 && (errno == EACCES || errno == EPERM)) {
            const int grund = errno;
            fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            // Missing and not to be made here: the first reason counts.
            if (fd < 0 && errno == ENOENT)
                errno = grund;
        }
        if (fd < 0)
            return errorCode(errno);
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            F.m_fd = fd;
            return 0;
        }
        const int err = errno;
        ::close(fd);
        if (err != EWOULDBLOCK)
            return errorCode(err);
        if (!Wait)
            return ERROR_SHARING_VIOLATION;
        sleep200ms();
    }
}
