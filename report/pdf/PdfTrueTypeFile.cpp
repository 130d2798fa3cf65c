/*
 * Reads a TrueType font from its bytes and writes subsets of it. The constructor walks the table
 * directory into a tag-to-table map. It then checks and reads head, hhea, maxp, hmtx, loca and
 * glyf, takes optional metrics from post and OS/2, and takes the PostScript name from name. Last,
 * it builds the character map; every later query reads the kept bytes through those table records.
 * Subset copies the chosen outlines with renumbered component references, rewrites the count
 * fields of hhea and maxp, and assembles a new file with its directory and checksums. All reads
 * are big-endian and bounds-checked, raising EPdfException on short data.
 */
#include "report/pdf/PdfTrueTypeFile.h"

#include "report/pdf/PdfTypes.h"

#include <algorithm>
#include <map>

namespace {

// Every parse failure ends here, so all of them share one exception type and the "TrueType --"
// prefix.
[[noreturn]] void broken(std::string_view what)
{
    throw EPdfException("TrueType --" + std::string(what));
}

std::uint32_t u32(std::string_view data, std::size_t at)
{
    // The bound check turns any read past the end of the data into an exception instead of an
    // out-of-range access.
    if (at + 4 > data.size())
        broken("table too short");
    // Each byte passes through unsigned char first, so bytes above 0x7F do not sign-extend into
    // the upper bits.
    const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

std::uint16_t u16(std::string_view data, std::size_t at)
{
    if (at + 2 > data.size())
        broken("table too short");
    return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) << 8 |
                                      static_cast<unsigned char>(data[at + 1]));
}

std::int16_t i16(std::string_view data, std::size_t at)
{
    // Reinterprets the big-endian word as two's complement: 0xFFFE reads as -2.
    return static_cast<std::int16_t>(u16(data, at));
}

void put16(std::string& out, std::size_t at, std::uint16_t value)
{
    // Writes over existing bytes, so the string must already be long enough.
    out[at] = static_cast<char>(value >> 8);
    out[at + 1] = static_cast<char>(value & 0xFF);
}

void put32(std::string& out, std::size_t at, std::uint32_t value)
{
    put16(out, at, static_cast<std::uint16_t>(value >> 16));
    put16(out, at + 2, static_cast<std::uint16_t>(value & 0xFFFF));
}

void append16(std::string& out, std::uint16_t value)
{
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xFF);
}

void append32(std::string& out, std::uint32_t value)
{
    append16(out, static_cast<std::uint16_t>(value >> 16));
    append16(out, static_cast<std::uint16_t>(value & 0xFFFF));
}

