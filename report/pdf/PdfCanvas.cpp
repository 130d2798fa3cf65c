/*
 * Writes PDF content operators for the current page and lays out text using the current font's
 * widths. Each drawing call builds its operator text in m_op and appends it to the page's Contents
 * stream at once. Nothing is written when there is no content stream or measure-only is on, while
 * measuring still works. SetPage binds a page and its stream, resets the text state and selects
 * Arial 10, so it must come before drawing; SetFont registers fonts in the page resources.
 * TextWidth, MeasureText and MeasureFit feed PrintLine and MultiLineTextRect, which cut text by
 * byte counts on whole characters.
 */
#include "report/pdf/PdfCanvas.h"

#include "report/pdf/PdfDoc.h"
#include "report/pdf/PdfFonts.h"
#include "report/pdf/PdfUnicodeFont.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace {

// Default colours of the Windows system colours, as 0x00BBGGRR.
constexpr TPdfColor rgb(int r, int g, int b)
{
    // Red goes in the low byte and blue in bits 16 to 23. For example, rgb(0, 120, 215) gives
    // 0xD77800.
    return static_cast<TPdfColor>(r | (g << 8) | (b << 16));
}

// Indexed by the low word of a system colour. For example, clBtnFace (0xFF00000F) takes index 15,
// button face, and clWindow takes index 5, white.
constexpr TPdfColor kSystemColors[] = {
    rgb(200, 200, 200), // scroll bar
    rgb(0, 0, 0),       // desktop
    rgb(153, 180, 209), // active caption
    rgb(191, 205, 219), // inactive caption
    rgb(240, 240, 240), // menu
    rgb(255, 255, 255), // window
    rgb(100, 100, 100), // window frame
    rgb(0, 0, 0),       // menu text
    rgb(0, 0, 0),       // window text
    rgb(0, 0, 0),       // caption text
    rgb(180, 180, 180), // active border
    rgb(244, 247, 252), // inactive border
    rgb(171, 171, 171), // application workspace
    rgb(0, 120, 215),   // highlight
    rgb(255, 255, 255), // highlight text
    rgb(240, 240, 240), // button face
    rgb(160, 160, 160), // button shadow
    rgb(109, 109, 109), // grey text
    rgb(0, 0, 0),       // button text
    rgb(0, 0, 0),       // inactive caption text
    rgb(255, 255, 255), // button highlight
    rgb(105, 105, 105), // 3D dark shadow
    rgb(227, 227, 227), // 3D light
    rgb(0, 0, 0),       // info text
    rgb(255, 255, 225), // info background
    rgb(0, 0, 0),       // unused
    rgb(0, 102, 204),   // hot light
    rgb(185, 209, 234), // gradient active caption
    rgb(215, 228, 242), // gradient inactive caption
    rgb(51, 153, 255),  // menu highlight
    rgb(240, 240, 240), // menu bar
};

bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

} // namespace

TPdfColor PdfSystemColor(TPdfColor color)
{
    // Only the low 16 bits select the entry. An index past the 31 entries yields black (0).
    const auto index = static_cast<std::size_t>(color & 0xFFFF);
    return index < std::size(kSystemColors) ? kSystemColors[index] : 0;
}

TPdfCanvas::TPdfCanvas(TPdfDoc* doc) : m_doc(doc) {}

void TPdfCanvas::WriteString(std::string_view text)
{
    // Writes straight to the stream, bypassing m_op.
    if (Writing())
        m_contents->Stream().Append(text);
}

void TPdfCanvas::AppendValues(std::initializer_list<float> values, bool halve, std::string_view op)
{
    for (const float v : values) {
        // Layout units are halved here, so x = 100 is written as "50 ".
        AppendFloatToPdf(m_op, halve ? static_cast<double>(v) * 0.5 : static_cast<double>(v));
        m_op += ' ';
    }
    m_op += op;
}

void TPdfCanvas::AppendShowText(std::string_view text)
{
    m_op += '(';
    AppendEscapedPdfText(m_op, text);
    m_op += ") Tj\n";
}

