/*
 * Supplies the fonts for text outside Windows-1252. Each registered Unicode font name maps to a
 * family and style, whose TrueType file is searched for under the XDG data folders, read once per
 * process and shared under a mutex. On construction a TPdfUnicodeFont builds a Type0 font with
 * Identity-H encoding, its CIDFontType2 descendant, a descriptor and two empty compressed streams,
 * all registered with the object manager. While text is written, Code gives each distinct
 * character a two-byte code: the position where its glyph, followed by any composite parts, was
 * appended. PrepareSave must run after the last Code call; it fills in the subset tag, widths,
 * font data and ToUnicode map.
 */
#include "report/pdf/PdfUnicodeFont.h"

#include "report/pdf/PdfTrueTypeFile.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <utility>

namespace {

// A font file is read whole into memory, and one larger than 64 MiB raises.
constexpr std::size_t kLargestFontFile = 64u << 20;
constexpr const char* kHex = "0123456789ABCDEF";

// Bold selects the font file and StemV, while slanted only sets the descriptor's italic flag and
// ItalicAngle; both share the file.
struct Style {
    TPdfUnicodeFamily family;
    bool bold;
    bool slanted;
};

// Registered names of the Unicode fonts.
const std::map<std::string, Style>& unicodeFonts()
{
    // A function-local static, so it is built once, on first use, even with several threads; there
    // are three families times four styles.
    static const std::map<std::string, Style> fonts = {
        {"Unicode-Sans", {TPdfUnicodeFamily::Sans, false, false}},
        {"Unicode-Sans-Bold", {TPdfUnicodeFamily::Sans, true, false}},
        {"Unicode-Sans-Italic", {TPdfUnicodeFamily::Sans, false, true}},
        {"Unicode-Sans-BoldItalic", {TPdfUnicodeFamily::Sans, true, true}},
        {"Unicode-Serif", {TPdfUnicodeFamily::Serif, false, false}},
        {"Unicode-Serif-Bold", {TPdfUnicodeFamily::Serif, true, false}},
        {"Unicode-Serif-Italic", {TPdfUnicodeFamily::Serif, false, true}},
        {"Unicode-Serif-BoldItalic", {TPdfUnicodeFamily::Serif, true, true}},
        {"Unicode-Mono", {TPdfUnicodeFamily::Mono, false, false}},
        {"Unicode-Mono-Bold", {TPdfUnicodeFamily::Mono, true, false}},
        {"Unicode-Mono-Italic", {TPdfUnicodeFamily::Mono, false, true}},
        {"Unicode-Mono-BoldItalic", {TPdfUnicodeFamily::Mono, true, true}},
    };
    return fonts;
}

// Italic never changes the file, and any family other than Serif or Mono gets the Sans files.
const char* fileName(TPdfUnicodeFamily family, bool bold)
{
    switch (family) {
    case TPdfUnicodeFamily::Serif: return bold ? "DejaVuSerif-Bold.ttf" : "DejaVuSerif.ttf";
    case TPdfUnicodeFamily::Mono: return bold ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf";
    default: return bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    }
}

// The file in the font folder of the XDG data folders, where Debian puts it.
std::string findFontFile(const std::string& dataDirs, const char* file)
{
    // Folders are tried in the order listed and empty entries are skipped; the first path that
    // opens wins, e.g. "/usr/local/share:/usr/share" tries
    // /usr/local/share/fonts/truetype/dejavu/DejaVuSans.ttf first.
    std::istringstream dirs(dataDirs);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty())
            continue;
        const std::string path = dir + "/fonts/truetype/dejavu/" + file;
        if (std::ifstream(path, std::ios::binary).good())
            return path;
    }
    return {};
}

