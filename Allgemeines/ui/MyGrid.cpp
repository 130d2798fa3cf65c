/*
 * Shows a TMyGridModel in a QTableView. 1-based display positions are converted to data columns
 * and rows through DataColOf and DataRowOf, and every hook receives data coordinates.
 * TMyGridDelegate lets OnPaintCell draw cells and creates combo-box or button-edit cell editors
 * from the column flags. Column moves are undone in the header and redone in the model.
 * applyLayout copies widths and heights from the model into the headers, and m_applyingLayout
 * keeps those resizes from being stored back as user widths. The popup commands, the clipboard and
 * drag and drop all work on the texts of the current selection. In insert mode, moving past the
 * last row appends a new row.
 */
#include "Allgemeines/ui/MyGrid.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

#include "Allgemeines/GridLib.h"
#include "Allgemeines/ui/ButtonEdit.h"

namespace {

// Text of an edit field that is the source of a drag; multi-line edits
// start their drags from their viewport.
bool editFieldText(QObject* source, QString& text)
{
    // Any other source returns false and leaves text unchanged.
    if (auto* edit = qobject_cast<QLineEdit*>(source)) {
        text = edit->text();
        return true;
    }
    QObject* owner = source;
    if (source && (qobject_cast<QTextEdit*>(source->parent()) || qobject_cast<QPlainTextEdit*>(source->parent())))
        owner = source->parent();
    if (auto* edit = qobject_cast<QTextEdit*>(owner)) {
        text = edit->toPlainText();
        return true;
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(owner)) {
        text = edit->toPlainText();
        return true;
    }
    return false;
}

// Fills its list from the grid's hook each time it opens.
class TDropDownEditor : public QComboBox {
public:
    TDropDownEditor(TMyGrid* grid, int dataCol, int dataRow, QWidget* parent)
        : QComboBox(parent), m_grid(grid), m_dataCol(dataCol), m_dataRow(dataRow)
    {
        // Typed text is kept as the cell's value but never added to the item list.
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
        setMaxVisibleItems(16);
    }
    // Up and Down go to the row above or below as in every other cell,
    // leaving the cell with its text; Alt+Down opens the list.
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
            && !(event->modifiers() & Qt::AltModifier) && !view()->isVisible()) {
            // Ignoring the key passes it on to the grid, which moves to the next row.
            event->ignore();
            return;
        }
        QComboBox::keyPressEvent(event);
    }
    void showPopup() override
    {
        QStringList items;
        if (m_grid && m_grid->OnComboDropDown)
            m_grid->OnComboDropDown(m_grid, m_dataCol, m_dataRow, items);
        // clear() also empties the edit text, so the typed text is saved first and restored after
        // the items are refilled.
        const QString text = currentText();
        clear();
        addItems(items);
        setEditText(text);
        QComboBox::showPopup();
    }

private:
    // Guarded, so that a deleted grid simply skips the hook.
    QPointer<TMyGrid> m_grid;
    int m_dataCol;
    int m_dataRow;
};

