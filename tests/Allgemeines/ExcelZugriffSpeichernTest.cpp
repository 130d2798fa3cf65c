/*
 * Exports workbooks through the Excel* write functions and reads them back with TExcel to check
 * cell contents, value kinds and the file left on disk. The write functions share one started
 * workbook. ExcelStart opens it for a path, ExcelWriteValue and ExcelWriteLine fill the current
 * row by zero-based column, ExcelNextRow moves down, and ExcelSaveAndRelease writes the file and
 * drops the workbook. A failed save raises EExcelError and must leave the old file or folder as it
 * was, with nothing written beside it.
 */
#include "Allgemeines/ExcelSpeichern.h"

#include "Allgemeines/ExcelZugriff.h"

#include "support/TestUtil.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <sys/resource.h>

namespace {

class ExcelSpeichernTest : public ::testing::Test {
protected:
    // Each test writes into its own temporary folder, which goes away with the fixture.
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    QString pfad(const QString& Name) const { return Dir.filePath(Name); }

    // The first sheet of a saved workbook, cursor on row 1.
    void oeffne(TExcel& Excel, const QString& Datei)
    {
        ASSERT_TRUE(Excel.Open(Datei));
        StringArray Namen;
        Excel.GetSheetNames(Namen);
        // Every export here has exactly one sheet, named Tabelle1.
        ASSERT_EQ(Namen, QStringList{QStringLiteral("Tabelle1")});
        ASSERT_TRUE(Excel.SelectSheetByIndex(0));
    }

    QTemporaryDir Dir;
};

TEST_F(ExcelSpeichernTest, WriteLineFillsOneColumnPerField)
{
    const QString Datei = pfad(QStringLiteral("Export.xlsx"));
    ExcelStart(Datei);
    // Written before the line. ExcelWriteLine fills columns 0 to 3 from the four fields of
    // a;b;;d;, and the trailing separator adds no fifth field, so column 4 keeps bleibt.
    ExcelWriteValue(4, QStringLiteral("bleibt"), -1);
    ExcelWriteLine(QStringLiteral("a;b;;d;"), -1);
    ExcelNextRow();
    ExcelWriteLine(QStringLiteral(";x"), -1);
    ExcelSaveAndRelease();

    TExcel Excel;
    oeffne(Excel, Datei);
    const QStringList Zeile1 = {"a", "b", "", "d", "bleibt"};
    for (int Col = 1; Col <= 5; ++Col)
        EXPECT_EQ(Excel.CellText(Col), Zeile1[Col - 1]) << "Spalte " << Col;
    // An empty field leaves the cell blank rather than storing an empty string.
    EXPECT_TRUE(Excel.CellValue(3).isNull());
    ASSERT_TRUE(Excel.Next());
    EXPECT_EQ(Excel.CellText(1), QString());
    EXPECT_EQ(Excel.CellText(2), QStringLiteral("x"));
    // The second row was made by ExcelNextRow and holds only the ;x line; nothing follows it.
    EXPECT_FALSE(Excel.Next());
}

TEST_F(ExcelSpeichernTest, ValuesKeepTheirKind)
{
    const QString Datei = pfad(QStringLiteral("Werte.xlsx"));
    ExcelStart(Datei);
    ExcelWriteValue(0, QStringLiteral("Kantholz"), -1);
    ExcelNextRow();
    ExcelWriteValue(0, 12.5, -1);
    ExcelWriteValue(1, 42, -1);
    ExcelWriteValue(2, true, -1);
    ExcelWriteValue(3, QDate(2026, 3, 1), -1);
    ExcelWriteValue(4, QDateTime(QDate(2026, 3, 1), QTime(14, 30)), -1);
    ExcelWriteValue(5, QStringLiteral("12,5"), -1);
    ExcelSaveAndRelease();

    TExcel Excel;
    oeffne(Excel, Datei);
    EXPECT_EQ(Excel.CellValue(1), QVariant(QStringLiteral("Kantholz")));
    ASSERT_TRUE(Excel.Next());
    // Numbers, integer ones included, come back as doubles and a bool as a bool. Dates and
    // date-times come back as German-formatted text, while the text 12,5 stays text.
    EXPECT_EQ(Excel.CellValue(1), QVariant(12.5));
    EXPECT_EQ(Excel.CellValue(2), QVariant(42.0));
    EXPECT_EQ(Excel.CellValue(3), QVariant(true));
    EXPECT_EQ(Excel.CellValue(4), QVariant(QStringLiteral("01.03.2026")));
    EXPECT_EQ(Excel.CellValue(5), QVariant(QStringLiteral("01.03.2026 14:30:00")));
    EXPECT_EQ(Excel.CellValue(6), QVariant(QStringLiteral("12,5")));
}

TEST_F(ExcelSpeichernTest, SaveReplacesAnExistingFileWhateverItsExtension)
{
    const QString Datei = pfad(QStringLiteral("Alt.xls"));
    ASSERT_TRUE(testutil::writeBytes(Datei, "alter Inhalt"));
    // A mode with group read, so the checks can tell that the replaced file keeps the old file's
    // mode.
    const QFile::Permissions Rechte = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(Datei, Rechte));
    ExcelStart(Datei);
    ExcelWriteValue(0, QStringLiteral("neu"), -1);
    ExcelSaveAndRelease();
    // PK at the start shows that zip-based workbook bytes replaced the old content, even under the
    // .xls name.
    EXPECT_TRUE(testutil::readBytes(Datei).startsWith("PK"));
    // Leaves out the User flags and compares the rest with the mode set above.
    const QFile::Permissions OhneUser = QFile::permissions(Datei) & ~QFile::Permissions(0x0700);
    EXPECT_EQ(OhneUser, Rechte);
    // Only the target remains, with no temporary or backup file beside it.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Alt.xls")});
    const QString Kopie = pfad(QStringLiteral("Kopie.xlsx"));
    ASSERT_TRUE(QFile::copy(Datei, Kopie));
    TExcel Excel;
    oeffne(Excel, Kopie);
    EXPECT_EQ(Excel.CellText(1), QStringLiteral("neu"));
}

