#pragma once

#include <QList>
#include <QPair>
#include <QStringList>

class TMyGridModel;

// Material swap of the order grid without a window.

// The materials of the order rows that have a length above 0 and a
// material, each once (compared ignoring case), in row order.
QStringList TauschMaterialien(const TMyGridModel& auftrag);

// For each pair in order (both texts given): every order row whose material
// equals the first ignoring case gets the second. A later pair can swap a
// material that an earlier one produced. Returns the count of changed rows.
int MaterialienTauschen(TMyGridModel& auftrag, const QList<QPair<QString, QString>>& paare);
