/*
 * Checks the real-number edit helpers. EvaluateLeftToRight reads German-style numbers and applies
 * operators strictly from left to right. RealEditText shows a value according to a
 * TRealEditFormat, and RealEditValue reads that text back. Most formatting cases also check the
 * read-back, so the two directions stay inverse. Further tests cover date day counts, day counts
 * too large for any date, and the missing-price marker.
 */
#include "Allgemeines/RealEdit.h"

#include "Allgemeines/MyGridModel.h"

#include <gtest/gtest.h>

#include <limits>

TEST(RealEdit, CalculatesFromLeftToRight)
{
    // There is no operator precedence: "2+3*4" is (2+3)*4 = 20, and "12+3,5*2" is (12+3,5)*2 = 31.
    // Division by zero contributes 0, so "5/0+3" gives 3. Trailing units are ignored, and empty or
    // non-numeric text counts as 0.
    const std::pair<const char*, double> cases[] = {
        {"2+3*4", 20}, {"-5", -5}, {"2*-3", -3}, {"5/0+3", 3}, {"1.234,5", 1234.5},
        {"12+3,5*2", 31}, {"12,5 m", 12.5}, {"  7 St\xC3\xBC" "ck", 7}, {"", 0}, {"abc", 0}, {"10/4", 2.5},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text);
        double got = -1;
        ASSERT_TRUE(EvaluateLeftToRight(QString::fromUtf8(text), got));
        EXPECT_DOUBLE_EQ(got, want);
    }
    // A failed parse returns false and leaves the output untouched, which the 99 sentinel checks;
    // RealEditValue turns the same failure into 0.
    double got = 99;
    EXPECT_FALSE(EvaluateLeftToRight(QStringLiteral("1,2,3"), got));
    EXPECT_EQ(got, 99);
    TRealEditFormat f;
    EXPECT_EQ(RealEditValue(f, QStringLiteral("1,2,3+4")), 0);
}

// A pasted number with a decimal point reads as everywhere else in the
// program: a lone dot that cannot separate thousands is the decimal point.
TEST(RealEdit, DotsReadAsEveryNumberField)
{
    const std::pair<const char*, double> cases[] = {
        {"2.5", 2.5},   {"2.5 %", 2.5},      {"12+3.5*2", 31}, {"1.200", 1200},     {"1.234,5", 1234.5},
        {"1.234.567", 1234567}, {"0.75", 0.75}, {"-2.5", -2.5}, {"112.22 €", 112.22}, {".", 0},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text);
        double got = -1;
        ASSERT_TRUE(EvaluateLeftToRight(QString::fromUtf8(text), got));
        EXPECT_DOUBLE_EQ(got, want);
        // The money format must read the same texts, including a trailing currency sign, to the
        // same values.
        TRealEditFormat f;
        f.FormatReal = TRealFormat::fMoney;
        EXPECT_DOUBLE_EQ(RealEditValue(f, QString::fromUtf8(text)), want);
    }
    // Dots that separate no thousands were dropped: "1.2.3" read as 123.
    for (const char* text : {"1.2.3", "2,5.3", "1..5", "3+1.2,5"}) {
        SCOPED_TRACE(text);
        double got = 99;
        EXPECT_FALSE(EvaluateLeftToRight(QString::fromUtf8(text), got));
        EXPECT_EQ(got, 99);
    }
}

