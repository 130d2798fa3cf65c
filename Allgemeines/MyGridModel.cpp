/*
 * Backs a table view with a grid of QVariant cells addressed by 1-based data row and column
 * numbers, while the view sees them in a separate display order that rows and columns can be moved
 * through. m_rowOrder and m_colOrder map each display position to its data number, and lazily
 * rebuilt inverse tables map data numbers back; lookups answer 0 for anything not shown, and most
 * methods treat 0 as no such cell. Sparse per-row and per-cell extras hold masks, control types,
 * read-only settings, heights and colours only once a non-default value is set. Values enter as
 * text or typed numbers, are formatted through the cell's mask, and can be mirrored to QObject
 * properties or caller variables through the binding callbacks. The Qt model overrides turn view
 * indices into data numbers and route each edit through SetCellText, storeBound and EndCellEdit in
 * that order.
 */
#include "Allgemeines/MyGridModel.h"

#include "Allgemeines/DebugLog.h"
#include "Allgemeines/Lib.h"
#include "platform/GermanFormat.h"

#include <QMetaEnum>
#include <QMetaProperty>
#include <QSize>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The pilcrow replaces a CR LF inside a cell when rows are copied as tab-separated lines, so one
// grid row stays one text line; PasteText turns it back.
const QChar Pilcrow(0x00B6);

// Trailing characters up to the blank are dropped, as the system's TrimRight does.
QString trimRight(const QString& s)
{
    int n = int(s.size());
    // Every code unit at or below 0x20 counts, so tabs, CR and LF go as well as blanks: "ab \r\n"
    // becomes "ab", while leading blanks stay.
    while (n > 0 && s[n - 1].unicode() <= 0x20)
        --n;
    // An unchanged string is returned as it is, without building a new one.
    return n == int(s.size()) ? s : s.left(n);
}

QString cutAtBlank(const QString& s)
{
    // Everything from the first blank on is dropped: "42 kg" gives "42", and text without a blank
    // comes back whole, so a unit after a number stays out of the parse.
    const int blank = int(s.indexOf(QLatin1Char(' ')));
    return blank < 0 ? s : s.left(blank);
}

bool isIntegerPattern(const QString& mask)
{
    // Only the first five characters are searched for 'd', so "%5d" is an integer pattern while
    // "%10.2f" is not, its first five being "%10.2".
    return mask.left(5).contains(QLatin1Char('d'));
}

// Integer multiply-divide rounded to the nearest value.
int mulDiv(int value, int m, int d)
{
    // A zero divisor leaves the value unscaled instead of dividing by zero.
    if (d == 0)
        return value;
    // The product is taken in 64 bits so value times m cannot overflow before the division.
    const qint64 p = qint64(value) * m;
    const qint64 half = std::abs(qint64(d)) / 2;
    // Adding half the divisor to the magnitude rounds halves away from zero: 17*3/2 = 25.5 gives
    // 26, and -17*3/2 gives -26.
    const qint64 r = (p >= 0) == (d > 0) ? (std::abs(p) + half) / std::abs(qint64(d))
                                         : -((std::abs(p) + half) / std::abs(qint64(d)));
    return int(r);
}

// The locale's number conversion: thousands separators are accepted, a dot
// that cannot be one is the decimal separator.
bool parseNumber(const QString& text, double& value)
{
    const QString s = TausenderpunkteLesen(text);
    // Text that is empty after the separators are read is no number.
    return !s.isEmpty() && TryStrToFloat(s, value);
}

// The same on a view; a copy only when there are dots to read.
bool parseNumber(QStringView text, double& value)
{
    // Without a thousands separator the view is parsed directly, so the common case builds no
    // string.
    if (text.contains(platform::ThousandSeparator))
        return parseNumber(text.toString(), value);
    return !text.isEmpty() && TryStrToFloat(text, value);
}

bool isNumericType(const QVariant& v)
{
    // Bool is not listed; callers that accept it test for it separately.
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::UChar: case QMetaType::SChar: case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

} // namespace

TMyGridModel::TMyGridModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

TMyGridModel::~TMyGridModel() = default;

// ---------------------------------------------------------------- cells

void TMyGridModel::CellStore::resize(size_t rows)
{
    // Growing adds rows that each hold m_cols default-constructed, invalid variants; shrinking
    // frees the trailing row arrays.
    const size_t old = m_rows.size();
    m_rows.resize(rows);
    for (size_t r = old; r < rows; ++r)
        m_rows[r] = std::make_unique<QVariant[]>(m_cols);
}

void TMyGridModel::CellStore::setCols(size_t cols)
{
    // Each row gets a fresh array of the new width and keeps its first min(old, new) values, moved
    // rather than copied: widening from 3 to 5 keeps three values and adds two invalid ones.
    const size_t behalten = std::min(cols, m_cols);
    for (auto& row : m_rows) {
        auto neu = std::make_unique<QVariant[]>(cols);
        for (size_t c = 0; c < behalten; ++c)
            neu[c] = std::move(row[c]);
        row = std::move(neu);
    }
    m_cols = cols;
}

// ---------------------------------------------------------------- order

void TMyGridModel::SetRows(int rows)
{
    // Negative counts are clamped to an empty grid.
    rows = std::max(0, rows);
    const int old = Rows();
    if (rows == old)
        return;
    if (rows > old) {
        // New data rows old+1..rows appear at the end of the display order, so the inserted view
        // rows are the 0-based positions old..rows-1.
        beginInsertRows(QModelIndex(), old, rows - 1);
        m_extras.resize(size_t(rows));
        m_cells.resize(size_t(rows));
        for (int r = old; r < rows; ++r)
            m_rowOrder.push_back(r + 1);
        // New rows are shown last in their own order: the index grows with
        // them instead of being rebuilt, so filling a grid row by row stays
        // linear.
        if (!m_rowIndexStale) {
            m_rowDisplay.resize(size_t(rows));
            for (int r = old; r < rows; ++r)
                m_rowDisplay[size_t(r)] = r + 1;
        }
        endInsertRows();
    } else {
        // The dropped rows leave in runs of display rows, bottom run first,
        // so that views keep their current cell and selection.
        int d = old;
        // Example: five rows in display order [3,5,1,4,2] shrunk to 3; the scan from the bottom
        // keeps 2, removes display row 4 (data 4), keeps 1, removes display row 2 (data 5), and
        // leaves [3,1,2].
        while (d >= 1) {
            if (m_rowOrder[size_t(d - 1)] <= rows) {
                --d;
                continue;
            }
            const int last = d;
            while (d >= 1 && m_rowOrder[size_t(d - 1)] > rows)
                --d;
            // Display rows d+1..last are the 0-based rows d..last-1; the order is erased between
            // begin and end so rowCount drops together with the signal.
            beginRemoveRows(QModelIndex(), d, last - 1);
            m_rowOrder.erase(m_rowOrder.begin() + d, m_rowOrder.begin() + last);
            // Removed positions break the inverse table, which DisplayRowOf rebuilds on its next
            // call.
            m_rowIndexStale = true;
            endRemoveRows();
        }
        // Storage is cut only after every view has let the rows go; all order entries above the
        // new count are gone by then, so the data rows that remain are 1..rows.
        m_extras.resize(size_t(rows));
        m_cells.resize(size_t(rows));
    }
    // OnRowCountChanged gets the old and new counts after the model signals are done, when growing
    // and when shrinking.
    if (OnRowCountChanged)
        OnRowCountChanged(old, rows);
}

