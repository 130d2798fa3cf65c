#include "platform/Win1252.h"

#include <array>

namespace platform {
namespace {

constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Every byte's character, for decoding whole files a byte at a time.
constexpr std::array<char16_t, 256> kZeichen = [] {
    std::array<char16_t, 256> t{};
    for (std::size_t b = 0; b < t.size(); ++b)
        t[b] = b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b);
    return t;
}();

} // namespace

char16_t win1252ToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return kHigh[byte - 0x80];
    return byte;
}

char unicodeToWin1252(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<char>(ch);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == ch)
            return static_cast<char>(0x80 + i);
    return '?';
}

QByteArray toWin1252(QStringView text)
{
    QByteArray out;
    out.resize(text.size());
    char* p = out.data();
    for (const QChar c : text)
        *p++ = c.unicode() < 0x80 ? char(c.unicode()) : unicodeToWin1252(c.unicode());
    return out;
}

QString fromWin1252(QByteArrayView bytes)
{
    QString out;
    fromWin1252(bytes, out);
    return out;
}

void fromWin1252(QByteArrayView bytes, QString& out)
{
    out.resize(bytes.size());
    QChar* p = out.data();
    for (const char b : bytes)
        *p++ = QChar(kZeichen[static_cast<unsigned char>(b)]);
}

} // namespace platform
