#pragma once

// TrueType font files: the metrics and character map a text is measured
// with, and subsets of the glyphs a document draws, for embedding.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TPdfTrueTypeFile {
public:
    // Checks the tables; a file that is no usable TrueType font raises
    // EPdfException naming the table.
    explicit TPdfTrueTypeFile(std::string data);

    // 0 (the missing glyph) when the font has no glyph for the character.
    std::uint16_t GlyphIndex(char32_t ch) const;
    // In font units.
    std::uint16_t AdvanceWidth(std::uint16_t glyph) const;
    int UnitsPerEm() const { return m_unitsPerEm; }
    int GlyphCount() const { return m_glyphCount; }
    // The glyphs a composite glyph is built of; empty for a simple glyph.
    std::vector<std::uint16_t> Components(std::uint16_t glyph) const;

    // Font-wide metrics in font units, for the font descriptor.
    struct Metrics {
        int XMin = 0;
        int YMin = 0;
        int XMax = 0;
        int YMax = 0;
        int Ascent = 0;
        int Descent = 0;
        int CapHeight = 0;
        bool FixedPitch = false;
    };
    const Metrics& FontMetrics() const { return m_metrics; }
    // The PostScript name of the name table ("DejaVuSans-Bold").
    const std::string& PostScriptName() const { return m_postScriptName; }

    // A font file holding the glyphs in the order given: the glyph at
    // position i gets the number i (a glyph may stand at several positions).
    // References of composite glyphs are renumbered through components,
    // which must name every glyph they use.
    std::string Subset(const std::vector<std::uint16_t>& glyphs,
                       const std::unordered_map<std::uint16_t, std::uint16_t>& components) const;

private:
    struct Table {
        std::uint32_t Offset = 0;
        std::uint32_t Length = 0;
    };
    const Table* FindTable(std::string_view tag) const;
    const Table& NeedTable(std::string_view tag) const;
    std::string_view TableData(const Table& table) const;
    // Offset and length of a glyph's outline inside the glyf table.
    std::pair<std::uint32_t, std::uint32_t> GlyphRange(std::uint16_t glyph) const;
    void ReadCharacterMap();

    std::string m_data;
    std::unordered_map<std::string, Table> m_tables;
    int m_unitsPerEm = 1000;
    int m_glyphCount = 0;
    int m_horizontalMetrics = 0;
    bool m_longOffsets = false;
    Metrics m_metrics;
    std::string m_postScriptName;
    // Glyphs of the Basic Multilingual Plane by code point; the rest in
    // ranges (first, last, first glyph) sorted by first.
    std::vector<std::uint16_t> m_bmp;
    struct Range {
        char32_t First;
        char32_t Last;
        std::uint32_t Glyph;
    };
    std::vector<Range> m_ranges;
};
