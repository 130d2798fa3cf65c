#pragma once

#include <QByteArray>
#include <QStringList>

// Joins the pages of several PDF files into one document. The only place
// that uses qpdf: its headers need C++17 under clang, so this file is
// compiled on its own (see the top CMakeLists.txt). Throws std::exception
// when a file cannot be read or the result cannot be written.
namespace pdfseiten {

QByteArray zusammenfuegen(const QStringList& dateien);

} // namespace pdfseiten