void TMyGridModel::RereadRows()
{
    // Every header section and every cell is reported changed, so views reread the whole grid
    // after values were changed without signals.
    const int rows = rowCount();
    const int cols = columnCount();
    if (rows > 0)
        Q_EMIT headerDataChanged(Qt::Vertical, 0, rows - 1);
    if (rows > 0 && cols > 0)
        Q_EMIT dataChanged(index(0, 0), index(rows - 1, cols - 1));
}

void TMyGridModel::SetCols(int cols)
{
    cols = std::max(0, cols);
    const int old = Cols();
    if (cols == old)
        return;
    if (cols > old) {
        // Added columns are appended to the data storage and shown at the end, at 0-based
        // positions old..cols-1.
        beginInsertColumns(QModelIndex(), old, cols - 1);
        m_cols.resize(size_t(cols));
        m_cells.setCols(size_t(cols));
        for (int c = old; c < cols; ++c)
            m_colOrder.push_back(c + 1);
        // Unlike rows, the column inverse is not extended but marked for a rebuild.
        m_colIndexStale = true;
        endInsertColumns();
        return;
    }
    // Dropped data columns can sit anywhere in the display order, so shrinking resets the whole
    // model instead of signalling scattered removals.
    beginResetModel();
    m_cols.resize(size_t(cols));
    m_cells.setCols(size_t(cols));
    // Cell extras wider than the new count are cut too, so a later widening starts those cells
    // from the defaults.
    for (auto& extra : m_extras)
        if (extra && extra->Cells.size() > size_t(cols))
            extra->Cells.resize(size_t(cols));
    // The surviving columns keep their display order; every entry above the new count is removed.
    std::erase_if(m_colOrder, [cols](int d) { return d > cols; });
    m_colIndexStale = true;
    endResetModel();
}

namespace {

// Inverse of a display order: entry d - 1 is the display position of d.
void rebuildInverse(const std::vector<int>& order, std::vector<int>& inverse, size_t size)
{
    // Entries for data numbers absent from the order stay 0. Example: order [3,1,2] gives inverse
    // [2,3,1], data row 3 being at display position 1.
    inverse.assign(size, 0);
    for (size_t i = 0; i < order.size(); ++i)
        inverse[size_t(order[i] - 1)] = int(i) + 1;
}

int lookup(const std::vector<int>& table, int index)
{
    // Both tables are 1-based; positions or numbers outside the table give 0, which callers read
    // as not present.
    return index >= 1 && index <= int(table.size()) ? table[size_t(index - 1)] : 0;
}

} // namespace

int TMyGridModel::DataRowOf(int displayRow) const
{
    // No rebuild is needed in this direction, since every change keeps m_rowOrder itself current.
    return lookup(m_rowOrder, displayRow);
}

int TMyGridModel::DisplayRowOf(int dataRow) const
{
    if (m_rowIndexStale) {
        // The inverse is sized by the storage, not by the order, so it covers every data row even
        // while the order is shorter during a shrink.
        rebuildInverse(m_rowOrder, m_rowDisplay, m_extras.size());
        m_rowIndexStale = false;
    }
    return lookup(m_rowDisplay, dataRow);
}

int TMyGridModel::DataColOf(int displayCol) const
{
    return lookup(m_colOrder, displayCol);
}

int TMyGridModel::DisplayColOf(int dataCol) const
{
    if (m_colIndexStale) {
        rebuildInverse(m_colOrder, m_colDisplay, m_cols.size());
        m_colIndexStale = false;
    }
    return lookup(m_colDisplay, dataCol);
}

namespace {

// Moves value from display position from to to (both 1-based) in an order.
void moveInOrder(std::vector<int>& order, int from, int to, int value)
{
    // Erasing first shifts later positions down, so to is the position in the resulting order:
    // moving b in [a,b,c,d] from 2 to 4 gives [a,c,d,b].
    order.erase(order.begin() + (from - 1));
    order.insert(order.begin() + (to - 1), value);
}

} // namespace

void TMyGridModel::MoveRowToDisplay(int dataRow, int displayRow)
{
    // Looking up the display position also rebuilds a stale inverse before the move.
    const int from = DisplayRowOf(dataRow);
    if (from == 0 || displayRow < 1 || displayRow > Rows() || from == displayRow)
        return;
    // Qt counts the destination in the order before the move: moving display row 2 down to 4
    // passes source 1 and destination 4, moving it from 4 up to 2 passes source 3 and destination
    // 1.
    beginMoveRows(QModelIndex(), from - 1, from - 1, QModelIndex(), displayRow < from ? displayRow - 1 : displayRow);
    moveInOrder(m_rowOrder, from, displayRow, dataRow);
    m_rowIndexStale = true;
    endMoveRows();
}

void TMyGridModel::MoveColToDisplay(int dataCol, int displayCol)
{
    const int from = DisplayColOf(dataCol);
    if (from == 0 || displayCol < 1 || displayCol > Cols() || from == displayCol)
        return;
    beginMoveColumns(QModelIndex(), from - 1, from - 1, QModelIndex(), displayCol < from ? displayCol - 1 : displayCol);
    moveInOrder(m_colOrder, from, displayCol, dataCol);
    m_colIndexStale = true;
    endMoveColumns();
}

void TMyGridModel::InsertRowAt(int displayRow)
{
    // Position Rows()+1 appends at the bottom; any position outside 1..Rows()+1 throws.
    if (displayRow < 1 || displayRow > Rows() + 1)
        throw std::out_of_range(QStringLiteral("Row index %1 out of range").arg(displayRow).toStdString());
    // The new row is always the next data row at the end of storage; only its display position is
    // chosen, so no existing data row number changes.
    const int dataRow = Rows() + 1;
    beginInsertRows(QModelIndex(), displayRow - 1, displayRow - 1);
    m_extras.emplace_back();
    m_cells.resize(m_extras.size());
    m_rowOrder.insert(m_rowOrder.begin() + (displayRow - 1), dataRow);
    m_rowIndexStale = true;
    endInsertRows();
    // The callbacks run after the view has the row, with the new data row number and the counts
    // before and after.
    if (OnInsertRow)
        OnInsertRow(dataRow);
    if (OnRowCountChanged)
        OnRowCountChanged(dataRow - 1, dataRow);
}

