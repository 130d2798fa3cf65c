// Number parsing and formatting of Lib.h in the German format.
#include "Allgemeines/Lib.h"

#include "platform/GermanFormat.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr QChar kDecimal = QChar(platform::DecimalSeparator);
constexpr QChar kThousand = QChar(platform::ThousandSeparator);

// --- decimal digits of a double ---------------------------------------------

// 15 significant digits and the position of the decimal point, rounded
// half away from zero on that text (so 2.675 gives 2,68 with 2 decimals,
// as people read the number, not as the binary value lies).
struct Digits {
    std::string d; // decimal digits, no leading zeros unless the value is 0
    int point = 0; // digits before the decimal point (may be <= 0 or > size)
};

Digits significantDigits(double ax, int precision)
{
    Digits r;
    if (ax == 0) {
        r.d.push_back('0');
        r.point = 1;
        return r;
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, precision - 1);
    const std::string s(buf, res.ptr);
    const auto e = s.find('e');
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            r.d.push_back(s[i]);
    r.point = std::stoi(s.substr(e + 1)) + 1;
    return r;
}

// Integer part and exactly 'decimals' fraction digits.
void roundToDecimals(double ax, int decimals, std::string& intPart, std::string& frac)
{
    Digits g = significantDigits(ax, 15);
    std::string d = g.d;
    int point = g.point;
    if (point <= 0) {
        d.insert(0, size_t(1 - point), '0');
        point = 1;
    }
    if (int(d.size()) < point)
        d.append(size_t(point - int(d.size())), '0');
    const int keep = point + decimals;
    if (int(d.size()) > keep) {
        const bool up = d[size_t(keep)] >= '5';
        d.resize(size_t(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && d[size_t(i)] == '9')
                d[size_t(i--)] = '0';
            if (i < 0) {
                d.insert(0, 1, '1');
                ++point;
            } else {
                ++d[size_t(i)];
            }
        }
    } else {
        d.append(size_t(keep - int(d.size())), '0');
    }
    intPart = d.substr(0, size_t(point));
    frac = d.substr(size_t(point));
    const auto nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
}

