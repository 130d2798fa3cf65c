// Number parsing of Lib.h in the German format.
#include "Allgemeines/Lib.h"

#include "Allgemeines/LibZahlenIntern.h"
#include "platform/GermanFormat.h"

#include <QDateTime>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// Days since 30.12.1899, the date value of the stored formats.
double dateValue(const QDateTime& dt)
{
    // Parses numbers written in the German format, with kDecimal as the decimal comma and
    // kThousand as the thousands dot, and converts QVariants to string, int and double.
    // TryStrToFloat is the strict core: short plain decimals take an exact fast path, anything
    // else is rebuilt as ASCII for std::from_chars. TausenderpunkteLesen, EindeutigeZahlLesen and
    // the tolerant readers decide how dots are read, then pass the result to TryStrToFloat.
    // TryStrToInt reads decimal and '$' or 0x hexadecimal. Dates become day numbers through
    // dateValue, which WriteRegistry also reaches through VarToFloatDefault.
    static const QDate base(1899, 12, 30);
    const double days = double(base.daysTo(dt.date()));
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the base date the fraction is subtracted, so it points away from zero like the day
    // part: one day before at 06:00 gives -1.25.
    return days >= 0 ? days + frac : days - frac;
}

bool isNullish(const QVariant& v)
{
    // Empty and null variants both count as missing and yield the caller's default.
    return !v.isValid() || v.isNull();
}

// Plain decimals ("2,250", "-17") of at most 15 digits: the digits as a
// whole number divided by a power of ten are both exact doubles, so the
// quotient is the correctly rounded value that from_chars would give.
bool schlichteZahl(QStringView S, double& Value)
{
    static constexpr double zehnHoch[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    qsizetype i = 0;
    const qsizetype n = S.size();
    const bool negativ = i < n && S[i] == u'-';
    if (i < n && (S[i] == u'+' || S[i] == u'-'))
        ++i;
    std::uint64_t ziffern = 0;
    int anzahl = 0;
    int nachkomma = 0;
    bool komma = false;
    for (; i < n; ++i) {
        const char16_t c = S[i].unicode();
        if (c >= u'0' && c <= u'9') {
            // Leading zeros count toward the 15 digits; longer numbers go to the from_chars path.
            // "-17,25" gives 1725 with 2 decimals, so 1725/100 = 17.25, negated.
            if (++anzahl > 15)
                return false;
            ziffern = ziffern * 10 + (c - u'0');
            if (komma)
                ++nachkomma;
        } else if (c == kDecimal && !komma) {
            komma = true;
        } else {
            return false;
        }
    }
    if (anzahl == 0)
        return false;
    const double v = double(ziffern) / zehnHoch[nachkomma];
    Value = negativ ? -v : v;
    return true;
}

} // namespace

// --- Parsing ------------------------------------------------------------------

