/*
 * Tests the PDF canvas by capturing the bytes each call appends to the current page's content
 * stream and comparing them with fixed text. Coordinates, sizes and text spacing in layout units
 * are halved into PDF points, while line widths and dash patterns pass unchanged. Numbers are
 * written with at most two decimals, cut toward zero after adding 0.005. The base fixture builds a
 * document with one page; the MultiLine fixtures add a fixed-width font and a leading of 12 to
 * check line breaking, and the Unicode fixture checks the same with two-byte codes.
 */
#include "report/pdf/PdfCanvas.h"

#include "PdfTestSupport.h"
#include "report/pdf/PdfDoc.h"
#include "report/pdf/PdfImages.h"
#include "report/pdf/PdfUnicodeFont.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>

namespace {

class PdfCanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pdftest::useFixedClock(m_doc);
        m_doc.NewDoc();
        m_doc.AddPage();
        // The canvas belongs to the document and stays the same object across AddPage, which the
        // text state test relies on.
        m_canvas = m_doc.GetCanvas();
    }

    // The bytes the action appends to the page content.
    std::string written(const std::function<void(TPdfCanvas&)>& action)
    {
        // Offset of the stream's end before the action; everything past it is the action's output,
        // so bytes written during setup never affect a comparison.
        const std::size_t before = m_canvas->Contents()->Stream().Size();
        action(*m_canvas);
        return m_canvas->Contents()->Stream().Data().substr(before);
    }

    TPdfDoc m_doc;
    TPdfCanvas* m_canvas = nullptr;
};

TEST_F(PdfCanvasTest, NewPageSelectsArialTen)
{
    // A fresh page selects Arial at size 10 by itself, written halved as size 5 with the first
    // font resource, F0.
    EXPECT_EQ(m_canvas->Contents()->Stream().Data(), "/F0 5 Tf\n");
    EXPECT_EQ(m_canvas->Attribute().FontSize, 10);
    EXPECT_EQ(m_canvas->Attribute().Font, m_doc.GetFont("Arial"));
    EXPECT_EQ(m_canvas->Attribute().HorizontalScaling, 100);
    // the same font and size again writes nothing
    EXPECT_EQ(written([](TPdfCanvas& c) { c.SetFont("Arial", 10); }), "");
    // 17 halves to 8.5.
    EXPECT_EQ(written([](TPdfCanvas& c) { c.SetFont("Arial", 17); }), "/F0 8.5 Tf\n");
}

