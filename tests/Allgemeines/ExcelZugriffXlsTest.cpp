/*
 * Tests the reader for the binary ".xls" Excel format. Workbooks are built in memory with
 * BiffSchreiber, either from sheet lists or from hand-made records through mappeMitBlatt, and then
 * written into a temporary folder. TExcel is read as a row cursor whose current row is the first
 * one after SelectSheet and whose cell columns count from 1. TMSExcel gives the parsed sheets,
 * with Zelle(column, row) counting from 0. Truncated, damaged and oversized inputs must fail with
 * one fixed message and leave no sheets behind.
 */
#include "Allgemeines/ExcelZugriff.h"

#include "Allgemeines/ExcelLeser.h"

#include "support/BiffSchreiber.h"
#include "support/TestUtil.h"

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

namespace {


// Sheet names are matched without regard to case, so "MAßE" selects "Maße". CellText trims the
// text, and a row that has no cell in a column gives a null value.
TEST(ExcelZugriffXlsTest, ReadsABiffWorkbook)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Datei = Dir.filePath(QStringLiteral("Auftrag.XLS"));
    // Each entry is {row, column, value}, both counting from 0. The fourth field marks a date, so
    // 46082.0 must come back as 1 March 2026, and as "01.03.2026" through CellText.
    const std::vector<BiffBlatt> Blaetter = {
        {QStringLiteral("Kopf"), {{0, 0, QStringLiteral("Auftrag")}}},
        {QStringLiteral("Maße"),
         {{0, 0, QStringLiteral("Material")},
          {0, 1, QStringLiteral("Länge")},
          {0, 2, QStringLiteral("Datum")},
          {1, 0, QStringLiteral(" BSH 10/20 ")},
          {1, 1, 1234.5},
          {1, 2, 46082.0, true},
          {2, 1, 7.0}}},
    };
    ASSERT_TRUE(testutil::writeBytes(Datei, BiffSchreiber().mappe(Blaetter)));

    TExcel Excel;
    ASSERT_TRUE(Excel.Open(Datei));
    StringArray Namen;
    Excel.GetSheetNames(Namen);
    EXPECT_EQ(Namen, QStringList({QStringLiteral("Kopf"), QStringLiteral("Maße")}));
    ASSERT_TRUE(Excel.SelectSheet(QStringLiteral("MAßE")));
    EXPECT_EQ(Excel.CellText(2), QStringLiteral("Länge"));
    ASSERT_TRUE(Excel.Next());
    EXPECT_EQ(Excel.CellText(1), QStringLiteral("BSH 10/20"));
    EXPECT_DOUBLE_EQ(Excel.CellFloat(2), 1234.5);
    EXPECT_EQ(Excel.CellValue(3), QVariant(QDate(2026, 3, 1)));
    EXPECT_EQ(Excel.CellText(3), QStringLiteral("01.03.2026"));
    ASSERT_TRUE(Excel.Next());
    EXPECT_TRUE(Excel.CellValue(1).isNull());
    EXPECT_EQ(Excel.CellInt(2), 7);
    EXPECT_FALSE(Excel.RowEmpty());
    EXPECT_FALSE(Excel.Next());
    EXPECT_TRUE(Excel.Eof());

    ASSERT_TRUE(Excel.SelectSheet(QStringLiteral("kopf")));
    EXPECT_EQ(Excel.CellText(1), QStringLiteral("Auftrag"));
    EXPECT_FALSE(Excel.Next());
}

// Only the first 1024 bytes of a valid workbook are written, and both readers must refuse them.
TEST(ExcelZugriffXlsTest, TruncatedBiffWorkbookFails)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QByteArray Ganz = BiffSchreiber().mappe({{QStringLiteral("A"), {{0, 0, 1.0}}}});
    const QString Datei = Dir.filePath(QStringLiteral("kurz.xls"));
    ASSERT_TRUE(testutil::writeBytes(Datei, Ganz.left(1024)));
    TMSExcel Mappe;
    EXPECT_FALSE(Mappe.LoadFromFile(Datei));
    EXPECT_EQ(Mappe.Fehler(), QStringLiteral("Die Datei \"%1\" kann nicht als Excel-Mappe gelesen werden.").arg(Datei));
    TExcel Excel;
    EXPECT_FALSE(Excel.Open(Datei));
}