bool TryStrToFloat(QStringView S, double& Value)
{
    if (schlichteZahl(S, Value))
        return true;
    // Rebuilt in ASCII with '.' for the comma, because from_chars takes no leading '+' and no
    // comma.
    std::string ascii;
    ascii.reserve(size_t(S.size()));
    qsizetype i = 0;
    const qsizetype n = S.size();
    if (i < n && (S[i] == u'+' || S[i] == u'-')) {
        if (S[i] == u'-')
            ascii.push_back('-');
        ++i;
    }
    int digits = 0;
    while (i < n && S[i] >= u'0' && S[i] <= u'9') {
        ascii.push_back(char(S[i].unicode()));
        ++i;
        ++digits;
    }
    if (i < n && S[i] == kDecimal) {
        ascii.push_back('.');
        ++i;
        while (i < n && S[i] >= u'0' && S[i] <= u'9') {
            ascii.push_back(char(S[i].unicode()));
            ++i;
            ++digits;
        }
    }
    // A digit on one side of the comma is enough: ",5" and "5," are read, "," and "e5" are not.
    if (digits == 0)
        return false;
    if (i < n && (S[i] == u'e' || S[i] == u'E')) {
        ascii.push_back('e');
        ++i;
        if (i < n && (S[i] == u'+' || S[i] == u'-'))
            ascii.push_back(char(S[i++].unicode()));
        int expDigits = 0;
        while (i < n && S[i] >= u'0' && S[i] <= u'9') {
            ascii.push_back(char(S[i].unicode()));
            ++i;
            ++expDigits;
        }
        // An 'e' without exponent digits, as in "1e", is rejected.
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    const char* const end = ascii.data() + ascii.size();
    double v = 0;
    const auto res = std::from_chars(ascii.data(), end, v);
    // On overflow the text is read again as long double; only magnitudes above 1 and at most
    // 1.79769313486232e308 become the largest double, while underflow such as "1e-400" and larger
    // overflows fail.
    if (res.ec == std::errc::result_out_of_range && res.ptr == end) {
        // The 15 digits of the general format round the largest double up
        // to "1,79769313486232E308": that text stands for the largest
        // double, not for an overflow.
        long double w = 0;
        const auto wide = std::from_chars(ascii.data(), end, w);
        if (wide.ec != std::errc() || wide.ptr != end || !(std::abs(w) > 1)
            || !(std::abs(w) <= 1.79769313486232e308L))
            return false;
        v = std::copysign(std::numeric_limits<double>::max(), double(w < 0 ? -1 : 1));
    } else if (res.ec != std::errc() || res.ptr != end || !std::isfinite(v)) {
        return false;
    }
    Value = v;
    return true;
}

// Takes an optional sign, then '$' or 0x for hexadecimal; nothing after the prefix fails. More
// than 32 bits are rejected as soon as a digit passes them. Decimal covers
// -2147483648..2147483647, while hexadecimal "$FF" gives 255 and "-$1" gives -1.
bool TryStrToInt(QStringView S, int& Value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < S.size() && (S[i] == u'+' || S[i] == u'-')) {
        negative = S[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < S.size() && S[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < S.size() && S[i] == u'0' && (S[i + 1] == u'x' || S[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == S.size())
        return false;
    uint64_t v = 0;
    for (; i < S.size(); ++i) {
        const char16_t c = S[i].unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return false;
        v = v * uint64_t(base) + uint64_t(d);
        if (v > 0xFFFFFFFFull)
            return false;
    }
    if (base == 16) {
        // Hexadecimal covers the whole 32-bit pattern ($FFFFFFFF is -1);
        // the negation of $80000000 has no 32-bit value.
        const int32_t bits = int32_t(uint32_t(v));
        if (negative && bits == std::numeric_limits<int32_t>::min())
            return false;
        Value = negative ? -bits : bits;
        return true;
    }
    if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull)
        return false;
    // Negating in 64 bits keeps 2147483648 from overflowing before the cast.
    Value = negative ? int(-int64_t(v)) : int(v);
    return true;
}

// "1.234" gives "1234", "1.2" gives "1,2", "1.234,5" gives "1234,5" (a comma makes every dot a
// separator), "1.234.567" gives "1234567".
QString TausenderpunkteLesen(const QString& S)
{
    QString t = S;
    const qsizetype dot = t.indexOf(kThousand);
    if (dot < 0)
        return t;
    // A single dot not followed by exactly three digits (up to the end or
    // the decimal comma) cannot separate thousands: "1.2" means 1,2, not 12.
    if (t.indexOf(kThousand, dot + 1) < 0 && !t.contains(kDecimal)) {
        qsizetype end = dot + 1;
        while (end < t.size() && t[end] >= u'0' && t[end] <= u'9')
            ++end;
        if (end - dot - 1 != 3 || end != t.size()) {
            t[dot] = kDecimal;
            return t;
        }
    }
    t.remove(kThousand);
    return t;
}

// Stricter than TausenderpunkteLesen once there is a comma or a second dot: "1.234.567,5" is read,
// "12.34,5" fails on the short group and "0.123,4" on the leading zero. A lone dot with four
// digits, as in "1.2345", is read as 1,2345.
bool EindeutigeZahlLesen(QStringView S, double& Value)
{
    const qsizetype punkt = S.indexOf(kThousand);
    if (punkt < 0)
        return TryStrToFloat(S, Value);
    const qsizetype komma = S.indexOf(kDecimal);
    const qsizetype ende = komma < 0 ? S.size() : komma;
    const auto ziffer = [&S](qsizetype i) { return i < S.size() && S[i] >= u'0' && S[i] <= u'9'; };
    // A lone dot read as the decimal point, as TausenderpunkteLesen reads it.
    if (komma < 0 && S.indexOf(kThousand, punkt + 1) < 0) {
        qsizetype e = punkt + 1;
        while (ziffer(e))
            ++e;
        if (e - punkt - 1 != 3 || e != S.size()) {
            QString t = S.toString();
            t[punkt] = kDecimal;
            return TryStrToFloat(t, Value);
        }
    }
    // Otherwise every dot separates thousands: a first group of 1 to 3
    // digits, then groups of three up to the decimal comma.
    qsizetype i = S.startsWith(u'+') || S.startsWith(u'-') ? 1 : 0;
    const qsizetype anfang = i;
    while (i < ende && ziffer(i))
        ++i;
    // The first group has 1 to 3 digits and may not start with 0.
    if (i == anfang || i - anfang > 3 || S[anfang] == u'0')
        return false;
    while (i < ende) {
        if (S[i] != kThousand || ende - i < 4 || !ziffer(i + 1) || !ziffer(i + 2) || !ziffer(i + 3))
            return false;
        i += 4;
    }
    // A dot after the decimal comma, as in "1.234,5.6", rejects the text.
    if (S.indexOf(kThousand, ende) >= 0)
        return false;
    QString t = S.toString();
    t.remove(kThousand);
    return TryStrToFloat(t, Value);
}

bool GetippteZahlLesen(QStringView S, double& Value)
{
    // Text after the first blank is dropped unless it starts with a digit: "12,5 kg" gives 12.5,
    // while "1 234" fails.
    QStringView t = S.trimmed();
    if (const qsizetype blank = t.indexOf(u' '); blank >= 0) {
        const QStringView rest = t.sliced(blank).trimmed();
        if (!rest.isEmpty() && rest.front() >= u'0' && rest.front() <= u'9')
            return false;
        t = t.left(blank);
    }
    return !t.isEmpty() && EindeutigeZahlLesen(t, Value);
}

double StrToFloatTolerant(const QString& S, double Default)
{
    // Read in place: most texts have no thousands dot to take out.
    QStringView t = QStringView(S).trimmed();
    if (t.isEmpty())
        return Default;
    // Everything after the first blank is ignored, so "3,5 m" reads as 3.5.
    const qsizetype blank = t.indexOf(u' ');
    if (blank >= 0)
        t.truncate(blank);
    QString ohnePunkte;
    if (t.contains(kThousand)) {
        ohnePunkte = TausenderpunkteLesen(t.toString());
        t = ohnePunkte;
    }
    // Only the exact text "NAN" yields NaN; anything else that does not parse gives Default.
    if (t == u"NAN")
        return std::numeric_limits<double>::quiet_NaN();
    double v;
    return TryStrToFloat(t, v) ? v : Default;
}

int StrToIntTolerant(const QString& S, int Default)
{
    QString t = S.trimmed();
    if (t.isEmpty())
        return Default;
    // Every dot is removed and trailing non-digits are cut unless the text starts with '$':
    // "1.000" gives 1000, "12 Stück" gives 12.
    t.remove(kThousand);
    if (!t.startsWith(u'$')) {
        while (!t.isEmpty() && !(t.back() >= u'0' && t.back() <= u'9'))
            t.chop(1);
    }
    int v;
    return !t.isEmpty() && TryStrToInt(t, v) ? v : Default;
}

// --- Variants -------------------------------------------------------------------

QString VarToStrDefault(const QVariant& V, const QString& Default)
{
    if (isNullish(V))
        return Default;
    // Floats go through FloatToStrGeneral, bools become "True"/"False", dates and times use the
    // platform formats, and invalid ones give Default.
    switch (V.metaType().id()) {
    case QMetaType::QString:
        return V.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStrGeneral(V.toDouble());
    case QMetaType::Bool:
        return V.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return V.toDate().isValid() ? platform::formatDate(V.toDate()) : Default;
    case QMetaType::QTime:
        return V.toTime().isValid() ? platform::formatTime(V.toTime()) : Default;
    case QMetaType::QDateTime:
        return V.toDateTime().isValid() ? platform::formatDateTime(V.toDateTime()) : Default;
    default:
        break;
    }
    // Remaining integer types, and any other type that can convert to a string, use toString.
    if (isIntegerType(V) || V.canConvert<QString>())
        return V.toString();
    return Default;
}

int VarToIntDefault(const QVariant& V, int Default)
{
    if (isNullish(V))
        return Default;
    // An integer reading is tried first, then a float reading rounded by the recursive call: "2,5"
    // gives 2.
    if (V.metaType().id() == QMetaType::QString) {
        const QString s = V.toString();
        if (s.isEmpty())
            return Default;
        int i;
        if (TryStrToInt(s.trimmed(), i))
            return i;
        double d;
        if (!TryStrToFloat(s.trimmed(), d))
            return Default;
        return VarToIntDefault(d, Default);
    }
    if (isFloatType(V)) {
        // Half to the even neighbour, as the variant conversion rounds.
        const double r = std::nearbyint(V.toDouble());
        // Written as a negated range test so NaN also ends on Default.
        if (!(r >= std::numeric_limits<int>::min() && r <= std::numeric_limits<int>::max()))
            return Default;
        return int(r);
    }
    if (V.metaType().id() == QMetaType::Bool)
        return V.toBool() ? 1 : 0;
    if (V.metaType().id() == QMetaType::QDate || V.metaType().id() == QMetaType::QDateTime)
        return VarToIntDefault(VarToFloatDefault(V, std::numeric_limits<double>::quiet_NaN()), Default);
    if (isIntegerType(V)) {
        bool ok = false;
        const qlonglong l = V.toLongLong(&ok);
        if (!ok || l < std::numeric_limits<int>::min() || l > std::numeric_limits<int>::max())
            return Default;
        return int(l);
    }
    return Default;
}

double VarToFloatDefault(const QVariant& V, double Default)
{
    if (isNullish(V))
        return Default;
    switch (V.metaType().id()) {
    case QMetaType::QString: {
        // Cut at the first blank: "3,5 m" gives 3.5. Thousands dots are not handled here, so
        // "1.000" gives Default.
        QString s = V.toString();
        const qsizetype blank = s.indexOf(u' ');
        if (blank >= 0)
            s.truncate(blank);
        double d;
        return !s.isEmpty() && TryStrToFloat(s, d) ? d : Default;
    }
    case QMetaType::Bool:
        return V.toBool() ? 1.0 : 0.0;
    case QMetaType::QDate:
        // Counted from midnight: 31.12.1899 gives 1.0.
        return V.toDate().isValid() ? dateValue(V.toDate().startOfDay()) : Default;
    case QMetaType::QDateTime:
        return V.toDateTime().isValid() ? dateValue(V.toDateTime()) : Default;
    default:
        break;
    }
    if (isFloatType(V) || isIntegerType(V))
        return V.toDouble();
    return Default;
}
