#pragma once

// Helpers of the PDF writer tests: fixed clock, inflate, outside checkers
// and JPEG test pictures.

#include "report/pdf/PdfTypes.h"

#include <QString>
#include <QStringList>

#include <string>

class TPdfDoc;

namespace pdftest {

// The clock every whole-file test uses: 05.03.2026 14:07:09.
TPdfDateTime fixedTime();
void useFixedClock(TPdfDoc& doc);

// The bytes a TPdfObject writes with WriteValueToStream / WriteToStream.
std::string valueBytes(TPdfObject& object);
std::string refBytes(TPdfObject& object);

// zlib-inflates data; throws std::runtime_error when it is not zlib data.
std::string inflate(const std::string& data);

// Saves the document to a file below dir and returns its path.
QString saveTo(TPdfDoc& doc, const QString& dir, const QString& name);

struct ToolResult {
    int exitCode = -1;
    QString output;
};
// Runs an installed tool (qpdf, pdfinfo, ...) with LANG=C and waits.
ToolResult runTool(const QString& program, const QStringList& arguments);

// A JPEG file of width x height in the given number of components
// (1 grey, 3 RGB, 4 CMYK) with a simple gradient.
std::string makeJpeg(int width, int height, int components);

} // namespace pdftest
