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
        EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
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
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("datei.txt")});
    }
}

// A save killed midway leaves "<name>.XXXXXX" behind; the next save of that
// file removes such leftovers, but no other file and no temporary that a
// save running elsewhere still writes.
TEST(SaveFile, SaveRemovesTemporariesThatKilledSavesLeftBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Format.etk"));
    const QDateTime vorEinerStunde = QDateTime::currentDateTime().addSecs(-3600);
    const struct {
        const char* name;
        bool alt;
        bool bleibt;
    } dateien[] = {
        {"Format.etk.a1B2c3", true, false},   // left by a killed save
        {"Format.etk.Z9y8X7", false, true},   // a save still running
        {"Format.etk.a1B2c", true, true},     // other names stay
        {"Format.etk.a1B2c34", true, true},
        {"Format.etk.a1-2c3", true, true},
        {"Andere.etk.a1B2c3", true, true},
    };
    for (const auto& d : dateien) {
        QFile f(dir.filePath(QString::fromLatin1(d.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write("halb"), 4);
        ASSERT_TRUE(f.flush());
        if (d.alt) {
            ASSERT_TRUE(f.setFileTime(vorEinerStunde, QFileDevice::FileModificationTime));
        }
    }
    QString error;
    ASSERT_TRUE(saveFileAtomically(path, "neu", &error)) << error.toStdString();
    EXPECT_EQ(testutil::readBytes(path), QByteArray("neu"));
    for (const auto& d : dateien)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QString::fromLatin1(d.name))), d.bleibt) << d.name;
}
