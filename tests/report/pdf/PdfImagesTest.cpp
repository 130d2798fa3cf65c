/*
 * Tests how CreatePdfImage turns pictures into PDF image XObjects, chosen by class name.
 * "Pdf-Bitmap" writes raw samples: 1-, 4- and 8-bit bitmaps become one byte per pixel with a
 * 256-entry indexed RGB palette, other pixel formats become red-green-blue byte triples, and JPEG
 * pictures are decoded to RGB first. "Pdf-Jpeg" embeds the JPEG bytes unchanged under DCTDecode,
 * declares a colour space from the component count, and refuses anything else. Two helpers give
 * the written colour space and the expected palette text. The last two tests save whole documents
 * and check them with qpdf, pdfimages and pdftoppm, so those tools must be installed.
 */
#include "report/pdf/PdfImages.h"

#include "PdfTestSupport.h"
#include "report/pdf/PdfCanvas.h"
#include "report/pdf/PdfDoc.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// An empty string stands for "no ColorSpace entry", which is what a picture without rows gets.
std::string colorSpaceBytes(TPdfImage& image)
{
    TPdfObject* const space = image.Attributes().ValueByName("ColorSpace");
    return space ? pdftest::valueBytes(*space) : std::string();
}

// The palette always has 256 entries; those past the given list are filled with the zero entry
// (black). Each entry is six uppercase hex digits plus a blank, so {255, 255, 255} becomes "FFFFFF
// ".
std::string paletteString(const std::vector<TPaletteEntry>& entries)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string s = "[/Indexed /DeviceRGB 255 <";
    for (std::size_t i = 0; i < 256; ++i) {
        const TPaletteEntry e = i < entries.size() ? entries[i] : TPaletteEntry{};
        for (const std::uint8_t c : {e.Red, e.Green, e.Blue}) {
            s += hex[c >> 4];
            s += hex[c & 15];
        }
        s += ' ';
    }
    return s + "> ]";
}

// Pixels set at x = 0, 3, 6, 9 in row 0 and x = 9 in row 1. At one byte per pixel and no row
// padding, this gives 10 × 2 = 20 bytes.
TEST(PdfBitmapImage, MonochromeBecomesEightBitIndexedWithBlackPadding)
{
    TBitmap bitmap(10, 2, TPixelFormat::pf1bit);
    for (int x = 0; x < 10; x += 3)
        bitmap.SetPixelIndex(x, 0, 1);
    bitmap.SetPixelIndex(9, 1, 1);
    auto image = CreatePdfImage(bitmap, "Pdf-Bitmap");
    EXPECT_EQ(image->Stream().Data(), std::string("\1\0\0\1\0\0\1\0\0\1"
                                                  "\0\0\0\0\0\0\0\0\0\1",
                                                  20));
    EXPECT_EQ(colorSpaceBytes(*image), paletteString({{0, 0, 0}, {255, 255, 255}}));
    // The third entry starting with "0" shows that the two-colour palette is padded.
    EXPECT_EQ(colorSpaceBytes(*image).substr(0, 41), "[/Indexed /DeviceRGB 255 <000000 FFFFFF 0");
}

// The bitmap itself stores 4 bytes per 3-pixel row, but the stream carries only 3 per row, giving
// 6 bytes in all.
TEST(PdfBitmapImage, IndexedRowsHaveNoPadding)
{
    TBitmap bitmap(3, 2, TPixelFormat::pf8bit);
    std::vector<TPaletteEntry> palette = {{1, 2, 3}, {0xAB, 0xCD, 0xEF}, {255, 0, 16}};
    bitmap.SetPalette(palette);
    bitmap.SetPixelIndex(0, 0, 2);
    bitmap.SetPixelIndex(2, 0, 1);
    bitmap.SetPixelIndex(1, 1, 1);
    EXPECT_EQ(bitmap.RowBytes(), 4u);
    auto image = CreatePdfImage(bitmap, "Pdf-Bitmap");
    EXPECT_EQ(image->Stream().Data(), std::string("\2\0\1\0\1\0", 6));
    EXPECT_EQ(colorSpaceBytes(*image), paletteString(palette));

    TBitmap sixteen(5, 1, TPixelFormat::pf4bit);
    for (int x = 0; x < 5; ++x)
        sixteen.SetPixelIndex(x, 0, static_cast<std::uint8_t>(x * 3 + 1));
    auto nibbles = CreatePdfImage(sixteen, "Pdf-Bitmap");
    EXPECT_EQ(nibbles->Stream().Data(), std::string("\1\4\7\12\15", 5));
    EXPECT_EQ(colorSpaceBytes(*nibbles), paletteString(sixteen.Palette()));
}

