/*
 * Unit tests of the PDF value types and streams. They cover how numbers, text, names, arrays,
 * dictionaries and streams are written as bytes, and how indirect objects are numbered, referenced
 * and resolved through an object manager. They also cover which misuse raises which exception, and
 * how memory and file streams behave. Most tests build an object, capture its bytes with
 * valueBytes or refBytes, and compare them with the exact expected text, including the CRLF line
 * ends that dictionaries and object headers use.
 */
#include "report/pdf/PdfTypes.h"

#include "PdfTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <limits>

using pdftest::inflate;
using pdftest::refBytes;
using pdftest::valueBytes;

namespace {

// One parameter of RealFormat: a double and the exact text it must be written as.
struct RealCase {
    double value;
    const char* written;
};

class RealFormat : public ::testing::TestWithParam<RealCase> {};

// The object's writer and FloatToPdf must give the same text, so both paths format numbers alike.
TEST_P(RealFormat, WritesTwoDecimalsWithoutTrailingZeros)
{
    TPdfReal real(GetParam().value);
    EXPECT_EQ(valueBytes(real), GetParam().written);
    EXPECT_EQ(FloatToPdf(GetParam().value), GetParam().written);
}

// Integral values lose the decimal point (5 gives 5) and trailing zeros go (12.5). For positive
// values a half at the third decimal rounds up (0.125 gives 0.13, 0.005 gives 0.01). The negative
// cases, -1.234 giving -1.22 and -0.006 giving 0, fix how negative values are rounded.
INSTANTIATE_TEST_SUITE_P(Cases, RealFormat,
                         ::testing::Values(RealCase{0.125, "0.13"}, RealCase{5, "5"}, RealCase{2, "2"},
                                           RealCase{12.5, "12.5"}, RealCase{1.0 / 3.0, "0.33"},
                                           RealCase{-1.234, "-1.22"}, RealCase{0, "0"},
                                           // negative zero and values rounding to it
                                           RealCase{-0.0, "0"}, RealCase{-0.006, "0"},
                                           RealCase{0.005, "0.01"}, RealCase{0.1, "0.1"},
                                           RealCase{841.89, "841.89"}, RealCase{1234567.891, "1234567.89"},
                                           // large numbers in plain digits, never with an exponent
                                           RealCase{1e13, "10000000000000"}, RealCase{1e16, "10000000000000000"},
                                           RealCase{-2.5e17, "-250000000000000000"},
                                           RealCase{1e20, "100000000000000000000"}));

// No exponent, no "nan" or "inf": a number PDF cannot hold fails the write
// instead of making the file unreadable.
TEST(PdfValues, NumbersPdfCannotHoldRaise)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {1e39, "1e+39"},
        {-4e38, "-4e+38"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TPdfReal real(c.value);
        TPdfMemoryStream stream;
        // The write must throw before any byte reaches the stream, so the position stays 0.
        try {
            real.WriteValueToStream(stream);
            ADD_FAILURE() << "written";
        } catch (const EPdfInvalidValue& e) {
            EXPECT_EQ(std::string(e.what()), "Die Zahl " + std::string(c.text) + " kann im PDF nicht geschrieben werden.");
        }
        EXPECT_EQ(stream.GetPosition(), 0);
        EXPECT_THROW(FloatToPdf(c.value), EPdfInvalidValue);
    }
    // The largest tested value that is still written, 3.4e38, comes out as 39 plain digits, while
    // -4e38 and 1e39 above raise.
    EXPECT_EQ(FloatToPdf(3.4e38).size(), 39u);
    EXPECT_EQ(FloatToPdf(3.4e38).find_first_not_of("0123456789"), std::string::npos);
}

TEST(PdfValues, SimpleValues)
{
    TPdfNull null;
    TPdfBoolean yes(true), no(false);
    TPdfNumber positive(42), negative(-7);
    TPdfPlainText plain("1 0 0 RG");
    EXPECT_EQ(valueBytes(null), "null");
    EXPECT_EQ(valueBytes(yes), "true");
    EXPECT_EQ(valueBytes(no), "false");
    EXPECT_EQ(valueBytes(positive), "42");
    EXPECT_EQ(valueBytes(negative), "-7");
    EXPECT_EQ(valueBytes(plain), "1 0 0 RG");
}

