#pragma once

#include <QString>
#include <QStringList>

#include <vector>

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

// One row of the workbook that can be imported.
struct TResteZeile {
    int ID = 0;              // < 1: a new remnant
    QString Material;
    int Anzahl = 0;
    double Laenge = 0;       // mm
    QString Texte[3];        // Gesperrt ("J" or "N"), Lagerort, Ursprung
};

// The workbook read and checked, before anything is changed.
struct TResteDatei {
    QString Fehler;                  // the workbook or its sheet cannot be read
    std::vector<TResteZeile> Zeilen; // the rows that can be imported
    QStringList Protokoll;           // refused rows and remarks, in row order
    QStringList Abgewiesen;          // the lines of the refused rows
};

// Reads and checks the first sheet; changes nothing. A row whose ID or
// count is no whole number, whose count or length is negative or too large,
// or whose "Gesperrt" is neither J nor N is refused with its row named.
TResteDatei ResteLesen(const QString& Datei);
// Writes the rows read, with AlleLoeschen after deleting every remnant, all
// in one transaction: a failure leaves the remnants as they were. Without
// a row to write, AlleLoeschen deletes nothing and fails.
TResteImportErgebnis ResteSchreiben(const TResteDatei& Daten, bool AlleLoeschen);
// ResteLesen, then ResteSchreiben.
TResteImportErgebnis ResteEinlesen(const QString& Datei, bool AlleLoeschen);

// The import command: reads and checks the file, then asks whether the
// remnants are deleted first, naming how many rows come, are refused and
// how many remnants stand; writes and shows the protocol.
void ResteImportieren(const QString& Datei);
// Accepts ".XLS" and ".XLSX" files; others get "Unbekannter Dateityp ".
void ResteImportAuswahl(const QString& Datei);
