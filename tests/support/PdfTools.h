#pragma once

#include <QString>
#include <QStringList>

// Independent readers of written PDF files, for the report tests.
namespace rptest {

// Text of each page (pdftotext), in page order.
QStringList PdfPageTexts(const QString& fileName);
// Runs "qpdf --check"; true when qpdf finds no error. The output goes to
// *output when given.
bool QpdfCheck(const QString& fileName, QString* output = nullptr);
// The file with all streams uncompressed (qpdf --qdf), as Latin-1 text.
QString UncompressedPdf(const QString& fileName);

} // namespace rptest
