/*
 * Exercises the read side. TExcel opens a workbook file, selects a sheet by name or index, and
 * walks its rows with a cursor, handing out cells by one-based column as values, text or numbers.
 * TMSExcelX loads a zip workbook into TExcelBlatt sheets with zero-based Zelle access, and
 * TMSExcel reads the older binary format. Ordinary fixtures come from libxlsxwriter; hand-written
 * parts zipped with minizip give exact control over the XML. A refused load leaves no sheets and a
 * German message in Fehler that names the broken part.
 */
#include "Allgemeines/ExcelZugriff.h"

#include "Allgemeines/ExcelLeser.h"

#include "support/TestUtil.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <xlsxwriter.h>

#include <utility>
#include <vector>

namespace {

using Eintraege = std::vector<std::pair<QString, QByteArray>>;

// A zip archive of the given entries, deflated.
bool schreibeZip(const QString& Pfad, const Eintraege& Inhalt)
{
    // APPEND_STATUS_CREATE starts a new archive at the path.
    zipFile Zip = zipOpen64(QFile::encodeName(Pfad).constData(), APPEND_STATUS_CREATE);
    if (!Zip)
        return false;
    bool Ok = true;
    // Ok is chained with &&, so after the first failing step no further entry is written, but the
    // archive is still closed below.
    for (const auto& [Name, Daten] : Inhalt) {
        zip_fileinfo Info{};
        // Each entry is deflated at level 1 with zip64 headers, and has no extra fields or
        // comment.
        Ok = Ok
            && zipOpenNewFileInZip64(Zip, Name.toUtf8().constData(), &Info, nullptr, 0, nullptr, 0, nullptr,
                                     Z_DEFLATED, 1, 1) == ZIP_OK
            && zipWriteInFileInZip(Zip, Daten.constData(), unsigned(Daten.size())) == ZIP_OK
            && zipCloseFileInZip(Zip) == ZIP_OK;
    }
    // zipClose runs first, so the handle is closed even when an entry failed.
    return zipClose(Zip, nullptr) == ZIP_OK && Ok;
}

// The relationship ids are out of order, the sheet target is absolute while the other two are
// relative to xl/, and the part names are not the usual ones. The reader must therefore follow
// these relationships.
const QByteArray Rels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\""
    " Target=\"/xl/worksheets/blatt.xml\"/>"
    "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\""
    " Target=\"texte.xml\"/>"
    "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\""
    " Target=\"stile.xml\"/>"
    "</Relationships>";

const QByteArray WorkbookXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Blatt\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

// The second entry is split into runs, one with its own formatting, and carries a phonetic rPh
// part. It reads back as Leimbinder with its trailing space, so the runs are joined and the rPh
// text is left out.
const QByteArray SharedXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<si><t>Kantholz</t></si>"
    "<si><r><t>Leim</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">binder </t></r>"
    "<rPh sb=\"0\" eb=\"1\"><t>x</t></rPh></si>"
    "</sst>";

// Cell formats: 0 general, 1 date, 2 own date and time, 3 and 4 own
// number formats, 5 time.
const QByteArray StileXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\\ hh:mm\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"&quot;Tage: &quot;0\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"0.00\\ [$\xE2\x82\xAC-407]\"/></numFmts>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
    "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
    "<xf numFmtId=\"166\"/><xf numFmtId=\"21\"/></cellXfs>"
    "</styleSheet>";

// Wraps the given rows in a minimal worksheet; an empty argument gives a sheet with no rows.
QByteArray blattXml(const QByteArray& SheetData)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        + SheetData + "</sheetData></worksheet>";
}

// Tests below rely on the entry order: the workbook first, the relationships third and the sheet
// last. No content-types part is included, yet loads of this set are expected to succeed.
Eintraege mappeMit(const QByteArray& SheetData, const QByteArray& Workbook = WorkbookXml)
{
    return {{QStringLiteral("xl/workbook.xml"), Workbook},
            {QStringLiteral("xl/stile.xml"), StileXml},
            {QStringLiteral("xl/_rels/workbook.xml.rels"), Rels},
            {QStringLiteral("xl/texte.xml"), SharedXml},
            {QStringLiteral("xl/worksheets/blatt.xml"), blattXml(SheetData)}};
}

