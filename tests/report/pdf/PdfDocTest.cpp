/*
 * Tests how TPdfDoc assembles a PDF and writes it out. Most tests build a document with NewDoc,
 * AddPage and the canvas, save it to memory through save, and then check the bytes. Two helpers
 * parse that output: streamData pulls out one stream's raw bytes, and checkXref walks the
 * cross-reference table back to each object header. pdftest::useFixedClock makes the stamped dates
 * repeatable, so that a file can match the golden file or a second save. The later tests cover
 * Flate compression done ahead of writing or while writing, failing or oversized saves, and checks
 * of the file by outside command-line tools.
 */
#include "report/pdf/PdfDoc.h"

#include "PdfTestSupport.h"
#include "report/pdf/PdfCanvas.h"
#include "report/pdf/PdfFonts.h"
#include "report/pdf/PdfImages.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <limits>
#include <regex>

namespace {

// Asserts that the save succeeded and returns the whole file as a byte string, so tests can search
// or compare it directly.
std::string save(TPdfDoc& doc)
{
    TPdfMemoryStream stream;
    EXPECT_TRUE(doc.SaveToStream(stream));
    return stream.Data();
}

// The document of the golden file: one page with text in two fonts,
// umlauts and the euro sign, lines, a rectangle and colours.
void drawSample(TPdfDoc& doc)
{
    // NewDoc must come first: GetInfo, GetRoot and GetCanvas throw on a doc without a document, as
    // MisuseRaisesWithTheOperationsMessage shows.
    doc.NewDoc();
    TPdfInfo* const info = doc.GetInfo();
    info->SetAuthor("Quorva");
    info->SetCreator("Quorva");
    info->SetTitle("Auftrag 4711");
    TPdfCatalog* const root = doc.GetRoot();
    root->SetPageMode(TPdfPageMode::pmUseNone);
    root->SetPageLayout(TPdfPageLayout::plOneColumn);
    doc.AddPage();
    TPdfCanvas* const canvas = doc.GetCanvas();
    // Written in the font that AddPage selected, before any SetFont call, so the golden file
    // covers both the page's default font and Times-Bold.
    canvas->TextOut(100, 1500, "Gr\xF6\xDF" "e: 12,50 \x80 (netto)");
    canvas->SetFont("Times-Bold", 24);
    canvas->TextRect(PdfRect(100, 1450, 700, 1400), "St\xFC" "ckliste KVH", 2, true);
    canvas->SetRGBStrokeColor(0xC0C0C0);
    canvas->SetLineWidth(0.5f);
    canvas->MoveTo(100, 1390);
    canvas->LineTo(1092, 1390);
    canvas->Stroke();
    canvas->SetRGBFillColor(0x0000FF);
    canvas->Rectangle(100, 200, 300, 101);
    canvas->Fill();
}

// The raw data of the stream object with the given number.
std::string streamData(const std::string& file, int objectNumber)
{
    // Object headers end in CRLF; the search pattern below adds a leading newline so that object 5
    // cannot match inside "15 0 obj".
    const std::string head = std::to_string(objectNumber) + " 0 obj\r\n";
    const std::size_t start = file.find("\n" + head);
    // An absent object gives an empty string, so a later comparison fails instead of throwing.
    if (start == std::string::npos)
        return {};
    const std::size_t lengthPos = file.find("/Length ", start);
    // std::stoi reads only the leading digits after "/Length ", so the rest of the dictionary is
    // ignored. Example: "/Length 9\r\n" gives 9.
    const int length = std::stoi(file.substr(lengthPos + 8));
    // The data starts right after the first "stream\r\n" following the header; its length comes
    // from the dictionary, not from searching for endstream.
    const std::size_t dataPos = file.find("stream\r\n", start) + 8;
    return file.substr(dataPos, static_cast<std::size_t>(length));
}

// Checks the cross-reference table against the objects of the file.
void checkXref(const std::string& file, int expectedCount)
{
    const std::size_t startxref = file.rfind("startxref\r\n");
    ASSERT_NE(startxref, std::string::npos);
    // The number after the last "startxref" line is the byte offset of the table; std::stoul stops
    // at the CRLF that follows it.
    const std::size_t xrefPos = std::stoul(file.substr(startxref + 11));
    ASSERT_EQ(file.compare(xrefPos, 6, "xref\r\n"), 0);
    const std::string countLine = "xref\r\n0 " + std::to_string(expectedCount) + "\r\n";
    ASSERT_EQ(file.compare(xrefPos, countLine.size(), countLine), 0);
    const std::size_t table = xrefPos + countLine.size();
    // Entry 0 is the free head of the list. Every entry is exactly 20 bytes, including its CRLF,
    // so entry i starts at table + 20 * i.
    EXPECT_EQ(file.substr(table, 20), std::string("0000000000 65535 f\r\n"));
    for (int i = 1; i < expectedCount; ++i) {
        SCOPED_TRACE(i);
        const std::string line = file.substr(table + 20 * static_cast<std::size_t>(i), 20);
        // Used objects have generation 0 and a 10-digit zero-padded offset. Example: the catalog
        // right after the 11-byte header is "0000000011 00000 n".
        ASSERT_TRUE(std::regex_match(line, std::regex("[0-9]{10} 00000 n\r\n")));
        const std::size_t offset = std::stoul(line.substr(0, 10));
        const std::string objectLine = std::to_string(i) + " 0 obj\r\n";
        // The offset must land exactly on "i 0 obj", so any shift in the written bytes shows up
        // here.
        EXPECT_EQ(file.compare(offset, objectLine.size(), objectLine), 0);
    }
    // The trailer follows the last entry directly. With 8 entries that is 160 bytes past the start
    // of the table, and /Size must equal the entry count.
    EXPECT_EQ(file.compare(table + 20 * static_cast<std::size_t>(expectedCount), 9, "trailer\r\n"), 0);
    EXPECT_NE(file.find("/Size " + std::to_string(expectedCount) + "\r\n", table), std::string::npos);
}

TEST(PdfDoc, WritesTheGoldenFileByteForByte)
{
    TPdfDoc doc;
    // Without the fixed clock the creation and modification dates would differ on every run, and
    // the byte-for-byte comparison could never hold.
    pdftest::useFixedClock(doc);
    drawSample(doc);
    const std::string written = save(doc);
    const QByteArray golden = testutil::readBytes(testutil::dataPath(QStringLiteral("golden-onepage.pdf")));
    // On a mismatch the actual bytes are written to the output directory, so they can be inspected
    // or diffed against the golden file.
    if (written != golden.toStdString())
        testutil::writeBytes(testutil::outputDir() + QStringLiteral("/golden-onepage.actual.pdf"),
                             QByteArray::fromStdString(written));
    EXPECT_EQ(written, golden.toStdString());
    // The sample has 7 objects (catalog, info, pages, page, contents and two fonts), plus the free
    // entry 0, which makes 8.
    checkXref(written, 8);
}

TEST(PdfDoc, CompressedContentInflatesToTheUncompressedContent)
{
    TPdfDoc plain;
    pdftest::useFixedClock(plain);
    drawSample(plain);
    const std::string plainFile = save(plain);

    TPdfDoc compressed;
    pdftest::useFixedClock(compressed);
    // The compression method is set before NewDoc and drawing, so the content stream is created as
    // a Flate stream.
    compressed.SetCompressionMethod(TPdfCompressionMethod::cmFlateDecode);
    drawSample(compressed);
    const std::string compressedFile = save(compressed);

    const std::string content = streamData(plainFile, 5);
    // Object 5 is the first page's content stream. It begins with the selection of the default
    // font, which proves the right object was picked.
    ASSERT_EQ(content.substr(0, 9), "/F0 5 Tf\n");
    EXPECT_EQ(pdftest::inflate(streamData(compressedFile, 5)), content);
    // Whatever the compression, the table must still point at every object, so checkXref runs
    // again on the compressed file.
    EXPECT_NE(compressedFile.find("/Filter [/FlateDecode ]"), std::string::npos);
    checkXref(compressedFile, 8);
}

TEST(PdfDoc, EmptyDocumentHasCatalogInfoAndAnEmptyPagesRoot)
{
    TPdfDoc doc;
    pdftest::useFixedClock(doc);
    doc.NewDoc();
    const std::string file = save(doc);
    const std::string expected =
        "%PDF-1.2 \r\n"
        "1 0 obj\r\n<<\r\n/Type /Catalog\r\n/Pages 3 0 R\r\n>>\r\nendobj\r\n"
        "2 0 obj\r\n<<\r\n/Producer (QuorvaPdf version 0.9)\r\n/CreationDate (D:20260305140709)\r\n"
        "/ModDate (D:20260305140709)\r\n>>\r\nendobj\r\n"
        "3 0 obj\r\n<<\r\n/Type /Pages\r\n/Kids []\r\n/Count 0\r\n>>\r\nendobj\r\n";
    // An empty document still has the catalog, the info and a pages root with no kids, in that
    // object order, and nothing else.
    ASSERT_EQ(file.substr(0, expected.size()), expected);
    // Offsets of objects 2 and 3 in the file equal their offsets within expected, because the file
    // starts with exactly these bytes.
    const std::size_t obj2 = expected.find("2 0 obj");
    const std::size_t obj3 = expected.find("3 0 obj");
    char table[200];
    // %010zu reproduces the zero-padded offsets. The first %%%% becomes %%EOF after formatting,
    // and startxref is expected.size() because the table follows object 3 directly.
    std::snprintf(table, sizeof table,
                  "xref\r\n0 4\r\n0000000000 65535 f\r\n0000000011 00000 n\r\n%010zu 00000 n\r\n"
                  "%010zu 00000 n\r\ntrailer\r\n<<\r\n/Size 4\r\n/Root 1 0 R\r\n/Info 2 0 R\r\n>>\r\n"
                  "startxref\r\n%zu\r\n%%%%EOF\r\n",
                  obj2, obj3, expected.size());
    EXPECT_EQ(file.substr(expected.size()), table);
}

TEST(PdfDoc, NumbersPagesContentsAndFontsInOrderOfCreation)
{
    TPdfDoc doc;
    pdftest::useFixedClock(doc);
    doc.NewDoc();
    doc.AddPage();
    TPdfCanvas* const canvas = doc.GetCanvas();
    // Object numbers are handed out in order of creation: after catalog 1, info 2 and pages 3, the
    // first page takes 4 and its contents 5.
    EXPECT_EQ(canvas->Page()->ObjectNumber(), 4);
    EXPECT_EQ(canvas->Contents()->ObjectNumber(), 5);
    // AddPage registers the default Arial font as object 6. The second page reuses that object
    // instead of creating a new one.
    EXPECT_EQ(doc.GetFont("Arial")->Data()->ObjectNumber(), 6);
    doc.AddPage();
    EXPECT_EQ(canvas->Page()->ObjectNumber(), 7);
    EXPECT_EQ(canvas->Contents()->ObjectNumber(), 8);
    // A font new to the document gets the next object number, 9, and the next resource name, F1.
    canvas->SetFont("Arial-Bold", 20);
    TPdfFont* const bold = doc.GetFont("Arial-Bold");
    EXPECT_EQ(bold->Data()->ObjectNumber(), 9);
    EXPECT_EQ(bold->Data()->PdfNameByName("Name")->Value(), "F1");
    // Two fonts in total: Arial is shared by both pages and stays first in the list.
    EXPECT_EQ(doc.FontList().size(), 2u);
    EXPECT_EQ(doc.GetFont("Arial"), doc.FontList()[0].get());

    const std::string file = save(doc);
    EXPECT_NE(file.find("/Kids [4 0 R 7 0 R ]\r\n/Count 2\r\n"), std::string::npos);
    // both pages name Arial as F0, the second page also F1
    EXPECT_EQ(streamData(file, 5), "/F0 5 Tf\n");
    // SetFont with size 20 writes 10 as the font size, which is half the requested value, like the
    // media box.
    EXPECT_EQ(streamData(file, 8), "/F0 5 Tf\n/F1 10 Tf\n");
    EXPECT_NE(file.find("7 0 obj\r\n<<\r\n/Type /Page\r\n/Parent 3 0 R\r\n/MediaBox [0 0 596 842 ]\r\n"
                        "/Resources <<\r\n/Font <<\r\n/F0 6 0 R\r\n/F1 9 0 R\r\n>>\r\n"),
              std::string::npos);
    // Nine objects plus the free entry gives a table of 10.
    checkXref(file, 10);
}

TEST(PdfDoc, MediaBoxHalvesTheDefaultSizeRoundingHalvesToEven)
{
    // Each case gives the default page size in the document's units and the MediaBox it must
    // produce, which is half of each side.
    const struct {
        std::uint16_t width, height;
        const char* box;
    } cases[] = {
        {1192, 1684, "[0 0 596 842 ]"},
        {1684, 1192, "[0 0 842 596 ]"},
        {1467, 2072, "[0 0 734 1036 ]"},
        {1465, 1687, "[0 0 732 844 ]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        TPdfDoc doc;
        // The defaults have to be set before AddPage, which reads them when it builds the page
        // dictionary.
        doc.SetDefaultPageWidth(c.width);
        doc.SetDefaultPageHeight(c.height);
        doc.NewDoc();
        doc.AddPage();
        TPdfMemoryStream out;
        doc.GetCanvas()->Page()->PdfArrayByName("MediaBox")->WriteValueToStream(out);
        EXPECT_EQ(out.Data(), c.box);
    }
}

TEST(PdfDoc, SaveWithoutDocumentWritesNothing)
{
    TPdfDoc doc;
    TPdfMemoryStream stream;
    // Without NewDoc, SaveToStream returns false and leaves the stream untouched at size 0.
    EXPECT_FALSE(doc.SaveToStream(stream));
    EXPECT_EQ(stream.Size(), 0u);
    doc.NewDoc();
    // FreeDoc returns the object to that state, so a freed document also saves nothing.
    doc.FreeDoc();
    EXPECT_FALSE(doc.SaveToStream(stream));
    EXPECT_EQ(stream.Size(), 0u);
}

TEST(PdfDoc, InformationEntriesKeepTheReportOrderWithModDateLast)
{
    TPdfDoc doc;
    pdftest::useFixedClock(doc);
    doc.NewDoc();
    TPdfInfo* const info = doc.GetInfo();
    // A default TPdfDateTime is passed as the modification date; the expected output below shows
    // the fixed clock's time written in its place.
    TPdfDateTime zero;
    info->SetAuthor("Quorva");
    info->SetCreationDate(pdftest::fixedTime());
    info->SetCreator("Quorva");
    // An empty keyword string is still written, as "()".
    info->SetKeywords("");
    info->SetModDate(zero);
    info->SetSubject("Zuschnitt");
    info->SetTitle("Schnittplan (2)");
    const std::string file = save(doc);
    // Producer is written first and ModDate last, whatever order the setters ran in. The other
    // entries follow the order of the calls, and parentheses in the title are escaped with
    // backslashes.
    EXPECT_NE(file.find("2 0 obj\r\n<<\r\n/Producer (QuorvaPdf version 0.9)\r\n/Author (Quorva)\r\n"
                        "/CreationDate (D:20260305140709)\r\n/Creator (Quorva)\r\n/Keywords ()\r\n"
                        "/Subject (Zuschnitt)\r\n/Title (Schnittplan \\(2\\))\r\n"
                        "/ModDate (D:20260305140709)\r\n>>\r\nendobj"),
              std::string::npos);
}

TEST(PdfDoc, CatalogSettersAndOpenAction)
{
    TPdfDoc doc;
    pdftest::useFixedClock(doc);
    doc.NewDoc();
    TPdfCatalog* const root = doc.GetRoot();
    root->SetPageMode(TPdfPageMode::pmUseThumbs);
    root->SetPageLayout(TPdfPageLayout::plTwoColumnLeft);
    // A second SetPageMode replaces the first, so only /UseOutlines is written.
    root->SetPageMode(TPdfPageMode::pmUseOutlines);
    root->SetNonFullScreenPageMode(TPdfPageMode::pmUseThumbs);
    root->SetViewerPreference({TPdfViewerPreference::vpHideToolbar, TPdfViewerPreference::vpFitWindow});
    // Each SetViewerPreference call replaces the whole set: HideToolbar from the first call is
    // gone. FitWindow is written before CenterWindow no matter the order given.
    root->SetViewerPreference({TPdfViewerPreference::vpCenterWindow, TPdfViewerPreference::vpFitWindow});
    doc.AddPage();
    TPdfDestination* const destination = doc.CreateDestination();
    // Type 0 is written as /XYZ. Its array holds the page, left, top and zoom, so element 1 set to
    // PageHeight appears as 842.
    destination->SetDestinationType(0);
    destination->SetElement(0, 0);
    destination->SetElement(1, destination->PageHeight());
    // The next assertion shows that element 3 reads back -1 after -20 is set, and it does not
    // appear in the written array.
    destination->SetElement(3, -20);
    destination->SetZoom(1);
    EXPECT_EQ(destination->GetElement(3), -1);
    root->SetOpenAction(destination);
    const std::string file = save(doc);
    EXPECT_NE(file.find("1 0 obj\r\n<<\r\n/Type /Catalog\r\n/Pages 3 0 R\r\n/PageMode /UseOutlines\r\n"
                        "/PageLayout /TwoColumnLeft\r\n/ViewerPreferences <<\r\n"
                        "/NonFullScreenPageMode /UseThumbs\r\n/FitWindow true\r\n/CenterWindow true\r\n>>\r\n"
                        "/OpenAction [4 0 R /XYZ 0 842 1 ]\r\n>>\r\nendobj"),
              std::string::npos);

    // pmFullScreen as the non-full-screen mode removes that entry from the viewer preferences, as
    // the second check shows.
    root->SetNonFullScreenPageMode(TPdfPageMode::pmFullScreen);
    // Passing nullptr removes /OpenAction from the catalog.
    root->SetOpenAction(nullptr);
    const std::string second = save(doc);
    EXPECT_NE(second.find("/ViewerPreferences <<\r\n/FitWindow true\r\n/CenterWindow true\r\n>>\r\n>>"),
              std::string::npos);
    EXPECT_EQ(second.find("/OpenAction"), std::string::npos);
}

TEST(PdfDoc, OutlineRootFollowsTheCatalog)
{
    TPdfDoc doc;
    pdftest::useFixedClock(doc);
    // Outline mode must be chosen before NewDoc. The outline root then becomes object 2 and moves
    // the info to 3 and the pages root to 4.
    doc.SetUseOutlines(true);
    doc.NewDoc();
    doc.AddPage();
    EXPECT_EQ(doc.GetOutlineRoot()->Data()->ObjectNumber(), 2);
    const std::string file = save(doc);
    EXPECT_NE(file.find("1 0 obj\r\n<<\r\n/Type /Catalog\r\n/Outlines 2 0 R\r\n/Pages 4 0 R\r\n>>"),
              std::string::npos);
    EXPECT_NE(file.find("2 0 obj\r\n<<\r\n/Type /Outlines\r\n/Count 0\r\n>>"), std::string::npos);
    EXPECT_NE(file.find("/Info 3 0 R"), std::string::npos);
    // Catalog, outlines, info, pages, page, contents and font are 7 objects, plus the free entry
    // 0.
    checkXref(file, 8);

    TPdfDoc plain;
    plain.NewDoc();
    try {
        // A document created without outline mode has no outline root, and asking for one throws.
        plain.GetOutlineRoot();
        FAIL() << "no exception";
    } catch (const EPdfInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "GetOutlineRoot --not use outline mode..");
    }
}

TEST(PdfDoc, OutlineEntriesAreLinked)
{
    TPdfDoc doc;
    pdftest::useFixedClock(doc);
    doc.SetUseOutlines(true);
    doc.NewDoc();
    doc.AddPage();
    TPdfOutlineRoot* const root = doc.GetOutlineRoot();
    TPdfOutlineEntry* const first = root->CreateEntry();
    first->SetTitle("Seite 1");
    // A destination created after AddPage points at the current page, which is object 5 in this
    // layout.
    first->SetDest(doc.CreateDestination());
    TPdfOutlineEntry* const second = root->CreateEntry();
    second->SetTitle("Seite 2");
    const std::string file = save(doc);
    // The assertion runs after save, once both entries hang under the root: Count is 2.
    EXPECT_EQ(root->Count(), 2);
    const std::string firstRef = std::to_string(first->Data()->ObjectNumber()) + " 0 R";
    const std::string secondRef = std::to_string(second->Data()->ObjectNumber()) + " 0 R";
    EXPECT_NE(file.find("/Type /Outlines\r\n/Count 2\r\n/First " + firstRef + "\r\n/Last " + secondRef),
              std::string::npos);
    // Entries link to their parent and to each other: the first has /Next and the destination, and
    // the last has /Prev.
    EXPECT_NE(file.find("/Title (Seite 1)\r\n/Parent 2 0 R\r\n/Next " + secondRef + "\r\n/Dest [5 0 R /XYZ 0 0 1 ]"),
              std::string::npos);
    EXPECT_NE(file.find("/Title (Seite 2)\r\n/Parent 2 0 R\r\n/Prev " + firstRef + "\r\n>>"), std::string::npos);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("outline.pdf"));
    ASSERT_TRUE(testutil::writeBytes(path, QByteArray::fromStdString(file)));
    // qpdf --check must accept the links and destinations written by hand above.
    const auto check = pdftest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
}