// The cell-painting hook and the drop-down editor of the grid.
class TMyGridDelegate : public QStyledItemDelegate {
public:
    TMyGridDelegate(TMyGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The hook's painter changes are undone by save and restore. A true return means the hook
        // drew the whole cell, so the default painting is skipped.
        if (m_grid->OnPaintCell) {
            const TMyGridModel& m = m_grid->Model();
            painter->save();
            const bool eigen = m_grid->OnPaintCell(m_grid, *painter, option.rect, m.DataColOf(index.column() + 1),
                                                   m.DataRowOf(index.row() + 1));
            painter->restore();
            if (eigen)
                return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

    // Multi-line cells hold CR LF; the line break is the LF.
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        // Example: "a\r\nb" is displayed as the two lines "a" and "b".
        QString text = QStyledItemDelegate::displayText(value, locale);
        text.remove(QLatin1Char('\r'));
        return text;
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TMyGridModel& m = m_grid->Model();
        const int dataCol = m.DataColOf(index.column() + 1);
        const int dataRow = m.DataRowOf(index.row() + 1);
        // Display columns with no data column (DataColOf ≤ 0) get the default editor; otherwise
        // the column flags choose a drop-down or a button edit.
        if (dataCol > 0 && m.Col(dataCol).DropDown)
            return new TDropDownEditor(m_grid, dataCol, dataRow, parent);
        if (dataCol > 0 && m.Col(dataCol).EditButton) {
            auto* edit = new TButtonEdit(parent);
            edit->setFrame(false);
            edit->SetButtonCaption(QStringLiteral("..."));
            // createEditor is const, but the button lambda must emit the delegate's signals.
            auto* self = const_cast<TMyGridDelegate*>(this);
            edit->OnButtonClick = [self, dataCol, dataRow](TButtonEdit* e) {
                TMyGrid* grid = self->m_grid;
                QString text = e->text();
                // The hook may change the text. Only a true return writes it into the editor,
                // commits it and closes the editor; false leaves the editor as it was.
                if (!grid->OnButtonClick || !grid->OnButtonClick(grid, dataCol, dataRow, text))
                    return;
                e->setText(text);
                Q_EMIT self->commitData(e);
                Q_EMIT self->closeEditor(e);
            };
            return edit;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor); combo && dynamic_cast<TDropDownEditor*>(combo)) {
            // The value is set as edit text, because the drop-down's items are only filled when
            // its popup opens.
            combo->setEditText(index.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = dynamic_cast<TDropDownEditor*>(editor)) {
            // Stores the typed or chosen text, whether or not it is one of the items.
            model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TMyGrid* m_grid;
};

} // namespace

TMyGrid::TMyGrid(QWidget* parent)
    : QTableView(parent)
    , m_model(new TMyGridModel(this))
{
    // The grid owns the model as its parent. Drag mode is DropOnly: outgoing drags start only
    // through BeginDragAt and mouseMoveEvent.
    setModel(m_model);
    setItemDelegate(new TMyGridDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setDragDropMode(QAbstractItemView::DropOnly);
    setAcceptDrops(true);
    setAutoScroll(true);
    setAutoScrollMargin(20);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    // The user moves columns; the model keeps the display order, so the
    // header's own move is taken back and done in the model.
    horizontalHeader()->setSectionsMovable(true);
    verticalHeader()->setSectionsMovable(false);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        QHeaderView* h = horizontalHeader();
        // The header is moved back with its signals blocked so this handler does not run again.
        // Example: a move from section 1 to 3 moves data column DataColOf(2) to display column 4.
        const bool blocked = h->blockSignals(true);
        h->moveSection(to, from);
        h->blockSignals(blocked);
        const int dataCol = m_model->DataColOf(from + 1);
        m_model->MoveColToDisplay(dataCol, to + 1);
        if (OnColMoved)
            OnColMoved(this, dataCol, to + 1);
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (OnDblClickCell)
            OnDblClickCell(this, m_model->DataColOf(i.column() + 1), m_model->DataRowOf(i.row() + 1));
    });

    connect(m_model, &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation orientation, int first, int last) {
                // A width or heading change reapplies the layout. applyLayout only resizes rows
                // with a non-default height, so the changed rows are set here explicitly.
                applyLayout();
                // A row set back to the default height shrinks again.
                if (orientation == Qt::Vertical)
                    for (int r = std::max(first, 0); r <= last && r < m_model->Rows(); ++r)
                        verticalHeader()->resizeSection(r, m_model->RowHeight(m_model->DataRowOf(r + 1)));
            });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { applyLayout(); });
    connect(m_model, &QAbstractItemModel::columnsInserted, this, [this] { applyLayout(); });
    connect(m_model, &QAbstractItemModel::columnsMoved, this, [this] { applyLayout(); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Resizes done by applyLayout or inhaltEinpassen are not stored; only user resizes become
        // the column's Width.
        if (m_applyingLayout)
            return;
        const int dataCol = m_model->DataColOf(section + 1);
        if (dataCol > 0) {
            m_model->Col(dataCol).Width = size;
            if (OnColResized)
                OnColResized(this, dataCol, size);
        }
    });
    // Pressing a row header switches to row mode, in which Selection reports whole selected rows.
    connect(verticalHeader(), &QHeaderView::sectionPressed, this, [this] { m_rowMode = true; });
    // Columns flagged FitContents follow the texts of the rows in sight.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { inhaltEinpassenSpaeter(); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { inhaltEinpassenSpaeter(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { inhaltEinpassenSpaeter(); });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { inhaltEinpassenSpaeter(); });
    SetOptions(DefaultMyGridOptions);
    // Row heights in the model are measured with this font.
    m_model->CanvasFont = font();
    applyLayout();
}