TEST_F(ExcelSpeichernTest, FailedSaveKeepsWhatWasThere)
{
    // A folder of the target's name cannot be replaced by the workbook.
    const QString Ziel = pfad(QStringLiteral("Ordner.xlsx"));
    ASSERT_TRUE(QDir().mkpath(Ziel));
    // The file inside lets the checks below see that the folder's content survives the failed
    // save.
    ASSERT_TRUE(testutil::writeBytes(Ziel + QStringLiteral("/drin.txt"), "x"));
    ExcelStart(Ziel);
    ExcelWriteValue(0, 1.0, -1);
    try {
        ExcelSaveAndRelease();
        ADD_FAILURE() << "kein Fehler";
    } catch (const EExcelError& E) {
        EXPECT_EQ(QString::fromUtf8(E.what()),
                  QStringLiteral("Die Datei \"%1\" kann nicht gespeichert werden: Der Name bezeichnet einen Ordner.")
                      .arg(Ziel));
    }
    EXPECT_EQ(testutil::readBytes(Ziel + QStringLiteral("/drin.txt")), QByteArray("x"));
    // entryList with QDir::Files leaves out the target folder itself, so an empty list means no
    // file was left in the temporary folder.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // The parent folder fehlt does not exist, so the save fails on the missing path.
    const QString OhneOrdner = pfad(QStringLiteral("fehlt/Export.xlsx"));
    ExcelStart(OhneOrdner);
    try {
        ExcelSaveAndRelease();
        ADD_FAILURE() << "kein Fehler";
    } catch (const EExcelError& E) {
        EXPECT_EQ(QString::fromUtf8(E.what()),
                  QStringLiteral("Die Datei \"%1\" kann nicht gespeichert werden: Datei oder Ordner nicht gefunden.")
                      .arg(OhneOrdner));
    }
}

TEST_F(ExcelSpeichernTest, WriteFailureOnAFullDiskKeepsTheOldWorkbook)
{
    const QString Ziel = pfad(QStringLiteral("Export.xlsx"));
    ASSERT_TRUE(testutil::writeBytes(Ziel, "alt"));
    ExcelStart(Ziel);
    ExcelWriteValue(0, QStringLiteral("neu"), -1);
    {
        testutil::FileSizeLimit Grenze(512);
        // The save must throw rather than put a short file in place of alt.
        EXPECT_THROW(ExcelSaveAndRelease(), EExcelError);
    }
    EXPECT_EQ(testutil::readBytes(Ziel), QByteArray("alt"));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Export.xlsx")});
}

