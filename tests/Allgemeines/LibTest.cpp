/*
 * Tests the general helpers: number readers for German-style text with a decimal comma and
 * grouping dots, number formatting and Format masks, rounding to integers and decimals, comparison
 * with a tolerance, token readers that consume the front of a string, J/N booleans, text and path
 * helpers, and small array and sort helpers. Most tests are tables of input and expected result
 * run under SCOPED_TRACE, so a failure names its input. Two tests check against the standard
 * library with seeded random input: decimal reading against std::from_chars and QuickSort against
 * std::sort.
 */
#include "Allgemeines/Lib.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

QString u(const char16_t* s)
{
    // Turns a UTF-16 literal into a QString, so tables can hold umlauts in char16_t strings.
    return QString::fromUtf16(s);
}

// --- Number parsing -----------------------------------------------------------

TEST(LibParse, StrToFloatTolerant)
{
    // Leading blanks are skipped and a blank ends the number, so "  1.234,56 m" reads 1234.56,
    // while a tab does not cut. A comma is the decimal point and dots group thousands; a single
    // dot counts as decimal only where it cannot group three digits, so 1.5 is 1.5 but 1.200 is
    // 1200. Two commas, letters without a blank, a bare exponent, a lone sign and values beyond
    // the double range give the default.
    const struct {
        const char16_t* text;
        double def;
        double want;
    } cases[] = {
        {u"  1.234,56 m", 0, 1234.56},
        {u"", 7, 7},
        {u"   ", 7, 7},
        {u"abc", 7, 7},
        {u"nan", 0, 0},
        {u"1.5", 0, 1.5},        // a lone dot that cannot separate thousands is decimal
        {u"1.2 m", 0, 1.2},
        {u"1.2345", 0, 1.2345},
        {u".5", 0, 0.5},
        {u"1.200", 0, 1200},     // ambiguous: stays a thousands separator
        {u"1.200,5", 0, 1200.5},
        {u"1.234.567", 0, 1234567},
        {u"1.2.3", 0, 123},      // several dots: thousands as before
        {u"12,5 m", 0, 12.5},
        {u"-0,25", 0, -0.25},
        {u"+3", 0, 3},
        {u",5", 0, 0.5},
        {u"1,5E3", 0, 1500},
        {u"1,5e-2", 0, 0.015},
        {u"1,2,3", 9, 9},
        {u"12abc", 9, 9},
        {u"1e", 9, 9},
        {u"-", 9, 9},
        {u"1e999", 9, 9},        // out of range
        {u"12\t5", 9, 9},        // only a blank cuts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(u(c.text)));
        EXPECT_DOUBLE_EQ(StrToFloatTolerant(u(c.text), c.def), c.want);
    }
    // Upper-case NAN, also with blanks around it, reads as NaN.
    EXPECT_TRUE(std::isnan(StrToFloatTolerant(QStringLiteral("NAN"), 0)));
    EXPECT_TRUE(std::isnan(StrToFloatTolerant(QStringLiteral(" NAN "), 0)));
}

// The strict reader of typed figures: "1.2.3" was read as 123, "2,5.3" as
// 2,53 and "1..5" as 15. What it accepts it reads as the tolerant reader
// does, so the grid shows what the row holds.
TEST(LibParse, EindeutigeZahlLesen)
{
    // Refused texts: mixed or misplaced separators, a group that is not three digits, and
    // ambiguous forms such as 0.500. Accepted texts must read alike through StrToFloatTolerant, as
    // the loop checks.
    const struct {
        const char16_t* text;
        bool ok;
        double want;
    } cases[] = {
        {u"12,5", true, 12.5},
        {u"1.2", true, 1.2},
        {u"1.2345", true, 1.2345},
        {u".5", true, 0.5},
        {u"1.5e3", true, 1500},
        {u"1.200", true, 1200},
        {u"-1.200", true, -1200},
        {u"1.234,5", true, 1234.5},
        {u"12.345.678", true, 12345678},
        {u"999.999,99", true, 999999.99},
        {u"2,5.3", false, 0},
        {u"1..5", false, 0},
        {u"1.2.3", false, 0},
        {u"1.200.5", false, 0},
        {u"1.2,5", false, 0},
        {u"1.234,5.6", false, 0},
        {u"1,2,3", false, 0},
        {u"1234.567", false, 0},   // no group of three before it
        {u"0.500", false, 0},      // 0,5 or 500: said, not guessed
        {u".500", false, 0},
        {u"1.", true, 1},          // as "1,"
        {u"1.234.", false, 0},
        {u"1.23x", false, 0},
        {u"abc", false, 0},
        {u"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(u(c.text)));
        // Starts at -7 so a refused text can be seen to leave x unchanged.
        double x = -7;
        EXPECT_EQ(EindeutigeZahlLesen(u(c.text), x), c.ok);
        EXPECT_DOUBLE_EQ(x, c.ok ? c.want : -7);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(StrToFloatTolerant(u(c.text), -7), c.want);
        }
    }
}