TEST_F(PdfCanvasTest, OperatorsHalveCoordinatesOnly)
{
    using Op = std::function<void(TPdfCanvas&)>;
    // Each case is written with layout units halved. Concat(2, 0, 0, 4, 10, 21) gives 1 0 0 2 5
    // 10.5, LineTo(1192, 1684) gives 596 842, and MoveTextPoint(100, 0.5) gives 50 0.25. Line
    // width and dash values pass unchanged, and a dash pattern with a zero entry is written as an
    // empty array that keeps its phase.
    const struct {
        const char* name;
        Op op;
        const char* bytes;
    } cases[] = {
        {"GSave", [](TPdfCanvas& c) { c.GSave(); }, "q\n"},
        {"GRestore", [](TPdfCanvas& c) { c.GRestore(); }, "Q\n"},
        {"Concat", [](TPdfCanvas& c) { c.Concat(2, 0, 0, 4, 10, 21); }, "1 0 0 2 5 10.5 cm\n"},
        {"SetDash", [](TPdfCanvas& c) { c.SetDash({3, 1}, 2); }, "[3 1 ] 2 d\n"},
        {"SetDash empty", [](TPdfCanvas& c) { c.SetDash({}, 0); }, "[] 0 d\n"},
        {"SetDash zero", [](TPdfCanvas& c) { c.SetDash({0, 4}, 1); }, "[] 1 d\n"},
        {"SetLineWidth", [](TPdfCanvas& c) { c.SetLineWidth(3); }, "3 w\n"},
        {"MoveTo", [](TPdfCanvas& c) { c.MoveTo(3, 5); }, "1.5 2.5 m\n"},
        {"LineTo", [](TPdfCanvas& c) { c.LineTo(1192, 1684); }, "596 842 l\n"},
        {"Rectangle", [](TPdfCanvas& c) { c.Rectangle(4, 1, 10.5f, 7); }, "2 0.5 5.25 3.5 re\n"},
        // the real format adds 0.5 hundredths and cuts toward zero, also below zero
        {"negative", [](TPdfCanvas& c) { c.MoveTo(-4, -2.468f); }, "-1.99 -1.22 m\n"},
        {"ClosePath", [](TPdfCanvas& c) { c.ClosePath(); }, "h\n"},
        {"EndPath", [](TPdfCanvas& c) { c.EndPath(); }, "n\n"},
        {"Stroke", [](TPdfCanvas& c) { c.Stroke(); }, "S\n"},
        {"Fill", [](TPdfCanvas& c) { c.Fill(); }, "f\n"},
        {"Clip", [](TPdfCanvas& c) { c.Clip(); }, "W\n"},
        {"BeginText", [](TPdfCanvas& c) { c.BeginText(); }, "BT\n"},
        {"EndText", [](TPdfCanvas& c) { c.EndText(); }, "ET\n"},
        {"MoveTextPoint", [](TPdfCanvas& c) { c.MoveTextPoint(100, 0.5f); }, "50 0.25 Td\n"},
        {"ShowText", [](TPdfCanvas& c) { c.ShowText("a(b)\\ \xFC"); }, "(a\\(b\\)\\\\ \xFC) Tj\n"},
        {"ExecuteXObject", [](TPdfCanvas& c) { c.ExecuteXObject("Logo"); }, "/Logo Do\n"},
        {"SetFontAndSize", [](TPdfCanvas& c) { c.SetFontAndSize("/F3", 25); }, "/F3 12.5 Tf\n"},
        {"TextOut", [](TPdfCanvas& c) { c.TextOut(10, 20, "x"); }, "BT\n5 10 Td\n(x) Tj\nET\n"},
        {"fill red", [](TPdfCanvas& c) { c.SetRGBFillColor(0x0000FF); }, "1 0 0 rg\n"},
        {"stroke silver", [](TPdfCanvas& c) { c.SetRGBStrokeColor(0xC0C0C0); }, "0.75 0.75 0.75 RG\n"},
        {"black", [](TPdfCanvas& c) { c.SetRGBFillColor(0); }, "0 0 0 rg\n"},
        {"blue green", [](TPdfCanvas& c) { c.SetRGBFillColor(0xFF8000); }, "0 0.5 1 rg\n"},
        {"none is white", [](TPdfCanvas& c) { c.SetRGBFillColor(0x1FFFFFFF); }, "1 1 1 rg\n"},
        {"button face", [](TPdfCanvas& c) { c.SetRGBFillColor(static_cast<TPdfColor>(0xFF00000F)); },
         "0.94 0.94 0.94 rg\n"},
        {"highlight", [](TPdfCanvas& c) { c.SetRGBStrokeColor(static_cast<TPdfColor>(0xFF00000D)); },
         "0 0.47 0.84 RG\n"},
        {"unknown system colour", [](TPdfCanvas& c) { c.SetRGBFillColor(static_cast<TPdfColor>(0xFF000040)); },
         "0 0 0 rg\n"},
    };
    // ShowText escapes parentheses and backslashes and passes a byte above 0x7F unchanged. A
    // colour's low byte is red, then green, then blue: 0xFF8000 gives red 0, green 128/255 = 0.502
    // written as 0.5, and blue 1. The last four colour cases are not split into bytes; each maps
    // to a fixed colour, and one outside the known set falls back to black.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(c.op), c.bytes);
    }
}

TEST_F(PdfCanvasTest, TextStateIsWrittenOnlyWhenItChanges)
{
    // Each text state value is written halved the first time and skipped while it stays the same.
    EXPECT_EQ(written([](TPdfCanvas& c) { c.SetCharSpace(3); }), "1.5 Tc\n");
    EXPECT_EQ(written([](TPdfCanvas& c) { c.SetCharSpace(3); }), "");
    EXPECT_EQ(written([](TPdfCanvas& c) { c.SetWordSpace(5); }), "2.5 Tw\n");
    EXPECT_EQ(written([](TPdfCanvas& c) { c.SetWordSpace(5); }), "");
    EXPECT_EQ(written([](TPdfCanvas& c) { c.SetLeading(24); }), "12 TL\n");
    EXPECT_EQ(written([](TPdfCanvas& c) { c.SetLeading(24); }), "");
    // a new page starts a fresh text state
    m_doc.AddPage();
    EXPECT_EQ(m_canvas->Attribute().CharSpace, 0);
    EXPECT_EQ(m_canvas->Attribute().WordSpace, 0);
    EXPECT_EQ(m_canvas->Attribute().Leading, 0);
    EXPECT_EQ(written([](TPdfCanvas& c) { c.SetCharSpace(3); }), "1.5 Tc\n");
}

