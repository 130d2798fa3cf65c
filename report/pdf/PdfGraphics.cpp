/*
 * Holds in-memory bitmaps and JPEG images. TBitmap stores pixels row by row, with each row padded
 * to a 4-byte multiple. Indexed formats (1, 4 and 8 bits) resolve pixels through a palette, while
 * the other formats pack blue, green and red directly. TJPEGImage keeps the raw JPEG bytes after
 * reading only the header for size and component count, and decodes them through libjpeg into a
 * 24-bit TBitmap only when ToBitmap is called. libjpeg errors longjmp back into the calling method
 * and become exceptions.
 */
#include "report/pdf/PdfGraphics.h"

#include "report/pdf/PdfTypes.h"

#include <cstdio> // before jpeglib.h, which needs FILE
#include <jpeglib.h>

#include <csetjmp>
#include <fstream>
#include <iterator>

namespace {

// 1-bit gets black and white, 4-bit gets a fixed 16-colour table, and 8-bit gets a grey ramp where
// entry i is (i, i, i). Direct-colour formats get an empty palette.
std::vector<TPaletteEntry> defaultPalette(TPixelFormat format)
{
    std::vector<TPaletteEntry> palette;
    if (format == TPixelFormat::pf1bit) {
        palette = {{0, 0, 0}, {255, 255, 255}};
    } else if (format == TPixelFormat::pf4bit) {
        static const std::uint8_t vga[16][3] = {
            {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
            {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
            {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        for (const auto& c : vga)
            palette.push_back({c[0], c[1], c[2]});
    } else if (format == TPixelFormat::pf8bit) {
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            palette.push_back({v, v, v});
        }
    }
    return palette;
}

// Widens a 5-bit channel to 8 bits by repeating its top bits into the low bits, so 31 becomes 248
// | 7 = 255 and 16 becomes 128 | 4 = 132.
std::uint8_t expand5(unsigned v)
{
    return static_cast<std::uint8_t>((v << 3) | (v >> 2));
}

// The same idea for 6 bits: 63 becomes 252 | 3 = 255.
std::uint8_t expand6(unsigned v)
{
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// libjpeg reports errors through longjmp; the message is kept for the
// exception raised afterwards.
struct JpegError {
    // It must stay the first member, because jpegErrorExit casts the jpeg_error_mgr pointer that
    // libjpeg holds back to JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr info)
{
    auto* const error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    // This never returns. Control resumes at the setjmp in the calling method, which destroys the
    // decompressor and throws.
    std::longjmp(error->jump, 1);
}

// Warnings and trace messages are discarded. Only fatal errors reach jpegErrorExit.
void jpegSilent(j_common_ptr, int) {}

} // namespace

TBitmap::TBitmap(int width, int height, TPixelFormat format)
{
    SetSize(width, height, format);
}

// The 15-bit format is stored in 16 bits, just like the 16-bit format. The return after the switch
// covers enum values that no case names.
int TBitmap::BitsPerPixel() const
{
    switch (m_format) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit: return 16;
    case TPixelFormat::pf24bit: return 24;
    case TPixelFormat::pf32bit: return 32;
    }
    return 24;
}

// Negative sizes throw before any state changes. Rows are rounded up to whole 32-bit words. For
// example, width 10 at 24 bits gives 240 bits, and (240 + 31) / 32 * 4 = 32 bytes, of which 30 are
// used. Width 3 at 1 bit gives 4 bytes. All pixels are zeroed and the palette is reset to the
// default, so call SetPalette after SetSize.
void TBitmap::SetSize(int width, int height, TPixelFormat format)
{
    if (width < 0 || height < 0)
        throw EPdfInvalidValue("SetSize --invalid bitmap size.");
    m_width = width;
    m_height = height;
    m_format = format;
    const auto bits = static_cast<std::size_t>(width) * static_cast<std::size_t>(BitsPerPixel());
    m_rowBytes = (bits + 31) / 32 * 4;
    m_pixels.assign(m_rowBytes * static_cast<std::size_t>(height), 0);
    m_palette = defaultPalette(format);
}

std::uint8_t* TBitmap::ScanLine(int row)
{
    return m_pixels.data() + m_rowBytes * static_cast<std::size_t>(row);
}

const std::uint8_t* TBitmap::ScanLine(int row) const
{
    return m_pixels.data() + m_rowBytes * static_cast<std::size_t>(row);
}

void TBitmap::SetPalette(std::vector<TPaletteEntry> palette)
{
    m_palette = std::move(palette);
}

bool TBitmap::IsIndexed() const
{
    return m_format == TPixelFormat::pf1bit || m_format == TPixelFormat::pf4bit || m_format == TPixelFormat::pf8bit;
}

// In 1-bit rows the leftmost pixel is the most significant bit, so x = 10 reads byte 1 shifted
// right by 5. In 4-bit rows even x is the high nibble.
static std::uint8_t indexAt(const std::uint8_t* line, TPixelFormat format, int x)
{
    switch (format) {
    case TPixelFormat::pf1bit: return (line[x >> 3] >> (7 - (x & 7))) & 1;
    case TPixelFormat::pf4bit: return (x & 1) ? (line[x >> 1] & 15) : (line[x >> 1] >> 4);
    default: return line[x];
    }
}

// An index beyond the palette yields a default-constructed entry instead of reading past the
// vector. Direct formats are stored blue first, so red is read from the highest byte of each
// pixel.
TPaletteEntry TBitmap::Pixel(int x, int y) const
{
    const std::uint8_t* const line = ScanLine(y);
    if (IsIndexed()) {
        const std::uint8_t index = indexAt(line, m_format, x);
        return index < m_palette.size() ? m_palette[index] : TPaletteEntry{};
    }
    switch (m_format) {
    case TPixelFormat::pf15bit: {
        const unsigned v = line[2 * x] | (line[2 * x + 1] << 8);
        return {expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(v & 31)};
    }
    case TPixelFormat::pf16bit: {
        const unsigned v = line[2 * x] | (line[2 * x + 1] << 8);
        return {expand5((v >> 11) & 31), expand6((v >> 5) & 63), expand5(v & 31)};
    }
    case TPixelFormat::pf32bit: return {line[4 * x + 2], line[4 * x + 1], line[4 * x]};
    default: return {line[3 * x + 2], line[3 * x + 1], line[3 * x]};
    }
}

// Channels are truncated to 5 or 6 bits, so reading a pixel back may not return exactly the colour
// written. Indexed formats throw and must use SetPixelIndex.
void TBitmap::SetPixelRGB(int x, int y, TPaletteEntry color)
{
    std::uint8_t* const line = ScanLine(y);
    switch (m_format) {
    case TPixelFormat::pf15bit: {
        const unsigned v = ((color.Red >> 3) << 10) | ((color.Green >> 3) << 5) | (color.Blue >> 3);
        line[2 * x] = static_cast<std::uint8_t>(v);
        line[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
        break;
    }
    case TPixelFormat::pf16bit: {
        const unsigned v = ((color.Red >> 3) << 11) | ((color.Green >> 2) << 5) | (color.Blue >> 3);
        line[2 * x] = static_cast<std::uint8_t>(v);
        line[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
        break;
    }
    case TPixelFormat::pf24bit:
        line[3 * x] = color.Blue;
        line[3 * x + 1] = color.Green;
        line[3 * x + 2] = color.Red;
        break;
    case TPixelFormat::pf32bit:
        line[4 * x] = color.Blue;
        line[4 * x + 1] = color.Green;
        line[4 * x + 2] = color.Red;
        break;
    default:
        throw EPdfInvalidOperation("SetPixelRGB --indexed bitmap.");
    }
}

// The index is masked to the pixel width. For example, 0x13 in a 4-bit bitmap stores 3, and only
// bit 0 counts at 1 bit. Neighbouring pixels that share the byte are preserved.
void TBitmap::SetPixelIndex(int x, int y, std::uint8_t index)
{
    std::uint8_t* const line = ScanLine(y);
    switch (m_format) {
    case TPixelFormat::pf1bit: {
        const auto mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
        line[x >> 3] = static_cast<std::uint8_t>((index & 1) ? (line[x >> 3] | mask) : (line[x >> 3] & ~mask));
        break;
    }
    case TPixelFormat::pf4bit:
        if (x & 1)
            line[x >> 1] = static_cast<std::uint8_t>((line[x >> 1] & 0xF0) | (index & 15));
        else
            line[x >> 1] = static_cast<std::uint8_t>((line[x >> 1] & 0x0F) | ((index & 15) << 4));
        break;
    case TPixelFormat::pf8bit:
        line[x] = index;
        break;
    default:
        throw EPdfInvalidOperation("SetPixelIndex --not an indexed bitmap.");
    }
}

// Only the header is parsed, to validate the data and learn width, height and components. The full
// bytes are kept unchanged for ToBitmap. On a libjpeg error the members are not touched.
void TJPEGImage::LoadFromData(std::string data)
{
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.emit_message = jpegSilent;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        throw EPdfInvalidImageFormat(std::string("LoadFromData --invalid jpeg data: ") + error.message);
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    const int width = static_cast<int>(info.image_width);
    const int height = static_cast<int>(info.image_height);
    const int components = info.num_components;
    const bool adobe = info.saw_Adobe_marker != 0;
    jpeg_destroy_decompress(&info);

    m_data = std::move(data);
    m_width = width;
    m_height = height;
    m_components = components;
    // Adobe writers store CMYK inverted.
    m_adobeInverted = adobe && components == 4;
}

void TJPEGImage::LoadFromFile(const std::string& fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        throw EPdfStreamError("LoadFromFile --cannot open file " + fileName);
    std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    LoadFromData(std::move(data));
}

// Empty data returns the default-constructed bitmap without calling libjpeg. The output is always
// 24-bit, whatever the source colour space.
TBitmap TJPEGImage::ToBitmap() const
{
    TBitmap bitmap;
    if (m_data.empty())
        return bitmap;
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.emit_message = jpegSilent;
    std::vector<std::uint8_t> row;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        throw EPdfInvalidImageFormat(std::string("ToBitmap --invalid jpeg data: ") + error.message);
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(m_data.data()),
                 static_cast<unsigned long>(m_data.size()));
    jpeg_read_header(&info, TRUE);
    const bool cmyk = info.num_components == 4;
    // Four-component sources are decoded as CMYK and converted by hand below. All others are asked
    // to output RGB.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    bitmap.SetSize(static_cast<int>(info.output_width), static_cast<int>(info.output_height), TPixelFormat::pf24bit);
    row.resize(static_cast<std::size_t>(info.output_width) * static_cast<std::size_t>(info.output_components));
    while (info.output_scanline < info.output_height) {
        const int y = static_cast<int>(info.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        std::uint8_t* const out = bitmap.ScanLine(y);
        for (std::size_t x = 0; x < info.output_width; ++x) {
            std::uint8_t r, g, b;
            if (cmyk) {
                unsigned c = row[4 * x], m = row[4 * x + 1], ye = row[4 * x + 2], k = row[4 * x + 3];
                // Non-Adobe CMYK is inverted here, so both cases reach the same convention, where
                // 255 means no ink. Each channel is then scaled by k: c = 128 with k = 255 gives r
                // = 128, and any k = 0 gives black.
                if (!m_adobeInverted) {
                    c = 255 - c;
                    m = 255 - m;
                    ye = 255 - ye;
                    k = 255 - k;
                }
                r = static_cast<std::uint8_t>(c * k / 255);
                g = static_cast<std::uint8_t>(m * k / 255);
                b = static_cast<std::uint8_t>(ye * k / 255);
            } else {
                r = row[3 * x];
                g = row[3 * x + 1];
                b = row[3 * x + 2];
            }
            // Stored in blue, green, red order to match Pixel and SetPixelRGB for the 24-bit
            // format.
            out[3 * x] = b;
            out[3 * x + 1] = g;
            out[3 * x + 2] = r;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return bitmap;
}
