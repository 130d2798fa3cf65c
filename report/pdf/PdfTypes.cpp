/*
 * Serializes the PDF object model into a byte stream. Direct objects write their value in place.
 * An indirect object written inside another one becomes an "N G R" reference and writes its full
 * body only through WriteObjectToStream. Arrays and dictionaries own their direct values and keep
 * indirect objects as virtual references by number, which the object manager resolves on lookup.
 * Streams deflate their data at write time when their Filter array names FlateDecode, using a
 * per-thread libdeflate compressor. A compressed copy can be prepared ahead, packed in place, or
 * made from a TPdfStreamCopy snapshot and applied if the stream has not changed.
 */
#include "report/pdf/PdfTypes.h"

#include <libdeflate.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

const char* const kWrongObject = "internal error. wrong object.";

void appendInt(std::string& out, long long value)
{
    // 24 bytes hold any long long in decimal with its sign.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void writeInt(TPdfByteStream& stream, long long value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    stream.Write(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

// "N G" and a tail, as references and object heads start.
std::string numberPair(std::int32_t number, std::int32_t generation, std::string_view tail)
{
    std::string text;
    appendInt(text, number);
    text += ' ';
    appendInt(text, generation);
    text += tail;
    return text;
}

bool isNameDelimiter(unsigned char c)
{
    // Delimiters, '#' itself and any byte outside 33..126 have to be written as #XX inside a name.
    switch (c) {
    case '#': case '%': case '(': case ')': case '/': case '<': case '>':
    case '[': case ']': case '{': case '}':
        return true;
    default:
        return c < 33 || c > 126;
    }
}

// The compressors (one per level used) and one output buffer per thread,
// kept for every stream it compresses: the compressor state is allocated
// once, and the buffer only grows (without being zero-filled) when a stream
// needs more room.
class Deflater {
public:
    static constexpr int kMaxLevel = 12;

    Deflater() = default;
    ~Deflater()
    {
        for (libdeflate_compressor* const compressor : m_compressors)
            libdeflate_free_compressor(compressor);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // A zlib stream of the data; valid until the next call on this thread.
    std::string_view Compress(std::string_view data, int level)
    {
        // One compressor per level, created when this thread first uses that level.
        libdeflate_compressor* const compressor = Compressor(level);
        // The worst-case zlib size for this input, so a single call has room for the whole result.
        const std::size_t bound = libdeflate_zlib_compress_bound(compressor, data.size());
        if (m_capacity < bound) {
            // Releases the old buffer before allocating the larger one, so both are never held at
            // once.
            m_buffer.reset();
            m_buffer = std::make_unique_for_overwrite<char[]>(bound);
            m_capacity = bound;
        }
        const std::size_t size =
            libdeflate_zlib_compress(compressor, data.data(), data.size(), m_buffer.get(), m_capacity);
        // A result of 0 means libdeflate could not write the stream into the buffer.
        if (size == 0)
            throw EPdfStreamError("WriteValueToStream --compression failed.");
        return std::string_view(m_buffer.get(), size);
    }

private:
    libdeflate_compressor* Compressor(int level)
    {
        // Levels 1 to 12 map to slots 0 to 11; SetCompressionLevel keeps stream levels in that
        // range.
        libdeflate_compressor*& compressor = m_compressors[static_cast<std::size_t>(level - 1)];
        if (!compressor)
            compressor = libdeflate_alloc_compressor(level);
        if (!compressor)
            throw EPdfStreamError("WriteValueToStream --compression failed.");
        return compressor;
    }

    std::array<libdeflate_compressor*, kMaxLevel> m_compressors{};
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
};

std::string_view deflateBytes(std::string_view data, int level)
{
    // Each thread gets its own compressors and buffer, so no compressor state is shared between
    // threads.
    static thread_local Deflater deflater;
    return deflater.Compress(data, level);
}

} // namespace

// ---- objects ----

void TPdfObject::WriteValueToStream(TPdfByteStream&) {}

void TPdfObject::WriteToStream(TPdfByteStream& stream)
{
    // A direct object writes its value in place; any other kind, a virtual reference included,
    // writes "N G R".
    if (m_objectType == TPdfObjectType::otDirect) {
        WriteValueToStream(stream);
        return;
    }
    stream.Write(numberPair(m_objectNumber, m_generationNumber, " R"));
}

void TPdfObject::WriteObjectToStream(TPdfByteStream& stream)
{
    // Only an indirect object has a body of its own between "obj" and "endobj".
    if (m_objectType != TPdfObjectType::otIndirect)
        throw EPdfInvalidOperation("internal error wrong object type");
    stream.Write(numberPair(m_objectNumber, m_generationNumber, " obj\r\n"));
    WriteValueToStream(stream);
    stream.Write("\r\nendobj\r\n");
}

void TPdfObject::SetObjectNumber(std::int32_t value)
{
    m_objectNumber = value;
    // Zero or a negative number makes the object direct again.
    m_objectType = value > 0 ? TPdfObjectType::otIndirect : TPdfObjectType::otDirect;
}

TPdfVirtualObject::TPdfVirtualObject(std::int32_t objectNumber)
{
    // A virtual object carries only the number of the object it refers to and always writes as a
    // reference.
    m_objectType = TPdfObjectType::otVirtual;
    m_objectNumber = objectNumber;
}

std::unique_ptr<TPdfVirtualObject> TPdfVirtualObject::CreateVirtual(std::int32_t objectNumber)
{
    return std::make_unique<TPdfVirtualObject>(objectNumber);
}

void TPdfNull::WriteValueToStream(TPdfByteStream& stream)
{
    stream.Write("null");
}

void TPdfBoolean::WriteValueToStream(TPdfByteStream& stream)
{
    stream.Write(m_value ? std::string_view("true") : std::string_view("false"));
}

void TPdfNumber::WriteValueToStream(TPdfByteStream& stream)
{
    writeInt(stream, m_value);
}

void TPdfReal::WriteValueToStream(TPdfByteStream& stream)
{
    std::string text;
    // Goes through AppendFloatToPdf, so NaN, infinity and values beyond kPdfMaxReal throw here.
    AppendFloatToPdf(text, m_value);
    stream.Write(text);
}

void TPdfText::WriteValueToStream(TPdfByteStream& stream)
{
    std::string text;
    // Two more bytes for the parentheses; escapes can still grow the text.
    text.reserve(m_value.size() + 2);
    text += '(';
    AppendEscapedPdfText(text, m_value);
    text += ')';
    stream.Write(text);
}

void TPdfPlainText::WriteValueToStream(TPdfByteStream& stream)
{
    // Written as it is, without delimiters or escapes.
    stream.Write(m_value);
}

void TPdfName::WriteValueToStream(TPdfByteStream& stream)
{
    std::string text;
    AppendPdfName(text, m_value);
    stream.Write(text);
}

// ---- array ----

std::unique_ptr<TPdfArray> TPdfArray::CreateNumArray(TPdfObjectMgr* objectMgr,
                                                     std::initializer_list<std::int32_t> values)
{
    return CreateNumArray(objectMgr, std::vector<std::int32_t>(values));
}

std::unique_ptr<TPdfArray> TPdfArray::CreateNumArray(TPdfObjectMgr* objectMgr,
                                                     const std::vector<std::int32_t>& values)
{
    auto array = std::make_unique<TPdfArray>(objectMgr);
    for (const std::int32_t v : values)
        array->AddItem(std::make_unique<TPdfNumber>(v));
    return array;
}

void TPdfArray::WriteValueToStream(TPdfByteStream& stream)
{
    // Each item is followed by a space, so [1 2] comes out as "[1 2 ]".
    stream.Write("[");
    for (const auto& item : m_items) {
        item->WriteToStream(stream);
        stream.Write(" ");
    }
    stream.Write("]");
}

void TPdfArray::AddOwned(std::unique_ptr<TPdfObject> item)
{
    // A reference object is kept as it is; an indirect object belongs to the
    // cross-reference table and comes by pointer.
    if (!item || item->ObjectType() == TPdfObjectType::otIndirect)
        throw EPdfInvalidValue(kWrongObject);
    m_items.push_back(std::move(item));
}

void TPdfArray::AddItem(TPdfObject* indirectObject)
{
    if (!indirectObject || indirectObject->ObjectType() == TPdfObjectType::otDirect)
        throw EPdfInvalidValue(kWrongObject);
    // Stores a virtual reference carrying only the object number; the array does not own the
    // indirect object.
    m_items.push_back(TPdfVirtualObject::CreateVirtual(indirectObject->ObjectNumber()));
}

TPdfObject* TPdfArray::Items(int index) const
{
    // at throws std::out_of_range for a bad index.
    TPdfObject* const item = m_items.at(static_cast<std::size_t>(index)).get();
    if (item->ObjectType() != TPdfObjectType::otVirtual)
        return item;
    // Without an object manager a reference cannot be resolved and gives nullptr.
    return m_objectMgr ? m_objectMgr->GetObject(item->ObjectNumber()) : nullptr;
}

TPdfName* TPdfArray::FindName(std::string_view value) const
{
    for (const auto& item : m_items) {
        // References are not resolved here, so only names held directly in the array are found.
        auto* const name = dynamic_cast<TPdfName*>(item.get());
        if (name && name->Value() == value)
            return name;
    }
    return nullptr;
}

// ---- dictionary ----

TPdfDictionaryElement::TPdfDictionaryElement(std::string key, std::unique_ptr<TPdfObject> value, bool isInternal)
    : m_key(std::move(key)), m_value(std::move(value)), m_isInternal(isInternal)
{
}

void TPdfDictionary::WriteValueToStream(TPdfByteStream& stream)
{
    stream.Write("<<\r\n");
    for (const auto& element : m_elements) {
        // Internal elements stay readable through ValueByName but are left out of the written
        // dictionary.
        if (element->IsInternal())
            continue;
        std::string key;
        // Each key is written as an escaped name, followed by a space and the value.
        AppendPdfName(key, element->Key().Value());
        key += ' ';
        stream.Write(key);
        element->Value()->WriteToStream(stream);
        stream.Write("\r\n");
    }
    stream.Write(">>");
}

void TPdfDictionary::AddOwned(const std::string& key, std::unique_ptr<TPdfObject> value, bool isInternal)
{
    if (!value || value->ObjectType() == TPdfObjectType::otIndirect)
        throw EPdfInvalidValue(kWrongObject);
    // Removing first keeps each key unique, and the replacement moves to the end of the written
    // order.
    RemoveItem(key);
    m_elements.push_back(std::make_unique<TPdfDictionaryElement>(key, std::move(value), isInternal));
}

void TPdfDictionary::AddItem(const std::string& key, TPdfObject* indirectObject)
{
    if (!indirectObject || indirectObject->ObjectType() == TPdfObjectType::otDirect)
        throw EPdfInvalidValue(kWrongObject);
    RemoveItem(key);
    m_elements.push_back(std::make_unique<TPdfDictionaryElement>(
        key, TPdfVirtualObject::CreateVirtual(indirectObject->ObjectNumber()), false));
}

TPdfName* TPdfDictionary::AddNameItem(const std::string& key, const std::string& name)
{
    return AddItem(key, std::make_unique<TPdfName>(name));
}

void TPdfDictionary::RemoveItem(std::string_view key)
{
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
        // Removes the first match only; the adding methods keep at most one element per key.
        if ((*it)->Key().Value() == key) {
            m_elements.erase(it);
            return;
        }
    }
}