// The expected bytes come from each pixel as the bitmap stored it, since 15- and 16-bit formats
// drop low bits. Only the 24- and 32-bit formats are held to the exact input colours.
TEST(PdfBitmapImage, OtherFormatsBecomeRgbRedFirst)
{
    const TPaletteEntry colors[] = {{255, 0, 0}, {0, 128, 255}, {16, 32, 64}};
    for (const TPixelFormat format :
         {TPixelFormat::pf24bit, TPixelFormat::pf32bit, TPixelFormat::pf16bit, TPixelFormat::pf15bit}) {
        SCOPED_TRACE(static_cast<int>(format));
        TBitmap bitmap(3, 1, format);
        for (int x = 0; x < 3; ++x)
            bitmap.SetPixelRGB(x, 0, colors[x]);
        auto image = CreatePdfImage(bitmap, "Pdf-Bitmap");
        std::string expected;
        for (int x = 0; x < 3; ++x) {
            const TPaletteEntry stored = bitmap.Pixel(x, 0);
            expected += static_cast<char>(stored.Red);
            expected += static_cast<char>(stored.Green);
            expected += static_cast<char>(stored.Blue);
        }
        EXPECT_EQ(image->Stream().Data(), expected);
        EXPECT_EQ(colorSpaceBytes(*image), "/DeviceRGB");
        if (format == TPixelFormat::pf24bit || format == TPixelFormat::pf32bit) {
            EXPECT_EQ(expected, std::string("\xFF\0\0\0\x80\xFF\x10\x20\x40", 9));
        }
    }
    // 5-6-5: the channels keep their upper bits
    TBitmap wide(1, 1, TPixelFormat::pf16bit);
    // The expected bytes match repeating each channel's top bits into its low ones. For example,
    // green 128 keeps six bits (32), and 32 << 2 | 32 >> 4 = 130 (0x82); blue 8 keeps five bits
    // (1) and reads back as 8.
    wide.SetPixelRGB(0, 0, {255, 128, 8});
    EXPECT_EQ(CreatePdfImage(wide, "Pdf-Bitmap")->Stream().Data(), std::string("\xFF\x82\x08", 3));
}

// Length comes first, and the remaining entries must follow in exactly this order, up to the start
// of the stream.
TEST(PdfBitmapImage, DictionaryEntriesInWrittenOrder)
{
    TBitmap bitmap(2, 3, TPixelFormat::pf24bit);
    auto image = CreatePdfImage(bitmap, "Pdf-Bitmap");
    const std::string written = pdftest::valueBytes(*image);
    const std::string head = "<<\r\n/Length ";
    ASSERT_EQ(written.compare(0, head.size(), head), 0);
    const std::size_t filter = written.find("\r\n/Filter [/FlateDecode ]\r\n/Type /XObject\r\n/Subtype /Image\r\n"
                                            "/ColorSpace /DeviceRGB\r\n/Width 2\r\n/Height 3\r\n"
                                            "/BitsPerComponent 8\r\n>>\r\nstream\r\n");
    EXPECT_NE(filter, std::string::npos);
    // a picture without rows gets no colour space
    TBitmap empty(4, 0, TPixelFormat::pf24bit);
    auto none = CreatePdfImage(empty, "Pdf-Bitmap");
    EXPECT_EQ(none->Attributes().ValueByName("ColorSpace"), nullptr);
    // Width is still written when there are no rows.
    EXPECT_EQ(none->Attributes().PdfNumberByName("Width")->Value(), 4);
}