template <class E, class F>
void expectError(F&& action, const char* message)
{
    SCOPED_TRACE(message);
    try {
        action();
        ADD_FAILURE() << "no exception";
    } catch (const E& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

TEST(PdfDoc, MisuseRaisesWithTheOperationsMessage)
{
    TPdfDoc doc;
    // Every accessor throws before NewDoc, and each names the failing operation in its message.
    expectError<EPdfInvalidOperation>([&] { doc.GetCanvas(); }, "GetCanvas --Document is null");
    expectError<EPdfInvalidOperation>([&] { doc.GetInfo(); }, "GetInfo --this method can not use this state..");
    expectError<EPdfInvalidOperation>([&] { doc.GetRoot(); }, "GetRoot --this method can not use this state..");
    expectError<EPdfInvalidOperation>([&] { doc.GetOutlineRoot(); }, "GetOutlineRoot --document is null..");
    expectError<EPdfInvalidOperation>([&] { doc.GetFont("Arial"); }, "GetFont --document is null.");
    expectError<EPdfInvalidOperation>([&] { doc.AddPage(); }, "AddPage --current pages null.");
    expectError<EPdfInvalidOperation>([&] { doc.CreateDestination(); },
                                      "TPdfDestination --cannot destination object.");

    doc.NewDoc();
    doc.AddPage();
    // The item count is recorded so the test can show that a failed font lookup allocates no
    // object.
    const int objects = doc.Xref()->ItemCount();
    // An unknown font name throws EPdfInvalidValue and leaves both the cross-reference table and
    // the font list unchanged.
    expectError<EPdfInvalidValue>([&] { doc.GetFont("Wingdings"); }, "CreateFont --font class not found: Wingdings");
    EXPECT_EQ(doc.Xref()->ItemCount(), objects);
    EXPECT_EQ(doc.FontList().size(), 1u);

    TPdfDestination* const destination = doc.CreateDestination();
    // Zoom must lie between 0 and 20. An out-of-range value throws and keeps the previous zoom of
    // 1.
    expectError<EPdfInvalidValue>([&] { destination->SetZoom(-0.5f); }, "Zoom property cannot set to under 0.");
    expectError<EPdfInvalidValue>([&] { destination->SetZoom(21); }, "Zoom property cannot set to over 20.");
    EXPECT_EQ(destination->Zoom(), 1.0f);
}

TEST(PdfDoc, ImagesAreRegisteredOnceUnderUniqueNames)
{
    TPdfDoc doc;
    doc.NewDoc();
    doc.AddPage();
    TBitmap bitmap(2, 2, TPixelFormat::pf24bit);
    doc.AddXObject("Logo", CreatePdfImage(bitmap, "Pdf-Bitmap"));
    TPdfXObject* const logo = doc.GetXObject("Logo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->Attributes().PdfNameByName("Name")->Value(), "Logo");
    // Names are matched case-sensitively, so "logo" does not find "Logo".
    EXPECT_EQ(doc.GetXObject("logo"), nullptr);

    // A name can be added only once. The call throws even when the new image is valid.
    expectError<EPdfException>([&] { doc.AddXObject("Logo", CreatePdfImage(bitmap, "Pdf-Bitmap")); },
                               "AddImage --the image named Logo is already exists..");
    expectError<EPdfException>([&] { doc.AddXObject("Leer", nullptr); },
                               "AddImage --the image is not valid TPdfImage..");
    auto notAnImage = std::make_unique<TPdfImage>();
    notAnImage->Attributes().AddNameItem("Type", "XObject");
    notAnImage->Attributes().AddNameItem("Subtype", "Form");
    // An image is accepted only if it is an image XObject; a Form subtype is rejected with the
    // same message as a null image.
    expectError<EPdfException>([&] { doc.AddXObject("Form", std::move(notAnImage)); },
                               "AddImage --the image is not valid TPdfImage..");

    // registering the same object again leaves it unchanged
    doc.RegisterXObject(logo, "Anders");
    EXPECT_EQ(doc.GetXObject("Anders"), nullptr);
    EXPECT_EQ(logo->Attributes().PdfNameByName("Name")->Value(), "Logo");

    auto other = CreatePdfImage(bitmap, "Pdf-Bitmap");
    // Registering a different object under a name already in use throws, unlike the repeated
    // registration of the same object above.
    expectError<EPdfInvalidValue>([&] { doc.RegisterXObject(std::move(other), "Logo"); },
                                  "RegisterXObject --dupulicate name: Logo");
    expectError<EPdfInvalidValue>([&] { doc.RegisterXObject(static_cast<TPdfObject*>(nullptr), "X"); },
                                  "RegisterXObject --AObject is null");
    // Only XObjects can be registered; a page dictionary is refused.
    expectError<EPdfInvalidValue>([&] { doc.RegisterXObject(doc.GetCanvas()->Page(), "X"); },
                                  "RegisterXObject --not XObject");
}

TEST(PdfDoc, MeasuringCanvasMeasuresAndWritesNothing)
{
    TPdfDoc doc;
    // A measuring canvas is created without NewDoc and works on a page of its own.
    TPdfCanvas* const canvas = doc.CreateMeasuringCanvas();
    EXPECT_TRUE(canvas->MeasureOnly());
    // only the font selection of the new page, made before measuring began
    EXPECT_EQ(canvas->Contents()->Stream().Data(), "/F0 5 Tf\n");
    canvas->SetFont("Arial", 20);
    // Text width depends on the current font and size: "A" is 13.34 wide in Arial at 20 and 21.66
    // in Times-Roman at 30.
    EXPECT_FLOAT_EQ(canvas->TextWidth("A"), 13.34f);
    canvas->TextOut(10, 10, "Text");
    canvas->MoveTo(1, 1);
    canvas->SetCharSpace(2);
    canvas->SetFont("Times-Roman", 30);
    // Text, paths, character spacing and font changes after measuring began add nothing to the
    // content stream.
    EXPECT_EQ(canvas->Contents()->Stream().Data(), "/F0 5 Tf\n");
    // the fonts are still registered with the page
    EXPECT_NE(canvas->Page()->PdfDictionaryByName("Resources")->PdfDictionaryByName("Font")->ValueByName("F1"),
              nullptr);
    EXPECT_FLOAT_EQ(canvas->TextWidth("A"), 21.66f);
}

TEST(PdfDoc, NewDocumentStartsFontsAgain)
{
    TPdfDoc doc;
    doc.NewDoc();
    doc.AddPage();
    doc.GetFont("Times-Roman");
    doc.NewDoc();
    // the canvas lets go of the old document's page
    EXPECT_EQ(doc.GetCanvas()->Page(), nullptr);
    EXPECT_EQ(doc.GetCanvas()->Contents(), nullptr);
    doc.AddPage();
    // Only the default font of the new page is in the list; Times-Roman from the old document is
    // gone.
    EXPECT_EQ(doc.FontList().size(), 1u);
    TPdfFont* const times = doc.GetFont("Times-Roman");
    // The numbering starts again: the new Times-Roman font is F1 and object 7, just as if it had
    // never been created before.
    EXPECT_EQ(times->Data()->PdfNameByName("Name")->Value(), "F1");
    EXPECT_EQ(times->Data()->ObjectNumber(), 7);
}

// A page with six 300 x 300 RGB images, enough data to be compressed
// ahead of writing.
TBitmap largeBitmap(int i)
{
    TBitmap bitmap(300, 300, TPixelFormat::pf24bit);
    // Each channel is cast to uint8, so values wrap modulo 256, and every i gives a different
    // bitmap.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            bitmap.SetPixelRGB(x, y, {static_cast<std::uint8_t>(x * i), static_cast<std::uint8_t>(y + i),
                                      static_cast<std::uint8_t>((x ^ y) * 7)});
    return bitmap;
}

std::vector<std::string> addLargeImages(TPdfDoc& doc)
{
    // a fixed clock, so that two saves stamp the same dates
    pdftest::useFixedClock(doc);
    // Flate compression is set before NewDoc, so the images added below are compressed as they are
    // added.
    doc.SetCompressionMethod(TPdfCompressionMethod::cmFlateDecode);
    doc.NewDoc();
    doc.AddPage();
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) {
        names.push_back("Bild" + std::to_string(i));
        doc.AddXObject(names.back(), CreatePdfImage(largeBitmap(i), "Pdf-Bitmap"));
        // Each image is drawn 100 units above the last, so every name is also used on the page.
        doc.GetCanvas()->DrawXObject(10, 10 + 100 * static_cast<float>(i), 90, 90, names.back());
    }
    return names;
}

