#pragma once

// Content stream of the current page: operators, text measuring and the
// line layout. Arguments are layout units (half points); coordinates,
// sizes, word spacing and leading are halved when written.
// Texts are in the bytes of the current font: Windows-1252 for the standard
// fonts, UTF-8 for a Unicode font (PdfUnicodeFont.h). Counts and indexes of
// text are bytes; a Unicode font's text is measured and cut by whole
// characters.

#include "report/pdf/PdfTypes.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class TPdfDoc;
class TPdfFont;
class TPdfUnicodeFont;

// A colour as 0x00BBGGRR; negative values are system colours.
using TPdfColor = std::int32_t;

// The colour a system colour (negative, index in the low word) stands for.
TPdfColor PdfSystemColor(TPdfColor color);

// Text state of the current page.
struct TPdfCanvasAttribute {
    float WordSpace = 0;
    float CharSpace = 0;
    float FontSize = 0;
    TPdfFont* Font = nullptr;
    float Leading = 0;
    std::uint16_t HorizontalScaling = 100;
};

class TPdfCanvas {
public:
    explicit TPdfCanvas(TPdfDoc* doc);

    void GSave();
    void GRestore();
    void Concat(float a, float b, float c, float d, float e, float f);
    void SetDash(const std::vector<std::uint8_t>& values, std::uint8_t phase);
    void SetLineWidth(float width);
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void Rectangle(float x, float y, float width, float height);
    void ClosePath();
    void EndPath();
    void Stroke();
    void Fill();
    void Clip();
    void SetCharSpace(float value);
    void SetWordSpace(float value);
    void SetLeading(float value);
    void SetFontAndSize(const std::string& name, float size);
    void BeginText();
    void EndText();
    void MoveTextPoint(float x, float y);
    void ShowText(std::string_view text);
    void ExecuteXObject(const std::string& name);
    void SetRGBFillColor(TPdfColor color);
    void SetRGBStrokeColor(TPdfColor color);

    void SetPage(TPdfDictionary* page);
    void SetFont(const std::string& name, float size);
    float TextWidth(std::string_view text) const;
    // How many leading bytes (whole characters) fit into width.
    int MeasureText(std::string_view text, float width) const;
    // How many leading bytes (whole characters) of the text fit into the
    // width as TextWidth measures them; at least one character, so that
    // every line takes one.
    int MeasureFit(std::string_view text, float width) const;
    // A word of one punctuation character repeated ("-----", "=====") is a
    // rule drawn with characters: kept whole on its line and cut by the
    // column, never broken into lines as a long word is.
    static bool IsRule(std::string_view word);
    // Characters of the text in the current font's encoding.
    std::size_t Characters(std::string_view text) const;
    // Index is 1-based as the layout algorithm counts; see the .cpp.
    std::string GetNextWord(std::string_view text, int& index) const;
    void TextOut(float x, float y, std::string_view text);
    // Alignment: 0 left, 1 right, 2 centre.
    void TextRect(const TPdfRect& rect, std::string_view text, int alignment, bool clipping);
    void MultiLineTextRect(const TPdfRect& rect, std::string_view text, bool wordWrap, int alignment);
    void DrawXObject(float x, float y, float width, float height, const std::string& name);
    void DrawXObjectEx(float x, float y, float width, float height, float clipX, float clipY,
                       float clipWidth, float clipHeight, const std::string& name);
    float PageHeight() const;
    void SetPageWidth(float value);
    void SetPageHeight(float value);
    TPdfDoc* GetDoc() const { return m_doc; }

    const TPdfCanvasAttribute& Attribute() const { return m_attribute; }
    TPdfStream* Contents() const { return m_contents; }
    TPdfDictionary* Page() const { return m_page; }
    bool MeasureOnly() const { return m_measureOnly; }
    void SetMeasureOnly(bool value) { m_measureOnly = value; }

private:
    bool Writing() const { return m_contents != nullptr && !m_measureOnly; }
    void WriteString(std::string_view text);
    // Operators are put together in m_op and written to the page at once.
    // Appends the values halved (or as given), separated by blanks, then op.
    void AppendValues(std::initializer_list<float> values, bool halve, std::string_view op);
    // A standard font's text.
    void AppendShowText(std::string_view text);
    // The same in a Unicode font: its codes, and its text position (slanted
    // for an italic style).
    void AppendUnicodeShowText(std::string_view text);
    void AppendUnicodeTextAt(float x, float y, std::string_view text);
    void FlushOp();
    void WriteValues(std::initializer_list<float> values, bool halve, std::string_view op);
    // A text object with the text at (x, y), written at once.
    void WriteTextAt(float x, float y, std::string_view text);
    void WriteColor(TPdfColor color, std::string_view op);
    // Stores and writes a changed text-state value after its range check.
    void SetTextState(float& stored, float value, float low, float high, const char* message, bool halve,
                      std::string_view op);
    // Width of the character at pos with character and word spacing.
    float CharAdvance(std::string_view text, std::size_t pos) const;
    // The same for a character of a Unicode font's text; last: it ends the text.
    float UnicodeAdvance(char32_t ch, bool last) const;
    // Bytes of the first count characters, and of the last count.
    std::size_t HeadBytes(std::string_view text, std::size_t count) const;
    std::size_t TailBytes(std::string_view text, std::size_t count) const;
    void PrintLine(std::string_view s, float left, float right, float y, int alignment);
    void DrawImage(const char* operation, float x, float y, float width, float height, const float* clip,
                   const std::string& name);

    TPdfStream* m_contents = nullptr;
    TPdfDictionary* m_page = nullptr;
    TPdfDoc* m_doc;
    TPdfCanvasAttribute m_attribute;
    // The current font when it is a Unicode font.
    TPdfUnicodeFont* m_unicode = nullptr;
    std::string m_op;
    bool m_measureOnly = false;
};
