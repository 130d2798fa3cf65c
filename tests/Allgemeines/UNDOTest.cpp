/*
 * Tests TUndo, a snapshot history that pulls state through OnGetState, restores it through
 * OnSetState and, when set, records a view through OnGetView. It also enables or disables the
 * attached undo and redo actions. Dokument wires these callbacks to a list of lines. UndoTest
 * installs a scripted interaction service for each test and restores the previous service
 * afterwards. The tests check that unchanged states are not stored, that a snapshot taken after an
 * undo drops the redo tail, and how the indexes behave at the ends, after Clear and on reentry.
 */
#include "Allgemeines/UNDO.h"

#include "platform/Interaction.h"

#include <QAction>

#include <gtest/gtest.h>

namespace {

// A document of a few text lines, wired to a TUndo as its owner would.
struct Dokument {
    QStringList lines;
    QString view;
    // The view passed to the last restore, so tests can see what OnSetState received.
    QString restoredView;
    // Counts OnSetState calls, which shows whether an Undo actually restored anything.
    int restores = 0;
    TUndo undo;
    QAction undoAction;
    QAction redoAction;

    explicit Dokument(bool withView = false)
    {
        undo.OnGetState = [this](TUndo&, QStringList& state) { state = lines; };
        undo.OnSetState = [this](TUndo&, QStringList& state, const QString& v) {
            lines = state;
            restoredView = v;
            ++restores;
        };
        // Only a document built with withView records a view; otherwise restores pass an empty
        // view, as ViewLine checks.
        if (withView)
            undo.OnGetView = [this](TUndo&, QString& v) { v = view; };
        // Attached actions let the tests read whether undo and redo are currently available.
        undo.setUndoAction(&undoAction);
        undo.setRedoAction(&redoAction);
    }
    void set(const QString& text) { lines = text.split(QLatin1Char('\n')); }
    QString text() const { return lines.join(QLatin1Char('\n')); }
    // One snapshot after each of the given states.
    void staende(std::initializer_list<const char*> texte)
    {
        for (const char* t : texte) {
            set(QString::fromLatin1(t));
            undo.Snapshot();
        }
    }
};

class UndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto scripted = std::make_unique<platform::ScriptedInteraction>();
        m_script = scripted.get();
        // The previous service is kept so TearDown can put it back and other tests see it
        // unchanged.
        m_previous = platform::setInteraction(std::move(scripted));
    }
    void TearDown() override { platform::setInteraction(std::move(m_previous)); }
    platform::ScriptedInteraction* m_script = nullptr;
    std::unique_ptr<platform::Interaction> m_previous;
};

TEST_F(UndoTest, StoresOnlyChangedStates)
{
    Dokument d;
    d.set(QStringLiteral("a\nb"));
    d.undo.Snapshot();
    // The second snapshot of an identical state stores nothing, so lastIndex stays 0.
    d.undo.Snapshot();
    EXPECT_EQ(d.undo.lastIndex(), 0);
    // same line count, one character changed
    d.set(QStringLiteral("a\nc"));
    // The comparison looks at content, not just the line count: one changed character is enough to
    // store a state.
    d.undo.Snapshot();
    EXPECT_EQ(d.undo.lastIndex(), 1);
    EXPECT_EQ(d.undo.currentIndex(), 1);
    EXPECT_TRUE(d.undoAction.isEnabled());
    EXPECT_FALSE(d.redoAction.isEnabled());
}

TEST_F(UndoTest, UndoRedoAcrossEdits)
{
    Dokument d;
    d.staende({"s0", "s1", "s2"});
    d.undo.Undo();
    d.undo.Undo();
    EXPECT_EQ(d.text(), QStringLiteral("s0"));
    EXPECT_FALSE(d.undoAction.isEnabled());
    EXPECT_TRUE(d.redoAction.isEnabled());
    d.undo.Redo();
    EXPECT_EQ(d.text(), QStringLiteral("s1"));
    EXPECT_TRUE(d.undoAction.isEnabled());

    d.set(QStringLiteral("s1 changed"));
    d.undo.Snapshot();
    // The snapshot at index 1 replaces s2 with the new state, so lastIndex becomes 2 and redo is
    // disabled.
    EXPECT_EQ(d.undo.currentIndex(), 2);
    EXPECT_EQ(d.undo.lastIndex(), 2);
    EXPECT_FALSE(d.redoAction.isEnabled());
    d.undo.Undo();
    EXPECT_EQ(d.text(), QStringLiteral("s1"));
    d.undo.Redo();
    EXPECT_EQ(d.text(), QStringLiteral("s1 changed"));
}

