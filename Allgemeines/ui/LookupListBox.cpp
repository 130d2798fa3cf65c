/*
 * Keeps one shared drop-down list that shows stored values under whichever editor the user is
 * typing in. InstallLookupList attaches a LookupFilter to an editor; the filter passes key
 * presses, key releases, focus loss and grid cell changes to LookupListKeyDown, LookupListKeyUp
 * and HideLookupList. A key release that counts as typing schedules one deferred ShowLookupList.
 * That call reads the editor's text and position, asks the fill callback for items, and places the
 * list in the editor's window. Enter or a mouse release writes the highlighted item into the
 * editor, and Up or Down previews it. Three function-local statics hold the shared state: the
 * list, the editor it was last shown for, and the pending fill.
 */
#include "Allgemeines/ui/LookupListBox.h"

#include "Allgemeines/ZDataset.h"
#include "Allgemeines/ui/ButtonEdit.h"
#include "Allgemeines/ui/MyGrid.h"
#include "platform/GlobalState.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace {

// Upper limit in pixels for the list's height; lists with more items are cut to this height.
constexpr int MaxHoehe = 240;

// Created on first use; the QPointer turns null if the list widget is deleted, and LookupList then
// creates a new one.
QPointer<TMyListBox>& listPtr()
{
    static QPointer<TMyListBox> list;
    // The list is a window of its own, without a parent.
    static const bool registered = platform::registerGlobalState(QStringLiteral("LookupListBox"), [] { delete list.data(); });
    Q_UNUSED(registered);
    return list;
}

// Editor the list was last shown for. The QPointer turns null when that editor is destroyed, so
// LookupEditor returns null instead of a dangling pointer.
QPointer<QWidget>& editorPtr()
{
    static QPointer<QWidget> editor;
    static const bool registered = platform::registerGlobalState(QStringLiteral("LookupListBoxEditor"), [] { editor = nullptr; });
    Q_UNUSED(registered);
    return editor;
}

