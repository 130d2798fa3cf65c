/*
 * Stores import rows as per-column indices into texts instead of one string per cell. textIndex
 * turns a cell's string into an index: either into m_geteilt, for strings found through the
 * m_suche map or the recent-address table, or, with the top bit set, a byte position in the char
 * blocks that blockText writes. TSpalte keeps a column's indices in 16 bits until one exceeds
 * 65535, then in 32. text() decodes either kind of index back into a QString. Index 0 is the empty
 * text, so a column stores rows only up to its last non-empty cell.
 */
#include "app/ImportZeilen.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The top bit of a cell index: when set, the low 31 bits are a byte position over all blocks; when
// clear, the index points into m_geteilt.
constexpr uint32_t kEinzeln = 0x80000000u;
constexpr int kBlockBits = 21;
constexpr size_t kBlockBytes = size_t(1) << kBlockBits;
// A position's low 21 bits are the offset in a 2 MiB block. 31 bits minus 21 leave 10 for the
// block number, so at most 1024 blocks exist and a position never reaches the flag bit.
constexpr size_t kMaxBloecke = size_t(1) << (31 - kBlockBits);
// The head of a text in a block: its length up to 0x7E, or 0x7F and the
// length in the next four bytes; 0x80 set: two bytes a character.
constexpr unsigned char kZweiBytes = 0x80;
// Also the mask for the length in a head byte. A text of 127 characters or more takes the head
// byte plus a four-byte length.
constexpr unsigned char kLangeLaenge = 0x7F;
// Must stay a power of two, because zuletztPlatz masks with kZuletzt - 1.
constexpr size_t kZuletzt = 1024;

// Mixes two shifted copies of the character address into a slot from 0 to 1023. Different strings
// can share a slot, so textIndex checks every hit.
size_t zuletztPlatz(const QChar* daten)
{
    const auto a = reinterpret_cast<std::uintptr_t>(daten);
    return size_t((a >> 4) ^ (a >> 14)) & (kZuletzt - 1);
}

// True when each character fits one Latin-1 byte; an empty text gives true.
bool einByte(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
}

} // namespace

// --- One column ---------------------------------------------------------------------

uint32_t TImportZeilen::TSpalte::lesen(size_t zeile) const
{
    // A row past the stored end reads 0, the empty text.
    if (m_breit)
        return zeile < m_32.size() ? m_32[zeile] : 0;
    return zeile < m_16.size() ? m_16[zeile] : 0;
}

void TImportZeilen::TSpalte::schreiben(size_t zeile, uint32_t index)
{
    // Writing an empty cell beyond the stored rows changes nothing, since that row already reads
    // 0.
    if (index == 0 && zeile >= groesse())
        return;
    // The first index above 65535 widens the column: the 16-bit values are copied, and m_16 is
    // replaced by an empty vector.
    if (!m_breit && index > std::numeric_limits<uint16_t>::max()) {
        m_32.reserve(std::max(m_reserviert, m_16.size() + 1));
        m_32.assign(m_16.cbegin(), m_16.cend());
        m_16 = std::vector<uint16_t>();
        m_breit = true;
    }
    if (m_breit) {
        // Rows skipped over are filled with 0. Only the first growth reserves the count given to
        // reservieren.
        if (zeile >= m_32.size()) {
            if (m_32.empty())
                m_32.reserve(m_reserviert);
            m_32.resize(zeile + 1, 0);
        }
        m_32[zeile] = index;
    } else {
        if (zeile >= m_16.size()) {
            if (m_16.empty())
                m_16.reserve(m_reserviert);
            m_16.resize(zeile + 1, 0);
        }
        m_16[zeile] = uint16_t(index);
    }
}

void TImportZeilen::TSpalte::kuerzen(size_t zeilen)
{
    if (m_breit && m_32.size() > zeilen)
        m_32.resize(zeilen);
    if (!m_breit && m_16.size() > zeilen)
        m_16.resize(zeilen);
}

void TImportZeilen::TSpalte::reservieren(size_t zeilen)
{
    // Taken when the column gets its first text: a column of empty cells
    // never holds memory.
    m_reserviert = zeilen;
}

// --- The rows ------------------------------------------------------------------------

TImportZeilen::TImportZeilen() : m_geteilt{QString()}, m_zuletzt(kZuletzt) {}

void TImportZeilen::clear()
{
    // An import that fails gives its memory back at once.
    *this = TImportZeilen();
}

void TImportZeilen::reserve(size_t zeilen)
{
    for (TSpalte& s : m_spalten)
        s.reservieren(zeilen);
}

// Cell c of the new row goes to column c at row m_zeilen; empty cells store nothing.
void TImportZeilen::push_back(const TAuftragZellen& zeile)
{
    for (size_t c = 0; c < zeile.size(); ++c)
        m_spalten[c].schreiben(m_zeilen, textIndex(zeile[c]));
    ++m_zeilen;
}

// Growing only raises the count, because unstored rows already read empty.
void TImportZeilen::resize(size_t zeilen)
{
    for (TSpalte& s : m_spalten)
        s.kuerzen(zeilen);
    m_zeilen = zeilen;
}

QString TImportZeilen::zelle(size_t zeile, size_t spalte) const
{
    return text(m_spalten[spalte].lesen(zeile));
}

void TImportZeilen::setzen(size_t zeile, size_t spalte, const QString& text)
{
    m_spalten[spalte].schreiben(zeile, textIndex(text));
}

TAuftragZellen TImportZeilen::operator[](size_t zeile) const
{
    TAuftragZellen z;
    for (size_t c = 0; c < z.size(); ++c)
        z[c] = zelle(zeile, c);
    return z;
}

