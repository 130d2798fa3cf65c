// Number formatting of Lib.h in the German format.
#include "Allgemeines/Lib.h"

#include "Allgemeines/LibZahlenIntern.h"
#include "platform/GermanFormat.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <string>

namespace {

// --- decimal digits of a double ---------------------------------------------

// 15 significant digits and the position of the decimal point, rounded
// half away from zero on that text (so 2.675 gives 2,68 with 2 decimals,
// as people read the number, not as the binary value lies).
struct Digits {
    std::string d; // decimal digits, no leading zeros unless the value is 0
    int point = 0; // digits before the decimal point (may be <= 0 or > size)
};

// Asks std::to_chars for scientific text with precision-1 digits after the point, so precision
// significant digits in all, and splits it at the 'e'. For 0.00123 with precision 3 the text is
// "1.23e-03", giving d "123" and point -3+1 = -2.
Digits significantDigits(double ax, int precision)
{
    Digits r;
    // Zero gets one digit so that callers can always read d[0].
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
    // std::stoi accepts the signed exponent ("+03" or "-03"); one more than it is the count of
    // integer digits.
    r.point = std::stoi(s.substr(e + 1)) + 1;
    return r;
}

// Integer part and exactly 'decimals' fraction digits.
void roundToDecimals(double ax, int decimals, std::string& intPart, std::string& frac)
{
    // Rounding starts from 15 significant digits, so when decimals reach past them, as 18 decimals
    // on 0.1 do, the extra places are filled with zeros.
    Digits g = significantDigits(ax, 15);
    std::string d = g.d;
    int point = g.point;
    // A value below 1 gets leading zeros until one integer digit exists: d "123…" with point -2
    // becomes "000123…" with point 1.
    if (point <= 0) {
        d.insert(0, size_t(1 - point), '0');
        point = 1;
    }
    // Large values lack integer digits: 1e20 has 15 digits but point 21, so six zeros are
    // appended.
    if (int(d.size()) < point)
        d.append(size_t(point - int(d.size())), '0');
    // keep counts the digits through the last kept decimal; only the first dropped digit decides
    // the rounding.
    const int keep = point + decimals;
    if (int(d.size()) > keep) {
        const bool up = d[size_t(keep)] >= '5';
        d.resize(size_t(keep));
        // The carry runs left through nines. For 9.996 with 2 decimals, "999" turns into "000", i
        // falls below 0, a "1" is put in front and point becomes 2, giving "10" and "00".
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
        // Too few digits: the fraction is filled with zeros to exactly decimals places.
        d.append(size_t(keep - int(d.size())), '0');
    }
    intPart = d.substr(0, size_t(point));
    frac = d.substr(size_t(point));
    // An all-zero integer part, as after the padding for values below 1, shrinks to a single "0".
    const auto nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
}

// Called only for non-finite values, so anything not NaN is an infinity of the sign of x.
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
    // Negative decimals give no fraction and no separator.
    decimals = std::max(decimals, 0);
    std::string ip, fr;
    roundToDecimals(std::abs(x), decimals, ip, fr);
    QString r;
    // A negative value that rounds to zero gets no sign: -0.001 with 2 decimals gives "0,00", not
    // "-0,00".
    const bool zero = ip == "0" && fr.find_first_not_of('0') == std::string::npos;
    if (x < 0 && !zero)
        r.append(u'-');
    const int n = int(ip.size());
    for (int i = 0; i < n; ++i) {
        // A separator goes before each digit whose remaining count is a multiple of 3: for
        // "1234567" (n 7) at i 1 and i 4, giving 1, 234, 567 in three groups.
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
    // Trailing zeros are dropped after rounding, and the form is chosen on the rounded exponent.
    // 999999999999999.9 rounds to "1" with exp 15, and so gives "1E15".
    Digits g = significantDigits(std::abs(x), precision);
    while (g.d.size() > 1 && g.d.back() == '0')
        g.d.pop_back();
    QString r;
    if (x < 0)
        r.append(u'-');
    const int n = int(g.d.size());
    const int exp = g.point - 1;
    // With precision 15, 1234567890123456 has exp 15 and gives "1,23456789012346E15". A positive
    // exponent has no "+", and expDigits 0 adds no padding.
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
    // Point at or below zero: 0.00123 (point -2) gives "0," then two zeros then "123".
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

// Unlike generalText, this keeps trailing zeros and always writes a signed, three-digit exponent:
// 1234.5 with precision 3 gives "1,23E+003". Zero gives "0E+000" whatever the precision.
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

} // namespace

// --- Formatting -----------------------------------------------------------------

QString FormatNumber(double X, int Decimals, bool EmptyIfZero, const QString& UnitText)
{
    // Negative zero compares equal to 0 and is also left empty.
    if (X == 0 && EmptyIfZero)
        return {};
    // As "%0.*n": at most 18 decimals.
    const int digits = int(std::min<long long>(std::llabs(Decimals), 18));
    QString r;
    if (Decimals >= 0) {
        r = fixedText(X, digits, true, kDecimal);
    } else {
        r = fixedText(X, digits, true, kDecimal);
        // digits is at least 1 here, so a separator always exists and stops the chopping before
        // any integer zero. With Decimals -3, 2.5 gives "2,500" and then "2,5"; 10.0 gives
        // "10,000" and then "10".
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
    // A point instead of the German separator, and no thousands grouping.
    return fixedText(X, std::max(Decimals, 0), false, QChar(u'.'));
}

QString FloatToStrGeneral(double X)
{
    // 15 significant digits, and an exponent without zero padding.
    return generalText(X, 15, 0);
}

QString FormatMoney(double X, int Decimals)
{
    // Decimals is passed on uncapped; fixedText turns a negative value into 0.
    return fixedText(X, Decimals, true, kDecimal) + u' ' + QChar(platform::CurrencySymbol);
}

QString Format(QStringView Fmt, std::initializer_list<QVariant> Args)
{
    return Format(Fmt, QVariantList(Args));
}

// Each spec normally takes the next argument. A spec that cannot be used is copied into the result
// as written and takes no argument, so the following spec gets that argument.
QString Format(QStringView Fmt, const QVariantList& Args)
{
    QString out;
    out.reserve(Fmt.size() + 16);
    qsizetype argIndex = 0;
    qsizetype i = 0;
    const qsizetype n = Fmt.size();

    // A "*" takes the next argument, which must be an integer. Otherwise digits are read until
    // value reaches 100000, leaving any further digits for the type character. The result is false
    // when nothing was read.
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
        // A bad "*" or a spec cut off at the end of Fmt is copied as far as it was read, and the
        // scan goes on after it.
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
        // D puts the minus in front after zero padding: -42 with precision 5 gives "-00042".
        // Negating as unsigned also covers the smallest long long. X keeps only the low 32 bits,
        // in upper-case hexadecimal: 255 gives "FF".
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
            // Integers are accepted as floats. F, N and M default to 2 decimals and are capped at
            // 18; E and G take 15 significant digits when precision is below 1, and are capped at
            // 17.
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
            // Only QString variants fit; a number given to %s leaves the spec as text.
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
        // Width only pads with blanks and never cuts the text.
        if (width > text.size())
            text = left ? text.leftJustified(width, u' ') : text.rightJustified(width, u' ');
        out.append(text);
    }
    return out;
}
