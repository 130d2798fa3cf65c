#pragma once

#include <QList>
#include <QPair>
#include <QStringList>

class TMyGridModel;
struct TMaterialPruefung;

// Material swap of the order grid without a window.

// The materials of the order rows that have a length above 0 and a
// material, each once (compared ignoring case), in row order.
QStringList TauschMaterialien(const TMyGridModel& auftrag);

// For each pair in order (both texts given): every order row whose material
// equals the first ignoring case gets the second. A later pair can swap a
// material that an earlier one produced. Returns the count of changed rows;
// zeilen, when given, receives their data rows in ascending order.
int MaterialienTauschen(TMyGridModel& auftrag, const QList<QPair<QString, QString>>& paare,
                        QList<int>* zeilen = nullptr);

// The figures of swapped data rows of the current order (Globals().Auftrag)
// as typing their material gives them: each new material checked once (its
// own price for a name with ":", else a warning when the table lacks it),
// then the rows' volumes in one run and the total once.
void GetauschteZeilenBerechnen(const QList<int>& zeilen, const TMaterialPruefung& pruefung);
