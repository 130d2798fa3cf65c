#pragma once

// The standard Type1 fonts: never embedded, measured with fixed width tables.
// Fonts are created by registered name through a registry of factories.

#include "report/pdf/PdfDoc.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TPdfFont : public TPdfDictionaryWrapper {
public:
    TPdfFont(TPdfObjectMgr* objectMgr, const std::string& name);
    const std::string& Name() const { return m_name; }
    // Width of the byte at 1-based Pos of Text in thousandths of the size.
    virtual int GetCharWidth(std::string_view text, int pos) const;
    // Width of one code.
    virtual int CharWidth(unsigned char code) const;
    // A font that embeds data completes it here, before the document is
    // written.
    virtual void PrepareSave() {}

protected:
    TPdfObjectMgr* m_objectMgr;
    std::string m_name;
};

class TPdfType1Font : public TPdfFont {
public:
    using TPdfFont::TPdfFont;
    // Reads MissingWidth, FirstChar, LastChar and Widths of the dictionary.
    void SetData(TPdfDictionary* data) override;
    int GetCharWidth(std::string_view text, int pos) const override;
    int CharWidth(unsigned char code) const override { return m_charWidths[code]; }
    std::uint8_t FirstChar() const { return m_firstChar; }
    std::uint8_t LastChar() const { return m_lastChar; }
    const std::array<std::uint16_t, 256>& CharWidths() const { return m_charWidths; }

protected:
    // The font dictionary made from a base font and widths of codes 32..255;
    // the widths are written only when writeWidths is set.
    TPdfDictionary* BuildDictionary(const char* baseFont, const std::uint16_t* widths, bool writeWidths);

private:
    std::uint8_t m_firstChar = 0;
    std::uint8_t m_lastChar = 0;
    std::array<std::uint16_t, 256> m_charWidths{};
};

#define QUORVA_PDF_FONT_CLASS(Name)                                            \
    class Name final : public TPdfType1Font {                                 \
    public:                                                                   \
        Name(TPdfObjectMgr* objectMgr, const std::string& name);              \
    };
QUORVA_PDF_FONT_CLASS(TPdfFixedWidth)
QUORVA_PDF_FONT_CLASS(TPdfFixedWidthBold)
QUORVA_PDF_FONT_CLASS(TPdfFixedWidthItalic)
QUORVA_PDF_FONT_CLASS(TPdfFixedWidthBoldItalic)
QUORVA_PDF_FONT_CLASS(TPdfArial)
QUORVA_PDF_FONT_CLASS(TPdfArialBold)
QUORVA_PDF_FONT_CLASS(TPdfArialItalic)
QUORVA_PDF_FONT_CLASS(TPdfArialBoldItalic)
QUORVA_PDF_FONT_CLASS(TPdfTimesRoman)
QUORVA_PDF_FONT_CLASS(TPdfTimesBold)
QUORVA_PDF_FONT_CLASS(TPdfTimesItalic)
QUORVA_PDF_FONT_CLASS(TPdfTimesBoldItalic)
QUORVA_PDF_FONT_CLASS(TPdfScript)
QUORVA_PDF_FONT_CLASS(TPdfVAGRounded)
#undef QUORVA_PDF_FONT_CLASS

using TPdfFontFactory = std::function<std::unique_ptr<TPdfFont>(TPdfObjectMgr*, const std::string&)>;

// The registry is filled with the fourteen standard fonts on first use.
void RegisterPdfFontClass(const std::string& name, TPdfFontFactory factory);
void UnregisterPdfFontClass(const std::string& name);
// Empty when nothing is registered under the name. The Unicode fonts
// (PdfUnicodeFont.h) are found beside the registered ones.
TPdfFontFactory FindPdfFontClass(const std::string& name);
std::vector<std::string> RegisteredPdfFontNames();