TEST_F(PdfCanvasTest, OutOfRangeTextStateRaisesAndKeepsTheValue)
{
    const struct {
        std::function<void(TPdfCanvas&)> op;
        const char* message;
    } cases[] = {
        {[](TPdfCanvas& c) { c.SetWordSpace(-1); }, "SetWordSpace --invalid word space"},
        {[](TPdfCanvas& c) { c.SetCharSpace(-31); }, "SetCharSpace --invalid char space"},
        {[](TPdfCanvas& c) { c.SetCharSpace(601); }, "SetCharSpace --invalid char space"},
        {[](TPdfCanvas& c) { c.SetLeading(-1); }, "SetLeading --invalid leading"},
        {[](TPdfCanvas& c) { c.SetLeading(601); }, "SetLeading --invalid leading"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            // The exception leaves the action before written returns, so this expectation never
            // runs; reaching the next line means nothing was thrown.
            EXPECT_EQ(written(c.op), "");
            ADD_FAILURE() << "no exception";
        } catch (const EPdfInvalidValue& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // A rejected value leaves the stored one at zero.
    EXPECT_EQ(m_canvas->Attribute().WordSpace, 0);
    EXPECT_EQ(m_canvas->Attribute().CharSpace, 0);
    EXPECT_EQ(m_canvas->Attribute().Leading, 0);

    // the font size is tested after the selection was written
    const std::size_t before = m_canvas->Contents()->Stream().Size();
    // 601 is out of range for the size as well, but the selection of the new font F1 is written
    // before the check, so the font changes while the size stays 10.
    EXPECT_THROW(m_canvas->SetFont("Times-Roman", 601), EPdfInvalidValue);
    EXPECT_EQ(m_canvas->Contents()->Stream().Data().substr(before), "/F1 300.5 Tf\n");
    EXPECT_EQ(m_canvas->Attribute().Font, m_doc.GetFont("Times-Roman"));
    EXPECT_EQ(m_canvas->Attribute().FontSize, 10);
}

TEST_F(PdfCanvasTest, TextWidthUsesTheFontTableAndSpacing)
{
    m_canvas->SetFont("Arial", 20);
    // At size 20, "A" measures 13.34 units, which is 667 thousandths of the size; "a b" gives
    // 27.8.
    EXPECT_FLOAT_EQ(m_canvas->TextWidth("A"), 13.34f);
    EXPECT_FLOAT_EQ(m_canvas->TextWidth("a b"), 27.8f);
    // control characters, no-break space and soft hyphen measure nothing
    EXPECT_FLOAT_EQ(m_canvas->TextWidth("A\t\r\n\xA0\xAD"), 13.34f);
    EXPECT_FLOAT_EQ(m_canvas->TextWidth(""), 0);

    m_canvas->SetWordSpace(10);
    // A word space of 10 is added for the one inner blank: 27.8 + 10 = 37.8.
    EXPECT_FLOAT_EQ(m_canvas->TextWidth("a b"), 37.8f);
    // a trailing blank gets no word spacing
    EXPECT_FLOAT_EQ(m_canvas->TextWidth("a "), 16.68f);
    m_canvas->SetCharSpace(1);
    // Char spacing is added between characters, n − 1 times, so three characters give 37.8 + 2 =
    // 39.8.
    EXPECT_FLOAT_EQ(m_canvas->TextWidth("a b"), 39.8f);
    // The tab measures nothing and takes no char space: a and b give 22.24, plus one spacing makes
    // 23.24.
    EXPECT_FLOAT_EQ(m_canvas->TextWidth("a\tb"), 23.24f);
    m_canvas->SetWordSpace(0);
    m_canvas->SetCharSpace(3);
    // With no characters, the n − 1 rule gives −1 × 3 = −3.
    EXPECT_FLOAT_EQ(m_canvas->TextWidth(""), -3);
}

TEST_F(PdfCanvasTest, MeasureTextCountsTheCharactersThatFit)
{
    m_canvas->SetFont("FixedWidth", 10); // 6 units a character
    const struct {
        const char* text;
        float width;
        int fit;
    } cases[] = {
        {"abcdef", 36, 6}, {"abcdef", 100, 6}, {"abcdef", 35, 5}, {"abcdef", 5, 0}, {"", 10, 0}, {"ab\r\ncd", 18, 5},
    };
    // A width of 35 leaves room for 5 of the 6 characters. Control characters measure nothing but
    // count as fitting: in "ab\r\ncd" at width 18, a, b, CR, LF and c use 18 units, so 5 fit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(m_canvas->MeasureText(c.text, c.width), c.fit);
    }
}

TEST_F(PdfCanvasTest, GetNextWordSplitsAtBlanksLineEndsAndTags)
{
    const struct {
        std::string text;
        std::vector<std::string> words;
    } cases[] = {
        {"ab cd", {"ab ", "cd"}},
        {"a<b", {"a", "<b"}},
        {"<<", {"<", "<"}},
        {"\nab", {"\nab"}},
        {"ab\r\ncd", {"ab\r\n", "cd"}},
        {"ab\r\n\r\ncd ", {"ab\r\n", "\r\n", "cd "}},
        {"a  b", {"a ", " ", "b"}},
        {"x", {"x"}},
    };
    // A word keeps its trailing blank or CR LF, "<" starts a new word, a lone LF stays with the
    // text after it, and a second blank becomes a word of its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> words;
        // The index is 1-based and moves past each word returned; guard stops a loop whose index
        // would never advance.
        int index = 1;
        int guard = 0;
        while (index <= static_cast<int>(c.text.size()) && guard++ < 20)
            words.push_back(m_canvas->GetNextWord(c.text, index));
        EXPECT_EQ(words, c.words);
        // After the last word the index sits one past the end; a further call returns nothing and
        // leaves the index there.
        EXPECT_EQ(index, static_cast<int>(c.text.size()) + 1);
        EXPECT_EQ(m_canvas->GetNextWord(c.text, index), "");
        EXPECT_EQ(index, static_cast<int>(c.text.size()) + 1);
    }
    int index = 1;
    EXPECT_EQ(m_canvas->GetNextWord("ab cd", index), "ab ");
    EXPECT_EQ(index, 4);
}

