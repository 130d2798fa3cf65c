/*
 * Keeps a list of document snapshots and an index that moves through it; each stored snapshot is
 * the document's string list with a trailing "VIEW=" line for the view. Snapshot and ForceSnapshot
 * read the state through OnGetState and store it at the next index, which also becomes the last
 * one. Undo and Redo step the index and hand the stored state, without its view line, to
 * OnSetState. A busy flag is set by Snapshot, Undo and Redo while they run, and makes every other
 * call that checks it return at once. UpdateActions mirrors canUndo and canRedo onto the attached
 * actions.
 */
#include "Allgemeines/UNDO.h"

#include "platform/Interaction.h"

#include <QAction>

namespace {

const QString kViewPrefix = QStringLiteral("VIEW=");

bool differs(const QStringList& a, const QStringList& b)
{
    return a != b;
}

// Sets and clears the busy flag around a block, also when a callback throws.
class UndoBusyGuard {
public:
    explicit UndoBusyGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~UndoBusyGuard() { m_flag = false; }
    UndoBusyGuard(const UndoBusyGuard&) = delete;
    UndoBusyGuard& operator=(const UndoBusyGuard&) = delete;
private:
    bool& m_flag;
};

} // namespace

TUndo::TUndo()
{
    // Clear also sets m_enabled, which the header starts as false, so a fresh TUndo accepts
    // snapshots.
    Clear();
}

void TUndo::Clear()
{
    if (m_busy)
        return;
    m_lastState.clear();
    m_history.clear();
    m_currentIndex = -1;
    m_lastIndex = -1;
    UpdateActions();
    m_enabled = true;
}

TUndo::State TUndo::SavedState() const
{
    return {m_lastState, m_history, m_lastIndex, m_currentIndex, m_enabled};
}

void TUndo::RestoreState(const State& state)
{
    if (m_busy)
        return;
    m_lastState = state.LastState;
    m_history = state.History;
    m_lastIndex = state.LastIndex;
    m_currentIndex = state.CurrentIndex;
    m_enabled = state.Enabled;
    UpdateActions();
}

void TUndo::Snapshot()
{
    if (m_busy || !m_enabled || !OnGetState)
        return;
    {
        UndoBusyGuard guard(m_busy);
        QStringList state;
        OnGetState(*this, state);
        // The comparison is made without the view line, because store removes that line from the
        // list again.
        if (differs(state, m_lastState)) {
            ++m_currentIndex;
            store(state);
            m_lastState = state;
        }
    }
    UpdateActions();
}

void TUndo::ForceSnapshot()
{
    if (m_busy || !m_enabled || !OnGetState)
        return;
    QStringList state;
    OnGetState(*this, state);
    // Stores even an unchanged state, so two equal entries may follow each other.
    ++m_currentIndex;
    store(state);
    m_lastState = state;
    UpdateActions();
}

void TUndo::Undo()
{
    if (m_busy)
        return;
    {
        UndoBusyGuard guard(m_busy);
        // At the first snapshot there is nothing older: stay on it rather
        // than leaving the index at -1, which would cut the history.
        if (m_currentIndex > 0) {
            --m_currentIndex;
            restore();
        }
    }
    UpdateActions();
}

void TUndo::Redo()
{
    if (m_busy)
        return;
    {
        UndoBusyGuard guard(m_busy);
        if (m_currentIndex >= 0 && m_currentIndex < m_lastIndex) {
            ++m_currentIndex;
            restore();
        }
    }
    UpdateActions();
}

void TUndo::UpdateActions()
{
    if (m_undoAction)
        m_undoAction->setEnabled(canUndo());
    if (m_redoAction)
        m_redoAction->setEnabled(canRedo());
}

void TUndo::store(QStringList& state)
{
    // The new entry becomes the last. After undoing from 5 to 3, a snapshot lands at 4 and makes 4
    // the end; the old entry 5 stays in the vector but Redo can no longer reach it.
    m_lastIndex = m_currentIndex;
    QString view;
    if (OnGetView)
        OnGetView(*this, view);
    state.append(kViewPrefix + view);
    if (m_currentIndex >= int(m_history.size()))
        m_history.resize(m_currentIndex + 1);
    m_history[m_currentIndex] = state;
    // The caller's list loses the view line again, so m_lastState holds only the document's state.
    state.removeLast();
}

void TUndo::restore()
{
    if (!m_enabled || m_currentIndex < 0)
        return;
    // Works on a copy so that the stored entry keeps its view line.
    QStringList copy = m_history[m_currentIndex];
    const QString last = copy.isEmpty() ? QString() : copy.last();
    if (!last.startsWith(kViewPrefix)) {
        platform::ShowMessage(QStringLiteral("Fehler beim Lesen von VIEW"));
        platform::ShowMessage(kViewPrefix + last);
        return;
    }
    copy.removeLast();
    // The restored state is now the document's: the next snapshot compares
    // with it, so it neither stores a duplicate nor drops redo entries
    // without a real change.
    m_lastState = copy;
    if (OnSetState)
        OnSetState(*this, copy, last.mid(kViewPrefix.size()));
}
