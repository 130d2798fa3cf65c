/*
 * Provides an in-memory byte stream and a buffered file stream for PDF output, plus the local time
 * used for document dates. The memory stream keeps its bytes in a string with a write position,
 * and every mutating call increments a version counter. The file stream owns a C FILE opened for
 * binary writing with a 64 KiB buffer held next to it. Close flushes and closes the file and
 * reports any failure; after that, writes throw.
 */
#include "report/pdf/PdfTypes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

// ---- byte streams ----

void TPdfMemoryStream::Write(const char* data, std::size_t size)
{
    ++m_version;
    // At the end, the bytes only extend the data. Elsewhere they overwrite up to the current end,
    // and the rest extends it. For example, with 10 bytes and position 8, writing 5 overwrites 2,
    // appends 3 and leaves the position at 13.
    if (m_pos == m_data.size()) {
        m_data.append(data, size);
    } else {
        const std::size_t overlap = std::min(size, m_data.size() - m_pos);
        m_data.replace(m_pos, overlap, data, overlap);
        m_data.append(data + overlap, size - overlap);
    }
    m_pos += size;
}

void TPdfMemoryStream::SetPosition(std::int64_t position)
{
    ++m_version;
    // A negative position clamps to 0.
    if (position < 0)
        position = 0;
    const auto pos = static_cast<std::size_t>(position);
    // Seeking past the end pads with zero bytes, so the data never has a gap beyond its size.
    if (pos > m_data.size())
        m_data.resize(pos, '\0');
    m_pos = pos;
}

void TPdfMemoryStream::Clear()
{
    ++m_version;
    m_data.clear();
    m_pos = 0;
}

void TPdfMemoryStream::Append(std::string_view bytes)
{
    ++m_version;
    m_data.append(bytes);
    m_pos = m_data.size();
}

void TPdfMemoryStream::Assign(std::string bytes)
{
    ++m_version;
    m_data = std::move(bytes);
    // The position goes to the end, so later writes append after the assigned bytes.
    m_pos = m_data.size();
}

struct TPdfFileStream::Impl {
    std::FILE* file = nullptr;
    std::string fileName;
    std::vector<char> buffer;
};

TPdfFileStream::TPdfFileStream(const std::string& fileName) : m_impl(std::make_unique<Impl>())
{
    m_impl->fileName = fileName;
    // "wb" creates or truncates the file. On failure the constructor throws with the system error
    // text.
    m_impl->file = std::fopen(fileName.c_str(), "wb");
    if (!m_impl->file)
        throw EPdfStreamError("TPdfFileStream --cannot create file " + fileName + ": " + std::strerror(errno));
    // The buffer must outlive the FILE: fclose flushes through it, and the destructor closes the
    // file before Impl and its vector are destroyed.
    m_impl->buffer.resize(1 << 16);
    std::setvbuf(m_impl->file, m_impl->buffer.data(), _IOFBF, m_impl->buffer.size());
}

TPdfFileStream::~TPdfFileStream()
{
    // Errors from this close are ignored; only Close reports a failed final flush.
    if (m_impl->file)
        std::fclose(m_impl->file);
}

void TPdfFileStream::Write(const char* data, std::size_t size)
{
    if (!m_impl->file)
        throw EPdfStreamError("TPdfFileStream --file is closed: " + m_impl->fileName);
    // Zero-size writes skip fwrite altogether.
    if (size != 0 && std::fwrite(data, 1, size, m_impl->file) != size)
        throw EPdfStreamError("TPdfFileStream --cannot write file " + m_impl->fileName + ": " + std::strerror(errno));
}

std::int64_t TPdfFileStream::GetPosition() const
{
    // ftell counts the bytes still held in the buffer; a closed stream reports 0.
    return m_impl->file ? static_cast<std::int64_t>(std::ftell(m_impl->file)) : 0;
}

void TPdfFileStream::SetPosition(std::int64_t position)
{
    // A closed stream ignores the seek without error.
    if (m_impl->file && std::fseek(m_impl->file, static_cast<long>(position), SEEK_SET) != 0)
        throw EPdfStreamError("TPdfFileStream --cannot seek in file " + m_impl->fileName);
}

void TPdfFileStream::Close()
{
    if (!m_impl->file)
        return;
    std::FILE* const file = m_impl->file;
    // The pointer is cleared before flushing, so a throw still leaves the stream closed and the
    // destructor never closes the file twice.
    m_impl->file = nullptr;
    const bool failed = std::fflush(file) != 0;
    const bool closeFailed = std::fclose(file) != 0;
    if (failed || closeFailed)
        throw EPdfStreamError("TPdfFileStream --cannot write file " + m_impl->fileName + ": " + std::strerror(errno));
}

TPdfDateTime PdfNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    TPdfDateTime result;
    // tm_year counts from 1900 and tm_mon from 0, so both are shifted to calendar values.
    result.Year = local.tm_year + 1900;
    result.Month = local.tm_mon + 1;
    result.Day = local.tm_mday;
    result.Hour = local.tm_hour;
    result.Minute = local.tm_min;
    result.Second = local.tm_sec;
    return result;
}