TMyGrid::~TMyGrid() = default;

void TMyGrid::SetOptions(TMyGridOptions options)
{
    m_options = options;
    if ((options & opPopupMenu) && !m_popup) {
        createPopup();
    } else if (!(options & opPopupMenu) && m_popup) {
        // The actions are removed from the grid as well, so their shortcuts stop working along
        // with the menu.
        for (QAction* a : m_popup->actions())
            removeAction(a);
        delete m_popup;
        m_popup = nullptr;
        m_deleteAction = nullptr;
    }
}

void TMyGrid::SetEditInsert(bool on)
{
    m_editInsert = on;
    EnsureInsertRow();
}

void TMyGrid::EnsureInsertRow()
{
    // Called on key, mouse and focus events, so that a grid with columns but no rows offers one
    // row to type into.
    if (m_editInsert && m_model->Rows() == 0 && m_model->Cols() > 0)
        m_model->SetRows(1);
}

bool TMyGrid::rowEmpty(int displayRow) const
{
    // Down leaves an open editor before its text is stored.
    const QModelIndex cur = currentIndex();
    // An open editor's text is not yet in the model, so it counts here first. displayRow is
    // 1-based and currentIndex is 0-based.
    if (state() == EditingState && cur.row() == displayRow - 1)
        if (const QWidget* editor = indexWidget(cur)) {
            const auto* zeile = qobject_cast<const QLineEdit*>(editor);
            const auto* liste = qobject_cast<const QComboBox*>(editor);
            if ((zeile && !zeile->text().isEmpty()) || (liste && !liste->currentText().isEmpty()))
                return false;
        }
    const int dataRow = m_model->DataRowOf(displayRow);
    for (int c = 1; c <= m_model->Cols(); ++c)
        if (!m_model->GetCellText(c, dataRow).isEmpty())
            return false;
    return true;
}

QModelIndex TMyGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex cur = currentIndex();
    // Only on the last row. Down, or Tab from the last visible column, appends a row unless that
    // row is empty; the base class then moves into the new row.
    if (m_editInsert && cur.isValid() && cur.row() == m_model->Rows() - 1
        && (action == MoveDown || action == MoveNext)) {
        // Finds the last visible 0-based column. Example: 5 columns with column 4 hidden give 3.
        int lastCol = m_model->Cols() - 1;
        while (lastCol > 0 && isColumnHidden(lastCol))
            --lastCol;
        if ((action == MoveDown || cur.column() >= lastCol) && !rowEmpty(cur.row() + 1))
            InsertRowAt(m_model->Rows() + 1);
    }
    return QTableView::moveCursor(action, modifiers);
}

void TMyGrid::createPopup()
{
    m_popup = new QMenu(this);
    struct Item {
        QString caption;
        QKeySequence key;
        void (TMyGrid::*command)();
    };
    // Shortcuts have WidgetShortcut context, so they act only while the grid itself has the focus.
    const Item items[] = {
        {QStringLiteral("Ausschneiden"), QKeySequence(Qt::ALT | Qt::Key_Delete), &TMyGrid::DeleteSelection},
        {QStringLiteral("Kopieren"), QKeySequence(Qt::CTRL | Qt::Key_Insert), &TMyGrid::CopyToClipboard},
        {QStringLiteral("Einfügen"), QKeySequence(Qt::SHIFT | Qt::Key_Insert), &TMyGrid::PasteFromClipboard},
        {QStringLiteral("Leerzeile einfügen"), QKeySequence(Qt::ALT | Qt::Key_Insert), &TMyGrid::InsertEmptyRow},
        {QStringLiteral("Zeile duplizieren"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Insert),
         &TMyGrid::DuplicateRow},
    };
    for (const Item& item : items) {
        QAction* a = m_popup->addAction(item.caption);
        a->setShortcut(item.key);
        a->setShortcutContext(Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this, item.command);
        // Added to the grid too, so the shortcuts work without the menu being open.
        addAction(a);
    }
    // The first action is the delete command, whose caption PreparePopup sets for each selection.
    m_deleteAction = m_popup->actions().front();
}

