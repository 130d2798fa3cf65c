/*
 * Builds the standard Type1 fonts and keeps a name-to-factory registry for creating fonts by name.
 * Each concrete font's constructor has BuildDictionary register a font dictionary with the object
 * manager, using fixed widths for codes 32..255. It then passes that dictionary straight to
 * SetData, which copies the widths into a 256-entry table that GetCharWidth and CharWidth read.
 * The registry is one function-local map holding fourteen built-in factories. Names not found in
 * it are passed on to PdfUnicodeFontClass.
 */
#include "report/pdf/PdfFonts.h"

#include "report/pdf/PdfFontMetrics.h"
#include "report/pdf/PdfUnicodeFont.h"

#include <map>

namespace pdfmetrics {

// Indexed by code minus 32, so entry 0 is code 32 and entry 223 is code 255. BuildDictionary
// copies all 224 entries for the Script font.
const std::uint16_t kScript[224] = {
    323, 202, 323, 424, 404, 485, 525, 202, 283, 283, 323, 525, 202, 525, 202, 444,
    404, 404, 404, 404, 404, 404, 404, 404, 404, 404, 202, 202, 485, 525, 485, 364,
    545, 404, 465, 404, 465, 404, 404, 465, 485, 343, 303, 485, 384, 667, 485, 424,
    505, 444, 505, 404, 384, 485, 465, 566, 485, 465, 424, 283, 283, 283, 444, 323,
    222, 323, 283, 222, 323, 202, 162, 303, 303, 141, 141, 283, 162, 505, 364, 283,
    303, 303, 263, 222, 182, 303, 303, 424, 323, 303, 283, 283, 162, 283, 485, 202,
    202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202,
    202, 222, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202, 202,
    202, 202, 222, 384, 283, 465, 162, 283, 404, 283, 323, 404, 404, 404, 283, 404,
    404, 404, 404, 404, 404, 384, 424, 404, 404, 404, 283, 404, 404, 404, 404, 364,
    404, 404, 404, 404, 404, 404, 566, 404, 404, 404, 404, 404, 343, 343, 343, 343,
    465, 485, 424, 424, 424, 424, 424, 323, 404, 485, 485, 485, 485, 465, 444, 444,
    323, 323, 323, 323, 323, 323, 384, 222, 202, 202, 202, 202, 141, 141, 141, 141,
    283, 364, 283, 283, 283, 283, 283, 404, 283, 303, 303, 303, 303, 303, 384, 303,
};

// Used only by TPdfVAGRounded, which is written under the Helvetica base font but measured with
// these widths.
const std::uint16_t kVAGRounded[224] = {
    320, 293, 320, 760, 546, 693, 680, 160, 320, 320, 493, 826, 226, 426, 226, 360,
    640, 346, 520, 533, 613, 506, 560, 466, 533, 560, 226, 226, 826, 826, 826, 506,
    1000, 613, 613, 600, 693, 493, 480, 720, 746, 293, 440, 613, 453, 853, 746, 746,
    600, 746, 586, 546, 466, 733, 573, 906, 573, 506, 520, 320, 360, 320, 1000, 493,
    493, 600, 600, 466, 600, 560, 346, 586, 586, 266, 266, 506, 266, 866, 586, 573,
    600, 600, 373, 426, 320, 573, 453, 746, 480, 480, 440, 493, 493, 493, 826, 600,
    600, 600, 600, 600, 600, 600, 600, 600, 600, 600, 600, 600, 600, 600, 600, 600,
    600, 600, 600, 600, 600, 600, 600, 600, 600, 600, 600, 600, 600, 600, 600, 600,
    640, 293, 466, 613, 600, 506, 493, 520, 493, 826, 440, 493, 826, 426, 826, 493,
    320, 826, 333, 346, 493, 600, 493, 320, 493, 226, 426, 493, 773, 720, 893, 506,
    613, 613, 613, 613, 613, 613, 826, 600, 493, 493, 493, 493, 293, 293, 293, 293,
    733, 746, 746, 746, 746, 746, 746, 826, 746, 733, 733, 733, 733, 506, 600, 573,
    600, 600, 600, 600, 600, 600, 906, 466, 560, 560, 560, 560, 266, 266, 266, 266,
    546, 586, 573, 573, 573, 573, 573, 826, 573, 573, 573, 573, 573, 480, 600, 480,
};

} // namespace pdfmetrics