TEST_F(PdfCanvasTest, TextRectAlignsInTheInsetRectangle)
{
    m_canvas->SetFont("Arial", 20);
    const TPdfRect rect = PdfRect(0, 100, 50, 60); // inset: 2, 98, 46, 60
    // "AA" is 26.68 wide, "AAAA" 53.36 (wider than the inset 44); right
    // alignment of "AAAA" starts at 2 - 9 = -7 units, written -3.49
    const struct {
        const char* text;
        int alignment;
        const char* x;
    } cases[] = {
        {"AA", 0, "1"},     {"AA", 1, "9.5"},   {"AA", 2, "5.5"},
        {"AAAA", 0, "1"},   {"AAAA", 1, "-3.49"}, {"AAAA", 2, "1"},
    };
    // Alignment 0 starts at the inset left, 2 units (1 point). Text wider than the inset keeps
    // that start for alignments 0 and 2, while alignment 1 lets it begin left of the rectangle.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.alignment));
        // The baseline is at 81 units, 40.5 points, for every alignment.
        EXPECT_EQ(written([&](TPdfCanvas& canvas) { canvas.TextRect(rect, c.text, c.alignment, false); }),
                  std::string("BT\n") + c.x + " 40.5 Td\n(" + c.text + ") Tj\nET\n");
    }
    // With clipping, the text is wrapped in q/Q behind a clip path around the inset rectangle: x 2
    // to 46 and y 60 to 98, halved.
    EXPECT_EQ(written([&](TPdfCanvas& canvas) { canvas.TextRect(rect, "AA", 0, true); }),
              "q\n1 49 m\n1 30 l\n23 30 l\n23 49 l\nh\nW\nn\nBT\n1 40.5 Td\n(AA) Tj\nET\nQ\n");
}

class MultiLine : public PdfCanvasTest {
protected:
    void SetUp() override
    {
        PdfCanvasTest::SetUp();
        m_canvas->SetFont("FixedWidth", 10); // 6 units a character, baseline 8.5 below the top
        m_canvas->SetLeading(12);
    }
    // The rectangle runs from left 0 and top 100 to the given right and bottom. The first baseline
    // lies 8.5 units below the top, at 91.5 units or 45.75 points, and each further line sits 12
    // units lower.
    std::string layout(const char* text, float right, bool wordWrap, int alignment, float bottom = 0)
    {
        return written([&](TPdfCanvas& c) { c.MultiLineTextRect(PdfRect(0, 100, right, bottom), text, wordWrap, alignment); });
    }
    static std::string line(const char* x, const char* y, const char* text)
    {
        return std::string("BT\n") + x + " " + y + " Td\n(" + text + ") Tj\nET\n";
    }
};

