#pragma once

#include "Allgemeines/Lib.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFile;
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
// "" for a side of a cross-section in centimetres that a material name can
// take, else the reason ("Breite -8 cm ist negativ."): not negative, and no
// longer than an order row's length.
QString querschnittFehler(const QString& feld, double cm);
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
// The same read a piece at a time, its lines handed out one after another:
// a large file is neither held nor decoded as a whole, nor cut into a
// string or a view per line.
class TTextZeilen {
public:
    TTextZeilen();
    ~TTextZeilen();
    TTextZeilen(const TTextZeilen&) = delete;
    TTextZeilen& operator=(const TTextZeilen&) = delete;

    // The next line, valid until the next call; false after the last one
    // or when reading fails (Fehler says so).
    bool naechste(QByteArrayView& zeile);
    const QString& Fehler() const { return m_fehler; }
    // About as many lines as the file has, for reserving.
    size_t zeilenSchaetzung() const { return m_zeilenSchaetzung; }
    // A line as text, decoded into the buffer (reused from line to line).
    static QStringView text(QByteArrayView zeile, QString& puffer);

private:
    friend bool textDateiLesen(const QString& datei, TTextZeilen& zeilen, QString& fehler);
    bool nachladen();

    std::unique_ptr<QFile> m_datei;
    QString m_name;
    QByteArray m_puffer;
    qsizetype m_pos = 0;
    qsizetype m_gefuellt = 0;
    bool m_dateiEnde = false;
    size_t m_zeilenSchaetzung = 0;
    QString m_fehler;
};
// Opens the file and checks it whole (missing, too large, empty, binary)
// before its lines are read; false and the message.
bool textDateiLesen(const QString& datei, TTextZeilen& zeilen, QString& fehler);
// Opens a workbook; without a sheet choice every sheet is chosen.
bool mappeOeffnen(TExcel& excel, const QString& datei, std::vector<int>& wahl, StringArray& namen, QString& fehler);
// "A" for 1, "AA" for 27.
QString spaltenBuchstabe(int spalte);

} // namespace importhilfen
