#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

// Cell store of the grid control: data columns and rows (1-based, stable)
// shown in a display order of their own. The Qt model presents rows and
// columns in display order, so model row r is display row r + 1.

enum TMyGridOption {
    opSelectLine = 0x01, opAlwaysSelectCell = 0x02, opDragDrop = 0x04, opPopupMenu = 0x08,
    opAutoWidth = 0x10, opAutoHeight = 0x20, opInsertLine = 0x40, opDeleteLine = 0x80
};
using TMyGridOptions = int;
constexpr TMyGridOptions DefaultMyGridOptions = opSelectLine | opAlwaysSelectCell | opDragDrop | opPopupMenu;

enum class TDrawOverlap { doDrawColOnTop, doDrawRowOnTop };
enum class TControlType { ctDefault, ctText, ctCheck, ctPicture };
enum class TReadOnlySetting { roDefault, roOn, roOff };
enum class TSortPicture { spNone, spUp, spDown, spBullet };

// The money value that marks a missing price.
constexpr double MoneyMissingMarker = 1e14;

// Money in a property bound to a cell: a type of its own, so that the cell
// shows and reads it as money.
struct TCurrency {
    double Value = 0;

    bool operator==(const TCurrency&) const = default;
};
Q_DECLARE_METATYPE(TCurrency)

// A variable a cell is bound to and the type code of the binding: 0 (the
// cell shows empty), 3 integer, 5 double, 6 currency (money in a double),
// 11 Boolean, 256 string. An address whose type does not fit the code is
// not used.
struct TGridVariable {
    std::variant<std::monostate, int*, double*, bool*, QString*> Address;
    int VariableType = 0;

    static TGridVariable Integer(int& v) { return {&v, 3}; }
    static TGridVariable Float(double& v) { return {&v, 5}; }
    static TGridVariable Currency(double& v) { return {&v, 6}; }
    static TGridVariable Boolean(bool& v) { return {&v, 11}; }
    static TGridVariable String(QString& v) { return {&v, 256}; }
    bool IsBound() const { return !std::holds_alternative<std::monostate>(Address); }
};

struct TMyGridColumn {
    QString FieldName;
    QString Heading;
    QString MaskName;
    QString CheckBoxValues;
    TControlType ControlType = TControlType::ctDefault;
    TSortPicture SortPicture = TSortPicture::spNone;
    int Width = 64;
    bool ReadOnly = false;
    bool Visible = true;
    bool HasFont = false; // the column has a font of its own
    bool DropDown = false; // edited in a drop-down whose list TMyGrid::OnComboDropDown fills
    bool EditButton = false; // the editor has a button that calls TMyGrid::OnButtonClick
    bool FitContents = false; // the view widens the column to the texts of the rows in sight
    QFont Font;
    // Alignment of the cells and of the heading; none means the view's own.
    Qt::Alignment Alignment = {};
    Qt::Alignment HeadingAlignment = {};
    // Background of the cells; invalid means the view's own.
    QColor Color;
};

// Selection state of a grid in display coordinates (1-based; 0 = none).
struct TGridSelection {
    int CurrentCol = 0;
    int CurrentRow = 0;
    // Selected cell block; empty when Top is 0.
    int BlockLeft = 0, BlockTop = 0, BlockRight = 0, BlockBottom = 0;
    // Selected display rows in ascending order.
    QList<int> SelectedRows;

    bool hasBlock() const { return BlockTop > 0; }
    bool isRowSelected(int displayRow) const { return SelectedRows.contains(displayRow); }
};

// The display rows a paste wrote into, First to Last; none when First is 0.
struct TPastedRows {
    int First = 0;
    int Last = 0;
};

class TMyGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TMyGridModel(QObject* parent = nullptr);
    ~TMyGridModel() override;

    // Size and order
    int Rows() const { return int(m_extras.size()); }
    void SetRows(int rows);
    // Views re-read and redraw every row; rows and cells stay as they are.
    void RereadRows();
    // Cells set between BeginUpdate and the matching EndUpdate are told to
    // the views once, at the end, as a change of every cell: filling many
    // rows costs no signal per cell. TMyGridUpdate pairs the two.
    void BeginUpdate() { ++m_updateLevel; }
    void EndUpdate();
    int Cols() const { return int(m_cols.size()); }
    void SetCols(int cols);
    int DataRowOf(int displayRow) const;  // 0 when outside
    int DisplayRowOf(int dataRow) const;  // 0 when outside
    int DataColOf(int displayCol) const;
    int DisplayColOf(int dataCol) const;
    void MoveRowToDisplay(int dataRow, int displayRow);
    void MoveColToDisplay(int dataCol, int displayCol);
    // Inserts a new last data row at a display position (1..Rows+1); throws
    // std::out_of_range "Row index %d out of range" otherwise.
    void InsertRowAt(int displayRow);
    void DeleteDisplayRow(int displayRow);

    // Columns, rows and cells
    TMyGridColumn& Col(int dataCol);
    const TMyGridColumn& Col(int dataCol) const;
    QString RowMaskName(int dataRow) const;
    void SetRowMaskName(int dataRow, const QString& mask);
    QString CellMaskName(int dataCol, int dataRow) const;
    void SetCellMaskName(int dataCol, int dataRow, const QString& mask);
    TControlType CellControlType(int dataCol, int dataRow) const;
    void SetCellControlType(int dataCol, int dataRow, TControlType type);
    TReadOnlySetting CellReadOnly(int dataCol, int dataRow) const;
    void SetCellReadOnly(int dataCol, int dataRow, TReadOnlySetting setting);
    int RowHeight(int dataRow) const; // DefaultRowHeight unless set
    void SetRowHeight(int dataRow, int height);
    // Background of a whole row; an invalid colour is the grid's default.
    QColor RowColor(int dataRow) const;
    void SetRowColor(int dataRow, const QColor& color);
    void NotifyHeaderChanged();

    TDrawOverlap DrawOverlap = TDrawOverlap::doDrawColOnTop;
    QString CheckBoxValues;
    bool StoreData = true;
    int DefaultRowHeight = 20;
    int HeadingHeight = 20;
    QFont CanvasFont;

    // Raw values
    QVariant CellValue(int dataCol, int dataRow) const;
    void SetCellValue(int dataCol, int dataRow, const QVariant& value);
    void SetCellValue(int dataCol, int dataRow, QVariant&& value);
    static QString ValueText(const QVariant& value);

    // Typed access through the cell's mask
    QString GetCellMaskName(int dataCol, int dataRow) const;
    QString FormatFloatText(int dataCol, int dataRow, double x) const;
    QString FormatIntText(int dataCol, int dataRow, qint64 n) const;
    QString FormatCurrencyText(int dataCol, int dataRow, double c) const;
    QString FormatCellText(int dataCol, int dataRow, const QString& text) const;
    QString GetCellText(int dataCol, int dataRow) const;
    double GetCellFloat(int dataCol, int dataRow) const;
    int GetCellInt(int dataCol, int dataRow) const;
    void SetCellFloat(int dataCol, int dataRow, double value);
    void SetCellInt(int dataCol, int dataRow, qint64 value);
    void SetCellCurrency(int dataCol, int dataRow, double c);
    void SetCellText(int dataCol, int dataRow, const QString& text);
    bool GetCellChecked(int dataCol, int dataRow) const;
    QVariant CheckBoxCellValue(int dataCol, int dataRow, bool checked) const;
    void SetCellChecked(int dataCol, int dataRow, bool checked);
    bool IsCheckCell(int dataCol, int dataRow) const;

    // Commands on a selection
    QString GetSelectionText(const TGridSelection& sel) const;
    void DeleteSelection(const TGridSelection& sel);
    // Pastes clipboard text (already passed through OnPasteFromClipboard);
    // returns the display rows it wrote into.
    TPastedRows PasteText(const QString& text, const TGridSelection& sel);
    // Copies a block of texts to the display position and runs the end of
    // edit for every cell; rows grow as needed. Returns true when a cell's
    // text changed.
    bool DropBlock(const QList<QStringList>& block, int displayCol, int displayRow);
    void DuplicateRow(int displayRow);
    // Texts of the cells of a display block, row by row.
    QList<QStringList> BlockTexts(int left, int top, int right, int bottom) const;
    // Caption of the popup's first item for a selection.
    static QString DeleteCaption(const TGridSelection& sel);

    // End of a cell edit: fires OnEndCellEdit, then re-formats a number
    // through the cell's mask.
    void EndCellEdit(int dataCol, int dataRow);
    // Scales row heights, column widths and column fonts by m / d.
    void ChangeScale(int m, int d);

    // Events
    std::function<void(int dataCol, int dataRow)> OnEndCellEdit;
    std::function<void(int dataRow)> OnInsertRow;
    // A row is about to be deleted (data row before the deletion).
    std::function<void(int dataRow)> OnDeleteRow;
    std::function<void(int oldCount, int newCount)> OnRowCountChanged;
    // Binds a cell to a Q_PROPERTY of an object; an empty name means the
    // column's FieldName. The cell shows the property and edits write it.
    std::function<void(int dataCol, int dataRow, QObject*& object, QString& propertyName)> OnPropertyValue;
    // Binds a cell to a variable; asked after OnPropertyValue.
    std::function<void(int dataCol, int dataRow, TGridVariable& variable)> OnVariableValue;

    // Qt model
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QModelIndex cellIndex(int dataCol, int dataRow) const;