void TMyGridModel::DeleteDisplayRow(int displayRow)
{
    const int dataRow = DataRowOf(displayRow);
    if (dataRow == 0)
        return;
    // OnDeleteRow is called before anything is removed, so the handler can still read the row.
    if (OnDeleteRow)
        OnDeleteRow(dataRow);
    beginRemoveRows(QModelIndex(), displayRow - 1, displayRow - 1);
    // The row's storage is erased, so every data row above it moves down one number.
    m_extras.erase(m_extras.begin() + (dataRow - 1));
    m_cells.erase(size_t(dataRow - 1));
    m_rowOrder.erase(m_rowOrder.begin() + (displayRow - 1));
    // The order is renumbered to match: deleting data row 1 from [3,1,2] leaves [2,1].
    for (int& d : m_rowOrder)
        if (d > dataRow)
            --d;
    m_rowIndexStale = true;
    endRemoveRows();
    // Rows() is read after the deletion, so the handler gets the former count and the new one.
    if (OnRowCountChanged)
        OnRowCountChanged(Rows() + 1, Rows());
}

// ---------------------------------------------------------------- properties

TMyGridColumn& TMyGridModel::Col(int dataCol)
{
    // Both overloads throw std::out_of_range for numbers outside 1..Cols().
    if (dataCol < 1 || dataCol > Cols())
        throw std::out_of_range(QStringLiteral("Column index %1 out of range").arg(dataCol).toStdString());
    return m_cols[size_t(dataCol - 1)];
}

const TMyGridColumn& TMyGridModel::Col(int dataCol) const
{
    if (dataCol < 1 || dataCol > Cols())
        throw std::out_of_range(QStringLiteral("Column index %1 out of range").arg(dataCol).toStdString());
    return m_cols[size_t(dataCol - 1)];
}

QString TMyGridModel::RowMaskName(int dataRow) const
{
    const RowExtra* e = rowExtra(dataRow);
    return e ? e->MaskName : QString();
}

void TMyGridModel::SetRowMaskName(int dataRow, const QString& mask)
{
    // An empty mask on a row without extras is not stored, so clearing never allocates a record; a
    // row that already has one gets the empty mask written.
    if (dataRow >= 1 && dataRow <= Rows() && (!mask.isEmpty() || rowExtra(dataRow)))
        rowExtraFor(dataRow).MaskName = mask;
}

const TMyGridModel::RowExtra* TMyGridModel::rowExtra(int dataRow) const
{
    // Null for rows out of range and for rows that never got an extra.
    return dataRow >= 1 && dataRow <= Rows() ? m_extras[size_t(dataRow - 1)].get() : nullptr;
}

const TMyGridModel::CellExtra* TMyGridModel::cellExtra(int dataCol, int dataRow) const
{
    const RowExtra* e = validCell(dataCol, dataRow) ? rowExtra(dataRow) : nullptr;
    // A row's cell vector is only as long as the highest cell written so far, so cells beyond it
    // have no extra and read the defaults.
    return e && size_t(dataCol) <= e->Cells.size() ? &e->Cells[size_t(dataCol - 1)] : nullptr;
}

TMyGridModel::RowExtra& TMyGridModel::rowExtraFor(int dataRow)
{
    // The caller must pass a row in range; the extra is created on first write.
    std::unique_ptr<RowExtra>& e = m_extras[size_t(dataRow - 1)];
    if (!e)
        e = std::make_unique<RowExtra>();
    return *e;
}

TMyGridModel::CellExtra& TMyGridModel::cellExtraFor(int dataCol, int dataRow)
{
    RowExtra& e = rowExtraFor(dataRow);
    // The vector grows to reach dataCol, with default extras for the cells in between.
    if (e.Cells.size() < size_t(dataCol))
        e.Cells.resize(size_t(dataCol));
    return e.Cells[size_t(dataCol - 1)];
}

QString TMyGridModel::CellMaskName(int dataCol, int dataRow) const
{
    const CellExtra* c = cellExtra(dataCol, dataRow);
    return c ? c->MaskName : QString();
}

void TMyGridModel::SetCellMaskName(int dataCol, int dataRow, const QString& mask)
{
    // As for rows, an empty mask allocates nothing for a cell without an extra.
    if (validCell(dataCol, dataRow) && (!mask.isEmpty() || cellExtra(dataCol, dataRow)))
        cellExtraFor(dataCol, dataRow).MaskName = mask;
}

TControlType TMyGridModel::CellControlType(int dataCol, int dataRow) const
{
    const CellExtra* c = cellExtra(dataCol, dataRow);
    return c ? c->ControlType : TControlType::ctDefault;
}

void TMyGridModel::SetCellControlType(int dataCol, int dataRow, TControlType type)
{
    if (validCell(dataCol, dataRow)) {
        // ctDefault is only written over an existing extra; either way the cell is reported
        // changed so views repaint its control.
        if (type != TControlType::ctDefault || cellExtra(dataCol, dataRow))
            cellExtraFor(dataCol, dataRow).ControlType = type;
        cellChanged(dataCol, dataRow);
    }
}

TReadOnlySetting TMyGridModel::CellReadOnly(int dataCol, int dataRow) const
{
    const CellExtra* c = cellExtra(dataCol, dataRow);
    return c ? c->ReadOnly : TReadOnlySetting::roDefault;
}

void TMyGridModel::SetCellReadOnly(int dataCol, int dataRow, TReadOnlySetting setting)
{
    // roDefault is only written over an existing extra.
    if (validCell(dataCol, dataRow) && (setting != TReadOnlySetting::roDefault || cellExtra(dataCol, dataRow)))
        cellExtraFor(dataCol, dataRow).ReadOnly = setting;
}

int TMyGridModel::RowHeight(int dataRow) const
{
    const RowExtra* e = rowExtra(dataRow);
    // A negative height counts as unset and falls back to DefaultRowHeight.
    return e && e->Height >= 0 ? e->Height : DefaultRowHeight;
}

void TMyGridModel::SetRowHeight(int dataRow, int height)
{
    if (dataRow < 1 || dataRow > Rows())
        return;
    rowExtraFor(dataRow).Height = height;
    // The signal uses the display position, since the vertical header is laid out in display
    // order.
    const int d = DisplayRowOf(dataRow);
    Q_EMIT headerDataChanged(Qt::Vertical, d - 1, d - 1);
}

QColor TMyGridModel::RowColor(int dataRow) const
{
    const RowExtra* e = rowExtra(dataRow);
    return e ? e->Color : QColor();
}

void TMyGridModel::SetRowColor(int dataRow, const QColor& color)
{
    // Setting the colour a row already has sends no signal.
    if (dataRow < 1 || dataRow > Rows() || RowColor(dataRow) == color)
        return;
    rowExtraFor(dataRow).Color = color;
    const int d = DisplayRowOf(dataRow);
    // Only BackgroundRole is reported, over every column of the row's display position.
    if (d > 0 && Cols() > 0)
        Q_EMIT dataChanged(index(d - 1, 0), index(d - 1, Cols() - 1), {Qt::BackgroundRole});
}

void TMyGridModel::NotifyHeaderChanged()
{
    // Both header directions are reported whole, as ChangeScale needs after changing widths and
    // heights.
    if (Cols() > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, Cols() - 1);
    if (Rows() > 0)
        Q_EMIT headerDataChanged(Qt::Vertical, 0, Rows() - 1);
}

// ---------------------------------------------------------------- values