TEST(LibParse, StrToIntTolerant)
{
    // A blank ends the number, so 1.200 Stk is 1200. A $ or 0x prefix reads hex as 32 unsigned
    // bits, so $FFFFFFFF is -1 and $80000000 the int minimum. Decimal values outside int, the
    // negated $80000000, and trailing characters without a blank give the default.
    const struct {
        const char16_t* text;
        int def;
        int want;
    } cases[] = {
        {u"1.200 Stk", 0, 1200},
        {u"$1F", 0, 31},
        {u"$1f", 0, 31},
        {u"x", 5, 5},
        {u"", 5, 5},
        {u"12 Stk", 0, 12},
        {u"-17", 0, -17},
        {u"12,5", 5, 5},         // "," is no digit and not trailing: no integer
        {u"2147483647", 0, 2147483647},
        {u"-2147483648", 0, std::numeric_limits<int>::min()},
        {u"2147483648", 5, 5},
        {u"$FFFFFFFF", 0, -1},
        {u"$80000000", 0, std::numeric_limits<int>::min()},
        {u"-$7FFFFFF0", 0, -2147483632},
        {u"-$80000000", 5, 5},   // its negation has no 32-bit value
        {u"$1G", 5, 5},          // hex text keeps its trailing characters
        {u"0x10", 0, 16},
        {u"Stk", 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(u(c.text)));
        EXPECT_EQ(StrToIntTolerant(u(c.text), c.def), c.want);
    }
}

TEST(LibParse, LargestNumbersReadBack)
{
    // Written with 15 digits the largest double rounds up beyond itself.
    for (const double x : {std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()}) {
        // The general form, FormatNumber with three decimals and VarToStrDefault must each read
        // back to exactly the largest and lowest double.
        for (const QString& text : {FloatToStrGeneral(x), FormatNumber(x, 3, false), VarToStrDefault(x, QString())}) {
            SCOPED_TRACE(text.toStdString());
            EXPECT_EQ(StrToFloatTolerant(text, 0), x);
        }
    }
    // The 15-digit form is checked literally, so the reader must accept it as the largest double.
    EXPECT_EQ(FloatToStrGeneral(std::numeric_limits<double>::max()), u"1,79769313486232E308");
    const struct {
        const char16_t* text;
        double want;
    } cases[] = {
        {u"1,7976931348623157E308", std::numeric_limits<double>::max()},
        {u"-1,79769313486232E308", std::numeric_limits<double>::lowest()},
        {u"1,79769313486233E308", 9},   // beyond the rounding: out of range
        {u"1,8E308", 9},
        {u"1E-400", 9},                 // too small stays refused too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(u(c.text)));
        EXPECT_EQ(StrToFloatTolerant(u(c.text), 9), c.want);
    }
}

// Decimals of up to 17 digits, as cells and files hold them, read to the
// same double as the C++ library's correctly rounded reader gives: short
// ones take a shorter way, which must not round differently.
TEST(LibParse, DecimalsReadAsCorrectlyRounded)
{
    // Seed 42 makes the 20000 cases the same on every run.
    std::mt19937_64 rng(42);
    const auto zahl = [&rng](int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(rng); };
    for (int fall = 0; fall < 20000; ++fall) {
        std::string ziffern;
        for (int i = zahl(1, 17); i > 0; --i)
            ziffern.push_back(char('0' + zahl(0, 9)));
        const int komma = zahl(0, int(ziffern.size()));
        const std::string vorzeichen = zahl(0, 3) == 0 ? "-" : "";
        // One to 17 digits with the point anywhere, at either end included, and a minus in about a
        // quarter of cases; the dot form goes to std::from_chars, the comma form to the code under
        // test.
        const std::string punkt = vorzeichen + ziffern.substr(0, size_t(komma)) + "." + ziffern.substr(size_t(komma));
        const QString text = QString::fromStdString(punkt).replace(QLatin1Char('.'), QLatin1Char(','));
        SCOPED_TRACE(text.toStdString());
        double erwartet = 0;
        ASSERT_EQ(std::from_chars(punkt.data(), punkt.data() + punkt.size(), erwartet).ec, std::errc());
        double gelesen = 0;
        ASSERT_TRUE(TryStrToFloat(text, gelesen));
        // Comparing bit patterns makes a one-ulp difference or a wrong sign of zero fail.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(gelesen), std::bit_cast<std::uint64_t>(erwartet));
        EXPECT_EQ(StrToFloatTolerant(text, 9), erwartet);
    }
    double x = 0;
    // TryStrToFloat is strict: no blank, no dot, one comma at most, and some digit required.
    for (const char16_t* falsch : {u"", u"-", u",", u"1,2,3", u"1.5", u"1 5", u"12a"})
        EXPECT_FALSE(TryStrToFloat(QStringView(falsch), x)) << QString::fromUtf16(falsch).toStdString();
}