TEST_F(MultiLine, TwoLineEndsInARowLeaveAnEmptyLine)
{
    // The empty line between them still takes one leading, so cd lands two lines down at 33.75.
    EXPECT_EQ(layout("ab\r\n\r\ncd", 60, false, 0), line("0", "45.75", "ab") + line("0", "33.75", "cd"));
    // a text ending with CR LF keeps it in its last string
    EXPECT_EQ(layout("ab\r\n", 60, false, 0), line("0", "45.75", "ab\\r\\n"));
}

TEST_F(MultiLine, WithoutWordWrapALongLineIsCutByTheAlignment)
{
    // Ten characters of 6 units fill the 60 units, and the rest is cut off.
    EXPECT_EQ(layout("abcdefghijkl", 60, false, 0), line("0", "45.75", "abcdefghij"));
    // starting 4 and 2 units left of the rectangle (-2 and -1 points in the real format)
    EXPECT_EQ(layout("abcdefghijkl", 60, false, 1), line("-1.99", "45.75", "cdefghijkl"));
    EXPECT_EQ(layout("abcdefghijkl", 60, false, 2), line("-0.99", "45.75", "bcdefghijk"));
    // abc is 18 units wide. Right alignment starts at 60 − 4 − 18 = 38 units (19 points), and
    // centring at half of that, 19 units (9.5 points).
    EXPECT_EQ(layout("abc", 60, false, 1), line("19", "45.75", "abc"));
    EXPECT_EQ(layout("abc", 60, false, 2), line("9.5", "45.75", "abc"));
}

TEST_F(MultiLine, WordWrapBreaksBetweenWordsAndInsideLongWords)
{
    // 48 units hold eight characters, so "aaa bbb " fills the first line exactly.
    EXPECT_EQ(layout("aaa bbb ccc", 48, true, 0), line("0", "45.75", "aaa bbb ") + line("0", "39.75", "ccc"));
    EXPECT_EQ(layout("abcdefghijkl", 30, true, 0),
              line("0", "45.75", "abcde") + line("0", "39.75", "fghij") + line("0", "33.75", "kl"));
    // the lines stop where the next one would pass the bottom
    EXPECT_EQ(layout("aaa bbb ccc", 48, true, 0, 80), line("0", "45.75", "aaa bbb "));
    EXPECT_EQ(layout("abcdefghijkl", 30, true, 0, 80), line("0", "45.75", "abcde"));
    EXPECT_EQ(layout("", 48, true, 0), "");
    // A long word before others is broken too, not cut: its last piece
    // goes on with the line.
    EXPECT_EQ(layout("abcdefghijkl mn", 30, true, 0),
              line("0", "45.75", "abcde") + line("0", "39.75", "fghij") + line("0", "33.75", "kl mn"));
    EXPECT_EQ(layout("ab abcdefghijkl cd", 30, true, 0), line("0", "45.75", "ab ") + line("0", "39.75", "abcde")
                                                             + line("0", "33.75", "fghij") + line("0", "27.75", "kl cd"));
    // With bottom 70, only two lines are written, the second at 39.75 points.
    EXPECT_EQ(layout("ab abcdefghijkl cd", 30, true, 0, 70), line("0", "45.75", "ab ") + line("0", "39.75", "abcde"));
    // A rule drawn with characters is cut by the rectangle, not broken.
    EXPECT_EQ(layout("---------- ab", 30, true, 0), line("0", "45.75", "-----") + line("0", "39.75", "ab"));
    // A line of "=" alone is cut to the five characters that fit, and the rest is dropped.
    EXPECT_EQ(layout("==========", 30, true, 0), line("0", "45.75", "====="));
    // A line end after a broken word starts a new line for mn.
    EXPECT_EQ(layout("abcdefghijkl\r\nmn", 30, true, 0),
              line("0", "45.75", "abcde") + line("0", "39.75", "fghij") + line("0", "33.75", "kl") + line("0", "27.75", "mn"));
}

