#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Independent readers of written PDF files, for the report tests.
namespace rptest {

// Text of each page (pdftotext), in page order.
QStringList PdfPageTexts(const QString& fileName);
// Runs "qpdf --check"; true when qpdf finds no error. The output goes to
// *output when given.
bool QpdfCheck(const QString& fileName, QString* output = nullptr);
// The fonts of the file as pdffonts lists them, without a subset's tag.
QStringList PdfFonts(const QString& fileName);
// A word of a page as pdftotext -bbox gives it, in points from the page's
// top left; Page counts from 1.
struct PdfWord {
    QString Text;
    double Left = 0;
    double Right = 0;
    double Top = 0;
    int Page = 0;
};
std::vector<PdfWord> PdfWords(const QString& fileName);
// The file with all streams uncompressed (qpdf --qdf), as Latin-1 text.
QString UncompressedPdf(const QString& fileName);

} // namespace rptest
