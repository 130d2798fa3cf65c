/*
 * Checks the fixed German date and time formats; a date-time at exactly midnight drops its time,
 * while one second later keeps it.
 */
#include "platform/GermanFormat.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(GermanFormat, DatesAndTimesWhateverTheLocale)
{
    EXPECT_EQ(formatDate(QDate(2026, 3, 4)), QStringLiteral("04.03.2026"));
    // Single-digit fields are zero-padded.
    EXPECT_EQ(formatTime(QTime(9, 5, 7)), QStringLiteral("09:05:07"));
    EXPECT_EQ(formatDateTime(QDateTime(QDate(2026, 12, 10), QTime(23, 10, 19))), QStringLiteral("10.12.2026 23:10:19"));
    EXPECT_EQ(formatDateTime(QDateTime(QDate(2026, 12, 10), QTime(0, 0))), QStringLiteral("10.12.2026"));
    EXPECT_EQ(formatDateTime(QDateTime(QDate(2026, 12, 10), QTime(0, 0, 1))), QStringLiteral("10.12.2026 00:00:01"));
}
