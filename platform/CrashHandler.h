#pragma once

#include <QString>

// Unhandled exceptions and fatal signals end in a crash report written to
// the per-user folder (and, during a batch run, appended to the batch log);
// the process then exits with a non-zero status.
namespace platform {

inline constexpr int CrashExitCode = 70;

// Installs the terminate and signal handlers; reports go to
// reportFolder + "/crash.txt".
void installCrashHandler(const QString& reportFolder);
// Sets or clears (empty) the batch log that also receives reports.
void setCrashBatchLog(const QString& logFile);
QString crashReportFile();

// Writes a report for an exception caught at a boundary (main()).
// Returns the report text.
QString writeCrashReport(const QString& what);

// Appends one line, date first, to the batch log (nothing without one):
// for an end of the process that is no crash but leaves the run unfinished.
void writeBatchLogLine(const QString& text);

} // namespace platform
