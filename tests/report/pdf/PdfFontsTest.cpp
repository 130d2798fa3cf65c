/*
 * Tests the PDF font layer: the width of each byte in every registered font, the font dictionaries
 * written for built-in and own-table fonts, the global registry that maps font names to factories,
 * the range checks in TPdfType1Font::SetData, and that the generated metrics source still matches
 * its generator script. The fixture gives each test a new document with one page and measures
 * single bytes through GetFont and GetCharWidth. Font resource names such as F0 and F1 follow the
 * order in which a document first asks for each font. The registry is process-wide, so the test
 * that unregisters a name registers it again before it ends.
 */
#include "report/pdf/PdfFonts.h"

#include "PdfTestSupport.h"
#include "report/pdf/PdfCanvas.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

class PdfFontsTest : public ::testing::Test {
protected:
    // The new document gives each test its own font list, so the first font it requests is named
    // F0.
    void SetUp() override
    {
        m_doc.NewDoc();
        m_doc.AddPage();
    }
    // The byte is wrapped in a one-character string so that control codes and codes above 127 can
    // be measured too. GetCharWidth's second argument is a 1-based position: GetCharWidth("xBx",
    // 2) measures the 'B'.
    int width(const std::string& font, unsigned char code)
    {
        const std::string text(1, static_cast<char>(code));
        return m_doc.GetFont(font)->GetCharWidth(text, 1);
    }
    TPdfDoc m_doc;
};

// The table holds all 14 registered names, so this checks 'A' and the blank in every font.
TEST_F(PdfFontsTest, WidthsOfLettersAndBlanks)
{
    const struct {
        const char* font;
        int a, blank;
    } cases[] = {
        {"Arial", 667, 278},          {"Arial-Italic", 667, 278},      {"Arial-Bold", 722, 278},
        {"Arial-BoldItalic", 722, 278}, {"Times-Roman", 722, 250},     {"Times-Bold", 722, 250},
        {"Times-Italic", 611, 250},   {"Times-BoldItalic", 667, 250}, {"FixedWidth", 600, 600},
        {"FixedWidth-Bold", 600, 600}, {"FixedWidth-Italic", 600, 600}, {"FixedWidth-BoldItalic", 600, 600},
        {"Script", 404, 323},         {"VAGRounded", 613, 320},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        EXPECT_EQ(width(c.font, 'A'), c.a);
        EXPECT_EQ(width(c.font, ' '), c.blank);
        // Codes below FirstChar (32) must measure zero in every font, own tables included.
        for (int code = 0; code < 32; ++code)
            EXPECT_EQ(width(c.font, static_cast<unsigned char>(code)), 0) << code;
    }
}

// Each code is a single-byte WinAnsi value whose standard width is found through its glyph name.
// The euro sign, for example, takes the width of the digit zero.
TEST_F(PdfFontsTest, StandardMetricsAreMappedThroughGlyphNames)
{
    const struct {
        const char* font;
        unsigned char code;
        int width;
    } cases[] = {
        // euro sign measures as the digit zero
        {"Arial", 0x80, 556}, {"Arial-Bold", 0x80, 556}, {"Times-Roman", 0x80, 500}, {"Times-BoldItalic", 0x80, 500},
        // gaps of the code page, DEL, no-break space and soft hyphen
        {"Arial", 127, 0}, {"Arial", 129, 0}, {"Arial", 141, 0}, {"Arial", 143, 0}, {"Arial", 144, 0},
        {"Arial", 157, 0}, {"Arial", 160, 0}, {"Arial", 173, 0}, {"Times-Roman", 160, 0}, {"Times-Bold", 173, 0},
        // umlauts, sharp s and typographic marks
        {"Arial", 0xE4, 556}, {"Arial", 0xC4, 667}, {"Arial", 0xDF, 611}, {"Arial-Bold", 0xDF, 611},
        {"Times-Roman", 0xFC, 500}, {"Times-Roman", 0xDF, 500}, {"Arial", 0x96, 556}, {"Arial", 0x97, 1000},
        {"Arial", 0x84, 333}, {"Arial", 0x93, 333}, {"Times-Roman", 0x99, 980}, {"Arial", 0xB5, 556},
        {"Arial", 0x27, 191}, {"Arial", 0x60, 333}, {"Arial", '@', 1015}, {"Times-Italic", 'z', 389},
        // own tables
        {"Script", 0x80, 202}, {"Script", 0x91, 222}, {"VAGRounded", 0x80, 600}, {"VAGRounded", 0xFF, 480},
    };
    for (const auto& c : cases) {
        // The code is printed as a number because many of these bytes are not printable.
        SCOPED_TRACE(std::string(c.font) + " " + std::to_string(c.code));
        EXPECT_EQ(width(c.font, c.code), c.width);
    }
}

