#include "Allgemeines/FastStringUnit.h"

#include <QChar>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

constexpr std::array<char16_t, 256> buildUpperTable()
{
    std::array<char16_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        char16_t u = char16_t(c);
        if (c >= 'a' && c <= 'z')
            u = char16_t(c - 0x20);
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
            u = char16_t(c - 0x20);
        else if (c == 0xFF)
            u = u'\u0178';
        t[size_t(c)] = u;
    }
    return t;
}

constexpr std::array<char16_t, 256> kUpper = buildUpperTable();

inline char16_t up(char16_t c)
{
    return c < 256 ? kUpper[c] : char16_t(QChar::toUpper(c));
}

// One entry per low byte of a character; colliding characters keep the
// smallest shift, which keeps the search exact.
using SkipTable = std::array<int32_t, 256>;

template<bool NoCase>
void buildSkipTable(SkipTable& skip, const char16_t* p, qsizetype n)
{
    if (n == 0)
        throw std::logic_error("BufferLen is 0");
    const int32_t len = int32_t(n);
    skip.fill(len);
    for (qsizetype k = 0; k + 1 < n; ++k) {
        const char16_t c = NoCase ? up(p[k]) : p[k];
        skip[c & 0xFF] = int32_t(len - 1 - k);
    }
}

// 0-based index of the first match whose last character lies at or after
// 'end', or -1. The pattern must already be upper-cased for NoCase.
template<bool NoCase>
qsizetype scan(const SkipTable& skip, const char16_t* p, qsizetype n, const char16_t* s, qsizetype len,
               qsizetype end)
{
    const qsizetype last = n - 1;
    const char16_t lastCh = p[last];
    while (end < len) {
        const char16_t c = NoCase ? up(s[end]) : s[end];
        if (c == lastCh) {
            qsizetype k = last - 1;
            const char16_t* w = s + (end - last);
            if constexpr (NoCase) {
                while (k >= 0 && up(w[k]) == p[k])
                    --k;
            } else {
                while (k >= 0 && w[k] == p[k])
                    --k;
            }
            if (k < 0)
                return end - last;
        }
        end += skip[c & 0xFF];
    }
    return -1;
}

void checkStart(int Start, int line)
{
    if (Start < 1)
        throw std::logic_error("Assertion failed: Start >= 1 (" __FILE__ ", line " + std::to_string(line) + ")");
}

template<bool NoCase>
int fastPos(QStringView Find, QStringView S, int Start)
{
    const qsizetype n = Find.size();
    if (n == 0 || n > S.size())
        return 0;
    const char16_t* p = reinterpret_cast<const char16_t*>(Find.utf16());
    std::u16string upper;
    if constexpr (NoCase) {
        upper.resize(size_t(n));
        for (qsizetype k = 0; k < n; ++k)
            upper[size_t(k)] = up(p[k]);
        p = upper.data();
    }
    SkipTable skip;
    buildSkipTable<false>(skip, p, n);
    const qsizetype r = scan<NoCase>(skip, p, n, reinterpret_cast<const char16_t*>(S.utf16()), S.size(),
                                     qsizetype(Start) - 1 + n - 1);
    return r < 0 ? 0 : int(r + 1);
}

} // namespace

char16_t FastUpCase(char16_t Ch)
{
    return up(Ch);
}

int FastPosCase(QStringView Find, QStringView S, int Start)
{
    checkStart(Start, __LINE__);
    return fastPos<false>(Find, S, Start);
}

int FastPosNoCase(QStringView Find, QStringView S, int Start)
{
    checkStart(Start, __LINE__);
    return fastPos<true>(Find, S, Start);
}

int FastPosDispatch(QStringView Find, QStringView S, bool CaseInsensitive, int Start)
{
    return CaseInsensitive ? FastPosNoCase(Find, S, Start) : FastPosCase(Find, S, Start);
}

namespace {

template<bool NoCase>
int replaceAll(QStringView Find, QStringView Replace, QString& S)
{
    const qsizetype n = Find.size();
    const qsizetype srcLen = S.size();
    const qsizetype r = Replace.size();
    if (srcLen == 0 || n == 0)
        return 0;

    const char16_t* p = reinterpret_cast<const char16_t*>(Find.utf16());
    std::u16string upper;
    if constexpr (NoCase) {
        upper.resize(size_t(n));
        for (qsizetype k = 0; k < n; ++k)
            upper[size_t(k)] = up(p[k]);
        p = upper.data();
    }
    SkipTable skip;
    buildSkipTable<false>(skip, p, n);

    const char16_t* src = reinterpret_cast<const char16_t*>(S.utf16());
    const char16_t* rep = reinterpret_cast<const char16_t*>(Replace.utf16());

    // One allocation at the upper bound; only when that bound does not fit
    // does the buffer start smaller and grow by half.
    qsizetype cap = srcLen;
    bool grow = false;
    if (r > n) {
        // The product is bounded like the 32-bit length arithmetic of the
        // stored texts, so a huge bound never becomes one huge allocation.
        constexpr qsizetype limit = std::numeric_limits<int32_t>::max();
        if (srcLen > limit / r) {
            grow = true;
            cap = qsizetype((double(srcLen) + double(r)) * 1.5);
        } else {
            cap = srcLen * r / n;
        }
    }

    QString out;
    out.resize(cap);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    qsizetype written = 0;
    auto ensure = [&](qsizetype extra) {
        if (!grow || written + extra <= out.size())
            return;
        qsizetype next = out.size();
        while (written + extra > next)
            next = qsizetype(double(next) * 1.5) + 1;
        out.resize(next);
        dst = reinterpret_cast<char16_t*>(out.data());
    };

    int count = 0;
    qsizetype from = 0;
    while (srcLen - from >= n) {
        const qsizetype at = scan<NoCase>(skip, p, n, src, srcLen, from + n - 1);
        if (at < 0)
            break;
        const qsizetype gap = at - from;
        ensure(gap + r);
        std::memcpy(dst + written, src + from, size_t(gap) * sizeof(char16_t));
        written += gap;
        if (r > 0)
            std::memcpy(dst + written, rep, size_t(r) * sizeof(char16_t));
        written += r;
        from = at + n;
        ++count;
    }
    if (count == 0)
        return 0;
    const qsizetype rest = srcLen - from;
    ensure(rest);
    std::memcpy(dst + written, src + from, size_t(rest) * sizeof(char16_t));
    written += rest;
    out.resize(written);
    S = std::move(out);
    return count;
}

} // namespace

int FastReplaceAll(QStringView Find, QStringView Replace, QString& S, bool CaseInsensitive)
{
    return CaseInsensitive ? replaceAll<true>(Find, Replace, S) : replaceAll<false>(Find, Replace, S);
}