void TMyGrid::PreparePopup()
{
    if (!m_popup)
        return;
    // The model words the delete caption for the current selection; OnPopup may change the menu
    // further.
    m_deleteAction->setText(TMyGridModel::DeleteCaption(Selection()));
    if (OnPopup)
        OnPopup(this);
}

void TMyGrid::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_popup) {
        QTableView::contextMenuEvent(event);
        return;
    }
    PreparePopup();
    m_popup->popup(event->globalPos());
}

// A column is at least as wide as its heading, also in the bold the
// heading of the current column is drawn in.
int TMyGrid::kopfBreite(const QString& heading) const
{
    QFont fett = horizontalHeader()->font();
    fett.setBold(true);
    const QFontMetrics normal = horizontalHeader()->fontMetrics();
    const QFontMetrics hervorgehoben(fett, horizontalHeader());
    int breite = 0;
    // Multi-line headings are measured line by line, and the widest line counts. An empty heading
    // gives 0 and adds no margins.
    for (const QString& zeile : heading.split(QLatin1Char('\n')))
        breite = std::max({breite, normal.horizontalAdvance(zeile), hervorgehoben.horizontalAdvance(zeile)});
    if (breite == 0)
        return 0;
    return breite + 2 * horizontalHeader()->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader());
}

// The width the texts of a column need on the rows in sight.
int TMyGrid::inhaltBreite(int displayCol) const
{
    const int zeilen = m_model->rowCount();
    if (zeilen == 0 || viewport()->height() <= 0)
        return 0;
    // rowAt returns −1 below the last row, so when the rows end inside the viewport the last row
    // is used.
    const int erste = std::max(rowAt(0), 0);
    const int unten = rowAt(viewport()->height() - 1);
    const int letzte = unten >= 0 ? unten : zeilen - 1;
    int breite = 0;
    for (int r = erste; r <= letzte; ++r)
        if (!isRowHidden(r))
            breite = std::max(breite, sizeHintForIndex(m_model->index(r, displayCol)).width());
    // One extra pixel for the grid line; 0 when no row gives a width.
    return breite > 0 ? breite + (showGrid() ? 1 : 0) : 0;
}

// Widens the columns flagged FitContents to their texts in sight; the
// width the user gave stays the column's own.
void TMyGrid::inhaltEinpassen()
{
    // The flag is reset first so that changes made during this pass can schedule another one.
    // Resizes here only widen, and they are not stored as Width.
    m_einpassenGeplant = false;
    m_applyingLayout = true;
    for (int c = 1; c <= m_model->Cols(); ++c) {
        if (!m_model->Col(m_model->DataColOf(c)).FitContents || isColumnHidden(c - 1))
            continue;
        const int breite = inhaltBreite(c - 1);
        if (breite > columnWidth(c - 1))
            horizontalHeader()->resizeSection(c - 1, breite);
    }
    m_applyingLayout = false;
}

// Once after a batch of changes: an order of many rows changes its cells
// one by one.
void TMyGrid::inhaltEinpassenSpaeter()
{
    if (m_einpassenGeplant)
        return;
    // A timer is scheduled only if some column is flagged FitContents, and at most one is pending
    // at a time.
    for (int c = 1; c <= m_model->Cols(); ++c) {
        if (m_model->Col(c).FitContents) {
            m_einpassenGeplant = true;
            QTimer::singleShot(0, this, [this] { inhaltEinpassen(); });
            return;
        }
    }
}

