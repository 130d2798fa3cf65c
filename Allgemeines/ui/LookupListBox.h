#pragma once

#include <QListWidget>
#include <QStringList>

#include <functional>

// The one drop-down list of stored values that opens under an editor (a
// grid cell, a button edit or a line edit) while the user types.

// Fills the items for the editor's current text.
using TLookupFill = std::function<void(QObject* editor, QStringList& items, const QString& text)>;

class TMyListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TMyListBox(QWidget* parent = nullptr);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

TMyListBox* LookupList();
QWidget* LookupEditor();
bool LookupListVisible();

// For an editor's key-down handler; acts only while the list is visible.
// Up and Down set Key to 0 when they moved the highlight.
void LookupListKeyDown(QWidget* Sender, int& Key, Qt::KeyboardModifiers Shift);
// For an editor's key-up handler: typing (re)fills the list once the
// keys already waiting have been handled.
void LookupListKeyUp(QWidget* Sender, int& Key, Qt::KeyboardModifiers Shift, const TLookupFill& Fill);
// Hides the list unless it has the focus.
void HideLookupList();
void ShowLookupList(QWidget* Editor, const TLookupFill& Fill, bool Always, int Width = 0);
void AcceptLookupValue(QWidget* Editor);
void PreviewLookupValue(QWidget* Editor);

// Connects an editor's key, exit and (for grids) cell-change handling to
// the list.
void InstallLookupList(QWidget* Editor, const TLookupFill& Fill);