// Globals with one sheet whose records are given.
QByteArray mappeMitBlatt(const QByteArray& Globale, const QByteArray& Blatt)
{
    using B = BiffSchreiber;
    // Writes the globals: the opening record, two format entries with formats 0 and 14, the
    // caller's records, one sheet entry "A", padding and the end record. The sheet follows, and
    // verbund wraps the stream into a compound file. Cells that use format index 1 therefore get
    // format 14, which the test below reads as a date.
    QByteArray G;
    B::rec(G, 0x0809, B::bof(0x0005));
    for (int Fmt : {0, 14})
        B::rec(G, 0x00E0, B::u16(0) + B::u16(Fmt) + QByteArray(16, '\0'));
    G += Globale;
    // Points past the 4-byte record head at the placeholder u32(0) of the sheet entry. Once the
    // globals are complete, it is overwritten with the stream offset where the sheet begins.
    const qsizetype Offset = G.size() + 4;
    B::rec(G, 0x0085, B::u32(0) + QByteArray(2, '\0') + B::kurzText(QStringLiteral("A")));
    // Pads the globals to at least 4200 bytes, which keeps the stream above the 4096-byte size
    // that the mini-stream test describes.
    while (G.size() < 4200)
        B::rec(G, 0x00EF, QByteArray(100, '\0'));
    B::rec(G, 0x000A, {});
    G.replace(Offset, 4, B::u32(uint32_t(G.size())));
    B::rec(G, 0x0809, B::bof(0x0010));
    G += Blatt;
    B::rec(G, 0x000A, {});
    return B::verbund(G);
}

// Returns one record as its own byte array, so that records can be joined with +.
QByteArray satz(int Typ, const QByteArray& Daten)
{
    QByteArray S;
    BiffSchreiber::rec(S, Typ, Daten);
    return S;
}

// Builds the cell prefix used by the cell records: row, column and format index, each as 16 bits.
QByteArray zelle(int Row, int Col, int Xf)
{
    return BiffSchreiber::u16(Row) + BiffSchreiber::u16(Col) + BiffSchreiber::u16(Xf);
}

