#pragma once

// Pictures handed to the PDF writer: a bitmap with scan lines and palette,
// and a JPEG picture that keeps its compressed data.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual const char* ClassName() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
};

enum class TPixelFormat { pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

struct TPaletteEntry {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    bool operator==(const TPaletteEntry&) const = default;
};

// Rows top to bottom, each padded to 4 bytes. 1 and 4 bits: high bits first;
// 15 and 16 bits: little-endian 5-5-5 and 5-6-5 words; 24 bits: blue, green,
// red; 32 bits: blue, green, red, unused.
class TBitmap final : public TGraphic {
public:
    TBitmap() = default;
    TBitmap(int width, int height, TPixelFormat format);
    const char* ClassName() const override { return "TBitmap"; }
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    TPixelFormat PixelFormat() const { return m_format; }
    // Resets the pixels to zero.
    void SetSize(int width, int height, TPixelFormat format);
    int BitsPerPixel() const;
    std::size_t RowBytes() const { return m_rowBytes; }
    std::uint8_t* ScanLine(int row);
    const std::uint8_t* ScanLine(int row) const;
    // Palette of indexed formats (at most 2, 16 or 256 entries).
    const std::vector<TPaletteEntry>& Palette() const { return m_palette; }
    void SetPalette(std::vector<TPaletteEntry> palette);
    bool IsIndexed() const;
    // Colour of one pixel, palette resolved.
    TPaletteEntry Pixel(int x, int y) const;
    void SetPixelRGB(int x, int y, TPaletteEntry color);
    void SetPixelIndex(int x, int y, std::uint8_t index);

private:
    int m_width = 0;
    int m_height = 0;
    TPixelFormat m_format = TPixelFormat::pf24bit;
    std::size_t m_rowBytes = 0;
    std::vector<std::uint8_t> m_pixels;
    std::vector<TPaletteEntry> m_palette;
};

// A JPEG file kept as it is; libjpeg reads its header.
class TJPEGImage final : public TGraphic {
public:
    TJPEGImage() = default;
    const char* ClassName() const override { return "TJPEGImage"; }
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    // 1 grey, 3 YCbCr/RGB, 4 CMYK/YCCK.
    int Components() const { return m_components; }
    // Set when the file is an Adobe JPEG with inverted CMYK values.
    bool AdobeInverted() const { return m_adobeInverted; }
    // Takes the bytes of a complete JPEG file; bad data raises
    // EPdfInvalidImageFormat and leaves the picture unchanged.
    void LoadFromData(std::string data);
    void LoadFromFile(const std::string& fileName);
    const std::string& Data() const { return m_data; }
    bool Empty() const { return m_data.empty(); }
    // Decodes the picture into a 24-bit bitmap.
    TBitmap ToBitmap() const;

private:
    std::string m_data;
    int m_width = 0;
    int m_height = 0;
    int m_components = 0;
    bool m_adobeInverted = false;
};
