#pragma once

// Object model of the PDF writer: value objects that write themselves in PDF
// syntax, indirect objects with numbers, references and streams.
// Text is 8-bit Windows-1252 (UTF-8 only for the Unicode fonts' texts, see
// PdfUnicodeFont.h); all output is bytes.

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Misuse of the writer; the texts begin with the operation's name and " --".
class EPdfException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EPdfInvalidValue : public EPdfException {
public:
    using EPdfException::EPdfException;
};
class EPdfInvalidOperation : public EPdfException {
public:
    using EPdfException::EPdfException;
};
class EPdfInvalidImageFormat : public EPdfException {
public:
    using EPdfException::EPdfException;
};
// The target of a write failed (file not creatable, disk full).
class EPdfStreamError : public EPdfException {
public:
    using EPdfException::EPdfException;
};

// Byte sink the writer writes into.
class TPdfByteStream {
public:
    virtual ~TPdfByteStream() = default;
    virtual void Write(const char* data, std::size_t size) = 0;
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    virtual std::int64_t GetPosition() const = 0;
    virtual void SetPosition(std::int64_t position) = 0;
};

// In-memory byte stream; writing at the end appends, inside overwrites.
class TPdfMemoryStream final : public TPdfByteStream {
public:
    void Write(const char* data, std::size_t size) override;
    using TPdfByteStream::Write;
    std::int64_t GetPosition() const override { return static_cast<std::int64_t>(m_pos); }
    void SetPosition(std::int64_t position) override;
    std::size_t Size() const { return m_data.size(); }
    void Clear();
    const std::string& Data() const { return m_data; }
    // Appends; the position follows the end.
    void Append(std::string_view bytes);
    // Takes the bytes as the whole content; the position follows the end.
    void Assign(std::string bytes);
    // Counts the changes of the content.
    std::uint64_t Version() const { return m_version; }

private:
    std::string m_data;
    std::size_t m_pos = 0;
    std::uint64_t m_version = 0;
};

// Buffered file stream; creating or writing the file raises EPdfStreamError.
class TPdfFileStream final : public TPdfByteStream {
public:
    explicit TPdfFileStream(const std::string& fileName);
    ~TPdfFileStream() override;
    TPdfFileStream(const TPdfFileStream&) = delete;
    TPdfFileStream& operator=(const TPdfFileStream&) = delete;
    void Write(const char* data, std::size_t size) override;
    using TPdfByteStream::Write;
    std::int64_t GetPosition() const override;
    void SetPosition(std::int64_t position) override;
    // Flushes and closes; raises on a write error.
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Local calendar time as the writer stamps it.
struct TPdfDateTime {
    int Year = 1899;
    int Month = 12;
    int Day = 30;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};
using TPdfClock = std::function<TPdfDateTime()>;
// The system clock in local time.
TPdfDateTime PdfNow();

enum class TPdfObjectType : std::uint8_t { otDirect = 0, otIndirect = 1, otVirtual = 2 };

class TPdfObjectMgr;

class TPdfObject {
public:
    TPdfObject() = default;
    virtual ~TPdfObject() = default;
    TPdfObject(const TPdfObject&) = delete;
    TPdfObject& operator=(const TPdfObject&) = delete;

    virtual void WriteValueToStream(TPdfByteStream& stream);
    // The value for direct objects, else a reference "N 0 R".
    void WriteToStream(TPdfByteStream& stream);
    // "N 0 obj" CR LF, value, CR LF "endobj" CR LF; indirect objects only.
    void WriteObjectToStream(TPdfByteStream& stream);
    void SetObjectNumber(std::int32_t value);