QVariant TMyGridModel::CellValue(int dataCol, int dataRow) const
{
    // Cells for which cell gives no slot read as an invalid variant.
    const QVariant* c = cell(dataCol, dataRow);
    return c ? *c : QVariant();
}

void TMyGridModel::SetCellValue(int dataCol, int dataRow, const QVariant& value)
{
    // When cell gives no slot nothing is written or signalled.
    if (QVariant* c = cell(dataCol, dataRow)) {
        *c = value;
        cellChanged(dataCol, dataRow);
    }
}

// This overload moves the value into the slot instead of copying it.
void TMyGridModel::SetCellValue(int dataCol, int dataRow, QVariant&& value)
{
    if (QVariant* c = cell(dataCol, dataRow)) {
        *c = std::move(value);
        cellChanged(dataCol, dataRow);
    }
}

void TMyGridModel::cellChanged(int dataCol, int dataRow)
{
    // Inside an update bracket single-cell signals are only noted; EndUpdate sends one signal for
    // the grid instead.
    if (m_updateLevel > 0) {
        m_updateChanged = true;
        return;
    }
    // The signal uses the display index; a cell not in the display order sends nothing.
    const QModelIndex i = cellIndex(dataCol, dataRow);
    if (i.isValid())
        Q_EMIT dataChanged(i, i);
}

void TMyGridModel::EndUpdate()
{
    // Calls at level 0 are ignored, inner ends only count down, and the outermost end signals only
    // if a change was noted.
    if (m_updateLevel == 0 || --m_updateLevel > 0 || !m_updateChanged)
        return;
    m_updateChanged = false;
    // The whole grid is reported, since the noted changes were not recorded cell by cell.
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QString TMyGridModel::ValueText(const QVariant& value)
{
    // Texts and whole numbers, what most cells hold, without the variant's
    // conversion.
    switch (value.typeId()) {
    case QMetaType::QString:
        return *static_cast<const QString*>(value.constData());
    case QMetaType::LongLong:
        return QString::number(*static_cast<const qlonglong*>(value.constData()));
    case QMetaType::Int:
        return QString::number(*static_cast<const int*>(value.constData()));
    default:
        break;
    }
    // Invalid and null variants give empty text.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        // Floating values use the general float format rather than the variant's own conversion.
        return FloatToStrGeneral(value.toDouble());
    case QMetaType::Bool:
        // Booleans give the fixed words True and False.
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

QString TMyGridModel::GetCellMaskName(int dataCol, int dataRow) const
{
    if (!validCell(dataCol, dataRow))
        return QString();
    const CellExtra* c = cellExtra(dataCol, dataRow);
    // A cell's own non-empty mask wins over row and column masks.
    if (c && !c->MaskName.isEmpty())
        return c->MaskName;
    const QString& colMask = m_cols[size_t(dataCol - 1)].MaskName;
    const QString rowMask = RowMaskName(dataRow);
    // DrawOverlap decides when row and column both have a mask: column "%5d" and row "%.2f" give
    // "%.2f" with doDrawRowOnTop and "%5d" otherwise; an empty mask always yields to the other.
    if (DrawOverlap == TDrawOverlap::doDrawRowOnTop)
        return rowMask.isEmpty() ? colMask : rowMask;
    return colMask.isEmpty() ? rowMask : colMask;
}

QString TMyGridModel::FormatFloatText(int dataCol, int dataRow, double x) const
{
    const QString mask = GetCellMaskName(dataCol, dataRow);
    // Only masks beginning with '%' are format patterns; any other mask, or none, gives the
    // general float text.
    if (!mask.startsWith(QLatin1Char('%')))
        return FloatToStrGeneral(x);
    // A pattern starting "%0" shows zero as an empty cell.
    if (x == 0 && mask.startsWith(QLatin1String("%0")))
        return QString();
    // An integer pattern gets the rounded value instead of a format error.
    if (isIntegerPattern(mask))
        return Format(mask, {qint64(std::llround(x))});
    return Format(mask, {x});
}

QString TMyGridModel::FormatIntText(int dataCol, int dataRow, qint64 n) const
{
    const QString mask = GetCellMaskName(dataCol, dataRow);
    if (!mask.startsWith(QLatin1Char('%')))
        return QString::number(n);
    if (n == 0 && mask.startsWith(QLatin1String("%0")))
        return QString();
    if (isIntegerPattern(mask))
        return Format(mask, {n});
    // A non-integer pattern gets the value as a double, so 7 under "%.2f" is formatted as 7.0.
    return Format(mask, {double(n)});
}

QString TMyGridModel::FormatCurrencyText(int, int, double c) const
{
    // Zero shows as an empty cell, and MoneyMissingMarker as a fixed dashed text that
    // cellPropertyValue recognises when reading back.
    if (c == 0)
        return QString();
    if (c == MoneyMissingMarker)
        return QStringLiteral("---,-- €");
    return FormatMoney(c);
}

QString TMyGridModel::FormatCellText(int dataCol, int dataRow, const QString& text) const
{
    // Text under a '%' mask is reformatted only when it reads as a number; other text comes back
    // unchanged.
    if (!GetCellMaskName(dataCol, dataRow).startsWith(QLatin1Char('%')))
        return text;
    double v = 0;
    if (!parseNumber(text.trimmed(), v))
        return text;
    return FormatFloatText(dataCol, dataRow, v);
}

QString TMyGridModel::GetCellText(int dataCol, int dataRow) const
{
    if (!validCell(dataCol, dataRow))
        return QString();
    // Without stored data the text comes from the bindings, with the stored value when nothing is
    // bound.
    if (!StoreData) {
        bool bound = false;
        const QVariant v = loadBound(dataCol, dataRow, bound);
        return trimRight(ValueText(v));
    }
    // The stored text is trimmed in place by the same rule as trimRight.
    QString text = ValueText(*cell(dataCol, dataRow));
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).unicode() <= 0x20)
        --n;
    text.truncate(n);
    return text;
}

double TMyGridModel::GetCellFloat(int dataCol, int dataRow) const
{
    const QVariant* c = cell(dataCol, dataRow);
    if (!c)
        return 0;
    const QVariant& v = *c;
    // Texts are trimmed, cut at the first blank and parsed, so "42 kg" reads as 42 and text that
    // is no number reads as 0.
    if (v.typeId() == QMetaType::QString) {
        // Read in place, without copies of the text.
        QStringView s = QStringView(*static_cast<const QString*>(v.constData())).trimmed();
        const qsizetype blank = s.indexOf(u' ');
        if (blank >= 0)
            s.truncate(blank);
        double x = 0;
        return s.isEmpty() || !parseNumber(s, x) ? 0 : x;
    }
    // Invalid, null and non-numeric variants read as 0; numbers and booleans convert directly.
    if (!v.isValid() || v.isNull())
        return 0;
    if (isNumericType(v) || v.typeId() == QMetaType::Bool)
        return v.toDouble();
    return 0;
}