TEST(LibParse, VariantsWithDefault)
{
    // A null variant and a typed null QString give the default, while a valid empty string stays
    // empty; numbers use a decimal comma, dates dd.MM.yyyy.
    EXPECT_EQ(VarToStrDefault(QVariant(), QStringLiteral("d")), u"d");
    EXPECT_EQ(VarToStrDefault(QVariant(QMetaType::fromType<QString>()), QStringLiteral("d")), u"d"); // SQL NULL
    EXPECT_EQ(VarToStrDefault(QVariant(12), QStringLiteral("d")), u"12");
    EXPECT_EQ(VarToStrDefault(QVariant(1234.5), QStringLiteral("d")), u"1234,5");
    EXPECT_EQ(VarToStrDefault(QVariant(QStringLiteral("abc")), QStringLiteral("d")), u"abc");
    EXPECT_EQ(VarToStrDefault(QVariant(QString()), QStringLiteral("d")), u"");
    EXPECT_EQ(VarToStrDefault(QVariant(QDate(2024, 3, 1)), QStringLiteral("d")), u"01.03.2024");
    // An invalid date or time is no value.
    EXPECT_EQ(VarToStrDefault(QVariant(QDate()), QStringLiteral("d")), u"d");
    EXPECT_EQ(VarToStrDefault(QVariant(QTime()), QStringLiteral("d")), u"d");
    EXPECT_EQ(VarToStrDefault(QVariant(QDateTime()), QStringLiteral("d")), u"d");

    const struct {
        QVariant v;
        int want;
    } ints[] = {
        {QVariant(), 9}, {QVariant(QStringLiteral("")), 9}, {QVariant(QStringLiteral("42")), 42},
        {QVariant(QStringLiteral("4 2")), 9}, {QVariant(QStringLiteral("2,5")), 2}, {QVariant(QStringLiteral("3,5")), 4},
        {QVariant(QStringLiteral("x")), 9}, {QVariant(7.6), 8}, {QVariant(1e12), 9}, {QVariant(qlonglong(5)), 5},
        {QVariant(true), 1}, {QVariant(QDate(1900, 1, 1)), 2}, // day count of the stored date value
        {QVariant(QDateTime(QDate(1900, 1, 1), QTime(18, 0))), 3}, {QVariant(QDate()), 9},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(qPrintable(c.v.toString()));
        EXPECT_EQ(VarToIntDefault(c.v, 9), c.want);
    }

    const struct {
        QVariant v;
        double want;
    } floats[] = {
        {QVariant(), 9}, {QVariant(QStringLiteral("")), 9}, {QVariant(QStringLiteral("12,5 m")), 12.5},
        {QVariant(QStringLiteral(" 12,5")), 9}, // not trimmed: a leading blank leaves nothing
        {QVariant(QStringLiteral("1.234,5")), 9}, {QVariant(QStringLiteral("x")), 9}, {QVariant(2.25), 2.25},
        {QVariant(3), 3}, {QVariant(QDate(1900, 1, 1)), 2}, {QVariant(QDate()), 9}, {QVariant(QDateTime()), 9},
    };
    for (const auto& c : floats) {
        SCOPED_TRACE(qPrintable(c.v.toString()));
        EXPECT_DOUBLE_EQ(VarToFloatDefault(c.v, 9), c.want);
    }
}

// --- Number formatting --------------------------------------------------------

