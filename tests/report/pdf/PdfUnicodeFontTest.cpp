/*
 * Tests the Unicode font path of the PDF writer: the mapping from standard font names to Unicode
 * font names, the UTF-8 decoder, and character widths taken from the font files. It also tests
 * whole documents in which text beyond Windows-1252 is drawn, measured, saved and checked with
 * outside tools. The fixture prepares a document with a fixed clock, Flate compression and one
 * page. The tests write text through its canvas, then inspect the content stream bytes, the saved
 * file or the text read back from it.
 */
#include "report/pdf/PdfUnicodeFont.h"

#include "PdfTestSupport.h"
#include "report/pdf/PdfCanvas.h"
#include "report/pdf/PdfDoc.h"
#include "support/PdfTools.h"

#include <QFile>
#include <QRawFont>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// Advance of a character in thousandths of the size, as Qt reads the file.
int qtWidth(const char* file, char32_t ch)
{
    const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                QStringLiteral("fonts/truetype/dejavu/") + QLatin1String(file));
    // Size 1000 makes the advance come out directly in thousandths.
    QRawFont font(path, 1000, QFont::PreferNoHinting);
    const QList<quint32> glyphs = font.glyphIndexesForString(QString::fromUcs4(&ch, 1));
    const QList<QPointF> advances =
        font.advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics);
    return qRound(advances.value(0).x());
}

class PdfUnicodeFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        pdftest::useFixedClock(m_doc);
        m_doc.SetCompressionMethod(TPdfCompressionMethod::cmFlateDecode);
        m_doc.NewDoc();
        m_doc.AddPage();
        m_canvas = m_doc.GetCanvas();
    }
    QString save(const char* name) { return pdftest::saveTo(m_doc, m_dir.path(), QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
    TPdfDoc m_doc;
    TPdfCanvas* m_canvas = nullptr;
};

} // namespace

