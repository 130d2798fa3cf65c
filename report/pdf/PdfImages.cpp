/*
 * Turns pictures into PDF image XObjects through a registry that maps a kind name to a factory of
 * creators. CreatePdfImage looks the name up, builds a fresh creator for that one call and hands
 * it the picture. The bitmap creator first decodes a TJPEGImage into a bitmap. It then writes
 * either one palette index byte per pixel under an Indexed colour space, or packed RGB bytes, and
 * marks the stream FlateDecode. The JPEG creator copies the compressed file unchanged under
 * DCTDecode. Each image is built as a new stream, then its data, then its colour space, size and
 * filter entries.
 */
#include "report/pdf/PdfImages.h"

#include <map>

namespace {

// Built on first use by imageRegistry, so the two built-in kinds are present before any lookup,
// registration or removal.
struct ImageRegistry {
    std::map<std::string, TPdfImageCreatorFactory> factories;
    ImageRegistry()
    {
        factories["Pdf-Bitmap"] = [] { return std::unique_ptr<TPdfImageCreator>(std::make_unique<TPdfBitmapImage>()); };
        factories["Pdf-Jpeg"] = [] { return std::unique_ptr<TPdfImageCreator>(std::make_unique<TPdfJpegImage>()); };
    }
};

ImageRegistry& imageRegistry()
{
    // A function-local static, created at the first call and shared by every later caller.
    static ImageRegistry instance;
    return instance;
}

std::unique_ptr<TPdfImage> newImageStream()
{
    auto image = std::make_unique<TPdfImage>();
    // Type and Subtype mark the stream as an image XObject; the caller still has to place it in a
    // document.
    image->Attributes().AddNameItem("Type", "XObject");
    image->Attributes().AddNameItem("Subtype", "Image");
    return image;
}

void addSize(TPdfImage& image, int width, int height)
{
    image.Attributes().AddItem("Width", std::make_unique<TPdfNumber>(width));
    image.Attributes().AddItem("Height", std::make_unique<TPdfNumber>(height));
    // Every image written here declares 8 bits per component: indexed data stores one byte per
    // index, RGB one byte per channel, and JPEG data is declared the same way.
    image.Attributes().AddItem("BitsPerComponent", std::make_unique<TPdfNumber>(8));
}

void addFilter(TPdfImage& image, const char* filter)
{
    // Appends to the Filter array the stream already holds rather than creating one, so that entry
    // has to exist on the new image.
    image.Attributes().PdfArrayByName("Filter")->AddItem(std::make_unique<TPdfName>(filter));
}

// 1, 4 and 8 bits per pixel: one palette index byte per pixel.
void writeIndexed(const TBitmap& bitmap, TPdfImage& image)
{
    // Throws before any pixel data is written; without a palette there are no colours to map the
    // indices to.
    if (bitmap.Palette().empty())
        throw EPdfInvalidImageFormat("failed to get Palette..");
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    std::string data;
    // One byte per pixel whatever the source depth, so the output has no row padding.
    data.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    char* out = data.data();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* const line = bitmap.ScanLine(y);
        switch (bitmap.PixelFormat()) {
        case TPixelFormat::pf1bit:
            for (int x = 0; x < width; ++x)
                *out++ = static_cast<char>((line[x >> 3] >> (7 - (x & 7))) & 1);
            break;
        case TPixelFormat::pf4bit:
            for (int x = 0; x < width; ++x)
                *out++ = static_cast<char>((x & 1) ? (line[x >> 1] & 15) : (line[x >> 1] >> 4));
            break;
        default:
            // 8-bit rows already hold one index per byte; only the padding at the end of the row
            // is left out.
            out = std::copy(line, line + width, out);
            break;
        }
    }
    image.Stream().Assign(std::move(data));

    static const char hex[] = "0123456789ABCDEF";
    auto lookup = std::make_unique<TPdfBinary>();
    std::string table;
    // '<', then 256 entries of six hex digits and a space, then '>'.
    table.reserve(2 + 256 * 7);
    table += '<';
    const auto& palette = bitmap.Palette();
    // Always 256 entries to match the highest index 255 declared below, even for a 2- or 16-colour
    // palette.
    for (std::size_t i = 0; i < 256; ++i) {
        // Entries past the bitmap's own palette are black.
        const TPaletteEntry entry = i < palette.size() ? palette[i] : TPaletteEntry{};
        for (const std::uint8_t c : {entry.Red, entry.Green, entry.Blue}) {
            table += hex[c >> 4];
            table += hex[c & 15];
        }
        table += ' ';
    }
    table += '>';
    lookup->Stream().Append(table);
    auto colorSpace = std::make_unique<TPdfArray>();
    colorSpace->AddItem(std::make_unique<TPdfName>("Indexed"));
    colorSpace->AddItem(std::make_unique<TPdfName>("DeviceRGB"));
    colorSpace->AddItem(std::make_unique<TPdfNumber>(255));
    colorSpace->AddItem(std::move(lookup));
    // The colour space reads [/Indexed /DeviceRGB 255 <table>], with the table written inline as a
    // hex string.
    image.Attributes().AddItem("ColorSpace", std::move(colorSpace));
}

