#pragma once

// Texts the standard fonts cannot show (characters outside Windows-1252) are
// drawn with an embedded subset of a Unicode TrueType font from Debian's
// fonts-dejavu-core: a Type0 font over a CIDFontType2 with Identity-H codes,
// the widths of the glyphs and a ToUnicode map, so that the text can be
// searched and copied. The texts of these fonts are UTF-8; each character
// is one glyph, measured as drawn.

#include "report/pdf/PdfFonts.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TPdfTrueTypeFile;

enum class TPdfUnicodeFamily { Sans, Serif, Mono };

// Slant of the italic styles, which the package has no faces for (about 12
// degrees).
inline constexpr double kPdfUnicodeSlant = 0.21;

// The Unicode font standing in for a font of the registry ("Arial-Bold"
// gives "Unicode-Sans-Bold"); a Unicode font's name gives itself; "" for a
// name of neither.
std::string PdfUnicodeFontName(const std::string& fontName);
// Creates the Unicode font of that name; empty for any other name.
TPdfFontFactory PdfUnicodeFontClass(const std::string& name);
// Width of a character in thousandths of the size as the Unicode font of
// the family draws it (italics are the upright face slanted).
int PdfUnicodeCharWidth(TPdfUnicodeFamily family, bool bold, char32_t ch);
// The character of UTF-8 text at i, i moved past it; a byte that starts no
// character reads as U+FFFD and counts alone.
char32_t PdfUtf8Next(std::string_view text, std::size_t& i);
// Bytes of the character that ends at end (end > 0).
std::size_t PdfUtf8LastLength(std::string_view text, std::size_t end);

class TPdfUnicodeFont final : public TPdfFont {
public:
    TPdfUnicodeFont(TPdfObjectMgr* objectMgr, const std::string& name, TPdfUnicodeFamily family, bool bold,
                    bool slanted);
    ~TPdfUnicodeFont() override;

    // In thousandths of the size; control characters measure 0.
    int UnicodeWidth(char32_t ch) const;
    // The code (glyph number of the subset) of a character; taken into the
    // subset on first use.
    std::uint16_t Code(char32_t ch);
    // Drawn slanted: the family has no italic face in the package.
    bool Slanted() const { return m_slanted; }
    // Writes the subset, its widths and the ToUnicode map.
    void PrepareSave() override;

private:
    void AddGlyph(std::uint16_t glyph, char32_t ch);

    const TPdfTrueTypeFile& m_file;
    bool m_slanted;
    TPdfDictionary* m_descendant = nullptr;
    TPdfDictionary* m_descriptor = nullptr;
    TPdfStream* m_fontFile = nullptr;
    TPdfStream* m_toUnicode = nullptr;
    // Glyphs of the subset by code: the font's glyph and the character it
    // stands for (0 for glyph 0 and for the parts of composite glyphs).
    std::vector<std::uint16_t> m_glyphs;
    std::vector<char32_t> m_characters;
    std::unordered_map<char32_t, std::uint16_t> m_codes;
    std::unordered_map<std::uint16_t, std::uint16_t> m_components;
};
