#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

// Workbook readers behind TExcel. Both load a whole workbook into memory;
// cells are addressed 0-based, an empty cell is a null QVariant.

// Cells are kept sparse, by row, so that a sheet costs what it holds and not
// its address range (one cell at XFD1048576 is one cell).
struct TExcelBlatt {
    QString Name;
    int Zeilen = 0;   // last used row + 1
    int Spalten = 0;  // last used column + 1
    QHash<int, QHash<int, QVariant>> ZellenJeZeile; // row -> column -> value

    QVariant Zelle(int Col, int Row) const;
    // The cells of one row (empty for a row without cells).
    const QHash<int, QVariant>& Zeile(int Row) const;
    void SetzeZelle(int Col, int Row, const QVariant& Value);
};

class TExcelMappe {
public:
    static constexpr int MaxBlaetter = 4096;

    virtual ~TExcelMappe() = default;
    // False with Fehler() set when the file is no readable workbook.
    virtual bool LoadFromFile(const QString& FileName) = 0;
    const std::vector<TExcelBlatt>& Blaetter() const { return m_blaetter; }
    const QString& Fehler() const { return m_fehler; }

protected:
    std::vector<TExcelBlatt> m_blaetter;
    QString m_fehler;
};

// ".XLS" workbooks (BIFF8 in a compound file), read by our own bounded
// reader: every length and position in the file is checked before use.
class TMSExcel : public TExcelMappe {
public:
    static constexpr int64_t MaxDateiBytes = 128LL * 1024 * 1024;

    bool LoadFromFile(const QString& FileName) override;
};

// ".XLSX" and all other workbooks (Office Open XML).
class TMSExcelX : public TExcelMappe {
public:
    // Limits against oversized content of outside files, far above any real
    // order or supplier list: one part, all parts read (each read once).
    static constexpr int64_t MaxEintragBytes = 64LL * 1024 * 1024;
    static constexpr int64_t MaxMappeBytes = 128LL * 1024 * 1024;
    static constexpr int MaxZeilen = 1048576;
    static constexpr int MaxSpalten = 16384;
    static constexpr int64_t MaxZellen = 5'000'000; // also bounds the shared texts

    bool LoadFromFile(const QString& FileName) override;
};