// Sheets "Kopf" and "Daten"; "Daten" has a heading row and two data rows.
bool schreibeBeispiel(const QString& Pfad)
{
    // libxlsxwriter writes the file only in workbook_close, whose result stands for the whole
    // fixture.
    lxw_workbook* Wb = workbook_new(QFile::encodeName(Pfad).constData());
    if (!Wb)
        return false;
    lxw_worksheet* Kopf = workbook_add_worksheet(Wb, "Kopf");
    worksheet_write_string(Kopf, 0, 0, "Auftrag", nullptr);
    lxw_worksheet* Daten = workbook_add_worksheet(Wb, "Daten");
    worksheet_write_string(Daten, 0, 0, "Material", nullptr);
    worksheet_write_string(Daten, 0, 1, "L\xC3\xA4nge", nullptr);
    worksheet_write_string(Daten, 0, 2, "Anzahl", nullptr);
    worksheet_write_string(Daten, 1, 0, "  KVH 6/12 ", nullptr);
    worksheet_write_number(Daten, 1, 1, 1234.5, nullptr);
    worksheet_write_number(Daten, 1, 2, 42, nullptr);
    // A row of spaces only, which TExcel counts as empty.
    worksheet_write_string(Daten, 2, 0, "   ", nullptr);
    return workbook_close(Wb) == LXW_NO_ERROR;
}

class ExcelZugriffTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    QString pfad(const QString& Name) const { return Dir.filePath(Name); }

    QTemporaryDir Dir;
};

TEST_F(ExcelZugriffTest, ReadsSheetsRowsAndCellsInOrder)
{
    const QString Datei = pfad(QStringLiteral("Auftrag.xlsx"));
    ASSERT_TRUE(schreibeBeispiel(Datei));
    TExcel Excel;
    ASSERT_TRUE(Excel.Open(Datei));
    StringArray Namen;
    Excel.GetSheetNames(Namen);
    EXPECT_EQ(Namen, QStringList({QStringLiteral("Kopf"), QStringLiteral("Daten")}));

    // Sheet names match without regard to case.
    ASSERT_TRUE(Excel.SelectSheet(QStringLiteral("daten")));
    // Rows count from 1, and the cursor starts on the first row.
    EXPECT_EQ(Excel.CurrentRow(), 1);
    EXPECT_EQ(Excel.CellText(1), QStringLiteral("Material"));
    EXPECT_EQ(Excel.CellText(2), QStringLiteral("Länge"));
    EXPECT_FALSE(Excel.RowEmpty());

    EXPECT_TRUE(Excel.Next());
    // CellText trims the spaces around the stored text.
    EXPECT_EQ(Excel.CellText(1), QStringLiteral("KVH 6/12"));
    EXPECT_EQ(Excel.CellValue(2), QVariant(1234.5));
    // Numbers shown as text use a decimal comma.
    EXPECT_EQ(Excel.CellText(2), QStringLiteral("1234,5"));
    EXPECT_EQ(Excel.CellInt(3), 42);
    // Columns count from 1. Column 0 and columns past the last filled cell give a null value.
    EXPECT_TRUE(Excel.CellValue(4).isNull());
    EXPECT_TRUE(Excel.CellValue(0).isNull());

    EXPECT_TRUE(Excel.Next());
    EXPECT_EQ(Excel.CurrentRow(), 3);
    // A row of spaces counts as empty but is still a row, so Eof turns true only after Next fails
    // past it.
    EXPECT_TRUE(Excel.RowEmpty());
    EXPECT_FALSE(Excel.Eof());
    EXPECT_FALSE(Excel.Next());
    EXPECT_TRUE(Excel.Eof());

    // Selecting another sheet puts the cursor back on row 1.
    ASSERT_TRUE(Excel.SelectSheetByIndex(0));
    EXPECT_EQ(Excel.CurrentRow(), 1);
    EXPECT_EQ(Excel.CellText(1), QStringLiteral("Auftrag"));
    EXPECT_FALSE(Excel.Next());
}

TEST_F(ExcelZugriffTest, MissingSheetLeavesNoSheetSelected)
{
    const QString Datei = pfad(QStringLiteral("Auftrag.xlsx"));
    ASSERT_TRUE(schreibeBeispiel(Datei));
    TExcel Excel;
    ASSERT_TRUE(Excel.Open(Datei));
    ASSERT_TRUE(Excel.SelectSheet(QStringLiteral("Daten")));
    // A failed selection also drops the sheet selected before, so cells read null and Eof is true.
    EXPECT_FALSE(Excel.SelectSheet(QStringLiteral("Preise")));
    EXPECT_FALSE(Excel.SheetSelected());
    EXPECT_TRUE(Excel.CellValue(1).isNull());
    EXPECT_TRUE(Excel.Eof());
    // The workbook has two sheets, so -1 and 2 are both out of range.
    for (int Index : {-1, 2}) {
        SCOPED_TRACE(Index);
        EXPECT_FALSE(Excel.SelectSheetByIndex(Index));
        EXPECT_FALSE(Excel.SheetSelected());
    }
    Excel.Close();
    EXPECT_FALSE(Excel.WorkbookOpen());
    EXPECT_FALSE(Excel.SelectSheetByIndex(0));
}

