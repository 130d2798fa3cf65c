#pragma once

#include <QString>
#include <QStringView>

// Skip-table (Boyer-Moore-Horspool) substring search and replace-all.
// Positions are 1-based; 0 means not found. Start below 1 is a programming
// error and throws std::logic_error.

// Upper case used by the case-insensitive search: a table for U+0000..U+00FF
// ("ä" to "Ä", "ÿ" to "Ÿ", "ß" and "µ" stay), QChar::toUpper above.
char16_t FastUpCase(char16_t Ch);

int FastPosCase(QStringView Find, QStringView S, int Start = 1);
int FastPosNoCase(QStringView Find, QStringView S, int Start = 1);
int FastPosDispatch(QStringView Find, QStringView S, bool CaseInsensitive, int Start);
// Replaces every non-overlapping Find in S (left to right, replaced text is
// not searched again) and returns the number of replacements.
int FastReplaceAll(QStringView Find, QStringView Replace, QString& S, bool CaseInsensitive);