TEST(ExcelZugriffXlsTest, ReadsTheCellKindsOfTheFormat)
{
    using B = BiffSchreiber;
    // A shared text split by a continuation, which switches to 8-bit characters.
    const QByteArray Sst = satz(0x00FC, B::u32(2) + B::u32(2) + B::u16(3) + B::utf16Text(QStringLiteral("Kan")) + B::u16(10)
                                            + QByteArray(1, '\1') + B::u16(u'L') + B::u16(u'e'))
        + satz(0x003C, QByteArray("\0imbinder", 9));
    // The formula result is stored as the raw 8 bytes of a double in the host's byte order.
    const double Zahl = 2.5;
    QByteArray Formel(8, '\0');
    std::memcpy(Formel.data(), &Zahl, 8);
    // The multi-value record sets row 2 from column 1 to column 2. Its first value uses format 1,
    // so 46082 becomes a date, and its second uses format 0, so it reads as 7.0.
    const QByteArray Blatt = satz(0x00FD, zelle(0, 0, 0) + B::u32(0)) + satz(0x00FD, zelle(0, 1, 0) + B::u32(1))
        + satz(0x027E, zelle(1, 0, 0) + B::u32((1234u << 2) | 2)) // integer
        + satz(0x027E, zelle(1, 1, 0) + B::u32((12345u << 2) | 3)) // integer / 100
        + satz(0x00BD, B::u16(2) + B::u16(1) + B::u16(1) + B::u32((46082u << 2) | 2) + B::u16(0) + B::u32(7u << 2 | 2)
                           + B::u16(2))
        + satz(0x0204, zelle(3, 0, 0) + B::u16(4) + QByteArray("\0Text", 5))
        + satz(0x0205, zelle(3, 1, 0) + QByteArray("\1\0", 2))
        + satz(0x0006, zelle(4, 0, 0) + Formel + QByteArray(6, '\0'))
        + satz(0x0006, zelle(4, 1, 0) + QByteArray("\0\0\0\0\0\0\xFF\xFF", 8) + QByteArray(6, '\0'))
        + satz(0x0207, B::u16(3) + QByteArray("\0Erg", 4));
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Datei = Dir.filePath(QStringLiteral("arten.xls"));
    ASSERT_TRUE(testutil::writeBytes(Datei, mappeMitBlatt(Sst, Blatt)));
    TMSExcel Mappe;
    ASSERT_TRUE(Mappe.LoadFromFile(Datei)) << Mappe.Fehler().toStdString();
    ASSERT_EQ(Mappe.Blaetter().size(), 1u);
    const TExcelBlatt& T = Mappe.Blaetter()[0];
    // Each tuple is column, row, expected value. The shared text of length 10 is 2 UTF-16
    // characters before the continuation and 8 one-byte characters after it.
    const std::vector<std::tuple<int, int, QVariant>> Faelle = {
        {0, 0, QStringLiteral("Kan")},   {1, 0, QStringLiteral("Leimbinder")},
        {0, 1, 1234.0},                  {1, 1, 123.45},
        {1, 2, QDate(2026, 3, 1)},       {2, 2, 7.0},
        {0, 3, QStringLiteral("Text")},  {1, 3, true},
        {0, 4, 2.5},                     {1, 4, QStringLiteral("Erg")},
    };
    for (const auto& [Col, Row, Wert] : Faelle)
        EXPECT_EQ(T.Zelle(Col, Row), Wert) << Col << "/" << Row;
    // Rows 0 to 4 are used, so the row count is the highest row index plus one, 5.
    EXPECT_EQ(T.Zeilen, 5);
}

// A workbook stream below 4096 bytes lives in the compound file's small
// sectors.
TEST(ExcelZugriffXlsTest, ReadsASmallWorkbookFromTheMiniStream)
{
    TMSExcel Mappe;
    ASSERT_TRUE(Mappe.LoadFromFile(testutil::dataPath(QStringLiteral("kleiner-strom.xls")))) << Mappe.Fehler().toStdString();
    ASSERT_EQ(Mappe.Blaetter().size(), 1u);
    // The counts are again the highest index plus one: the cell at column 2, row 3 gives 3 columns
    // and 4 rows.
    const TExcelBlatt& B = Mappe.Blaetter()[0];
    EXPECT_EQ(B.Name, QStringLiteral("Klein"));
    EXPECT_EQ(B.Zelle(0, 0), QVariant(1.5));
    EXPECT_EQ(B.Zelle(2, 3), QVariant(-4.0));
    EXPECT_EQ(B.Zeilen, 4);
    EXPECT_EQ(B.Spalten, 3);
}

