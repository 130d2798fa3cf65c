/*
 * Shared helpers for the PDF writer tests. Documents get a fixed clock so that saved files can be
 * compared byte for byte. valueBytes and refBytes capture what an object writes into an in-memory
 * stream. inflate undoes Flate compression so tests can check stream contents. saveTo writes a
 * document to disk, and runTool runs an outside program on the result. makeJpeg builds JPEG bytes
 * in memory to use as image input. The functions share no state and can be called in any order.
 */
#include "PdfTestSupport.h"

#include "report/pdf/PdfDoc.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio> // before jpeglib.h, which needs FILE
#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace pdftest {

TPdfDateTime fixedTime()
{
    TPdfDateTime t;
    t.Year = 2026;
    t.Month = 3;
    t.Day = 5;
    t.Hour = 14;
    t.Minute = 7;
    t.Second = 9;
    return t;
}

void useFixedClock(TPdfDoc& doc)
{
    // The document reads its timestamps through this function pointer, so every saved file carries
    // the same creation time.
    doc.SetClock(&fixedTime);
}

std::string valueBytes(TPdfObject& object)
{
    TPdfMemoryStream stream;
    object.WriteValueToStream(stream);
    return stream.Data();
}

std::string refBytes(TPdfObject& object)
{
    TPdfMemoryStream stream;
    object.WriteToStream(stream);
    return stream.Data();
}

std::string inflate(const std::string& data)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw std::runtime_error("inflateInit failed");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char buffer[16384];
    int rc = Z_OK;
    // Each pass fills at most 16384 bytes and appends what was produced. The loop ends on
    // Z_STREAM_END or on any other code, such as a data error, or Z_BUF_ERROR when input runs out
    // before the end as with truncated data; every code but Z_STREAM_END then throws below.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = ::inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("not a complete zlib stream");
    return out;
}

QString saveTo(TPdfDoc& doc, const QString& dir, const QString& name)
{
    const QString path = dir + QLatin1Char('/') + name;
    TPdfFileStream file(path.toStdString());
    doc.SaveToStream(file);
    file.Close();
    return path;
}

ToolResult runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The C locale keeps the tools' messages untranslated so that tests can match their text;
    // stderr is merged into the same output.
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolResult result;
    // Waits with no time limit; a program that could not start or that crashed leaves exitCode at
    // -1.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) {
        result.output = QStringLiteral("could not run ") + program;
        return result;
    }
    result.exitCode = process.exitCode();
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

std::string makeJpeg(int width, int height, int components)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width * components));
    while (info.next_scanline < info.image_height) {
        // Each sample is x scaled to 0..255 across the row plus 60 per component, kept to one
        // byte: width 3, x 2, c 1 gives 255 + 60 = 315, stored as 59; max(1, ...) avoids a
        // division by zero for width 1.
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                row[static_cast<std::size_t>(x * components + c)] =
                    static_cast<unsigned char>((x * 255 / std::max(1, width - 1) + c * 60) & 255);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::string data(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return data;
}

} // namespace pdftest