int TMyGridModel::GetCellInt(int dataCol, int dataRow) const
{
    // Works on a copy of the value, whereas GetCellFloat reads the text in place.
    const QVariant v = CellValue(dataCol, dataRow);
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = cutAtBlank(v.toString());
        double x = 0;
        if (s.isEmpty() || !parseNumber(s, x))
            return 0;
        // The variant conversion rounds a fraction to the even neighbour.
        x = std::nearbyint(x);
        // Results outside the int range give 0 rather than a wrapped value.
        return x >= -2147483648.0 && x <= 2147483647.0 ? int(x) : 0;
    }
    if (isNumericType(v) || v.typeId() == QMetaType::Bool) {
        // Numbers round the same way: 2.5 becomes 2 and 3.5 becomes 4 under the default rounding
        // mode.
        const double x = std::nearbyint(v.toDouble());
        return x >= -2147483648.0 && x <= 2147483647.0 ? int(x) : 0;
    }
    return 0;
}

void TMyGridModel::SetCellFloat(int dataCol, int dataRow, double value)
{
    // Numbers are stored as text formatted by the cell's mask, not as numeric variants;
    // GetCellFloat and GetCellInt parse them back.
    SetCellValue(dataCol, dataRow, FormatFloatText(dataCol, dataRow, value));
}

void TMyGridModel::SetCellInt(int dataCol, int dataRow, qint64 value)
{
    SetCellValue(dataCol, dataRow, FormatIntText(dataCol, dataRow, value));
}

void TMyGridModel::SetCellCurrency(int dataCol, int dataRow, double c)
{
    SetCellValue(dataCol, dataRow, FormatCurrencyText(dataCol, dataRow, c));
}

bool TMyGridModel::IsCheckCell(int dataCol, int dataRow) const
{
    if (!validCell(dataCol, dataRow))
        return false;
    const TControlType c = CellControlType(dataCol, dataRow);
    // The cell's own control type overrides the column's unless it is ctDefault.
    const TControlType t = c != TControlType::ctDefault ? c : m_cols[size_t(dataCol - 1)].ControlType;
    return t == TControlType::ctCheck;
}

void TMyGridModel::SetCellText(int dataCol, int dataRow, const QString& text)
{
    if (!validCell(dataCol, dataRow))
        return;
    if (IsCheckCell(dataCol, dataRow)) {
        // Check cells keep "J" and "N" as text; anything else is stored as an integer, 0 when it
        // does not parse.
        if (text == QLatin1String("J") || text == QLatin1String("N")) {
            SetCellValue(dataCol, dataRow, text);
        } else {
            bool ok = false;
            const int n = text.trimmed().toInt(&ok);
            SetCellValue(dataCol, dataRow, ok ? n : 0);
        }
        return;
    }
    // Other cells store the text right-trimmed.
    SetCellValue(dataCol, dataRow, trimRight(text));
}

bool TMyGridModel::GetCellChecked(int dataCol, int dataRow) const
{
    return isCheckedValue(dataCol, CellValue(dataCol, dataRow));
}

bool TMyGridModel::isCheckedValue(int dataCol, const QVariant& v) const
{
    // Integer values count as checked only at exactly 1, so 2 or -1 read as unchecked.
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return v.toLongLong() == 1;
    if (v.typeId() == QMetaType::QString) {
        // The column's values first, as CheckBoxCellValue stores them.
        QString values = dataCol >= 1 && dataCol <= Cols() ? m_cols[size_t(dataCol - 1)].CheckBoxValues : QString();
        if (values.isEmpty())
            values = CheckBoxValues;
        const QString s = v.toString();
        // With a values string only its first character means checked: under "J/N" the text "J" is
        // checked and any other text is not.
        if (!values.isEmpty())
            return s == values.left(1);
        // Without any values string both "J" and "1" count as checked.
        return s == QLatin1String("J") || s == QLatin1String("1");
    }
    return false;
}

QVariant TMyGridModel::CheckBoxCellValue(int dataCol, int dataRow, bool checked) const
{
    Q_UNUSED(dataRow)
    QString values = dataCol >= 1 && dataCol <= Cols() ? m_cols[size_t(dataCol - 1)].CheckBoxValues : QString();
    if (values.isEmpty())
        values = CheckBoxValues;
    // With no values string at all the cell holds the integers 1 and 0.
    if (values.isEmpty())
        return checked ? 1 : 0;
    // Character 0 is the checked value and character 2 the unchecked one: "J/N" stores "J" or "N".
    return checked ? values.mid(0, 1) : values.mid(2, 1);
}

void TMyGridModel::SetCellChecked(int dataCol, int dataRow, bool checked)
{
    SetCellValue(dataCol, dataRow, CheckBoxCellValue(dataCol, dataRow, checked));
}

// ---------------------------------------------------------------- commands

QString TMyGridModel::GetSelectionText(const TGridSelection& sel) const
{
    QString out;
    // A block is copied in display order with a tab after every field, the last one included, and
    // a CR after each row.
    if (sel.hasBlock()) {
        for (int r = sel.BlockTop; r <= sel.BlockBottom; ++r) {
            for (int c = sel.BlockLeft; c <= sel.BlockRight; ++c)
                out += ValueText(CellValue(DataColOf(c), DataRowOf(r))) + QLatin1Char('\t');
            out += QLatin1Char('\r');
        }
        return out;
    }
    if (!sel.SelectedRows.isEmpty()) {
        // Rows are walked from the lowest to the highest selected display row, skipping unselected
        // ones, so the text follows display order whatever order the selection lists.
        const int first = *std::min_element(sel.SelectedRows.begin(), sel.SelectedRows.end());
        const int last = *std::max_element(sel.SelectedRows.begin(), sel.SelectedRows.end());
        for (int r = first; r <= last; ++r) {
            if (!sel.isRowSelected(r))
                continue;
            for (int c = 1; c <= Cols(); ++c) {
                QString text = ValueText(CellValue(DataColOf(c), DataRowOf(r)));
                text.replace(QLatin1String("\r\n"), QString(Pilcrow));
                out += text + QLatin1Char('\t');
            }
            out += QLatin1String("\r\n");
        }
        return out;
    }
    // With neither block nor rows only the current cell's value is returned, without separators.
    return ValueText(CellValue(DataColOf(sel.CurrentCol), DataRowOf(sel.CurrentRow)));
}

void TMyGridModel::DeleteSelection(const TGridSelection& sel)
{
    if (sel.hasBlock()) {
        // Block cells are emptied to an empty string; no rows are removed.
        for (int r = sel.BlockTop; r <= sel.BlockBottom; ++r)
            for (int c = sel.BlockLeft; c <= sel.BlockRight; ++c)
                SetCellValue(DataColOf(c), DataRowOf(r), QString());
        return;
    }
    if (!sel.SelectedRows.isEmpty()) {
        QList<int> rows = sel.SelectedRows;
        // Deleting from the highest display row down keeps the positions still to delete valid:
        // selected rows 2 and 5 are deleted as 5, then 2.
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (int r : rows)
            DeleteDisplayRow(r);
        return;
    }
    // Without block or row selection the current row is deleted, if there is one.
    if (sel.CurrentRow > 0)
        DeleteDisplayRow(sel.CurrentRow);
}

