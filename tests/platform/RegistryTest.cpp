/*
 * Tests the registry emulation, which keeps keys and values in INI-style files under the XDG
 * configuration folders. Typed values are written as registry-export text with CRLF line ends, and
 * keys and value names are looked up case-insensitively. Text with line breaks and names
 * containing "=" are refused without touching the file. The machine root is read from the system
 * folder but refused on write. The fixture points both XDG variables into a temporary folder, so
 * every test starts with no registry files and the real settings stay untouched.
 */
#include "platform/Registry.h"

#include "support/TestUtil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The previous values are saved so that TearDown can put them back for later tests.
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        m_oldDirs = qgetenv("XDG_CONFIG_DIRS");
        // "user" receives the CurrentUser file and "system" is searched for LocalMachine, as
        // registryFile and the machine test show.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("user")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_dir.filePath("system")));
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
        qputenv("XDG_CONFIG_DIRS", m_oldDirs);
    }
    QTemporaryDir m_dir;
    QByteArray m_oldConfig;
    QByteArray m_oldDirs;
};

// Only the text is set and the type keeps its default; readRegistryText reads such values back.
RegistryValue text(const QString& s)
{
    RegistryValue v;
    v.text = s;
    return v;
}

} // namespace

TEST_F(Registry, StoresValuesByTypeInTheUserFile)
{
    RegistryValue number;
    number.type = RegistryValue::Type::Integer;
    number.integer = -2;
    RegistryValue binary;
    binary.type = RegistryValue::Type::Binary;
    // Eight raw bytes, expected back in the file as comma-separated hex pairs after "hex:".
    binary.binary = QByteArray("\x10\x27\x00\x00\x00\x00\x00\x00", 8);

    QString error;
    ASSERT_TRUE(writeRegistryValue(RegistryRoot::CurrentUser, "Software\\Mirova\\ZORBEL", "WindowPos",
                                   text("N120/80/1024/768/"), &error)) << error.toStdString();
    ASSERT_TRUE(writeRegistryValue(RegistryRoot::CurrentUser, "LP-ZORBEL", "Anzahl", number));
    ASSERT_TRUE(writeRegistryValue(RegistryRoot::CurrentUser, "LP-ZORBEL", "Betrag", binary));
    // A string that looks like a typed value stays a string.
    ASSERT_TRUE(writeRegistryValue(RegistryRoot::CurrentUser, "LP-ZORBEL", "", text("dword:5 Ü")));

    EXPECT_EQ(registryFile(RegistryRoot::CurrentUser), m_dir.filePath("user/Mirova/registry.ini"));
    // Strings are quoted, and -2 is written as its 32-bit two's complement, fffffffe. "Ü" is
    // stored as the single byte 0xDC, so the file is not UTF-8.
    EXPECT_EQ(testutil::readBytes(m_dir.filePath("user/Mirova/registry.ini")),
              QByteArray("[Software\\Mirova\\ZORBEL]\r\n"
                         "WindowPos=\"N120/80/1024/768/\"\r\n"
                         "[LP-ZORBEL]\r\n"
                         "Anzahl=dword:fffffffe\r\n"
                         "Betrag=hex:10,27,00,00,00,00,00,00\r\n"
                         "@=\"dword:5 \xDC\"\r\n"));

    // Leading and trailing backslashes and letter case in the key and name are ignored on lookup.
    EXPECT_EQ(readRegistryText(RegistryRoot::CurrentUser, "\\software\\mirova\\zorbel\\", "windowpos"),
              QStringLiteral("N120/80/1024/768/"));
    const auto n = readRegistryValue(RegistryRoot::CurrentUser, "lp-zorbel", "ANZAHL");
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(n->type, RegistryValue::Type::Integer);
    EXPECT_EQ(n->integer, -2);
    const auto b = readRegistryValue(RegistryRoot::CurrentUser, "LP-ZORBEL", "Betrag");
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->binary, binary.binary);
    EXPECT_EQ(readRegistryText(RegistryRoot::CurrentUser, "LP-ZORBEL", ""), QStringLiteral("dword:5 Ü"));
    // Typed values and missing ones read as the empty text.
    EXPECT_EQ(readRegistryText(RegistryRoot::CurrentUser, "LP-ZORBEL", "Anzahl"), QString());
    EXPECT_EQ(readRegistryText(RegistryRoot::CurrentUser, "LP-ZORBEL", "Fehlt"), QString());
    EXPECT_FALSE(readRegistryValue(RegistryRoot::CurrentUser, "Fehlt", "x").has_value());
}

TEST_F(Registry, ValuesWithLineBreaksAndNamesWithEqualSignsAreRefused)
{
    ASSERT_TRUE(writeRegistryValue(RegistryRoot::CurrentUser, "Software\\Mirova\\ZORBEL", "Drucker", text("alt")));
    const QByteArray vorher = testutil::readBytes(registryFile(RegistryRoot::CurrentUser));
    QString error;
    // Stored as is, the line break would add a separate "UserName=fremd" entry to the key. The
    // later checks show the file is left byte-identical and no such name appears.
    EXPECT_FALSE(writeRegistryValue(RegistryRoot::CurrentUser, "Software\\Mirova\\ZORBEL", "Drucker",
                                    text("neu\r\nUserName=fremd"), &error));
    EXPECT_EQ(error, QStringLiteral("Der Wert von Drucker in [Software\\Mirova\\ZORBEL] enthält einen "
                                    "Zeilenumbruch und wird nicht gespeichert."));
    // An "=" in the name would split it when read back, so the name is refused too.
    EXPECT_FALSE(writeRegistryValue(RegistryRoot::CurrentUser, "Software\\Mirova\\ZORBEL", "User=Name", text("x"),
                                    &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Der Name \"User=Name\"")));
    EXPECT_EQ(testutil::readBytes(registryFile(RegistryRoot::CurrentUser)), vorher);
    EXPECT_EQ(readRegistryText(RegistryRoot::CurrentUser, "Software\\Mirova\\ZORBEL", "Drucker"), QStringLiteral("alt"));
    EXPECT_EQ(readRegistryText(RegistryRoot::CurrentUser, "Software\\Mirova\\ZORBEL", "UserName"), QString());
}

TEST_F(Registry, MachineHiveIsReadOnly)
{
    ASSERT_TRUE(testutil::writeBytes(m_dir.filePath("system/Mirova/registry.ini"),
                                     "[Software\\Mirova]\r\nUserName=Lager ?\r\n"));
    EXPECT_EQ(readRegistryText(RegistryRoot::LocalMachine, "\\Software\\Mirova", "UserName"), QStringLiteral("Lager ?"));
    // CurrentUser does not fall back to the machine file.
    EXPECT_EQ(readRegistryText(RegistryRoot::CurrentUser, "\\Software\\Mirova", "UserName"), QString());
    QString error;
    EXPECT_FALSE(writeRegistryValue(RegistryRoot::LocalMachine, "Software\\Mirova", "UserName", text("x"), &error));
    EXPECT_FALSE(error.isEmpty());
    // A key made only of separators names no key, and the message gives the key after a CRLF.
    EXPECT_FALSE(writeRegistryValue(RegistryRoot::CurrentUser, "\\", "x", text("x"), &error));
    EXPECT_EQ(error, QStringLiteral("Schlüssel für WriteRegistry nicht gefunden\r\n\\"));
}
