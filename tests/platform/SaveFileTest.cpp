#include "platform/SaveFile.h"

#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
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
        if (w.file.startsWith(u"a/"))
            EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(EFBIG)));
        else
            EXPECT_TRUE(error.endsWith(QStringLiteral(" kann nicht geschrieben werden"))) << error.toStdString();
        EXPECT_EQ(testutil::readBytes(path), kOld);
        EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
        // Without the limit the same save goes through.
        EXPECT_TRUE(w.save(path, error)) << error.toStdString();
        EXPECT_NE(testutil::readBytes(path), kOld);
    }
    qunsetenv("XDG_CONFIG_HOME");
}
