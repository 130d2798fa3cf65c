#pragma once

#include <QString>

#include <ostream>

// How failed expectations show Qt values: a QString as its text in quotes
// (also inside containers such as QStringList).
void PrintTo(const QString& s, std::ostream* os);