TEST(PdfUnicodeFontName, EachFamilyAndStyleHasItsUnicodeFont)
{
    const struct {
        const char* standard;
        const char* unicode;
    } cases[] = {
        {"Arial", "Unicode-Sans"},
        {"Arial-BoldItalic", "Unicode-Sans-BoldItalic"},
        {"Times-Roman", "Unicode-Serif"},
        {"Times-Italic", "Unicode-Serif-Italic"},
        {"FixedWidth-Bold", "Unicode-Mono-Bold"},
        {"Script", "Unicode-Sans"},
        {"VAGRounded", "Unicode-Sans"},
        {"Unicode-Serif-Bold", "Unicode-Serif-Bold"},
        {"Helvetica", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PdfUnicodeFontName(c.standard), c.unicode) << c.standard;
}

TEST(PdfUtf8, CharactersAndBrokenBytes)
{
    const struct {
        std::string bytes;
        std::vector<char32_t> characters;
    } cases[] = {
        {"a\xC5\x81\xC3\xB3", {U'a', U'Ł', U'ó'}},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", {U'€', 0x1F600}},
        // a lone continuation byte, a cut sequence, an overlong form, a surrogate
        {"\x80z\xC5", {0xFFFD, U'z', 0xFFFD}},
        {"\xE2\x82", {0xFFFD, 0xFFFD}},
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
    };
    for (const auto& c : cases) {
        std::vector<char32_t> got;
        for (std::size_t i = 0; i < c.bytes.size();)
            got.push_back(PdfUtf8Next(c.bytes, i));
        EXPECT_EQ(got, c.characters) << c.bytes;
        // Walking back gives the same characters.
        std::size_t count = 0;
        // PdfUtf8LastLength gives the length of the character that ends at end; stepping back with
        // it must find as many characters as the forward walk, broken bytes included.
        for (std::size_t end = c.bytes.size(); end > 0; end -= PdfUtf8LastLength(c.bytes, end))
            ++count;
        EXPECT_EQ(count, c.characters.size()) << c.bytes;
    }
}

TEST(PdfUnicodeCharWidth, WidthsAreTheFontFilesAdvances)
{
    for (const char32_t ch : {U'A', U'Ł', U'ř', U'Ω', U' '}) {
        EXPECT_EQ(PdfUnicodeCharWidth(TPdfUnicodeFamily::Sans, false, ch), qtWidth("DejaVuSans.ttf", ch));
        EXPECT_EQ(PdfUnicodeCharWidth(TPdfUnicodeFamily::Serif, true, ch), qtWidth("DejaVuSerif-Bold.ttf", ch));
        EXPECT_EQ(PdfUnicodeCharWidth(TPdfUnicodeFamily::Mono, false, ch), qtWidth("DejaVuSansMono.ttf", ch));
    }
    // A control character such as a carriage return has width 0.
    EXPECT_EQ(PdfUnicodeCharWidth(TPdfUnicodeFamily::Sans, false, U'\r'), 0);
}

// The file is searchable: every character comes back as typed, also one the
// font draws with the glyph of another and one it has no glyph for.
TEST_F(PdfUnicodeFontTest, TextComesBackAsTypedAndTheFontIsAnEmbeddedSubset)
{
    const QString text = QStringLiteral("Dvořák Łódź Ω Ω € 木 ä");
    m_canvas->SetFont("Unicode-Sans", 24);
    m_canvas->TextOut(100, 1500, utf8(text));
    m_canvas->SetFont("Unicode-Serif-Bold", 24);
    m_canvas->TextOut(100, 1400, utf8(QStringLiteral("Šťastný Łukasz")));
    const QString path = save("unicode.pdf");

    QString output;
    EXPECT_TRUE(rptest::QpdfCheck(path, &output)) << output.toStdString();
    const QStringList pages = rptest::PdfPageTexts(path);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(text)) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Šťastný Łukasz"))) << pages[0].toStdString();

    const auto fonts = pdftest::runTool(QStringLiteral("pdffonts"), {path});
    ASSERT_EQ(fonts.exitCode, 0);
    for (const char* name : {"DejaVuSans", "DejaVuSerif-Bold"}) {
        // Each font must be listed with a six-letter subset tag before its name, as a CID TrueType
        // font with Identity-H encoding, and with yes in the three columns that follow.
        const QRegularExpression line(
            QStringLiteral("\\n[A-Z]{6}\\+%1\\s+CID TrueType\\s+Identity-H\\s+yes\\s+yes\\s+yes ").arg(name));
        EXPECT_TRUE(fonts.output.contains(line)) << fonts.output.toStdString();
    }
}

TEST_F(PdfUnicodeFontTest, MeasuredWithTheWidthsItIsDrawnWith)
{
    m_canvas->SetFont("Unicode-Sans", 20);
    // The expected width is the sum of the two advances in thousandths, times the size 20, divided
    // by 1000.
    const float want = float(qtWidth("DejaVuSans.ttf", U'Ł') + qtWidth("DejaVuSans.ttf", U'ó')) * 20 / 1000;
    EXPECT_FLOAT_EQ(m_canvas->TextWidth(utf8(QStringLiteral("Łó"))), want);
    // Bytes of whole characters: "Ł" is two.
    EXPECT_EQ(m_canvas->MeasureText(utf8(QStringLiteral("ŁŁŁ")), float(qtWidth("DejaVuSans.ttf", U'Ł')) * 20 / 1000 * 1.5f),
              2);
    // Characters counts whole characters, not bytes: ŁóA is five bytes but three characters.
    EXPECT_EQ(m_canvas->Characters(utf8(QStringLiteral("ŁóA"))), 3u);
    // From here on, widths include spacing: for "Ł Ł", two character spacings of 3 and one word
    // spacing of 5 are added to the three advances.
    m_canvas->SetCharSpace(3);
    m_canvas->SetWordSpace(5);
    // Character spacing after every character but the last, word spacing
    // after every blank but a last one.
    EXPECT_FLOAT_EQ(m_canvas->TextWidth(utf8(QStringLiteral("Ł Ł"))),
                    float(2 * qtWidth("DejaVuSans.ttf", U'Ł') + qtWidth("DejaVuSans.ttf", U' ')) * 20 / 1000 + 2 * 3 + 5);
}