QString TMyGridModel::DeleteCaption(const TGridSelection& sel)
{
    if (sel.hasBlock())
        return QStringLiteral("Markierte Zellen löschen");
    if (sel.SelectedRows.isEmpty())
        return QStringLiteral("Zeile löschen");
    return QStringLiteral("Markierte Zeilen löschen");
}

TPastedRows TMyGridModel::PasteText(const QString& text, const TGridSelection& sel)
{
    TPastedRows pasted;
    if (text.isEmpty())
        return pasted;
    // Text without a tab goes whole into the current cell, line breaks included; the range is
    // reported only when that cell's row exists.
    if (!text.contains(QLatin1Char('\t'))) {
        const int dataRow = DataRowOf(sel.CurrentRow);
        SetCellText(DataColOf(sel.CurrentCol), dataRow, text);
        if (dataRow > 0)
            pasted = {sel.CurrentRow, sel.CurrentRow};
        return pasted;
    }
    // Without a current cell the paste starts at the first cell.
    const int startCol = sel.CurrentCol > 0 ? sel.CurrentCol : 1;
    int row = sel.CurrentRow > 0 ? sel.CurrentRow : 1;
    // Any LF switches to insert mode, where each line becomes a new row at its position instead of
    // overwriting existing rows.
    const bool insert = text.contains(QLatin1Char('\n'));
    // Lines end with CR LF or CR, or with a lone LF as the programs of
    // this platform end them.
    const QStringList lines = TextZeilen(text);
    for (int li = 0; li < lines.size(); ++li) {
        const QString& line = lines[li];
        // The text after the last line end is no line of its own when it is empty.
        if (li == lines.size() - 1 && line.isEmpty())
            break;
        // An empty line sets no cells but still advances the target row, so blank lines leave a
        // row untouched when overwriting.
        if (!line.isEmpty()) {
            if (insert)
                InsertRowAt(std::min(row, Rows() + 1));
            else if (row > Rows())
                SetRows(row); // a paste past the last row grows the grid
            // InsertRowAt was given at most the bottom position, so the row just inserted sits at
            // min(row, Rows()): with 3 rows and row 7 the line goes into the new display row 4.
            const int targetRow = insert ? std::min(row, Rows()) : row;
            int col = startCol;
            QString rest = line;
            // Fields are split at tabs; "a\t\tb" gives "a", "" and "b", while a trailing tab adds
            // no empty field because the loop ends when the rest is empty.
            while (!rest.isEmpty()) {
                const int tab = int(rest.indexOf(QLatin1Char('\t')));
                QString field = tab < 0 ? rest : rest.left(tab);
                rest = tab < 0 ? QString() : rest.mid(tab + 1);
                field.replace(Pilcrow, QLatin1String("\r\n"));
                SetCellText(DataColOf(col), DataRowOf(targetRow), field);
                ++col;
            }
            // First is taken from the first line that set cells and Last from the latest, both as
            // display rows.
            if (pasted.First == 0)
                pasted.First = targetRow;
            pasted.Last = targetRow;
        }
        ++row;
    }
    return pasted;
}

bool TMyGridModel::DropBlock(const QList<QStringList>& block, int displayCol, int displayRow)
{
    bool changed = false;
    // Positions below 1 drop nothing.
    if (displayCol < 1 || displayRow < 1)
        return false;
    for (int j = 0; j < block.size(); ++j) {
        const int r = displayRow + j;
        // The grid grows to hold every row of the block, but columns beyond Cols() map to 0 and
        // are skipped.
        if (r > Rows())
            SetRows(r);
        for (int i = 0; i < block[j].size(); ++i) {
            const int dataCol = DataColOf(displayCol + i);
            const int dataRow = DataRowOf(r);
            if (dataCol == 0 || dataRow == 0)
                continue;
            const QString before = GetCellText(dataCol, dataRow);
            // The raw text is stored first and EndCellEdit then reformats it by the mask, so a
            // change is judged on the final text against the text before.
            SetCellValue(dataCol, dataRow, block[j][i]);
            EndCellEdit(dataCol, dataRow);
            if (GetCellText(dataCol, dataRow) != before)
                changed = true;
        }
    }
    return changed;
}

QList<QStringList> TMyGridModel::BlockTexts(int left, int top, int right, int bottom) const
{
    QList<QStringList> block;
    // Coordinates are display positions; the result has one string list per row.
    for (int r = top; r <= bottom; ++r) {
        QStringList line;
        for (int c = left; c <= right; ++c)
            line << ValueText(CellValue(DataColOf(c), DataRowOf(r)));
        block << line;
    }
    return block;
}

void TMyGridModel::DuplicateRow(int displayRow)
{
    const int source = DataRowOf(displayRow);
    if (source == 0)
        return;
    // The copy goes into a new data row at the end of storage, shown at displayRow, which moves
    // the source one display row down; only values are copied, not extras.
    InsertRowAt(displayRow);
    const int target = Rows();
    for (int c = 1; c <= Cols(); ++c)
        SetCellValue(c, target, CellValue(c, source));
}

void TMyGridModel::EndCellEdit(int dataCol, int dataRow)
{
    // The callback runs on every call, before any of the checks below.
    if (OnEndCellEdit)
        OnEndCellEdit(dataCol, dataRow);
    // Only stored cells with a '%' mask are normalised; check and picture cells and empty text are
    // left alone.
    if (dataCol <= 0 || !StoreData || !validCell(dataCol, dataRow))
        return;
    const QString mask = GetCellMaskName(dataCol, dataRow);
    if (!mask.startsWith(QLatin1Char('%')))
        return;
    const TControlType c = CellControlType(dataCol, dataRow);
    const TControlType t = c != TControlType::ctDefault ? c : m_cols[size_t(dataCol - 1)].ControlType;
    if (t == TControlType::ctCheck || t == TControlType::ctPicture)
        return;
    if (GetCellText(dataCol, dataRow).isEmpty())
        return;
    // The value is read back and written again through the mask, so the text takes the mask's
    // form; an integer pattern also replaces a fraction by GetCellInt's rounded value.
    if (isIntegerPattern(mask))
        SetCellInt(dataCol, dataRow, GetCellInt(dataCol, dataRow));
    else
        SetCellFloat(dataCol, dataRow, GetCellFloat(dataCol, dataRow));
}

void TMyGridModel::ChangeScale(int m, int d)
{
    // A ratio of one or a zero divisor changes nothing and sends no signal.
    if (m == d || d == 0)
        return;
    // Each size is rounded by mulDiv: scaling a width of 75 by 144/96 gives 113.
    DefaultRowHeight = mulDiv(DefaultRowHeight, m, d);
    for (auto& col : m_cols) {
        col.Width = mulDiv(col.Width, m, d);
        if (col.HasFont) {
            // Point-sized fonts scale in points, else pixel-sized fonts in pixels; a font with
            // neither stays as it is.
            if (col.Font.pointSize() > 0)
                col.Font.setPointSize(mulDiv(col.Font.pointSize(), m, d));
            else if (col.Font.pixelSize() > 0)
                col.Font.setPixelSize(mulDiv(col.Font.pixelSize(), m, d));
        }
    }
    HeadingHeight = mulDiv(HeadingHeight, m, d);
    NotifyHeaderChanged();
}

