/*
 * Tests TLastFiles, the recent-files list that is stored in an INI file and shown in one or two
 * lists of menu actions. Each test builds its own actions and a user.ini path in a fresh temporary
 * folder, adds paths, and checks the list order, the captions and visibility of the actions, the
 * exact INI bytes, and what a second instance reads back. A stored list longer than the menus is
 * kept at its length, and paths that Windows-1252 cannot hold are written as hex of their UTF-8
 * bytes.
 */
#include "Allgemeines/LastfileUnit.h"

#include "platform/Folders.h"
#include "platform/Win1252.h"

#include "support/TestUtil.h"

#include <QAction>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The File menu of the main window: six recent items, a separator, "Beenden".
struct Menue {
    // Owns every action; datei and dropDown hold non-owning pointers to them for TLastFiles.
    std::vector<std::unique_ptr<QAction>> owned;
    QList<QAction*> datei;
    QList<QAction*> dropDown;

    Menue()
    {
        for (int i = 0; i < 6; ++i)
            datei.append(make(QStringLiteral("LastFiles%1").arg(i + 1)));
        // The separator and Beenden follow the six recent items, so tests can check that entries
        // never change them.
        QAction* sep = make(QString());
        sep->setSeparator(true);
        datei.append(sep);
        datei.append(make(QStringLiteral("Beenden")));
        for (int i = 0; i < 6; ++i)
            dropDown.append(make(QStringLiteral("DropDown%1").arg(i + 1)));
    }
    QAction* make(const QString& text)
    {
        owned.push_back(std::make_unique<QAction>(text));
        return owned.back().get();
    }
};

class LastFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_ini = m_dir.filePath(QStringLiteral("user.ini"));
    }
    void writeIni(const QByteArray& bytes) { ASSERT_TRUE(testutil::writeBytes(m_ini, bytes)); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QString m_ini;
};

TEST_F(LastFilesTest, SameNameMovesToTheEnd)
{
    Menue m;
    TLastFiles lf(m_ini, m.datei, m.dropDown);
    // With these menus the list holds six files.
    EXPECT_EQ(lf.capacity(), 6);
    lf.Add(QStringLiteral("/auftraege/A.KVH"));
    lf.Add(QStringLiteral("/auftraege/B.KVH"));
    // Adding a path already in the list removes the old entry and appends it, so the newest file
    // is always last.
    lf.Add(QStringLiteral("/auftraege/A.KVH"));
    EXPECT_EQ(lf.files(), (QStringList{QStringLiteral("/auftraege/B.KVH"), QStringLiteral("/auftraege/A.KVH")}));
    // same name in another folder replaces the entry, the newer path stays
    lf.Add(QStringLiteral("/alt/B.KVH"));
    EXPECT_EQ(lf.files(), (QStringList{QStringLiteral("/auftraege/A.KVH"), QStringLiteral("/alt/B.KVH")}));
    // The INI is written by Add, with CR LF line ends and keys Datei1, Datei2 in list order,
    // oldest first.
    EXPECT_EQ(testutil::readBytes(m_ini),
              QByteArray("[LastFiles]\r\nDatei1=/auftraege/A.KVH\r\nDatei2=/alt/B.KVH\r\n"));
}

TEST_F(LastFilesTest, SeventhFileDropsTheOldest)
{
    Menue m;
    TLastFiles lf(m_ini, m.datei, m.dropDown);
    QStringList want;
    // Seven adds into six places: the first path drops out.
    for (int i = 1; i <= 7; ++i) {
        const QString f = QStringLiteral("/a/Auftrag %1.KVH").arg(i);
        lf.Add(f);
        want.append(f);
    }
    want.removeFirst();
    EXPECT_EQ(lf.files(), want);

    // a second instance reads the same list back from the INI
    Menue m2;
    TLastFiles again(m_ini, m2.datei, m2.dropDown);
    EXPECT_EQ(again.files(), want);
    // GetLast(true) gives the newest full path, GetLast(false) only its file name.
    EXPECT_EQ(again.GetLast(true), QStringLiteral("/a/Auftrag 7.KVH"));
    EXPECT_EQ(again.GetLast(false), QStringLiteral("Auftrag 7.KVH"));
}