TPdfObject* TPdfDictionary::Resolve(TPdfObject* value) const
{
    if (value->ObjectType() != TPdfObjectType::otVirtual)
        return value;
    return m_objectMgr ? m_objectMgr->GetObject(value->ObjectNumber()) : nullptr;
}

TPdfObject* TPdfDictionary::ValueByName(std::string_view key) const
{
    for (const auto& element : m_elements) {
        if (element->Key().Value() == key)
            return Resolve(element->Value());
    }
    return nullptr;
}

TPdfNumber* TPdfDictionary::PdfNumberByName(std::string_view key) const
{
    // nullptr both for a missing key and for a value of another type.
    return dynamic_cast<TPdfNumber*>(ValueByName(key));
}

TPdfReal* TPdfDictionary::PdfRealByName(std::string_view key) const
{
    return dynamic_cast<TPdfReal*>(ValueByName(key));
}

TPdfName* TPdfDictionary::PdfNameByName(std::string_view key) const
{
    return dynamic_cast<TPdfName*>(ValueByName(key));
}

TPdfDictionary* TPdfDictionary::PdfDictionaryByName(std::string_view key) const
{
    return dynamic_cast<TPdfDictionary*>(ValueByName(key));
}

TPdfArray* TPdfDictionary::PdfArrayByName(std::string_view key) const
{
    return dynamic_cast<TPdfArray*>(ValueByName(key));
}

