#pragma once

#include "app/StapelHooks.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The batch mode: runs the lines of a command file (open, optimize, PDF
// documents, post, save) without a person. Every dialog of the commands goes
// to the log "QUORVA.LOG"; runs on one home folder take turns through the
// lock file "PDF.LOCK".

// One line of a command file.
struct TStapelBefehl {
    QString Zeile;          // as written
    QString Schluessel;     // text before the first "=", upper case as Windows-1252 has it
    QString Wert;           // rest of the line, possibly empty

    bool operator==(const TStapelBefehl&) const = default;
};

// Largest command file read.
inline constexpr qsizetype StapelDateiMaxGroesse = 1024 * 1024;

// The lines of a command file (Windows-1252 bytes, UTF-8 after its byte
// order mark; CR LF, LF or CR end a line; a line break at the end adds no
// empty line).
QList<TStapelBefehl> StapelBefehleLesen(QByteArrayView Bytes);

// Exit status of the program after a run.
inline constexpr int StapelOkExitCode = 0;
inline constexpr int StapelFehlerExitCode = 1;

// Runs the command file Datei (relative names from the home folder); ends
// by closing the main window. True when every line ran. StartFehler are
// errors of the program's start (master data, the order of "/OPEN"): they
// go to the run's log as its errors before the first line, and no line runs.
bool AutomatischerAblauf(const QString& Datei, const TStapelHooks& Hooks, const QStringList& StartFehler = {});