// An 8-bit bitmap with an empty palette must raise this exact message. A try/catch is used instead
// of EXPECT_THROW so the text can be compared.
TEST(PdfBitmapImage, UnreadablePaletteRaises)
{
    TBitmap bitmap(2, 2, TPixelFormat::pf8bit);
    bitmap.SetPalette({});
    try {
        CreatePdfImage(bitmap, "Pdf-Bitmap");
        FAIL() << "no exception";
    } catch (const EPdfInvalidImageFormat& e) {
        EXPECT_STREQ(e.what(), "failed to get Palette..");
    }
}

// Under "Pdf-Bitmap" a one-component JPEG is decoded to three bytes per pixel: 16 × 8 × 3 = 384.
// data[15 * 3] is the last pixel of the first row.
TEST(PdfBitmapImage, JpegPictureIsDecodedToRgb)
{
    TJPEGImage jpeg;
    jpeg.LoadFromData(pdftest::makeJpeg(16, 8, 1));
    auto image = CreatePdfImage(jpeg, "Pdf-Bitmap");
    EXPECT_EQ(colorSpaceBytes(*image), "/DeviceRGB");
    EXPECT_EQ(image->Stream().Size(), 16u * 8u * 3u);
    const std::string& data = image->Stream().Data();
    // grey: the three channels are equal; the gradient runs from dark to light
    EXPECT_EQ(data[0], data[1]);
    EXPECT_EQ(data[1], data[2]);
    EXPECT_LT(static_cast<unsigned char>(data[0]), 16);
    EXPECT_GT(static_cast<unsigned char>(data[15 * 3]), 240);
}

TEST(PdfBitmapImage, CmykJpegIsConvertedFromItsInvertedInk)
{
    // libjpeg marks CMYK files the Adobe way, whose values are inverted ink.
    TJPEGImage jpeg;
    jpeg.LoadFromData(pdftest::makeJpeg(16, 8, 4));
    EXPECT_TRUE(jpeg.AdobeInverted());
    // Decoding yields a 24-bit bitmap. The tolerance of 6 below allows for JPEG loss.
    const TBitmap bitmap = jpeg.ToBitmap();
    ASSERT_EQ(bitmap.Width(), 16);
    ASSERT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
    // first pixel written as C 0, M 60, Y 120, K 180: red 0, green 42, blue 85
    const TPaletteEntry first = bitmap.Pixel(0, 0);
    EXPECT_NEAR(first.Red, 0, 6);
    EXPECT_NEAR(first.Green, 42, 6);
    EXPECT_NEAR(first.Blue, 85, 6);
    // A three-component file carries no inverted-ink mark.
    TJPEGImage rgb;
    rgb.LoadFromData(pdftest::makeJpeg(16, 8, 3));
    EXPECT_FALSE(rgb.AdobeInverted());
}

