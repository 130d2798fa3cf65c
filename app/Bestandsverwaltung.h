#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TMyGridModel;

// The stock panel of the master-data editor without a window: the stock
// per bar length of one material (table Laengen) with receipts and issues.

namespace bestandspalte {
constexpr int Laenge = 1;        // metres, read-only
constexpr int AlterBestand = 2;  // stock as read, read-only
constexpr int Gesperrt = 3;      // check box: Optimieren is "J"
constexpr int Zugang = 4;        // "Lager +"
constexpr int Abgang = 5;        // "Lager -"
constexpr int NeuerBestand = 6;
} // namespace bestandspalte

// Columns, headings, masks and read-only flags of "BestandGrid".
void BestandGridEinrichten(TMyGridModel& Grid);
// One row per Laengen record of the material, by length. Database errors
// are thrown (EDatabaseError).
void BestandGridFuellen(TMyGridModel& Grid, const QString& Material);
// "Alter Bestand" of every row as stored now; the other cells stay.
// Database errors are thrown.
void BestandAltAktualisieren(TMyGridModel& Grid, const QString& Material);
// The end of an edit of column 4, 5 or 6: the other columns follow
// (empty cells count as 0; an emptied new stock is none). Nothing is
// written. False, with a message, when a cell holds no whole number: that
// cell is emptied and nothing follows.
bool BestandRechnen(TMyGridModel& Grid, int Spalte, int Zeile);

// A cell a paste or a deletion gives a text, as if it were typed there.
struct TBestandZelle {
    int Spalte = 0;   // data column
    int Zeile = 0;    // data row
    QString Text;
};
// The cells a block of texts fills from a display cell on, row by row
// from left to right. Only "Lager +", "Lager -" and "Neuer Bestand" of
// the rows shown take a text: a block that reaches another cell or past
// the last row is refused whole; Fehler then says why and nothing is
// returned.
QList<TBestandZelle> BestandZellen(const TMyGridModel& Grid, const QList<QStringList>& Block, int DisplaySpalte,
                                   int DisplayZeile, QString& Fehler);
// Clipboard text as a block: lines (CR LF, LF or CR) of TAB fields.
QList<QStringList> BestandBlock(const QString& Text);

enum class TBestandGeschrieben { Geschrieben, Verworfen, Fehlt, Unveraendert };
// Writes the row's new stock to its Laengen record in one transaction,
// only when the stored stock is still the row's old stock; otherwise the
// user is asked (as by the optimistic check), and a dropped change shows
// the stored stock in the row. A row without a record changes nothing and
// says so. An empty new stock, one equal to the old stock or one that is
// no whole number writes nothing (Unveraendert). The message after a
// booking names material, length and both stocks. Database errors are thrown.
TBestandGeschrieben BestandSchreiben(TMyGridModel& Grid, const QString& Material, int Zeile);

// The stock lengths of a material on the record page ("LaengenGrid"): a
// column "Lfd" (row number) and one column per field of Laengen after the
// material. The cell texts as read are the state the user edits.
using TLaengenStand = QList<QStringList>;
// Columns when the grid has none, then one row per record by length.
// Database errors are thrown.
TLaengenStand LaengenGridFuellen(TMyGridModel& Grid, const QString& Material);
// Writes the grid's rows (those with a non-empty cell) as the material's
// stock lengths in one transaction, only when the grid differs from
// Gezeigt. When the stored lengths are no longer Gezeigt the user is
// asked (as by the optimistic check), again when they change while the
// question waits; a dropped change writes nothing and the grid shows the
// stored lengths. Empty cells of a new length get the table's defaults.
// Bad cells write nothing. Returns the messages (German, one per fault);
// Gezeigt becomes the stored state.
QStringList LaengenGridSchreiben(TMyGridModel& Grid, const QString& Material, TLaengenStand& Gezeigt);