// The viewer applies no word spacing to two-byte codes: each blank carries
// its own displacement, so the drawn line is as wide as measured.
TEST_F(PdfUnicodeFontTest, WordSpacingIsWrittenAfterEachBlank)
{
    m_canvas->SetFont("Unicode-Sans", 20);
    auto* const font = dynamic_cast<TPdfUnicodeFont*>(m_doc.GetFont("Unicode-Sans"));
    ASSERT_NE(font, nullptr);
    // Code gives the two-byte code the font writes for a character; the expected hex strings are
    // built from it.
    const std::uint16_t l = font->Code(U'Ł');
    const std::uint16_t blank = font->Code(U' ');
    const auto hex = [](std::uint16_t code) { return QString::asprintf("%04X", code).toStdString(); };
    // Only the bytes this test adds to the content stream are compared.
    const std::size_t before = m_canvas->Contents()->Stream().Size();
    // The written values are half the canvas values (word space 4 gives 2 Tw, position 10 20 gives
    // 5 10 Td). Each blank but the last is followed by a TJ adjustment of -200, and the trailing
    // blank gets none.
    m_canvas->SetWordSpace(4);
    m_canvas->TextOut(10, 20, utf8(QStringLiteral("Ł Ł ")));
    EXPECT_EQ(m_canvas->Contents()->Stream().Data().substr(before),
              "2 Tw\nBT\n5 10 Td\n[<" + hex(l) + hex(blank) + "> -200 <" + hex(l) + hex(blank) + ">] TJ\nET\n");
}

TEST_F(PdfUnicodeFontTest, ItalicsAreTheUprightFaceSlanted)
{
    m_canvas->SetFont("Unicode-Mono-Italic", 20);
    const std::size_t before = m_canvas->Contents()->Stream().Size();
    m_canvas->TextOut(10, 20, "x");
    // The text matrix carries a horizontal shear for the slant, and the upright Mono font then
    // measures x with the file's own advance.
    EXPECT_EQ(m_canvas->Contents()->Stream().Data().substr(before).substr(0, 21), "BT\n1 0 0.21 1 5 10 Tm");
    m_canvas->SetFont("Unicode-Mono", 20);
    EXPECT_EQ(m_canvas->TextWidth("x"), float(qtWidth("DejaVuSansMono.ttf", U'x')) * 20 / 1000);
}

TEST_F(PdfUnicodeFontTest, TheSameDocumentWrittenTwiceIsTheSame)
{
    m_canvas->SetFont("Unicode-Sans", 20);
    m_canvas->TextOut(10, 20, utf8(QStringLiteral("Łódź")));
    TPdfMemoryStream first;
    TPdfMemoryStream second;
    // Saving twice must give the same bytes, so a save leaves nothing behind that changes the next
    // one.
    m_doc.SaveToStream(first);
    m_doc.SaveToStream(second);
    EXPECT_EQ(first.Data(), second.Data());
}

TEST(PdfUnicodeFontMissing, SaysWhichFontAndPackageAreMissing)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const QByteArray old = qgetenv("XDG_DATA_DIRS");
    // Pointing the data directories at an empty folder hides the font files from QStandardPaths.
    qputenv("XDG_DATA_DIRS", empty.path().toUtf8());
    TPdfDoc doc;
    doc.NewDoc();
    doc.AddPage();
    try {
        doc.GetCanvas()->SetFont("Unicode-Serif", 20);
        ADD_FAILURE() << "no error";
    } catch (const EPdfException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Die Schrift \"DejaVuSerif.ttf\" für Zeichen außerhalb von Windows-1252 fehlt "
                  "(Debian-Paket fonts-dejavu-core).");
    }
    // A width lookup for a family fails the same way while the files are hidden.
    EXPECT_THROW(PdfUnicodeCharWidth(TPdfUnicodeFamily::Mono, true, U'Ł'), EPdfException);
    if (old.isNull())
        qunsetenv("XDG_DATA_DIRS");
    else
        qputenv("XDG_DATA_DIRS", old);
    // With the directories restored the width is found again, so the earlier failure was not kept.
    EXPECT_EQ(PdfUnicodeCharWidth(TPdfUnicodeFamily::Mono, true, U'Ł'), qtWidth("DejaVuSansMono-Bold.ttf", U'Ł'));
}