TEST(RealEdit, ShowsValuesByFormat)
{
    struct Case {
        TRealFormat format;
        QString size;
        QString unit;
        bool zero;
        double value;
        QString shown;
    };
    // FormatSize "0.N" picks N decimals: "0.1" shows 1 as "1,0". With ZeroCompression a zero shows
    // as an empty string; without it, as "0,00 m". fNumber groups thousands with dots and fFixed
    // does not.
    const Case cases[] = {
        {TRealFormat::fNumber, QStringLiteral("0.1"), QStringLiteral("m"), true, 1, QStringLiteral("1,0 m")},
        {TRealFormat::fNumber, QStringLiteral("0.2"), QString(), true, 0, QString()},
        {TRealFormat::fNumber, QStringLiteral("0.2"), QStringLiteral("m"), false, 0, QStringLiteral("0,00 m")},
        {TRealFormat::fNumber, QStringLiteral("0.2"), QString(), true, 1234.5, QStringLiteral("1.234,50")},
        {TRealFormat::fFixed, QStringLiteral("0.2"), QString(), true, 1234.5, QStringLiteral("1234,50")},
        {TRealFormat::fNumber, QStringLiteral("0.0"), QStringLiteral("%"), true, 50, QStringLiteral("50 %")},
        {TRealFormat::fMoney, QStringLiteral("0.2"), QString(), true, 1e13, QStringLiteral("10.000.000.000.000,00 \u20AC")},
        {TRealFormat::fMoney, QStringLiteral("0.2"), QString(), true, 1.5e13, QStringLiteral("---,-- \u20AC")},
        {TRealFormat::fString, QStringLiteral("0.2"), QString(), true, 2.5, QStringLiteral("2,5")},
        {TRealFormat::fDateTime, QStringLiteral("dd.mm.yyyy"), QString(), true, 45000, QStringLiteral("15.03.2023")},
        {TRealFormat::fDateTime, QStringLiteral("dd.mm.yyyy hh:nn"), QStringLiteral("Uhr"), true, 45000.5,
         QStringLiteral("15.03.2023 12:00 Uhr")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        TRealEditFormat f;
        f.FormatReal = c.format;
        f.FormatSize = c.size;
        f.unitDesc = c.unit;
        f.ZeroCompression = c.zero;
        const QString shown = RealEditText(f, c.value);
        EXPECT_EQ(shown, c.shown);
        // Money above RealEditMoneyLimit is shown as the missing-price marker, which cannot read
        // back as the value, so the round trip is skipped for it.
        if (c.format != TRealFormat::fMoney || c.value <= RealEditMoneyLimit) {
            EXPECT_DOUBLE_EQ(RealEditValue(f, shown), c.value);
        }
    }
}

TEST(RealEdit, DateTexts)
{
    double v = 0;
    // Day 45000 is 15.03.2023, and the time of day is the fraction: 2.25 means 06:00, a quarter
    // day past day 2.
    ASSERT_TRUE(StrToDateTimeValue(QStringLiteral("15.03.2023"), v));
    EXPECT_DOUBLE_EQ(v, 45000);
    ASSERT_TRUE(StrToDateTimeValue(QStringLiteral("01.01.1900 06:00"), v));
    EXPECT_DOUBLE_EQ(v, 2.25);
    // A day or month out of range is refused rather than rolled over.
    EXPECT_FALSE(StrToDateTimeValue(QStringLiteral("32.13.2023"), v));
    TRealEditFormat f;
    f.FormatReal = TRealFormat::fDateTime;
    f.FormatSize = QStringLiteral("dd.mm.yyyy");
    // Text that is not a date reads as 0 in the date format.
    EXPECT_EQ(RealEditValue(f, QStringLiteral("kein Datum")), 0);
}

TEST(RealEdit, DayCountsBeyondAnyDateGiveNoDate)
{
    // Day counts far beyond any date, infinity and NaN must yield an invalid QDateTime and an
    // empty text.
    const double cases[] = {1e300, -1e300, 9.3e18, -9.3e18, 1.000001e12, std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    for (const double value : cases) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(ValueToDateTime(value).isValid());
        EXPECT_EQ(FormatDateTimeValue(QStringLiteral("dd.mm.yyyy"), value), QString());
    }
    // The fraction 0.25 adds six hours to day 45000.
    EXPECT_EQ(ValueToDateTime(45000.25), QDateTime(QDate(2023, 3, 15), QTime(6, 0)));
}

TEST(RealEdit, MissingPriceReadsBackAsTheMarker)
{
    for (const QString& unit : {QString(), QStringLiteral("/ m")}) {
        SCOPED_TRACE(unit.toStdString());
        TRealEditFormat f;
        f.FormatReal = TRealFormat::fMoney;
        f.unitDesc = unit;
        // The marker must survive the full cycle: shown as text, read back as the marker, then
        // shown again as the same text, with or without a unit.
        const QString shown = RealEditText(f, MoneyMissingMarker);
        EXPECT_EQ(shown, unit.isEmpty() ? QStringLiteral("---,-- \u20AC") : QStringLiteral("---,-- \u20AC / m"));
        EXPECT_EQ(RealEditValue(f, shown), MoneyMissingMarker);
        EXPECT_EQ(RealEditText(f, RealEditValue(f, shown)), shown);
    }
    TRealEditFormat number;
    // Only the money format knows the marker; the plain number format reads it as 0.
    EXPECT_EQ(RealEditValue(number, QStringLiteral("---,-- \u20AC")), 0);
}
