#pragma once

// Widths of codes 32..255 in thousandths of the font size.

#include <cstdint>

namespace pdfmetrics {

extern const std::uint16_t kHelvetica[224];
extern const std::uint16_t kHelveticaBold[224];
extern const std::uint16_t kTimesRoman[224];
extern const std::uint16_t kTimesBold[224];
extern const std::uint16_t kTimesItalic[224];
extern const std::uint16_t kTimesBoldItalic[224];
extern const std::uint16_t kScript[224];
extern const std::uint16_t kVAGRounded[224];

} // namespace pdfmetrics