    TPdfObjectType ObjectType() const { return m_objectType; }
    std::int32_t ObjectNumber() const { return m_objectNumber; }
    std::int32_t GenerationNumber() const { return m_generationNumber; }

protected:
    TPdfObjectType m_objectType = TPdfObjectType::otDirect;
    std::int32_t m_objectNumber = -1;
    std::int32_t m_generationNumber = 0;
};

// Stands for an indirect object; only ever written as a reference.
class TPdfVirtualObject final : public TPdfObject {
public:
    explicit TPdfVirtualObject(std::int32_t objectNumber);
    static std::unique_ptr<TPdfVirtualObject> CreateVirtual(std::int32_t objectNumber);
};

class TPdfNull final : public TPdfObject {
public:
    void WriteValueToStream(TPdfByteStream& stream) override;
};

class TPdfBoolean final : public TPdfObject {
public:
    explicit TPdfBoolean(bool value) : m_value(value) {}
    void WriteValueToStream(TPdfByteStream& stream) override;
    bool Value() const { return m_value; }
    void SetValue(bool value) { m_value = value; }

private:
    bool m_value;
};

class TPdfNumber final : public TPdfObject {
public:
    explicit TPdfNumber(std::int32_t value) : m_value(value) {}
    void WriteValueToStream(TPdfByteStream& stream) override;
    std::int32_t Value() const { return m_value; }
    void SetValue(std::int32_t value) { m_value = value; }

private:
    std::int32_t m_value;
};

class TPdfReal final : public TPdfObject {
public:
    explicit TPdfReal(double value) : m_value(value) {}
    void WriteValueToStream(TPdfByteStream& stream) override;
    double Value() const { return m_value; }
    void SetValue(double value) { m_value = value; }

private:
    double m_value;
};

// A string in parentheses, escaped.
class TPdfText final : public TPdfObject {
public:
    explicit TPdfText(std::string value) : m_value(std::move(value)) {}
    void WriteValueToStream(TPdfByteStream& stream) override;
    const std::string& Value() const { return m_value; }
    void SetValue(std::string value) { m_value = std::move(value); }

private:
    std::string m_value;
};

// Bytes that are PDF syntax already.
class TPdfPlainText final : public TPdfObject {
public:
    explicit TPdfPlainText(std::string value) : m_value(std::move(value)) {}
    void WriteValueToStream(TPdfByteStream& stream) override;
    const std::string& Value() const { return m_value; }
    void SetValue(std::string value) { m_value = std::move(value); }

private:
    std::string m_value;
};

// A name; the value is kept without the slash.
class TPdfName final : public TPdfObject {
public:
    explicit TPdfName(std::string value) : m_value(std::move(value)) {}
    void WriteValueToStream(TPdfByteStream& stream) override;
    const std::string& Value() const { return m_value; }
    void SetValue(std::string value) { m_value = std::move(value); }

private:
    std::string m_value;
};

// Ordered items; owns its direct items and the references to indirect ones.
class TPdfArray final : public TPdfObject {
public:
    explicit TPdfArray(TPdfObjectMgr* objectMgr = nullptr) : m_objectMgr(objectMgr) {}
    static std::unique_ptr<TPdfArray> CreateNumArray(TPdfObjectMgr* objectMgr,
                                                     std::initializer_list<std::int32_t> values);
    static std::unique_ptr<TPdfArray> CreateNumArray(TPdfObjectMgr* objectMgr,
                                                     const std::vector<std::int32_t>& values);
    void WriteValueToStream(TPdfByteStream& stream) override;

    // Takes a direct or reference object; returns it.
    template <class T>
    T* AddItem(std::unique_ptr<T> item)
    {
        T* const raw = item.get();
        AddOwned(std::unique_ptr<TPdfObject>(std::move(item)));
        return raw;
    }
    // Adds a reference to an object owned by the cross-reference table.
    void AddItem(TPdfObject* indirectObject);

    int ItemCount() const { return static_cast<int>(m_items.size()); }
    // References are resolved through the object manager (nullptr without).
    TPdfObject* Items(int index) const;
    TPdfName* FindName(std::string_view value) const;
    TPdfObjectMgr* ObjectMgr() const { return m_objectMgr; }

private:
    void AddOwned(std::unique_ptr<TPdfObject> item);

