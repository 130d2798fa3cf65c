/*
 * Tests the user, temporary and executable folders on a POSIX system, setting environment
 * variables through a guard that puts each back when its scope ends. The temp folder test checks
 * the name built from the effective user id and that only the owner may use that folder.
 */
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// Returns only the permission bits, or 0 when stat fails, so a missing folder fails the 0700
// checks.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

class EnvGuard {
public:
    // Records the old value and whether it was set before overwriting, so the destructor can tell
    // an empty value from an unset one.
    EnvGuard(const char* name, const QByteArray& value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace

TEST(Folders, XdgFoldersWithDefaults)
{
    {
        const EnvGuard config("XDG_CONFIG_HOME", "/x/conf");
        const EnvGuard data("XDG_DATA_HOME", "/x/data");
        EXPECT_EQ(userConfigFolder(), QStringLiteral("/x/conf"));
        EXPECT_EQ(userDataFolder(), QStringLiteral("/x/data"));
    }
    // Empty or relative values fall back to the defaults below home.
    const EnvGuard config("XDG_CONFIG_HOME", "");
    const EnvGuard data("XDG_DATA_HOME", "relativ");
    EXPECT_EQ(userConfigFolder(), QDir::homePath() + "/.config");
    EXPECT_EQ(userDataFolder(), QDir::homePath() + "/.local/share");
}

TEST(Folders, TempFolderIsPrivate)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const EnvGuard tmp("TMPDIR", QFile::encodeName(base.path()));
    const QString expected = base.path() + QStringLiteral("/quorva-%1").arg(::geteuid());
    EXPECT_EQ(tempFolder(), expected);
    EXPECT_EQ(modeOf(expected), 0700u);
    // A folder of that name that others may enter is not trusted.
    ASSERT_EQ(::chmod(QFile::encodeName(expected).constData(), 0777), 0);
    // After chmod 0777, tempFolder must pick another name, still below TMPDIR and again with mode
    // 0700.
    const QString other = tempFolder();
    EXPECT_NE(other, expected);
    EXPECT_TRUE(other.startsWith(base.path() + "/quorva-"));
    EXPECT_EQ(modeOf(other), 0700u);
}

TEST(Folders, ExecutableNames)
{
    EXPECT_EQ(executableBaseName(), QStringLiteral("platform_FoldersTest"));
    EXPECT_EQ(executableFolder() + "/" + executableBaseName(), executablePath());
}
