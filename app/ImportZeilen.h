#pragma once

#include "app/AuftragText.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <vector>

// The rows an import yields, held compactly: a cell is an index into the
// import's texts. A text that repeats (materials, lengths, quantities,
// marks) is one shared string; the others stand one after another in large
// blocks, a byte a character where they can. A column whose indices are
// small keeps them in 16 bits; a column of empty cells takes no memory.
// Seven strings a row held 168 MB for 1,000,000 rows before the first text.
// A cell reads back as the text that was stored.
class TImportZeilen {
public:
    TImportZeilen();

    size_t size() const { return m_zeilen; }
    bool empty() const { return m_zeilen == 0; }
    void clear();
    void reserve(size_t zeilen);
    void push_back(const TAuftragZellen& zeile);
    // Rows of empty cells are appended (or rows taken off the end).
    void resize(size_t zeilen);

    // Cell spalte (from 0) of row zeile.
    QString zelle(size_t zeile, size_t spalte) const;
    void setzen(size_t zeile, size_t spalte, const QString& text);
    TAuftragZellen operator[](size_t zeile) const;
    TAuftragZellen front() const { return (*this)[0]; }

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TAuftragZellen;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TAuftragZellen;
        const_iterator(const TImportZeilen* z, size_t i) : m_z(z), m_i(i) {}
        TAuftragZellen operator*() const { return (*m_z)[m_i]; }
        const_iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator alt = *this;
            ++m_i;
            return alt;
        }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }

    private:
        const TImportZeilen* m_z;
        size_t m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Equal rows of equal texts, however they are stored.
    bool operator==(const TImportZeilen& other) const;
    bool operator==(const std::vector<TAuftragZellen>& other) const;

private:
    uint32_t textIndex(const QString& text);
    uint32_t blockText(const QString& text);
    QString text(uint32_t index) const;

    // The indices of one column: 16 bits while every one fits, else 32.
    // Rows beyond the stored ones are empty: a column of empty cells, or
    // the empty rows after it, store nothing.
    class TSpalte {
    public:
        uint32_t lesen(size_t zeile) const;
        void schreiben(size_t zeile, uint32_t index);
        void kuerzen(size_t zeilen);
        void reservieren(size_t zeilen);

    private:
        size_t groesse() const { return m_breit ? m_32.size() : m_16.size(); }
        std::vector<uint16_t> m_16;
        std::vector<uint32_t> m_32;
        bool m_breit = false;
        size_t m_reserviert = 0;
    };
    std::array<TSpalte, AuftragGespeicherteSpalten> m_spalten;
    size_t m_zeilen = 0;

    std::vector<QString> m_geteilt;   // 0: the empty text
    struct Hash {
        size_t operator()(QStringView v) const noexcept { return TextStreuwert(v); }
    };
    // The keys view the strings of m_geteilt, whose characters a copy shares.
    std::unordered_map<QStringView, uint32_t, Hash> m_suche;

    // The strings handed in last, by the address of their characters: a
    // pool hands out one string many times, found again without hashing
    // its text. An entry is checked against the string it names.
    struct TZuletzt {
        const QChar* Daten = nullptr;
        uint32_t Index = 0;
    };
    std::vector<TZuletzt> m_zuletzt;

    // Texts seen once, each a head (length, and whether it takes two bytes
    // a character) and its characters, one after another in blocks that
    // keep the capacity they were made with; a cell holds the position of
    // its text over all blocks. A text longer than a block is a string of
    // m_geteilt, found by no search.
    std::vector<std::vector<char>> m_bloecke;
};
