#pragma once

#include "Allgemeines/MyGridModel.h"

#include <QPoint>
#include <QTableView>

#include <functional>

class QAction;
class QMenu;
class QPainter;

// The grid control of every form: a table view over its own TMyGridModel
// with the popup menu, clipboard commands and drag and drop of cells.
class TMyGrid : public QTableView {
    Q_OBJECT
public:
    explicit TMyGrid(QWidget* parent = nullptr);
    ~TMyGrid() override;

    TMyGridModel& Model() { return *m_model; }
    const TMyGridModel& Model() const { return *m_model; }

    TMyGridOptions Options() const { return m_options; }
    void SetOptions(TMyGridOptions options);
    QMenu* PopupMenu() const { return m_popup; }

    // Edit-and-insert mode: an empty grid offers one empty row to type
    // into, and moving past the last row (Down, Tab, Return) adds a row
    // unless the last row is still empty.
    bool EditInsert() const { return m_editInsert; }
    void SetEditInsert(bool on);
    // In edit-and-insert mode: one empty row when the grid has none.
    void EnsureInsertRow();

    // Cell access by data column and row (see TMyGridModel)
    int Rows() const { return m_model->Rows(); }
    void SetRows(int rows) { m_model->SetRows(rows); }
    int Cols() const { return m_model->Cols(); }
    void SetCols(int cols) { m_model->SetCols(cols); }
    QString GetCellText(int c, int r) const { return m_model->GetCellText(c, r); }
    void SetCellText(int c, int r, const QString& t) { m_model->SetCellText(c, r, t); }
    double GetCellFloat(int c, int r) const { return m_model->GetCellFloat(c, r); }
    void SetCellFloat(int c, int r, double v) { m_model->SetCellFloat(c, r, v); }
    int GetCellInt(int c, int r) const { return m_model->GetCellInt(c, r); }
    void SetCellInt(int c, int r, qint64 v) { m_model->SetCellInt(c, r, v); }
    void SetCellCurrency(int c, int r, double v) { m_model->SetCellCurrency(c, r, v); }
    bool GetCellChecked(int c, int r) const { return m_model->GetCellChecked(c, r); }
    void SetCellChecked(int c, int r, bool v) { m_model->SetCellChecked(c, r, v); }

    // Current cell and selection in display coordinates
    TGridSelection Selection() const;
    void SetSelection(const TGridSelection& sel);
    int CurrentDataCol() const;
    int CurrentDataRow() const;
    void SetCurrentDataCell(int dataCol, int dataRow);
    // Display column and row of the cell under a point of the viewport, 0 when none.
    bool CellAt(const QPoint& pos, int& displayCol, int& displayRow) const;

    // Commands (also on the popup menu)
    void DeleteSelection();
    QString GetSelectionText() const;
    void CopyToClipboard();
    void PasteFromClipboard();
    void InsertRowAt(int displayRow);
    void InsertEmptyRow();
    void DuplicateRow();
    void DropCells(QObject* source, const QPoint& pos);
    void ChangeScale(int m, int d);
    // Sets the first item's caption and calls OnPopup, as before showing the menu.
    void PreparePopup();

    // Stores the text of an open cell editor as leaving the cell does and
    // closes the editor; a command that reads the cells sees what was typed.
    void EditorUebernehmen();
    // True while the grid edits a cell or runs a mouse operation of its own.
    bool IsBusy() const { return state() != QAbstractItemView::NoState; }
    // Whether a drag from source over pos would be dropped here: only with
    // drag and drop on, and as OnDragOver decides (a grid or an edit field
    // is offered as accepted).
    bool AcceptsDrop(QObject* source, const QPoint& pos);
    // Starts dragging the cells once the pointer moves past the drag threshold.
    void BeginDragAt(const QPoint& pos);

    std::function<void(TMyGrid*)> OnPopup;
    std::function<void(TMyGrid*)> OnDuplicate;
    // Runs before DeleteSelection changes anything; true when it dealt with
    // the command itself (or refused it): the grid then deletes nothing.
    std::function<bool(TMyGrid*, const TGridSelection&)> OnDeleteSelection;
    std::function<void(TMyGrid*, QString& data)> OnCopyToClipboard;
    std::function<void(TMyGrid*, QString& data)> OnPasteFromClipboard;
    // The clipboard text went into the cells of these display rows.
    std::function<void(TMyGrid*, const TPastedRows& rows)> OnPasted;
    std::function<void(TMyGrid*, Qt::MouseButtons, Qt::KeyboardModifiers, const QPoint&)> OnMouseDown;
    // Runs before the grid's own key handling; accepting the event ends it.
    std::function<void(TMyGrid*, QKeyEvent*)> OnKeyDown;
    std::function<void(TMyGrid*, QObject* source, const QPoint&, bool& accept)> OnDragOver;
    std::function<void(TMyGrid*, QObject* source, const QPoint&)> OnDragDrop;
    // The current cell changed (data coordinates, 0 for none).
    std::function<void(TMyGrid*, int oldCol, int oldRow, int newCol, int newRow)> OnCellChanged;
    std::function<void(TMyGrid*, int oldRow, int newRow)> OnRowChanged;
    std::function<void(TMyGrid*, int dataCol, int dataRow)> OnDblClickCell;
    std::function<void(TMyGrid*)> OnExit;
    // The user moved a column (data column, new display position).
    std::function<void(TMyGrid*, int dataCol, int displayCol)> OnColMoved;
    std::function<void(TMyGrid*, int dataCol, int width)> OnColResized;
    // Paints a cell itself; true suppresses the grid's own painting of it.
    std::function<bool(TMyGrid*, QPainter& painter, const QRect& rect, int dataCol, int dataRow)> OnPaintCell;
    // The list of a drop-down cell (column flag DropDown) is about to open.
    std::function<void(TMyGrid*, int dataCol, int dataRow, QStringList& items)> OnComboDropDown;
    // The button of an editor (column flag EditButton) was clicked with the
    // editor's text; true ends the edit with the text it leaves there.
    std::function<bool(TMyGrid*, int dataCol, int dataRow, QString& text)> OnButtonClick;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    void createPopup();
    void applyLayout();
    int kopfBreite(const QString& heading) const;
    int inhaltBreite(int displayCol) const;
    void inhaltEinpassen();
    void inhaltEinpassenSpaeter();
    void selectEditorText();

    TMyGridModel* m_model;
    TMyGridOptions m_options = 0;
    QMenu* m_popup = nullptr;
    QAction* m_deleteAction = nullptr;
    bool rowEmpty(int displayRow) const;

    bool m_editInsert = false;
    bool m_justEntered = false;
    bool m_dragPending = false;
    bool m_applyingLayout = false;
    bool m_einpassenGeplant = false;
    // Whole rows count as a row selection only when chosen as rows (row
    // header, Shift+arrow, SetSelection), not when a cell block spans all columns.
    bool m_rowMode = false;
    QPoint m_dragStart;
};
