#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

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

// The required hooks of the run that are not set, by name, and the
// error that stops the run before its first line then.
QStringList FehlendeStapelHooks(const TStapelHooks& hooks);
QString StapelNichtAngebundenText(const QStringList& fehlend);
