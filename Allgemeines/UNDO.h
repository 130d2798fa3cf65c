#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include <QAction>

// Undo/redo history of whole-document snapshots. The owner supplies the
// callbacks that read and restore the document's state; a snapshot is
// stored only when the state differs from the one stored last.
class TUndo {
public:
    using GetStateFn = std::function<void(TUndo& sender, QStringList& state)>;
    using SetStateFn = std::function<void(TUndo& sender, QStringList& state, const QString& view)>;
    using GetViewFn = std::function<void(TUndo& sender, QString& view)>;

    TUndo();

    void Clear();
    void Snapshot();
    void ForceSnapshot();
    void Undo();
    void Redo();
    void UpdateActions();

    void setUndoAction(QAction* action) { m_undoAction = action; UpdateActions(); }
    void setRedoAction(QAction* action) { m_redoAction = action; UpdateActions(); }

    GetStateFn OnGetState;
    SetStateFn OnSetState;
    GetViewFn OnGetView;

    bool canUndo() const { return m_currentIndex > 0; }
    bool canRedo() const { return m_currentIndex >= 0 && m_currentIndex < m_lastIndex; }
    int currentIndex() const { return m_currentIndex; }
    int lastIndex() const { return m_lastIndex; }
    bool enabled() const { return m_enabled; }
    bool busy() const { return m_busy; }

    // The history as it stands, to be put back after a failed command. The
    // snapshots are shared, not copied.
    struct State {
        QStringList LastState;
        std::vector<QStringList> History;
        int LastIndex = -1;
        int CurrentIndex = -1;
        bool Enabled = false;
    };
    State SavedState() const;
    void RestoreState(const State& state);

private:
    void store(QStringList& state);
    void restore();

    QStringList m_lastState;
    std::vector<QStringList> m_history;
    int m_lastIndex = -1;
    bool m_enabled = false;
    int m_currentIndex = -1;
    bool m_busy = false;
    QPointer<QAction> m_undoAction;
    QPointer<QAction> m_redoAction;
};
