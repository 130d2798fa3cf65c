#pragma once

#include "report/rtf/Rtf.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <memory>
#include <vector>

// A rich text laid out like a rich-edit control of the given width at
// 96 dpi, on the metrics of the PDF fonts that print it, without a window: the
// report's rich-text item and the label printing ask it where each character
// stands and how it looks. The text is the paragraphs joined with '\r';
// character positions count in it.
class TRichEdit98 {
public:
    TRichEdit98();
    ~TRichEdit98();
    TRichEdit98(const TRichEdit98& other);
    TRichEdit98& operator=(const TRichEdit98& other);

    int Left = 0;
    int Top = 0;
    bool Visible = true;
    int Width() const { return m_width; }
    void SetWidth(int pixels);
    int Height = 0;
    // Lines break at the width; without it only at paragraph and line ends.
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value);

    // The text as RTF.
    QByteArray RtfText() const;
    // Loads RTF; the German error of a malformed text (what was read before
    // the error is kept), empty when read.
    QString SetRtfText(const QByteArray& rtf);
    const RtfDokument& Dokument() const { return m_dokument; }
    void SetDokument(RtfDokument dokument);

    int TextLength() const;
    // The character at index; 0 past the end. A picture reads as '?'.
    char16_t CharAt(int index) const;
    // Top left of the character in pixels; past the end the place after the
    // last character (the start of the empty last line after a '\r').
    QPoint PosFromChar(int index) const;
    // Height of the line of the character, with its spacing, in pixels.
    int LineHeightAt(int index) const;
    // Height of the laid-out text in pixels.
    int TextHeight() const;
    RtfZeichenformat CharFormat(int index) const;
    RtfAbsatzformat ParaFormat(int index) const;
    // The picture at index, or null.
    const RtfBild* ObjectAt(int index) const;

    // Removes trailing blanks and control characters, then ends the text
    // with one paragraph end.
    void TrimTrailingBlanks();

private:
    struct Layout;
    const Layout& layout() const;

    RtfDokument m_dokument;
    int m_width = 200;
    bool m_wordWrap = true;
    // Computed on the first question after a change.
    mutable std::unique_ptr<Layout> m_layout;
};

// Width of one character in pixels at 96 dpi, as the layout measures it.
// Characters Windows-1252 cannot hold are measured as the Unicode font that
// prints them draws them.
double RichEditZeichenbreite(char32_t ch, const RtfZeichenformat& format);
// Index of the PDF font family of a screen font: 0 fixed width (any face
// not listed), 1 "Arial", 2 "Times New Roman", 3 "Script BT".
int RichEditSchriftfamilie(const QString& faceName);
// A table row in pixels: its left edge and the right edge of a cell (from 0).
double RichEditZeilenanfang(const RtfAbsatzformat& format);
double RichEditZellkante(const RtfAbsatzformat& format, int zelle);