    TPdfObjectMgr* m_objectMgr;
    std::vector<std::unique_ptr<TPdfObject>> m_items;
};

class TPdfDictionaryElement {
public:
    TPdfDictionaryElement(std::string key, std::unique_ptr<TPdfObject> value, bool isInternal);
    const TPdfName& Key() const { return m_key; }
    TPdfObject* Value() const { return m_value.get(); }
    bool IsInternal() const { return m_isInternal; }

private:
    TPdfName m_key;
    std::unique_ptr<TPdfObject> m_value;
    bool m_isInternal;
};

class TPdfStream;

// Ordered key/value pairs in insertion order; internal elements are never
// written. Adding a key that exists drops the old element and appends.
class TPdfDictionary final : public TPdfObject {
public:
    explicit TPdfDictionary(TPdfObjectMgr* objectMgr = nullptr) : m_objectMgr(objectMgr) {}
    void WriteValueToStream(TPdfByteStream& stream) override;

    // Takes a direct or reference object; returns it.
    template <class T>
    T* AddItem(const std::string& key, std::unique_ptr<T> value)
    {
        T* const raw = value.get();
        AddOwned(key, std::unique_ptr<TPdfObject>(std::move(value)), false);
        return raw;
    }
    // Adds a reference to an object owned by the cross-reference table;
    // nullptr raises EPdfInvalidValue.
    void AddItem(const std::string& key, TPdfObject* indirectObject);
    TPdfName* AddNameItem(const std::string& key, const std::string& name);
    template <class T>
    T* AddInternalItem(const std::string& key, std::unique_ptr<T> value)
    {
        T* const raw = value.get();
        AddOwned(key, std::unique_ptr<TPdfObject>(std::move(value)), true);
        return raw;
    }
    void RemoveItem(std::string_view key);

    TPdfObject* ValueByName(std::string_view key) const;
    TPdfNumber* PdfNumberByName(std::string_view key) const;
    TPdfReal* PdfRealByName(std::string_view key) const;
    TPdfName* PdfNameByName(std::string_view key) const;
    TPdfDictionary* PdfDictionaryByName(std::string_view key) const;
    TPdfArray* PdfArrayByName(std::string_view key) const;

    int ItemCount() const { return static_cast<int>(m_elements.size()); }
    const TPdfDictionaryElement& Items(int index) const { return *m_elements[static_cast<std::size_t>(index)]; }
    TPdfObjectMgr* ObjectMgr() const { return m_objectMgr; }

private:
    void AddOwned(const std::string& key, std::unique_ptr<TPdfObject> value, bool isInternal);
    TPdfObject* Resolve(TPdfObject* value) const;

    TPdfObjectMgr* m_objectMgr;
    std::vector<std::unique_ptr<TPdfDictionaryElement>> m_elements;
};

// Rounds halves to even, as page sizes and text offsets are rounded.
inline std::int32_t roundHalfEven(double value)
{
    return static_cast<std::int32_t>(std::nearbyint(value));
}

// DEFLATE levels: the strongest (images and every stream by default), and
// the one of page contents, whose text and numbers the strongest level packs
// only about 1 % better at seven times the cost.
constexpr int kPdfStrongestLevel = 9;
constexpr int kPdfContentLevel = 5;

// Attributes (Length, Filter, ...) and raw data; "FlateDecode" in the filter
// array makes the writer compress the data into a zlib stream (DEFLATE at
// the stream's level).
class TPdfStream : public TPdfObject {
public:
    explicit TPdfStream(TPdfObjectMgr* objectMgr = nullptr);
    void WriteValueToStream(TPdfByteStream& stream) override;
    TPdfDictionary& Attributes() { return *m_attributes; }
    const TPdfDictionary& Attributes() const { return *m_attributes; }
    TPdfMemoryStream& Stream() { return m_stream; }
    const TPdfMemoryStream& Stream() const { return m_stream; }
    // Whether the filter array names "FlateDecode".
    bool IsFlate() const;
    int CompressionLevel() const { return m_level; }
    // 1 (fastest) to 12; raises EPdfInvalidValue outside.
    void SetCompressionLevel(int level);
    // Compresses the data ahead of writing; the next write uses the result
    // once. Touches nothing but this stream, so streams may be prepared on
    // several threads at a time.
    void PrepareData();
    void DiscardPreparedData();
    // Compresses the data for good and frees the raw bytes: every later
    // write uses the compressed data. Touches nothing but the data, so it
    // may run on another thread while the document grows; a stream without
    // "FlateDecode" stays as it is.
    void PackData(bool flate);
    bool IsPacked() const { return m_packed; }
    bool IsPrepared() const { return m_hasPrepared; }

private:
    friend class TPdfStreamCopy;