void TMyGrid::applyLayout()
{
    m_applyingLayout = true;
    horizontalHeader()->setFixedHeight(m_model->HeadingHeight);
    verticalHeader()->setDefaultSectionSize(m_model->DefaultRowHeight);
    for (int c = 1; c <= m_model->Cols(); ++c) {
        const int dataCol = m_model->DataColOf(c);
        const TMyGridColumn& col = m_model->Col(dataCol);
        const int inhalt = col.FitContents ? inhaltBreite(c - 1) : 0;
        // Example: stored width 50, heading needs 72 and content 60, so the column is 72 wide.
        // m_applyingLayout keeps 50 as the stored Width.
        horizontalHeader()->resizeSection(c - 1, std::max({col.Width, kopfBreite(col.Heading), inhalt}));
        setColumnHidden(c - 1, !col.Visible);
    }
    for (int r = 1; r <= m_model->Rows(); ++r) {
        const int h = m_model->RowHeight(m_model->DataRowOf(r));
        if (h != m_model->DefaultRowHeight)
            verticalHeader()->resizeSection(r - 1, h);
    }
    m_applyingLayout = false;
}

// ---------------------------------------------------------------- selection

TGridSelection TMyGrid::Selection() const
{
    TGridSelection sel;
    const QModelIndex cur = currentIndex();
    if (cur.isValid()) {
        sel.CurrentCol = cur.column() + 1;
        sel.CurrentRow = cur.row() + 1;
    }
    const QItemSelectionModel* sm = selectionModel();
    // Whole rows are collected only in row mode, so a block of cells that spans every column is
    // still reported as a block.
    for (int r = 0; m_rowMode && r < m_model->Rows(); ++r)
        if (m_model->Cols() > 0 && sm->isRowSelected(r, QModelIndex()))
            sel.SelectedRows.append(r + 1);
    int count = 0;
    // The block is the bounding rectangle of the other selected cells. Example: cells at column 2,
    // row 3 and column 4, row 5 give left 2, right 4, top 3, bottom 5, all 1-based display
    // positions.
    for (const QModelIndex& i : sm->selectedIndexes()) {
        if (sel.SelectedRows.contains(i.row() + 1))
            continue;
        ++count;
        if (sel.BlockTop == 0) {
            sel.BlockLeft = sel.BlockRight = i.column() + 1;
            sel.BlockTop = sel.BlockBottom = i.row() + 1;
        } else {
            sel.BlockLeft = std::min(sel.BlockLeft, i.column() + 1);
            sel.BlockRight = std::max(sel.BlockRight, i.column() + 1);
            sel.BlockTop = std::min(sel.BlockTop, i.row() + 1);
            sel.BlockBottom = std::max(sel.BlockBottom, i.row() + 1);
        }
    }
    // A single cell is the current cell, not a block.
    if (count < 2)
        sel.BlockLeft = sel.BlockTop = sel.BlockRight = sel.BlockBottom = 0;
    return sel;
}

void TMyGrid::SetSelection(const TGridSelection& sel)
{
    QItemSelectionModel* sm = selectionModel();
    sm->clearSelection();
    // Row mode is set by whether rows are given, so Selection reports them back the same way.
    m_rowMode = !sel.SelectedRows.isEmpty();
    // The current cell is moved without changing the selection; out-of-range rows leave it
    // unchanged.
    if (sel.CurrentRow > 0 && sel.CurrentRow <= m_model->Rows())
        sm->setCurrentIndex(m_model->index(sel.CurrentRow - 1, std::max(0, sel.CurrentCol - 1)),
                            QItemSelectionModel::NoUpdate);
    QItemSelection s;
    for (int r : sel.SelectedRows)
        if (r >= 1 && r <= m_model->Rows() && m_model->Cols() > 0)
            s.select(m_model->index(r - 1, 0), m_model->index(r - 1, m_model->Cols() - 1));
    if (sel.hasBlock())
        s.select(m_model->index(sel.BlockTop - 1, sel.BlockLeft - 1),
                 m_model->index(sel.BlockBottom - 1, sel.BlockRight - 1));
    sm->select(s, QItemSelectionModel::Select);
}