// Sums big-endian 32-bit words modulo 2^32, padding a short last word with zeros: the bytes 01 02
// 03 give 0x01020300.
std::uint32_t checksum(std::string_view data)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < data.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = word << 8 | (i + k < data.size() ? static_cast<unsigned char>(data[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

// Flags of a composite glyph's component record.
constexpr std::uint16_t kArgsAreWords = 0x0001;
constexpr std::uint16_t kHaveScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kHaveXYScale = 0x0040;
constexpr std::uint16_t kHaveTwoByTwo = 0x0080;

// Calls visit(offset of the glyph index) for each component of a composite
// glyph; nothing for a simple one.
template <class Visit>
void forEachComponent(std::string_view glyph, Visit visit)
{
    // A negative contour count marks a composite glyph; a 10-byte header (contour count and
    // bounding box) precedes the first component record.
    if (glyph.size() < 10 || i16(glyph, 0) >= 0)
        return;
    std::size_t at = 10;
    for (;;) {
        const std::uint16_t flags = u16(glyph, at);
        // The glyph index follows the 2-byte flags.
        visit(at + 2);
        // Flags and index take 4 bytes, then come two arguments of 2 bytes each when they are
        // words, or 1 byte each otherwise.
        at += 4 + ((flags & kArgsAreWords) ? 4 : 2);
        // One scale, two scales or a 2 by 2 matrix, each value 2 bytes; only the first of these
        // flags found set counts.
        if (flags & kHaveScale)
            at += 2;
        else if (flags & kHaveXYScale)
            at += 4;
        else if (flags & kHaveTwoByTwo)
            at += 8;
        // The last record clears this flag; a record chain that never does runs until a read fails
        // the bound check and throws.
        if (!(flags & kMoreComponents))
            return;
    }
}

} // namespace

TPdfTrueTypeFile::TPdfTrueTypeFile(std::string data) : m_data(std::move(data))
{
    const std::string_view all = m_data;
    // Only the two versions that mark glyf outlines are accepted; any other, CFF-based fonts among
    // them, is refused.
    const std::uint32_t version = u32(all, 0);
    if (version != 0x00010000 && version != 0x74727565) // 'true'
        broken("no TrueType outlines");
    const std::uint16_t count = u16(all, 4);
    for (std::uint16_t i = 0; i < count; ++i) {
        // Directory records follow the 12-byte header, 16 bytes each: tag, checksum, offset,
        // length.
        const std::size_t record = 12 + std::size_t(i) * 16;
        Table table{u32(all, record + 8), u32(all, record + 12)};
        // Summed in 64 bits so a huge offset plus length cannot wrap around and pass; after this
        // check TableData never reaches past the file.
        if (std::uint64_t(table.Offset) + table.Length > all.size())
            broken("table beyond the end of the file");
        // A tag listed twice keeps the later record.
        m_tables[std::string(all.substr(record, 4))] = table;
    }
    const std::string_view head = TableData(NeedTable("head"));
    m_unitsPerEm = u16(head, 18);
    // Fewer than 16 units per em is taken as a broken head table.
    if (m_unitsPerEm < 16)
        broken("head");
    m_metrics.XMin = i16(head, 36);
    m_metrics.YMin = i16(head, 38);
    m_metrics.XMax = i16(head, 40);
    m_metrics.YMax = i16(head, 42);
    // indexToLocFormat: nonzero means loca holds 32-bit offsets, zero means 16-bit offsets stored
    // halved.
    m_longOffsets = i16(head, 50) != 0;
    const std::string_view hhea = TableData(NeedTable("hhea"));
    m_metrics.Ascent = i16(hhea, 4);
    m_metrics.Descent = i16(hhea, 6);
    // Ascent stands in for the cap height until an OS/2 table of version 2 or later supplies one.
    m_metrics.CapHeight = m_metrics.Ascent;
    m_horizontalMetrics = u16(hhea, 34);
    m_glyphCount = u16(TableData(NeedTable("maxp")), 4);
    // At least one full metric is needed, since glyphs past the last full metric reuse its
    // advance.
    if (m_horizontalMetrics < 1 || m_horizontalMetrics > m_glyphCount)
        broken("hhea");
    const Table& hmtx = NeedTable("hmtx");
    // Full metrics of 4 bytes, plus 2-byte side bearings for the rest: 100 glyphs with 90 metrics
    // need 360 + 20 = 380 bytes.
    if (hmtx.Length < std::uint32_t(m_horizontalMetrics) * 4 + std::uint32_t(m_glyphCount - m_horizontalMetrics) * 2)
        broken("hmtx");
    const Table& loca = NeedTable("loca");
    // One offset more than there are glyphs, because each glyph ends where the next begins: 100
    // glyphs with short offsets need 202 bytes.
    if (loca.Length < std::uint32_t(m_glyphCount + 1) * (m_longOffsets ? 4 : 2))
        broken("loca");
    NeedTable("glyf");
    if (const Table* const post = FindTable("post"); post && post->Length >= 16)
        m_metrics.FixedPitch = u32(TableData(*post), 12) != 0;
    // sCapHeight sits at offset 88 and is present from version 2 on, hence the 90-byte minimum.
    if (const Table* const os2 = FindTable("OS/2"); os2 && os2->Length >= 90) {
        const std::string_view data = TableData(*os2);
        if (u16(data, 0) >= 2)
            m_metrics.CapHeight = i16(data, 88);
    }
    if (const Table* const name = FindTable("name")) {
        const std::string_view data = TableData(*name);
        const std::uint16_t names = u16(data, 2);
        const std::uint16_t strings = u16(data, 4);
        // The loop stops at the first PostScript name (name ID 6) on platform 1 or 3 that leaves
        // any character after filtering.
        for (std::uint16_t i = 0; i < names && m_postScriptName.empty(); ++i) {
            const std::size_t record = 6 + std::size_t(i) * 12;
            const std::uint16_t platform = u16(data, record);
            if (u16(data, record + 6) != 6 || (platform != 1 && platform != 3))
                continue;
            const std::size_t length = u16(data, record + 8);
            // A record's string offset counts from the string storage, whose start the table
            // header gives.
            const std::size_t at = std::size_t(strings) + u16(data, record + 10);
            if (at + length > data.size())
                broken("name");
            // Platform 3 holds UTF-16; a PostScript name is ASCII.
            const std::size_t step = platform == 3 ? 2 : 1;
            // With a step of 2 the loop starts at 1, taking the second byte of each big-endian
            // two-byte unit.
            for (std::size_t k = step - 1; k < length; k += step) {
                const char c = data[at + k];
                // Drops spaces, control bytes, bytes above 0x7E and the PDF delimiter characters.
                if (c > ' ' && c < 0x7F && c != '/' && c != '[' && c != ']' && c != '(' && c != ')' && c != '<' &&
                    c != '>' && c != '{' && c != '}' && c != '%')
                    m_postScriptName += c;
            }
        }
    }
    if (m_postScriptName.empty())
        m_postScriptName = "TrueType";
    // Runs last because it needs m_glyphCount, read above, to reject glyph numbers beyond the
    // font.
    ReadCharacterMap();
}

const TPdfTrueTypeFile::Table* TPdfTrueTypeFile::FindTable(std::string_view tag) const
{
    const auto it = m_tables.find(std::string(tag));
    return it == m_tables.end() ? nullptr : &it->second;
}

const TPdfTrueTypeFile::Table& TPdfTrueTypeFile::NeedTable(std::string_view tag) const
{
    const Table* const table = FindTable(tag);
    if (!table)
        broken("no table " + std::string(tag));
    return *table;
}

std::string_view TPdfTrueTypeFile::TableData(const Table& table) const
{
    return std::string_view(m_data).substr(table.Offset, table.Length);
}

void TPdfTrueTypeFile::ReadCharacterMap()
{
    const std::string_view cmap = TableData(NeedTable("cmap"));
    const std::uint16_t count = u16(cmap, 2);
    // Preferred: a full Unicode map (format 12), else the BMP map (format 4).
    std::size_t best = 0;
    int bestRank = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        // Encoding records of 8 bytes follow the 4-byte header: platform, encoding, and offset of
        // the subtable.
        const std::size_t record = 4 + std::size_t(i) * 8;
        const std::uint16_t platform = u16(cmap, record);
        const std::uint16_t encoding = u16(cmap, record + 2);
        const std::uint32_t offset = u32(cmap, record + 4);
        if (offset + 2 > cmap.size())
            broken("cmap");
        const std::uint16_t format = u16(cmap, offset);
        // Platform 0, or the Windows platform with encoding 1 or 10.
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        const int rank = !unicode ? 0 : format == 12 ? 2 : format == 4 ? 1 : 0;
        // Strictly greater, so among subtables of equal rank the first one listed wins.
        if (rank > bestRank) {
            bestRank = rank;
            best = offset;
        }
    }
    if (bestRank == 0)
        broken("no Unicode character map");
    // Every BMP code point starts at glyph 0, so unmapped characters give the missing glyph.
    m_bmp.assign(0x10000, 0);
    // Maps a glyph number past the font to 0.
    const auto glyph = [this](std::uint32_t g) { return g < std::uint32_t(m_glyphCount) ? g : 0u; };
    if (bestRank == 2) {
        // Format 12: the group count is at offset 12, and groups start at offset 16, each holding
        // first code, last code and first glyph.
        const std::uint32_t groups = u32(cmap, best + 12);
        if (std::uint64_t(best) + 16 + std::uint64_t(groups) * 12 > cmap.size())
            broken("cmap");
        for (std::uint32_t i = 0; i < groups; ++i) {
            const std::size_t at = best + 16 + std::size_t(i) * 12;
            const char32_t first = u32(cmap, at);
            const char32_t last = u32(cmap, at + 4);
            const std::uint32_t start = u32(cmap, at + 8);
            // Groups whose last code is below their first, or that run past the Unicode range, are
            // skipped.
            if (last < first || last > 0x10FFFF)
                continue;
            for (char32_t c = first; c <= last && c < 0x10000; ++c)
                m_bmp[c] = static_cast<std::uint16_t>(glyph(start + (c - first)));
            if (last >= 0x10000)
                m_ranges.push_back({std::max<char32_t>(first, 0x10000), last, start + (std::max<char32_t>(first, 0x10000) - first)});
        }
        // GlyphIndex binary-searches the ranges by first code, which needs this order.
        std::sort(m_ranges.begin(), m_ranges.end(), [](const Range& a, const Range& b) { return a.First < b.First; });
        return;
    }
    // Format 4: segCountX2 at offset 6, then end codes from 14, a 2-byte pad, start codes, deltas
    // and range offsets, each one word per segment.
    const std::size_t segments = u16(cmap, best + 6) / 2;
    const std::size_t ends = best + 14;
    const std::size_t starts = ends + segments * 2 + 2;
    const std::size_t deltas = starts + segments * 2;
    const std::size_t rangeOffsets = deltas + segments * 2;
    for (std::size_t s = 0; s < segments; ++s) {
        const std::uint16_t end = u16(cmap, ends + s * 2);
        const std::uint16_t start = u16(cmap, starts + s * 2);
        const std::uint16_t delta = u16(cmap, deltas + s * 2);
        const std::uint16_t rangeOffset = u16(cmap, rangeOffsets + s * 2);
        // 0xFFFF stays at glyph 0; it is the end marker of the last segment.
        for (std::uint32_t c = start; c <= end && c < 0xFFFF; ++c) {
            std::uint32_t g = 0;
            if (rangeOffset == 0) {
                // The delta addition wraps modulo 65536: 0x41 with delta 0xFFE3 gives 0x24.
                g = (c + delta) & 0xFFFF;
            } else {
                // The range offset counts in bytes from this segment's own range-offset word into
                // the glyph array that follows the arrays.
                g = u16(cmap, rangeOffsets + s * 2 + rangeOffset + (c - start) * 2);
                // Glyph 0 read from the array stays 0; only other entries get the delta.
                if (g != 0)
                    g = (g + delta) & 0xFFFF;
            }
            m_bmp[c] = static_cast<std::uint16_t>(glyph(g));
        }
    }
}

std::uint16_t TPdfTrueTypeFile::GlyphIndex(char32_t ch) const
{
    if (ch < 0x10000)
        return m_bmp[ch];
    // upper_bound finds the first range starting after ch; the one before it is the last range
    // starting at or below ch.
    const auto it = std::upper_bound(m_ranges.begin(), m_ranges.end(), ch,
                                     [](char32_t c, const Range& r) { return c < r.First; });
    if (it == m_ranges.begin())
        return 0;
    const Range& r = *std::prev(it);
    if (ch > r.Last)
        return 0;
    // The range's first glyph plus the distance from its first code; a number past the font gives
    // 0.
    const std::uint32_t g = r.Glyph + (ch - r.First);
    return g < std::uint32_t(m_glyphCount) ? static_cast<std::uint16_t>(g) : 0;
}

std::uint16_t TPdfTrueTypeFile::AdvanceWidth(std::uint16_t glyph) const
{
    // Glyphs past the last full metric share its advance.
    const int entry = std::min<int>(glyph, m_horizontalMetrics - 1);
    // The constructor already checked that hmtx exists and is long enough.
    return u16(TableData(*FindTable("hmtx")), std::size_t(entry) * 4);
}

std::pair<std::uint32_t, std::uint32_t> TPdfTrueTypeFile::GlyphRange(std::uint16_t glyph) const
{
    if (glyph >= m_glyphCount)
        return {0, 0};
    const std::string_view loca = TableData(*FindTable("loca"));
    // Short offsets are stored halved, so they are doubled here.
    const std::uint32_t start = m_longOffsets ? u32(loca, std::size_t(glyph) * 4) : u16(loca, std::size_t(glyph) * 2) * 2u;
    const std::uint32_t end =
        m_longOffsets ? u32(loca, std::size_t(glyph + 1) * 4) : u16(loca, std::size_t(glyph + 1) * 2) * 2u;
    // An outline must lie inside glyf and not end before it starts; start equal to end is a glyph
    // without an outline.
    if (end < start || end > FindTable("glyf")->Length)
        broken("loca");
    return {start, end - start};
}

std::vector<std::uint16_t> TPdfTrueTypeFile::Components(std::uint16_t glyph) const
{
    const auto [start, length] = GlyphRange(glyph);
    const std::string_view outline = TableData(*FindTable("glyf")).substr(start, length);
    std::vector<std::uint16_t> components;
    // Collects each component's glyph index; a simple or empty glyph adds none.
    forEachComponent(outline, [&](std::size_t at) { components.push_back(u16(outline, at)); });
    return components;
}

std::string TPdfTrueTypeFile::Subset(const std::vector<std::uint16_t>& glyphs,
                                     const std::unordered_map<std::uint16_t, std::uint16_t>& components) const
{
    // The new font has exactly one glyph per position, duplicates included.
    const auto count = static_cast<std::uint16_t>(glyphs.size());
    const std::string_view glyf = TableData(*FindTable("glyf"));
    const std::string_view hmtx = TableData(*FindTable("hmtx"));
    std::map<std::string, std::string> tables; // sorted by tag, as the directory wants

    std::string& outlines = tables["glyf"];
    std::string& offsets = tables["loca"];
    std::string& metrics = tables["hmtx"];
    for (const std::uint16_t old : glyphs) {
        // Each glyph's loca entry is the current length of the new glyf table, written as a 32-bit
        // offset.
        append32(offsets, static_cast<std::uint32_t>(outlines.size()));
        const auto [start, length] = GlyphRange(old);
        std::string outline(glyf.substr(start, length));
        // Component references are rewritten in the copy, old number to new number through
        // components.
        forEachComponent(outline, [&](std::size_t at) {
            const auto it = components.find(u16(outline, at));
            if (it == components.end())
                broken("component not in the subset");
            put16(outline, at, it->second);
        });
        outlines += outline;
        // Pads each outline to 4 bytes so every offset stays aligned.
        outlines.resize((outlines.size() + 3) & ~std::size_t(3), '\0');
        // Every glyph gets a full advance and side-bearing pair.
        append16(metrics, AdvanceWidth(old));
        // The side bearing follows the advance in a full metric, or sits in the trailing
        // side-bearing array for glyphs past the last full metric.
        const std::size_t lsb = old < m_horizontalMetrics
                                    ? std::size_t(old) * 4 + 2
                                    : std::size_t(m_horizontalMetrics) * 4 + std::size_t(old - m_horizontalMetrics) * 2;
        append16(metrics, u16(hmtx, lsb));
    }
    // The closing offset marks the end of the last glyph.
    append32(offsets, static_cast<std::uint32_t>(outlines.size()));

    std::string head(TableData(*FindTable("head")));
    put32(head, 8, 0); // checkSumAdjustment, set below
    put16(head, 50, 1); // long offsets
    tables["head"] = head;
    std::string hhea(TableData(*FindTable("hhea")));
    // numberOfHMetrics equals the glyph count, since hmtx above holds a full pair for every glyph.
    put16(hhea, 34, count);
    tables["hhea"] = hhea;
    std::string maxp(TableData(*FindTable("maxp")));
    // numGlyphs in maxp becomes the subset's count.
    put16(maxp, 4, count);
    tables["maxp"] = maxp;
    // The hinting programs the glyphs' instructions call.
    for (const char* tag : {"cvt ", "fpgm", "prep"}) {
        if (const Table* const table = FindTable(tag))
            tables[tag] = std::string(TableData(*table));
    }
    if (const Table* const post = FindTable("post"); post && post->Length >= 32) {
        // Only the 32-byte header is kept; version 3 says the table lists no glyph names.
        std::string header(TableData(*post).substr(0, 32));
        put32(header, 0, 0x00030000); // no glyph names
        tables["post"] = header;
    }

    const auto tableCount = static_cast<std::uint16_t>(tables.size());
    std::uint16_t power = 1;
    std::uint16_t selector = 0;
    // Largest power of two not above the table count: with 10 tables the power is 8 and the
    // selector 3.
    while (power * 2 <= tableCount) {
        power = static_cast<std::uint16_t>(power * 2);
        ++selector;
    }
    std::string file;
    append32(file, 0x00010000);
    append16(file, tableCount);
    // searchRange, entrySelector and rangeShift: with 10 tables these are 128, 3 and 160 - 128 =
    // 32.
    append16(file, static_cast<std::uint16_t>(power * 16));
    append16(file, selector);
    append16(file, static_cast<std::uint16_t>(tableCount * 16 - power * 16));
    // Table data starts after the 12-byte header and one 16-byte record per table.
    std::size_t offset = 12 + std::size_t(tableCount) * 16;
    for (const auto& [tag, data] : tables) {
        file += tag;
        // Checksum of the unpadded data; zero padding would add nothing to it.
        append32(file, checksum(data));
        append32(file, static_cast<std::uint32_t>(offset));
        append32(file, static_cast<std::uint32_t>(data.size()));
        // Offsets advance by padded sizes, matching the padding written in the second pass.
        offset += (data.size() + 3) & ~std::size_t(3);
    }
    std::size_t headAt = 0;
    // Written in the same map order as the directory, so the data lands at the offsets recorded
    // above.
    for (const auto& [tag, data] : tables) {
        if (tag == "head")
            headAt = file.size();
        file += data;
        file.resize((file.size() + 3) & ~std::size_t(3), '\0');
    }
    // checkSumAdjustment in head, zeroed earlier so the whole-file checksum is taken without it.
    put32(file, headAt + 8, 0xB1B0AFBAu - checksum(file));
    return file;
}