// dynamic_cast makes the ASSERT fail cleanly if a font is not a TPdfType1Font, instead of the test
// crashing. The italic variants share their tables with the upright ones, while bold has its own.
// A range of 32 to 255 gives 224 entries.
TEST_F(PdfFontsTest, ObliqueTablesEqualTheUprightOnes)
{
    const auto* const upright = dynamic_cast<TPdfType1Font*>(m_doc.GetFont("Arial"));
    const auto* const oblique = dynamic_cast<TPdfType1Font*>(m_doc.GetFont("Arial-Italic"));
    const auto* const bold = dynamic_cast<TPdfType1Font*>(m_doc.GetFont("Arial-Bold"));
    const auto* const boldOblique = dynamic_cast<TPdfType1Font*>(m_doc.GetFont("Arial-BoldItalic"));
    ASSERT_TRUE(upright && oblique && bold && boldOblique);
    EXPECT_EQ(upright->CharWidths(), oblique->CharWidths());
    EXPECT_EQ(bold->CharWidths(), boldOblique->CharWidths());
    EXPECT_NE(upright->CharWidths(), bold->CharWidths());
    EXPECT_EQ(upright->FirstChar(), 32);
    EXPECT_EQ(upright->LastChar(), 255);
}

// Arial's Widths array (255 - 32 + 1 = 224 entries) stays in the dictionary object but is not
// written out. VAGRounded is written as Helvetica and, as the third font asked for, is named F2.
TEST_F(PdfFontsTest, ArialDictionaryKeepsItsWidthsInternal)
{
    TPdfFont* const arial = m_doc.GetFont("Arial");
    TPdfFont* const bold = m_doc.GetFont("Arial-Bold");
    EXPECT_EQ(arial->Data()->PdfNameByName("Name")->Value(), "F0");
    EXPECT_EQ(bold->Data()->PdfNameByName("Name")->Value(), "F1");
    EXPECT_EQ(arial->Name(), "Arial");
    EXPECT_EQ(pdftest::valueBytes(*arial->Data()),
              "<<\r\n/Type /Font\r\n/Subtype /Type1\r\n/Encoding /WinAnsiEncoding\r\n/FirstChar 32\r\n"
              "/LastChar 255\r\n/BaseFont /Helvetica\r\n/Name /F0\r\n>>");
    EXPECT_EQ(arial->Data()->PdfArrayByName("Widths")->ItemCount(), 224);
    TPdfFont* const rounded = m_doc.GetFont("VAGRounded");
    EXPECT_NE(pdftest::valueBytes(*rounded->Data()).find("/BaseFont /Helvetica\r\n/Name /F2\r\n"), std::string::npos);
}

// Script writes its widths inline and refers to a descriptor that is the next object number. The
// expected array is built from the same width lookup, one entry per code from 32 to 255, each
// followed by a blank.
TEST_F(PdfFontsTest, ScriptWritesWidthsAndADescriptor)
{
    TPdfFont* const script = m_doc.GetFont("Script");
    const int number = script->Data()->ObjectNumber();
    TPdfDictionary* const descriptor = script->Data()->PdfDictionaryByName("FontDescriptor");
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->ObjectNumber(), number + 1);
    std::string widths = "[";
    for (int code = 32; code < 256; ++code)
        widths += std::to_string(width("Script", static_cast<unsigned char>(code))) + " ";
    widths += "]";
    EXPECT_EQ(pdftest::valueBytes(*script->Data()),
              "<<\r\n/Type /Font\r\n/Subtype /Type1\r\n/Encoding /WinAnsiEncoding\r\n/FirstChar 32\r\n"
              "/LastChar 255\r\n/BaseFont /Script\r\n/FontDescriptor " +
                  std::to_string(number + 1) + " 0 R\r\n/Widths " + widths + "\r\n/Name /F1\r\n>>");
    // This pins the first entries to fixed numbers, because the string above comes from the code
    // under test.
    EXPECT_EQ(widths.substr(0, 20), "[323 202 323 424 404");
    EXPECT_EQ(pdftest::valueBytes(*descriptor),
              "<<\r\n/Type /FontDescriptor\r\n/FontName /Type1\r\n/Encoding /WinAnsiEncoding\r\n/Ascent 758\r\n"
              "/CapHeight 758\r\n/Descent -363\r\n/Flags 96\r\n/ItalicAngle 0\r\n/StemV 78\r\n"
              "/MissingWidth 202\r\n/FontBBox [-184 -363 505 758 ]\r\n>>");
    // the descriptor's missing width does not apply to the font
    EXPECT_EQ(width("Script", 10), 0);
}