// An export killed midway (here by the file-size limit) leaves the old
// workbook and nothing beside it. Its own temporary ".<name>.<hex>.tmp" used
// to stay there for good.
TEST_F(ExcelSpeichernTest, AKilledSaveLeavesNothingBehind)
{
    const QString Ziel = pfad(QStringLiteral("Export.xlsx"));
    ASSERT_TRUE(testutil::writeBytes(Ziel, "alt"));
    // EXPECT_EXIT runs the block in a child process. The 512-byte limit is set only after the 200
    // rows are written, so the save itself is what crosses it.
    EXPECT_EXIT(
        {
            ExcelStart(Ziel);
            for (int Zeile = 0; Zeile < 200; ++Zeile, ExcelNextRow())
                ExcelWriteValue(0, QStringLiteral("Zeile %1").arg(Zeile), -1);
            rlimit Grenze{};
            ::getrlimit(RLIMIT_FSIZE, &Grenze);
            Grenze.rlim_cur = 512;
            ::setrlimit(RLIMIT_FSIZE, &Grenze);
            std::signal(SIGXFSZ, SIG_DFL);
            ExcelSaveAndRelease();
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGXFSZ), "");
    // Back in the parent, the old bytes remain and no temporary file does, although the child
    // never ran any cleanup.
    EXPECT_EQ(testutil::readBytes(Ziel), QByteArray("alt"));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Export.xlsx")});
    // The next export goes through and leaves only the workbook.
    ExcelStart(Ziel);
    ExcelWriteValue(0, QStringLiteral("neu"), -1);
    ExcelSaveAndRelease();
    EXPECT_TRUE(testutil::readBytes(Ziel).startsWith("PK"));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Export.xlsx")});
}

TEST_F(ExcelSpeichernTest, WritingNeedsAStartedWorkbookAndACellOnTheSheet)
{
    ExcelStart(pfad(QStringLiteral("a.xlsx")));
    // The save released the workbook, so writing or saving again throws until the next ExcelStart.
    ExcelSaveAndRelease();
    EXPECT_THROW(ExcelWriteValue(0, 1, -1), EExcelError);
    EXPECT_THROW(ExcelWriteLine(QStringLiteral("a"), -1), EExcelError);
    EXPECT_THROW(ExcelSaveAndRelease(), EExcelError);

    ExcelStart(pfad(QStringLiteral("b.xlsx")));
    // Columns are zero-based and 16383 is the last one a sheet holds, so -1 and 16384 throw.
    EXPECT_THROW(ExcelWriteValue(-1, 1, -1), EExcelError);
    EXPECT_THROW(ExcelWriteValue(16384, 1, -1), EExcelError);
    EXPECT_NO_THROW(ExcelWriteValue(16383, 1, -1));
}

TEST_F(ExcelSpeichernTest, SecondStartDropsTheFirstWorkbook)
{
    ExcelStart(pfad(QStringLiteral("erste.xlsx")));
    ExcelWriteValue(0, QStringLiteral("erste"), -1);
    ExcelNextRow();
    const QString Zweite = pfad(QStringLiteral("zweite.xlsx"));
    // The second ExcelStart drops the unsaved first workbook, so erste.xlsx is never written. Its
    // row and its NextRow do not carry over, and zweite lands in column 2 of row 1.
    ExcelStart(Zweite);
    ExcelWriteValue(1, QStringLiteral("zweite"), -1);
    ExcelSaveAndRelease();
    EXPECT_FALSE(QFileInfo::exists(pfad(QStringLiteral("erste.xlsx"))));

    TExcel Excel;
    oeffne(Excel, Zweite);
    EXPECT_TRUE(Excel.CellValue(1).isNull());
    EXPECT_EQ(Excel.CellText(2), QStringLiteral("zweite"));
    EXPECT_FALSE(Excel.Next());
}

} // namespace