// The Decode array, which flips every channel, appears only for four components. The written
// header is compared up to the stream keyword, and Length must equal the JPEG's byte count.
TEST(PdfJpegImage, KeepsTheDataAndDeclaresTheColourSpaceOfItsComponents)
{
    const struct {
        int components;
        const char* space;
        const char* decode;
    } cases[] = {{1, "/DeviceGray", ""}, {3, "/DeviceRGB", ""},
                 {4, "/DeviceCMYK", "/Decode [1 0 1 0 1 0 1 0 ]\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.components);
        const std::string data = pdftest::makeJpeg(20, 10, c.components);
        TJPEGImage jpeg;
        jpeg.LoadFromData(data);
        EXPECT_EQ(jpeg.Width(), 20);
        EXPECT_EQ(jpeg.Height(), 10);
        EXPECT_EQ(jpeg.Components(), c.components);
        auto image = CreatePdfImage(jpeg, "Pdf-Jpeg");
        EXPECT_EQ(image->Stream().Data(), data);
        EXPECT_EQ(colorSpaceBytes(*image), c.space);
        const std::string written = pdftest::valueBytes(*image);
        EXPECT_EQ(written.substr(0, written.find("stream\r\n")),
                  "<<\r\n/Length " + std::to_string(data.size()) + "\r\n/Filter [/DCTDecode ]\r\n/Type /XObject\r\n"
                  "/Subtype /Image\r\n/ColorSpace " + c.space + "\r\n/Width 20\r\n/Height 10\r\n"
                  "/BitsPerComponent 8\r\n" + c.decode + ">>\r\n");
    }
}

// The class name of a rejected picture appears in the message. A JPEG object with nothing loaded
// fails with a format error.
TEST(PdfJpegImage, RejectsOtherPicturesAndBadData)
{
    TBitmap bitmap(1, 1, TPixelFormat::pf24bit);
    try {
        CreatePdfImage(bitmap, "Pdf-Jpeg");
        FAIL() << "no exception";
    } catch (const EPdfInvalidValue& e) {
        EXPECT_STREQ(e.what(), "only jpeg image is allowed. (TBitmap)");
    }
    TJPEGImage empty;
    EXPECT_THROW(CreatePdfImage(empty, "Pdf-Jpeg"), EPdfInvalidImageFormat);

    TJPEGImage jpeg;
    const std::string good = pdftest::makeJpeg(4, 4, 3);
    jpeg.LoadFromData(good);
    // A failed load must leave the earlier data and size untouched: text that is not a JPEG, a
    // truncated file, and an empty string are all tried.
    for (const std::string& bad : {std::string("no jpeg at all"), good.substr(0, 20), std::string()}) {
        EXPECT_THROW(jpeg.LoadFromData(bad), EPdfInvalidImageFormat);
        EXPECT_EQ(jpeg.Data(), good);
        EXPECT_EQ(jpeg.Width(), 4);
    }
    // Unknown class names are reported with the name that was asked for.
    try {
        CreatePdfImage(bitmap, "Pdf-Png");
        FAIL() << "no exception";
    } catch (const EPdfInvalidValue& e) {
        EXPECT_STREQ(e.what(), "CreatePdfImage --image class not found: Pdf-Png");
    }
}

// Seven XObjects are placed down the page 150 units apart, and Rgb is drawn a second time.
// pdfimages lists one row per placement, so eight rows are expected after its two header lines.
TEST(PdfImagesFile, OutsideReadersSeeTheDeclaredImages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TPdfDoc doc;
    doc.SetCompressionMethod(TPdfCompressionMethod::cmFlateDecode);
    doc.NewDoc();
    doc.AddPage();
    TBitmap indexed(30, 20, TPixelFormat::pf8bit);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            indexed.SetPixelIndex(x, y, static_cast<std::uint8_t>(x * 8));
    TBitmap rgb(844, 80, TPixelFormat::pf32bit);
    // One red pixel per column, in row x % 80, so the large 32-bit image is not blank.
    for (int x = 0; x < 844; ++x)
        rgb.SetPixelRGB(x, x % 80, {200, 30, 30});
    TBitmap mono(17, 9, TPixelFormat::pf1bit);
    mono.SetPixelIndex(3, 3, 1);
    TJPEGImage grey, colour, cmyk;
    grey.LoadFromData(pdftest::makeJpeg(40, 30, 1));
    colour.LoadFromData(pdftest::makeJpeg(40, 30, 3));
    cmyk.LoadFromData(pdftest::makeJpeg(40, 30, 4));
    doc.AddXObject("Indexed", CreatePdfImage(indexed, "Pdf-Bitmap"));
    doc.AddXObject("Rgb", CreatePdfImage(rgb, "Pdf-Bitmap"));
    doc.AddXObject("Mono", CreatePdfImage(mono, "Pdf-Bitmap"));
    doc.AddXObject("Grey", CreatePdfImage(grey, "Pdf-Jpeg"));
    doc.AddXObject("Colour", CreatePdfImage(colour, "Pdf-Jpeg"));
    doc.AddXObject("Cmyk", CreatePdfImage(cmyk, "Pdf-Jpeg"));
    // the same picture under a second name is a second image object
    doc.AddXObject("Colour2", CreatePdfImage(colour, "Pdf-Jpeg"));
    EXPECT_NE(doc.GetXObject("Colour"), doc.GetXObject("Colour2"));
    TPdfCanvas* const canvas = doc.GetCanvas();
    float y = 1500;
    for (const char* name : {"Indexed", "Rgb", "Mono", "Grey", "Colour", "Cmyk", "Colour2"}) {
        canvas->DrawXObject(100, y, 200, 100, name);
        y -= 150;
    }
    canvas->DrawXObject(400, 100, 200, 100, "Rgb");
    const QString path = pdftest::saveTo(doc, dir.path(), QStringLiteral("images.pdf"));

    const auto check = pdftest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    const auto list = pdftest::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    ASSERT_EQ(list.exitCode, 0) << list.output.toStdString();
    const struct {
        const char* size;
        const char* color;
        const char* encoding;
    } expected[] = {
        {"30\\s+20", "index", "image"}, {"844\\s+80", "rgb", "image"}, {"17\\s+9", "index", "image"},
        {"40\\s+30", "gray", "jpeg"},   {"40\\s+30", "rgb", "jpeg"},   {"40\\s+30", "cmyk", "jpeg"},
        {"40\\s+30", "rgb", "jpeg"},    {"844\\s+80", "rgb", "image"},
    };
    QStringList lines = list.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each row must read: page 1, its running number i, "image", the size, the colour, a one-digit
    // component count, 8 bits per component and the encoding.
    ASSERT_EQ(lines.size(), 2 + static_cast<int>(std::size(expected))) << list.output.toStdString();
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(lines[static_cast<int>(i) + 2].toStdString());
        const QRegularExpression pattern(QStringLiteral("^\\s*1\\s+%1\\s+image\\s+%2\\s+%3\\s+\\d\\s+8\\s+%4\\s")
                                             .arg(i)
                                             .arg(QString::fromLatin1(expected[i].size))
                                             .arg(QString::fromLatin1(expected[i].color))
                                             .arg(QString::fromLatin1(expected[i].encoding)));
        EXPECT_TRUE(lines[static_cast<int>(i) + 2].contains(pattern));
    }
}