// The line edit that holds the text of an editor: a grid's open cell
// editor, a combo box's edit, or the editor itself.
QLineEdit* textFeld(QWidget* editor)
{
    // A grid's open cell editor is a visible QLineEdit in its viewport; when none is visible, no
    // cell is being edited and the result is null.
    if (auto* grid = qobject_cast<QAbstractItemView*>(editor)) {
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
            if (!e->isHidden())
                return e;
        return nullptr;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->lineEdit();
    // Fallback for composite editors: their first QLineEdit child, which may be null.
    return editor->findChild<QLineEdit*>();
}

struct EditorInfo {
    QString text;
    QPoint point;   // global, where the list's top-left goes
    int height = 0;
    int width = 0;
};

// For a grid, the list goes one pixel below the current cell, and the text comes from the open
// cell editor or else from the model's edit role. For other editors, the list overlaps the field's
// bottom by three pixels.
EditorInfo editorInfo(QWidget* editor)
{
    EditorInfo info;
    if (auto* grid = qobject_cast<QAbstractItemView*>(editor)) {
        const QModelIndex index = grid->currentIndex();
        const QRect r = grid->visualRect(index);
        const QLineEdit* offen = textFeld(editor);
        info.text = offen ? offen->text() : index.data(Qt::EditRole).toString();
        info.point = grid->viewport()->mapToGlobal(r.bottomLeft() + QPoint(0, 1));
        info.height = r.height();
        info.width = r.width() + 2;
    } else {
        QWidget* feld = editor;
        // Button edits and line edits are measured as they are; any other editor, such as a combo
        // box, is measured by its inner line edit if it has one.
        if (!qobject_cast<TButtonEdit*>(editor) && !qobject_cast<QLineEdit*>(editor))
            if (QLineEdit* child = textFeld(editor))
                feld = child;
        const QLineEdit* line = qobject_cast<QLineEdit*>(feld);
        info.text = line ? line->text() : QString();
        info.point = feld->mapToGlobal(QPoint(0, feld->height() - 3));
        info.height = feld->height();
        info.width = feld->width();
    }
    // Width 0 stays 0 so ShowLookupList can recognise an editor it cannot measure. Example: a grid
    // cell 100 wide gives 102, then 122.
    if (info.width > 0)
        info.width += 20;
    return info;
}

void setEditorText(QWidget* editor, const QString& text)
{
    if (auto* grid = qobject_cast<QAbstractItemView*>(editor)) {
        QLineEdit* offen = textFeld(editor);
        // With no cell editor open, the text goes into the model first and an editor is opened; if
        // none opens, the model already holds the text.
        if (!offen) {
            grid->model()->setData(grid->currentIndex(), text, Qt::EditRole);
            grid->edit(grid->currentIndex());
            offen = textFeld(editor);
        }
        if (offen) {
            offen->setText(text);
            offen->setCursorPosition(int(text.size()));
        }
        return;
    }
    if (QLineEdit* line = textFeld(editor)) {
        editor->setFocus();
        line->setText(text);
        line->setCursorPosition(int(text.size()));
    }
}

// Backspace, Delete, and every key of a printable Latin-1 character
// (letters, umlauts, digits, also on the keypad, punctuation); Alt+Down
// while the list is hidden.
bool istTippen(int key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
        return true;
    // Alt+Down counts only while the list is hidden; while it is visible, Down moves the highlight
    // in LookupListKeyDown.
    if (key == Qt::Key_Down && (shift & Qt::AltModifier) && !LookupListVisible())
        return true;
    // Qt's key codes from Space to ydiaeresis equal their Latin-1 character codes, so this range
    // covers those printable characters.
    return key >= Qt::Key_Space && key <= Qt::Key_ydiaeresis;
}

// Pending fill: the list is filled once after the keys already queued.
struct Nachfuellen {
    // Each key release overwrites the editor and the fill, so the single deferred fill uses those
    // of the latest key.
    QPointer<QWidget> editor;
    TLookupFill fill;
    // True while a zero-delay timer is pending; further keys then only update the editor and the
    // fill.
    bool geplant = false;
};

Nachfuellen& nachfuellen()
{
    static Nachfuellen n;
    static const bool registered = platform::registerGlobalState(QStringLiteral("LookupListBoxNachfuellen"), [] { n = Nachfuellen(); });
    Q_UNUSED(registered);
    return n;
}

// Parented to the editor, so it is deleted together with it. Only Escape, or a key that moved the
// highlight, is consumed while the list is open.
class LookupFilter : public QObject {
public:
    LookupFilter(QWidget* editor, TLookupFill fill)
        : QObject(editor), m_editor(editor), m_fill(std::move(fill))
    {
    }

    void beobachten(QObject* o)
    {
        o->installEventFilter(this);
        // The viewport is watched so that cell editors created in it get the filter too. Any
        // change of the grid's current cell closes the list.
        if (auto* grid = qobject_cast<QAbstractItemView*>(o)) {
            grid->viewport()->installEventFilter(this);
            if (grid->selectionModel())
                QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                                 [] { HideLookupList(); });
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded: {
            // A grid's cell editor appears inside its viewport.
            auto* child = static_cast<QChildEvent*>(event)->child();
            // Only children of other watched objects, such as a grid's viewport, get the filter;
            // the editor's own children do not.
            if (child->isWidgetType() && watched != m_editor)
                child->installEventFilter(this);
            break;
        }
        case QEvent::KeyPress: {
            auto* e = static_cast<QKeyEvent*>(event);
            int key = e->key();
            // Visibility is read before LookupListKeyDown, because Enter and Escape hide the list.
            // A key is swallowed only if the list was open: Key 0 means Up or Down moved the
            // highlight, so the editor or grid does not move as well.
            const bool warSichtbar = LookupListVisible();
            LookupListKeyDown(m_editor, key, e->modifiers());
            if (warSichtbar && (key == 0 || e->key() == Qt::Key_Escape))
                return true;
            break;
        }
        case QEvent::KeyRelease: {
            auto* e = static_cast<QKeyEvent*>(event);
            // Auto-repeat releases are skipped, so holding a key down refills the list only on the
            // final release.
            if (e->isAutoRepeat())
                break;
            int key = e->key();
            LookupListKeyUp(m_editor, key, e->modifiers(), m_fill);
            break;
        }
        case QEvent::FocusOut:
            // Focus moving into the list itself keeps it open.
            if (LookupList() && LookupList()->hasFocus())
                break;
            HideLookupList();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* m_editor;
    TLookupFill m_fill;
};

} // namespace

TMyListBox::TMyListBox(QWidget* parent)
    : QListWidget(parent)
{
    // Mouse tracking makes hovering move the highlight. NoFocus keeps the focus in the editor when
    // the list is clicked. The tooltip background marks the list as a popup.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette p = palette();
    p.setColor(QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
    setPalette(p);
    hide();
}

void TMyListBox::mouseMoveEvent(QMouseEvent* event)
{
    if (QListWidgetItem* item = itemAt(event->position().toPoint()))
        setCurrentItem(item);
    QListWidget::mouseMoveEvent(event);
}

void TMyListBox::mouseReleaseEvent(QMouseEvent* event)
{
    // A release over an item accepts it into the recorded editor; a release over empty space is
    // handled as usual.
    if (QListWidgetItem* item = itemAt(event->position().toPoint())) {
        setCurrentItem(item);
        if (QWidget* editor = LookupEditor())
            AcceptLookupValue(editor);
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}

TMyListBox* LookupList()
{
    // Created without a parent; ShowLookupList later reparents it to the editor's window.
    if (!listPtr())
        listPtr() = new TMyListBox;
    return listPtr();
}

QWidget* LookupEditor()
{
    return editorPtr();
}

bool LookupListVisible()
{
    return listPtr() && listPtr()->isVisible();
}

void HideLookupList()
{
    if (listPtr() && !listPtr()->hasFocus())
        listPtr()->hide();
}

// Example of the placement: the editor's bottom is at y 500 in a form 600 high, the editor is 20
// high and the list 240 high. Since 740 > 600, the list goes above the editor at 500 − 20 − 240 =
// 240.
void ShowLookupList(QWidget* Editor, const TLookupFill& Fill, bool Always, int Width)
{
    if (!Editor)
        return;
    EditorInfo info = editorInfo(Editor);
    // Nothing is shown when the editor cannot be measured and no width is given.
    if (info.width == 0 && Width <= 0)
        return;
    if (Width > 0)
        info.width = Width;
    TMyListBox* list = LookupList();
    // Empty text hides the list unless Always asks for the full list.
    if (info.text.isEmpty() && !Always) {
        list->hide();
        return;
    }
    list->clear();
    QWidget* form = Editor->window();
    // The list lives in the editor's window so that its coordinates are form coordinates; after
    // setParent it is hidden until shown again.
    if (list->parentWidget() != form) {
        list->setParent(form);
        list->hide();
    }
    // The editor is recorded before the fill runs, so that accepting and previewing write into
    // this editor.
    editorPtr() = Editor;
    const QPoint pos = form->mapFromGlobal(info.point);
    QStringList items;
    try {
        if (Fill)
            Fill(Editor, items, info.text);
    } catch (const EDatabaseError&) {
        // A failed lookup shows no list; the editor keeps its text.
        items.clear();
    }
    if (items.isEmpty()) {
        list->hide();
        return;
    }
    list->addItems(items);
    // Row height comes from the first row's size hint, with the font height as fallback. Example:
    // 5 items at 16 pixels give 84; 20 items give 324, capped at 240.
    const int zeile = list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height();
    const int hoehe = std::min(int(items.size()) * zeile + 4, MaxHoehe);
    int top = pos.y();
    // If the list does not fit below the editor, it goes above it. If it does not fit there
    // either, it stays below and is clipped by the form.
    if (top + hoehe > form->height()) {
        top = pos.y() - info.height - hoehe;
        if (top < 0)
            top = pos.y();
    }
    list->setGeometry(pos.x(), top, info.width, hoehe);
    list->raise();
    list->show();
}

void LookupListKeyDown(QWidget*, int& Key, Qt::KeyboardModifiers)
{
    if (!LookupListVisible())
        return;
    TMyListBox* list = LookupList();
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (QWidget* editor = LookupEditor())
            AcceptLookupValue(editor);
        break;
    case Qt::Key_Escape:
        list->hide();
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // With no current row (−1), Down selects row 0; clamping keeps Up at the top row and Down
        // at the last row.
        const int row = list->currentRow() + (Key == Qt::Key_Down ? 1 : -1);
        list->setCurrentRow(std::clamp(row, 0, list->count() - 1));
        if (QWidget* editor = LookupEditor())
            PreviewLookupValue(editor);
        Key = 0;
        break;
    }
    default:
        break;
    }
}

void LookupListKeyUp(QWidget* Sender, int& Key, Qt::KeyboardModifiers Shift, const TLookupFill& Fill)
{
    // Ctrl shortcuts do not refill the list; Ctrl together with Alt still counts as typing.
    if ((Shift & Qt::ControlModifier) && !(Shift & Qt::AltModifier))
        return;
    if (!istTippen(Key, Shift))
        return;
    Nachfuellen& n = nachfuellen();
    n.editor = Sender;
    n.fill = Fill;
    if (n.geplant)
        return;
    n.geplant = true;
    // A zero-delay timer runs after the events already queued, so several quickly typed keys
    // produce one fill with the final text.
    QTimer::singleShot(0, qApp, [] {
        Nachfuellen& p = nachfuellen();
        p.geplant = false;
        if (p.editor)
            ShowLookupList(p.editor, p.fill, false);
    });
}

void AcceptLookupValue(QWidget* Editor)
{
    if (!LookupListVisible())
        return;
    TMyListBox* list = LookupList();
    // The text is read before hiding. An empty or missing current item only closes the list and
    // leaves the editor unchanged.
    const QString text = list->currentItem() ? list->currentItem()->text() : QString();
    if (QWidget* editor = LookupEditor())
        editor->setFocus();
    list->hide();
    if (!text.isEmpty())
        setEditorText(Editor, text);
}

void PreviewLookupValue(QWidget* Editor)
{
    // Writes the highlighted item without closing the list, so that arrowing through the items
    // shows each one in the editor.
    TMyListBox* list = LookupList();
    if (list->currentItem() && !list->currentItem()->text().isEmpty())
        setEditorText(Editor, list->currentItem()->text());
}

void InstallLookupList(QWidget* Editor, const TLookupFill& Fill)
{
    // The filter's parent is the editor, so it lives exactly as long as the editor.
    auto* filter = new LookupFilter(Editor, Fill);
    filter->beobachten(Editor);
}