// Pages whose content streams hold more than a megabyte together, so that
// saving compresses them ahead on the workers.
std::vector<TPdfStream*> addLargeContents(TPdfDoc& doc)
{
    pdftest::useFixedClock(doc);
    doc.SetCompressionMethod(TPdfCompressionMethod::cmFlateDecode);
    doc.NewDoc();
    for (int page = 0; page < 6; ++page)
        doc.AddPage();
    std::vector<TPdfStream*> contents;
    // Loops over every object from 1 upward and keeps only the Flate streams. With no images and
    // no other streams, these are the six page contents.
    for (int i = 1; i < doc.Xref()->ItemCount(); ++i) {
        auto* const stream = dynamic_cast<TPdfStream*>(doc.Xref()->Items(i).Value());
        if (!stream || !stream->IsFlate())
            continue;
        std::string ops;
        // Each stream grows past 250,000 bytes, so six streams together hold over a megabyte.
        // Mixing i into the numbers makes every page's data different.
        for (int n = 0; ops.size() < 250'000; ++n)
            ops += std::to_string(n % 997) + " " + std::to_string(i * 7 + n % 13) + " m 100 100 l S\n";
        stream->Stream().Append(ops);
        contents.push_back(stream);
    }
    return contents;
}

// Fails once the given number of bytes is written.
class FailingStream final : public TPdfByteStream {
public:
    explicit FailingStream(std::size_t limit) : m_limit(limit) {}
    // Counts the bytes without storing them and throws once the running total goes past the limit.
    // Example: with a limit of 2000, a write that brings the total to 2001 throws.
    void Write(const char*, std::size_t size) override
    {
        m_written += size;
        if (m_written > m_limit)
            throw EPdfStreamError("disk full");
    }
    std::int64_t GetPosition() const override { return static_cast<std::int64_t>(m_written); }
    // Moving the position also moves the count, so bytes written after the position is reset count
    // from there.
    void SetPosition(std::int64_t position) override { m_written = static_cast<std::size_t>(position); }

private:
    std::size_t m_limit;
    std::size_t m_written = 0;
};

TEST(PdfDoc, ImagesAreCompressedWhenAddedAndKeepOnlyThatData)
{
    TPdfDoc doc;
    const std::vector<std::string> names = addLargeImages(doc);
    const std::string file = save(doc);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        TPdfXObject* const image = doc.GetXObject(names[i]);
        // After compression only the packed data is kept: the raw image stream has been emptied.
        EXPECT_TRUE(image->IsPacked());
        EXPECT_EQ(image->Stream().Size(), 0u);
        const std::string data = streamData(file, image->ObjectNumber());
        // a zlib stream of the strongest level
        ASSERT_GE(data.size(), 2u);
        EXPECT_EQ(static_cast<unsigned char>(data[0]), 0x78);
        EXPECT_EQ(static_cast<unsigned char>(data[1]), 0xDA);
        // A fresh image made from the same bitmap supplies the expected raw bytes, since the
        // stored image no longer has them.
        const std::unique_ptr<TPdfImage> raw = CreatePdfImage(largeBitmap(static_cast<int>(i)), "Pdf-Bitmap");
        EXPECT_EQ(pdftest::inflate(data), raw->Stream().Data());
    }
    EXPECT_EQ(pdftest::inflate(streamData(file, 5)).substr(0, 9), "/F0 5 Tf\n");
    // Three document objects, page, contents and font (6), plus six images make 12 objects, and
    // the free entry makes 13.
    checkXref(file, 13);
    // saving again writes the same file
    EXPECT_EQ(save(doc), file);
}