TEST_F(ExcelZugriffTest, NumbersFromCellText)
{
    struct Fall {
        const char* Zelle;
        double Float;
        int Int;
        bool Zahl;   // CellNumber: the text is a figure
    };
    // The text is read in German notation, so 1.234,50 is 1234.5. CellInt gives 0 for anything but
    // plain integer text, 1.000 included. 1.000 reads as a thousand, but 0.500, 1.2.3 and 2,5.3
    // are refused, as are inf and NaN. Empty text counts as a figure of 0.
    const Fall Faelle[] = {
        {"1.234,50", 1234.5, 0, true}, {"12,5 m", 0.0, 0, false}, {"12,5", 12.5, 0, true}, {" 7 ", 7.0, 7, true},
        {"-3", -3.0, -3, true},        {"1.000", 1000.0, 0, true}, {"abc", 0.0, 0, false}, {"", 0.0, 0, true},
        // A lone dot that cannot separate thousands is the decimal point, as
        // in every number field: "4.5" read as 45 made a 45 mm kerf.
        {"4.5", 4.5, 0, true},         {"0.5", 0.5, 0, true},      {"-2.25", -2.25, 0, true},
        {"1.2.3", 0.0, 0, false},      {"2,5.3", 0.0, 0, false},   {"0.500", 0.0, 0, false},
        {"inf", 0.0, 0, false},        {"NaN", 0.0, 0, false},
    };
    const QString Datei = pfad(QStringLiteral("Zahlen.xlsx"));
    lxw_workbook* Wb = workbook_new(QFile::encodeName(Datei).constData());
    lxw_worksheet* Ws = workbook_add_worksheet(Wb, nullptr);
    for (lxw_row_t I = 0; I < std::size(Faelle); ++I)
        worksheet_write_string(Ws, I, 0, Faelle[I].Zelle, nullptr);
    // One real number after the text rows checks that CellFloat passes a numeric cell through.
    worksheet_write_number(Ws, std::size(Faelle), 0, 0.25, nullptr);
    ASSERT_EQ(workbook_close(Wb), LXW_NO_ERROR);

    TExcel Excel;
    ASSERT_TRUE(Excel.Open(Datei));
    ASSERT_TRUE(Excel.SelectSheetByIndex(0));
    for (const Fall& F : Faelle) {
        SCOPED_TRACE(F.Zelle);
        EXPECT_DOUBLE_EQ(Excel.CellFloat(1), F.Float);
        EXPECT_EQ(Excel.CellInt(1), F.Int);
        // Zahl starts at -1, so the check shows that CellNumber writes it even when it refuses the
        // text, with 0 there.
        double Zahl = -1;
        EXPECT_EQ(Excel.CellNumber(1, Zahl), F.Zahl);
        EXPECT_DOUBLE_EQ(Zahl, F.Float);
        Excel.Next();
    }
    EXPECT_DOUBLE_EQ(Excel.CellFloat(1), 0.25);
    EXPECT_FALSE(Excel.Next());
}

// The content picks the reader: a zip workbook is read under any name, an
// Excel 97 file under ".xlsx" too (a workbook exported as ".XLS" must read back).
TEST_F(ExcelZugriffTest, ContentPicksTheReader)
{
    const QString Vorlage = pfad(QStringLiteral("Vorlage.xlsx"));
    ASSERT_TRUE(schreibeBeispiel(Vorlage));
    // A small file in the older binary format with one sheet.
    const QString Biff = testutil::dataPath(QStringLiteral("kleiner-strom.xls"));
    const struct {
        const char* Name;
        QString Quelle;
        int Blaetter;
    } Faelle[] = {
        {"a.xlsx", Vorlage, 2}, {"b.XLSM", Vorlage, 2}, {"ohneEndung", Vorlage, 2}, {"c.xls", Vorlage, 2},
        {"d.XlS", Vorlage, 2},  {"e.xlsx", Biff, 1}, {"f", Biff, 1},
    };
    for (const auto& F : Faelle) {
        SCOPED_TRACE(F.Name);
        const QString Datei = pfad(QString::fromLatin1(F.Name));
        ASSERT_TRUE(QFile::copy(F.Quelle, Datei));
        TExcel Excel;
        EXPECT_TRUE(Excel.Open(Datei));
        EXPECT_TRUE(Excel.WorkbookOpen());
        // FileName reports the path that was asked for.
        EXPECT_EQ(Excel.FileName(), Datei);
        StringArray Namen;
        Excel.GetSheetNames(Namen);
        EXPECT_EQ(Namen.size(), F.Blaetter);
    }
}