private:
    // What few rows and cells carry besides their values is kept apart, so
    // that a row of plain values costs only its values.
    struct CellExtra {
        QString MaskName;
        TControlType ControlType = TControlType::ctDefault;
        TReadOnlySetting ReadOnly = TReadOnlySetting::roDefault;
    };
    struct RowExtra {
        QString MaskName;
        int Height = -1;
        QColor Color;
        std::vector<CellExtra> Cells;  // by data column - 1; may be shorter
    };
    // The values of the cells, an array of exactly the column count per
    // row: a row costs its values and one pointer.
    class CellStore {
    public:
        // Row and column from 0.
        QVariant& at(size_t row, size_t col) { return m_rows[row][col]; }
        const QVariant& at(size_t row, size_t col) const { return m_rows[row][col]; }
        // New rows are empty.
        void resize(size_t rows);
        // Keeps the values of the columns that stay.
        void setCols(size_t cols);
        // The rows below move up one.
        void erase(size_t row) { m_rows.erase(m_rows.begin() + std::ptrdiff_t(row)); }

    private:
        std::vector<std::unique_ptr<QVariant[]>> m_rows;
        size_t m_cols = 0;
    };

    bool validCell(int dataCol, int dataRow) const
    {
        return dataCol >= 1 && dataCol <= Cols() && dataRow >= 1 && dataRow <= Rows();
    }
    bool isCell(const QModelIndex& index) const;
    QVariant* cell(int dataCol, int dataRow)
    {
        return validCell(dataCol, dataRow) ? &m_cells.at(size_t(dataRow - 1), size_t(dataCol - 1)) : nullptr;
    }
    const QVariant* cell(int dataCol, int dataRow) const
    {
        return validCell(dataCol, dataRow) ? &m_cells.at(size_t(dataRow - 1), size_t(dataCol - 1)) : nullptr;
    }
    // The extras of a row or cell; null when it has none.
    const RowExtra* rowExtra(int dataRow) const;
    const CellExtra* cellExtra(int dataCol, int dataRow) const;
    // The same, made when missing (the row and cell must be valid).
    RowExtra& rowExtraFor(int dataRow);
    CellExtra& cellExtraFor(int dataCol, int dataRow);
    void cellChanged(int dataCol, int dataRow);
    QVariant loadBound(int dataCol, int dataRow, bool& bound) const;
    bool isCheckedValue(int dataCol, const QVariant& value) const;
    void storeBound(int dataCol, int dataRow);
    // The bound property of a cell; invalid (and traced) when there is none.
    QMetaProperty boundProperty(int dataCol, int dataRow, QObject*& object) const;
    QVariant propertyCellValue(int dataCol, int dataRow, const QMetaProperty& property, const QVariant& value) const;
    bool cellPropertyValue(int dataCol, int dataRow, const QMetaProperty& property, QVariant& value) const;
    void traceBinding(int dataCol, int dataRow, const QString& name, const QString& reason) const;

    CellStore m_cells;
    std::vector<std::unique_ptr<RowExtra>> m_extras;  // by data row - 1; null for most
    std::vector<TMyGridColumn> m_cols;  // by data column - 1
    std::vector<int> m_rowOrder;        // display row - 1 -> data row
    std::vector<int> m_colOrder;        // display column - 1 -> data column
    // Inverse of the orders, rebuilt when stale (a cache of the two above).
    mutable std::vector<int> m_rowDisplay;
    mutable std::vector<int> m_colDisplay;
    mutable bool m_rowIndexStale = true;
    mutable bool m_colIndexStale = true;
    int m_updateLevel = 0;
    bool m_updateChanged = false;   // a cell changed since BeginUpdate
};

// BeginUpdate for the lifetime of the object.
class TMyGridUpdate {
public:
    explicit TMyGridUpdate(TMyGridModel& grid) : m_grid(grid) { m_grid.BeginUpdate(); }
    ~TMyGridUpdate() { m_grid.EndUpdate(); }
    TMyGridUpdate(const TMyGridUpdate&) = delete;
    TMyGridUpdate& operator=(const TMyGridUpdate&) = delete;

private:
    TMyGridModel& m_grid;
};
