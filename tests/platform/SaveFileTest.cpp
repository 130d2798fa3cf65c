#include "platform/SaveFile.h"

#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "support/TestUtil.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

const QByteArray kOld = "[Alt]\r\nWert=bleibt\r\n";

struct Writer {
    const char* name;
    QString file; // below the temporary folder
    std::function<bool(const QString& path, QString& error)> save;
};

} // namespace

// A write that fails only at the last buffer flush (a small file on a full
// disk) must fail the save and keep the old file whole.
TEST(SaveFile, WriteFailureFailsTheSaveAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray neu = QByteArray("[Neu]\r\nWert=") + QByteArray(300, 'x') + "\r\n";
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("cfg")));
    const std::vector<Writer> writers = {
        {"saveFileAtomically", "a/datei.txt",
         [&](const QString& path, QString& error) { return saveFileAtomically(path, neu, &error); }},
        {"IniFile", "b/ZORBEL.INI",
         [&](const QString& path, QString& error) {
             IniFile ini(path);
             ini.writeString("Neu", "Wert", QString(300, u'x'));
             const bool ok = ini.updateFile();
             error = ini.errorString();
             return ok;
         }},
        {"registry store", "cfg/Mirova/registry.ini",
         [&](const QString&, QString& error) {
             RegistryValue v;
             v.text = QString(300, u'x');
             return writeRegistryValue(RegistryRoot::CurrentUser, "Software\\Mirova\\ZORBEL", "Wert", v, &error);
         }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const QString path = dir.filePath(w.file);
        ASSERT_TRUE(testutil::writeBytes(path, kOld));
        QString error;
        bool saved = false;
        {
            testutil::FileSizeLimit limit(64);
            saved = w.save(path, error);
        }
        EXPECT_FALSE(saved);
        // The settings files name the file and the reason.
        if (w.file.startsWith(u"a/"))
            EXPECT_EQ(error, QStringLiteral("Die Datei ist zu groß"));
        else
            EXPECT_EQ(error, QStringLiteral("nach %1 kann nicht geschrieben werden: Die Datei ist zu groß").arg(path));
        EXPECT_EQ(testutil::readBytes(path), kOld);
        EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(path).fileName()});
        // Without the limit the same save goes through.
        EXPECT_TRUE(w.save(path, error)) << error.toStdString();
        EXPECT_NE(testutil::readBytes(path), kOld);
    }
    qunsetenv("XDG_CONFIG_HOME");
}

// Small saves fail at the last flush, large ones (past Qt's 16 KiB buffer)
// in the write itself; both give the system's reason in German.
TEST(SaveFile, FailedSaveGivesTheReasonInGermanForEverySize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("datei.txt"));
    for (const int size : {300, 16 * 1024 + 1, 1 << 20}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(testutil::writeBytes(path, kOld));
        QString error;
        bool saved = true;
        {
            testutil::FileSizeLimit limit(64);
            saved = saveFileAtomically(path, QByteArray(size, 'x'), &error);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(error, QStringLiteral("Die Datei ist zu groß"));
        EXPECT_EQ(testutil::readBytes(path), kOld);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("datei.txt")});
    }
}

// The reason of a failed file operation is German whatever Qt says: the
// system's when the call left one, else one for the kind of error.
TEST(SaveFile, FileErrorsHaveGermanReasons)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile ordner(dir.path());
    errno = 0;
    ASSERT_FALSE(ordner.open(QIODevice::ReadOnly));
    // Qt refuses a folder itself, in English, and leaves no system error.
    EXPECT_EQ(dateiGrund(ordner, errno), QStringLiteral("Die Datei kann nicht geöffnet werden"));
    QFile fehlt(dir.filePath(QStringLiteral("fehlt.txt")));
    errno = 0;
    ASSERT_FALSE(fehlt.open(QIODevice::ReadOnly));
    EXPECT_EQ(dateiGrund(fehlt, errno), QStringLiteral("Datei oder Ordner nicht gefunden"));
    const struct {
        int errnum;
        QString grund;
    } faelle[] = {
        {ENOSPC, QStringLiteral("Kein freier Speicherplatz auf dem Datenträger")},
        {EACCES, QStringLiteral("Zugriff verweigert")},
        {ENXIO, QStringLiteral("Das Gerät ist nicht vorhanden")},
        {EBUSY, QStringLiteral("Die Datei wird gerade benutzt")},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(dateiGrund(fehlt, f.errnum), f.grund);
    QFile gut(dir.filePath(QStringLiteral("gut.txt")));
    EXPECT_EQ(dateiGrund(gut, 0), QString());
}