TEST(PdfDoc, LargeDocumentsCompressEveryStreamAsWhenWriting)
{
    TPdfDoc large;
    const std::vector<TPdfStream*> contents = addLargeContents(large);
    ASSERT_EQ(contents.size(), 6u);
    const std::string file = save(large);
    for (TPdfStream* const stream : contents) {
        SCOPED_TRACE(stream->ObjectNumber());
        EXPECT_EQ(pdftest::inflate(streamData(file, stream->ObjectNumber())), stream->Stream().Data());
        // compressed ahead or while writing: the same bytes
        TPdfMemoryStream alone;
        stream->WriteValueToStream(alone);
        // Writing one stream on its own must give the same compressed bytes as the ahead-of-time
        // compression used in the file.
        EXPECT_NE(alone.Data().find(streamData(file, stream->ObjectNumber())), std::string::npos);
    }
    EXPECT_EQ(save(large), file);
}

// Enough pages for their contents to go to the workers while the document
// grows; a finished page changed afterwards is written as it now is.
TEST(PdfDoc, PagesCompressedWhileTheDocumentGrowsKeepTheirContent)
{
    TPdfDoc doc;
    pdftest::useFixedClock(doc);
    doc.SetCompressionMethod(TPdfCompressionMethod::cmFlateDecode);
    doc.NewDoc();
    std::vector<TPdfStream*> contents;
    for (int page = 0; page < 120; ++page) {
        doc.AddPage();
        TPdfCanvas* const canvas = doc.GetCanvas();
        contents.push_back(canvas->Contents());
        for (int row = 0; row < 80; ++row)
            canvas->TextOut(80, 1600 - 19 * static_cast<float>(row),
                            "Zeile " + std::to_string(page * 80 + row) + " KVH 6/12 C24");
    }
    // The size of the first page times the page count stands in for the total, which must exceed
    // 256 KiB for compression ahead of writing to start.
    ASSERT_GT(contents.front()->Stream().Size() * contents.size(), std::size_t(256u << 10));
    // Page 1 grows after its contents may already have been compressed.
    contents[1]->Stream().Append("0 0 m\n10 10 l\nS\n");
    // Page 2 keeps its size but its content becomes all spaces, so only the content, not the
    // length, shows the change.
    contents[2]->Stream().Assign(std::string(contents[2]->Stream().Size(), ' '));

    const std::string file = save(doc);
    for (TPdfStream* const stream : contents) {
        SCOPED_TRACE(stream->ObjectNumber());
        const std::string data = streamData(file, stream->ObjectNumber());
        ASSERT_GE(data.size(), 2u);
        // the level of page contents
        EXPECT_EQ(static_cast<unsigned char>(data[0]), 0x78);
        // Page contents use a different compression level from images, so the second header byte
        // differs from the image case.
        EXPECT_EQ(static_cast<unsigned char>(data[1]), 0x5E);
        // Every page, the two changed ones included, must inflate to its current content, not to
        // data compressed earlier.
        EXPECT_EQ(pdftest::inflate(data), stream->Stream().Data());
    }
    EXPECT_EQ(save(doc), file);
}