void TPdfCanvas::AppendUnicodeShowText(std::string_view text)
{
    // Two-byte codes: the viewer applies no word spacing to them, so each
    // blank but the last is followed by its own displacement.
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Spacing is used only with a positive word space and a non-zero size, which also keeps the
    // division below safe.
    const bool spaced = m_attribute.WordSpace > 0 && m_attribute.FontSize > 0;
    m_op += spaced ? "[<" : "<";
    for (std::size_t i = 0; i < text.size();) {
        const char32_t ch = PdfUtf8Next(text, i);
        // i has already moved past the character, so skipping it drops it from the output.
        if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0))
            continue; // control characters draw nothing
        const std::uint16_t code = m_unicode->Code(ch);
        for (int shift = 12; shift >= 0; shift -= 4)
            m_op += kHex[(code >> shift) & 0xF];
        // The condition i < text.size() leaves out a final blank, matching the last flag of
        // UnicodeAdvance so that drawing and measuring agree. A negative TJ number moves the next
        // glyph right. For example, WordSpace 4 at FontSize 20 writes -200, which is 0.2 em.
        if (spaced && ch == ' ' && i < text.size()) {
            m_op += "> ";
            m_op += std::to_string(-std::lround(m_attribute.WordSpace * 1000.0 / m_attribute.FontSize));
            m_op += " <";
        }
    }
    m_op += spaced ? ">] TJ\n" : "> Tj\n";
}

void TPdfCanvas::FlushOp()
{
    // m_contents must be non-null; every caller checks Writing() first.
    m_contents->Stream().Append(m_op);
    m_op.clear();
}

void TPdfCanvas::WriteValues(std::initializer_list<float> values, bool halve, std::string_view op)
{
    if (!Writing())
        return;
    AppendValues(values, halve, op);
    FlushOp();
}

void TPdfCanvas::AppendUnicodeTextAt(float x, float y, std::string_view text)
{
    // At the start of a text object the text matrix is the identity, so this Tm places the text at
    // the same point a Td would, adding only the shear that slants it.
    if (m_unicode->Slanted()) {
        m_op += "1 0 ";
        AppendFloatToPdf(m_op, kPdfUnicodeSlant);
        m_op += " 1 ";
        AppendValues({x, y}, true, "Tm\n");
    } else {
        AppendValues({x, y}, true, "Td\n");
    }
    AppendUnicodeShowText(text);
}

void TPdfCanvas::WriteTextAt(float x, float y, std::string_view text)
{
    if (!Writing())
        return;
    // Each text gets its own BT/ET pair, so (x, y) is always absolute in the current transform.
    m_op += "BT\n";
    if (m_unicode) {
        AppendUnicodeTextAt(x, y, text);
    } else {
        AppendValues({x, y}, true, "Td\n");
        AppendShowText(text);
    }
    m_op += "ET\n";
    FlushOp();
}

void TPdfCanvas::WriteColor(TPdfColor color, std::string_view op)
{
    // Channels are scaled to 0..1 with red from the low byte. For example, 0x0000FF writes "1 0
    // 0".
    if (color < 0)
        color = PdfSystemColor(color);
    const auto value = static_cast<std::uint32_t>(color);
    const auto channel = [value](int shift) { return static_cast<float>((value >> shift) & 0xFF) / 255.0f; };
    WriteValues({channel(0), channel(8), channel(16)}, false, op);
}

void TPdfCanvas::GSave()
{
    WriteString("q\n");
}

void TPdfCanvas::GRestore()
{
    WriteString("Q\n");
}

void TPdfCanvas::Concat(float a, float b, float c, float d, float e, float f)
{
    WriteValues({a, b, c, d, e, f}, true, "cm\n");
}

void TPdfCanvas::SetDash(const std::vector<std::uint8_t>& values, std::uint8_t phase)
{
    if (!Writing())
        return;
    std::string op = "[";
    // An empty list, or one that starts with 0, writes "[] phase d", which is a solid line.
    if (!values.empty() && values.front() != 0) {
        for (const std::uint8_t v : values) {
            op += std::to_string(v);
            op += ' ';
        }
    }
    op += "] ";
    op += std::to_string(phase);
    op += " d\n";
    WriteString(op);
}

