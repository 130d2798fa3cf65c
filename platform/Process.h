#pragma once

#include <QString>
#include <QStringList>

// Starting other programs: always QProcess with an argument list, never a
// shell, so file names and values cannot change what is run.
namespace platform {

struct ProcessCommand {
    QString program;
    QStringList arguments;
};

// Splits a parameter text into arguments; double quotes group blanks.
QStringList splitArguments(const QString& text);
// Replaces %1..%9 in one argument by values[0..8] in a single pass; a
// placeholder without value becomes empty. Substituted text is not scanned again.
QString substitutePlaceholders(const QString& argument, const QStringList& values);
// A command template such as `lp -d "%2" "%1"`: split first, then each
// argument substituted, so a value is always exactly one argument.
ProcessCommand commandFromTemplate(const QString& commandTemplate, const QStringList& values);

// Starts a program without waiting. False with the reason in *error.
bool startProgram(const ProcessCommand& command, const QString& workingFolder, QString* error = nullptr);

struct ProcessResult {
    bool started = false;
    bool crashed = false;
    int exitCode = -1;
    QString error;
    QString output;     // standard output and error, when they were read
};

// Starts a program and waits for its end in 50 ms steps, letting pending
// events through between the steps; no time limit. Only one wait at a
// time: a call made from an event handler during a wait is refused. With
// readOutput the program's output is kept in the result instead of going
// to the process's own.
ProcessResult runAndWait(const ProcessCommand& command, const QString& workingFolder, bool readOutput = false);
bool isWaitingForProgram();

} // namespace platform