TEST(PdfValues, TextIsEscaped)
{
    // Parentheses, backslash and control characters are escaped; bytes above 127 pass through
    // unchanged, and empty text is an empty pair of parentheses.
    const struct {
        std::string value;
        std::string written;
    } cases[] = {
        {"a(b)", "(a\\(b\\))"},
        {"x\r\ny", "(x\\r\\ny)"},
        {"back\\slash", "(back\\\\slash)"},
        {"\t\b\f", "(\\t\\b\\f)"},
        // Windows-1252 bytes go out unchanged: "Größe €"
        {"Gr\xF6\xDF" "e \x80", "(Gr\xF6\xDF" "e \x80)"},
        {"", "()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TPdfText text(c.value);
        EXPECT_EQ(valueBytes(text), c.written);
    }
}

TEST(PdfValues, NamesAreEscaped)
{
    // Delimiters, blanks, # and bytes above 126 become #XX with two upper-case hex digits; other
    // printable characters such as ~ and ! stay as they are, and an empty name is a lone slash.
    const struct {
        std::string value;
        std::string written;
    } cases[] = {
        {"F0", "/F0"},
        {"A B", "/A#20B"},
        {"a#b", "/a#23b"},
        {"(x)/<y>[z]{w}%", "/#28x#29#2F#3Cy#3E#5Bz#5D#7Bw#7D#25"},
        {"\xE4~!", "/#E4~!"},
        {"", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TPdfName name(c.value);
        EXPECT_EQ(valueBytes(name), c.written);
    }
}

TEST(PdfArray, WritesItemsEachFollowedByABlank)
{
    // An empty array has no blank at all, since blanks only follow items.
    TPdfArray empty;
    EXPECT_EQ(valueBytes(empty), "[]");
    TPdfArray one;
    one.AddItem(std::make_unique<TPdfNumber>(5));
    EXPECT_EQ(valueBytes(one), "[5 ]");
    auto box = TPdfArray::CreateNumArray(nullptr, {0, 0, 596, 842});
    EXPECT_EQ(valueBytes(*box), "[0 0 596 842 ]");
    TPdfArray mixed;
    mixed.AddItem(std::make_unique<TPdfName>("PDF"));
    mixed.AddItem(std::make_unique<TPdfReal>(0.5));
    mixed.AddItem(std::make_unique<TPdfText>("t"));
    EXPECT_EQ(valueBytes(mixed), "[/PDF 0.5 (t) ]");
}

// A minimal object manager for the reference tests.
class Registry final : public TPdfObjectMgr {
public:
    // Numbers objects 1, 2, 3, ... in the order they arrive and keeps ownership of them.
    void AddObject(std::unique_ptr<TPdfObject> object) override
    {
        object->SetObjectNumber(static_cast<std::int32_t>(m_objects.size() + 1));
        m_objects.push_back(std::move(object));
    }
    // Numbers outside 1..count, including 0 and negatives, give nullptr.
    TPdfObject* GetObject(std::int32_t number) const override
    {
        return number >= 1 && static_cast<std::size_t>(number) <= m_objects.size()
                   ? m_objects[static_cast<std::size_t>(number - 1)].get()
                   : nullptr;
    }

private:
    std::vector<std::unique_ptr<TPdfObject>> m_objects;
};

TEST(PdfReferences, IndirectObjectsAreWrittenAsReferencesAndResolved)
{
    Registry registry;
    // A null object goes in first, so the dictionary added next gets number 2.
    registry.Add(std::make_unique<TPdfNull>());
    auto* const target = registry.Add(std::make_unique<TPdfDictionary>(&registry));
    target->AddNameItem("Type", "Page");
    EXPECT_EQ(target->ObjectNumber(), 2);
    EXPECT_EQ(target->ObjectType(), TPdfObjectType::otIndirect);
    EXPECT_EQ(refBytes(*target), "2 0 R");

    // An array bound to the registry writes the indirect objects it holds as references and
    // resolves them again on read; the same target added twice gives two references.
    TPdfArray kids(&registry);
    kids.AddItem(target);
    kids.AddItem(target);
    EXPECT_EQ(valueBytes(kids), "[2 0 R 2 0 R ]");
    EXPECT_EQ(kids.Items(0), target);

    TPdfDictionary holder(&registry);
    holder.AddItem("Page", target);
    EXPECT_EQ(holder.PdfDictionaryByName("Page"), target);
    // Without an object manager the reference is still written, but lookup cannot resolve it and
    // gives nullptr.
    TPdfDictionary unbound;
    unbound.AddItem("Page", target);
    EXPECT_EQ(unbound.ValueByName("Page"), nullptr);
    EXPECT_EQ(valueBytes(unbound), "<<\r\n/Page 2 0 R\r\n>>");

    TPdfMemoryStream out;
    // The full object form: number and generation, then the value, then endobj, each followed by
    // CRLF.
    target->WriteObjectToStream(out);
    EXPECT_EQ(out.Data(), "2 0 obj\r\n<<\r\n/Type /Page\r\n>>\r\nendobj\r\n");
}

TEST(PdfReferences, MisuseRaises)
{
    TPdfNumber direct(1);
    TPdfMemoryStream out;
    try {
        // A direct object has no number of its own, so writing it as a numbered object is refused
        // and nothing is written.
        direct.WriteObjectToStream(out);
        FAIL() << "no exception";
    } catch (const EPdfInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "internal error wrong object type");
    }
    EXPECT_EQ(out.Size(), 0u);

    TPdfDictionary dictionary;
    try {
        dictionary.AddItem("Key", static_cast<TPdfObject*>(nullptr));
        FAIL() << "no exception";
    } catch (const EPdfInvalidValue& e) {
        EXPECT_STREQ(e.what(), "internal error. wrong object.");
    }
    EXPECT_EQ(dictionary.ItemCount(), 0);

    // A virtual object is a bare reference to object 9; it writes that reference even though no
    // manager holds object 9.
    TPdfVirtualObject reference(9);
    EXPECT_EQ(reference.ObjectType(), TPdfObjectType::otVirtual);
    EXPECT_EQ(refBytes(reference), "9 0 R");

    // an owned object that claims a number belongs to no table
    auto numbered = std::make_unique<TPdfNumber>(1);
    // An owned item must be direct: once it has an object number, AddItem refuses it and the array
    // stays empty.
    numbered->SetObjectNumber(4);
    TPdfArray array;
    EXPECT_THROW(array.AddItem(std::move(numbered)), EPdfInvalidValue);
    EXPECT_EQ(array.ItemCount(), 0);
}

TEST(PdfReferences, ReferenceObjectsCanBeAddedAsTheyAre)
{
    Registry registry;
    auto* const target = registry.Add(std::make_unique<TPdfDictionary>(&registry));
    TPdfArray array(&registry);
    // CreateVirtual gives a bare reference by number. Added to a bound array or dictionary, it
    // writes as that reference and reads back as the registered target.
    array.AddItem(TPdfVirtualObject::CreateVirtual(target->ObjectNumber()));
    TPdfDictionary dictionary(&registry);
    dictionary.AddItem("Target", TPdfVirtualObject::CreateVirtual(target->ObjectNumber()));
    EXPECT_EQ(valueBytes(array), "[1 0 R ]");
    EXPECT_EQ(valueBytes(dictionary), "<<\r\n/Target 1 0 R\r\n>>");
    EXPECT_EQ(array.Items(0), target);
    EXPECT_EQ(dictionary.ValueByName("Target"), target);
}

TEST(PdfDictionary, KeepsInsertionOrderAndMovesReplacedKeysToTheEnd)
{
    TPdfDictionary dictionary;
    dictionary.AddNameItem("Type", "Font");
    dictionary.AddItem("Count", std::make_unique<TPdfNumber>(1));
    dictionary.AddItem("Kids", std::make_unique<TPdfArray>());
    EXPECT_EQ(valueBytes(dictionary), "<<\r\n/Type /Font\r\n/Count 1\r\n/Kids []\r\n>>");

    // Setting an existing key replaces its value and moves the key to the end; the item count
    // stays 3.
    dictionary.AddItem("Count", std::make_unique<TPdfNumber>(2));
    EXPECT_EQ(valueBytes(dictionary), "<<\r\n/Type /Font\r\n/Kids []\r\n/Count 2\r\n>>");
    EXPECT_EQ(dictionary.ItemCount(), 3);
    EXPECT_EQ(dictionary.PdfNumberByName("Count")->Value(), 2);

    dictionary.RemoveItem("Type");
    // Removing a missing key does nothing. Lookups are case-sensitive, and DictionaryType gives an
    // empty string when there is no Type.
    dictionary.RemoveItem("Missing");
    EXPECT_EQ(valueBytes(dictionary), "<<\r\n/Kids []\r\n/Count 2\r\n>>");
    EXPECT_EQ(dictionary.ValueByName("Type"), nullptr);
    EXPECT_EQ(dictionary.ValueByName("count"), nullptr);
    EXPECT_EQ(DictionaryType(&dictionary), "");
}

TEST(PdfDictionary, InternalElementsAreKeptButNotWritten)
{
    TPdfDictionary dictionary;
    // Internal items can be reached by name but are left out of the written dictionary, which then
    // looks empty.
    dictionary.AddInternalItem("Widths", TPdfArray::CreateNumArray(nullptr, {1, 2}));
    EXPECT_EQ(valueBytes(dictionary), "<<\r\n>>");
    ASSERT_NE(dictionary.PdfArrayByName("Widths"), nullptr);
    EXPECT_EQ(dictionary.PdfArrayByName("Widths")->ItemCount(), 2);
    TPdfDictionary empty;
    EXPECT_EQ(valueBytes(empty), "<<\r\n>>");
}

TEST(PdfStream, WritesDataUnchangedWithoutFilter)
{
    // Without a filter, Length is the raw byte count (17 here) and an empty Filter array is still
    // written; a newline separates the data from endstream.
    TPdfStream stream;
    stream.Stream().Append("BT\n(Hallo) Tj\nET\n");
    EXPECT_EQ(valueBytes(stream), "<<\r\n/Length 17\r\n/Filter []\r\n>>\r\nstream\r\nBT\n(Hallo) Tj\nET\n\nendstream");
}

TEST(PdfStream, CompressesWithFlateAndSetsTheCompressedLength)
{
    TPdfStream stream;
    stream.Attributes().PdfArrayByName("Filter")->AddItem(std::make_unique<TPdfName>("FlateDecode"));
    std::string content;
    for (int i = 0; i < 200; ++i)
        content += "0 0 m 100 100 l S\n";
    stream.Stream().Append(content);

    const std::string written = valueBytes(stream);
    const std::string head = "<<\r\n/Length ";
    ASSERT_EQ(written.compare(0, head.size(), head), 0);
    // The length is read from the header, and the rest is split into the fixed middle, exactly
    // length data bytes, and the closing newline plus endstream, so the written Length must match
    // the compressed bytes.
    const std::size_t lengthEnd = written.find("\r\n", head.size());
    const int length = std::stoi(written.substr(head.size(), lengthEnd - head.size()));
    const std::string middle = "\r\n/Filter [/FlateDecode ]\r\n>>\r\nstream\r\n";
    ASSERT_EQ(written.compare(lengthEnd, middle.size(), middle), 0);
    const std::size_t dataStart = lengthEnd + middle.size();
    ASSERT_EQ(written.size(), dataStart + static_cast<std::size_t>(length) + std::string("\nendstream").size());
    EXPECT_EQ(written.substr(dataStart + static_cast<std::size_t>(length)), "\nendstream");
    const std::string data = written.substr(dataStart, static_cast<std::size_t>(length));
    // zlib header of the best compression level
    EXPECT_EQ(static_cast<unsigned char>(data[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(data[1]), 0xDA);
    EXPECT_EQ(inflate(data), content);
    // the raw data stays; writing again gives the same bytes
    EXPECT_EQ(stream.Stream().Data(), content);
    EXPECT_EQ(valueBytes(stream), written);
}

TEST(PdfStream, CompressesAtItsLevel)
{
    std::string content;
    for (int i = 0; i < 500; ++i)
        content += "BT\n" + std::to_string(80 + i % 7) + " " + std::to_string(i) + " Td\n(Zeile) Tj\nET\n";
    // zlib header of each level: fastest, fast, default, strongest
    for (const auto& [level, header] : {std::pair{1, 0x01}, {kPdfContentLevel, 0x5E}, {6, 0x9C}, {12, 0xDA}}) {
        SCOPED_TRACE(level);
        TPdfStream stream;
        stream.Attributes().PdfArrayByName("Filter")->AddItem(std::make_unique<TPdfName>("FlateDecode"));
        stream.SetCompressionLevel(level);
        stream.Stream().Append(content);
        const std::string written = valueBytes(stream);
        const std::size_t start = written.find("stream\r\n") + 8;
        const std::string data = written.substr(start, written.rfind("\nendstream") - start);
        ASSERT_GE(data.size(), 2u);
        EXPECT_EQ(static_cast<unsigned char>(data[1]), header);
        EXPECT_EQ(inflate(data), content);
    }
    // A new stream starts at kPdfStrongestLevel. The loop above accepted 1 and 12, while 0 and 13
    // raise and leave the level unchanged.
    TPdfStream stream;
    EXPECT_EQ(stream.CompressionLevel(), kPdfStrongestLevel);
    EXPECT_THROW(stream.SetCompressionLevel(0), EPdfInvalidValue);
    EXPECT_THROW(stream.SetCompressionLevel(13), EPdfInvalidValue);
    EXPECT_EQ(stream.CompressionLevel(), kPdfStrongestLevel);
}

// Each stream larger than any before it makes the compression buffer grow
// while the stream is written; the written bytes must still be its own.
TEST(PdfStream, GrowingFlateStreamsInflateToTheirContent)
{
    std::string content;
    // content is not cleared between sizes, so each pass extends the previous text and every
    // stream is larger than any before it.
    for (const std::size_t size : {std::size_t(16), std::size_t(4000), std::size_t(300000), std::size_t(2000000)}) {
        SCOPED_TRACE(size);
        // Text that compresses poorly, so that the buffer must grow.
        std::uint32_t x = static_cast<std::uint32_t>(size);
        while (content.size() < size) {
            // A congruential step seeded with the size; its top bits pick one of 64 characters
            // starting at '0'.
            x = x * 1103515245u + 12345u;
            content += static_cast<char>('0' + (x >> 24) % 64);
        }
        TPdfStream stream;
        stream.Attributes().PdfArrayByName("Filter")->AddItem(std::make_unique<TPdfName>("FlateDecode"));
        stream.Stream().Append(content);
        const std::string written = valueBytes(stream);
        const std::size_t start = written.find("stream\r\n") + 8;
        const std::size_t end = written.rfind("\nendstream");
        ASSERT_LT(start, end);
        EXPECT_EQ(inflate(written.substr(start, end - start)), content);
    }
}

TEST(PdfHelpers, DateRectAndCharCount)
{
    EXPECT_EQ(PdfDateString(pdftest::fixedTime()), "D:20260305140709");
    TPdfDateTime early;
    early.Year = 999;
    early.Month = 1;
    early.Day = 2;
    // Year, month and day are zero-padded to 4, 2 and 2 digits, and the time fields left unset
    // here write as 000000.
    EXPECT_EQ(PdfDateString(early), "D:09990102000000");
    const TPdfRect r = PdfRect(1, 20, 30, 4);
    EXPECT_EQ(r.Left, 1);
    EXPECT_EQ(r.Top, 20);
    EXPECT_EQ(r.Right, 30);
    EXPECT_EQ(r.Bottom, 4);
    // CharCount gives one more than the byte count: empty text gives 1, and the six bytes of
    // Straße give 7.
    EXPECT_EQ(CharCount(""), 1);
    EXPECT_EQ(CharCount("Stra\xDF" "e"), 7);
    TPdfMemoryStream out;
    // WritePdfString writes its text as given, adding no parentheses or escapes.
    WritePdfString("(raw)", out);
    EXPECT_EQ(out.Data(), "(raw)");
}

TEST(PdfMemoryStream, OverwritesInsideAndAppendsAtTheEnd)
{
    TPdfMemoryStream stream;
    stream.Write("abcdef");
    // Writing inside the data overwrites from the position and extends the data where it runs past
    // the end; the position then sits after the last byte written.
    stream.SetPosition(2);
    stream.Write("XYZWV");
    EXPECT_EQ(stream.Data(), "abXYZWV");
    EXPECT_EQ(stream.GetPosition(), 7);
    stream.SetPosition(0);
    stream.Write("1");
    EXPECT_EQ(stream.Data(), "1bXYZWV");
}

TEST(PdfFileStream, ReportsAFileThatCannotBeCreated)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A path inside a subdirectory that does not exist cannot be created, so the constructor
    // throws.
    const std::string path = dir.filePath(QStringLiteral("missing/x.pdf")).toStdString();
    EXPECT_THROW(TPdfFileStream{path}, EPdfStreamError);
}

} // namespace