int TMyGrid::CurrentDataCol() const
{
    const QModelIndex cur = currentIndex();
    // 0 when there is no current cell.
    return cur.isValid() ? m_model->DataColOf(cur.column() + 1) : 0;
}

int TMyGrid::CurrentDataRow() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? m_model->DataRowOf(cur.row() + 1) : 0;
}

void TMyGrid::SetCurrentDataCell(int dataCol, int dataRow)
{
    const QModelIndex i = m_model->cellIndex(dataCol, dataRow);
    // A data cell that is not shown leaves the current cell unchanged.
    if (i.isValid())
        selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
}

bool TMyGrid::CellAt(const QPoint& pos, int& displayCol, int& displayRow) const
{
    const QModelIndex i = indexAt(pos);
    // 1-based display position, or 0 and 0 with a false result outside any cell.
    displayCol = i.isValid() ? i.column() + 1 : 0;
    displayRow = i.isValid() ? i.row() + 1 : 0;
    return i.isValid();
}

// ---------------------------------------------------------------- commands

void TMyGrid::DeleteSelection()
{
    const TGridSelection sel = Selection();
    // A hook that returns true has handled the deletion itself.
    if (OnDeleteSelection && OnDeleteSelection(this, sel))
        return;
    selectionModel()->clearSelection();
    m_model->DeleteSelection(sel);
    QCoreApplication::processEvents();
}

