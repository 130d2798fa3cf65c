#pragma once

#include <QString>
#include <QStringList>

// Loading or updating the remnant table Rest from the first sheet of a
// workbook: a heading row, then one remnant per row (ID, material, count,
// length, three texts).

struct TResteImportErgebnis {
    bool Ok = false;
    // The message when nothing was imported (workbook, sheet or database).
    QString Fehler;
    // One line per row with a remark ("Zeile 3  Material nicht gefunden: X").
    QStringList Protokoll;
};

// Checks the workbook and its first sheet, then (with AlleLoeschen after
// deleting every remnant) imports the rows, all in one transaction: a
// failure leaves the remnants as they were.
TResteImportErgebnis ResteEinlesen(const QString& Datei, bool AlleLoeschen);

// The import command: asks whether the remnants are deleted first, runs
// ResteEinlesen and shows its message or protocol.
void ResteImportieren(const QString& Datei);
// Accepts ".XLS" and ".XLSX" files; others get "Unbekannter Dateityp ".
void ResteImportAuswahl(const QString& Datei);
