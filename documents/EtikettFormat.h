#pragma once

#include "Allgemeines/Lib.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A label format: sheet layout, which labels are made and in which order,
// the printer and the label text (RTF with placeholders). Kept in ".ETK"
// files of the home folder; the live format is read by the label printing.
struct TEtikettFormat {
    QString EtikettName;            // file name without folder
    QString ET_horizontal;          // labels across
    QString ET_vertikal;            // labels down
    QString ET_Breite;              // mm
    QString ET_Hoehe;               // mm
    QString ET_linkerRand;          // mm
    QString ET_obererRand;          // mm
    QString Papiergroesse;          // "L x B" in mm
    int ET_anzahl = 1;              // 0 per piece, 1 per order row, 2 per cut
    int Etiketten_sortierung = 0;   // 0 running number, 1 cutting plan
    bool Restetiketten = false;
    bool NurRestetiketten = false;
    bool Sortierung_RestID = false; // else remnant labels by cutting plan
    bool MitFestpreisTeilen = false;
    QString Etikettendrucker;
    int EtikettenDruckrichtung = 0; // 0 row by row, 1 column by column
    QString SchriftName;            // default font of the label text
    int SchriftGroesse = 0;         // points
    int SchriftStil = 0;            // bits: 1 bold, 2 italic, 4 underline, 8 strike-out
    QByteArray Etiketten_text;      // RTF as stored

    bool Sortierung_Schnittplan() const { return !Sortierung_RestID; }
};

inline constexpr int EtikettStilFett = 1;
inline constexpr int EtikettStilKursiv = 2;
inline constexpr int EtikettStilUnterstrichen = 4;
inline constexpr int EtikettStilDurchgestrichen = 8;

// The live format (the settings of the format dialog) and the materials
// chosen for label printing (empty = all).
TEtikettFormat& Etikettenformat();
StringArray& MaterialAuswahlListe();

// The whole ".ETK" file: two lines of fields, each line ended by CR LF,
// then the label text.
QByteArray EtikettDateiInhalt(const TEtikettFormat& Format);
// Applies a file's content. A first line that does not end in "|" leaves
// the layout fields unchanged; font and text are taken in any case.
void EtikettAusInhalt(const QByteArray& Inhalt, TEtikettFormat& Format);

// Largest ".ETK" file that is read.
inline constexpr qint64 EtikettMaxBytes = 32 * 1024 * 1024;

// Loads FileName into Format; a failure (also a file past EtikettMaxBytes)
// is shown as a message and leaves Format unchanged.
bool EtikettLaden(const QString& FileName, TEtikettFormat& Format);
bool EtikettLaden(const QString& FileName);
// Writes Format as "<name>.etk" into the home folder (which becomes the
// current folder), or over the file of that name whose extension differs
// only in case; a name not ending in ".etk" keeps its dots and gets it.
// With AskName the name is asked first, again while it is empty, and an
// existing file other than the format's own is replaced only when the user
// agrees. FileName returns the name used. False when cancelled or failed
// (the failure is shown); an empty name is refused with a message.
bool EtikettSpeichern(QString& FileName, bool AskName, TEtikettFormat& Format);
bool EtikettSpeichern(QString& FileName, bool AskName);

// The ".ETK" files of a folder (any case), sorted ignoring case; names
// that differ only in case are one format, listed once.
QStringList EtikettDateien(const QString& Ordner);

// Choices of the format dialog that set other choices, in turn: remnant
// labels sort by cutting plan, which makes one label per piece.
void EtikettAnzahlGewaehlt(TEtikettFormat& Format, int Index);
void EtikettSortierungGewaehlt(TEtikettFormat& Format, int Index);
void EtikettRestetikettenGewaehlt(TEtikettFormat& Format, bool Checked);
void EtikettNurRestetikettenGewaehlt(TEtikettFormat& Format, bool Checked);
// Height in pixels of the dialog's text preview for a label height text in
// mm, or -1 when the height stays as it is.
int EtikettVorschauHoehe(const QString& HoeheMm);