TEST_F(ExcelZugriffTest, UnreadableFilesFailToOpen)
{
    const QString Gut = pfad(QStringLiteral("gut.xlsx"));
    ASSERT_TRUE(schreibeBeispiel(Gut));
    // Text that is not a zip, 4096 bytes of one repeated value under .xls, and an empty file.
    ASSERT_TRUE(testutil::writeBytes(pfad(QStringLiteral("kaputt.xlsx")), "kein Zip"));
    ASSERT_TRUE(testutil::writeBytes(pfad(QStringLiteral("kaputt.xls")), QByteArray(4096, '\x11')));
    ASSERT_TRUE(testutil::writeBytes(pfad(QStringLiteral("leer.xls")), QByteArray()));
    for (const char* Name : {"fehlt.xlsx", "fehlt.xls", "kaputt.xlsx", "kaputt.xls", "leer.xls"}) {
        SCOPED_TRACE(Name);
        TExcel Excel;
        // Each case first opens a good workbook, so the checks show that a failed Open drops it.
        // WorkbookOpen turns false and no sheet can be selected, while FileName already names the
        // new path.
        ASSERT_TRUE(Excel.Open(Gut));
        const QString Datei = pfad(QString::fromLatin1(Name));
        EXPECT_FALSE(Excel.Open(Datei));
        EXPECT_EQ(Excel.FileName(), Datei);
        EXPECT_FALSE(Excel.WorkbookOpen());
        EXPECT_FALSE(Excel.SelectSheetByIndex(0));
    }
}

TEST_F(ExcelZugriffTest, ReadsTheCellKindsOfTheFormat)
{
    const QString Datei = pfad(QStringLiteral("Arten.xlsx"));
    // A cell without r takes the column after the previous cell, and a row without r the row after
    // the previous row. The first row thus fills A to F, with D left empty by the jump to E1. The
    // second row is row 2, and C5 makes the sheet five rows by six columns.
    ASSERT_TRUE(schreibeZip(Datei, mappeMit("<row r=\"1\">"
                                            "<c r=\"A1\" t=\"s\"><v>1</v></c>"
                                            "<c t=\"inlineStr\"><is><t>frei</t></is></c>"
                                            "<c t=\"b\"><v>1</v></c>"
                                            "<c r=\"E1\" t=\"str\"><f>A1</f><v>berechnet</v></c>"
                                            "<c t=\"e\"><v>#NV</v></c>"
                                            "</row>"
                                            "<row>"
                                            "<c r=\"B2\" t=\"d\"><v>2026-03-01T00:00:00</v></c>"
                                            "<c t=\"d\"><v>2026-03-01T14:30:00</v></c>"
                                            "<c><v>2.5E3</v></c>"
                                            "<c t=\"s\"><v>0</v></c>"
                                            "<c s=\"3\"/>"
                                            "</row>"
                                            "<row r=\"5\"><c r=\"C5\"><v>-7</v></c></row>")));
    TMSExcelX Mappe;
    ASSERT_TRUE(Mappe.LoadFromFile(Datei)) << Mappe.Fehler().toStdString();
    ASSERT_EQ(Mappe.Blaetter().size(), 1u);
    const TExcelBlatt& B = Mappe.Blaetter()[0];
    // The name comes from workbook.xml, whose sheet reaches its part through rId1.
    EXPECT_EQ(B.Name, QStringLiteral("Blatt"));
    EXPECT_EQ(B.Zeilen, 5);
    EXPECT_EQ(B.Spalten, 6);
    // Zelle takes the column, then the row, both zero-based. A formula cell gives its stored
    // value, an error cell its error text and a t=d cell a date or date-time. A cell with a style
    // but no value stays null.
    const std::vector<std::tuple<int, int, QVariant>> Faelle = {
        {0, 0, QStringLiteral("Leimbinder ")},
        {1, 0, QStringLiteral("frei")},
        {2, 0, true},
        {3, 0, QVariant()},
        {4, 0, QStringLiteral("berechnet")},
        {5, 0, QStringLiteral("#NV")},
        {1, 1, QDate(2026, 3, 1)},
        {2, 1, QDateTime(QDate(2026, 3, 1), QTime(14, 30))},
        {3, 1, 2500.0},
        {4, 1, QStringLiteral("Kantholz")},
        {5, 1, QVariant()},
        {2, 4, -7.0},
    };
    for (const auto& [Col, Row, Wert] : Faelle) {
        SCOPED_TRACE(testing::Message() << "Spalte " << Col << " Zeile " << Row);
        EXPECT_EQ(B.Zelle(Col, Row), Wert);
    }

    TExcel Excel;
    ASSERT_TRUE(Excel.Open(Datei));
    ASSERT_TRUE(Excel.SelectSheet(QStringLiteral("Blatt")));
    // Through TExcel the same cells come trimmed, and a boolean reads as True.
    EXPECT_EQ(Excel.CellText(1), QStringLiteral("Leimbinder"));
    EXPECT_EQ(Excel.CellText(3), QStringLiteral("True"));
    Excel.Next();
    EXPECT_EQ(Excel.CellText(2), QStringLiteral("01.03.2026"));
    EXPECT_EQ(Excel.CellText(3), QStringLiteral("01.03.2026 14:30:00"));
    EXPECT_DOUBLE_EQ(Excel.CellFloat(4), 2500.0);
    // Rows 3 and 4 exist only as the gap before row 5. The cursor stops on each, and RowEmpty
    // reports them empty.
    Excel.Next();
    EXPECT_TRUE(Excel.RowEmpty());
    EXPECT_TRUE(Excel.Next());
    EXPECT_TRUE(Excel.Next());
    EXPECT_EQ(Excel.CellInt(3), -7);
    EXPECT_FALSE(Excel.Next());
}