TEST(LibFormat, FormatNumber)
{
    // A negative count of decimals is a maximum that drops trailing zeros, so 2.5 with -3 gives
    // 2,5 and 100 with -2 gives 100. Thousands are grouped with dots; 2.675 gives 2,68 and 999.995
    // gives 1.000,00, and -0.001 loses its sign once rounded to 0,00. emptyIfZero turns 0 into an
    // empty string, and a unit follows after a blank.
    const struct {
        double x;
        int decimals;
        bool emptyIfZero;
        const char16_t* unit;
        const char16_t* want;
    } cases[] = {
        {0, 2, true, u"m", u""},
        {0, 2, false, u"m", u"0,00 m"},
        {2.5, -3, false, u"", u"2,5"},
        {3, -2, false, u"", u"3"},
        {1234.5, 2, false, u"", u"1.234,50"},
        {1234.5, -3, false, u"", u"1.234,5"},
        {1234.5, -3, false, u"m", u"1.234,5 m"},
        {12, -3, false, u"", u"12"},
        {-1234567.891, 2, false, u"", u"-1.234.567,89"},
        {999.995, 2, false, u"", u"1.000,00"},
        {2.675, 2, false, u"", u"2,68"},
        {1.0005, 3, false, u"", u"1,001"},
        {-0.001, 2, false, u"", u"0,00"},
        {100, 0, false, u"Stk", u"100 Stk"},
        {100, -2, false, u"", u"100"},       // the zeros before the point stay
        {123456, 0, false, u"", u"123.456"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(FormatNumber(c.x, c.decimals, c.emptyIfZero, u(c.unit)), u(c.want));
    }
}

// FormatNumber is the "%0.*n" format, also where the precision is large.
TEST(LibFormat, FormatNumberFollowsTheNumberFormat)
{
    // With d decimals FormatNumber must equal Format("%0.*n") with d; with -d, that text with
    // trailing zeros and a final comma cut off, even at a million decimals.
    for (const double x : {0.0, 1234.5, -0.125, 987654321.0625})
        for (const int decimals : {0, 1, 3, 18, 25, 1000000}) {
            SCOPED_TRACE(testing::Message() << x << " " << decimals);
            const QString n = Format(u"%0.*n", {decimals, x});
            EXPECT_EQ(FormatNumber(x, decimals), n);
            QString trimmed = n;
            while (trimmed.endsWith(u'0'))
                trimmed.chop(1);
            if (trimmed.endsWith(u','))
                trimmed.chop(1);
            EXPECT_EQ(FormatNumber(x, -decimals), decimals == 0 ? n : trimmed);
        }
    // The int minimum, whose negation does not fit an int, still acts as a large maximum and gives
    // 1,5.
    EXPECT_EQ(FormatNumber(1.5, std::numeric_limits<int>::min()), u"1,5");
}

TEST(LibFormat, FloatToStrDotAndGeneral)
{
    // FloatToStrDot writes a dot, no grouping and a fixed number of decimals; 2.5 with none gives
    // 3.
    EXPECT_EQ(FloatToStrDot(12.5, 2), u"12.50");
    EXPECT_EQ(FloatToStrDot(-12.5, 1), u"-12.5");
    EXPECT_EQ(FloatToStrDot(1234567.125, 3), u"1234567.125");
    EXPECT_EQ(FloatToStrDot(2.5, 0), u"3");

    const struct {
        double x;
        const char16_t* want;
    } cases[] = {
        {0, u"0"}, {1234.5, u"1234,5"}, {-0.25, u"-0,25"}, {0.1, u"0,1"}, {1.0 / 3, u"0,333333333333333"},
        {123456789012345.0, u"123456789012345"}, {1e15, u"1E15"}, {0.00001, u"0,00001"}, {0.000001, u"1E-6"},
        {1.5e-7, u"1,5E-7"}, {100, u"100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(FloatToStrGeneral(c.x), u(c.want));
    }
    EXPECT_EQ(FloatToStrGeneral(std::numeric_limits<double>::quiet_NaN()), u"NAN");
}

TEST(LibFormat, FormatMasks)
{
    // %m adds grouping and " €", %n groups without a currency, * takes the precision from the
    // arguments, %1:s picks an argument by index, and %2.2d pads the digits to two. A specifier
    // whose argument is missing or of the wrong type is kept as written, and a % followed by a
    // blank stays.
    const struct {
        const char16_t* mask;
        QVariantList args;
        const char16_t* want;
    } cases[] = {
        {u"%0.3f m", {2.5}, u"2,500 m"},
        {u"%1.1f cm", {0.0}, u"0,0 cm"},
        {u"%0.3f m³", {1.23456}, u"1,235 m³"},
        {u"%0.2f m", {1234.5}, u"1234,50 m"},
        {u"%m", {1234.5}, u"1.234,50 €"},
        {u"%m", {-0.5}, u"-0,50 €"},
        {u"%.0m", {12}, u"12 €"},
        {u"%n", {1234567.0}, u"1.234.567,00"},
        {u"%.*f", {3, 1.5}, u"1,500"},
        {u"%0.*n", {1, 1234.56}, u"1.234,6"},
        {u"%2.2d", {5}, u"05"},
        {u"%2.2d", {123}, u"123"},
        {u"%2.2d", {-5}, u"-05"},
        {u"%6.0d", {42}, u"    42"},
        {u"%-6d|", {42}, u"42    |"},
        {u"%d Stk", {0}, u"0 Stk"},
        {u"%x", {255}, u"FF"},
        {u"%s und %s", {QStringLiteral("a"), QStringLiteral("b")}, u"a und b"},
        {u"%1:s %0:s", {QStringLiteral("a"), QStringLiteral("b")}, u"b a"},
        {u"%.2s", {QStringLiteral("abc")}, u"ab"},
        {u"100%%", {}, u"100%"},
        {u"%f", {1.0}, u"1,00"},
        {u"%e", {1234.5}, u"1,23450000000000E+003"},
        {u"%g", {0.5}, u"0,5"},
        // unfitting or missing arguments leave the specifier
        {u"%d", {1.5}, u"%d"},
        {u"%d und %d", {1}, u"1 und %d"},
        {u"%s", {7}, u"%s"},
        {u"%y", {7}, u"%y"},
        {u"50 %", {}, u"50 %"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(u(c.mask)));
        EXPECT_EQ(Format(u(c.mask), c.args), u(c.want));
    }
    EXPECT_EQ(Format(u"%0.3f m", {1.5}), u"1,500 m");

    // Money: a negative number of decimals counts as none.
    EXPECT_EQ(FormatMoney(1234.5), u"1.234,50 €");
    // Zero decimals round 1234.5 up to 1.235; negative counts act the same, so 0.5 gives 1 €.
    EXPECT_EQ(FormatMoney(1234.5, 0), u"1.235 €");
    for (const int decimals : {-1, -5, -100})
        EXPECT_EQ(FormatMoney(0.5, decimals), u"1 €") << decimals;
}

// --- Rounding and comparison ----------------------------------------------------

TEST(LibRound, RoundInt64AndTrunc)
{
    const struct {
        long double x;
        int64_t round, trunc;
    } cases[] = {
        {2.5L, 3, 2}, {-2.5L, -3, -2}, {0, 0, 0}, {2.4999L, 2, 2}, {-0.5L, -1, 0}, {1e15L + 0.5L, 1000000000000001LL, 1000000000000000LL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(double(c.x));
        EXPECT_EQ(RoundInt64(c.x), c.round);
        EXPECT_EQ(TruncInt64(c.x), c.trunc);
    }
    // Beyond the range: saturated, never undefined.
    EXPECT_EQ(RoundInt64(1e30L), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(TruncInt64(-1e30L), std::numeric_limits<int64_t>::min());
    // NaN gives 0.
    EXPECT_EQ(RoundInt64(std::numeric_limits<long double>::quiet_NaN()), 0);
}

// Doubles and long doubles next to the halves and the limits of exact
// doubles round as adding a half in long double and cutting off does.
TEST(LibRound, RoundInt64NextToHalvesAndLimits)
{
    const auto erwartet = [](long double x) -> int64_t {
        if (x > 0)
            return int64_t(x + 0.5L);
        if (x < 0)
            return int64_t(x - 0.5L);
        return 0;
    };
    std::vector<long double> werte;
    // Each value is tried with both neighbouring doubles and negated: small halves, the region
    // near 2^52 and 2^53 where doubles lose their fraction, 2^62 and a tiny value.
    for (const double d : {0.5, 1.5, 2.5, 1e15 + 0.5, 0x1p52 - 0.5, 0x1p52, 0x1p53, 4503599627370495.5, 0x1p62, 1e-300}) {
        for (const double x : {d, std::nextafter(d, 0.0), std::nextafter(d, 1e300)}) {
            werte.push_back(x);
            werte.push_back(-x);
        }
    }
    // Long doubles that no double holds.
    for (const long double x : {0.5L - 0x1p-60L, 2.5L + 0x1p-60L, 0x1p52L - 0.5L + 0x1p-11L})
        for (const long double s : {x, -x})
            werte.push_back(s);
    for (const long double x : werte) {
        SCOPED_TRACE(double(x));
        EXPECT_EQ(RoundInt64(x), erwartet(x));
    }
    // Infinities saturate like the finite values beyond the range.
    EXPECT_EQ(RoundInt64(std::numeric_limits<double>::infinity()), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(RoundInt64(-std::numeric_limits<double>::infinity()), std::numeric_limits<int64_t>::min());
}

TEST(LibRound, RoundDecimals)
{
    const struct {
        double x;
        int decimals;
        char16_t mode;
        double want;
    } cases[] = {
        {2.675, 2, u'=', 2.68}, {1.21, 1, u'+', 1.3}, {1.200000001, 1, u'+', 1.2}, {1.29, 1, u'-', 1.2},
        {1.299999999, 1, u'-', 1.3}, {-1.25, 1, u'=', -1.3}, {-1.21, 1, u'+', -1.2}, {-1.21, 1, u'-', -1.3},
        {7.5, 0, u'=', 8}, {7.5, 9, u'=', 8}, {7.5, -1, u'=', 8}, {7.1, 0, u'+', 8}, {1.2345678, 6, u'=', 1.234568},
        {0.0, 3, u'+', 0.0}, {1.2, 3, u'+', 1.2}, {1.2, 6, u'+', 1.2}, {-1.2, 4, u'-', -1.2},
        {1.2001, 3, u'+', 1.201}, {1.2004, 3, u'-', 1.2}, {0.1234565, 6, u'=', 0.123457}, {5.0, 2, u'+', 5.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.decimals << " " << char(c.mode));
        EXPECT_DOUBLE_EQ(RoundDecimals(c.x, c.decimals, QChar(c.mode)), c.want);
    }
}

TEST(LibRound, CompareWithTolerance)
{
    const struct {
        const char16_t* op;
        double a, b;
        bool want;
    } cases[] = {
        {u">=", 1.0, 1.0000001, true}, {u"<>", 1.0, 1.0000001, false}, {u"=", 1.0, 1.0000001, true},
        {u"=", 1.0, 1.01, false},     {u"<>", 1.0, 1.01, true},         {u">", 1.01, 1.0, true},
        {u">", 1.0001, 1.0, false},   {u"<", 1.0, 1.01, true},          {u"<", 1.0, 1.0001, false},
        {u"<=", 1.0001, 1.0, true},   {u"<=", 1.01, 1.0, false},        {u">=", 0.99, 1.0, false},
        {u"==", 1.0, 1.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(u(c.op)));
        EXPECT_EQ(CompareWithTolerance(u(c.op), c.a, c.b, 0.001), c.want);
    }
    EXPECT_TRUE(FloatEqual(1.0, 1.0005, 0.001));
    EXPECT_FALSE(FloatEqual(1.0, 1.002, 0.001));
    double a = 1, b = 2;
    ExchangeDoubles(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

// --- Tokenizing -------------------------------------------------------------------

TEST(LibToken, NextTokenWalksTheFields)
{
    // NextToken returns the text before the separator and removes both from s; without a separator
    // it returns the rest and empties s, and an empty s gives an empty token.
    QString s = QStringLiteral("a|b|");
    EXPECT_EQ(NextToken(s, u'|'), u"a");
    EXPECT_EQ(NextToken(s, u'|'), u"b");
    EXPECT_EQ(s, u"");
    EXPECT_EQ(NextToken(s, u'|'), u"");
    EXPECT_EQ(s, u"");

    s = QStringLiteral("abc");
    EXPECT_EQ(NextToken(s, u'|'), u"abc");
    EXPECT_TRUE(s.isEmpty());

    s = QStringLiteral("12x34X56"); // a letter separator matches either case
    EXPECT_EQ(NextToken(s, u'X'), u"12");
    EXPECT_EQ(NextToken(s, u'X'), u"34");
    EXPECT_EQ(s, u"56");

    s = QStringLiteral("a<->b<->c");
    // NextTokenStr splits on a separator of several characters the same way.
    EXPECT_EQ(NextTokenStr(s, QStringLiteral("<->")), u"a");
    EXPECT_EQ(s, u"b<->c");
}

TEST(LibToken, NextLine)
{
    // CR LF and a lone LF each end a line and are removed with it.
    QString s = QStringLiteral("x\r\ny");
    EXPECT_EQ(NextLine(s), u"x");
    EXPECT_EQ(s, u"y");
    s = QStringLiteral("\ny");
    EXPECT_EQ(NextLine(s), u"");
    EXPECT_EQ(s, u"y");
    // A CR alone ends a line too (files of old Macs); it was kept in it.
    s = QStringLiteral("a\rb\nc");
    EXPECT_EQ(NextLine(s), u"a");
    EXPECT_EQ(s, u"b\nc");
    // Two CRs give an empty line between them.
    s = QStringLiteral("a\r\rb");
    EXPECT_EQ(NextLine(s), u"a");
    EXPECT_EQ(NextLine(s), u"");
    EXPECT_EQ(s, u"b");
    s = QStringLiteral("last");
    EXPECT_EQ(NextLine(s), u"last");
    EXPECT_TRUE(s.isEmpty());
}

// CR LF, CR and LF each end a line: a file with CR alone was one line.
TEST(LibToken, TextZeilen)
{
    using namespace Qt::StringLiterals;
    // LF followed by CR counts as two breaks, only CR LF as one. A final break leaves an empty
    // last line, and an empty text is one empty line.
    const std::pair<const char16_t*, QStringList> faelle[] = {
        {u"a\r\nb\r\n", {u"a"_s, u"b"_s, u""_s}},
        {u"a\rb\rc", {u"a"_s, u"b"_s, u"c"_s}},
        {u"a\nb\r\rc\n\r", {u"a"_s, u"b"_s, u""_s, u"c"_s, u""_s, u""_s}},
        {u"\r\n", {u""_s, u""_s}},
        {u"", {u""_s}},
    };
    for (const auto& [text, zeilen] : faelle) {
        SCOPED_TRACE(qPrintable(QString::fromUtf16(text)));
        EXPECT_EQ(TextZeilen(QString::fromUtf16(text)), zeilen);
    }
}

TEST(LibToken, TypedTokens)
{
    // NextFloat reads like the tolerant reader and NextInt gives the default for an empty token.
    // NextJN is true for J, false for j and N, and gives the default for an empty token. NextChar
    // gives the first character, or the default once nothing is left.
    QString s = QStringLiteral("1.234,5|12 Stk||J|j||N|Ab|");
    EXPECT_DOUBLE_EQ(NextFloat(s, u'|', 9), 1234.5);
    EXPECT_EQ(NextInt(s, u'|', 9), 12);
    EXPECT_EQ(NextInt(s, u'|', 9), 9);
    EXPECT_TRUE(NextJN(s, u'|', false));
    EXPECT_FALSE(NextJN(s, u'|', true)); // only upper-case "J"
    EXPECT_TRUE(NextJN(s, u'|', true));  // empty token
    EXPECT_FALSE(NextJN(s, u'|', true));
    EXPECT_EQ(NextChar(s, u'|', u'?'), QChar(u'A'));
    EXPECT_EQ(NextChar(s, u'|', u'?'), QChar(u'?'));
}

TEST(LibToken, NextWord)
{
    // NextWord skips to the first letter, umlauts included, and takes letters plus the extra
    // characters given; digits are not letters, so 12 is skipped and the first word stops at _.
    QString s = u(u"  12 Überlänge_x-3, rest");
    EXPECT_EQ(NextWord(s, QString()), u(u"Überlänge"));
    EXPECT_EQ(s, u"_x-3, rest");
    EXPECT_EQ(NextWord(s, QStringLiteral("_-3")), u"_x-3");
    EXPECT_EQ(s, u", rest");
    EXPECT_EQ(NextWord(s), u"rest");
    EXPECT_EQ(s, u"");
    EXPECT_EQ(NextWord(s), u"");
}

// --- Booleans, strings, paths -----------------------------------------------------

TEST(LibText, JNBooleans)
{
    EXPECT_EQ(BoolToJN(true), QChar(u'J'));
    EXPECT_EQ(BoolToJN(false), QChar(u'N'));
    const struct {
        const char16_t* s;
        bool def, want;
    } cases[] = {{u"y", false, true}, {u"J", false, true}, {u"j", false, true}, {u"n", true, false},
                 {u"ja", false, false}, {u"ja", true, true}, {u"", true, true}, {u"x", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(u(c.s)));
        EXPECT_EQ(JNToBool(u(c.s), c.def), c.want);
    }
}

TEST(LibText, Comparisons)
{
    // Prefix test ignoring case, umlauts included; blanks count as characters, so " ab" is no
    // prefix of "ab ".
    EXPECT_TRUE(StartsText(QStringLiteral("ab"), QStringLiteral("ABc")));
    EXPECT_FALSE(StartsText(QStringLiteral("ab"), QStringLiteral("ABc"), 1));
    EXPECT_TRUE(StartsText(QString(), QStringLiteral("x")));
    EXPECT_FALSE(StartsText(QStringLiteral("abc"), QStringLiteral("ab")));
    EXPECT_FALSE(StartsText(QStringLiteral(" ab"), QStringLiteral("ab ")));
    EXPECT_TRUE(StartsText(QStringLiteral(" ab"), QStringLiteral("  abc"), 2));
    EXPECT_TRUE(StartsText(u(u"äRG"), u(u"Ärger")));

    // Case folding keeps ß as one character, so Straße does not equal STRASSE.
    EXPECT_TRUE(TextEquals(u(u"Fichte Größe"), u(u"FICHTE GRÖßE")));
    EXPECT_FALSE(TextEquals(u(u"Straße"), QStringLiteral("STRASSE")));
    EXPECT_FALSE(TextEquals(QStringLiteral("ab"), QStringLiteral("abc")));

    // The second argument adds characters to the accepted class; AllDigitsOr is false for empty
    // text.
    EXPECT_TRUE(IsAlphaOr(u'ä'));
    EXPECT_FALSE(IsAlphaOr(u'_'));
    EXPECT_TRUE(IsAlphaOr(u'_', QStringLiteral("_")));
    EXPECT_TRUE(IsAlphaOr(u'1', QStringLiteral("123")));
    EXPECT_TRUE(IsDigitOr(u'7'));
    EXPECT_FALSE(IsDigitOr(u','));
    EXPECT_TRUE(IsDigitOr(u',', QStringLiteral(",")));
    EXPECT_TRUE(AllDigitsOr(QStringLiteral("12,5"), QStringLiteral(",")));
    EXPECT_FALSE(AllDigitsOr(QStringLiteral("12,5")));
    EXPECT_FALSE(AllDigitsOr(QString()));

    EXPECT_EQ(KeepChars(QStringLiteral("a1b2c3"), QStringLiteral("0123456789")), u"123");
    EXPECT_EQ(RemoveChars(QStringLiteral("a1b2c3"), QStringLiteral("0123456789")), u"abc");
    // CharAt is 1-based and gives a null QChar outside 1 to length.
    EXPECT_EQ(CharAt(QStringLiteral("abc"), 1), QChar(u'a'));
    EXPECT_EQ(CharAt(QStringLiteral("abc"), 3), QChar(u'c'));
    EXPECT_EQ(CharAt(QStringLiteral("abc"), 0), QChar());
    EXPECT_EQ(CharAt(QStringLiteral("abc"), 4), QChar());
}

TEST(LibText, Paths)
{
    const struct {
        const char16_t* a;
        const char16_t* b;
        const char16_t* want;
    } joins[] = {
        {u"/dir", u"./sub", u"/dir/sub"},
        {u"C:\\dir", u".\\sub", u"C:\\dir/sub"},
        {u"/dir/", u"/x", u"/dir//x"},              // both separators stay
        {u"C:\\dir\\", u"\\x", u"C:\\dir\\\\x"},
        {u"", u".\\x", u".\\x"},                    // an empty first part adds nothing
        {u"", u"./x", u"./x"},
        {u"/x", u"", u"/x/"},
        {u"a", u"b", u"a/b"},
        {u"a\\", u"b", u"a\\b"},
    };
    for (const auto& c : joins) {
        SCOPED_TRACE(qPrintable(u(c.a) + QStringLiteral(" + ") + u(c.b)));
        EXPECT_EQ(JoinPath(u(c.a), u(c.b)), u(c.want));
    }
    // Empty parts are skipped; no parts give an empty string.
    EXPECT_EQ(JoinPaths({QStringLiteral("/home"), QStringLiteral("./a"), QString(), QStringLiteral("b.txt")}),
              u"/home/a/b.txt");
    EXPECT_EQ(JoinPaths({}), u"");

    const struct {
        const char16_t* path;
        bool rel;
    } rels[] = {{u"", true}, {u"x", true}, {u"./x", true}, {u"/x", false}, {u"\\\\server\\x", false},
                {u"C:\\x", false}, {u"C:x", false}};
    for (const auto& c : rels)
        EXPECT_EQ(IsRelativePath(u(c.path)), c.rel) << qPrintable(u(c.path));

    EXPECT_EQ(ExtractFileNameNoExt(QStringLiteral("/a/b.c/Datei.tar.KVH")), u"Datei.tar");
    EXPECT_EQ(ExtractFileNameNoExt(QStringLiteral("C:\\x\\Auftrag.KVH")), u"Auftrag");
    EXPECT_EQ(ExtractFileNameNoExt(QStringLiteral("/a.b/ohne")), u"ohne");
    EXPECT_EQ(ExtractFileName(QStringLiteral("/a/b.c/Datei.tar.KVH")), u"Datei.tar.KVH");
    EXPECT_EQ(ExtractFileName(QStringLiteral("C:\\x\\Auftrag.KVH")), u"Auftrag.KVH");
    EXPECT_EQ(ExtractFileName(QStringLiteral("ohne")), u"ohne");
    EXPECT_EQ(ExtractFileName(QStringLiteral("ordner/")), u"");
}

TEST(LibText, ExceptionMessage)
{
    // Outside a handler the message is empty; inside one it is what() of a std::exception, and
    // empty for other thrown types.
    EXPECT_EQ(GetExceptionMessage(), u"");
    try {
        throw std::runtime_error("Datei fehlt");
    } catch (...) {
        EXPECT_EQ(GetExceptionMessage(), u"Datei fehlt");
    }
    try {
        throw 42;
    } catch (...) {
        EXPECT_EQ(GetExceptionMessage(), u"");
    }
}

// --- Arrays ---------------------------------------------------------------------------

TEST(LibArrays, AddIndexClear)
{
    StringArray a;
    // Each add returns the entry's index; with the unique flag an exact match, compared
    // case-sensitively, returns the existing index instead, while IndexOfText ignores case.
    EXPECT_EQ(AddToStringArray(a, QStringLiteral("x")), 0);
    EXPECT_EQ(AddToStringArray(a, QStringLiteral("y"), true), 1);
    EXPECT_EQ(AddToStringArray(a, QStringLiteral("x"), true), 0);
    EXPECT_EQ(AddToStringArray(a, QStringLiteral("X"), true), 2); // case-sensitive
    EXPECT_EQ(AddToStringArray(a, QStringLiteral("x"), false), 3);
    EXPECT_EQ(a.size(), 4);
    EXPECT_EQ(IndexOfText(a, QStringLiteral("Y")), 1);
    EXPECT_EQ(IndexOfText(a, QStringLiteral("z")), -1);
    ClearStringArray(a);
    EXPECT_TRUE(a.isEmpty());

    IntegerArray i;
    EXPECT_EQ(AddToIntegerArray(i, 5), 0);
    EXPECT_EQ(AddToIntegerArray(i, 7, true), 1);
    EXPECT_EQ(AddToIntegerArray(i, 5, true), 0);
    EXPECT_EQ(AddToIntegerArray(i, 5, false), 2);
    EXPECT_EQ(i, (IntegerArray{5, 7, 5}));
    ClearIntegerArray(i);
    EXPECT_TRUE(i.empty());
}

TEST(LibArrays, SortStringArrayGermanIgnoringCase)
{
    // German order ignoring case: an umlaut sorts with its base letter and after it, so apfel
    // precedes äpfel; false sorts descending.
    StringArray a{u(u"Zeder"), u(u"äpfel"), u(u"Birke"), u(u"apfel"), u(u"Öl"), u(u"Ahorn")};
    SortStringArray(a);
    EXPECT_EQ(a, (StringArray{u(u"Ahorn"), u(u"apfel"), u(u"äpfel"), u(u"Birke"), u(u"Öl"), u(u"Zeder")}));
    SortStringArray(a, false);
    EXPECT_EQ(a, (StringArray{u(u"Zeder"), u(u"Öl"), u(u"Birke"), u(u"äpfel"), u(u"apfel"), u(u"Ahorn")}));
}

TEST(LibArrays, QuickSortSortsAnyRange)
{
    std::mt19937 rng(42);
    for (int round = 0; round < 200; ++round) {
        // Up to 29 values from 0 to 9, so duplicates are frequent; only [L, R] is sorted, R
        // inclusive, and an empty vector gets R = -1.
        std::vector<int> v(rng() % 30);
        for (int& x : v)
            x = int(rng() % 10);
        const int L = v.empty() ? 0 : int(rng() % v.size());
        const int R = v.empty() ? -1 : L + int(rng() % (v.size() - L));
        std::vector<int> want = v;
        if (R > L)
            std::sort(want.begin() + L, want.begin() + R + 1);
        // QuickSort works through a comparer of two indices returning negative, zero or positive
        // and a swapper, so it can sort any indexed data.
        QuickSort([&](int i, int j) { return v[size_t(i)] - v[size_t(j)]; },
                  [&](int i, int j) { std::swap(v[size_t(i)], v[size_t(j)]); }, L, R);
        ASSERT_EQ(v, want) << "round " << round;
    }
    int calls = 0;
    // A one-element range makes no call.
    QuickSort([&](int, int) { return ++calls, 0; }, [&](int, int) { ++calls; }, 3, 3);
    EXPECT_EQ(calls, 0);
}

} // namespace