TEST_F(UndoTest, RestoredStateIsTheLastStoredOne)
{
    Dokument d;
    d.staende({"s0", "s1", "s2"});
    d.undo.Undo();
    // A timer snapshot right after the undo sees no change: redo survives
    // and no duplicate of s1 is stored.
    d.undo.Snapshot();
    EXPECT_EQ(d.undo.currentIndex(), 1);
    EXPECT_EQ(d.undo.lastIndex(), 2);
    d.undo.Redo();
    EXPECT_EQ(d.text(), QStringLiteral("s2"));
    d.undo.Snapshot();
    EXPECT_EQ(d.undo.currentIndex(), 2);
    EXPECT_EQ(d.undo.lastIndex(), 2);
}

TEST_F(UndoTest, UndoAtFirstSnapshotKeepsHistory)
{
    Dokument d;
    d.set(QStringLiteral("s0"));
    d.undo.ForceSnapshot();
    d.set(QStringLiteral("s1"));
    d.undo.Snapshot();
    // Undos past index 0 do nothing, so only the first one restores s0 and restores ends at 1.
    d.undo.Undo();
    d.undo.Undo();
    d.undo.Undo();
    EXPECT_EQ(d.undo.currentIndex(), 0);
    EXPECT_EQ(d.text(), QStringLiteral("s0"));
    EXPECT_EQ(d.restores, 1);
    // An unchanged snapshot at index 0 keeps s1 available for redo.
    d.undo.Snapshot();
    d.undo.Redo();
    EXPECT_EQ(d.text(), QStringLiteral("s1"));
}

TEST_F(UndoTest, ViewLine)
{
    Dokument plain;
    plain.set(QStringLiteral("x"));
    plain.undo.Snapshot();
    plain.set(QStringLiteral("y"));
    plain.undo.Snapshot();
    // A sentinel view, so the test can see that the restore overwrote it with an empty view.
    plain.restoredView = QStringLiteral("not called");
    plain.undo.Undo();
    EXPECT_EQ(plain.restoredView, QString());
    EXPECT_EQ(plain.lines, QStringList{QStringLiteral("x")});

    Dokument withView(true);
    withView.view = QStringLiteral("Seite 2");
    withView.set(QStringLiteral("x"));
    withView.undo.Snapshot();
    withView.view = QStringLiteral("Seite 3");
    withView.set(QStringLiteral("y"));
    withView.undo.Snapshot();
    withView.undo.Undo();
    // The restore hands back the view recorded with state "x", not the current one.
    EXPECT_EQ(withView.restoredView, QStringLiteral("Seite 2"));
}

TEST_F(UndoTest, ForceSnapshotStoresUnchangedState)
{
    Dokument d;
    d.set(QStringLiteral("s0"));
    d.undo.Snapshot();
    // ForceSnapshot stores the state even though it equals the last one.
    d.undo.ForceSnapshot();
    EXPECT_EQ(d.undo.lastIndex(), 1);
    // Clear empties the history to index -1 and disables undo.
    d.undo.Clear();
    EXPECT_EQ(d.undo.currentIndex(), -1);
    EXPECT_EQ(d.undo.lastIndex(), -1);
    EXPECT_FALSE(d.undoAction.isEnabled());
    d.undo.Snapshot();
    EXPECT_EQ(d.undo.lastIndex(), 0);
}

TEST_F(UndoTest, ReentryWhileBusyIsIgnored)
{
    Dokument d;
    int inner = 0;
    // The callback tries to Clear and Snapshot while TUndo is still busy with the outer Snapshot.
    d.undo.OnGetState = [&](TUndo& u, QStringList& state) {
        ++inner;
        u.Clear();
        u.Snapshot();
        state = d.lines;
    };
    d.set(QStringLiteral("a"));
    d.undo.Snapshot();
    // The nested calls were ignored: the callback ran once and exactly one state was stored.
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(d.undo.lastIndex(), 0);
    EXPECT_EQ(d.undo.currentIndex(), 0);
}

TEST_F(UndoTest, WithoutGetStateNothingIsStored)
{
    TUndo undo;
    // Without OnGetState there is nothing to copy, so neither kind of snapshot stores a state.
    undo.Snapshot();
    undo.ForceSnapshot();
    EXPECT_EQ(undo.lastIndex(), -1);
}

} // namespace