TEST_F(ExcelZugriffTest, DateFormattedNumbersAreDates)
{
    // s=9 lies past the six cellXfs entries and, like the general s=0, keeps the plain number.
    const QByteArray Zeile = "<row>"
                             "<c s=\"1\"><v>46082</v></c>"
                             "<c s=\"2\"><v>46082.604166666664</v></c>"
                             "<c s=\"3\"><v>5</v></c>"
                             "<c s=\"4\"><v>5</v></c>"
                             "<c s=\"5\"><v>0.5</v></c>"
                             "<c s=\"1\"><v>59</v></c>"
                             "<c s=\"1\"><v>61</v></c>"
                             "<c s=\"0\"><v>46082</v></c>"
                             "<c s=\"9\"><v>46082</v></c>"
                             "<c s=\"1\"><v>0</v></c>"
                             "</row>";
    QByteArray Workbook1904 = WorkbookXml;
    // date1904 moves every date serial by 1462 days, four years and one day, as the expected
    // values below show.
    Workbook1904.replace("<sheets>", "<workbookPr date1904=\"1\"/><sheets>");
    struct Fall {
        const char* Titel;
        QByteArray Workbook;
        std::vector<QVariant> Werte;
    };
    // The fraction .604166666664 of a day is 14.5 hours, and 0.5 is noon. 59 and 61 sit on either
    // side of serial 60, the leap day the 1900 system counts though that year had none, so they
    // read as consecutive days. Serial 0 has no day in the 1900 system and reads as a bare time,
    // but it is the start day of the 1904 system.
    const Fall Faelle[] = {
        {"1900",
         WorkbookXml,
         {QDate(2026, 3, 1), QDateTime(QDate(2026, 3, 1), QTime(14, 30)), 5.0, 5.0, QTime(12, 0), QDate(1900, 2, 28),
          QDate(1900, 3, 1), 46082.0, 46082.0, QTime(0, 0)}},
        {"1904",
         Workbook1904,
         {QDate(2030, 3, 2), QDateTime(QDate(2030, 3, 2), QTime(14, 30)), 5.0, 5.0, QTime(12, 0), QDate(1904, 2, 29),
          QDate(1904, 3, 2), 46082.0, 46082.0, QDate(1904, 1, 1)}},
    };
    for (const Fall& F : Faelle) {
        SCOPED_TRACE(F.Titel);
        const QString Datei = pfad(QString::fromLatin1(F.Titel) + QStringLiteral(".xlsx"));
        ASSERT_TRUE(schreibeZip(Datei, mappeMit(Zeile, F.Workbook)));
        TMSExcelX Mappe;
        ASSERT_TRUE(Mappe.LoadFromFile(Datei)) << Mappe.Fehler().toStdString();
        for (size_t Col = 0; Col < F.Werte.size(); ++Col)
            EXPECT_EQ(Mappe.Blaetter()[0].Zelle(int(Col), 0), F.Werte[Col]) << "Spalte " << Col;
    }
}