TEST(PdfDoc, AFailedSaveLeavesNoStaleCompressedData)
{
    TPdfDoc doc;
    const std::vector<TPdfStream*> contents = addLargeContents(doc);
    FailingStream failing(2000);
    // The save fails after 2000 bytes, while the large streams may have been compressed ahead.
    EXPECT_THROW(doc.SaveToStream(failing), EPdfStreamError);
    // smaller data after the failure is written as it now is
    for (TPdfStream* const stream : contents)
        stream->Stream().Assign(std::string(30, static_cast<char>('A' + stream->ObjectNumber() % 26)));
    const std::string file = save(doc);
    for (TPdfStream* const stream : contents) {
        SCOPED_TRACE(stream->ObjectNumber());
        EXPECT_EQ(pdftest::inflate(streamData(file, stream->ObjectNumber())),
                  std::string(30, static_cast<char>('A' + stream->ObjectNumber() % 26)));
    }
}

// A stream that stands far into a file: objects past 2 GB cannot be named
// by the cross-reference table, so the save fails instead of writing
// offsets that point nowhere.
class FarStream final : public TPdfByteStream {
public:
    explicit FarStream(std::int64_t start) : m_start(start) {}
    void Write(const char*, std::size_t size) override { m_position += static_cast<std::int64_t>(size); }
    std::int64_t GetPosition() const override { return m_position; }
    // Position 0 is mapped to the start offset, so whatever the save writes seems to begin far
    // into a file.
    void SetPosition(std::int64_t position) override { m_position = position == 0 ? m_start : position; }

private:
    std::int64_t m_start;
    std::int64_t m_position = 0;
};