void TPdfCanvas::SetLineWidth(float width)
{
    WriteValues({width}, false, "w\n");
}

void TPdfCanvas::MoveTo(float x, float y)
{
    WriteValues({x, y}, true, "m\n");
}

void TPdfCanvas::LineTo(float x, float y)
{
    WriteValues({x, y}, true, "l\n");
}

void TPdfCanvas::Rectangle(float x, float y, float width, float height)
{
    WriteValues({x, y, width, height}, true, "re\n");
}

void TPdfCanvas::ClosePath()
{
    WriteString("h\n");
}

void TPdfCanvas::EndPath()
{
    WriteString("n\n");
}

void TPdfCanvas::Stroke()
{
    WriteString("S\n");
}

void TPdfCanvas::Fill()
{
    WriteString("f\n");
}

void TPdfCanvas::Clip()
{
    WriteString("W\n");
}

void TPdfCanvas::SetTextState(float& stored, float value, float low, float high, const char* message, bool halve,
                              std::string_view op)
{
    // An unchanged value writes nothing. SetPage's zero defaults match the initial PDF text state,
    // so setting 0 on a fresh page emits no operator.
    if (value == stored)
        return;
    // The range is checked before storing, so an invalid value leaves the state and the stream
    // untouched.
    if (value < low || value > high)
        throw EPdfInvalidValue(message);
    stored = value;
    WriteValues({value}, halve, op);
}

void TPdfCanvas::SetCharSpace(float value)
{
    // Halved like word spacing: measuring adds it in layout units.
    SetTextState(m_attribute.CharSpace, value, -30, 600, "SetCharSpace --invalid char space", true, "Tc\n");
}

void TPdfCanvas::SetWordSpace(float value)
{
    // Any non-negative word space is accepted.
    SetTextState(m_attribute.WordSpace, value, 0, std::numeric_limits<float>::max(),
                 "SetWordSpace --invalid word space", true, "Tw\n");
}

void TPdfCanvas::SetLeading(float value)
{
    SetTextState(m_attribute.Leading, value, 0, 600, "SetLeading --invalid leading", true, "TL\n");
}

void TPdfCanvas::SetFontAndSize(const std::string& name, float size)
{
    if (!Writing())
        return;
    // The font name waits in m_op and is flushed together with the halved size by WriteValues. The
    // measuring state in m_attribute is not changed here.
    m_op += name;
    m_op += ' ';
    WriteValues({size}, true, "Tf\n");
}

void TPdfCanvas::BeginText()
{
    WriteString("BT\n");
}

void TPdfCanvas::EndText()
{
    WriteString("ET\n");
}

void TPdfCanvas::MoveTextPoint(float x, float y)
{
    WriteValues({x, y}, true, "Td\n");
}

void TPdfCanvas::ShowText(std::string_view text)
{
    if (!Writing())
        return;
    if (m_unicode)
        AppendUnicodeShowText(text);
    else
        AppendShowText(text);
    FlushOp();
}

void TPdfCanvas::ExecuteXObject(const std::string& name)
{
    if (!Writing())
        return;
    // Escaped as the resource key, so names with blanks or delimiters match.
    std::string op;
    AppendPdfName(op, name);
    op += " Do\n";
    WriteString(op);
}

void TPdfCanvas::SetRGBFillColor(TPdfColor color)
{
    WriteColor(color, "rg\n");
}

void TPdfCanvas::SetRGBStrokeColor(TPdfColor color)
{
    WriteColor(color, "RG\n");
}

void TPdfCanvas::SetPage(TPdfDictionary* page)
{
    m_page = page;
    // Only a Contents entry that is itself a stream is used; otherwise nothing is drawn, though
    // text can still be measured.
    m_contents = page ? dynamic_cast<TPdfStream*>(page->ValueByName("Contents")) : nullptr;
    m_attribute = TPdfCanvasAttribute();
    m_unicode = nullptr;
    if (!page)
        return;
    // The font was just reset to null, so this always writes a Tf and registers Arial on the new
    // page.
    SetFont("Arial", 10);
}