TEST_F(ExcelZugriffTest, BrokenPartsNameTheirPlace)
{
    struct Fall {
        const char* Titel;
        Eintraege Inhalt;
        const char* Meldung;
    };
    // The workbook part is removed from the front, as it is the first entry of mappeMit.
    Eintraege OhneMappe = mappeMit("");
    OhneMappe.erase(OhneMappe.begin());
    // The shared-text table holds indexes 0 and 1, so 2 is out of range. XFE is one column past
    // XFD, the last of 16384 columns. A row without a number counts on from the one before, so the
    // third row here would be 1048577, past the last row 1048576. The XML case leaves a c element
    // unclosed.
    const Fall Faelle[] = {
        {"Textverweis", mappeMit("<row><c r=\"A1\" t=\"s\"><v>2</v></c></row>"),
         "Ungültiger Textverweis in Zelle A1 im Teil \"xl/worksheets/blatt.xml\" der Excel-Mappe."},
        {"Zellbezug", mappeMit("<row><c r=\"1A\"><v>1</v></c></row>"),
         "Ungültiger Zellbezug \"1A\" im Teil \"xl/worksheets/blatt.xml\" der Excel-Mappe."},
        {"Spalte zu groß", mappeMit("<row><c r=\"XFE1\"><v>1</v></c></row>"),
         "Ungültiger Zellbezug \"XFE1\" im Teil \"xl/worksheets/blatt.xml\" der Excel-Mappe."},
        {"Zeile zu groß", mappeMit("<row r=\"1048577\"/>"),
         "Ungültige Zeilennummer \"1048577\" im Teil \"xl/worksheets/blatt.xml\" der Excel-Mappe."},
        {"Zeilen ohne Nummer", mappeMit("<row r=\"1048575\"/><row/><row/>"),
         "Zu viele Zeilen im Teil \"xl/worksheets/blatt.xml\" der Excel-Mappe."},
        {"Spalten ohne Bezug", mappeMit("<row><c r=\"XFD1\"><v>1</v></c><c><v>2</v></c></row>"),
         "Zu viele Spalten im Teil \"xl/worksheets/blatt.xml\" der Excel-Mappe."},
        {"XML", mappeMit("<row><c r=\"A1\"><v>1</v></row>"),
         "Fehler im Teil \"xl/worksheets/blatt.xml\" der Excel-Mappe in Zeile 1: "},
        {"Teil fehlt", OhneMappe, "Der Teil \"xl/workbook.xml\" fehlt in der Excel-Mappe."},
    };
    for (const Fall& F : Faelle) {
        SCOPED_TRACE(F.Titel);
        const QString Datei = pfad(QString::fromUtf8(F.Titel) + QStringLiteral(".xlsx"));
        ASSERT_TRUE(schreibeZip(Datei, F.Inhalt));
        TMSExcelX Mappe;
        EXPECT_FALSE(Mappe.LoadFromFile(Datei));
        // Only the start is checked, since the XML case appends the parser's own text.
        EXPECT_TRUE(Mappe.Fehler().startsWith(QString::fromUtf8(F.Meldung))) << Mappe.Fehler().toStdString();
        // A refused load keeps no sheets, and TExcel refuses the same file.
        EXPECT_TRUE(Mappe.Blaetter().empty());
        TExcel Excel;
        EXPECT_FALSE(Excel.Open(Datei));
    }
}

TEST_F(ExcelZugriffTest, OversizedPartIsRefused)
{
    const QString Datei = pfad(QStringLiteral("gross.xlsx"));
    Eintraege Inhalt = mappeMit("");
    // The sheet is MaxEintragBytes of spaces plus its wrapper, so it passes the bound for one part
    // by the wrapper's length.
    Inhalt.back().second = blattXml(QByteArray(TMSExcelX::MaxEintragBytes, ' '));
    ASSERT_TRUE(schreibeZip(Datei, Inhalt));
    TMSExcelX Mappe;
    EXPECT_FALSE(Mappe.LoadFromFile(Datei));
    EXPECT_EQ(Mappe.Fehler(),
              QStringLiteral("Der Teil \"xl/worksheets/blatt.xml\" der Excel-Mappe ist zu groß."));
}