namespace {

// Hidden entries of a folder.
QStringList versteckte(const QString& ordner)
{
    return QDir(ordner).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Saves path in a child process that the system kills midway, as a full
// file-size limit does (SIGXFSZ); returns the temporary it left behind.
QString abgebrocheneSpeicherung(const QString& path)
{
    const QStringList vorher = versteckte(QFileInfo(path).absolutePath());
    EXPECT_EXIT(
        {
            rlimit grenze{};
            ::getrlimit(RLIMIT_FSIZE, &grenze);
            grenze.rlim_cur = 64;
            ::setrlimit(RLIMIT_FSIZE, &grenze);
            std::signal(SIGXFSZ, SIG_DFL);
            saveFileAtomically(path, QByteArray(4096, 'x'));
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGXFSZ), "");
    QStringList neu = versteckte(QFileInfo(path).absolutePath());
    for (const QString& n : vorher)
        neu.removeAll(n);
    EXPECT_EQ(neu.size(), 1) << neu.join(u' ').toStdString();
    return neu.isEmpty() ? QString() : QFileInfo(path).absoluteDir().filePath(neu.first());
}

bool altern(const QString& datei)
{
    QFile f(datei);
    return f.open(QIODevice::ReadWrite)
        && f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
}

} // namespace

// A save killed midway leaves its hidden temporary behind; the next save of
// that file removes such leftovers, but never a file of the user's (copies
// beside it of any name, however old, also ones named like a temporary)
// nor a temporary that a save running elsewhere still writes. The clean-up
// used to remove every ".<name>.quorva-XXXXXX.tmp", whoever made it.
TEST(SaveFile, SaveRemovesOnlyTheTemporariesOfKilledSaves)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Kunde.KVH"));
    ASSERT_TRUE(testutil::writeBytes(path, "alt"));
    const QString verwaist = abgebrocheneSpeicherung(path);
    ASSERT_FALSE(verwaist.isEmpty());
    EXPECT_EQ(testutil::readBytes(verwaist), QByteArray(64, 'x'));
    const QString laufend = abgebrocheneSpeicherung(path);
    ASSERT_TRUE(altern(verwaist));
    const QString andere = abgebrocheneSpeicherung(dir.filePath(QStringLiteral("Andere.KVH")));
    ASSERT_TRUE(altern(andere));
    EXPECT_EQ(testutil::readBytes(path), QByteArray("alt"));

    const char* const eigene[] = {
        "Kunde.KVH.sicher", "Kunde.KVH.Kopie1", "Kunde.KVH.backup", "Kunde.KVH.240115", "Kunde.KVH.a1B2c3",
        ".Kunde.KVH.quorva-a1B2c3.tmp", ".Kunde.KVH.quorva-Z9y8X7.tmp", ".Kunde.KVH.quorva-a1B2c.tmp",
        ".Kunde.KVH.quorva-a1B2c3.tmp.alt", "Kunde.KVH.quorva-a1B2c3.tmp", ".Andere.KVH.quorva-a1B2c3.tmp",
        ".Kunde.KVH.quorva-0123456789abcdef.tmp",
    };
    for (const char* name : eigene) {
        ASSERT_TRUE(testutil::writeBytes(dir.filePath(QString::fromLatin1(name)), name));
        ASSERT_TRUE(altern(dir.filePath(QString::fromLatin1(name))));
    }
    // The name of a real leftover on a copy of the user's own, in another
    // folder: not beside the file, so not touched.
    const QString kopie = dir.filePath(QStringLiteral("Sicherung/") + QFileInfo(verwaist).fileName());
    ASSERT_TRUE(testutil::writeBytes(kopie, "Kopie"));
    ASSERT_TRUE(altern(kopie));

    QString error;
    ASSERT_TRUE(saveFileAtomically(path, "neu", &error)) << error.toStdString();
    EXPECT_EQ(testutil::readBytes(path), QByteArray("neu"));
    EXPECT_FALSE(QFileInfo::exists(verwaist));
    EXPECT_TRUE(QFileInfo::exists(laufend));
    EXPECT_TRUE(QFileInfo::exists(andere));
    EXPECT_EQ(testutil::readBytes(kopie), QByteArray("Kopie"));
    for (const char* name : eigene) {
        SCOPED_TRACE(name);
        EXPECT_EQ(testutil::readBytes(dir.filePath(QString::fromLatin1(name))), QByteArray(name));
    }
}

// A leftover that belongs to another user is not this program's to remove.
TEST(SaveFile, LeftoversOfAnotherUserStay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Kunde.KVH"));
    const QString verwaist = abgebrocheneSpeicherung(path);
    ASSERT_FALSE(verwaist.isEmpty());
    ASSERT_TRUE(altern(verwaist));
    ASSERT_EQ(::chown(QFile::encodeName(verwaist).constData(), 65534, 65534), 0);
    ASSERT_TRUE(saveFileAtomically(path, "neu"));
    EXPECT_EQ(testutil::readBytes(verwaist), QByteArray(64, 'x'));
}

// A file of another user keeps its owner and group: in a shared folder the
// others keep their access. The save used to give the file to the saver.
TEST(SaveFile, AReplacedFileKeepsItsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Kunde.KVH"));
    ASSERT_TRUE(testutil::writeBytes(path, "alt"));
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65533), 0);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                | QFileDevice::WriteGroup));
    QString error;
    ASSERT_TRUE(saveFileAtomically(path, "neu", &error)) << error.toStdString();
    EXPECT_EQ(testutil::readBytes(path), QByteArray("neu"));
    struct stat neu {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &neu), 0);
    EXPECT_EQ(neu.st_uid, 65534u);
    EXPECT_EQ(neu.st_gid, 65533u);
    EXPECT_EQ(neu.st_mode & 0777, 0660u);
}

