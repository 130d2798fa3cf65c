/*
 * Checks the debug trace: when it decides to run from a debugger probe, an IDE probe and the
 * command line, how a logged line is formatted, and what stops it. A fake window records lines
 * into the fixture's list and reaches the trace through the window factory. The environment probes
 * are swapped in the same way. Each test resets the trace first, because the on/off decision is
 * kept until ResetTrace.
 */
#include "Allgemeines/DebugLog.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Records what the trace does to its window. Lines go to the fixture's list, so the text outlives
// the window, which the trace owns through the unique_ptr the factory returns.
struct FakeWindow : TTraceWindow {
    QStringList* lines;
    bool visible = false;
    bool closed = false;
    bool scrollLock = false;
    explicit FakeWindow(QStringList* l) : lines(l) {}
    void Show() override { visible = true; }
    bool IsVisible() const override { return visible; }
    bool WasClosed() const override { return closed; }
    void Close() override { closed = true; visible = false; }
    void AddLine(const QString& line) override { lines->append(line); }
    // Reports a pending scroll lock once and clears it, since std::exchange returns the old value.
    bool TakeScrollLock() override { return std::exchange(scrollLock, false); }
};

class DebugLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTrace();
        // Counts every window the trace asks for and keeps a raw pointer to the newest, so tests
        // can hide it, close it or set its scroll lock.
        SetTraceWindowFactory([this] {
            ++created;
            auto w = std::make_unique<FakeWindow>(&lines);
            window = w.get();
            return w;
        });
    }
    void TearDown() override
    {
        ResetTrace();
        // An empty factory and an empty environment hand the trace back its defaults, so later
        // tests see no fake.
        SetTraceWindowFactory({});
        SetDebugEnvironment({});
    }
    // The three callbacks answer, in order, whether a debugger runs, whether the IDE is present
    // and what the command line is.
    void environment(bool debugger, bool ide, const QString& cmdLine)
    {
        SetDebugEnvironment({[debugger] { return debugger; }, [ide] { return ide; }, [cmdLine] { return cmdLine; }});
    }
    int created = 0;
    FakeWindow* window = nullptr;
    QStringList lines;
};

} // namespace

TEST_F(DebugLog, DecidesOnceFromDebuggerIdeAndSwitches)
{
    struct Case { bool debugger; bool ide; const char* cmdLine; bool on; };
    // The trace runs only with a debugger and either the IDE or /DEBUG. /NODEBUG wins even after
    // /DEBUG, and switches match by case, so /debug is ignored. Without a debugger the state reads
    // Undecided.
    const Case cases[] = {
        {false, true, "quorva /DEBUG", false},
        {true, false, "quorva", false},
        {true, false, "quorva /DEBUG", true},
        {true, true, "quorva", true},
        {true, false, "quorva /DEBUG /NODEBUG", false},
        {true, true, "quorva /NODEBUG", false},
        {true, false, "quorva /debug", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmdLine);
        ResetTrace();
        created = 0;
        lines.clear();
        environment(c.debugger, c.ide, c.cmdLine);
        Log(QStringLiteral("OPTIMIERE"));
        EXPECT_EQ(created, c.on ? 1 : 0);
        // One line per Log call, with each value followed by a tab.
        EXPECT_EQ(lines, c.on ? QStringList{"OPTIMIERE\t"} : QStringList{});
        EXPECT_EQ(GetTraceState(), c.debugger ? (c.on ? TTraceState::On : TTraceState::Off) : TTraceState::Undecided);
    }
    // Once off, the window is not made later.
    ResetTrace();
    created = 0;
    environment(true, false, "quorva");
    Log(1);
    environment(true, false, "quorva /DEBUG");
    Log(2);
    EXPECT_EQ(created, 0);
}

TEST_F(DebugLog, LineFormatsValues)
{
    // Doubles show at most three decimals, with a comma and no trailing zeros; booleans show as
    // words and a null variant as [NULL]. So 1.23456 gives 1,235.
    EXPECT_EQ(LogLineText({1.23456, true, QVariant()}), QStringLiteral("1,235\ttrue\t[NULL]\t"));
    struct Case { QVariant value; const char* text; };
    const Case cases[] = {
        {1.0625, "1,062"},    // halves go to even
        {1.1875, "1,188"},
        {-2.5, "-2,5"},
        {float(0.5f), "0,5"},
        {42, "42"},
        {false, "false"},
        {QStringLiteral("BEGINDRAG"), "BEGINDRAG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LogLineText({c.value}), QString(c.text) + "\t");
    }
}

TEST_F(DebugLog, ScrollLockAndClosingEndTheTrace)
{
    environment(true, false, "quorva /DEBUG");
    Log(1, 2);
    ASSERT_NE(window, nullptr);
    window->visible = false;   // hidden, not closed: shown again
    Log(3);
    EXPECT_TRUE(window->visible);
    window->scrollLock = true;
    // The scroll lock is taken during this call. Its line is still written, then the window is
    // closed and the trace turns Off, so 7 is dropped.
    Log(4, 5, 6);
    EXPECT_TRUE(window->closed);
    EXPECT_EQ(GetTraceState(), TTraceState::Off);
    Log(7);
    EXPECT_EQ(lines, (QStringList{"1\t2\t", "3\t", "4\t5\t6\t"}));

    // The environment still says /DEBUG, so Log(8) makes a fresh window and the factory repoints
    // window at it.
    ResetTrace();
    lines.clear();
    Log(8);
    window->Close();   // closed by the user
    Log(9);
    EXPECT_EQ(lines, QStringList{"8\t"});
    EXPECT_EQ(GetTraceState(), TTraceState::Off);
}

TEST_F(DebugLog, AsksForTheDebuggerOnce)
{
    struct Case { bool debugger; const char* cmdLine; QStringList lines; };
    const Case cases[] = {
        {false, "quorva /DEBUG", {}},
        {true, "quorva /DEBUG", {"1\t", "2\t", "3\t"}},
        {true, "quorva", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmdLine);
        ResetTrace();
        lines.clear();
        int asked = 0;
        const bool debugger = c.debugger;
        const QString cmdLine = QString::fromLatin1(c.cmdLine);
        // asked counts calls to the debugger probe. The IDE probe says no, so only the command
        // line can turn the trace on.
        SetDebugEnvironment({[&asked, debugger] { ++asked; return debugger; }, [] { return false; },
                             [cmdLine] { return cmdLine; }});
        Log(1);
        Log(2);
        Log(3);
        // The answer is kept across the three calls, also when it was no.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(lines, c.lines);
        // A reset asks again.
        ResetTrace();
        Log(4);
        EXPECT_EQ(asked, 2);
        SetDebugEnvironment({});
    }
}