TEST_F(ExcelZugriffTest, TooManySharedTextsAreRefused)
{
    const QString Datei = pfad(QStringLiteral("texte.xlsx"));
    Eintraege Inhalt = mappeMit("");
    for (auto& [Name, Daten] : Inhalt)
        if (Name == u"xl/texte.xml")
            Daten = "<sst>" + QByteArray("<si/>").repeated(TMSExcelX::MaxZellen + 1) + "</sst>";
    ASSERT_TRUE(schreibeZip(Datei, Inhalt));
    TMSExcelX Mappe;
    EXPECT_FALSE(Mappe.LoadFromFile(Datei));
    EXPECT_EQ(Mappe.Fehler(), QStringLiteral("Die Excel-Mappe enthält zu viele Texte."));
}

// Parts with a document type declaration are refused before an entity
// could expand.
TEST_F(ExcelZugriffTest, DocumentTypeDeclarationsAreRefused)
{
    const QByteArray Dtd = "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"Kantholz\">]>";
    struct Fall {
        const char* Teil;
        QByteArray Daten;
    };
    const Fall Faelle[] = {
        {"xl/texte.xml", Dtd + "<sst><si><t>&a;&a;</t></si></sst>"},
        {"xl/worksheets/blatt.xml", "<!DOCTYPE worksheet><worksheet><sheetData/></worksheet>"},
        {"xl/workbook.xml", "<!DOCTYPE workbook SYSTEM \"w.dtd\">" + WorkbookXml.mid(WorkbookXml.indexOf("<workbook"))},
        {"xl/_rels/workbook.xml.rels", Dtd + Rels.mid(Rels.indexOf("<Relationships"))},
    };
    for (const Fall& F : Faelle) {
        SCOPED_TRACE(F.Teil);
        // The other parts stay valid, so the refusal comes from the one part with the declaration.
        Eintraege Inhalt = mappeMit("<row><c r=\"A1\"><v>1</v></c></row>");
        for (auto& [Name, Daten] : Inhalt)
            if (Name == QString::fromUtf8(F.Teil))
                Daten = F.Daten;
        const QString Datei = pfad(QStringLiteral("dtd.xlsx"));
        ASSERT_TRUE(schreibeZip(Datei, Inhalt));
        TMSExcelX Mappe;
        EXPECT_FALSE(Mappe.LoadFromFile(Datei));
        EXPECT_EQ(Mappe.Fehler(),
                  QStringLiteral("Der Teil \"%1\" der Excel-Mappe enthält eine Dokumenttypdeklaration.")
                      .arg(QString::fromUtf8(F.Teil)));
        QFile::remove(Datei);
    }
}

// Many sheets naming one part: it is read once, so the workbook stays
// below the bound on unpacked bytes and every sheet gets the same cells.
TEST_F(ExcelZugriffTest, SheetsNamingTheSamePartReadItOnce)
{
    const int Anzahl = 9;
    // Each sheet carries MaxMappeBytes / 8 spaces. Read nine times, that is nine eighths of the
    // bound and would be refused; read once, it fits.
    const qsizetype Leer = TMSExcelX::MaxMappeBytes / (Anzahl - 1);
    QByteArray Workbook = WorkbookXml.left(WorkbookXml.indexOf("<sheets>")) + "<sheets>";
    // All nine sheets point at rId1, the one worksheet relationship.
    for (int I = 1; I <= Anzahl; ++I)
        Workbook += "<sheet name=\"B" + QByteArray::number(I) + "\" sheetId=\"" + QByteArray::number(I)
            + "\" r:id=\"rId1\"/>";
    Workbook += "</sheets></workbook>";
    const QString Datei = pfad(QStringLiteral("gleich.xlsx"));
    Eintraege Inhalt = mappeMit("", Workbook);
    Inhalt.back().second = blattXml("<row><c r=\"B2\"><v>5</v></c></row>" + QByteArray(Leer, ' '));
    ASSERT_TRUE(schreibeZip(Datei, Inhalt));
    // Frees the large buffers before loading.
    Inhalt.clear();
    TMSExcelX Mappe;
    ASSERT_TRUE(Mappe.LoadFromFile(Datei)) << Mappe.Fehler().toStdString();
    ASSERT_EQ(Mappe.Blaetter().size(), size_t(Anzahl));
    for (const TExcelBlatt& B : Mappe.Blaetter()) {
        EXPECT_EQ(B.Zelle(1, 1), QVariant(5.0));
        // B2 makes two rows; the padding spaces add none.
        EXPECT_EQ(B.Zeilen, 2);
    }
    EXPECT_EQ(Mappe.Blaetter().back().Name, QStringLiteral("B9"));
}