// ---- streams ----

TPdfStream::TPdfStream(TPdfObjectMgr* objectMgr) : m_attributes(std::make_unique<TPdfDictionary>(objectMgr))
{
    // Placeholder; the real byte count is set when the stream is written.
    m_attributes->AddItem("Length", std::make_unique<TPdfNumber>(0));
    // An empty filter list means the data is written raw until a filter such as FlateDecode is
    // added.
    m_attributes->AddItem("Filter", std::make_unique<TPdfArray>(objectMgr));
}

bool TPdfStream::IsFlate() const
{
    const TPdfArray* const filter = m_attributes->PdfArrayByName("Filter");
    // Only a FlateDecode entry makes the stream compress; data under any other filter is written
    // as stored.
    return filter && filter->FindName("FlateDecode");
}

void TPdfStream::SetCompressionLevel(int level)
{
    // 1 to 12, the levels Deflater has compressor slots for.
    if (level < 1 || level > Deflater::kMaxLevel)
        throw EPdfInvalidValue("SetCompressionLevel --invalid level.");
    m_level = level;
}

void TPdfStream::PrepareData()
{
    if (m_packed || !IsFlate())
        return;
    // Copied out, because the returned view lives only until the next compression on this thread.
    m_prepared.assign(deflateBytes(m_stream.Data(), m_level));
    m_hasPrepared = true;
}

