#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

// Our rich-text model and its RTF reader and writer: the subset that label
// texts and the text editor use. Lengths are in twips (1/20 point) as in RTF.

// Twips in a pixel of the screen the controls measure in.
inline constexpr double kTwipsProPixel = 15.0;

enum class RtfAusrichtung { Links, Zentriert, Rechts, Blocksatz };

// Underline kinds as the rich-text control numbers them.
inline constexpr int RtfUnterstrichEinfach = 1;
inline constexpr int RtfUnterstrichWoerter = 2;
inline constexpr int RtfUnterstrichDoppelt = 3;
inline constexpr int RtfUnterstrichPunktiert = 4;

struct RtfZeichenformat {
    QString Schrift = QStringLiteral("Arial");
    int HalbPunkte = 24;              // font size in half points (\fs)
    bool Fett = false;
    bool Kursiv = false;
    int Unterstrich = 0;              // 0 none, else an RtfUnterstrich... kind
    bool Durchgestrichen = false;
    QColor Farbe;                     // invalid: automatic (black)
    QColor Hintergrund;               // invalid: automatic (none)

    double Punkte() const { return HalbPunkte / 2.0; }
    bool operator==(const RtfZeichenformat&) const = default;
};

// Line-spacing rules as the rich-text control numbers them.
inline constexpr int RtfAbstandEinfach = 0;
inline constexpr int RtfAbstandAnderthalb = 1;
inline constexpr int RtfAbstandDoppelt = 2;
inline constexpr int RtfAbstandMindestens = 3;  // Zeilenabstand in twips
inline constexpr int RtfAbstandGenau = 4;       // Zeilenabstand in twips
inline constexpr int RtfAbstandZeilen = 5;      // Zeilenabstand in 1/240 lines (as \\sl with \\slmult1)

struct RtfAbsatzformat {
    RtfAusrichtung Ausrichtung = RtfAusrichtung::Links;
    int LinkerEinzug = 0;             // \li
    int ErstzeilenEinzug = 0;         // \fi, relative to the left indent
    int RechterEinzug = 0;            // \ri
    int AbstandVor = 0;               // \sb
    int AbstandNach = 0;              // \sa
    int Zeilenabstandsregel = RtfAbstandEinfach;
    int Zeilenabstand = 0;
    QList<int> Tabstopps;             // \tx, ascending
    bool Aufzaehlung = false;         // bullets
    // A table row: one paragraph whose cells are separated by tabs.
    bool Tabelle = false;
    int ZellenAbstand = 0;            // \trgaph
    int ZeilenEinzug = 0;             // \trleft
    QList<int> Zellgrenzen;           // \cellx, right edges of the cells

    bool operator==(const RtfAbsatzformat&) const = default;
};

enum class RtfBildArt { Png, Jpeg };

// A picture (\pict) or the shown picture of an embedded object.
struct RtfBild {
    RtfBildArt Art = RtfBildArt::Png;
    QByteArray Daten;                 // the PNG or JPEG file
    int PixelBreite = 0;              // \picw, \pich
    int PixelHoehe = 0;
    int BreiteTwips = 0;              // shown size (\picwgoal x \picscalex %)
    int HoeheTwips = 0;

    bool operator==(const RtfBild&) const = default;
};

// The object replacement character stands for a picture in the text.
inline constexpr char16_t RtfObjektZeichen = 0xFFFC;
// A line break inside a paragraph (\line).
inline constexpr char16_t RtfZeilenumbruch = 0x000B;

// A piece of a paragraph with one character format. A picture is a run
// whose text is the one RtfObjektZeichen.
struct RtfLauf {
    QString Text;
    RtfZeichenformat Format;
    std::vector<RtfBild> Bild;        // one picture for an object run, else empty

    bool operator==(const RtfLauf&) const = default;
};

struct RtfAbsatz {
    RtfAbsatzformat Format;
    std::vector<RtfLauf> Laeufe;

    QString Text() const;
    bool operator==(const RtfAbsatz&) const = default;
};

// A whole text. The paragraphs are separated by \par; the last one has no
// paragraph mark of its own. Tabs are '\t' (in a table row: the cell ends).
struct RtfDokument {
    std::vector<RtfAbsatz> Absaetze{RtfAbsatz{}};

    // All paragraph texts joined with '\r'.
    QString Text() const;
    bool operator==(const RtfDokument&) const = default;
};

// Limits on text from files: deeper nesting, a bigger picture or a longer
// text is refused.
inline constexpr int RtfMaxTiefe = 256;
inline constexpr qsizetype RtfMaxBildBytes = 16 * 1024 * 1024;
inline constexpr qsizetype RtfMaxZeichen = 1'000'000;

struct RtfLeseErgebnis {
    RtfDokument Dokument;
    QString Fehler;                   // German message; empty when read

    bool Ok() const { return Fehler.isEmpty(); }
};

// Reads RTF. Text that does not start with "{\rtf" is taken as plain
// Windows-1252 text (lines become paragraphs). Raw bytes of 0x80 and above
// inside RTF are read as Windows-1252. Malformed input (unbalanced braces,
// a truncated \bin, nesting, pictures or text past the limits) gives an
// error and the text read so far.
RtfLeseErgebnis RtfLesen(const QByteArray& rtf);

// Writes the document as RTF (Windows-1252, \'hh and \uN escapes). A
// placeholder "<NAME>" is written as one piece of text with the format of
// its "<", so that it can be found and replaced in the RTF bytes.
QByteArray RtfSchreiben(const RtfDokument& dokument);

// A plain-text document of one format.
RtfDokument RtfAusText(const QString& text, const RtfZeichenformat& format = {});

// A value as RTF text, to be put into RTF: "\", "{" and "}" escaped,
// characters above ASCII as \'hh (Windows-1252) or {\uc1\uN?}, tabs as
// \tab, line breaks as \line.
QByteArray RtfMaskieren(QStringView wert);