TEST_F(ExcelZugriffTest, UnpackedSizeOfTheWholeWorkbookIsBounded)
{
    // Three parts just below the bound for one part: together above the
    // bound for the workbook.
    const qsizetype Groesse = TMSExcelX::MaxEintragBytes - 1024;
    QByteArray Workbook = WorkbookXml.left(WorkbookXml.indexOf("<sheets>")) + "<sheets>";
    QByteArray Beziehungen = Rels.left(Rels.indexOf("</Relationships>"));
    Eintraege Inhalt = mappeMit("");
    // The sheet part of mappeMit is removed, so the workbook lists only the three new sheets.
    // Index 0 stays the workbook and index 2 the relationships.
    Inhalt.pop_back();
    for (int I = 1; I <= 3; ++I) {
        const QByteArray N = QByteArray::number(I);
        Workbook += "<sheet name=\"B" + N + "\" sheetId=\"" + N + "\" r:id=\"rIdB" + N + "\"/>";
        Beziehungen += "<Relationship Id=\"rIdB" + N + "\" Type=\"x/worksheet\" Target=\"worksheets/b" + N + ".xml\"/>";
        Inhalt.emplace_back(QStringLiteral("xl/worksheets/b%1.xml").arg(I), blattXml(QByteArray(Groesse, ' ')));
    }
    Inhalt[0].second = Workbook + "</sheets></workbook>";
    Inhalt[2].second = Beziehungen + "</Relationships>";
    const QString Datei = pfad(QStringLiteral("bombe.xlsx"));
    ASSERT_TRUE(schreibeZip(Datei, Inhalt));
    Inhalt.clear();
    TMSExcelX Mappe;
    EXPECT_FALSE(Mappe.LoadFromFile(Datei));
    // The message gives the bound for the whole workbook as 128 MB.
    EXPECT_EQ(Mappe.Fehler(),
              QStringLiteral("Die Excel-Mappe ist zu groß: ihre Teile ergeben entpackt mehr als 128 MB."));
}

// A cell at the last address costs one cell: the empty-row test and row
// iteration look only at what the sheet holds.
TEST_F(ExcelZugriffTest, RowsOfASparseSheetCostWhatItHolds)
{
    const QString Datei = pfad(QStringLiteral("weit.xlsx"));
    // Row 1 has a number in A and a space in C, row 3 only a space in B, and the last row of the
    // sheet holds one number in its last column, XFD.
    ASSERT_TRUE(schreibeZip(Datei, mappeMit("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"C1\" t=\"inlineStr\"><is><t> </t></is></c></row>"
                                            "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t> </t></is></c></row>"
                                            "<row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c></row>")));
    TExcel Excel;
    ASSERT_TRUE(Excel.Open(Datei));
    ASSERT_TRUE(Excel.SelectSheetByIndex(0));
    std::vector<std::pair<int, QString>> Belegt; // row, text of its last column
    // First and Next visit every row number up to 1048576, gaps included. Only rows 1 and 1048576
    // hold anything besides spaces.
    for (bool Weiter = Excel.First(); Weiter; Weiter = Excel.Next())
        if (!Excel.RowEmpty())
            Belegt.emplace_back(Excel.CurrentRow(), Excel.CellText(16384));
    EXPECT_EQ(Belegt, (std::vector<std::pair<int, QString>>{{1, QString()}, {1048576, QStringLiteral("2")}}));
    EXPECT_TRUE(Excel.Eof());
}

TEST_F(ExcelZugriffTest, BrokenBiffFileIsReported)
{
    const QString Datei = pfad(QStringLiteral("kaputt.xls"));
    // Eight header bytes followed by zeros, 512 bytes in all, with nothing readable after the
    // header.
    ASSERT_TRUE(testutil::writeBytes(Datei, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0')));
    TMSExcel Mappe;
    EXPECT_FALSE(Mappe.LoadFromFile(Datei));
    // This reader's message names the file rather than a part.
    EXPECT_EQ(Mappe.Fehler(),
              QStringLiteral("Die Datei \"%1\" kann nicht als Excel-Mappe gelesen werden.").arg(Datei));
}

} // namespace