// Damaged files from outside are refused without reading past the data
// (the sanitizer build checks the reads).
TEST(ExcelZugriffXlsTest, DamagedFilesAreRefused)
{
    using B = BiffSchreiber;
    // Returns a copy of the valid workbook in which Neu overwrites bytes at Pos.
    const QByteArray Gut = B().mappe({{QStringLiteral("A"), {{0, 0, QStringLiteral("x")}, {1, 1, 2.0}}}});
    auto Geaendert = [&](qsizetype Pos, const QByteArray& Neu) {
        QByteArray D = Gut;
        D.replace(Pos, Neu.size(), Neu);
        return D;
    };
    struct Fall {
        const char* Titel;
        QByteArray Daten;
    };
    // Each case damages one spot named by its title. Some change fields of the compound-file
    // header or a chain, others are workbooks built from self-contradicting records. Every case
    // must end with the same message and an empty sheet list.
    const Fall Faelle[] = {
        {"nur der Kopf", Gut.left(512)},
        {"Kopf mit Unsinn", Gut.left(76) + QByteArray(436, '\x41')},
        {"Sektorgröße", Geaendert(0x1E, B::u16(20))},
        {"FAT-Sektor hinter dem Ende", Geaendert(0x4C, B::u32(100000))},
        {"Verzeichnis hinter dem Ende", Geaendert(0x30, B::u32(5000))},
        {"Kette im Kreis", Geaendert(512 + 4 * 3, B::u32(3))},
        {"Strom länger als seine Kette", Geaendert(1024 + 128 + 120, B::u32(900000))},
        {"Blattname länger als sein Satz",
         mappeMitBlatt(satz(0x0085, B::u32(0) + QByteArray(2, '\0') + QByteArray("\xC8\1A", 3)), {})},
        {"Text länger als die Tabelle", mappeMitBlatt(satz(0x00FC, B::u32(1) + B::u32(1) + B::u16(60000) + "\1AB"), {})},
        {"Textverweis ins Leere", mappeMitBlatt({}, satz(0x00FD, zelle(0, 0, 0) + B::u32(7)))},
        {"Satz länger als der Strom", mappeMitBlatt({}, B::u16(0x0203) + B::u16(8000) + zelle(0, 0, 0))},
        {"Blatt hinter dem Ende", mappeMitBlatt(satz(0x0085, B::u32(0x7FFFFFF0) + QByteArray(2, '\0')
                                                                 + B::kurzText(QStringLiteral("B"))), {})},
    };
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    // Every case overwrites the same file name, and each one gets a fresh TMSExcel.
    for (const Fall& F : Faelle) {
        SCOPED_TRACE(F.Titel);
        const QString Datei = Dir.filePath(QStringLiteral("kaputt.xls"));
        ASSERT_TRUE(testutil::writeBytes(Datei, F.Daten));
        TMSExcel Mappe;
        EXPECT_FALSE(Mappe.LoadFromFile(Datei));
        EXPECT_EQ(Mappe.Fehler(), QStringLiteral("Die Datei \"%1\" kann nicht als Excel-Mappe gelesen werden.").arg(Datei));
        EXPECT_TRUE(Mappe.Blaetter().empty());
    }
}

// The sheet count of the format goes past 16 bits; the reader stops at the
// same number of sheets as the ".XLSX" reader.
TEST(ExcelZugriffXlsTest, TooManySheetsAreRefused)
{
    // 65537 sheets are one more than 16 bits can count. The names are the indices, so the last
    // sheet of a workbook shows how many sheets were read.
    std::vector<BiffBlatt> Blaetter(65537);
    for (size_t I = 0; I < Blaetter.size(); ++I)
        Blaetter[I].Name = QString::number(I);
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Datei = Dir.filePath(QStringLiteral("blaetter.xls"));
    ASSERT_TRUE(testutil::writeBytes(Datei, BiffSchreiber().mappe(Blaetter)));
    TMSExcel Mappe;
    EXPECT_FALSE(Mappe.LoadFromFile(Datei));
    EXPECT_EQ(Mappe.Fehler(), QStringLiteral("Die Excel-Mappe enthält zu viele Tabellenblätter."));

    // The same TMSExcel that failed is loaded again. With exactly MaxBlaetter sheets it must
    // succeed, and the last name "4095" means MaxBlaetter sheets numbered from 0 were all kept.
    Blaetter.resize(TExcelMappe::MaxBlaetter);
    ASSERT_TRUE(testutil::writeBytes(Datei, BiffSchreiber().mappe(Blaetter)));
    ASSERT_TRUE(Mappe.LoadFromFile(Datei)) << Mappe.Fehler().toStdString();
    EXPECT_EQ(Mappe.Blaetter().size(), size_t(TExcelMappe::MaxBlaetter));
    EXPECT_EQ(Mappe.Blaetter().back().Name, QStringLiteral("4095"));
}

} // namespace