namespace {

constexpr int kFirstChar = 32;
constexpr int kLastChar = 255;
// 255 - 32 + 1 = 224, which matches the size of every metrics table. BuildDictionary copies
// exactly this many entries from the pointer it is given.
constexpr int kWidthCount = kLastChar - kFirstChar + 1;

// Built once on first call with every code at 600. The array is static, so the returned pointer
// stays valid and all four Courier variants share it.
const std::uint16_t* courierWidths()
{
    static const auto table = [] {
        std::array<std::uint16_t, kWidthCount> widths{};
        widths.fill(600);
        return widths;
    }();
    return table.data();
}

// A std::map keeps names ordered, so RegisteredPdfFontNames returns them sorted.
struct FontRegistry {
    std::map<std::string, TPdfFontFactory> factories;
    FontRegistry();
};

// Assigning through operator[] replaces any factory already stored under the same name. The lambda
// captures nothing and builds a T on each call.
template <class T>
void registerClass(FontRegistry& fontRegistry, const char* name)
{
    fontRegistry.factories[name] = [](TPdfObjectMgr* objectMgr, const std::string& fontName) {
        return std::unique_ptr<TPdfFont>(std::make_unique<T>(objectMgr, fontName));
    };
}

FontRegistry::FontRegistry()
{
    registerClass<TPdfFixedWidth>(*this, "FixedWidth");
    registerClass<TPdfFixedWidthBold>(*this, "FixedWidth-Bold");
    registerClass<TPdfFixedWidthItalic>(*this, "FixedWidth-Italic");
    registerClass<TPdfFixedWidthBoldItalic>(*this, "FixedWidth-BoldItalic");
    registerClass<TPdfArial>(*this, "Arial");
    registerClass<TPdfArialBold>(*this, "Arial-Bold");
    registerClass<TPdfArialItalic>(*this, "Arial-Italic");
    registerClass<TPdfArialBoldItalic>(*this, "Arial-BoldItalic");
    registerClass<TPdfTimesRoman>(*this, "Times-Roman");
    registerClass<TPdfTimesBold>(*this, "Times-Bold");
    registerClass<TPdfTimesItalic>(*this, "Times-Italic");
    registerClass<TPdfTimesBoldItalic>(*this, "Times-BoldItalic");
    registerClass<TPdfScript>(*this, "Script");
    registerClass<TPdfVAGRounded>(*this, "VAGRounded");
}

// A function-local static is constructed on first call, so the built-in fonts exist before any
// register, unregister or find call reaches the map.
FontRegistry& fontRegistry()
{
    static FontRegistry instance;
    return instance;
}

} // namespace

TPdfFont::TPdfFont(TPdfObjectMgr* objectMgr, const std::string& name) : m_objectMgr(objectMgr), m_name(name) {}

// The base font has no metrics and reports 0 for every position and code.
int TPdfFont::GetCharWidth(std::string_view, int) const
{
    return 0;
}

int TPdfFont::CharWidth(unsigned char) const
{
    return 0;
}

