/*
 * Works out per-user folders from XDG variables, falling back to paths below the home folder. Also
 * gives a private temporary folder and facts about the running executable and user. tempFolder
 * first tries a fixed name built from the effective user id. When that name is unusable, it falls
 * back to one generated folder kept in a static, which the global-state registry empties on reset.
 */
#include "platform/Folders.h"

#include "platform/GlobalState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QString xdgFolder(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // An empty or relative value is ignored, so the home fallback applies.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + fallback);
}

bool isPrivateFolder(const QString& path)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (lstat(native.constData(), &st) != 0)
        return false;
    // lstat does not follow links, so a symlink fails S_ISDIR. The mask 077 covers every group and
    // other permission bit, and any one of them set refuses the folder.
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

QString userConfigFolder()
{
    return xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString userDataFolder()
{
    return xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString tempFolder()
{
    const QString base = QDir::tempPath();
    const QString path = base + QStringLiteral("/quorva-%1").arg(geteuid());
    const QByteArray native = QFile::encodeName(path);
    // mkdir fails when the name already exists; the entry is then used only if it is this user's
    // private folder.
    if (mkdir(native.constData(), 0700) == 0 || isPrivateFolder(path))
        return path;
    // The name is taken by a folder we must not trust: use a fresh one.
    static QString fallback;
    static const bool registered = platform::registerGlobalState(QStringLiteral("TempFolderFallback"), [] { fallback.clear(); });
    Q_UNUSED(registered);
    // A kept fallback is reused while it is still private. On first use, after a reset, or once
    // its mode has changed, a new one is made.
    if (fallback.isEmpty() || !isPrivateFolder(fallback)) {
        QTemporaryDir dir(base + QStringLiteral("/quorva-XXXXXX"));
        dir.setAutoRemove(false);
        fallback = dir.isValid() ? dir.path() : QString();
    }
    return fallback;
}

QString executablePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString executableFolder()
{
    return QFileInfo(executablePath()).absolutePath();
}

QString executableBaseName()
{
    return QFileInfo(executablePath()).completeBaseName();
}

QString computerName()
{
    return QSysInfo::machineHostName();
}

QString loginName()
{
    if (const passwd* pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace platform