void TPdfCanvas::SetFont(const std::string& name, float size)
{
    TPdfFont* const font = m_doc->GetFont(name);
    // Repeating the same font and size writes nothing.
    if (font == m_attribute.Font && size == m_attribute.FontSize)
        return;
    // The font is registered once per page under its own Name entry, and Tf refers to that key.
    const TPdfName* const resourceName = font->Data()->PdfNameByName("Name");
    const std::string resource = resourceName ? resourceName->Value() : std::string();
    if (m_page) {
        TPdfDictionary* const resources = m_page->PdfDictionaryByName("Resources");
        TPdfDictionary* const fonts = resources ? resources->PdfDictionaryByName("Font") : nullptr;
        if (fonts && !fonts->ValueByName(resource))
            fonts->AddItem(resource, font->Data());
    }
    if (m_contents)
        SetFontAndSize("/" + resource, size);
    m_attribute.Font = font;
    // This pointer decides the encoding path of every later show, measure and cut call.
    m_unicode = dynamic_cast<TPdfUnicodeFont*>(font);
    if (size < 0 || size > 600)
        throw EPdfInvalidValue("SetFontAndSize --invalid font size");
    m_attribute.FontSize = size;
}

float TPdfCanvas::CharAdvance(std::string_view text, std::size_t pos) const
{
    if (!m_attribute.Font)
        return 0;
    // Glyph widths are in thousandths of the size. For example, width 500 at size 20 gives 10
    // layout units, plus the character spacing.
    float w = static_cast<float>(m_attribute.Font->CharWidth(static_cast<unsigned char>(text[pos]))) *
              m_attribute.FontSize / 1000.0f;
    // Characters without width get no character spacing.
    w = w > 0 ? w + m_attribute.CharSpace : 0;
    // Word spacing is added for a blank only when it is not the last byte, matching
    // UnicodeAdvance.
    if (text[pos] == ' ' && m_attribute.WordSpace > 0 && pos + 1 != text.size())
        w += m_attribute.WordSpace;
    return w;
}

float TPdfCanvas::UnicodeAdvance(char32_t ch, bool last) const
{
    float w = static_cast<float>(m_unicode->UnicodeWidth(ch)) * m_attribute.FontSize / 1000.0f;
    w = w > 0 ? w + m_attribute.CharSpace : 0;
    if (ch == ' ' && m_attribute.WordSpace > 0 && !last)
        w += m_attribute.WordSpace;
    return w;
}

float TPdfCanvas::TextWidth(std::string_view text) const
{
    float sum = 0;
    if (m_unicode) {
        for (std::size_t i = 0; i < text.size();) {
            const char32_t ch = PdfUtf8Next(text, i);
            sum += UnicodeAdvance(ch, i == text.size());
        }
        // The spacing after the last character is not counted. For example, "ab" with widths of 10
        // and CharSpace 1 measures 11 + 11 - 1 = 21. An empty text yields -CharSpace.
        return sum - m_attribute.CharSpace;
    }
    for (std::size_t i = 0; i < text.size(); ++i)
        sum += CharAdvance(text, i);
    return sum - m_attribute.CharSpace;
}

// The result is the byte offset of the first character that pushes the sum past width, and each
// sum includes that character's trailing spacing.
int TPdfCanvas::MeasureText(std::string_view text, float width) const
{
    float sum = 0;
    if (m_unicode) {
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t start = i;
            const char32_t ch = PdfUtf8Next(text, i);
            sum += UnicodeAdvance(ch, i == text.size());
            if (sum > width)
                return static_cast<int>(start);
        }
        return static_cast<int>(text.size());
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        sum += CharAdvance(text, i);
        if (sum > width)
            return static_cast<int>(i);
    }
    return static_cast<int>(text.size());
}

std::size_t TPdfCanvas::Characters(std::string_view text) const
{
    if (!m_unicode)
        return text.size();
    std::size_t count = 0;
    // Counts code points by stepping through the UTF-8 text.
    for (std::size_t i = 0; i < text.size(); ++count)
        PdfUtf8Next(text, i);
    return count;
}

