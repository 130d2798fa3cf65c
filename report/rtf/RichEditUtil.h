#pragma once

#include "report/rtf/RichEdit98.h"

#include <QImage>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// Walks a laid-out rich text character by character for the report's
// rich-text item: reports each change of the character format and hands
// every character, with its place in X, Y and Bottom, to the caller.
using TSetAttributeProc = std::function<void(const QString& name, const QVariant& value)>;
// Code of one character: its Windows-1252 byte, or its Unicode code point
// (always above 255) when Windows-1252 has none; 30 at the start of a table
// row and 31 for an embedded picture.
using TPrintCharProc = std::function<void(char32_t code)>;

class TRichEditUtil {
public:
    TRichEdit98* RichEdit = nullptr;

    // Left of the current character, its baseline estimate and the bottom of
    // its line, in pixels of the rich text.
    int X = 0;
    int Y = 0;
    int Bottom = 0;
    int LineHeight = 0;

    // Characters From (negative: 0) to To (exclusive; negative: no limit).
    // A missing part is reported through the interaction service and the
    // walk does nothing.
    void Render(int From, int To, const TSetAttributeProc& SetAttributeProc, const TPrintCharProc& PrintCharProc);
    // Forgets the remembered formats and reports every attribute of the
    // current character.
    void InitAttributes(const TSetAttributeProc& SetAttributeProc);
    // Y of character Start + Count minus Y of character Start, plus 1.
    int TextHeightPixels(int Start, int Count) const;
    void TrimTrailingBlanks();
    // The range drawn into a picture Scale times its size in pixels (its
    // embedded pictures; text is printed by the item itself); a null image
    // for an empty range.
    QImage RangeToBitmap(int& Start, int Count, double Scale, int MaxHeight) const;

    // The character being walked and the formats remembered for it.
    int Index() const { return m_index; }
    const RtfAbsatzformat& Absatzformat() const { return m_absatz; }
    bool InTable() const { return m_tabelle; }
    const RtfZeichenformat& Zeichenformat() const { return m_zeichen ? *m_zeichen : m_leer; }

private:
    void attribute(const TSetAttributeProc& proc);
    void setzen();
    char32_t zeichenCode(char16_t c, int index) const;

    int m_index = 0;
    RtfAbsatzformat m_absatz;
    bool m_tabelle = false;
    std::optional<RtfZeichenformat> m_zeichen;
    RtfZeichenformat m_leer;
};

// Layout units (half points) per pixel of the rich text, at the screen's
// dots per inch: 1.5 at 96.
double RichEditSkalierung(int pixelsPerInch = 96);
