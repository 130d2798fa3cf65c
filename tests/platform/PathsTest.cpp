/*
 * Checks the path helpers against Windows-style names. Backslash, UNC and drive-letter paths are
 * recognised and resolved with forward slashes, and existing files and folders are found whatever
 * their letter case. Extensions are fixed or defaulted so that they match a file already on disk,
 * and DOS-style masks match names case-insensitively. Tests that touch the disk build their files
 * in a fresh QTemporaryDir, so each starts from a known folder. One test switches the working
 * directory and puts it back before returning.
 */
#include "platform/Paths.h"

#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace platform;

TEST(Paths, SeparatorsAndAbsolutePaths)
{
    // UNC and drive-letter paths count as absolute: resolving them only turns backslashes into
    // slashes and never prefixes the base.
    struct Case { const char* path; bool absolute; const char* resolved; };
    const Case cases[] = {
        {"/home/x/a.KVH", true, "/home/x/a.KVH"},
        {"\\\\server\\share\\a.KVH", true, "//server/share/a.KVH"},
        {"C:\\Daten\\a.KVH", true, "C:/Daten/a.KVH"},
        {"Lieferanten\\A_KVH.XLS", false, "/home/h/Lieferanten/A_KVH.XLS"},
        {"a.KVH", false, "/home/h/a.KVH"},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags a failure with the path, because the loop otherwise reports only the
        // shared expression.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isAbsolutePath(c.path), c.absolute);
        // The base ends in a backslash that is dropped rather than doubled: "a.KVH" becomes
        // "/home/h/a.KVH", not "/home/h//a.KVH".
        EXPECT_EQ(resolvePath("/home/h\\", c.path), QString(c.resolved));
    }
}

TEST(Paths, FindsExistingFilesIgnoringCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The assertion holds only if the helper also creates the "Formulare" subfolder in the fresh
    // directory.
    ASSERT_TRUE(testutil::writeBytes(dir.filePath("Formulare/Form_KVHBSH.ddf"), "x"));
    const QString root = dir.path();
    EXPECT_EQ(findExisting(root + "/Formulare/Form_KVHBSH.ddf"), root + "/Formulare/Form_KVHBSH.ddf");
    // Every component below root is matched regardless of case, and backslashes are accepted. The
    // result carries the on-disk spelling with forward slashes.
    EXPECT_EQ(findExisting(root + "\\FORMULARE\\form_kvhbsh.DDF"), root + "/Formulare/Form_KVHBSH.ddf");
    EXPECT_EQ(findExisting(root + "/formulare"), root + "/Formulare");
    // A missing file gives an empty string, while existingOrSame falls back to the given path,
    // still converted to forward slashes.
    EXPECT_EQ(findExisting(root + "/Formulare/Form_Rest.DDF"), QString());
    EXPECT_EQ(existingOrSame(root + "\\Fehlt.INI"), root + "/Fehlt.INI");

    // A relative name is looked up against the working directory and comes back relative, so the
    // test enters root. It restores the old directory so that later tests are unaffected.
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root));
    EXPECT_EQ(findExisting("formulare/FORM_kvhbsh.ddf"), QStringLiteral("Formulare/Form_KVHBSH.ddf"));
    QDir::setCurrent(old);
}