std::size_t TPdfCanvas::HeadBytes(std::string_view text, std::size_t count) const
{
    if (!m_unicode)
        return std::min(count, text.size());
    std::size_t i = 0;
    for (; count > 0 && i < text.size(); --count)
        PdfUtf8Next(text, i);
    return i;
}

std::size_t TPdfCanvas::TailBytes(std::string_view text, std::size_t count) const
{
    if (!m_unicode)
        return std::min(count, text.size());
    std::size_t end = text.size();
    // Steps back one whole UTF-8 character at a time; it stops early when the text runs out.
    for (; count > 0 && end > 0; --count)
        end -= PdfUtf8LastLength(text, end);
    return text.size() - end;
}

// Index counts from 1. A word keeps its trailing blank or CR LF; "<" starts
// a new word.
std::string TPdfCanvas::GetNextWord(std::string_view text, int& index) const
{
    // For example, "ab cd" with index 1 returns "ab " and sets index to 4. For "a<b" it returns
    // "a" and sets index to 2, where the '<' begins the next word. A lone CR or LF stays inside
    // the word, and the last byte always ends a word.
    const int length = static_cast<int>(text.size());
    // An out-of-range index returns empty and leaves index unchanged, so callers loop only while
    // index <= length.
    if (index < 1 || index > length)
        return {};
    const int start = index;
    for (int i = start; i <= length; ++i) {
        const char c = text[static_cast<std::size_t>(i - 1)];
        int end = -1;
        int next = -1;
        if (c == '\n' && i > 1 && text[static_cast<std::size_t>(i - 2)] == '\r') {
            end = i;
            next = i + 1;
        } else if (c == ' ') {
            end = i;
            next = i + 1;
        } else if (i > start && c == '<') {
            end = i - 1;
            next = i;
        } else if (i == length) {
            end = i;
            next = i + 1;
        }
        if (end >= 0) {
            index = next;
            return std::string(text.substr(static_cast<std::size_t>(start - 1),
                                           static_cast<std::size_t>(end - start + 1)));
        }
    }
    return {};
}

void TPdfCanvas::TextOut(float x, float y, std::string_view text)
{
    WriteTextAt(x, y, text);
}

void TPdfCanvas::TextRect(const TPdfRect& rect, std::string_view text, int alignment, bool clipping)
{
    const float w = TextWidth(text);
    // The text is inset 2 units on the left and top and 4 on the right; y grows upward here, so
    // top is the higher edge.
    const float left = rect.Left + 2;
    const float top = rect.Top - 2;
    const float right = rect.Right - 4;
    const float bottom = rect.Bottom;
    float offset = 0;
    if (alignment == 2) {
        // A centred offset is clamped at 0, but a right-aligned offset can go negative and start
        // the text left of the inset. For example, with left 2, right 96 and width 50, the centred
        // offset is 22.
        offset = static_cast<float>(roundHalfEven((right - left - w) / 2));
        if (offset < 0)
            offset = 0;
    } else if (alignment == 1) {
        offset = static_cast<float>(roundHalfEven(right - left - w));
    }
    if (clipping) {
        GSave();
        MoveTo(left, top);
        LineTo(left, bottom);
        LineTo(right, bottom);
        LineTo(right, top);
        ClosePath();
        Clip();
        EndPath();
    }
    // The baseline sits 0.85 of the font size below the top.
    WriteTextAt(left + offset, top - 0.85f * m_attribute.FontSize, text);
    if (clipping)
        GRestore();
}

