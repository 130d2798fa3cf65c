/*
 * Converts between doubles and the texts of a real-number edit field. RealEditText formats by
 * TRealEditFormat (number, fixed, money, date-time or general) and appends the unit; RealEditValue
 * reads the text back, numbers by left-to-right evaluation, date-times through a fixed list of
 * German patterns. Date-time values count days from 30 December 1899 with the time of day as
 * fraction, and system date patterns are turned into Qt patterns before formatting.
 */
#include "Allgemeines/RealEdit.h"

#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Day 0 of date values: 1.5 is 31 December 1899, 12:00.
const QDate BaseDate(1899, 12, 30);

// Date pattern of the system ("dd.mm.yyyy hh:nn:ss") as a Qt pattern; "m"
// after an hour means minutes, as "n" does.
QString qtPattern(const QString& pattern)
{
    QString out;
    bool afterHour = false;
    const int n = int(pattern.size());
    // Each step takes a run of the same letter, case ignored, so "dd" is one run of 2.
    for (int i = 0; i < n;) {
        const QChar c = pattern[i].toLower();
        int run = 1;
        while (i + run < n && pattern[i + run].toLower() == c)
            ++run;
        // A quoted part is copied as a Qt literal; without a closing quote it runs to the end.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = int(pattern.indexOf(pattern[i], i + 1));
            const QString lit = pattern.mid(i + 1, end < 0 ? -1 : end - i - 1);
            out += QLatin1Char('\'') + lit + QLatin1Char('\'');
            i = end < 0 ? n : end + 1;
            continue;
        }
        switch (c.unicode()) {
        case 'y': out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
        case 'm':
            // Minutes right after an hour, months otherwise: "hh:mm" becomes "HH:mm", "dd.mm"
            // becomes "dd.MM".
            out += afterHour ? QString(std::min(run, 2), QLatin1Char('m')) : QString(std::min(run, 4), QLatin1Char('M'));
            afterHour = false;
            break;
        case 'd': out += QString(std::min(run, 4), QLatin1Char('d')); break;
        case 'h': out += QString(std::min(run, 2), QLatin1Char('H')); afterHour = true; break;
        case 'n': out += QString(std::min(run, 2), QLatin1Char('m')); afterHour = false; break;
        case 's': out += QString(std::min(run, 2), QLatin1Char('s')); break;
        case 'z': out += run >= 3 ? QStringLiteral("zzz") : QStringLiteral("z"); break;
        case '/': out += QString(QLatin1Char('.')).repeated(run); break;
        default:
            // Other letters are quoted, so Qt does not read them as pattern letters.
            if (c.isLetter())
                out += QLatin1Char('\'') + QString(pattern[i]).repeated(run) + QLatin1Char('\'');
            else
                out += QString(pattern[i]).repeated(run);
        }
        i += run;
    }
    return out;
}

} // namespace

// Evaluates without precedence, left to right: "2+3*4" gives 20. Text from the first blank on is
// dropped, so "5 kg" reads as 5; characters other than digits, separators and + - * / are skipped.
bool EvaluateLeftToRight(const QString& text, double& result)
{
    QString s = text.trimmed();
    const int blank = int(s.indexOf(QLatin1Char(' ')));
    if (blank >= 0)
        s.truncate(blank);
    double total = 0;
    QChar op = QLatin1Char('+');
    QString number;
    bool ok = true;
    // Applies the pending operator to the gathered number; an empty number counts as 0, so "-5"
    // gives 0 - 5 = -5.
    const auto apply = [&] {
        double v = 0;
        // Dots are read as everywhere else: thousands separators, but a lone
        // dot that cannot be one is the decimal point (a pasted "2.5"); any
        // other dot ("1.2.3") makes it no number.
        if (std::any_of(number.cbegin(), number.cend(), [](QChar c) { return c.isDigit() || c == u','; })
            && !EindeutigeZahlLesen(number, v))
            ok = false;
        switch (op.unicode()) {
        case '+': total += v; break;
        case '-': total -= v; break;
        case '*': total *= v; break;
        // Division by zero yields 0.
        case '/': total = v == 0 ? 0 : total / v; break;
        default: break;
        }
        number.clear();
    };
    for (const QChar c : s) {
        if (c.isDigit() || c == QLatin1Char(',') || c == QLatin1Char('.'))
            number += c;
        else if (c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('*') || c == QLatin1Char('/')) {
            apply();
            op = c;
        }
    }
    apply();
    if (!ok)
        return false;
    result = total;
    return true;
}