TEST(PdfDoc, OffsetsBeyondTheTableFailTheSave)
{
    TPdfDoc doc;
    drawSample(doc);
    // Starting 100,000 bytes below the 32-bit limit leaves enough room for this small sample, so
    // the save succeeds.
    FarStream nah(std::numeric_limits<std::int32_t>::max() - 100000);
    EXPECT_TRUE(doc.SaveToStream(nah));
    // Only 100 bytes below the limit, the offsets pass it partway through, and the save must throw
    // EPdfInvalidValue with its message.
    FarStream fern(std::int64_t(std::numeric_limits<std::int32_t>::max()) - 100);
    try {
        doc.SaveToStream(fern);
        ADD_FAILURE() << "saved";
    } catch (const EPdfInvalidValue& e) {
        EXPECT_EQ(std::string(e.what()), "Das PDF-Dokument wird größer als 2 GB und kann nicht geschrieben werden.");
    }
}

TEST(PdfDoc, FreeingADocumentWhileItsImagesCompressIsSafe)
{
    // The queued images go with the document; the next one starts afresh.
    TPdfDoc doc;
    // The images from this call are compressed as they are added, and FreeDoc follows right away,
    // while that work may still be running.
    addLargeImages(doc);
    doc.FreeDoc();
    EXPECT_FALSE(doc.HasDoc());
    // The same TPdfDoc is reused for a new document, which has to save with its images intact.
    addLargeImages(doc);
    EXPECT_NE(save(doc).find("/Subtype /Image"), std::string::npos);
}