// The order of steps matters. MissingWidth first fills all 256 slots, so codes that the Widths
// array does not cover keep that value. FirstChar and LastChar default to 0 when absent. Item i is
// stored at code FirstChar + i. For example, FirstChar 32 with 224 items fills 32..255, but a
// 225th item maps to code 256 and throws. Items that are not numbers, or are outside 0..65535,
// also throw, and any slots already written keep their new values.
void TPdfType1Font::SetData(TPdfDictionary* data)
{
    TPdfFont::SetData(data);
    const TPdfNumber* const missing = data->PdfNumberByName("MissingWidth");
    const int missingWidth = missing ? missing->Value() : 0;
    if (missingWidth < 0 || missingWidth > 65535)
        throw EPdfInvalidValue("SetData --range error.");
    m_charWidths.fill(static_cast<std::uint16_t>(missingWidth));
    const TPdfNumber* const first = data->PdfNumberByName("FirstChar");
    const TPdfNumber* const last = data->PdfNumberByName("LastChar");
    const int firstChar = first ? first->Value() : 0;
    const int lastChar = last ? last->Value() : 0;
    if (firstChar < 0 || firstChar > 255 || lastChar < 0 || lastChar > 255)
        throw EPdfInvalidValue("SetData --range error.");
    m_firstChar = static_cast<std::uint8_t>(firstChar);
    m_lastChar = static_cast<std::uint8_t>(lastChar);
    const TPdfArray* const widths = data->PdfArrayByName("Widths");
    if (!widths)
        return;
    for (int i = 0; i < widths->ItemCount(); ++i) {
        const auto* const number = dynamic_cast<const TPdfNumber*>(widths->Items(i));
        const int code = firstChar + i;
        if (!number || number->Value() < 0 || number->Value() > 65535 || code > 255)
            throw EPdfInvalidValue("SetData --range error.");
        m_charWidths[static_cast<std::size_t>(code)] = static_cast<std::uint16_t>(number->Value());
    }
}

// Pos is 1-based, so pos 1 reads text[0], and it must lie within 1..text.size(). Casting the byte
// to unsigned char makes bytes 128..255 index the upper half of the table instead of going
// negative.
int TPdfType1Font::GetCharWidth(std::string_view text, int pos) const
{
    return m_charWidths[static_cast<unsigned char>(text[static_cast<std::size_t>(pos - 1)])];
}

// FirstChar and LastChar are always written as 32 and 255, so SetData later places widths[i] at
// code 32 + i.
TPdfDictionary* TPdfType1Font::BuildDictionary(const char* baseFont, const std::uint16_t* widths, bool writeWidths)
{
    auto* const font = m_objectMgr->Add(std::make_unique<TPdfDictionary>(m_objectMgr));
    font->AddNameItem("Type", "Font");
    font->AddNameItem("Subtype", "Type1");
    font->AddNameItem("Encoding", "WinAnsiEncoding");
    font->AddItem("FirstChar", std::make_unique<TPdfNumber>(kFirstChar));
    font->AddItem("LastChar", std::make_unique<TPdfNumber>(kLastChar));
    font->AddNameItem("BaseFont", baseFont);
    auto widthArray = std::make_unique<TPdfArray>(m_objectMgr);
    for (int i = 0; i < kWidthCount; ++i)
        widthArray->AddItem(std::make_unique<TPdfNumber>(widths[i]));
    // Only here is Widths added as a normal item, next to a FontDescriptor. Otherwise Widths is
    // added as an internal item.
    if (writeWidths) {
        // The descriptor follows the font dictionary as the next object.
        auto* const descriptor = m_objectMgr->Add(std::make_unique<TPdfDictionary>(m_objectMgr));
        descriptor->AddNameItem("Type", "FontDescriptor");
        descriptor->AddNameItem("FontName", "Type1");
        descriptor->AddNameItem("Encoding", "WinAnsiEncoding");
        descriptor->AddItem("Ascent", std::make_unique<TPdfNumber>(758));
        descriptor->AddItem("CapHeight", std::make_unique<TPdfNumber>(758));
        descriptor->AddItem("Descent", std::make_unique<TPdfNumber>(-363));
        descriptor->AddItem("Flags", std::make_unique<TPdfNumber>(96));
        descriptor->AddItem("ItalicAngle", std::make_unique<TPdfNumber>(0));
        descriptor->AddItem("StemV", std::make_unique<TPdfNumber>(78));
        descriptor->AddItem("MissingWidth", std::make_unique<TPdfNumber>(202));
        descriptor->AddItem("FontBBox", TPdfArray::CreateNumArray(m_objectMgr, {-184, -363, 505, 758}));
        font->AddItem("FontDescriptor", descriptor);
        font->AddItem("Widths", std::move(widthArray));
    } else {
        // The array is still attached here so that SetData can read the widths back from the same
        // dictionary.
        font->AddInternalItem("Widths", std::move(widthArray));
    }
    return font;
}

