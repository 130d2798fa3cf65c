/*
 * Turns command templates into program and argument lists and runs them through QProcess, either
 * detached or waiting. commandFromTemplate splits with splitArguments before
 * substitutePlaceholders fills each part, so a value cannot add arguments. runAndWait and
 * isWaitingForProgram share one waiting flag. WaitGuard raises it for one wait and lowers it on
 * every return, and a global-state reset callback clears it too. startGrund explains in German why
 * a start failed.
 */
#include "platform/Process.h"

#include "platform/GlobalState.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {
namespace {

// True while the program waits for a program it started.
bool& waiting()
{
    static bool w = false;
    static const bool registered = platform::registerGlobalState(QStringLiteral("ProcessWaiting"), [] { w = false; });
    Q_UNUSED(registered);
    return w;
}

// Not copyable: a copy's destructor would lower the flag while the wait still runs.
class WaitGuard {
public:
    WaitGuard() { waiting() = true; }
    ~WaitGuard() { waiting() = false; }
    WaitGuard(const WaitGuard&) = delete;
    WaitGuard& operator=(const WaitGuard&) = delete;
};

// Why a program did not start, in German (QProcess names it in English).
QString startGrund(const QString& program, const QString& workingFolder)
{
    // A relative path containing "/" is looked up in the working folder the process starts in; a
    // bare name is searched on PATH.
    const QFileInfo datei(QFileInfo(program).isRelative() && program.contains(u'/') && !workingFolder.isEmpty()
                              ? workingFolder + u'/' + program
                              : program);
    const bool gefunden = program.contains(u'/') ? datei.exists() : !QStandardPaths::findExecutable(program).isEmpty();
    // Whatever exists is assumed not to be executable.
    if (!gefunden)
        return QStringLiteral("Das Programm wurde nicht gefunden");
    return QStringLiteral("Die Datei ist kein ausführbares Programm");
}

} // namespace

QStringList splitArguments(const QString& text)
{
    QStringList args;
    QString current;
    bool inQuotes = false;
    bool hasArg = false;
    for (const QChar c : text) {
        if (c == u'"') {
            // Quotes are dropped but still mark an argument: `-d "" "a b"` gives "-d", "" and "a
            // b".
            inQuotes = !inQuotes;
            hasArg = true;
        } else if (!inQuotes && (c == u' ' || c == u'\t')) {
            if (hasArg)
                args.append(current);
            current.clear();
            hasArg = false;
        } else {
            current += c;
            hasArg = true;
        }
    }
    if (hasArg)
        args.append(current);
    return args;
}

QString substitutePlaceholders(const QString& argument, const QStringList& values)
{
    QString out;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const QChar c = argument[i];
        if (c == u'%' && i + 1 < argument.size() && argument[i + 1] >= u'1' && argument[i + 1] <= u'9') {
            // Only one digit counts: "%10" is values[0] followed by "0", and "%0" stays literal.
            const qsizetype n = argument[i + 1].unicode() - u'1';
            if (n < values.size())
                out += values[n];
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

ProcessCommand commandFromTemplate(const QString& commandTemplate, const QStringList& values)
{
    ProcessCommand cmd;
    const QStringList parts = splitArguments(commandTemplate);
    // A blank template leaves program empty, which startProgram and runAndWait refuse.
    if (parts.isEmpty())
        return cmd;
    cmd.program = substitutePlaceholders(parts.front(), values);
    for (qsizetype i = 1; i < parts.size(); ++i)
        cmd.arguments.append(substitutePlaceholders(parts[i], values));
    return cmd;
}

bool startProgram(const ProcessCommand& command, const QString& workingFolder, QString* error)
{
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    // An empty program is refused before startDetached is called.
    if (command.program.isEmpty() || !process.startDetached()) {
        if (error)
            *error = QStringLiteral("Programm %1 kann nicht gestartet werden").arg(command.program);
        return false;
    }
    return true;
}

ProcessResult runAndWait(const ProcessCommand& command, const QString& workingFolder, bool readOutput)
{
    ProcessResult result;
    // Refuses a second wait, such as one started from an event handler run by processEvents below.
    if (waiting()) {
        result.error = QStringLiteral("Es wird bereits auf ein anderes Programm gewartet");
        return result;
    }
    // Raised before the empty-program check, so that return also lowers it.
    const WaitGuard guard;
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    // Merged channels put stderr into the buffer that readAll returns.
    process.setProcessChannelMode(readOutput ? QProcess::MergedChannels : QProcess::ForwardedChannels);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    if (command.program.isEmpty()) {
        result.error = QStringLiteral("Kein Programm angegeben");
        return result;
    }
    process.start();
    if (!process.waitForStarted(-1)) {
        result.error = QStringLiteral("Programm %1 kann nicht gestartet werden: %2")
                           .arg(command.program, startGrund(command.program, workingFolder));
        return result;
    }
    result.started = true;
    // state is checked first, so a process that has already ended skips the loop.
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(50))
        QCoreApplication::processEvents();
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    if (readOutput)
        result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}

bool isWaitingForProgram()
{
    return waiting();
}

} // namespace platform
