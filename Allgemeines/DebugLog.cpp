/*
 * Keeps one process-wide trace state: undecided, off or on, plus the window made by the plugged-in
 * factory and test overrides for the debugger, IDE and command-line checks. Each Log call first
 * checks for an attached debugger, with the answer cached until a reset or a new environment. Only
 * then does CheckLogForm decide, on its first undecided call, whether to open the window. That
 * takes an IDE or /DEBUG on the command line, no /NODEBUG, and a factory. The decision sticks
 * until ResetTrace or the global-state reset.
 */
#include "Allgemeines/DebugLog.h"

#include "Allgemeines/Lib.h"
#include "platform/GlobalState.h"

#include <QCoreApplication>
#include <QFile>

#include <cmath>
#include <optional>

namespace {

struct TraceData {
    TTraceState state = TTraceState::Undecided;
    std::unique_ptr<TTraceWindow> window;
    TTraceWindowFactory factory;
    TDebugEnvironment environment;
    // Whether a debugger is attached, asked once: reading /proc on every
    // trace call cost more than the optimizer that makes them.
    std::optional<bool> debugger;
};

TraceData& trace()
{
    static TraceData data;
    // The reset callback restores every member to its default, including the factory and
    // environment that ResetTrace keeps.
    static const bool registered = platform::registerGlobalState(QStringLiteral("Trace"), [] { data = TraceData{}; });
    Q_UNUSED(registered);
    return data;
}

QString statusField(const QString& pid, const char* field)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A line such as "TracerPid:\t1234" yields the trimmed text after the colon; a missing file or
    // field gives an empty string.
    const QByteArray prefix = QByteArray(field) + ':';
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (line.startsWith(prefix))
            return QString::fromLatin1(line.mid(prefix.size())).trimmed();
    }
    return {};
}

QString commandLineText()
{
    return QCoreApplication::instance() ? QCoreApplication::arguments().join(u' ') : QString();
}

bool underDebugger()
{
    TraceData& t = trace();
    if (!t.debugger) {
        const auto& f = t.environment.UnderDebugger;
        // A test override takes precedence; without one the /proc check runs.
        t.debugger = f ? f() : IsDebuggerPresent();
    }
    return *t.debugger;
}

QString valueText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("[NULL]");
    switch (v.typeId()) {
    case QMetaType::Float:
    case QMetaType::Double:
        // Three decimals; nearbyint rounds halves to even.
        return FloatToStrGeneral(std::nearbyint(v.toDouble() * 1000.0) / 1000.0);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return v.toString();
    }
}

void addLine(const QVariantList& values)
{
    if (!underDebugger())
        return;
    CheckLogForm();
    TraceData& t = trace();
    if (t.state != TTraceState::On || !t.window)
        return;
    // Scroll Lock stops tracing: this line is still added, then the window closes and the state
    // stays Off until a reset.
    const bool stop = t.window->TakeScrollLock();
    t.window->AddLine(LogLineText(values));
    if (stop) {
        t.window->Close();
        t.state = TTraceState::Off;
    }
}

} // namespace

void SetTraceWindowFactory(TTraceWindowFactory Factory)
{
    trace().factory = std::move(Factory);
}

void SetDebugEnvironment(TDebugEnvironment Environment)
{
    trace().environment = std::move(Environment);
    trace().debugger.reset();
}

void ResetTrace()
{
    trace().state = TTraceState::Undecided;
    trace().window.reset();
    trace().debugger.reset();
}

TTraceState GetTraceState()
{
    TraceData& t = trace();
    // A window the user closed turns the state Off, so later lines are dropped.
    if (t.state == TTraceState::On && t.window && t.window->WasClosed())
        t.state = TTraceState::Off;
    return t.state;
}

bool IsDebuggerPresent()
{
    const QString tracer = statusField(QStringLiteral("self"), "TracerPid");
    return !tracer.isEmpty() && tracer != QLatin1String("0");
}

bool IsIdeRunning()
{
    static const QStringList ides = {QStringLiteral("qtcreator"), QStringLiteral("clion"),
                                     QStringLiteral("code"), QStringLiteral("kdevelop")};
    QString pid = statusField(QStringLiteral("self"), "TracerPid");
    // Walks from the tracer up through at most eight ancestors, stopping at pid 0 or an unreadable
    // status file.
    for (int depth = 0; depth < 8 && !pid.isEmpty() && pid != QLatin1String("0"); ++depth) {
        const QString name = statusField(pid, "Name");
        for (const QString& ide : ides)
            if (name.startsWith(ide, Qt::CaseInsensitive))
                return true;
        pid = statusField(pid, "PPid");
    }
    return false;
}

void CheckLogForm()
{
    TraceData& t = trace();
    // Once a window exists, only its visibility is restored; the decision is not revisited.
    if (t.window) {
        if (GetTraceState() == TTraceState::On && !t.window->IsVisible())
            t.window->Show();
        return;
    }
    if (t.state != TTraceState::Undecided)
        return;
    // Off is set before the checks, so every early return below leaves tracing decided and off.
    t.state = TTraceState::Off;
    const QString cmdLine = t.environment.CommandLine ? t.environment.CommandLine() : commandLineText();
    const bool ide = t.environment.IdeRunning ? t.environment.IdeRunning() : IsIdeRunning();
    const bool wanted = ide || cmdLine.contains(QLatin1String("/DEBUG"));
    if (!wanted || cmdLine.contains(QLatin1String("/NODEBUG")) || !t.factory)
        return;
    t.window = t.factory();
    if (!t.window)
        return;
    t.window->Show();
    t.state = TTraceState::On;
}

QString LogLineText(const QVariantList& Values)
{
    QString line;
    for (const QVariant& v : Values)
        line += valueText(v) + QLatin1Char('\t');
    return line;
}

void Log(const QVariant& V1)
{
    addLine({V1});
}

void Log(const QVariant& V1, const QVariant& V2)
{
    addLine({V1, V2});
}

void Log(const QVariant& V1, const QVariant& V2, const QVariant& V3)
{
    addLine({V1, V2, V3});
}
