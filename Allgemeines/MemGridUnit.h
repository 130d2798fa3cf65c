#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>
#include <vector>

// A column reference that names no column of the table.
class ERangeError : public std::range_error {
public:
    explicit ERangeError(const QString& Message);
    QString Message() const { return m_message; }

private:
    QString m_message;
};

struct TColumn {
    QString Name;
};

// In-memory table of variant cells: named columns, data rows numbered from
// 1, row 0 holds the column names. A column is given as a 1-based number,
// a column name (exact case) or a column letter ("A" = column 1). Cells
// never written read as Null (an invalid QVariant). Reading never throws;
// a string that names no column throws ERangeError.
class TMemGrid {
public:
    explicit TMemGrid(const QStringList& ColumnNames = {});

    int Rows() const { return int(m_rows.size()); }
    void SetRows(int Value);
    int Cols() const { return int(m_columns.size()); }
    void SetCols(int Value);

    void Clear();

    QVariant GetCell(const QVariant& Col, int Row) const;
    void SetCell(const QVariant& Col, int Row, const QVariant& Value);
    void SetString(const QVariant& Col, int Row, const QString& S);
    QString AsString(const QVariant& Col, int Row) const;
    // Strings are cut before their first blank ("12,5 m" gives 12.5) and read
    // as grid cells read them, thousands separators included ("1.234,50 €"
    // gives 1234.5); 0 on error.
    double AsFloat(const QVariant& Col, int Row) const;

    // Stable sort of the data rows by up to two columns; an empty Col2 text
    // means one key. Text keys compare ignoring case in German order,
    // others numerically. Flag has no effect.
    void Sort(const QVariant& Col1, const QVariant& Col2, bool Col1AsText, bool Col2AsText, bool Flag);
    void SortByColumn(const QVariant& Col, bool AsText, bool Flag);

private:
    int ColIndex(const QVariant& Col) const;
    int FindColumn(const QString& Name) const;

    std::vector<std::vector<QVariant>> m_rows;
    std::vector<TColumn> m_columns;
};