void TPdfCanvas::PrintLine(std::string_view s, float left, float right, float y, int alignment)
{
    const auto fit = static_cast<std::size_t>(MeasureText(s, right - left));
    // Only text wider than the span is cut, and n counts characters rather than bytes.
    if (fit < s.size()) {
        // As many characters as fit from the left: the last ones (right),
        // the middle ones (centre) or the first ones (left).
        const std::size_t n = Characters(s.substr(0, fit));
        if (alignment == 1) {
            s = s.substr(s.size() - TailBytes(s, n));
        } else if (alignment == 2) {
            // For centring, the text drops half of the characters that do not fit from the start
            // and then keeps n. For example, 10 characters with 6 fitting drop 2 and keep the next
            // 6.
            s = s.substr(HeadBytes(s, (Characters(s) - n) / 2));
            s = s.substr(0, HeadBytes(s, n));
        } else {
            s = s.substr(0, fit);
        }
    }
    float x = left;
    // Right and centre alignment reserve 4 units at the right edge, as TextRect does.
    if (alignment == 1)
        x = right - 4 - TextWidth(s);
    else if (alignment == 2)
        x = (left + right - 4 - TextWidth(s)) / 2;
    WriteTextAt(x, y, s);
}

int TPdfCanvas::MeasureFit(std::string_view text, float width) const
{
    // TextWidth leaves out the spacing after the last character.
    const int fit = MeasureText(text, width + m_attribute.CharSpace);
    // At least one character is returned, so a line-breaking loop always advances, even at zero
    // width.
    return fit > 0 ? fit : static_cast<int>(HeadBytes(text, 1));
}

bool TPdfCanvas::IsRule(std::string_view word)
{
    while (!word.empty() && (word.back() == ' ' || word.back() == '\r' || word.back() == '\n'))
        word.remove_suffix(1);
    // A rule needs at least two characters after trailing blanks and line ends are stripped: "--"
    // qualifies, "-" does not.
    if (word.size() < 2 || !std::ispunct(static_cast<unsigned char>(word.front())))
        return false;
    return word.find_first_not_of(word.front()) == std::string_view::npos;
}

void TPdfCanvas::MultiLineTextRect(const TPdfRect& rect, std::string_view text, bool wordWrap, int alignment)
{
    const float left = rect.Left;
    const float right = rect.Right;
    const float bottom = rect.Bottom;
    float top = rect.Top;
    const float leading = m_attribute.Leading;
    float y = top - 0.85f * m_attribute.FontSize;
    float x = left;
    const float blank = TextWidth(" ");
    const int length = static_cast<int>(text.size());
    int index = 1;
    // The next line; false when it would pass the bottom.
    const auto nextLine = [&] {
        // Moves down by the leading. This fails when the new top falls below bottom + leading. For
        // example, with top 100, bottom 50 and leading 20, a line prints at top 80 but the step to
        // 60 stops.
        y -= leading;
        top -= leading;
        x = left;
        return !(bottom + leading > top);
    };

    std::string line;
    bool first = true;
    while (index <= length) {
        // A line that ends in CR LF forces a break before the next word, and the CR LF itself is
        // never printed.
        const bool lineBreak = line.size() >= 2 && endsWith(line, "\r\n");
        if (lineBreak)
            line.resize(line.size() - 2);
        std::string word = GetNextWord(text, index);
        float wordWidth = TextWidth(word);
        bool trailingBlank = endsWith(word, " ");
        // A trailing blank does not count for the fit.
        const auto fits = [&] { return x + wordWidth - (trailingBlank ? blank : 0) <= right; };
        // The first word never breaks onto a new line before itself, even if it does not fit.
        if (!first && ((wordWrap && !fits()) || lineBreak)) {
            if (!line.empty())
                PrintLine(line, left, right, y, alignment);
            line.clear();
            if (!nextLine())
                return;
        }
        first = false;
        // A word wider than the rectangle is broken into lines that fit,
        // each measured once: its last piece goes on with the line.
        if (wordWrap && line.empty() && !fits() && !IsRule(word)) {
            std::string_view rest = word;
            std::size_t n = 0;
            while ((n = static_cast<std::size_t>(MeasureFit(rest, right - x))) < rest.size()) {
                PrintLine(rest.substr(0, n), left, right, y, alignment);
                rest.remove_prefix(n);
                if (!nextLine())
                    return;
            }
            word = std::string(rest);
            wordWidth = TextWidth(word);
            trailingBlank = endsWith(word, " ");
        }
        // TextWidth leaves out the word spacing of a final blank, so it is added here when the
        // word ends in a blank.
        x += wordWidth + (trailingBlank ? m_attribute.WordSpace : 0);
        line += word;
    }
    if (line.empty())
        return;
    // Without wrapping, or for a rule, the last line prints once and PrintLine cuts it to fit.
    if (!wordWrap || IsRule(line)) {
        PrintLine(line, left, right, y, alignment);
        return;
    }
    // Each remaining piece starts at the left edge, so right - x is the full width.
    x = left;
    std::string_view rest = line;
    while (!rest.empty()) {
        const std::string_view part = rest.substr(0, static_cast<std::size_t>(MeasureFit(rest, right - x)));
        PrintLine(part, left, right, y, alignment);
        rest.remove_prefix(part.size());
        if (!rest.empty() && !nextLine())
            return;
    }
}

