#pragma once

#include <QString>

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
// The end of an edit of column 4, 5 or 6: the other columns follow
// (empty cells count as 0). Nothing is written.
void BestandRechnen(TMyGridModel& Grid, int Spalte, int Zeile);

enum class TBestandGeschrieben { Geschrieben, Verworfen, Fehlt };
// Writes the row's new stock to its Laengen record in one transaction,
// only when the stored stock is still the row's old stock; otherwise the
// user is asked (as by the optimistic check), and a dropped change shows
// the stored stock in the row. A row without a record changes nothing.
// Database errors are thrown.
TBestandGeschrieben BestandSchreiben(TMyGridModel& Grid, const QString& Material, int Zeile);
