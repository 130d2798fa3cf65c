#pragma once

#include <QString>

#include <stdexcept>

// One process-wide append-only text log (Windows-1252, CR LF) with optional
// date and user prefixes and suppression of repeated lines.

// A failed write to the open log.
class ELogFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens for appending, creating the file; a failure leaves the log closed
// without a message (LogFileError holds the reason). Opening again
// replaces the state: close first.
void OpenLogFile(const QString& FileName, bool WithDate, bool WithUser);
// Nothing when the log is closed, or with NoRepeat when Text equals the
// last text written. Line breaks in Text become blanks and other control
// characters "?", so that a line stays one line. A failed write closes the
// log and throws ELogFileError with the German reason.
void WriteLogLine(const QString& Text, bool NoRepeat);
void CloseLogFile();
bool LogFileIsOpen();
QString LogFileName();
// Why the log is not open: the reason of the open that failed, or of the
// write that closed it (German); empty when neither happened since the
// last open.
QString LogFileError();
