#pragma once

#include <QByteArrayView>
#include <QList>
#include <QPoint>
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

// What the run needs of the window and of the documents (which this
// library cannot link). The four documents are required: without one the
// run stops before its first line (FehlendeStapelHooks); the others may
// stay empty.
struct TStapelHooks {
    // A person can see the hint window and answer "MELDUNG".
    bool Bildschirm = false;
    // Output settings of the documents: PDF files, portrait, no target file,
    // no reader programs, no collecting.
    std::function<void()> AusgabeEinstellen;
    // Empties the list of produced files.
    std::function<void()> DateiListeZuruecksetzen;
    // The four documents, written with output mode 0 and the marker "$";
    // true when the file was written.
    std::function<bool()> PdfStatistik;
    std::function<bool()> PdfSchnittplan;
    std::function<bool()> PdfSchnittliste;
    std::function<bool()> PdfMengenliste;
    // Top-left corner of the main window on the screen.
    std::function<QPoint()> FensterPosition;
    std::function<void()> HauptfensterSchliessen;
    // Hourglass cursor on and off.
    std::function<void(bool an)> Sanduhr;
    // One line on standard error.
    std::function<void(const QString& text)> Statuszeile;
};

// The required hooks of the run that are not set, by name.
QStringList FehlendeStapelHooks(const TStapelHooks& hooks);

// Exit status of the program after a run.
inline constexpr int StapelOkExitCode = 0;
inline constexpr int StapelFehlerExitCode = 1;

// Runs the command file Datei (relative names from the home folder); ends
// by closing the main window. True when every line ran. StartFehler are
// errors of the program's start (master data, the order of "/OPEN"): they
// go to the run's log as its errors before the first line, and no line runs.
bool AutomatischerAblauf(const QString& Datei, const TStapelHooks& Hooks, const QStringList& StartFehler = {});
