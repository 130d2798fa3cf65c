// One XML part of an ".XLSX" workbook, mutated inside a valid archive: the
// first byte picks the part, the rest is its content.
#include "Allgemeines/ExcelLeser.h"
#include "fuzz/FuzzSupport.h"

#include <QFile>

#include <minizip/zip.h>

namespace {

// Part names in archive order; index i pairs with kInhalt[i], and the first input byte chooses
// which part is replaced.
const char* const kNamen[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
                              "xl/styles.xml", "xl/worksheets/sheet1.xml"};

// Minimal valid content for each part: one sheet named A with a shared-string cell and a second
// cell that uses the second style.
const char* const kInhalt[] = {
    "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
    "<Relationships>"
    "<Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>",
    "<sst><si><t>Kantholz</t></si></sst>",
    "<styleSheet><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>",
    "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>46082</v></c>"
    "</row></sheetData></worksheet>",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no selector byte.
    if (size == 0)
        return 0;
    // For example, a first byte of 7 gives 7 % 5 = 2, which selects xl/sharedStrings.xml.
    const size_t teil = data[0] % std::size(kNamen);
    // An empty file with the .xlsx suffix supplies the path; zipOpen64 with APPEND_STATUS_CREATE
    // then creates a new archive there.
    const QString datei = fuzz::tempFile(QByteArray(), QStringLiteral(".xlsx"));
    zipFile zip = zipOpen64(QFile::encodeName(datei).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return 0;
    for (size_t i = 0; i < std::size(kNamen); ++i) {
        // Only the chosen part gets the input after its first byte; the other parts keep their
        // fixed content.
        const QByteArray inhalt = i == teil ? fuzz::bytes(data + 1, size - 1) : QByteArray(kInhalt[i]);
        zip_fileinfo info{};
        // Method 0 and level 0 store the entries uncompressed; an entry that fails to open is left
        // out of the archive.
        if (zipOpenNewFileInZip64(zip, kNamen[i], &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0) == ZIP_OK) {
            zipWriteInFileInZip(zip, inhalt.constData(), unsigned(inhalt.size()));
            zipCloseFileInZip(zip);
        }
    }
    // Closing writes the archive's central directory, which the reader needs before it can open
    // the file.
    zipClose(zip, nullptr);
    TMSExcelX mappe;
    // The load result is ignored; only crashes and sanitizer reports count.
    mappe.LoadFromFile(datei);
    return 0;
}