// A name given a fixed extension names the existing file that Windows
// would take for it, whatever its letter case; a new name gets the
// extension as given.
TEST(Paths, FixedExtensionKeepsAnExistingFilesCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // "Zwei.ETK" and "Zwei.etk" differ only in case, which shows that an exact spelling wins over
    // a case-insensitive match.
    for (const char* name : {"Demo.ETK", "Zwei.ETK", "Zwei.etk", "ordner.d/Auftrag.kvh"})
        ASSERT_TRUE(testutil::writeBytes(dir.filePath(QString::fromLatin1(name)), "x"));
    struct Fall { const char* name; const char* endung; const char* ergebnis; };
    // The extension as given is used only when no file matches. "Neu.ETK" becomes "Neu.etk", but
    // ".KVH" turns into ".kvh" because "Auftrag.kvh" exists. The dot in "ordner.d" is not taken as
    // an extension, so "ordner.d/" simply gains ".KVH".
    const Fall faelle[] = {
        {"Demo.ETK", ".etk", "Demo.ETK"},
        {"Demo", ".etk", "Demo.ETK"},
        {"Demo.txt", ".etk", "Demo.ETK"},
        {"demo.etk", ".etk", "Demo.ETK"},
        {"Neu.ETK", ".etk", "Neu.etk"},
        {"Neu", ".etk", "Neu.etk"},
        {"Zwei.ETK", ".etk", "Zwei.ETK"},
        {"Zwei.etk", ".etk", "Zwei.etk"},
        {"Zwei", ".etk", "Zwei.etk"},
        {"ordner.d/Auftrag.KVH", ".LEN", "ordner.d/Auftrag.LEN"},
        {"ordner.d/Auftrag.KVH", ".KVH", "ordner.d/Auftrag.kvh"},
        {"ordner.d\\Auftrag", ".KVH", "ordner.d/Auftrag.kvh"},
        {"ordner.d/", ".KVH", "ordner.d/.KVH"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(withExtensionKeepingCase(dir.filePath(QString::fromLatin1(f.name)), QString::fromLatin1(f.endung)),
                  dir.filePath(QString::fromLatin1(f.ergebnis)));
    }
}

// A default extension is added unless the name ends in it: a dot inside
// the name ("Auftrag 12.03") is part of it.
TEST(Paths, ADefaultExtensionIsAddedUnlessTheNameEndsInIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(testutil::writeBytes(dir.filePath(QStringLiteral("Lager.kvh")), "x"));
    struct Fall { const char* name; const char* ergebnis; bool hat; };
    // The extension is appended, not swapped in: "Auftrag.txt" becomes "Auftrag.txt.KVH". Trailing
    // dots are dropped, so "Auftrag.." becomes "Auftrag.KVH" yet has no extension. An existing
    // "Lager.kvh" sets the case, and an extension on a folder ("ordner.kvh/x") does not count.
    const Fall faelle[] = {
        {"Auftrag 12.03", "Auftrag 12.03.KVH", false},
        {"Auftrag.txt", "Auftrag.txt.KVH", false},
        {"Auftrag.KVH", "Auftrag.KVH", true},
        {"Auftrag.kvh", "Auftrag.KVH", true},
        {"Auftrag..", "Auftrag.KVH", false},
        {"Lager", "Lager.kvh", false},
        {"LAGER.KVH", "Lager.kvh", true},
        {"ordner.d/Auftrag", "ordner.d/Auftrag.KVH", false},
        {"ordner.kvh/x", "ordner.kvh/x.KVH", false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const QString pfad = dir.filePath(QString::fromLatin1(f.name));
        // hasExtension compares without regard to case and looks only at the last path component.
        EXPECT_EQ(hasExtension(pfad, QStringLiteral(".KVH")), f.hat);
        EXPECT_EQ(withDefaultExtension(pfad, QStringLiteral(".KVH")), dir.filePath(QString::fromLatin1(f.ergebnis)));
    }
}

TEST(Paths, FileMasksIgnoreCase)
{
    struct Case { const char* name; const char* mask; bool match; };
    // "*.ETK" must end at the extension, so a ".bak" suffix fails. "*.*" also matches a dotless
    // name, as under DOS, and "?" stands for exactly one character. Characters such as + ( ) [ ]
    // are taken literally.
    const Case cases[] = {
        {"Palette.etk", "*.ETK", true},
        {"Palette.ETK.bak", "*.ETK", false},
        {"README", "*.*", true},
        {"A_KVH.xlsx", "a_*.xls*", true},
        {"AB.txt", "A?.TXT", true},
        {"ABC.txt", "A?.TXT", false},
        {"a+b(1).txt", "a+b(1).*", true},
        {"a[1].txt", "a[1].txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.mask);
        EXPECT_EQ(matchesFileMask(c.name, c.mask), c.match);
    }
}

TEST(Paths, MatchingEntriesSortedAndFiltered)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writing "Sub.ETK/x" makes Sub.ETK a folder that matches the mask.
    for (const char* name : {"b.ETK", "A.etk", "c.txt", "Sub.ETK/x"})
        ASSERT_TRUE(testutil::writeBytes(dir.filePath(name), "x"));
    // Without the flag only files are listed, by name and in their on-disk spelling; with true
    // only the matching folder comes back.
    EXPECT_EQ(matchingEntries(dir.path(), "*.etk"), (QStringList{"A.etk", "b.ETK"}));
    EXPECT_EQ(matchingEntries(dir.path(), "*.etk", true), (QStringList{"Sub.ETK"}));
}

// Folders, FIFOs and devices are named as what they are before anything
// reads them (opening a FIFO would wait for a writer).
TEST(Paths, WhyAPathIsNoFileToRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString datei = dir.filePath("Auftrag.KVH");
    ASSERT_TRUE(testutil::writeBytes(datei, "x"));
    // A symbolic link to a regular file gives an empty reason, like the file itself.
    ASSERT_TRUE(QFile::link(datei, dir.filePath("Verweis.KVH")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("Ordner.KVH"));
    const QString fifo = dir.filePath("Rohr.KVH");
    // The pipe is only inspected and never opened, since opening it for reading would block until
    // a writer appears.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Regular files, links to them, missing paths and the empty path all give an empty reason.
    // Only an existing non-file gets a German sentence naming the path and its kind.
    const struct {
        QString pfad;
        QString grund;
    } faelle[] = {
        {datei, QString()},
        {dir.filePath("Verweis.KVH"), QString()},
        {dir.filePath("fehlt.KVH"), QString()},
        {QString(), QString()},
        {dir.filePath("Ordner.KVH"), dir.filePath("Ordner.KVH") + QStringLiteral(" ist ein Ordner, keine Datei.")},
        {fifo, fifo + QStringLiteral(" ist eine benannte Pipe (FIFO), keine Datei.")},
        {QStringLiteral("/dev/null"), QStringLiteral("/dev/null ist ein Gerät, keine Datei.")},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.pfad.toStdString());
        EXPECT_EQ(keineDateiGrund(f.pfad), f.grund);
    }
}
