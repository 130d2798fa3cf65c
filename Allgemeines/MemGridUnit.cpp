/*
 * TMemGrid keeps column names in m_columns and data rows in m_rows. Each row is a vector that
 * grows only as far as cells are written, so a row can be shorter or longer than Cols. Each cell
 * access first resolves the column through ColIndex and FindColumn, and row 0 is mapped onto the
 * column names. AsFloat reads text cells the way grid cells are read. Sort resolves up to two key
 * columns and drives QuickSort with 1-based compare and exchange callbacks, keeping an origin
 * vector in step with the rows to break ties.
 */
#include "Allgemeines/MemGridUnit.h"

#include "Allgemeines/Lib.h"

#include <QCollator>
#include <QLocale>

#include <numeric>
#include <utility>

ERangeError::ERangeError(const QString& Message)
    : std::range_error(Message.toStdString()), m_message(Message)
{
}

TMemGrid::TMemGrid(const QStringList& ColumnNames)
{
    m_columns.reserve(ColumnNames.size());
    for (const QString& name : ColumnNames)
        m_columns.push_back(TColumn{name});
}

// Shrinking drops rows from the end, and new rows start with no cells.
void TMemGrid::SetRows(int Value)
{
    m_rows.resize(size_t(std::max(Value, 0)));
}

void TMemGrid::SetCols(int Value)
{
    // Growing adds unnamed columns. Cells beyond the new count stay in their rows, and GetCell
    // still reads them.
    m_columns.resize(size_t(std::max(Value, 0)));
}

// Only the data rows go; column names and Cols stay.
void TMemGrid::Clear()
{
    m_rows.clear();
}

// Names are tried before letters, so a column named "B" wins over the letter B. A letter counts
// only up to Cols, and the result is 1-based, or 0 when nothing matches.
int TMemGrid::FindColumn(const QString& Name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].Name == Name)
            return int(i) + 1;
    // Column letters follow the character codes: column 27 is "[".
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (Name.size() == 1 && Name.at(0).unicode() == u'A' + i)
            return int(i) + 1;
    return 0;
}

// Only a string is checked and may throw. A number is taken as it is, with 0 when it cannot be
// read as one, and range checks are left to the caller.
int TMemGrid::ColIndex(const QVariant& Col) const
{
    if (Col.metaType().id() == QMetaType::QString) {
        const QString name = Col.toString();
        const int index = FindColumn(name);
        if (index < 1)
            throw ERangeError(QStringLiteral("Invalid Col ") + name);
        return index;
    }
    return VarToIntDefault(Col, 0);
}

// Row 0 returns the column name. A column beyond the row's own length reads as Null, even when it
// is within Cols.
QVariant TMemGrid::GetCell(const QVariant& Col, int Row) const
{
    const int c = ColIndex(Col);
    if (c < 1 || Row < 0 || Row > Rows())
        return QVariant();
    if (Row == 0)
        return c <= Cols() ? QVariant(m_columns[size_t(c) - 1].Name) : QVariant();
    const std::vector<QVariant>& row = m_rows[size_t(Row) - 1];
    return size_t(c) <= row.size() ? row[size_t(c) - 1] : QVariant();
}

void TMemGrid::SetCell(const QVariant& Col, int Row, const QVariant& Value)
{
    const int c = ColIndex(Col);
    if (Row > Rows())
        SetRows(Row);
    if (c < 1 || Row < 0)
        return;
    // A header write beyond Cols is ignored rather than adding a column.
    if (Row == 0) {
        if (c <= Cols())
            m_columns[size_t(c) - 1].Name = VarToStrDefault(Value);
        return;
    }
    std::vector<QVariant>& row = m_rows[size_t(Row) - 1];
    // The row grows to column c, which may exceed Cols.
    if (row.size() < size_t(c))
        row.resize(size_t(c));
    row[size_t(c) - 1] = Value;
}

void TMemGrid::SetString(const QVariant& Col, int Row, const QString& S)
{
    SetCell(Col, Row, QVariant(S));
}

QString TMemGrid::AsString(const QVariant& Col, int Row) const
{
    return VarToStrDefault(GetCell(Col, Row));
}

double TMemGrid::AsFloat(const QVariant& Col, int Row) const
{
    const QVariant v = GetCell(Col, Row);
    if (v.typeId() != QMetaType::QString)
        return VarToFloatDefault(v, 0.0);
    // As TMyGridModel::GetCellFloat reads a text cell.
    QString s = v.toString().trimmed();
    const qsizetype blank = s.indexOf(u' ');
    if (blank >= 0)
        s.truncate(blank);
    s = TausenderpunkteLesen(s);
    double x = 0;
    return !s.isEmpty() && TryStrToFloat(s, x) ? x : 0.0;
}

void TMemGrid::Sort(const QVariant& Col1, const QVariant& Col2, bool Col1AsText, bool Col2AsText, bool Flag)
{
    Q_UNUSED(Flag);
    const auto resolve = [this](const QVariant& Col, const QString& Prefix) {
        const int index = Col.metaType().id() == QMetaType::QString ? FindColumn(Col.toString())
                                                                    : VarToIntDefault(Col, 0);
        if (index < 1)
            throw ERangeError(Prefix + VarToStrDefault(Col));
        return index;
    };
    const int c1 = resolve(Col1, QStringLiteral("Invalid Col "));
    const int c2 = VarToStrDefault(Col2).isEmpty() ? 0 : resolve(Col2, QStringLiteral("Invalid Col2 "));
    // Both key columns are resolved before this check, so a bad reference throws even on an empty
    // grid.
    if (Rows() < 1)
        return;

    // origin[k-1] holds the original row number of the row now at place k. exchange swaps it along
    // with the rows so that ties keep their first order.
    std::vector<int> origin(m_rows.size());
    std::iota(origin.begin(), origin.end(), 1);
    QCollator collator{QLocale(QLocale::German, QLocale::Germany)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Text keys compare the AsString values; numeric keys compare AsFloat, where an unreadable
    // cell counts as 0.
    const auto compareKey = [&](int Col, bool AsText, int A, int B) {
        if (AsText)
            return collator.compare(AsString(Col, A), AsString(Col, B));
        const double a = AsFloat(Col, A);
        const double b = AsFloat(Col, B);
        return a < b ? -1 : (a > b ? 1 : 0);
    };
    const auto compare = [&](int A, int B) {
        int result = compareKey(c1, Col1AsText, A, B);
        if (result == 0 && c2 > 0)
            result = compareKey(c2, Col2AsText, A, B);
        // Ties go by the rows' places before the sort, which makes the
        // order total and the sort stable; current places would not.
        if (result == 0)
            result = origin[size_t(A) - 1] - origin[size_t(B) - 1];
        return result;
    };
    // Whole rows change places, so cells beyond Cols stay with their row.
    const auto exchange = [&](int A, int B) {
        if (A == B)
            return;
        std::swap(m_rows[size_t(A) - 1], m_rows[size_t(B) - 1]);
        std::swap(origin[size_t(A) - 1], origin[size_t(B) - 1]);
    };
    // QuickSort works on places 1 to Rows, matching the 1-based callbacks.
    QuickSort(compare, exchange, 1, Rows());
}

void TMemGrid::SortByColumn(const QVariant& Col, bool AsText, bool Flag)
{
    Sort(Col, QString(), AsText, false, Flag);
}
