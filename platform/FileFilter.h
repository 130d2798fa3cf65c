#pragma once

#include <QString>
#include <QStringList>

// File dialog filters as the system writes them: "Text|*.txt|Alle|*.*",
// masks of one entry separated by ";".
namespace platform {

// "Text (*.txt);;Alle (*)" entries for Qt's file dialogs, one per pair.
QStringList qtNameFilters(const QString& filter);
// The masks of the 1-based entry; empty when there is none.
QStringList filterMasks(const QString& filter, int filterIndex);

} // namespace platform