// ---------------------------------------------------------------- binding

QMetaProperty TMyGridModel::boundProperty(int dataCol, int dataRow, QObject*& object) const
{
    // object is cleared first so callers can test it on every return path.
    object = nullptr;
    if (!OnPropertyValue)
        return {};
    QString name;
    // The callback names the object and optionally the property; an empty name falls back to the
    // column's FieldName.
    OnPropertyValue(dataCol, dataRow, object, name);
    if (!object)
        return {};
    if (name.isEmpty())
        name = m_cols[size_t(dataCol - 1)].FieldName;
    const QMetaObject* meta = object->metaObject();
    // Names are looked up as Latin-1; an unknown name is logged and an invalid property returned.
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    if (index < 0) {
        traceBinding(dataCol, dataRow, name, QStringLiteral("ist keine Eigenschaft von ")
                                                 + QString::fromLatin1(meta->className()));
        return {};
    }
    return meta->property(index);
}

QVariant TMyGridModel::propertyCellValue(int dataCol, int dataRow, const QMetaProperty& property,
                                         const QVariant& value) const
{
    // Empty property values show as an empty cell.
    if (!value.isValid() || value.isNull())
        return QString();
    if (property.isEnumType()) {
        const QMetaEnum e = property.enumerator();
        const int n = value.toInt();
        // Flag enums give their key list, plain enums their key; a value without a key is shown as
        // a formatted number.
        const QByteArray key = e.isFlag() ? e.valueToKeys(n) : QByteArray(e.valueToKey(n));
        return key.isEmpty() ? FormatIntText(dataCol, dataRow, n) : QString::fromLatin1(key);
    }
    if (value.metaType() == QMetaType::fromType<TCurrency>())
        return FormatCurrencyText(dataCol, dataRow, value.value<TCurrency>().Value);
    switch (value.typeId()) {
    case QMetaType::Bool:
        // Booleans become the column's check values and numbers are formatted by the cell's mask;
        // other values are shown as they are.
        return CheckBoxCellValue(dataCol, dataRow, value.toBool());
    case QMetaType::Double: case QMetaType::Float:
        return FormatFloatText(dataCol, dataRow, value.toDouble());
    default:
        break;
    }
    if (isNumericType(value))
        return FormatIntText(dataCol, dataRow, value.toLongLong());
    return value;
}

// The cell's text as a value of the property's type; false when it does
// not convert.
bool TMyGridModel::cellPropertyValue(int dataCol, int dataRow, const QMetaProperty& property, QVariant& value) const
{
    // The text is read through GetCellText, so for unstored grids it is the bound value.
    const QString text = GetCellText(dataCol, dataRow);
    const QString number = cutAtBlank(text.trimmed());
    double x = 0;
    // Empty text counts as the number 0, so clearing a cell writes 0 to a numeric property.
    const bool isNumber = number.isEmpty() || parseNumber(number, x);
    if (property.isEnumType()) {
        const QMetaEnum e = property.enumerator();
        bool ok = false;
        const QByteArray key = text.trimmed().toLatin1();
        // Enum text is matched, trimmed, against key names; n is stored even when ok is false, and
        // the result tells whether it matched.
        const int n = e.isFlag() ? e.keysToValue(key.constData(), &ok) : e.keyToValue(key.constData(), &ok);
        value = n;
        return ok;
    }
    const QMetaType type = property.metaType();
    if (type == QMetaType::fromType<TCurrency>()) {
        // The dashed missing-money text converts back to MoneyMissingMarker.
        if (text == FormatCurrencyText(dataCol, dataRow, MoneyMissingMarker))
            x = MoneyMissingMarker;
        else if (!isNumber)
            return false;
        value = QVariant::fromValue(TCurrency{x});
        return true;
    }
    switch (type.id()) {
    case QMetaType::QString:
        value = text;
        return true;
    case QMetaType::Bool:
        // A boolean property takes the cell's checked state, not its text.
        value = GetCellChecked(dataCol, dataRow);
        return true;
    case QMetaType::Double: case QMetaType::Float:
        value = x;
        return isNumber;
    default:
        break;
    }
    if (isNumericType(QVariant(type))) {
        const double r = std::nearbyint(x);
        // Beyond 2^53 the number is no longer exact, and converting it could
        // overflow the property's type.
        if (!isNumber || !(std::abs(r) <= 9007199254740992.0))
            return false;
        // The rounded number is converted to the property's integer type and must come back
        // unchanged, so a value the type cannot hold fails.
        value = qint64(r);
        return value.convert(type) && value.toLongLong() == qint64(r);
    }
    // Any other type is converted from the cell text by QVariant.
    value = text;
    return value.convert(type);
}

void TMyGridModel::traceBinding(int dataCol, int dataRow, const QString& name, const QString& reason) const
{
    // Each message names column, row and property, followed by the reason.
    Log(QStringLiteral("Zellbindung Spalte %1, Zeile %2: ").arg(dataCol).arg(dataRow) + name + QLatin1Char(' ')
        + reason);
}

QVariant TMyGridModel::loadBound(int dataCol, int dataRow, bool& bound) const
{
    bound = false;
    // The stored value is the result when neither binding applies.
    QVariant result = CellValue(dataCol, dataRow);
    QObject* object = nullptr;
    const QMetaProperty property = boundProperty(dataCol, dataRow, object);
    if (property.isValid()) {
        bound = true;
        // A bound property overrides the stored value, shown through propertyCellValue.
        result = propertyCellValue(dataCol, dataRow, property, property.read(object));
    }
    if (OnVariableValue) {
        TGridVariable v;
        OnVariableValue(dataCol, dataRow, v);
        // A bound variable is read after the property and overrides it when both are bound.
        if (v.IsBound()) {
            bound = true;
            const auto* i = std::get_if<int*>(&v.Address);
            const auto* d = std::get_if<double*>(&v.Address);
            const auto* b = std::get_if<bool*>(&v.Address);
            const auto* s = std::get_if<QString*>(&v.Address);
            // Each type code is read only through the pointer alternative paired with it here;
            // when that alternative is absent the earlier result stays. Code 0 yields an empty
            // text.
            switch (v.VariableType) {
            case 0: result = QString(); break;
            case 3: if (i) result = FormatIntText(dataCol, dataRow, **i); break;
            case 5: if (d) result = FormatFloatText(dataCol, dataRow, **d); break;
            case 6: if (d) result = FormatCurrencyText(dataCol, dataRow, **d); break;
            case 11: if (b) result = CheckBoxCellValue(dataCol, dataRow, **b); break;
            case 256: if (s) result = **s; break;
            default: break;
            }
        }
    }
    return result;
}

