#include "Allgemeines/FastStringUnit.h"

#include <QChar>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// First index at or after 'from' holding one of the candidates, or -1.
qsizetype findAny(const char16_t* s, qsizetype from, qsizetype len, const char16_t* cands, int ncand)
{
    qsizetype i = from;
#ifdef __SSE2__
    __m128i c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = _mm_set1_epi16(short(cands[k < ncand ? k : 0]));
    for (; i + 8 <= len; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i eq = _mm_cmpeq_epi16(v, c[0]);
        for (int k = 1; k < ncand; ++k)
            eq = _mm_or_si128(eq, _mm_cmpeq_epi16(v, c[k]));
        const int mask = _mm_movemask_epi8(eq);
        if (mask != 0)
            return i + (__builtin_ctz(unsigned(mask)) >> 1);
    }
#endif
    for (; i < len; ++i)
        for (int k = 0; k < ncand; ++k)
            if (s[i] == cands[k])
                return i;
    return -1;
}

// One entry per low byte of a character; colliding characters keep the
// smallest shift, which keeps the search exact.
using SkipTable = std::array<int32_t, 256>;

void buildSkipTable(SkipTable& skip, const char16_t* p, qsizetype n)
{
    if (n == 0)
        throw std::logic_error("BufferLen is 0");
    const int32_t len = int32_t(n);
    skip.fill(len);
    for (qsizetype k = 0; k + 1 < n; ++k)
        skip[p[k] & 0xFF] = int32_t(len - 1 - k);
}

// The pattern prepared once per call: upper-cased for the case-insensitive
// search, its skip table, and for one character the characters it matches.
template<bool NoCase>
class Searcher {
public:
    explicit Searcher(QStringView find)
        : m_n(find.size())
    {
        const char16_t* p = reinterpret_cast<const char16_t*>(find.utf16());
        if constexpr (NoCase) {
            char16_t* u = m_local.data();
            if (m_n > qsizetype(m_local.size())) {
                m_long.resize(size_t(m_n));
                u = m_long.data();
            }
            for (qsizetype k = 0; k < m_n; ++k)
                u[k] = up(p[k]);
            p = u;
        }
        m_p = p;
        m_last = p[m_n - 1];
        if (m_n == 1) {
            prepareSingle();
            if (m_ncand > 0)
                return;
        }
        buildSkipTable(m_skip, p, m_n);
        m_lastShift = m_skip[m_last & 0xFF];
        m_skip[m_last & 0xFF] = 0;
    }

    Searcher(const Searcher&) = delete;
    Searcher& operator=(const Searcher&) = delete;

    // 0-based index of the first match starting at or after 'from', or -1.
    qsizetype find(const char16_t* s, qsizetype len, qsizetype from) const
    {
        if (m_ncand == 1) {
            if (from >= len)
                return -1;
            const qsizetype r = QStringView(s + from, len - from).indexOf(QChar(m_cand[0]));
            return r < 0 ? -1 : from + r;
        }
        if (m_ncand > 0)
            return findAny(s, from, len, m_cand.data(), m_ncand);
        const qsizetype last = m_n - 1;
        const int32_t* skip = m_skip.data();
        auto shift = [&](qsizetype at) { return skip[char16_t(NoCase ? up(s[at]) : s[at]) & 0xFF]; };
        qsizetype end = from + last;
        while (end < len) {
            // Skip loop: only the last pattern character's bucket stops it
            // (its shift is 0); a hit there is checked below.
            int32_t k;
            while (end < len && (k = shift(end)) != 0)
                end += k;
            if (end >= len)
                return -1;
            if ((NoCase ? up(s[end]) : s[end]) == m_last) {
                const char16_t* w = s + (end - last);
                qsizetype i = last - 1;
                if constexpr (NoCase) {
                    while (i >= 0 && up(w[i]) == m_p[i])
                        --i;
                } else {
                    while (i >= 0 && w[i] == m_p[i])
                        --i;
                }
                if (i < 0)
                    return end - last;
            }
            end += m_lastShift;
        }
        return -1;
    }

private:
    // One character: a vector scan for the characters that match it. Only
    // U+0131 and U+017F upper-case into the table's range from above it.
    void prepareSingle()
    {
        const char16_t u = m_last;
        // Only letters of the table's range have other characters mapping
        // to them (separators such as "|" are the common case).
        if (!NoCase || (u < 256 && !QChar::isLetter(u))) {
            m_cand[0] = u;
            m_ncand = 1;
            return;
        }
        if (u >= 256 && u != 0x178)
            return;
        auto add = [&](char16_t c) {
            if (m_ncand < 4)
                m_cand[size_t(m_ncand++)] = c;
        };
        for (int c = 0; c < 256; ++c)
            if (kUpper[size_t(c)] == u)
                add(char16_t(c));
        if (u == 0x178)
            add(u);
        if (u == u'I')
            add(0x131);
        if (u == u'S')
            add(0x17F);
    }

    qsizetype m_n;
    // The upper-cased pattern; only long patterns go to the heap.
    std::array<char16_t, 64> m_local;
    std::u16string m_long;
    const char16_t* m_p = nullptr;
    char16_t m_last = 0;
    SkipTable m_skip;
    int32_t m_lastShift = 1;
    std::array<char16_t, 4> m_cand{};
    int m_ncand = 0;
};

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
    const Searcher<NoCase> searcher(Find);
    const qsizetype r =
        searcher.find(reinterpret_cast<const char16_t*>(S.utf16()), S.size(), qsizetype(Start) - 1);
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

    if (n > srcLen)
        return 0;
    const Searcher<NoCase> searcher(Find);
    const char16_t* src = reinterpret_cast<const char16_t*>(S.utf16());
    const char16_t* rep = reinterpret_cast<const char16_t*>(Replace.utf16());
    qsizetype at = searcher.find(src, srcLen, 0);
    if (at < 0)
        return 0;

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
    while (at >= 0) {
        const qsizetype gap = at - from;
        ensure(gap + r);
        std::memcpy(dst + written, src + from, size_t(gap) * sizeof(char16_t));
        written += gap;
        if (r > 0)
            std::memcpy(dst + written, rep, size_t(r) * sizeof(char16_t));
        written += r;
        from = at + n;
        ++count;
        at = srcLen - from >= n ? searcher.find(src, srcLen, from) : -1;
    }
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
