#include "platform/SaveFile.h"

#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "support/TestUtil.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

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

// A save killed midway leaves its hidden ".<name>.quorva-XXXXXX.tmp"
// behind; the next save of that file removes such leftovers, but never a
// file of the user's (copies beside it of any name, however old) nor a
// temporary that a save running elsewhere still writes.
TEST(SaveFile, SaveRemovesOnlyItsOwnTemporariesThatKilledSavesLeftBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Kunde.KVH"));
    ASSERT_TRUE(testutil::writeBytes(path, "alt"));
    const QDateTime vorEinemTag = QDateTime::currentDateTime().addDays(-1);
    const struct {
        const char* name;
        bool alt;
        bool bleibt;
    } dateien[] = {
        {".Kunde.KVH.quorva-a1B2c3.tmp", true, false}, // left by a killed save
        {".Kunde.KVH.quorva-Z9y8X7.tmp", false, true}, // a save still running
        {"Kunde.KVH.sicher", true, true},              // the user's own copies
        {"Kunde.KVH.Kopie1", true, true},
        {"Kunde.KVH.backup", true, true},
        {"Kunde.KVH.240115", true, true},
        {"Kunde.KVH.a1B2c3", true, true},
        {".Kunde.KVH.quorva-a1B2c.tmp", true, true},
        {".Kunde.KVH.quorva-a1B2c3.tmp.alt", true, true},
        {"Kunde.KVH.quorva-a1B2c3.tmp", true, true},
        {".Andere.KVH.quorva-a1B2c3.tmp", true, true},
    };
    for (const auto& d : dateien) {
        QFile f(dir.filePath(QString::fromLatin1(d.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(d.name), qint64(qstrlen(d.name)));
        ASSERT_TRUE(f.flush());
        if (d.alt) {
            ASSERT_TRUE(f.setFileTime(vorEinemTag, QFileDevice::FileModificationTime));
        }
    }
    QString error;
    ASSERT_TRUE(saveFileAtomically(path, "neu", &error)) << error.toStdString();
    EXPECT_EQ(testutil::readBytes(path), QByteArray("neu"));
    for (const auto& d : dateien) {
        SCOPED_TRACE(d.name);
        const QString datei = dir.filePath(QString::fromLatin1(d.name));
        EXPECT_EQ(QFileInfo::exists(datei), d.bleibt);
        if (d.bleibt) {
            EXPECT_EQ(testutil::readBytes(datei), QByteArray(d.name));
        }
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

    // Root may write any file; for everyone else a read-only file stays.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    if (!QFileInfo(path).isWritable()) {
        EXPECT_FALSE(saveFileAtomically(path, "nie", &error));
        EXPECT_EQ(error, QStringLiteral("Zugriff verweigert"));
        EXPECT_EQ(testutil::readBytes(path), QByteArray("durch"));
    }
}