TEST(PdfDocFile, OutsideReadersAcceptTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        TPdfDoc doc;
        // The same sample is checked uncompressed and compressed, so outside readers see both
        // stream forms.
        doc.SetCompressionMethod(compressed ? TPdfCompressionMethod::cmFlateDecode : TPdfCompressionMethod::cmNone);
        drawSample(doc);
        const QString path = pdftest::saveTo(doc, dir.path(), compressed ? "z.pdf" : "plain.pdf");

        const auto check = pdftest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
        EXPECT_TRUE(check.output.contains(QStringLiteral("No syntax or stream encoding errors")));

        const auto info = pdftest::runTool(QStringLiteral("pdfinfo"), {path});
        ASSERT_EQ(info.exitCode, 0) << info.output.toStdString();
        // pdfinfo must read the header version, the info entries set by drawSample and a single A4
        // page of 596 x 842 points.
        EXPECT_TRUE(info.output.contains(QRegularExpression(QStringLiteral("PDF version:\\s+1\\.2\\n"))));
        EXPECT_TRUE(info.output.contains(QRegularExpression(QStringLiteral("Producer:\\s+QuorvaPdf version 0\\.9\\n"))));
        EXPECT_TRUE(info.output.contains(QRegularExpression(QStringLiteral("Author:\\s+Quorva\\n"))));
        EXPECT_TRUE(info.output.contains(QRegularExpression(QStringLiteral("Title:\\s+Auftrag 4711\\n"))));
        EXPECT_TRUE(info.output.contains(QRegularExpression(QStringLiteral("Page size:\\s+596 x 842 pts \\(A4\\)"))));
        EXPECT_TRUE(info.output.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));

        const auto text = pdftest::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
        ASSERT_EQ(text.exitCode, 0);
        // Text extraction to UTF-8 must give back the strings drawSample drew, so the font
        // encoding maps every character.
        EXPECT_TRUE(text.output.contains(QString::fromUtf8("Größe: 12,50 € (netto)"))) << text.output.toStdString();
        EXPECT_TRUE(text.output.contains(QString::fromUtf8("Stückliste KVH"))) << text.output.toStdString();
    }
}

