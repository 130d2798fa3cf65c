#pragma once

#include "Allgemeines/Lib.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

class TExcel;

// What the importers share: reading their files, numbers as typed input
// reads them, and the messages that name file, place and reason.
namespace importhilfen {

// "Fehler beim Einlesen der Datei <datei>, <ort>: <grund>"
QString fehlerText(const QString& datei, const QString& ort, const QString& grund);
// "Zeile <n>"
QString zeileOrt(int zeile);
// The text in German quotation marks.
QString inAnfuehrung(const QString& text);
// "<feld> „<text>“ ist keine Zahl."
QString keineZahl(const QString& feld, const QString& text);
// Dots that separate thousands go, a lone dot is the decimal point; empty
// text is 0, text that is no number nullopt.
std::optional<double> zahlLesen(const QString& text);
// Metres as the order grid's length column shows them; "" for 0.
QString laengeText(double meter);
// "" for a length in metres an order row can hold (LaengeFehler), else the
// reason; a length that is not 0 but shows as 0,000 m is refused too.
QString laengeGerundetFehler(double meter);
// At least two digits.
QString zweiStellen(qint64 n);
// The quantity of a row times the multiplier as a whole number; a
// fractional one is rounded and noted; 0 stays 0. nullopt and the reason
// for a negative quantity, a fraction that rounds to 0 or one an order row
// cannot hold. The place is asked for only
// when a note is made.
std::optional<qint64> mengeGanz(double menge, int anzahl, const QString& datei,
                                const std::function<QString()>& ort, QStringList& meldungen, QString& grund);
// Without the characters an order file cannot hold.
QString bereinigt(const QString& s);
// "" when datei is a file to read, else why not: it is missing
// ("Import-Datei nicht gefunden:"), or a folder, FIFO or device.
QString importDateiFehler(const QString& datei);
// A whole text file (Windows-1252, CR LF or LF) without trailing empty
// lines; false and the message for a missing, empty or binary file.
bool textDateiLesen(const QString& datei, QStringList& zeilen, QString& fehler);
// The same as the file's bytes and its lines as views into them: a large
// file is neither decoded as a whole nor cut into a string per line.
struct TTextZeilen {
    QByteArray Bytes;
    std::vector<QByteArrayView> Zeilen;
    // Line i as text, decoded into the buffer (reused from line to line).
    QStringView zeile(size_t i, QString& puffer) const;
};
bool textDateiLesen(const QString& datei, TTextZeilen& zeilen, QString& fehler);
// Opens a workbook; without a sheet choice every sheet is chosen.
bool mappeOeffnen(TExcel& excel, const QString& datei, std::vector<int>& wahl, StringArray& namen, QString& fehler);
// "A" for 1, "AA" for 27.
QString spaltenBuchstabe(int spalte);

} // namespace importhilfen