// Example: head 0x85 means two bytes a character, 5 characters, 10 bytes follow. Head 0x7F means
// one byte a character, with the length in the next four bytes in native byte order.
QString TImportZeilen::text(uint32_t index) const
{
    if (!(index & kEinzeln))
        return m_geteilt[index];
    const uint32_t position = index & ~kEinzeln;
    const char* p = m_bloecke[position >> kBlockBits].data() + (position & (kBlockBytes - 1));
    const auto kopf = static_cast<unsigned char>(*p++);
    size_t n = kopf & kLangeLaenge;
    if (n == kLangeLaenge) {
        uint32_t laenge = 0;
        std::memcpy(&laenge, p, sizeof laenge);
        p += sizeof laenge;
        n = laenge;
    }
    if (!(kopf & kZweiBytes))
        return QString::fromLatin1(p, qsizetype(n));
    QString t(qsizetype(n), Qt::Uninitialized);
    std::memcpy(t.data(), p, n * sizeof(QChar));
    return t;
}

uint32_t TImportZeilen::textIndex(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // The string handed in last at this place, still held here: the same
    // characters, so the same text.
    TZuletzt& zuletzt = m_zuletzt[zuletztPlatz(text.constData())];
    // A matching address alone could be a freed string whose memory was reused. The slot counts
    // only if m_geteilt still holds a string with the same data pointer and size.
    if (zuletzt.Daten == text.constData() && zuletzt.Index < m_geteilt.size()
        && m_geteilt[zuletzt.Index].constData() == text.constData() && m_geteilt[zuletzt.Index].size() == text.size())
        return zuletzt.Index;
    // A string nobody else holds was made for this cell alone (a remark of
    // its own on every row): it goes to the blocks unsearched. The texts
    // that repeat come from the readers' pools, shared.
    if (text.isDetached())
        return blockText(text);
    // The map compares by content. The slot is updated only when the found string shares these
    // very characters, so later address hits stay exact.
    const auto it = m_suche.find(QStringView(text));
    if (it != m_suche.end()) {
        if (m_geteilt[it->second].constData() == text.constData())
            zuletzt = {text.constData(), it->second};
        return it->second;
    }
    // Beyond TTextVorrat::MaxTexte shared strings, new texts go to the blocks, unsearched.
    if (m_geteilt.size() <= TTextVorrat::MaxTexte) {
        const auto index = uint32_t(m_geteilt.size());
        m_geteilt.push_back(text);
        m_suche.emplace(QStringView(m_geteilt.back()), index);
        zuletzt = {text.constData(), index};
        return index;
    }
    return blockText(text);
}

uint32_t TImportZeilen::blockText(const QString& text)
{
    // A text seen once is copied into the blocks: no string of its own.
    const size_t n = size_t(text.size());
    const bool zweiBytes = !einByte(text);
    // Example: "Stahl" takes 1 + 5 = 6 bytes; 200 two-byte characters take 5 + 400 = 405.
    const size_t kopf = n < kLangeLaenge ? 1 : 1 + sizeof(uint32_t);
    const size_t platz = kopf + n * (zweiBytes ? sizeof(QChar) : 1);
    const bool neuerBlock = m_bloecke.empty() || kBlockBytes - m_bloecke.back().size() < platz;
    // A text larger than a whole block, or one needing a 1025th block, becomes a shared string
    // with no map entry.
    if (platz > kBlockBytes || (neuerBlock && m_bloecke.size() >= kMaxBloecke)) {
        m_geteilt.push_back(text);
        return uint32_t(m_geteilt.size() - 1);
    }
    if (neuerBlock) {
        m_bloecke.emplace_back();
        // Reserving the whole block means the resize calls for its texts never reallocate it.
        m_bloecke.back().reserve(kBlockBytes);
    }
    std::vector<char>& block = m_bloecke.back();
    const size_t position = (m_bloecke.size() - 1) << kBlockBits | block.size();
    const size_t anfang = block.size();
    block.resize(anfang + platz);
    char* p = block.data() + anfang;
    if (n < kLangeLaenge) {
        *p++ = char((zweiBytes ? kZweiBytes : 0) | n);
    } else {
        *p++ = char((zweiBytes ? kZweiBytes : 0) | kLangeLaenge);
        const auto laenge = uint32_t(n);
        std::memcpy(p, &laenge, sizeof laenge);
        p += sizeof laenge;
    }
    if (zweiBytes) {
        std::memcpy(p, text.constData(), n * sizeof(QChar));
    } else {
        for (const QChar c : text)
            *p++ = char(c.unicode());
    }
    // Example: block 2, offset 100 gives 2 << 21 | 100, with the flag bit set on top.
    return kEinzeln | uint32_t(position);
}

// Both sides decode every cell through zelle, so the cost grows with rows times columns.
bool TImportZeilen::operator==(const TImportZeilen& other) const
{
    if (m_zeilen != other.m_zeilen)
        return false;
    for (size_t r = 0; r < m_zeilen; ++r)
        for (size_t c = 0; c < AuftragGespeicherteSpalten; ++c)
            if (zelle(r, c) != other.zelle(r, c))
                return false;
    return true;
}

bool TImportZeilen::operator==(const std::vector<TAuftragZellen>& other) const
{
    if (m_zeilen != other.size())
        return false;
    for (size_t r = 0; r < m_zeilen; ++r)
        for (size_t c = 0; c < AuftragGespeicherteSpalten; ++c)
            if (zelle(r, c) != other[r][c])
                return false;
    return true;
}