TEST(PdfDocFile, FontsAreStandardType1AndNotEmbedded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TPdfDoc doc;
    doc.NewDoc();
    doc.AddPage();
    TPdfCanvas* const canvas = doc.GetCanvas();
    const std::vector<std::string> names = RegisteredPdfFontNames();
    // The font registry has 14 names. All of them are drawn, each 40 units below the previous one.
    ASSERT_EQ(names.size(), 14u);
    float y = 1600;
    for (const std::string& name : names) {
        canvas->SetFont(name, 20);
        // Each line adds the same extra characters, so every font is checked with the same
        // encoding.
        canvas->TextOut(100, y, name + " \xC4\xD6\xDC \x80");
        y -= 40;
    }
    const QString path = pdftest::saveTo(doc, dir.path(), "fonts.pdf");
    const auto check = pdftest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    const auto fonts = pdftest::runTool(QStringLiteral("pdffonts"), {path});
    ASSERT_EQ(fonts.exitCode, 0);
    for (const char* base : {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique", "Helvetica",
                             "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique", "Times-Roman",
                             "Times-Bold", "Times-Italic", "Times-BoldItalic", "Script"}) {
        SCOPED_TRACE(base);
        // pdffonts columns: type Type 1, encoding WinAnsi, and no for embedded, subset and Unicode
        // map. The base name is escaped before it goes into the regex.
        const QRegularExpression line(QStringLiteral("\\n%1\\s+Type 1\\s+WinAnsi\\s+no\\s+no\\s+no ")
                                          .arg(QRegularExpression::escape(QString::fromLatin1(base))));
        EXPECT_TRUE(fonts.output.contains(line)) << fonts.output.toStdString();
    }
    // Arial and VAGRounded both name Helvetica: 14 fonts, two header lines
    EXPECT_EQ(fonts.output.count(QLatin1Char('\n')), 16);
}

} // namespace