// A Unicode font's text (UTF-8) is wrapped and cut by whole characters, at
// the widths it is drawn with; each character is one two-byte code.
class UnicodeMultiLine : public MultiLine {
protected:
    void SetUp() override
    {
        MultiLine::SetUp();
        m_canvas->SetFont("Unicode-Mono", 10);
        // The Unicode font supplies the code table used to spell out the expected hex strings.
        m_font = dynamic_cast<TPdfUnicodeFont*>(m_doc.GetFont("Unicode-Mono"));
        ASSERT_NE(m_font, nullptr);
        m_width = m_canvas->TextWidth("a");
        // Both characters must be equally wide for the width multiples in the tests to hold.
        ASSERT_EQ(m_canvas->TextWidth(utf8(u"Ł")), m_width);
    }
    static std::string utf8(const char16_t* text)
    {
        const QByteArray bytes = QString::fromUtf16(text).toUtf8();
        return std::string(bytes.constData(), std::size_t(bytes.size()));
    }
    std::string layout(const char16_t* text, float right, bool wordWrap, int alignment)
    {
        const std::string bytes = utf8(text);
        return written([&](TPdfCanvas& c) { c.MultiLineTextRect(PdfRect(0, 100, right, 0), bytes, wordWrap, alignment); });
    }
    std::string line(const std::string& x, const char* y, const char16_t* text)
    {
        std::string codes;
        for (const char32_t ch : QString::fromUtf16(text).toUcs4())
            codes += QString::asprintf("%04X", m_font->Code(ch)).toStdString();
        return "BT\n" + x + " " + y + " Td\n<" + codes + "> Tj\nET\n";
    }
    TPdfUnicodeFont* m_font = nullptr;
    float m_width = 0;
};

TEST_F(UnicodeMultiLine, WrapsAndBreaksLongWordsBetweenCharacters)
{
    // 8.1 widths hold eight characters, so the line breaks after the second blank.
    EXPECT_EQ(layout(u"ŁŁŁ ŁŁŁ ŁŁŁ", 8.1f * m_width, true, 0),
              line("0", "45.75", u"ŁŁŁ ŁŁŁ ") + line("0", "39.75", u"ŁŁŁ"));
    // 5.1 widths hold five characters, so the run without blanks is broken after every five
    // characters.
    EXPECT_EQ(layout(u"ŁóźŁóźŁóźŁó", 5.1f * m_width, true, 0),
              line("0", "45.75", u"ŁóźŁó") + line("0", "39.75", u"źŁóźŁ") + line("0", "33.75", u"ó"));
}

TEST_F(UnicodeMultiLine, WithoutWordWrapALongLineIsCutByWholeCharacters)
{
    // 10.1 widths hold ten characters, so the twelve-character line is cut.
    const float right = 10.1f * m_width;
    EXPECT_EQ(layout(u"ŁbcdefghijkŹ", right, false, 0), line("0", "45.75", u"Łbcdefghij"));
    // This uses the same offset rule as the byte font: right − 4 − ten widths in units, halved
    // into points for alignment 1 and halved again for alignment 2.
    EXPECT_EQ(layout(u"ŁbcdefghijkŹ", right, false, 1),
              line(FloatToPdf((right - 4 - 10 * m_width) * 0.5), "45.75", u"cdefghijkŹ"));
    EXPECT_EQ(layout(u"ŁbcdefghijkŹ", right, false, 2),
              line(FloatToPdf((right - 4 - 10 * m_width) * 0.25), "45.75", u"bcdefghijk"));
}

