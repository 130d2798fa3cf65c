/*
 * Formats dates and times with the header's fixed patterns, whatever the locale. A date-time at
 * exactly 00:00:00.000 prints as its date alone.
 */
#include "platform/GermanFormat.h"

namespace platform {

QString formatDate(const QDate& date)
{
    return date.toString(QLatin1String(ShortDateFormat));
}

QString formatTime(const QTime& time)
{
    return time.toString(QLatin1String(LongTimeFormat));
}

QString formatDateTime(const QDateTime& dateTime)
{
    const QString date = formatDate(dateTime.date());
    if (dateTime.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + formatTime(dateTime.time());
}

} // namespace platform
