#pragma once

#include <string>

namespace fuzz {

// Reads a written PDF with qpdf and decodes every stream; empty when all
// is readable, else what qpdf found. (Built as C++17, like all qpdf use.)
std::string pdfFehler(const std::string& pdf);

} // namespace fuzz