void TPdfCanvas::DrawImage(const char* operation, float x, float y, float width, float height, const float* clip,
                           const std::string& name)
{
    // A null document or an unknown name throws, naming the calling operation.
    TPdfXObject* const image = m_doc ? m_doc->GetXObject(name) : nullptr;
    if (!image)
        throw EPdfInvalidValue(std::string(operation) + " --XObject not found: " + name);
    if (m_page) {
        TPdfDictionary* const resources = m_page->PdfDictionaryByName("Resources");
        TPdfDictionary* const xObjects = resources ? resources->PdfDictionaryByName("XObject") : nullptr;
        // The XObject is registered under the requested name. The Do operator uses the image's own
        // Name entry when it has one.
        if (xObjects && !xObjects->ValueByName(name))
            xObjects->AddItem(name, image);
    }
    GSave();
    // The clip is applied before Concat, so it is in page layout units; GSave/GRestore confine
    // both the clip and the matrix to this image.
    if (clip) {
        Rectangle(clip[0], clip[1], clip[2], clip[3]);
        Clip();
        EndPath();
    }
    // Image XObjects fill the unit square, so this halved matrix scales it to the target. For
    // example, 200 by 100 layout units become 100 by 50 points at (x, y).
    Concat(width, 0, 0, height, x, y);
    const TPdfName* const imageName = image->Attributes().PdfNameByName("Name");
    ExecuteXObject(imageName ? imageName->Value() : name);
    GRestore();
}

void TPdfCanvas::DrawXObject(float x, float y, float width, float height, const std::string& name)
{
    DrawImage("DrawXObject", x, y, width, height, nullptr, name);
}

void TPdfCanvas::DrawXObjectEx(float x, float y, float width, float height, float clipX, float clipY,
                               float clipWidth, float clipHeight, const std::string& name)
{
    const float clip[4] = {clipX, clipY, clipWidth, clipHeight};
    DrawImage("DrawXObjectEx", x, y, width, height, clip, name);
}

float TPdfCanvas::PageHeight() const
{
    if (m_page) {
        if (const TPdfArray* const box = m_page->PdfArrayByName("MediaBox")) {
            if (const auto* const height = dynamic_cast<const TPdfNumber*>(box->Items(3)))
                return static_cast<float>(height->Value()) * 2;
        }
    }
    // Falls back to the document's default when there is no page or the MediaBox has no numeric
    // height.
    return m_doc ? m_doc->DefaultPageHeight() : 0;
}

void TPdfCanvas::SetPageWidth(float value)
{
    TPdfArray* const box = m_page ? m_page->PdfArrayByName("MediaBox") : nullptr;
    if (auto* const width = box ? dynamic_cast<TPdfNumber*>(box->Items(2)) : nullptr)
        width->SetValue(roundHalfEven(static_cast<double>(value) * 0.5));
}

void TPdfCanvas::SetPageHeight(float value)
{
    TPdfArray* const box = m_page ? m_page->PdfArrayByName("MediaBox") : nullptr;
    if (auto* const height = box ? dynamic_cast<TPdfNumber*>(box->Items(3)) : nullptr)
        height->SetValue(roundHalfEven(static_cast<double>(value) * 0.5));
}