// Every other format: three bytes red, green, blue per pixel, no padding.
void writeRgb(const TBitmap& bitmap, TPdfImage& image)
{
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    // Three bytes per pixel with no padding: a 10-pixel row takes 30 bytes.
    const std::size_t rowSize = static_cast<std::size_t>(width) * 3;
    std::string data;
    // Sized once; rows are converted in place.
    data.resize(rowSize * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Added inside the loop, so a bitmap of zero height gets no ColorSpace entry.
        if (y == 0)
            image.Attributes().AddNameItem("ColorSpace", "DeviceRGB");
        const std::uint8_t* __restrict line = bitmap.ScanLine(y);
        std::uint8_t* __restrict out =
            reinterpret_cast<std::uint8_t*>(data.data()) + rowSize * static_cast<std::size_t>(y);
        switch (bitmap.PixelFormat()) {
        case TPixelFormat::pf24bit:
            for (int x = 0; x < width; ++x, out += 3, line += 3) {
                // Source bytes are blue, green, red; the output order is red, green, blue.
                out[0] = line[2];
                out[1] = line[1];
                out[2] = line[0];
            }
            break;
        case TPixelFormat::pf32bit:
            // The same swap, with the fourth, unused byte skipped by stepping 4.
            for (int x = 0; x < width; ++x, out += 3, line += 4) {
                out[0] = line[2];
                out[1] = line[1];
                out[2] = line[0];
            }
            break;
        default:
            for (int x = 0; x < width; ++x, out += 3) {
                // 15- and 16-bit words go through Pixel, which unpacks one pixel per call.
                const TPaletteEntry c = bitmap.Pixel(x, y);
                out[0] = c.Red;
                out[1] = c.Green;
                out[2] = c.Blue;
            }
            break;
        }
    }
    image.Stream().Assign(std::move(data));
}

} // namespace

std::unique_ptr<TPdfImage> TPdfImageCreator::CreateImage(const TGraphic&)
{
    return nullptr;
}

std::unique_ptr<TPdfImage> TPdfBitmapImage::CreateImage(const TGraphic& graphic)
{
    const TBitmap* bitmap = dynamic_cast<const TBitmap*>(&graphic);
    // Holds a decoded JPEG for the rest of the call; bitmap then points into it.
    TBitmap decoded;
    if (!bitmap) {
        const auto* const jpeg = dynamic_cast<const TJPEGImage*>(&graphic);
        if (!jpeg)
            throw EPdfInvalidImageFormat(std::string("CreateImage --cannot convert ") + graphic.ClassName() +
                                         " to a bitmap.");
        decoded = jpeg->ToBitmap();
        bitmap = &decoded;
    }
    auto image = newImageStream();
    // The bitmap's own depth chooses the layout; a decoded JPEG is 24-bit and takes the RGB path.
    if (bitmap->IsIndexed())
        writeIndexed(*bitmap, *image);
    else
        writeRgb(*bitmap, *image);
    addSize(*image, bitmap->Width(), bitmap->Height());
    addFilter(*image, "FlateDecode");
    return image;
}

std::unique_ptr<TPdfImage> TPdfJpegImage::CreateImage(const TGraphic& graphic)
{
    const auto* const jpeg = dynamic_cast<const TJPEGImage*>(&graphic);
    // Anything but a JPEG is refused; this creator does no conversion.
    if (!jpeg)
        throw EPdfInvalidValue(std::string("only jpeg image is allowed. (") + graphic.ClassName() + ")");
    if (jpeg->Empty())
        throw EPdfInvalidImageFormat("CreateImage --the jpeg image is empty.");
    auto image = newImageStream();
    // The JPEG bytes are copied unchanged, and the reader decodes them through DCTDecode.
    image->Stream().Append(jpeg->Data());
    // The colour space follows the component count; grey and CMYK data
    // declared as RGB would show wrong colours or fail to decode.
    switch (jpeg->Components()) {
    case 1:
        image->Attributes().AddNameItem("ColorSpace", "DeviceGray");
        break;
    case 4:
        image->Attributes().AddNameItem("ColorSpace", "DeviceCMYK");
        break;
    // Every other component count, three included, is declared RGB.
    default:
        image->Attributes().AddNameItem("ColorSpace", "DeviceRGB");
        break;
    }
    addSize(*image, jpeg->Width(), jpeg->Height());
    // Adobe CMYK data holds inverted ink; the decode array turns it back.
    if (jpeg->AdobeInverted())
        image->Attributes().AddItem("Decode", TPdfArray::CreateNumArray(nullptr, {1, 0, 1, 0, 1, 0, 1, 0}));
    addFilter(*image, "DCTDecode");
    return image;
}

void RegisterPdfImageClass(const std::string& kindName, TPdfImageCreatorFactory factory)
{
    // Overwrites an earlier factory under the same name, the built-in ones included.
    imageRegistry().factories[kindName] = std::move(factory);
}

void UnregisterPdfImageClass(const std::string& kindName)
{
    // Removing a name that is not registered does nothing.
    imageRegistry().factories.erase(kindName);
}

std::unique_ptr<TPdfImage> CreatePdfImage(const TGraphic& graphic, const std::string& kindName)
{
    const auto& factories = imageRegistry().factories;
    const auto it = factories.find(kindName);
    if (it == factories.end())
        throw EPdfInvalidValue("CreatePdfImage --image class not found: " + kindName);
    // The creator exists for this call alone and is destroyed on return; the image it made
    // outlives it.
    const std::unique_ptr<TPdfImageCreator> creator = it->second();
    return creator->CreateImage(graphic);
}