TEST_F(LastFilesTest, MenusShowTheEntries)
{
    Menue m;
    TLastFiles lf(m_ini, m.datei, m.dropDown);
    lf.Add(QStringLiteral("/a/Erster.KVH"));
    lf.Add(QStringLiteral("/a/Zweiter.Auftrag.KVH"));
    // A caption is the 1-based number, ": " and the file name without its last extension, so
    // Zweiter.Auftrag keeps its inner dot; unused actions are hidden.
    const struct { int item; bool visible; const char* text; } cases[] = {
        {0, true, "1: Erster"}, {1, true, "2: Zweiter.Auftrag"}, {2, false, nullptr}, {5, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(m.datei[c.item]->isVisible(), c.visible);
        EXPECT_EQ(m.dropDown[c.item]->isVisible(), c.visible);
        if (c.text) {
            EXPECT_EQ(m.datei[c.item]->text(), QString::fromUtf8(c.text));
            EXPECT_EQ(m.dropDown[c.item]->text(), QString::fromUtf8(c.text));
        }
    }
    EXPECT_TRUE(m.datei[7]->isVisible());
    EXPECT_EQ(m.datei[7]->text(), QStringLiteral("Beenden"));
    // GetByMenuItem maps an action of either menu back to its path; hidden actions and the Beenden
    // action give an empty string.
    EXPECT_EQ(lf.GetByMenuItem(m.datei[1]), QStringLiteral("/a/Zweiter.Auftrag.KVH"));
    EXPECT_EQ(lf.GetByMenuItem(m.dropDown[0]), QStringLiteral("/a/Erster.KVH"));
    EXPECT_EQ(lf.GetByMenuItem(m.datei[2]), QString());
    EXPECT_EQ(lf.GetByMenuItem(m.datei[7]), QString());
}

TEST_F(LastFilesTest, CaptionsBeyondNineUseLetters)
{
    std::vector<std::unique_ptr<QAction>> owned;
    QList<QAction*> items;
    // Eleven actions without a separator: all eleven files fit, and after 9 the number is replaced
    // by letters, J for 10 and K for 11.
    for (int i = 0; i < 11; ++i) {
        owned.push_back(std::make_unique<QAction>());
        items.append(owned.back().get());
    }
    TLastFiles lf(m_ini, items);
    for (int i = 1; i <= 11; ++i)
        lf.Add(QStringLiteral("/x/F%1.KVH").arg(i));
    EXPECT_EQ(items[8]->text(), QStringLiteral("9: F9"));
    EXPECT_EQ(items[9]->text(), QStringLiteral("J: F10"));
    EXPECT_EQ(items[10]->text(), QStringLiteral("K: F11"));

    // drop-down only: blank instead of ": "
    TLastFiles dropOnly(QString(), {}, {items[0], items[1]});
    EXPECT_EQ(dropOnly.capacity(), 2);
    dropOnly.Add(QStringLiteral("/x/Nur.KVH"));
    EXPECT_EQ(items[0]->text(), QStringLiteral("1 Nur"));
    EXPECT_FALSE(items[1]->isVisible());
}

TEST_F(LastFilesTest, ReadingStopsAtTheFirstGap)
{
    // Datei2 is missing, so reading stops after Datei1 and Datei3 is never loaded.
    writeIni("[LastFiles]\r\nDatei1=/a/Eins.KVH\r\nDatei3=/a/Drei.KVH\r\n");
    Menue m;
    TLastFiles lf(m_ini, m.datei, m.dropDown);
    EXPECT_EQ(lf.files(), QStringList{QStringLiteral("/a/Eins.KVH")});
}

TEST_F(LastFilesTest, LongerListKeepsItsLength)
{
    // Eight stored entries against six menu items: adding one drops only the oldest and the list
    // stays at eight.
    QByteArray ini("[LastFiles]\r\n");
    for (int i = 1; i <= 8; ++i)
        ini += "Datei" + QByteArray::number(i) + "=/a/L" + QByteArray::number(i) + ".KVH\r\n";
    writeIni(ini);
    Menue m;
    TLastFiles lf(m_ini, m.datei, m.dropDown);
    lf.Add(QStringLiteral("/a/Neu.KVH"));
    ASSERT_EQ(lf.files().size(), 8);
    EXPECT_EQ(lf.files().first(), QStringLiteral("/a/L2.KVH"));
    EXPECT_EQ(lf.files().last(), QStringLiteral("/a/Neu.KVH"));
}

TEST_F(LastFilesTest, OtherEntriesOfTheIniStay)
{
    writeIni("[EXPORT]\r\nFilter=2\r\n[LastFiles]\r\nDatei1=/a/A.KVH\r\nDatei2=/a/B.KVH\r\n");
    std::vector<std::unique_ptr<QAction>> owned;
    QList<QAction*> one;
    owned.push_back(std::make_unique<QAction>());
    one.append(owned.back().get());
    // capacity 1 with two stored entries: the oldest drops, other sections stay
    TLastFiles lf(m_ini, one);
    lf.Add(QStringLiteral("/a/C.KVH"));
    EXPECT_EQ(lf.files(), (QStringList{QStringLiteral("/a/B.KVH"), QStringLiteral("/a/C.KVH")}));
    // The EXPORT section is written back unchanged ahead of the LastFiles section.
    EXPECT_EQ(testutil::readBytes(m_ini),
              QByteArray("[EXPORT]\r\nFilter=2\r\n[LastFiles]\r\nDatei1=/a/B.KVH\r\nDatei2=/a/C.KVH\r\n"));
}

TEST_F(LastFilesTest, UmlautPathsAreStoredAsWindows1252)
{
    Menue m;
    TLastFiles lf(m_ini, m.datei, m.dropDown);
    const QString f = QStringLiteral("/a/Müller Äß.KVH");
    lf.Add(f);
    // Each umlaut and ß is stored as a single byte, while the caption shows them as typed.
    EXPECT_EQ(testutil::readBytes(m_ini), QByteArray("[LastFiles]\r\nDatei1=/a/M\xFCller \xC4\xDF.KVH\r\n"));
    EXPECT_EQ(m.datei[0]->text(), QStringLiteral("1: Müller Äß"));
}

// Linux names are UTF-8: a path the INI's code page cannot hold is kept as
// its UTF-8 bytes, marked as the registry store marks them, and comes back
// byte for byte; entries of older files read as before.
TEST_F(LastFilesTest, PathsOutsideWindows1252ComeBackByteIdentical)
{
    const QString fern = QStringLiteral("/a/Aufträge_Łódź.KVH");
    // Two old entries: one with a literal question mark, and one that already reads hex:41,42.
    // Both come back as the literal text, as the list check below shows.
    writeIni("[LastFiles]\r\nDatei1=/a/Alt ?.KVH\r\nDatei2=hex:41,42\r\n");
    {
        Menue m;
        TLastFiles lf(m_ini, m.datei, m.dropDown);
        lf.Add(fern);
        // The new path does not fit Windows-1252, so it is written as "hex:" and its UTF-8 bytes
        // in hex, comma separated.
        EXPECT_EQ(testutil::readBytes(m_ini),
                  QByteArray("[LastFiles]\r\nDatei1=/a/Alt ?.KVH\r\nDatei2=hex:41,42\r\nDatei3=hex:")
                      + fern.toUtf8().toHex(',') + "\r\n");
    }
    Menue m;
    TLastFiles lf(m_ini, m.datei, m.dropDown);
    EXPECT_EQ(lf.files(), (QStringList{QStringLiteral("/a/Alt ?.KVH"), QStringLiteral("hex:41,42"), fern}));
    // Compared as UTF-8 bytes to prove the path comes back byte for byte.
    EXPECT_EQ(lf.GetLast(true).toUtf8(), fern.toUtf8());
    EXPECT_EQ(m.datei[2]->text(), QStringLiteral("3: Aufträge_Łódź"));
    EXPECT_EQ(lf.GetByMenuItem(m.dropDown[2]), fern);
}

TEST_F(LastFilesTest, EmptyNameAndEmptyList)
{
    Menue m;
    TLastFiles lf(m_ini, m.datei, m.dropDown);
    EXPECT_EQ(lf.GetLast(true), QString());
    EXPECT_EQ(lf.GetLast(false), QString());
    // A path ending in a separator has no file name and, like an empty string, is not added; with
    // nothing stored no INI file is created.
    lf.Add(QStringLiteral("/a/"));
    lf.Add(QString());
    EXPECT_EQ(lf.files(), QStringList());
    EXPECT_FALSE(QFile::exists(m_ini));
}

TEST_F(LastFilesTest, BareIniNameLivesInTheUserFolder)
{
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME points at the temporary folder, so the bare name resolves to
    // <folder>/<executable base name>/Test.INI; the old value is put back afterwards.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
    {
        Menue m;
        TLastFiles lf(QStringLiteral("Test.INI"), m.datei, m.dropDown);
        lf.Add(QStringLiteral("/a/X.KVH"));
        const QString want = QDir(m_dir.path()).filePath(platform::executableBaseName() + QStringLiteral("/Test.INI"));
        EXPECT_EQ(lf.iniName(), want);
        EXPECT_TRUE(QFile::exists(want));
    }
    qputenv("XDG_CONFIG_HOME", old);
}

} // namespace