void TMyGridModel::storeBound(int dataCol, int dataRow)
{
    QObject* object = nullptr;
    const QMetaProperty property = boundProperty(dataCol, dataRow, object);
    if (property.isValid()) {
        const QString name = QString::fromLatin1(property.name());
        QVariant value;
        // Each failed step is logged and stops the write: a read-only property, text that does not
        // convert, or a write the object refused.
        if (!property.isWritable())
            traceBinding(dataCol, dataRow, name, QStringLiteral("ist schreibgeschützt"));
        else if (!cellPropertyValue(dataCol, dataRow, property, value))
            traceBinding(dataCol, dataRow, name, QStringLiteral("nimmt \"") + GetCellText(dataCol, dataRow)
                                                     + QStringLiteral("\" nicht an"));
        else if (!property.write(object, value))
            traceBinding(dataCol, dataRow, name, QStringLiteral("wurde nicht geschrieben"));
    }
    // The variable binding is written independently of the property, through the three pointer
    // kinds paired with their type codes.
    if (OnVariableValue) {
        TGridVariable v;
        OnVariableValue(dataCol, dataRow, v);
        if (v.IsBound()) {
            if (auto* i = std::get_if<int*>(&v.Address); i && v.VariableType == 3)
                **i = GetCellInt(dataCol, dataRow);
            else if (auto* d = std::get_if<double*>(&v.Address); d && v.VariableType == 5)
                **d = GetCellFloat(dataCol, dataRow);
            else if (auto* s = std::get_if<QString*>(&v.Address); s && v.VariableType == 256)
                **s = GetCellText(dataCol, dataRow);
        }
    }
}

// ---------------------------------------------------------------- Qt model

int TMyGridModel::rowCount(const QModelIndex& parent) const
{
    // The display order, which shrinks before the storage while rows leave.
    return parent.isValid() ? 0 : int(m_rowOrder.size());
}

int TMyGridModel::columnCount(const QModelIndex& parent) const
{
    // Child indices have no columns, as they have no rows.
    return parent.isValid() ? 0 : Cols();
}

bool TMyGridModel::isCell(const QModelIndex& index) const
{
    // Rejects indices from other models, child indices and positions beyond the current order,
    // which can be shorter than storage while rows are removed.
    return index.isValid() && index.model() == this && !index.parent().isValid()
           && index.row() < int(m_rowOrder.size()) && index.column() < Cols();
}

QModelIndex TMyGridModel::cellIndex(int dataCol, int dataRow) const
{
    const int r = DisplayRowOf(dataRow);
    const int c = DisplayColOf(dataCol);
    // Cells not in the display order get an invalid index.
    return r > 0 && c > 0 ? index(r - 1, c - 1) : QModelIndex();
}

QVariant TMyGridModel::data(const QModelIndex& index, int role) const
{
    if (!isCell(index))
        return {};
    // View positions are 0-based display positions, turned into 1-based data numbers.
    const int dataCol = DataColOf(index.column() + 1);
    const int dataRow = DataRowOf(index.row() + 1);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        // Check cells show no text, only their check state, but still offer their text for
        // editing.
        if (IsCheckCell(dataCol, dataRow))
            return role == Qt::EditRole ? QVariant(GetCellText(dataCol, dataRow)) : QVariant();
        bool bound = false;
        // The bindings are consulted only when a callback is set; otherwise the stored value is
        // read directly.
        const QVariant v = OnPropertyValue || OnVariableValue ? loadBound(dataCol, dataRow, bound)
                                                              : CellValue(dataCol, dataRow);
        return trimRight(ValueText(v));
    }
    case Qt::CheckStateRole: {
        if (!IsCheckCell(dataCol, dataRow))
            return {};
        bool bound = false;
        const QVariant v = OnPropertyValue || OnVariableValue ? loadBound(dataCol, dataRow, bound)
                                                              : CellValue(dataCol, dataRow);
        return isCheckedValue(dataCol, v) ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::BackgroundRole: {
        // A row colour wins over the column's.
        const QColor farbe = RowColor(dataRow);
        if (farbe.isValid())
            return farbe;
        const QColor& c = m_cols[size_t(dataCol - 1)].Color;
        return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::FontRole:
        if (m_cols[size_t(dataCol - 1)].HasFont)
            return m_cols[size_t(dataCol - 1)].Font;
        return {};
    case Qt::TextAlignmentRole: {
        const Qt::Alignment a = m_cols[size_t(dataCol - 1)].Alignment;
        // A column without alignment leaves the view's default; otherwise the text is also centred
        // vertically.
        return a ? QVariant(int(a | Qt::AlignVCenter)) : QVariant();
    }
    default:
        return {};
    }
}

bool TMyGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isCell(index))
        return false;
    const int dataCol = DataColOf(index.column() + 1);
    const int dataRow = DataRowOf(index.row() + 1);
    if (role == Qt::CheckStateRole) {
        if (!IsCheckCell(dataCol, dataRow))
            return false;
        // The check state becomes the column's checked or unchecked value.
        SetCellChecked(dataCol, dataRow, value.toInt() == Qt::Checked);
    } else if (role == Qt::EditRole) {
        SetCellText(dataCol, dataRow, value.toString());
    } else {
        return false;
    }
    // The bound property and variable receive the cell as set here, before EndCellEdit reformats
    // the stored text by its mask.
    storeBound(dataCol, dataRow);
    EndCellEdit(dataCol, dataRow);
    return true;
}

QVariant TMyGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        const int dataCol = DataColOf(section + 1);
        if (dataCol == 0)
            return {};
        if (role == Qt::DisplayRole)
            return m_cols[size_t(dataCol - 1)].Heading;
        if (role == Qt::SizeHintRole)
            return QSize(m_cols[size_t(dataCol - 1)].Width, HeadingHeight);
        if (role == Qt::TextAlignmentRole && m_cols[size_t(dataCol - 1)].HeadingAlignment)
            return int(m_cols[size_t(dataCol - 1)].HeadingAlignment | Qt::AlignVCenter);
        return {};
    }
    const int dataRow = DataRowOf(section + 1);
    if (dataRow == 0)
        return {};
    // Rows are numbered by display position, so the numbers stay 1..n after rows move.
    if (role == Qt::DisplayRole)
        return section + 1;
    if (role == Qt::SizeHintRole)
        return QSize(20, RowHeight(dataRow));
    return {};
}

Qt::ItemFlags TMyGridModel::flags(const QModelIndex& index) const
{
    if (!isCell(index))
        return Qt::NoItemFlags;
    const int dataCol = DataColOf(index.column() + 1);
    const int dataRow = DataRowOf(index.row() + 1);
    // Every cell can be dragged and dropped on.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    const TReadOnlySetting ro = CellReadOnly(dataCol, dataRow);
    // roOn forces read-only, roDefault follows the column, and any other setting leaves the cell
    // writable whatever the column says.
    const bool readOnly = ro == TReadOnlySetting::roOn
                          || (ro == TReadOnlySetting::roDefault && m_cols[size_t(dataCol - 1)].ReadOnly);
    // Check cells are toggled rather than edited, so they get the checkable flag and never the
    // editable one.
    if (IsCheckCell(dataCol, dataRow)) {
        if (!readOnly)
            f |= Qt::ItemIsUserCheckable;
    } else if (!readOnly) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}