// Each generated constructor builds its dictionary and immediately loads it through SetData, so a
// font's width table is filled as soon as it is constructed.
#define QUORVA_PDF_FONT_DEFINE(Name, BaseFont, Widths, WriteWidths)                           \
    Name::Name(TPdfObjectMgr* objectMgr, const std::string& name) : TPdfType1Font(objectMgr, name) \
    {                                                                                         \
        SetData(BuildDictionary(BaseFont, Widths, WriteWidths));                              \
    }

// The oblique and italic Helvetica variants reuse the upright tables. Script is the only font
// passed true, which adds a descriptor and writes its widths.
QUORVA_PDF_FONT_DEFINE(TPdfFixedWidth, "Courier", courierWidths(), false)
QUORVA_PDF_FONT_DEFINE(TPdfFixedWidthBold, "Courier-Bold", courierWidths(), false)
QUORVA_PDF_FONT_DEFINE(TPdfFixedWidthItalic, "Courier-Oblique", courierWidths(), false)
QUORVA_PDF_FONT_DEFINE(TPdfFixedWidthBoldItalic, "Courier-BoldOblique", courierWidths(), false)
QUORVA_PDF_FONT_DEFINE(TPdfArial, "Helvetica", pdfmetrics::kHelvetica, false)
QUORVA_PDF_FONT_DEFINE(TPdfArialBold, "Helvetica-Bold", pdfmetrics::kHelveticaBold, false)
QUORVA_PDF_FONT_DEFINE(TPdfArialItalic, "Helvetica-Oblique", pdfmetrics::kHelvetica, false)
QUORVA_PDF_FONT_DEFINE(TPdfArialBoldItalic, "Helvetica-BoldOblique", pdfmetrics::kHelveticaBold, false)
QUORVA_PDF_FONT_DEFINE(TPdfTimesRoman, "Times-Roman", pdfmetrics::kTimesRoman, false)
QUORVA_PDF_FONT_DEFINE(TPdfTimesBold, "Times-Bold", pdfmetrics::kTimesBold, false)
QUORVA_PDF_FONT_DEFINE(TPdfTimesItalic, "Times-Italic", pdfmetrics::kTimesItalic, false)
QUORVA_PDF_FONT_DEFINE(TPdfTimesBoldItalic, "Times-BoldItalic", pdfmetrics::kTimesBoldItalic, false)
QUORVA_PDF_FONT_DEFINE(TPdfScript, "Script", pdfmetrics::kScript, true)
// Written as Helvetica, measured for the wider rounded letters.
QUORVA_PDF_FONT_DEFINE(TPdfVAGRounded, "Helvetica", pdfmetrics::kVAGRounded, false)
#undef QUORVA_PDF_FONT_DEFINE

void RegisterPdfFontClass(const std::string& name, TPdfFontFactory factory)
{
    // Adds a new name or replaces an existing one, including any of the fourteen built-in names.
    fontRegistry().factories[name] = std::move(factory);
}

void UnregisterPdfFontClass(const std::string& name)
{
    // Erasing a name that is not present does nothing.
    fontRegistry().factories.erase(name);
}

TPdfFontFactory FindPdfFontClass(const std::string& name)
{
    const auto& factories = fontRegistry().factories;
    const auto it = factories.find(name);
    // A registered name takes precedence. Only names missing from the map are passed to the
    // Unicode font lookup.
    return it == factories.end() ? PdfUnicodeFontClass(name) : it->second;
}

std::vector<std::string> RegisteredPdfFontNames()
{
    std::vector<std::string> names;
    // Only the map is listed, so names that resolve solely through the Unicode lookup do not
    // appear.
    for (const auto& entry : fontRegistry().factories)
        names.push_back(entry.first);
    return names;
}