void TMyGrid::EditorUebernehmen()
{
    if (state() != EditingState)
        return;
    // Writes the open editor's text into the model and closes the editor; nothing happens outside
    // editing.
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

QString TMyGrid::GetSelectionText() const
{
    return m_model->GetSelectionText(Selection());
}

void TMyGrid::CopyToClipboard()
{
    QString text = GetSelectionText();
    // The hook may change the text before it reaches the clipboard.
    if (OnCopyToClipboard)
        OnCopyToClipboard(this, text);
    QGuiApplication::clipboard()->setText(text);
}

void TMyGrid::PasteFromClipboard()
{
    QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    // The hook may change the text; if it empties it, nothing is pasted.
    if (OnPasteFromClipboard)
        OnPasteFromClipboard(this, text);
    if (text.isEmpty())
        return;
    // The model pastes at the selection, and OnPasted is told which rows it filled.
    const TPastedRows rows = m_model->PasteText(text, Selection());
    if (OnPasted)
        OnPasted(this, rows);
}

void TMyGrid::InsertRowAt(int displayRow)
{
    // Drawing resumes also when the position is refused.
    struct Suspend {
        QWidget* w;
        // The destructor also runs when InsertRowAt throws.
        explicit Suspend(QWidget* widget) : w(widget) { w->setUpdatesEnabled(false); }
        ~Suspend() { w->setUpdatesEnabled(true); }
    } suspend(this);
    m_model->InsertRowAt(displayRow);
}

void TMyGrid::InsertEmptyRow()
{
    const QModelIndex cur = currentIndex();
    // The new row goes at the current row's 1-based position, or at row 1 with no current cell.
    InsertRowAt(cur.isValid() ? cur.row() + 1 : 1);
}

void TMyGrid::DuplicateRow()
{
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return;
    // A set OnDuplicate hook replaces the model's duplication completely.
    if (OnDuplicate) {
        OnDuplicate(this);
        return;
    }
    m_model->DuplicateRow(cur.row() + 1);
}

void TMyGrid::DropCells(QObject* source, const QPoint& pos)
{
    int col = 0, row = 0;
    if (!CellAt(pos, col, row))
        return;
    QList<QStringList> block;
    // From a grid the source's block is dropped, or else its current cell; from an edit field a
    // single cell with its text.
    if (auto* grid = qobject_cast<TMyGrid*>(source)) {
        const TGridSelection sel = grid->Selection();
        const TMyGridModel& m = grid->Model();
        if (sel.hasBlock())
            block = m.BlockTexts(sel.BlockLeft, sel.BlockTop, sel.BlockRight, sel.BlockBottom);
        else if (sel.CurrentRow > 0)
            block = m.BlockTexts(sel.CurrentCol, sel.CurrentRow, sel.CurrentCol, sel.CurrentRow);
    } else {
        QString text;
        if (editFieldText(source, text))
            block << QStringList{text};
    }
    if (block.isEmpty())
        return;
    const QModelIndex before = currentIndex();
    m_model->DropBlock(block, col, row);
    // The current column is kept; the current row is the last one dropped on.
    const int lastRow = std::min(row + int(block.size()) - 1, m_model->Rows());
    const int keepCol = before.isValid() ? before.column() : col - 1;
    selectionModel()->setCurrentIndex(m_model->index(lastRow - 1, keepCol), QItemSelectionModel::NoUpdate);
}

void TMyGrid::ChangeScale(int m, int d)
{
    m_model->ChangeScale(m, d);
    // The model's sizes change with the scale, so the headers are laid out again.
    applyLayout();
}

// ---------------------------------------------------------------- events

void TMyGrid::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyDown) {
        // Ignored first, so the hook must accept the event to stop the grid's own handling.
        event->ignore();
        OnKeyDown(this, event);
        if (event->isAccepted())
            return;
    }
    // Only Shift, Ctrl and Alt count; the keypad modifier, for instance, does not.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    EnsureInsertRow();
    // Return moves on as Tab does, so that it too can add a row at the end.
    if (m_editInsert && mods == Qt::NoModifier && state() != EditingState
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Going through moveCursor lets Return append a row at the end under the same rule as Tab.
        const QModelIndex next = moveCursor(MoveNext, event->modifiers());
        if (next.isValid())
            setCurrentIndex(next);
        event->accept();
        return;
    }
    if ((m_options & opSelectLine) && mods == Qt::ShiftModifier
        && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        // With opSelectLine, Shift+Up and Shift+Down set the selection computed from the current
        // one.
        SetSelection(ShiftArrowSelection(*m_model, Selection(), event->key() == Qt::Key_Up));
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TMyGrid::mousePressEvent(QMouseEvent* event)
{
    EnsureInsertRow();
    // A right click on the selection opens the popup for it: rows chosen
    // as rows stay rows (to copy or delete them), not a block of cells.
    const QModelIndex unter = indexAt(event->position().toPoint());
    if (event->button() != Qt::RightButton || !unter.isValid() || !selectionModel()->isSelected(unter))
        m_rowMode = false;
    QTableView::mousePressEvent(event);
    // Runs after the base class has opened the editor, so its text can be selected.
    if (m_options & opAlwaysSelectCell)
        selectEditorText();
    if (OnMouseDown)
        OnMouseDown(this, event->buttons(), event->modifiers(), event->position().toPoint());
}

void TMyGrid::BeginDragAt(const QPoint& pos)
{
    // Only arms a drag; mouseMoveEvent starts it once the pointer has moved the start distance,
    // and a release disarms it.
    m_dragPending = true;
    m_dragStart = pos;
}

void TMyGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragPending && (event->buttons() & Qt::LeftButton)) {
        if ((event->position().toPoint() - m_dragStart).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragPending = false;
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setText(GetSelectionText());
        drag->setMimeData(mime);
        // The drag carries the selection text as a copy; exec returns when the drag ends.
        drag->exec(Qt::CopyAction);
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void TMyGrid::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragPending = false;
    QTableView::mouseReleaseEvent(event);
}

void TMyGrid::changeEvent(QEvent* event)
{
    // Row heights are measured with the font the grid draws with.
    if (event->type() == QEvent::FontChange)
        m_model->CanvasFont = font();
    QTableView::changeEvent(event);
}

void TMyGrid::focusInEvent(QFocusEvent* event)
{
    EnsureInsertRow();
    // Marks that the next change of the current cell comes from entering the grid.
    m_justEntered = true;
    QTableView::focusInEvent(event);
}

void TMyGrid::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    // Moving into the cell editor does not leave the grid.
    if (OnExit && !isAncestorOf(QApplication::focusWidget()))
        OnExit(this);
}

void TMyGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Invalid indexes are reported as data column or row 0.
    const auto col = [this](const QModelIndex& i) { return i.isValid() ? m_model->DataColOf(i.column() + 1) : 0; };
    const auto row = [this](const QModelIndex& i) { return i.isValid() ? m_model->DataRowOf(i.row() + 1) : 0; };
    if (OnCellChanged)
        OnCellChanged(this, col(previous), row(previous), col(current), row(current));
    // OnRowChanged is called only when the data row differs.
    if (OnRowChanged && row(previous) != row(current))
        OnRowChanged(this, row(previous), row(current));
    if (m_justEntered && (m_options & opAlwaysSelectCell))
        selectEditorText();
    m_justEntered = false;
}

void TMyGrid::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // A block of cells changed (the rows re-read) would put the stored
    // text back into the open cell editor and lose what is being typed:
    // the edited cell is left out. A change of that one cell reaches it.
    const QModelIndex e = currentIndex();
    const bool imBlock = e.isValid() && e.row() >= topLeft.row() && e.row() <= bottomRight.row()
        && e.column() >= topLeft.column() && e.column() <= bottomRight.column();
    if (topLeft == bottomRight || !imBlock || state() != EditingState || !indexWidget(e)) {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // Example: rows 0–9 and columns 0–4 changed, editor at row 3, column 2. The parts are rows
    // 0–2; row 3, columns 0–1; row 3, columns 3–4; and rows 4–9. Empty parts are skipped.
    const auto teil = [&](int oben, int links, int unten, int rechts) {
        if (oben <= unten && links <= rechts)
            QTableView::dataChanged(m_model->index(oben, links), m_model->index(unten, rechts), roles);
    };
    teil(topLeft.row(), topLeft.column(), e.row() - 1, bottomRight.column());
    teil(e.row(), topLeft.column(), e.row(), e.column() - 1);
    teil(e.row(), e.column() + 1, e.row(), bottomRight.column());
    teil(e.row() + 1, topLeft.column(), bottomRight.row(), bottomRight.column());
}

void TMyGrid::selectEditorText()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    // Falls back to any QLineEdit inside the grid, such as the one in a drop-down or button-edit
    // cell editor.
    if (auto* editor = qobject_cast<QLineEdit*>(indexWidget(currentIndex())))
        editor->selectAll();
    else if (auto* e = findChild<QLineEdit*>())
        e->selectAll();
}

bool TMyGrid::AcceptsDrop(QObject* source, const QPoint& pos)
{
    // As with any control, only the grid's own drag-over event accepts.
    if (!(m_options & opDragDrop) || !OnDragOver)
        return false;
    QString text;
    // By default only another grid, or an edit field with text, is accepted; OnDragOver may change
    // the answer.
    bool accept = qobject_cast<TMyGrid*>(source) || editFieldText(source, text);
    OnDragOver(this, source, pos, accept);
    return accept;
}

namespace {

// A drop copies: the source keeps its text (an edit field removes text
// that was moved out of it).
void acceptAsCopy(QDropEvent* event)
{
    if (event->possibleActions() & Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        // Sources that do not offer a copy get the action they proposed.
        event->acceptProposedAction();
    }
}

} // namespace

void TMyGrid::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering is allowed wherever the event may accept; the drag moves
    // decide cell by cell.
    if ((m_options & opDragDrop) && OnDragOver)
        acceptAsCopy(event);
    else
        event->ignore();
}

void TMyGrid::dragMoveEvent(QDragMoveEvent* event)
{
    // Scroll down before the pointer leaves the grid at its bottom edge.
    QTableView::dragMoveEvent(event);
    // The base class's result is overridden by this acceptance decision.
    if (AcceptsDrop(event->source(), event->position().toPoint()))
        acceptAsCopy(event);
    else
        event->ignore();
}

void TMyGrid::dropEvent(QDropEvent* event)
{
    if (!(m_options & opDragDrop)) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    // The cells are dropped first, then OnDragDrop runs for the same position.
    DropCells(event->source(), pos);
    if (OnDragDrop)
        OnDragDrop(this, event->source(), pos);
    acceptAsCopy(event);
}
