#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

// The German Windows number and date formats, fixed whatever LANG says.
namespace platform {

inline constexpr char16_t DecimalSeparator = u',';
inline constexpr char16_t ThousandSeparator = u'.';
inline constexpr char16_t CurrencySymbol = u'€';
inline constexpr const char* ShortDateFormat = "dd.MM.yyyy";
inline constexpr const char* LongTimeFormat = "hh:mm:ss";

QString formatDate(const QDate& date);
QString formatTime(const QTime& time);
// Date, blank and time; the time is left out at exactly midnight.
QString formatDateTime(const QDateTime& dateTime);

} // namespace platform