// A four-component JPEG is drawn over the whole 1192 × 1684 page and rendered at 10 dpi, keeping
// just the pixel at (41, 58).
TEST(PdfImagesFile, AdobeCmykJpegShowsTheColoursOfItsBitmap)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TJPEGImage cmyk;
    cmyk.LoadFromData(pdftest::makeJpeg(40, 30, 4));
    ASSERT_TRUE(cmyk.AdobeInverted());
    const TBitmap bitmap = cmyk.ToBitmap();
    TPdfDoc doc;
    doc.NewDoc();
    doc.AddPage();
    doc.AddXObject("Cmyk", CreatePdfImage(cmyk, "Pdf-Jpeg"));
    doc.GetCanvas()->DrawXObject(0, 0, 1192, 1684, "Cmyk");
    const QString path = pdftest::saveTo(doc, dir.path(), QStringLiteral("cmyk.pdf"));
    // one pixel in the middle of the page at 10 dpi (83 x 117 pixels)
    const QString out = dir.filePath(QStringLiteral("page"));
    const auto render = pdftest::runTool(
        QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("10"), QStringLiteral("-singlefile"),
                                     QStringLiteral("-x"), QStringLiteral("41"), QStringLiteral("-y"),
                                     QStringLiteral("58"), QStringLiteral("-W"), QStringLiteral("1"),
                                     QStringLiteral("-H"), QStringLiteral("1"), path, out});
    ASSERT_EQ(render.exitCode, 0) << render.output.toStdString();
    QFile ppm(out + QStringLiteral(".ppm"));
    ASSERT_TRUE(ppm.open(QIODevice::ReadOnly));
    const QByteArray bytes = ppm.readAll();
    ASSERT_GE(bytes.size(), 3);
    // The single pixel's three RGB bytes end the file, after the PPM header.
    const auto* const rgb = reinterpret_cast<const unsigned char*>(bytes.constData() + bytes.size() - 3);
    // the page centre shows the picture's middle column; colour management
    // of the viewer moves the channels a little, inverted ink a lot
    const TPaletteEntry expected = bitmap.Pixel(20, 15);
    EXPECT_NEAR(rgb[0], expected.Red, 40);
    EXPECT_NEAR(rgb[1], expected.Green, 40);
    EXPECT_NEAR(rgb[2], expected.Blue, 40);
}

} // namespace