    std::unique_ptr<TPdfDictionary> m_attributes;
    TPdfMemoryStream m_stream;
    std::string m_prepared;
    int m_level = kPdfStrongestLevel;
    bool m_hasPrepared = false;
    bool m_packed = false;
};

// A copy of a stream's data, compressed on another thread while the stream
// may change: the stream takes the result for its next write only if its
// data is still the same.
class TPdfStreamCopy {
public:
    // On the stream's thread.
    explicit TPdfStreamCopy(TPdfStream& stream);
    // On any thread; touches only the copy.
    void Compress();
    // On the stream's thread, after Compress.
    void Apply();

private:
    TPdfStream* m_stream;
    std::uint64_t m_version;
    int m_level;
    std::string m_data;
    std::string m_compressed;
    bool m_compressedDone = false;
};

// Bytes written unchanged.
class TPdfBinary final : public TPdfObject {
public:
    void WriteValueToStream(TPdfByteStream& stream) override;
    TPdfMemoryStream& Stream() { return m_stream; }
    const TPdfMemoryStream& Stream() const { return m_stream; }

private:
    TPdfMemoryStream m_stream;
};

class TPdfXObject : public TPdfStream {
public:
    using TPdfStream::TPdfStream;
};

class TPdfImage final : public TPdfXObject {
public:
    using TPdfXObject::TPdfXObject;
};

// Registry of indirect objects (the cross-reference table).
class TPdfObjectMgr {
public:
    virtual ~TPdfObjectMgr() = default;
    // Takes ownership and numbers the object; raw pointer stays valid.
    virtual void AddObject(std::unique_ptr<TPdfObject> object) = 0;
    virtual TPdfObject* GetObject(std::int32_t objectNumber) const = 0;

    template <class T>
    T* Add(std::unique_ptr<T> object)
    {
        T* const raw = object.get();
        AddObject(std::unique_ptr<TPdfObject>(std::move(object)));
        return raw;
    }
};

struct TPdfRect {
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;
};

// Appends the bytes of S unchanged.
void WritePdfString(std::string_view s, TPdfByteStream& stream);
// "D:yyyymmddhhnnss".
std::string PdfDateString(const TPdfDateTime& dateTime);
TPdfRect PdfRect(float left, float top, float right, float bottom);
// The "Type" name of a dictionary, "" without one.
std::string DictionaryType(const TPdfDictionary* dictionary);
// Largest magnitude of a real number written.
inline constexpr double kPdfMaxReal = 3.403e38;
// Rounded to two decimals (half up, toward zero after), no trailing zeros,
// "." as separator whatever the locale, never with an exponent. A number
// that is not finite or beyond kPdfMaxReal raises EPdfInvalidValue.
std::string FloatToPdf(double value);
// Appends FloatToPdf(value) without a temporary.
void AppendFloatToPdf(std::string& out, double value);
// Characters of S plus one (position 0 counts); Windows-1252 is single byte.
int CharCount(std::string_view s);
// Appends "/" and the escaped name.
void AppendPdfName(std::string& out, std::string_view name);
// Escapes a string for use between parentheses.
void AppendEscapedPdfText(std::string& out, std::string_view text);