TEST_F(PdfCanvasTest, DrawXObjectRegistersTheImageWithThePage)
{
    TBitmap bitmap(4, 2, TPixelFormat::pf24bit);
    m_doc.AddXObject("Kopf", CreatePdfImage(bitmap, "Pdf-Bitmap"));
    // Position and size are halved: x 100, y 200, width 844 and height 80 become 50, 100, 422 and
    // 40 in the cm matrix, inside q/Q.
    EXPECT_EQ(written([](TPdfCanvas& c) { c.DrawXObject(100, 200, 844, 80, "Kopf"); }),
              "q\n422 0 0 40 50 100 cm\n/Kopf Do\nQ\n");
    // The extra rectangle 110, 210, 20, 30 is clipped first, halved to 55 105 10 15.
    EXPECT_EQ(written([](TPdfCanvas& c) { c.DrawXObjectEx(100, 200, 844, 80, 110, 210, 20, 30, "Kopf"); }),
              "q\n55 105 10 15 re\nW\nn\n422 0 0 40 50 100 cm\n/Kopf Do\nQ\n");
    const TPdfDictionary* const xObjects =
        m_canvas->Page()->PdfDictionaryByName("Resources")->PdfDictionaryByName("XObject");
    // Two draws of the same image register a single XObject entry on the page.
    EXPECT_EQ(xObjects->ItemCount(), 1);
    EXPECT_EQ(xObjects->ValueByName("Kopf"), m_doc.GetXObject("Kopf"));

    // Drawing a name that was never added throws before anything is written; the message names the
    // method and the image.
    for (const bool ex : {false, true}) {
        try {
            EXPECT_EQ(written([&](TPdfCanvas& c) {
                          if (ex)
                              c.DrawXObjectEx(0, 0, 1, 1, 0, 0, 1, 1, "Fuss");
                          else
                              c.DrawXObject(0, 0, 1, 1, "Fuss");
                      }),
                      "");
            ADD_FAILURE() << "no exception";
        } catch (const EPdfInvalidValue& e) {
            EXPECT_STREQ(e.what(), ex ? "DrawXObjectEx --XObject not found: Fuss" : "DrawXObject --XObject not found: Fuss");
        }
    }
}

TEST_F(PdfCanvasTest, ImageNamesAreEscapedAsTheirResourceKeys)
{
    const struct {
        const char* name;
        const char* escaped;
    } cases[] = {{"Kopf Bild", "/Kopf#20Bild"}, {"Logo(1)", "/Logo#281#29"}, {"B\xFCro/2", "/B#FCro#2F2"}};
    // A blank, parentheses, a slash and a byte above 0x7F are each written as # and two hex
    // digits, both in the Do operator and as the key in the page's XObject dictionary.
    TBitmap bitmap(2, 2, TPixelFormat::pf24bit);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_doc.AddXObject(c.name, CreatePdfImage(bitmap, "Pdf-Bitmap"));
        EXPECT_EQ(written([&](TPdfCanvas& canvas) { canvas.DrawXObject(0, 0, 2, 2, c.name); }),
                  std::string("q\n1 0 0 1 0 0 cm\n") + c.escaped + " Do\nQ\n");
        TPdfMemoryStream key;
        m_canvas->Page()->PdfDictionaryByName("Resources")->PdfDictionaryByName("XObject")->WriteValueToStream(key);
        // The dictionary writes each key after CR LF and before a blank, so the search finds the
        // escaped key itself.
        EXPECT_NE(key.Data().find(std::string("\r\n") + c.escaped + " "), std::string::npos) << key.Data();
    }
    // ExecuteXObject writes the name after a slash with no q/Q or matrix around it.
    EXPECT_EQ(written([](TPdfCanvas& canvas) { canvas.ExecuteXObject("Kopf"); }), "/Kopf Do\n");
}

TEST_F(PdfCanvasTest, PageSizeInLayoutUnits)
{
    EXPECT_EQ(m_canvas->PageHeight(), 1684);
    // 1467 halves to 733.5, written as 734 in the media box; 2000 gives 1000.
    m_canvas->SetPageWidth(1467);
    m_canvas->SetPageHeight(2000);
    EXPECT_EQ(m_canvas->PageHeight(), 2000);
    TPdfMemoryStream out;
    m_canvas->Page()->PdfArrayByName("MediaBox")->WriteValueToStream(out);
    EXPECT_EQ(out.Data(), "[0 0 734 1000 ]");
    EXPECT_EQ(m_canvas->GetDoc(), &m_doc);
}

TEST(PdfCanvasWithoutPage, WritesNothingAndMeasuresNothing)
{
    TPdfDoc doc;
    doc.NewDoc();
    TPdfCanvas* const canvas = doc.GetCanvas();
    // Before any AddPage there is no content stream, so drawing calls write nothing instead of
    // failing.
    canvas->GSave();
    canvas->TextOut(1, 2, "x");
    EXPECT_EQ(canvas->Contents(), nullptr);
    // Measuring gives 0, and the page height keeps its default of 1684 units.
    EXPECT_EQ(canvas->TextWidth("abc"), 0);
    EXPECT_EQ(canvas->PageHeight(), 1684);
    // No font has been registered yet, because no page has selected Arial.
    EXPECT_TRUE(doc.FontList().empty());
}

} // namespace