QString specialValue(double x)
{
    if (std::isnan(x))
        return QStringLiteral("NAN");
    return x < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

QString fixedText(double x, int decimals, bool thousands, QChar point)
{
    if (!std::isfinite(x))
        return specialValue(x);
    decimals = std::max(decimals, 0);
    std::string ip, fr;
    roundToDecimals(std::abs(x), decimals, ip, fr);
    QString r;
    const bool zero = ip == "0" && fr.find_first_not_of('0') == std::string::npos;
    if (x < 0 && !zero)
        r.append(u'-');
    const int n = int(ip.size());
    for (int i = 0; i < n; ++i) {
        if (thousands && i > 0 && (n - i) % 3 == 0)
            r.append(kThousand);
        r.append(QChar(ip[size_t(i)]));
    }
    if (decimals > 0) {
        r.append(point);
        r.append(QString::fromLatin1(fr.data(), qsizetype(fr.size())));
    }
    return r;
}

// General format: shortest text with 'precision' significant digits,
// exponent form from 10^precision up and below 0,00001.
QString generalText(double x, int precision, int expDigits)
{
    if (!std::isfinite(x))
        return specialValue(x);
    if (x == 0)
        return QStringLiteral("0");
    Digits g = significantDigits(std::abs(x), precision);
    while (g.d.size() > 1 && g.d.back() == '0')
        g.d.pop_back();
    QString r;
    if (x < 0)
        r.append(u'-');
    const int n = int(g.d.size());
    const int exp = g.point - 1;
    if (exp >= precision || exp < -5) {
        r.append(QChar(g.d[0]));
        if (n > 1) {
            r.append(kDecimal);
            r.append(QString::fromLatin1(g.d.data() + 1, n - 1));
        }
        r.append(u'E');
        if (exp < 0)
            r.append(u'-');
        r.append(QString::number(std::abs(exp)).rightJustified(expDigits, u'0'));
        return r;
    }
    if (g.point <= 0) {
        r.append(u'0');
        r.append(kDecimal);
        r.append(QString(-g.point, u'0'));
        r.append(QString::fromLatin1(g.d.data(), n));
    } else if (g.point >= n) {
        r.append(QString::fromLatin1(g.d.data(), n));
        r.append(QString(g.point - n, u'0'));
    } else {
        r.append(QString::fromLatin1(g.d.data(), g.point));
        r.append(kDecimal);
        r.append(QString::fromLatin1(g.d.data() + g.point, n - g.point));
    }
    return r;
}

QString scientificText(double x, int precision)
{
    if (!std::isfinite(x))
        return specialValue(x);
    const Digits g = significantDigits(std::abs(x), precision);
    QString r;
    if (x < 0)
        r.append(u'-');
    r.append(QChar(g.d[0]));
    if (g.d.size() > 1) {
        r.append(kDecimal);
        r.append(QString::fromLatin1(g.d.data() + 1, qsizetype(g.d.size() - 1)));
    }
    const int exp = x == 0 ? 0 : g.point - 1;
    r.append(exp < 0 ? QStringLiteral("E-") : QStringLiteral("E+"));
    r.append(QString::number(std::abs(exp)).rightJustified(3, u'0'));
    return r;
}

// Days since 30.12.1899, the date value of the stored formats.
double dateValue(const QDateTime& dt)
{
    static const QDate base(1899, 12, 30);
    const double days = double(base.daysTo(dt.date()));
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? days + frac : days - frac;
}

bool isIntegerType(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloatType(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float;
}

bool isNullish(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

} // namespace

// --- Parsing ------------------------------------------------------------------

bool TryStrToFloat(QStringView S, double& Value)
{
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
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    const char* const end = ascii.data() + ascii.size();
    double v = 0;
    const auto res = std::from_chars(ascii.data(), end, v);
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
    Value = negative ? int(-int64_t(v)) : int(v);
    return true;
}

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

double StrToFloatTolerant(const QString& S, double Default)
{
    QString t = S.trimmed();
    if (t.isEmpty())
        return Default;
    const qsizetype blank = t.indexOf(u' ');
    if (blank >= 0)
        t.truncate(blank);
    t = TausenderpunkteLesen(t);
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
    if (isIntegerType(V) || V.canConvert<QString>())
        return V.toString();
    return Default;
}

int VarToIntDefault(const QVariant& V, int Default)
{
    if (isNullish(V))
        return Default;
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

// --- Formatting -----------------------------------------------------------------

QString FormatNumber(double X, int Decimals, bool EmptyIfZero, const QString& UnitText)
{
    if (X == 0 && EmptyIfZero)
        return {};
    // As "%0.*n": at most 18 decimals.
    const int digits = int(std::min<long long>(std::llabs(Decimals), 18));
    QString r;
    if (Decimals >= 0) {
        r = fixedText(X, digits, true, kDecimal);
    } else {
        r = fixedText(X, digits, true, kDecimal);
        while (r.endsWith(u'0'))
            r.chop(1);
        if (r.endsWith(kDecimal))
            r.chop(1);
    }
    if (!UnitText.isEmpty())
        r += u' ' + UnitText;
    return r;
}

QString FloatToStrDot(double X, int Decimals)
{
    return fixedText(X, std::max(Decimals, 0), false, QChar(u'.'));
}

QString FloatToStrGeneral(double X)
{
    return generalText(X, 15, 0);
}

QString FormatMoney(double X, int Decimals)
{
    return fixedText(X, Decimals, true, kDecimal) + u' ' + QChar(platform::CurrencySymbol);
}

QString Format(QStringView Fmt, std::initializer_list<QVariant> Args)
{
    return Format(Fmt, QVariantList(Args));
}

QString Format(QStringView Fmt, const QVariantList& Args)
{
    QString out;
    out.reserve(Fmt.size() + 16);
    qsizetype argIndex = 0;
    qsizetype i = 0;
    const qsizetype n = Fmt.size();

    auto readNumber = [&](qsizetype& pos, int& value) -> bool {
        if (pos < n && Fmt[pos] == u'*') {
            ++pos;
            if (argIndex >= Args.size() || !isIntegerType(Args[argIndex]))
                return false;
            value = Args[argIndex++].toInt();
            return true;
        }
        const qsizetype start = pos;
        value = 0;
        while (pos < n && Fmt[pos] >= u'0' && Fmt[pos] <= u'9' && value < 100000)
            value = value * 10 + (Fmt[pos++].unicode() - u'0');
        return pos > start;
    };

    while (i < n) {
        const QChar c = Fmt[i];
        if (c != u'%') {
            out.append(c);
            ++i;
            continue;
        }
        const qsizetype specStart = i;
        ++i;
        if (i < n && Fmt[i] == u'%') {
            out.append(u'%');
            ++i;
            continue;
        }
        // [index ":"] ["-"] [width] ["." precision] type
        bool ok = true;
        int width = -1;
        int precision = -1;
        bool left = false;
        {
            qsizetype p = i;
            int num = 0;
            if (p < n && Fmt[p] >= u'0' && Fmt[p] <= u'9') {
                readNumber(p, num);
                if (p < n && Fmt[p] == u':') {
                    argIndex = num;
                    i = p + 1;
                }
            }
        }
        if (i < n && Fmt[i] == u'-') {
            left = true;
            ++i;
        }
        int w = 0;
        if (i < n && (Fmt[i] == u'*' || (Fmt[i] >= u'0' && Fmt[i] <= u'9'))) {
            ok = readNumber(i, w);
            width = w;
        }
        if (ok && i < n && Fmt[i] == u'.') {
            ++i;
            int pr = 0;
            ok = readNumber(i, pr);
            precision = pr;
        }
        if (!ok || i >= n) {
            out.append(Fmt.mid(specStart, std::min(i, n) - specStart));
            continue;
        }
        const char16_t type = FastUpCase(Fmt[i].unicode());
        ++i;
        const QStringView specText = Fmt.mid(specStart, i - specStart);
        if (argIndex >= Args.size()) {
            out.append(specText);
            continue;
        }
        const QVariant& arg = Args[argIndex];
        QString text;
        bool fits = true;
        switch (type) {
        case u'D':
        case u'U':
        case u'X': {
            if (!isIntegerType(arg)) {
                fits = false;
                break;
            }
            const qlonglong v = arg.toLongLong();
            QString digits;
            if (type == u'D')
                digits = QString::number(v < 0 ? -(unsigned long long)v : (unsigned long long)v);
            else if (type == u'U')
                digits = QString::number(arg.toULongLong());
            else
                digits = QString::number(arg.toULongLong() & 0xFFFFFFFFull, 16).toUpper();
            if (precision > digits.size())
                digits = digits.rightJustified(precision, u'0');
            text = (type == u'D' && v < 0) ? u'-' + digits : digits;
            break;
        }
        case u'F':
        case u'N':
        case u'M':
        case u'E':
        case u'G': {
            if (!isFloatType(arg) && !isIntegerType(arg)) {
                fits = false;
                break;
            }
            const double v = arg.toDouble();
            if (type == u'F')
                text = fixedText(v, precision < 0 ? 2 : std::min(precision, 18), false, kDecimal);
            else if (type == u'N')
                text = fixedText(v, precision < 0 ? 2 : std::min(precision, 18), true, kDecimal);
            else if (type == u'M')
                text = FormatMoney(v, precision < 0 ? 2 : std::min(precision, 18));
            else if (type == u'E')
                text = scientificText(v, precision < 1 ? 15 : std::min(precision, 17));
            else
                text = generalText(v, precision < 1 ? 15 : std::min(precision, 17), 0);
            break;
        }
        case u'S':
            if (arg.metaType().id() != QMetaType::QString) {
                fits = false;
                break;
            }
            text = arg.toString();
            if (precision >= 0 && precision < text.size())
                text.truncate(precision);
            break;
        default:
            fits = false;
            break;
        }
        if (!fits) {
            out.append(specText);
            continue;
        }
        ++argIndex;
        if (width > text.size())
            text = left ? text.leftJustified(width, u' ') : text.rightJustified(width, u' ');
        out.append(text);
    }
    return out;
}
