#pragma once

#include "report/RpControls.h"
#include "report/RpTypes.h"
#include "report/pdf/PdfGraphics.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

class TRpCanvas;
class TRpPage;
class TRpReport;

// Replaces «NAME» placeholders: DATUM, UHRZEIT and SEITE built in, other
// names through the page design's OnReplaceVars; «?NAME» drops its line
// when the value is empty.
void ReplaceVariables(TRpControl* item, QString& text);

// PDF font of a family (TRpFontName) and style.
std::string RpPdfFontName(int family, bool bold, bool italic);

// A printable item in a band.
class TRpItem : public TRpControl {
public:
    TRpItem();
    QString ClassName() const override { return QStringLiteral("TRpItem"); }

    bool Printable = true;
    TPageSettings PageSettings = DefaultPageSettings;

    virtual void Print(TRpCanvas* canvas, TRect rect);
    virtual bool IsPrintable() const;
    TRpPage* Page() const;
    // True for an item that flows over pages and breaks them itself.
    virtual bool BreaksPagesItself() const { return false; }
    // Bottom of what the last Print put on the page; 0 when it keeps to
    // the rectangle it was given.
    virtual int PrintedBottom() const { return 0; }

protected:
    void CheckParent(TRpControl* parent) const override;
    bool AcceptsChildren() const override { return false; }
};

class TRpCustomLabel : public TRpItem {
public:
    QString ClassName() const override { return QStringLiteral("TRpCustomLabel"); }

    TColor Color = clWindow;
    TColor FontColor() const { return m_fontColor; }
    void SetFontColor(TColor value);
    TRpFontName FontName = fnArial;
    // Points; kept as twice the value.
    float FontSize() const { return m_fontSize / 2; }
    void SetFontSize(float value);
    float InternalFontSize() const { return m_fontSize; }
    bool FontBold = false;
    bool FontItalic = false;
    float CharSpace = 0;
    float WordSpace() const { return m_wordSpace; }
    void SetWordSpace(float value);
    TRpFrame Frame;
    bool PrintIfEmpty = true;

    // Name of the PDF font of FontName, FontBold and FontItalic.
    std::string PdfFontName() const;
    // Screen font size of the design surface.
    int ScreenFontSize() const;

protected:
    // Font, spacing and word spacing on the canvas.
    void ApplyFont(TRpCanvas* canvas) const;

private:
    TColor m_fontColor = clBlack;
    float m_fontSize = 12;
    float m_wordSpace = 0;
};

// One line.
class TRpLabel : public TRpCustomLabel {
public:
    QString ClassName() const override { return QStringLiteral("TRpLabel"); }

    QString Caption;
    bool Clipping = false;
    TAlignment Alignment = taLeftJustify;
    bool AlignJustified = false;

    float GetTextWidth();
    bool IsPrintable() const override;
    void Print(TRpCanvas* canvas, TRect rect) override;
};

// Several lines with word wrap and automatic height.
class TRpText : public TRpCustomLabel {
public:
    QString ClassName() const override { return QStringLiteral("TRpText"); }

    TAlignment Alignment = taLeftJustify;
    bool WordWrap = false;
    int BoderWidthTop = 1;
    int BoderWidthLeft = 1;
    int BoderWidthRight = 1;
    int BoderWidthBottom = 1;

    bool AutoStretch() const;
    void SetAutoStretch(bool value);
    float Leading() const;
    void SetLeading(float value);
    const QStringList& Lines() const { return m_lines; }
    void SetLines(const QStringList& lines);
    QString Text() const;
    void SetText(const QString& text);

    const QString& PreparedText() const { return m_prepared; }
    int MeasuredHeight() const { return m_measuredHeight; }
    void SetMeasuredHeight(int value) { m_measuredHeight = value; }

    virtual void PrepareText(TRpCanvas* canvas, const QString& text);
    virtual int TextHeight() const;
    bool IsPrintable() const override;
    void Print(TRpCanvas* canvas, TRect rect) override;
    // Prints a given text the way the item prints its own.
    void PrintText(TRpCanvas* canvas, TRect rect, const QString& text);
    // Width of the widest line of TEXT in the item's font, and the width
    // its lines have inside the item's frame and borders.
    float LineWidth(TRpCanvas* canvas, const QString& text) const;
    int InnerWidth() const;

protected:
    TRect InsetRect(const TRect& rect) const;

private:
    QString WrapText(TRpCanvas* canvas, const QString& text) const;

    bool m_autoStretch = false;
    float m_leading = 0;
    QStringList m_lines;
    QString m_prepared;
    int m_measuredHeight = 0;
};

// A picture: a bitmap or a JPEG picture that keeps its compressed data.
struct TRpPicture {
    TBitmap Bitmap;
    TJPEGImage Jpeg;

    bool IsJpeg() const { return !Jpeg.Empty(); }
    const TGraphic& Graphic() const;
    int Width() const { return Graphic().Width(); }
    int Height() const { return Graphic().Height(); }
    bool IsEmpty() const { return Width() <= 0 || Height() <= 0; }
    static TRpPicture FromImage(const QImage& image);
    static TRpPicture FromJpeg(const QByteArray& data);
    // Reads a picture file (JPEG kept compressed unless asBitmap); raises
    // ERpError with a German message when it cannot be read, and
    // ERpFileTooLarge when it holds more than MaxFileBytes.
    static TRpPicture LoadFromFile(const QString& fileName, bool asBitmap);
    static constexpr qint64 MaxFileBytes = qint64(64) << 20;
};

class TRpImage : public TRpItem {
public:
    TRpImage();
    QString ClassName() const override { return QStringLiteral("TRpImage"); }

    bool SharedImage = true;
    TStretchMode Stretch = smStretchProportional;
    std::function<void(TRpImage* sender)> BeforePrint;

    const TRpPicture& Picture() const { return m_picture; }
    virtual void SetPicture(const TRpPicture& picture);
    void ClearPicture() { m_picture = TRpPicture(); }
    void Print(TRpCanvas* canvas, TRect rect) override;
    // A grid cell: its picture may differ from row to row, so it is never
    // shared under the item's name.
    virtual void PrintCell(TRpCanvas* canvas, TRect rect);

protected:
    void PrintImage(TRpCanvas* canvas, const TRect& rect, bool shared);
    void DrawPicture(TRpCanvas* canvas, const TRect& rect, const std::string& name, float pageHeight);
    std::string FreeImageName(TRpCanvas* canvas);

    TRpPicture m_picture;
    // Where the search for a free image name goes on.
    int m_imageNumber = 0;
};

class TRpJpegImage : public TRpImage {
public:
    QString ClassName() const override { return QStringLiteral("TRpJpegImage"); }
    void SetPicture(const TRpPicture& picture) override;
    void Print(TRpCanvas* canvas, TRect rect) override;
    void PrintCell(TRpCanvas* canvas, TRect rect) override { Print(canvas, rect); }
};