void TPdfStream::PackData(bool flate)
{
    // The flag is the caller's choice; unlike PrepareData this does not look at the Filter array.
    if (m_packed || !flate)
        return;
    m_prepared.assign(deflateBytes(m_stream.Data(), m_level));
    // The raw data is dropped; from here m_prepared is the only copy and every later write reuses
    // it.
    m_stream.Assign(std::string());
    m_hasPrepared = false;
    m_packed = true;
}

void TPdfStream::WriteValueToStream(TPdfByteStream& stream)
{
    std::string_view data = m_stream.Data();
    // Packed or prepared data is used as it is. Otherwise a flate stream compresses now into the
    // per-thread buffer, and nothing else compresses before the write below.
    if (m_packed || m_hasPrepared)
        data = m_prepared;
    else if (IsFlate())
        data = deflateBytes(m_stream.Data(), m_level);
    TPdfNumber* length = m_attributes->PdfNumberByName("Length");
    if (!length)
        length = m_attributes->AddItem("Length", std::make_unique<TPdfNumber>(0));
    // Length is the byte count of what is actually written, compressed or not.
    length->SetValue(static_cast<std::int32_t>(data.size()));
    m_attributes->WriteValueToStream(stream);
    stream.Write("\r\nstream\r\n");
    stream.Write(data);
    // The line break before endstream is not counted in Length.
    stream.Write("\nendstream");
    // Prepared data serves a single write; a second write compresses again.
    DiscardPreparedData();
}

void TPdfStream::DiscardPreparedData()
{
    // Packed data is the stream's only copy.
    if (m_packed)
        return;
    m_hasPrepared = false;
    std::string().swap(m_prepared);
}

// A snapshot of the data, its version and the level, so the stream may change while the copy is
// being compressed.
TPdfStreamCopy::TPdfStreamCopy(TPdfStream& stream)
    : m_stream(&stream), m_version(stream.m_stream.Version()), m_level(stream.m_level),
      m_data(stream.m_stream.Data())
{
}

void TPdfStreamCopy::Compress()
{
    m_compressed.assign(deflateBytes(m_data, m_level));
    // Frees the raw copy once it is compressed.
    std::string().swap(m_data);
    m_compressedDone = true;
}

void TPdfStreamCopy::Apply()
{
    TPdfStream& stream = *m_stream;
    // The result is dropped if it was never compressed, or if the stream has since been packed,
    // changed version, got another level or stopped being flate.
    if (!m_compressedDone || stream.m_packed || stream.m_stream.Version() != m_version ||
        stream.m_level != m_level || !stream.IsFlate())
        return;
    stream.m_prepared = std::move(m_compressed);
    // WriteValueToStream then writes this data instead of compressing.
    stream.m_hasPrepared = true;
}