// Every name a file may have can be saved, and the leftovers of its killed
// saves are found: names up to the longest the system takes (their
// temporaries used to be too long to create, so the save failed) and names
// holding characters of patterns or of placeholders.
TEST(SaveFile, EveryFileNameSavesAndItsLeftoversGo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString namen[] = {
        QString(236, u'a') + QStringLiteral(".KVH"),
        QString(237, u'a') + QStringLiteral(".KVH"),
        QString(251, u'b') + QStringLiteral(".KVH"),
        QString(125, u'ä') + QStringLiteral(".KVH"),
        QStringLiteral("ä") + QString(124, u'ö') + QStringLiteral(".KVH"),
        QStringLiteral("𐍈").repeated(62) + QStringLiteral(".KVH"),
        QStringLiteral("Kunde [1] *?%1%2.KVH"),
    };
    for (const QString& name : namen) {
        SCOPED_TRACE(name.toStdString());
        SCOPED_TRACE(QFile::encodeName(name).size());
        const QString path = dir.filePath(name);
        QString error;
        ASSERT_TRUE(saveFileAtomically(path, "eins", &error)) << error.toStdString();
        EXPECT_EQ(testutil::readBytes(path), QByteArray("eins"));
        EXPECT_EQ(versteckte(dir.path()), QStringList());
        const QString verwaist = abgebrocheneSpeicherung(path);
        ASSERT_TRUE(altern(verwaist));
        ASSERT_TRUE(saveFileAtomically(path, "zwei", &error)) << error.toStdString();
        EXPECT_EQ(testutil::readBytes(path), QByteArray("zwei"));
        EXPECT_EQ(versteckte(dir.path()), QStringList());
        ASSERT_TRUE(QFile::remove(path));
    }
}

// The save itself leaves no temporary behind, keeps the permissions of the
// file it replaces, writes through a link to its target and refuses a file
// that may not be written, as before.
TEST(SaveFile, SaveKeepsPermissionsLinksAndLeavesNothingBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Kunde.KVH"));
    ASSERT_TRUE(testutil::writeBytes(path, "alt"));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    QString error;
    ASSERT_TRUE(saveFileAtomically(path, "neu", &error)) << error.toStdString();
    EXPECT_EQ(QFile::permissions(path) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Kunde.KVH")});

    const QString link = dir.filePath(QStringLiteral("Verweis.KVH"));
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(saveFileAtomically(link, "durch", &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(testutil::readBytes(path), QByteArray("durch"));
    // A link whose target is missing yet stays as well; its target is made.
    // The save used to put a file in place of the link.
    const QString lose = dir.filePath(QStringLiteral("Lose.KVH"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("Ziel.KVH")), lose));
    ASSERT_TRUE(saveFileAtomically(lose, "neu", &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(lose).isSymLink());
    EXPECT_EQ(testutil::readBytes(dir.filePath(QStringLiteral("Ziel.KVH"))), QByteArray("neu"));

    // Root may write any file; for everyone else a read-only file stays.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    if (!QFileInfo(path).isWritable()) {
        EXPECT_FALSE(saveFileAtomically(path, "nie", &error));
        EXPECT_EQ(error, QStringLiteral("Zugriff verweigert"));
        EXPECT_EQ(testutil::readBytes(path), QByteArray("durch"));
    }
}

// A file every user of a shared home folder rewrites (the optimization's
// protocol) is made group-writable whatever the umask; one that is there
// keeps its permissions. An ordinary save keeps to the umask.
TEST(SaveFile, ASharedFileIsMadeForTheGroup)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto modus = [&](const char* name) {
        struct stat st {};
        return ::stat(QFile::encodeName(dir.filePath(QString::fromLatin1(name))).constData(), &st) == 0
            ? st.st_mode & 07777
            : mode_t(0);
    };
    const mode_t vorher = ::umask(022);
    QString error;
    const bool geteilt = saveSharedFileAtomically(dir.filePath(QStringLiteral("Optimierung.TXT")), "a", &error);
    const bool eigen = saveFileAtomically(dir.filePath(QStringLiteral("Auftrag.KVH")), "a", &error);
    ASSERT_TRUE(testutil::writeBytes(dir.filePath(QStringLiteral("Alt.TXT")), "alt"));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("Alt.TXT")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const bool ersetzt = saveSharedFileAtomically(dir.filePath(QStringLiteral("Alt.TXT")), "neu", &error);
    ::umask(vorher);
    ASSERT_TRUE(geteilt && eigen && ersetzt) << error.toStdString();
    EXPECT_EQ(modus("Optimierung.TXT"), 0664);
    EXPECT_EQ(modus("Auftrag.KVH"), 0644);
    EXPECT_EQ(modus("Alt.TXT"), 0600);
    EXPECT_EQ(testutil::readBytes(dir.filePath(QStringLiteral("Alt.TXT"))), QByteArray("neu"));
}
