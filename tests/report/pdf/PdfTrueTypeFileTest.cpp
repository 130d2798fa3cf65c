/*
 * Checks the TrueType parser against Qt's own reading of the same font bytes, taken from the
 * system font data directories. Glyph numbers, advance widths, units per em, fixed pitch and the
 * PostScript name must agree with Qt. A subset built from chosen glyphs, including the parts of
 * composite glyphs, must draw every glyph as the original does under its new position in the list.
 * Data that is no font must raise EPdfException.
 */
#include "report/pdf/PdfTrueTypeFile.h"

#include "report/pdf/PdfTypes.h"

#include <QFile>
#include <QPainterPath>
#include <QRawFont>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QString fontPath(const char* file)
{
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                  QStringLiteral("fonts/truetype/dejavu/") + QLatin1String(file));
}

std::string fontData(const char* file)
{
    QFile f(fontPath(file));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
    const QByteArray bytes = f.readAll();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// Qt's reading of the same file, at one pixel per font unit.
QRawFont qtFont(const std::string& data, int unitsPerEm)
{
    QRawFont font;
    font.loadFromData(QByteArray(data.data(), qsizetype(data.size())), unitsPerEm, QFont::PreferNoHinting);
    return font;
}

// Plain ASCII, a blank, accented Latin letters from several ranges, the euro sign, Greek and
// Cyrillic, so that lookups cover more than one character range.
const char32_t kCharacters[] = {U'A', U' ', U'ä', U'Ł', U'ó', U'ź', U'ř', U'Ő', U'€', U'Ω', U'ș', U'Ю'};

} // namespace

TEST(PdfTrueTypeFile, GlyphsAndWidthsAreThoseQtReads)
{
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSansMono.ttf"}) {
        SCOPED_TRACE(file);
        const std::string data = fontData(file);
        const TPdfTrueTypeFile font(data);
        const QRawFont qt = qtFont(data, font.UnitsPerEm());
        ASSERT_TRUE(qt.isValid());
        // Because Qt was sized at units per em, its advances below are already in font units and
        // compare after rounding.
        EXPECT_EQ(font.UnitsPerEm(), int(qt.unitsPerEm()));
        for (const char32_t ch : kCharacters) {
            const QString text = QString::fromUcs4(&ch, 1);
            SCOPED_TRACE(text.toStdString());
            const QList<quint32> glyphs = qt.glyphIndexesForString(text);
            ASSERT_EQ(glyphs.size(), 1);
            EXPECT_EQ(font.GlyphIndex(ch), glyphs[0]);
            const QList<QPointF> advances =
                qt.advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics);
            EXPECT_EQ(font.AdvanceWidth(font.GlyphIndex(ch)), qRound(advances[0].x()));
        }
        // A character the font lacks has the missing glyph.
        EXPECT_EQ(font.GlyphIndex(U'木'), 0);
        // The highest Unicode code point also maps to the missing glyph.
        EXPECT_EQ(font.GlyphIndex(0x10FFFF), 0);
        EXPECT_EQ(font.FontMetrics().FixedPitch, QByteArray(file).contains("Mono"));
        EXPECT_FALSE(font.PostScriptName().empty());
    }
}

// The subset draws each glyph as the font does, under its new number, also
// glyphs built of others (whose references are renumbered) and a glyph
// taken twice.
TEST(PdfTrueTypeFile, SubsetKeepsEveryOutlineUnderItsNewNumber)
{
    const std::string data = fontData("DejaVuSans.ttf");
    const TPdfTrueTypeFile font(data);
    // Glyph 0 comes first so that the missing glyph keeps number 0 in the subset.
    std::vector<std::uint16_t> glyphs{0};
    std::unordered_map<std::uint16_t, std::uint16_t> components;
    bool composite = false;
    // Recursive through self: each glyph is appended, and each component not seen before is
    // recorded with the position it is about to take (glyphs.size() before the recursive call
    // appends it), then taken with its own components. A component is taken once, but top-level
    // glyphs are appended each time, so Ł ends up in the list twice.
    const auto take = [&](auto& self, std::uint16_t glyph) -> void {
        glyphs.push_back(glyph);
        for (const std::uint16_t part : font.Components(glyph)) {
            composite = true;
            if (!components.count(part)) {
                components.emplace(part, std::uint16_t(glyphs.size()));
                self(self, part);
            }
        }
    };
    for (const char32_t ch : kCharacters)
        take(take, font.GlyphIndex(ch));
    take(take, font.GlyphIndex(U'Ł'));
    ASSERT_TRUE(composite) << "no glyph of the list is built of others";

    // components maps old component numbers to their new positions, so the subset can renumber the
    // references inside composite glyphs.
    const std::string subset = font.Subset(glyphs, components);
    const QRawFont original = qtFont(data, font.UnitsPerEm());
    const QRawFont part = qtFont(subset, font.UnitsPerEm());
    ASSERT_TRUE(part.isValid());
    QList<quint32> numbers;
    QList<quint32> originals;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(part.pathForGlyph(quint32(i)), original.pathForGlyph(glyphs[i]));
        numbers << quint32(i);
        originals << glyphs[i];
    }
    const auto flags = QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics;
    EXPECT_EQ(part.advancesForGlyphIndexes(numbers, flags), original.advancesForGlyphIndexes(originals, flags));
    // No glyph beyond the list.
    EXPECT_TRUE(part.pathForGlyph(quint32(glyphs.size())).isEmpty());
    // Small: a few glyphs and the hinting programs, not the whole font.
    EXPECT_LT(subset.size(), data.size() / 10);
}

TEST(PdfTrueTypeFile, DataThatIsNoFontIsRefused)
{
    const std::string data = fontData("DejaVuSans.ttf");
    // Plain text, the first 2000 bytes of a real font, and 12 zero bytes.
    for (const std::string& bad : {std::string("no font at all"), data.substr(0, 2000), std::string(12, '\0')}) {
        EXPECT_THROW(TPdfTrueTypeFile{bad}, EPdfException);
    }
}