QString RealEditText(const TRealEditFormat& f, double x)
{
    // Zero with compression is empty text, unit included.
    if (x == 0 && f.ZeroCompression)
        return QString();
    QString text;
    switch (f.FormatReal) {
    case TRealFormat::fNumber:
        // FormatSize goes between the percent sign and the letter: ".2" gives "%.2n".
        text = Format(QString(QLatin1Char('%') + f.FormatSize + QLatin1Char('n')), {x});
        break;
    case TRealFormat::fFixed:
        text = Format(QString(QLatin1Char('%') + f.FormatSize + QLatin1Char('f')), {x});
        break;
    case TRealFormat::fMoney:
        // Amounts above RealEditMoneyLimit show a fixed placeholder in place of a number.
        text = x <= RealEditMoneyLimit ? Format(QString(QLatin1Char('%') + f.FormatSize + QLatin1Char('m')), {x})
                                       : QStringLiteral("---,-- \u20AC");
        break;
    case TRealFormat::fDateTime:
        text = FormatDateTimeValue(f.FormatSize, x);
        break;
    case TRealFormat::fString:
        text = FloatToStrGeneral(x);
        break;
    }
    if (!f.unitDesc.isEmpty())
        text += QLatin1Char(' ') + f.unitDesc;
    return text;
}

double RealEditValue(const TRealEditFormat& f, const QString& text)
{
    if (text.isEmpty())
        return 0;
    if (f.FormatReal == TRealFormat::fDateTime) {
        QString s = text;
        // Removes the unit and the blank RealEditText put before it.
        if (!f.unitDesc.isEmpty() && s.endsWith(f.unitDesc))
            s.chop(f.unitDesc.size() + 1);
        double v = 0;
        return StrToDateTimeValue(s, v) ? v : 0;
    }
    // The missing-price text reads back as the marker, so leaving such a
    // field does not turn the missing price into 0.
    if (f.FormatReal == TRealFormat::fMoney && text == RealEditText(f, MoneyMissingMarker))
        return MoneyMissingMarker;
    double v = 0;
    // Text that cannot be evaluated reads as 0.
    return EvaluateLeftToRight(text, v) ? v : 0;
}

double DateTimeToValue(const QDateTime& dateTime)
{
    const qint64 days = BaseDate.daysTo(dateTime.date());
    const double fraction = dateTime.time().msecsSinceStartOfDay() / 86400000.0;
    // Before day 0 the time is subtracted, so 29 December 1899, 06:00 is -1 - 0.25 = -1.25.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime ValueToDateTime(double value)
{
    // Far beyond any date, and a day count that no 64-bit integer holds.
    if (!(std::abs(value) <= 1e12))
        return QDateTime();
    // The time is the absolute fraction, matching DateTimeToValue: -1.25 gives day -1 and 06:00.
    const double days = std::trunc(value);
    const double fraction = std::abs(value - days);
    const QDate date = BaseDate.addDays(qint64(days));
    const int ms = int(std::llround(fraction * 86400000.0));
    // The clamp keeps a fraction that rounds up to a full day from wrapping to 00:00 of the same
    // date.
    return QDateTime(date, QTime(0, 0).addMSecs(std::min(ms, 86399999)));
}

QString FormatDateTimeValue(const QString& pattern, double value)
{
    const QDateTime dt = ValueToDateTime(value);
    if (pattern.isEmpty())
        return FloatToStrGeneral(value);
    // German locale, so month and day names come out in German.
    return QLocale(QLocale::German, QLocale::Germany).toString(dt, qtPattern(pattern));
}

bool StrToDateTimeValue(const QString& text, double& value)
{
    // Inner blanks collapse, so "1.2.2020   10:00" still matches "d.M.yyyy H:m".
    const QString s = text.trimmed().simplified();
    static const char* const dateTimes[] = {"d.M.yyyy H:m:s", "d.M.yyyy H:m", "d.M.yyyy", "d.M.yy H:m:s",
                                            "d.M.yy H:m", "d.M.yy"};
    for (const char* p : dateTimes) {
        QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(p));
        if (dt.isValid()) {
            // Qt reads two-digit years as 19xx; those before 1950 move up a century, so "1.2.25"
            // is 2025 and "1.2.75" stays 1975.
            if (QString::fromLatin1(p).contains(QLatin1String("yy")) && !QString::fromLatin1(p).contains(QLatin1String("yyyy"))
                && dt.date().year() < 1950)
                dt = dt.addYears(100);
            value = DateTimeToValue(dt);
            return true;
        }
    }
    // A time alone is a fraction of day 0: "12:00" gives 0.5.
    for (const char* p : {"H:m:s", "H:m"}) {
        const QTime t = QTime::fromString(s, QString::fromLatin1(p));
        if (t.isValid()) {
            value = t.msecsSinceStartOfDay() / 86400000.0;
            return true;
        }
    }
    return false;
}