void TPdfBinary::WriteValueToStream(TPdfByteStream& stream)
{
    // Data goes out as stored, without stream keywords or a dictionary.
    stream.Write(m_stream.Data());
}

// ---- helpers ----

void WritePdfString(std::string_view s, TPdfByteStream& stream)
{
    // No escaping or parentheses; the caller passes finished PDF syntax.
    stream.Write(s);
}

std::string PdfDateString(const TPdfDateTime& d)
{
    char buffer[40];
    // Fields are zero-padded to fixed width, and no time zone is written.
    std::snprintf(buffer, sizeof buffer, "D:%04d%02d%02d%02d%02d%02d", d.Year, d.Month, d.Day, d.Hour, d.Minute,
                  d.Second);
    return buffer;
}

TPdfRect PdfRect(float left, float top, float right, float bottom)
{
    return TPdfRect{left, top, right, bottom};
}

std::string DictionaryType(const TPdfDictionary* dictionary)
{
    if (!dictionary)
        return {};
    const TPdfName* const type = dictionary->PdfNameByName("Type");
    // Empty for a null dictionary, a missing Type, or a Type that is not a name.
    return type ? type->Value() : std::string();
}

void AppendFloatToPdf(std::string& out, double value)
{
    // PDF has no exponent and no infinity: such a number would make the
    // file unreadable. Readers take reals up to the single-precision range.
    if (!std::isfinite(value) || std::fabs(value) > kPdfMaxReal) {
        char buffer[40];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        throw EPdfInvalidValue("Die Zahl " + std::string(buffer, result.ptr)
                               + " kann im PDF nicht geschrieben werden.");
    }
    // Rounds to hundredths by adding a half and truncating: 1.236 gives 124.1, truncated to 124
    // and written "1.24".
    const double hundredths = std::trunc(value * 100.0 + 0.5);
    // Below 1e15 the hundredths fit a long long exactly.
    if (std::fabs(hundredths) < 1e15) {
        // Whole hundredths: digits are exact, and -0 comes out as "0". The
        // digits are put together from the end in a buffer, appended once.
        auto n = static_cast<long long>(hundredths);
        const bool negative = n < 0;
        if (negative)
            n = -n;
        char buffer[24];
        char* const end = buffer + sizeof buffer;
        char* p = end;
        const int fraction = static_cast<int>(n % 100);
        if (fraction != 0) {
            // Trailing zeros are dropped: 250 hundredths give "2.5" and 300 give "3".
            if (fraction % 10 != 0)
                *--p = static_cast<char>('0' + fraction % 10);
            *--p = static_cast<char>('0' + fraction / 10);
            *--p = '.';
        }
        long long whole = n / 100;
        do {
            *--p = static_cast<char>('0' + whole % 10);
            whole /= 10;
        } while (whole != 0);
        if (negative)
            *--p = '-';
        out.append(p, end);
        return;
    }
    // Whole numbers in plain digits (a double this large has no hundredths);
    // locale-independent, so no separator.
    char buffer[64];
    // With no hundredths left, the value is rounded to a whole number and printed in fixed
    // notation.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::round(value), std::chars_format::fixed, 0);
    out.append(buffer, result.ptr);
}

std::string FloatToPdf(double value)
{
    std::string out;
    AppendFloatToPdf(out, value);
    return out;
}

int CharCount(std::string_view s)
{
    return static_cast<int>(s.size()) + 1;
}

void AppendPdfName(std::string& out, std::string_view name)
{
    static const char hex[] = "0123456789ABCDEF";
    out += '/';
    // Each byte is checked on its own, so a UTF-8 sequence comes out as #XX pairs, and "A B"
    // becomes "/A#20B".
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (isNameDelimiter(c)) {
            out += '#';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
}

void AppendEscapedPdfText(std::string& out, std::string_view text)
{
    for (const char ch : text) {
        switch (ch) {
        // Parentheses and backslash are escaped so the string stays balanced, control characters
        // get their short escapes, and every other byte passes through.
        case '(': out += "\\("; break;
        case ')': out += "\\)"; break;
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default: out += ch; break;
        }
    }
}
