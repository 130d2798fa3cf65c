#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

// Trace lines for developers. The calls stay in the product code and do
// nothing unless the program runs under a debugger; the window itself
// (TLogForm) lives in the widgets library and is plugged in through
// SetTraceWindowFactory.

// The window as the trace routines see it.
class TTraceWindow {
public:
    virtual ~TTraceWindow() = default;
    virtual void Show() = 0;
    virtual bool IsVisible() const = 0;
    // True once the user closed the window.
    virtual bool WasClosed() const = 0;
    virtual void Close() = 0;
    virtual void AddLine(const QString& Line) = 0;
    // Scroll Lock down now or pressed since the last call.
    virtual bool TakeScrollLock() = 0;
};

using TTraceWindowFactory = std::function<std::unique_ptr<TTraceWindow>()>;
void SetTraceWindowFactory(TTraceWindowFactory Factory);

// What the trace decides on; replaceable for tests.
struct TDebugEnvironment {
    std::function<bool()> UnderDebugger;       // a debugger is attached
    std::function<bool()> IdeRunning;          // the development environment runs
    std::function<QString()> CommandLine;      // the whole command line as text
};
// A debugger is asked for once: at the first trace call after a reset or a
// new environment.
void SetDebugEnvironment(TDebugEnvironment Environment);
// Forgets the decision and the debugger check and closes the window.
void ResetTrace();

enum class TTraceState { Undecided, Off, On };
TTraceState GetTraceState();

// On Linux: TracerPid in /proc/self/status is not 0.
bool IsDebuggerPresent();
// A development environment counts as running when the debugger was
// started by one (a known IDE among the tracer and its ancestors).
bool IsIdeRunning();

void CheckLogForm();
void Log(const QVariant& V1);
void Log(const QVariant& V1, const QVariant& V2);
void Log(const QVariant& V1, const QVariant& V2, const QVariant& V3);
// The text of one trace line: each value and a TAB.
QString LogLineText(const QVariantList& Values);
