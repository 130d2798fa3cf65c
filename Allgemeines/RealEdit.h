#pragma once

#include <QDateTime>
#include <QString>

// Text and value of the numeric edit field: formats, units and the simple
// left-to-right calculator, usable without a window.

enum class TRealFormat { fNumber, fMoney, fFixed, fDateTime, fString };

struct TRealEditFormat {
    TRealFormat FormatReal = TRealFormat::fNumber;
    QString FormatSize = QStringLiteral("0.2"); // width.precision, or the date pattern
    QString unitDesc;
    bool ZeroCompression = true;
};

// Money above this amount is shown as "---,-- €".
constexpr double RealEditMoneyLimit = 1e13;

QString RealEditText(const TRealEditFormat& format, double x);
// The value of a shown or typed text: 0 for an empty text or an error.
double RealEditValue(const TRealEditFormat& format, const QString& text);
// Evaluates "12+3,5*2" from left to right, without precedence, after
// cutting the text at its first blank; false when a number is malformed.
// Dots in a number are read by TausenderpunkteLesen: "1.234,5" is 1234.5,
// "2.5" is 2.5.
bool EvaluateLeftToRight(const QString& text, double& result);

// Dates as day numbers since 30.12.1899, with the time as the fraction.
double DateTimeToValue(const QDateTime& dateTime);
// Invalid for a value beyond 1e12 days either way (or not a number).
QDateTime ValueToDateTime(double value);
// Formats a day number with a date pattern such as "dd.mm.yyyy hh:nn".
QString FormatDateTimeValue(const QString& pattern, double value);
// Reads "dd.mm.yyyy", "dd.mm.yyyy hh:nn[:ss]" or "hh:nn[:ss]"; false on error.
bool StrToDateTimeValue(const QString& text, double& value);