// Map nodes are never erased, so the returned reference lasts for the process. A missing,
// unreadable, oversized or malformed file raises EPdfException naming the file or path.
const TPdfTrueTypeFile& fontFile(TPdfUnicodeFamily family, bool bold)
{
    static std::mutex mutex;
    // Files by path, read once; paths by the data folders they were found in.
    static std::map<std::string, std::unique_ptr<TPdfTrueTypeFile>> files;
    // Keying by the data-folder setting makes a changed XDG_DATA_DIRS search again, while the
    // path-keyed cache keeps a file found through two settings parsed only once.
    static std::map<std::pair<std::string, std::string>, const TPdfTrueTypeFile*> found;
    const char* const env = std::getenv("XDG_DATA_DIRS");
    // Unset or empty falls back to the default folders.
    const std::string dataDirs = env && *env ? env : "/usr/local/share:/usr/share";
    const char* const file = fileName(family, bold);
    // The lock covers search, read and parse, so threads asking at once for the same file parse it
    // once.
    const std::lock_guard<std::mutex> lock(mutex);
    const auto key = std::make_pair(dataDirs, std::string(file));
    if (const auto it = found.find(key); it != found.end())
        return *it->second;
    const std::string path = findFontFile(dataDirs, file);
    if (path.empty())
        throw EPdfException(std::string("Die Schrift \"") + file +
                            "\" für Zeichen außerhalb von Windows-1252 fehlt (Debian-Paket fonts-dejavu-core).");
    // This inserts an empty slot; if reading or parsing raises, it stays empty and the next call
    // tries again.
    std::unique_ptr<TPdfTrueTypeFile>& slot = files[path];
    if (!slot) {
        std::ifstream in(path, std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A stream that failed without reaching the end, such as one that never opened, counts as
        // unreadable.
        if (!in.good() && !in.eof())
            throw EPdfException(std::string("Die Schrift \"") + path + "\" kann nicht gelesen werden.");
        if (data.size() > kLargestFontFile)
            throw EPdfException(std::string("Die Schrift \"") + path + "\" ist zu groß.");
        // Parse errors are raised again with the path in front of their text.
        try {
            slot = std::make_unique<TPdfTrueTypeFile>(std::move(data));
        } catch (const EPdfException& e) {
            throw EPdfException(std::string("Die Schrift \"") + path + "\" ist beschädigt: " + e.what());
        }
    }
    found.emplace(key, slot.get());
    return *slot;
}

// Advance width in font units scaled to 1000 per em and rounded half away from zero: 1229 units at
// 2048 per em gives 600.1, written as 600.
int thousandths(const TPdfTrueTypeFile& file, std::uint16_t glyph)
{
    return static_cast<int>(std::lround(file.AdvanceWidth(glyph) * 1000.0 / file.UnitsPerEm()));
}

// Same scaling for metrics, negative ones included: -483 at 2048 per em gives -235.8, so -236.
int scaled(const TPdfTrueTypeFile& file, int value)
{
    return static_cast<int>(std::lround(value * 1000.0 / file.UnitsPerEm()));
}

// Four uppercase hex digits, most significant first: 0x00E9 gives "00E9".
void appendHex16(std::string& out, std::uint16_t value)
{
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHex[(value >> shift) & 0xF];
}

// UTF-16 of a character, as the ToUnicode map writes it.
void appendUtf16Hex(std::string& out, char32_t ch)
{
    // Characters above U+FFFF become a surrogate pair: U+1F600 gives v = 0xF600, high 0xD800 +
    // 0x3D and low 0xDC00 + 0x200, written "D83DDE00".
    if (ch < 0x10000) {
        appendHex16(out, static_cast<std::uint16_t>(ch));
        return;
    }
    const char32_t v = ch - 0x10000;
    appendHex16(out, static_cast<std::uint16_t>(0xD800 + (v >> 10)));
    appendHex16(out, static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
}

// C0 controls, DEL and C1 controls, which take no width.
bool isControl(char32_t ch)
{
    return ch < 0x20 || (ch >= 0x7F && ch < 0xA0);
}

} // namespace

// Decodes the character starting at i (i must be below the size) and moves i past it. A bad lead
// byte (0x80 to 0xC1, 0xF5 and up), a cut-off sequence, a bad continuation byte, an overlong form,
// a surrogate or a value above U+10FFFF gives U+FFFD and moves i by one byte, so decoding picks up
// again at the next byte.
char32_t PdfUtf8Next(std::string_view text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char first = byte(i);
    if (first < 0x80) {
        ++i;
        return first;
    }
    std::size_t extra = 0;
    char32_t ch = 0;
    char32_t least = 0;
    if (first >= 0xF0 && first <= 0xF4) {
        extra = 3;
        ch = first & 0x07;
        least = 0x10000;
    } else if (first >= 0xE0 && first <= 0xEF) {
        extra = 2;
        ch = first & 0x0F;
        least = 0x800;
    } else if (first >= 0xC2 && first <= 0xDF) {
        extra = 1;
        ch = first & 0x1F;
        least = 0x80;
    }
    // Checks that all continuation bytes exist: a lone 0xC3 as the last byte leaves 1, not more
    // than 1, so it is replaced.
    bool whole = extra > 0 && text.size() - i > extra;
    for (std::size_t k = 1; whole && k <= extra; ++k) {
        whole = (byte(i + k) & 0xC0) == 0x80;
        ch = ch << 6 | (byte(i + k) & 0x3F);
    }
    // The least value rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
    if (!whole || ch < least || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return ch;
}

// Byte length of the character ending at end (end must be above 0). It steps back over at most
// three continuation bytes, then decodes forward: for 61 C3 A9 with end 3 it stops at C3 and
// returns 2. For 61 A9 it backs up to 61, whose decoding ends at 1 rather than 2, so it returns 1.
std::size_t PdfUtf8LastLength(std::string_view text, std::size_t end)
{
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    // Only a whole character counts as one; stray bytes go one by one.
    std::size_t i = start;
    PdfUtf8Next(text, i);
    return i == end ? end - start : 1;
}

// Prefix tests choose the family and the substrings "Bold" and "Italic" anywhere choose the style,
// e.g. "Arial-BoldItalic" gives "Unicode-Sans-BoldItalic". Script and VAGRounded always get plain
// Sans, and other names an empty string.
std::string PdfUnicodeFontName(const std::string& fontName)
{
    if (unicodeFonts().count(fontName))
        return fontName;
    const auto styled = [&](const char* family) {
        const bool bold = fontName.find("Bold") != std::string::npos;
        const bool italic = fontName.find("Italic") != std::string::npos;
        return std::string("Unicode-") + family + (bold ? (italic ? "-BoldItalic" : "-Bold") : (italic ? "-Italic" : ""));
    };
    if (fontName.rfind("FixedWidth", 0) == 0)
        return styled("Mono");
    if (fontName.rfind("Arial", 0) == 0)
        return styled("Sans");
    if (fontName.rfind("Times-", 0) == 0)
        return styled("Serif");
    if (fontName == "Script" || fontName == "VAGRounded")
        return "Unicode-Sans";
    return {};
}

// The factory captures the style by value; an unregistered name gives an empty function.
TPdfFontFactory PdfUnicodeFontClass(const std::string& name)
{
    const auto it = unicodeFonts().find(name);
    if (it == unicodeFonts().end())
        return {};
    const Style style = it->second;
    return [style](TPdfObjectMgr* objectMgr, const std::string& fontName) {
        return std::unique_ptr<TPdfFont>(
            std::make_unique<TPdfUnicodeFont>(objectMgr, fontName, style.family, style.bold, style.slanted));
    };
}

// Measures a character without a font object, loading the file through the shared cache.
int PdfUnicodeCharWidth(TPdfUnicodeFamily family, bool bold, char32_t ch)
{
    if (isControl(ch))
        return 0;
    const TPdfTrueTypeFile& file = fontFile(family, bold);
    return thousandths(file, file.GlyphIndex(ch));
}

// With CIDToGIDMap Identity, the code written in text is a position in m_glyphs, which PrepareSave
// passes to Subset together with the component positions.
TPdfUnicodeFont::TPdfUnicodeFont(TPdfObjectMgr* objectMgr, const std::string& name, TPdfUnicodeFamily family,
                                 bool bold, bool slanted)
    : TPdfFont(objectMgr, name), m_file(fontFile(family, bold)), m_slanted(slanted)
{
    auto* const font = objectMgr->Add(std::make_unique<TPdfDictionary>(objectMgr));
    font->AddNameItem("Type", "Font");
    font->AddNameItem("Subtype", "Type0");
    font->AddNameItem("BaseFont", m_file.PostScriptName());
    font->AddNameItem("Encoding", "Identity-H");

    m_descendant = objectMgr->Add(std::make_unique<TPdfDictionary>(objectMgr));
    m_descendant->AddNameItem("Type", "Font");
    m_descendant->AddNameItem("Subtype", "CIDFontType2");
    m_descendant->AddNameItem("BaseFont", m_file.PostScriptName());
    auto* const system = m_descendant->AddItem("CIDSystemInfo", std::make_unique<TPdfDictionary>(objectMgr));
    system->AddItem("Registry", std::make_unique<TPdfText>("Adobe"));
    system->AddItem("Ordering", std::make_unique<TPdfText>("Identity"));
    system->AddItem("Supplement", std::make_unique<TPdfNumber>(0));
    m_descendant->AddNameItem("CIDToGIDMap", "Identity");
    auto descendants = std::make_unique<TPdfArray>(objectMgr);
    descendants->AddItem(m_descendant);
    font->AddItem("DescendantFonts", std::move(descendants));

    const TPdfTrueTypeFile::Metrics& m = m_file.FontMetrics();
    m_descriptor = objectMgr->Add(std::make_unique<TPdfDictionary>(objectMgr));
    m_descriptor->AddNameItem("Type", "FontDescriptor");
    m_descriptor->AddNameItem("FontName", m_file.PostScriptName());
    // Symbolic, with fixed pitch, serifs and italics as drawn.
    const int flags = 4 | (m.FixedPitch ? 1 : 0) | (family == TPdfUnicodeFamily::Serif ? 2 : 0) | (slanted ? 64 : 0);
    m_descriptor->AddItem("Flags", std::make_unique<TPdfNumber>(flags));
    m_descriptor->AddItem("FontBBox", TPdfArray::CreateNumArray(objectMgr, {scaled(m_file, m.XMin),
                                                                            scaled(m_file, m.YMin),
                                                                            scaled(m_file, m.XMax),
                                                                            scaled(m_file, m.YMax)}));
    m_descriptor->AddItem("ItalicAngle", std::make_unique<TPdfNumber>(slanted ? -12 : 0));
    m_descriptor->AddItem("Ascent", std::make_unique<TPdfNumber>(scaled(m_file, m.Ascent)));
    m_descriptor->AddItem("Descent", std::make_unique<TPdfNumber>(scaled(m_file, m.Descent)));
    m_descriptor->AddItem("CapHeight", std::make_unique<TPdfNumber>(scaled(m_file, m.CapHeight)));
    m_descriptor->AddItem("StemV", std::make_unique<TPdfNumber>(bold ? 140 : 80));
    m_descendant->AddItem("FontDescriptor", m_descriptor);

    m_fontFile = objectMgr->Add(std::make_unique<TPdfStream>(objectMgr));
    // FlateDecode makes the writer compress the font data with DEFLATE when the stream is written.
    m_fontFile->Attributes().PdfArrayByName("Filter")->AddItem(std::make_unique<TPdfName>("FlateDecode"));
    m_descriptor->AddItem("FontFile2", m_fontFile);
    m_toUnicode = objectMgr->Add(std::make_unique<TPdfStream>(objectMgr));
    m_toUnicode->Attributes().PdfArrayByName("Filter")->AddItem(std::make_unique<TPdfName>("FlateDecode"));
    font->AddItem("ToUnicode", m_toUnicode);
    // PrepareSave later reaches this dictionary's BaseFont through m_data.
    SetData(font);
    // Glyph 0 takes code 0 with character 0, so it gets no ToUnicode entry and is what Code
    // returns once the table is full.
    AddGlyph(0, 0);
}

TPdfUnicodeFont::~TPdfUnicodeFont() = default;

int TPdfUnicodeFont::UnicodeWidth(char32_t ch) const
{
    return isControl(ch) ? 0 : thousandths(m_file, m_file.GlyphIndex(ch));
}

// Each composite part is appended once, right after its first user, with character 0, recursing
// into parts of parts; the 0xFFFF cap keeps positions within 16 bits.
void TPdfUnicodeFont::AddGlyph(std::uint16_t glyph, char32_t ch)
{
    m_glyphs.push_back(glyph);
    m_characters.push_back(ch);
    for (const std::uint16_t part : m_file.Components(glyph)) {
        if (m_components.count(part) || m_glyphs.size() >= 0xFFFF)
            continue;
        // The recorded position is the index that the recursive call will push the part at.
        m_components.emplace(part, static_cast<std::uint16_t>(m_glyphs.size()));
        AddGlyph(part, 0);
    }
}

// The first use of a character takes the next position and later uses get the same code. After the
// constructor, 'A' gets 1; if its glyph has two new parts they take 2 and 3, and the next new
// character gets 4.
std::uint16_t TPdfUnicodeFont::Code(char32_t ch)
{
    if (const auto it = m_codes.find(ch); it != m_codes.end())
        return it->second;
    // Each character has a code of its own, also where the font draws two
    // alike or lacks the glyph (its copy of glyph 0), so that the ToUnicode
    // map gives every character back.
    if (m_glyphs.size() >= 0xFFFF)
        return 0;
    // The code is taken before AddGlyph, since any parts are appended after the glyph.
    const auto code = static_cast<std::uint16_t>(m_glyphs.size());
    AddGlyph(m_file.GlyphIndex(ch), ch);
    m_codes.emplace(ch, code);
    return code;
}

void TPdfUnicodeFont::PrepareSave()
{
    // The subset's tag follows from what it holds, so that a document
    // written twice is the same.
    std::uint32_t hash = 2166136261u;
    const auto mix = [&hash](std::uint32_t value) {
        for (int k = 0; k < 4; ++k) {
            hash ^= (value >> (8 * k)) & 0xFF;
            hash *= 16777619u;
        }
    };
    for (const char c : m_name)
        mix(static_cast<unsigned char>(c));
    for (const char32_t ch : m_characters)
        mix(ch);
    std::string tag;
    for (int k = 0; k < 6; ++k) {
        tag += static_cast<char>('A' + hash % 26);
        hash /= 26;
    }
    const std::string baseFont = tag + "+" + m_file.PostScriptName();
    m_data->PdfNameByName("BaseFont")->SetValue(baseFont);
    m_descendant->PdfNameByName("BaseFont")->SetValue(baseFont);
    m_descriptor->PdfNameByName("FontName")->SetValue(baseFont);

    // W as "0 [w0 w1 ...]": widths for consecutive codes from 0, one for each position, parts and
    // glyph 0 included. Calling PrepareSave again replaces W and Length1, since adding an existing
    // key drops the old element.
    std::vector<std::int32_t> widths;
    widths.reserve(m_glyphs.size());
    for (const std::uint16_t glyph : m_glyphs)
        widths.push_back(thousandths(m_file, glyph));
    auto w = std::make_unique<TPdfArray>(m_objectMgr);
    w->AddItem(std::make_unique<TPdfNumber>(0));
    w->AddItem(TPdfArray::CreateNumArray(m_objectMgr, widths));
    m_descendant->AddItem("W", std::move(w));

    std::string subset = m_file.Subset(m_glyphs, m_components);
    // Length1 holds the uncompressed size and is taken before Assign moves the bytes out of
    // subset.
    m_fontFile->Attributes().AddItem("Length1", std::make_unique<TPdfNumber>(static_cast<std::int32_t>(subset.size())));
    m_fontFile->Stream().Assign(std::move(subset));

    // One two-byte code space, 0000 to FFFF, matching the Identity-H codes.
    std::string map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<std::uint16_t, char32_t>> entries;
    for (std::size_t code = 0; code < m_characters.size(); ++code) {
        // Positions holding character 0, namely glyph 0 and composite parts, get no entry.
        if (m_characters[code] != 0)
            entries.emplace_back(static_cast<std::uint16_t>(code), m_characters[code]);
    }
    // At most 100 entries a block.
    for (std::size_t first = 0; first < entries.size(); first += 100) {
        // 250 entries are written as blocks of 100, 100 and 50.
        const std::size_t last = std::min(entries.size(), first + 100);
        map += std::to_string(last - first) + " beginbfchar\n";
        for (std::size_t k = first; k < last; ++k) {
            map += '<';
            appendHex16(map, entries[k].first);
            map += "> <";
            appendUtf16Hex(map, entries[k].second);
            map += ">\n";
        }
        map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CIDInit /ProcSet findresource /defineresource pop\nend\nend\n";
    m_toUnicode->Stream().Assign(std::move(map));
}