// Names are case-sensitive. Once a name is unregistered, GetFont throws and adds nothing to
// FontList, so after registering again, Arial is still the document's first font, F0.
TEST(PdfFontRegistry, UnregisteredNamesCannotBeCreated)
{
    TPdfDoc doc;
    doc.NewDoc();
    const TPdfFontFactory arial = FindPdfFontClass("Arial");
    ASSERT_TRUE(arial);
    EXPECT_FALSE(FindPdfFontClass("arial"));
    UnregisterPdfFontClass("Arial");
    EXPECT_THROW(doc.GetFont("Arial"), EPdfInvalidValue);
    EXPECT_TRUE(doc.FontList().empty());
    RegisterPdfFontClass("Arial", arial);
    EXPECT_EQ(doc.GetFont("Arial")->Data()->PdfNameByName("Name")->Value(), "F0");
    EXPECT_EQ(RegisteredPdfFontNames().size(), 14u);
}

TEST(PdfType1Font, SetDataReadsTheWidthsAndChecksTheirRange)
{
    class Probe final : public TPdfType1Font {
    public:
        using TPdfType1Font::TPdfType1Font;
    };
    // A negative `missing` leaves MissingWidth out of the dictionary.
    auto dictionary = [](int missing, int first, int last, std::vector<std::int32_t> widths) {
        auto d = std::make_unique<TPdfDictionary>();
        if (missing >= 0)
            d->AddItem("MissingWidth", std::make_unique<TPdfNumber>(missing));
        d->AddItem("FirstChar", std::make_unique<TPdfNumber>(first));
        d->AddItem("LastChar", std::make_unique<TPdfNumber>(last));
        d->AddItem("Widths", TPdfArray::CreateNumArray(nullptr, widths));
        return d;
    };
    Probe probe(nullptr, "Probe");
    auto good = dictionary(250, 65, 67, {100, 200, 300});
    probe.SetData(good.get());
    // Codes 65 to 67 read from the array. 'D' (68) lies above LastChar and 0 lies below FirstChar,
    // so both get MissingWidth 250.
    EXPECT_EQ(probe.CharWidth('A'), 100);
    EXPECT_EQ(probe.CharWidth('C'), 300);
    EXPECT_EQ(probe.CharWidth('D'), 250);
    EXPECT_EQ(probe.CharWidth(0), 250);
    EXPECT_EQ(probe.GetCharWidth("xBx", 2), 200);

    // FirstChar 256 lies outside the byte range, 254 plus three widths runs past 255, and a single
    // width of 70000 is refused.
    auto badFirst = dictionary(-1, 256, 256, {});
    EXPECT_THROW(probe.SetData(badFirst.get()), EPdfInvalidValue);
    auto pastEnd = dictionary(-1, 254, 255, {1, 2, 3});
    EXPECT_THROW(probe.SetData(pastEnd.get()), EPdfInvalidValue);
    auto tooWide = dictionary(-1, 32, 32, {70000});
    EXPECT_THROW(probe.SetData(tooWide.get()), EPdfInvalidValue);
}

// Runs the generator script and requires its standard output to equal the committed
// PdfFontMetrics.cpp byte for byte. The exit code is checked first, with the script's output shown
// on failure.
TEST(PdfFontMetrics, GeneratedTableMatchesTheGenerator)
{
    const QString source = QStringLiteral(QUORVA_SOURCE_DIR);
    const auto result = pdftest::runTool(QStringLiteral("python3"),
                                         {source + QStringLiteral("/scripts/gen-afm-metrics")});
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    const QByteArray committed = testutil::readBytes(source + QStringLiteral("/report/pdf/PdfFontMetrics.cpp"));
    EXPECT_EQ(result.output.toStdString(), committed.toStdString());
}

} // namespace
