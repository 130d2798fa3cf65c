/*
 * Converts between Unicode text and Windows-1252 bytes through its own table, and builds on it a
 * reversible marked form for text the code page cannot hold. Decoding reads a 256-entry table
 * built at compile time from the 32 entries for 0x80..0x9F. Encoding passes ASCII and 0xA0..0xFF
 * straight through and searches those 32 entries for any other character. toStoredText and
 * toWin1252Log write text that cannot be held as "hex:" plus its UTF-8 bytes. fromStoredText
 * decodes a value only when toStoredText would have produced it, which the mutually recursive
 * markierterText and mussMarkiertWerden check.
 */
#include "platform/Win1252.h"

#include <QStringDecoder>

#include <array>

namespace platform {
namespace {

// Characters for bytes 0x80..0x9F, indexed by the byte minus 0x80; every other byte stands for the
// code point of its own value.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Every byte's character, for decoding whole files a byte at a time.
constexpr std::array<char16_t, 256> kZeichen = [] {
    // Filled by a constexpr lambda, so decoding needs no branch per byte; for example, byte 0xE4
    // maps to U+00E4.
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

// A linear search of 32 entries: a character found at index 5 gives byte 0x85. Characters above
// 0xFF that have no entry give '?', and so do C1 code points that are not entries.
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
    // One byte per UTF-16 unit, so a surrogate pair becomes two '?' bytes.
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
    // Each byte gives exactly one UTF-16 unit, so the size is set once and the loop writes through
    // the raw pointer.
    out.resize(bytes.size());
    QChar* p = out.data();
    for (const char b : bytes)
        *p++ = QChar(kZeichen[static_cast<unsigned char>(b)]);
}

bool fitsWin1252(QStringView text)
{
    for (const QChar c : text) {
        // ASCII and Latin-1 letters are their own bytes: no table to search.
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
            continue;
        // '?' itself is ASCII and was passed over above, so here it only signals a missing byte.
        if (unicodeToWin1252(u) == '?')
            return false;
    }
    return true;
}

QString hexValue(const QByteArray& bytes)
{
    // toHex writes lower-case digits: the bytes C5 81 give "hex:c5,81", and an empty array gives
    // "hex:".
    return QStringLiteral("hex:") + QString::fromLatin1(bytes.toHex(','));
}

std::optional<QByteArray> fromHexValue(QStringView text)
{
    // Most texts are told apart by their first letter, without the general
    // comparison ignoring case.
    if (text.isEmpty() || (text.front() != u'h' && text.front() != u'H')
        || !text.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive))
        return std::nullopt;
    // Each step reads two digits and needs a comma after them unless they end the text. "c5,81"
    // gives two bytes; "c5," fails on its trailing comma; an empty rest gives an empty array, not
    // nullopt.
    const QStringView paare = text.mid(4);
    const auto ziffer = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= u'0' && u <= u'9' ? int(u - u'0')
             : u >= u'a' && u <= u'f' ? int(u - u'a' + 10)
             : u >= u'A' && u <= u'F' ? int(u - u'A' + 10)
                                      : -1;
    };
    QByteArray bytes;
    // n bytes take 3n-1 characters, so (size+1)/3 is their exact count.
    bytes.reserve((paare.size() + 1) / 3);
    for (qsizetype i = 0; i < paare.size(); i += 3) {
        if (i + 2 > paare.size() || (i + 2 < paare.size() && paare[i + 2] != u','))
            return std::nullopt;
        const int hoch = ziffer(paare[i]);
        const int tief = ziffer(paare[i + 1]);
        if (hoch < 0 || tief < 0)
            return std::nullopt;
        bytes.append(char(hoch * 16 + tief));
    }
    return bytes;
}

namespace {

// Declared ahead because it and markierterText call each other.
bool mussMarkiertWerden(const QString& text, QStringView separators);

// The text a marked value stands for, when the writer would have marked it.
std::optional<QString> markierterText(const QString& stored, QStringView separators)
{
    const std::optional<QByteArray> bytes = fromHexValue(stored);
    // An empty "hex:" is never taken as marked: toStoredText never marks the empty text.
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(*bytes);
    // The round trip must hold: "hex:41" decodes to "A", which would not be marked, so it stays
    // literal text.
    if (utf8.hasError() || !mussMarkiertWerden(text, separators))
        return std::nullopt;
    return text;
}

bool mussMarkiertWerden(const QString& text, QStringView separators)
{
    if (!fitsWin1252(text))
        return true;
    for (const QChar c : text)
        for (const QChar t : separators)
            if (c == t)
                return true;
    // A text that reads like a marked value is marked itself; the decoded
    // text is shorter, so this ends.
    return markierterText(text, separators).has_value();
}

} // namespace

QByteArray toWin1252Log(QStringView text)
{
    if (fitsWin1252(text))
        return toWin1252(text);
    // Blanks are copied one by one, so the line keeps its spacing.
    const auto trenner = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (trenner(text[i])) {
            out += text[i++];
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !trenner(text[end]))
            ++end;
        QStringView word = text.mid(i, end - i);
        i = end;
        if (fitsWin1252(word)) {
            out += word;
            continue;
        }
        const qsizetype key = word.indexOf(u'=');
        // Only the first '='; a key that cannot be encoded is marked along with the rest of the
        // word.
        if (key >= 0 && fitsWin1252(word.left(key))) {
            out += word.left(key + 1);
            word = word.mid(key + 1);
        }
        out += hexValue(word.toUtf8());
    }
    // out now holds only encodable characters, since the hex form is ASCII, so this conversion
    // loses nothing.
    return toWin1252(out);
}

QString toStoredText(const QString& text, QStringView separators)
{
    return mussMarkiertWerden(text, separators) ? hexValue(text.toUtf8()) : text;
}

QString fromStoredText(const QString& stored, QStringView separators)
{
    return markierterText(stored, separators).value_or(stored);
}

} // namespace platform
