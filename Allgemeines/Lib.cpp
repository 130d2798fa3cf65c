/*
 * Implements the shared helpers: rounding that saturates instead of overflowing, tolerant
 * comparisons, tokenizers that cut each token off the front of the QString they are given,
 * case-insensitive tests built on FastUpCase, path helpers that accept both "/" and "\", and array
 * and sort helpers. Substring searches go through FastPos with its 1-based positions, where 0
 * means not found, and the token readers fall back to the caller's default for a missing field.
 */
#include "Allgemeines/Lib.h"

#include "platform/ExceptionText.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <exception>
#include <limits>

const TFastPosFunc FastPos = &FastPosDispatch;
const TFastReplaceFunc FastReplace = &FastReplaceAll;

// --- Rounding and comparison ----------------------------------------------

namespace {

// NaN and values beyond the 64-bit range would make the conversion
// undefined; they saturate instead (NaN gives 0).
int64_t toInt64(long double X)
{
    // 2^63 is exactly representable, so X >= limit catches every value whose truncation would not
    // fit; -2^63 saturates to min, which is that same number.
    constexpr long double limit = 9223372036854775808.0L; // 2^63
    if (std::isnan(X))
        return 0;
    if (X >= limit)
        return std::numeric_limits<int64_t>::max();
    if (X <= -limit)
        return std::numeric_limits<int64_t>::min();
    return int64_t(X);
}

} // namespace

int64_t RoundInt64(long double X)
{
    // A double well inside the range rounds half away from zero exactly as
    // below, without switching the x87 rounding mode.
    const double d = double(X);
    // Taken only when X converts to double unchanged and is below 2^52 in magnitude; llround
    // rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. Other values add or subtract
    // one half and truncate, so 7.5L gives 8.
    if (static_cast<long double>(d) == X && std::fabs(d) < 0x1p52)
        return std::llround(d);
    if (X > 0)
        return toInt64(X + 0.5L);
    if (X < 0)
        return toInt64(X - 0.5L);
    return 0;
}

int64_t TruncInt64(long double X)
{
    std::feclearexcept(FE_ALL_EXCEPT);
    return toInt64(X);
}

double RoundDecimals(double X, int Decimals, QChar Mode)
{
    static constexpr double factors[] = {10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0};
    // Decimals 1..6 scale by 10^Decimals; anything else scales by 1 and rounds to an integer.
    const double f = Decimals >= 1 && Decimals <= 6 ? factors[Decimals - 1] : 1.0;
    // The 1e-10 nudge grows with the factor; from three decimals on it would
    // reach the 1e-7 tolerance and push an exact step (1.2 rounded up) one
    // step further, so the bias shrinks there.
    const double margin = std::max(1e-7, 2e-10 * f);
    double bias = 0.0;
    // The bias turns nearest rounding into directed rounding. With Mode '+', Decimals 2 and X
    // 1.231, x*f is about 123.10000001; adding 0.4999999 gives about 123.6, which rounds to 124,
    // so the result is 1.24.
    if (Mode == u'+')
        bias = 0.5 - margin;
    else if (Mode == u'-')
        bias = -(0.5 - margin);
    // The nudge away from zero offsets binary representation error. 1.005 is stored slightly below
    // 1.005, and with Decimals 2 it becomes about 100.50000001, which rounds to 101 and gives
    // 1.01.
    const double x = X >= 0 ? X + 1e-10 : X - 1e-10;
    return double(RoundInt64(static_cast<long double>(x * f + bias))) / f;
}

bool CompareWithTolerance(const QString& Op, double A, double B, double Eps)
{
    // Equality needs a difference strictly below Eps and inequality one strictly above it, so a
    // difference of exactly Eps satisfies neither. The ordered tests treat values within Eps as
    // equal: ">=" with A 1.0, B 1.05 and Eps 0.1 is true.
    if (Op == u"=")
        return std::abs(A - B) < Eps;
    if (Op == u"<>")
        return std::abs(A - B) > Eps;
    if (Op == u">")
        return A - B > Eps;
    if (Op == u">=")
        return A - B > -Eps;
    if (Op == u"<")
        return B - A > Eps;
    if (Op == u"<=")
        return B - A > -Eps;
    return false;
}

bool FloatEqual(double A, double B, double Eps)
{
    return std::abs(A - B) < Eps;
}

void ExchangeDoubles(double& A, double& B)
{
    std::swap(A, B);
}

// --- Tokenizing -------------------------------------------------------------

QString NextToken(QString& S, QChar Sep)
{
    return NextTokenStr(S, QString(Sep));
}

QString NextTokenStr(QString& S, const QString& Sep)
{
    // The separator is searched case-insensitively. For example, S "a;b;c" with ";" finds position
    // 2, gives the token "a" and leaves "b;c".
    const int p = FastPos(Sep, S, true, 1);
    // With no separator, the whole rest is the token and S becomes empty, so further calls yield
    // "".
    if (p == 0) {
        QString all = std::move(S);
        S = QString();
        return all;
    }
    QString token = S.left(p - 1);
    S.remove(0, p - 1 + Sep.size());
    return token;
}

QString NextLine(QString& S)
{
    qsizetype p = 0;
    while (p < S.size() && S.at(p) != u'\n' && S.at(p) != u'\r')
        ++p;
    if (p == S.size()) {
        QString all = std::move(S);
        S = QString();
        return all;
    }
    QString line = S.left(p);
    // CR followed by LF is cut as one line end, and a lone CR or LF as one: "a\r\nb" gives "a" and
    // leaves "b".
    S.remove(0, S.at(p) == u'\r' && p + 1 < S.size() && S.at(p + 1) == u'\n' ? p + 2 : p + 1);
    return line;
}

QStringList TextZeilen(const QString& S)
{
    QStringList zeilen;
    qsizetype von = 0;
    for (qsizetype i = 0; i < S.size(); ++i) {
        if (S.at(i) != u'\n' && S.at(i) != u'\r')
            continue;
        zeilen << S.mid(von, i - von);
        if (S.at(i) == u'\r' && i + 1 < S.size() && S.at(i + 1) == u'\n')
            ++i;
        von = i + 1;
    }
    // A text ending in a line end adds an empty last line, and the empty text gives one empty
    // line.
    zeilen << S.mid(von);
    return zeilen;
}

double NextFloat(QString& S, QChar Sep, double Default)
{
    return StrToFloatTolerant(NextToken(S, Sep), Default);
}

int NextInt(QString& S, QChar Sep, int Default)
{
    return StrToIntTolerant(NextToken(S, Sep), Default);
}

bool NextJN(QString& S, QChar Sep, bool Default)
{
    const QString token = NextToken(S, Sep);
    if (token.isEmpty())
        return Default;
    // This test is case-sensitive, unlike JNToBool, so "j" and "Y" read as false here.
    return token == u"J";
}

QChar NextChar(QString& S, QChar Sep, QChar Default)
{
    const QString token = NextToken(S, Sep);
    return token.isEmpty() ? Default : token.at(0);
}

QString NextWord(QString& S, const QString& WordChars)
{
    qsizetype i = 0;
    const qsizetype n = S.size();
    // Leading characters that are neither letters nor WordChars are skipped and removed along with
    // the word. When no word is found, S is emptied and "" is returned.
    while (i < n && !IsAlphaOr(S.at(i), WordChars))
        ++i;
    const qsizetype start = i;
    while (i < n && IsAlphaOr(S.at(i), WordChars))
        ++i;
    QString word = S.mid(start, i - start);
    S.remove(0, i);
    return word;
}

// --- Booleans ---------------------------------------------------------------

QChar BoolToJN(bool B)
{
    return B ? QChar(u'J') : QChar(u'N');
}

bool JNToBool(const QString& S, bool Default)
{
    const QString u = UpCaseText(S);
    if (u == u"J" || u == u"Y")
        return true;
    if (u == u"N")
        return false;
    return Default;
}

// --- Strings and paths ------------------------------------------------------

QChar UpCaseChar(QChar Ch)
{
    return QChar(FastUpCase(Ch.unicode()));
}

QString UpCaseText(QStringView S)
{
    QString r(S.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < S.size(); ++i)
        r[i] = QChar(FastUpCase(S[i].unicode()));
    return r;
}

namespace {

bool equalNoCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && FastUpCase(a[i].unicode()) != FastUpCase(b[i].unicode()))
            return false;
    }
    return true;
}

bool isSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

} // namespace

bool StartsText(const QString& Prefix, const QString& S, int Flags)
{
    QStringView p(Prefix);
    QStringView s(S);
    if (Flags & 2) {
        p = p.trimmed();
        s = s.trimmed();
    }
    // An empty prefix, including one that trimming emptied, matches any text.
    if (p.isEmpty())
        return true;
    if (s.size() < p.size())
        return false;
    s = s.first(p.size());
    return (Flags & 1) ? s == p : equalNoCase(s, p);
}

bool TextEquals(const QString& S1, const QString& S2)
{
    return equalNoCase(S1, S2);
}

bool IsAlphaOr(QChar Ch, const QString& Extra)
{
    if (Ch.isLetter())
        return true;
    return !Extra.isEmpty() && FastPos(QStringView(&Ch, 1), Extra, true, 1) > 0;
}

bool IsDigitOr(QChar Ch, const QString& Extra)
{
    return (Ch >= u'0' && Ch <= u'9') || Extra.contains(Ch);
}

bool AllDigitsOr(const QString& S, const QString& Extra)
{
    if (S.isEmpty())
        return false;
    return std::all_of(S.begin(), S.end(), [&](QChar c) { return IsDigitOr(c, Extra); });
}

QString KeepChars(const QString& S, const QString& Chars)
{
    QString r;
    r.reserve(S.size());
    for (const QChar c : S)
        if (Chars.contains(c))
            r.append(c);
    return r;
}

QString RemoveChars(const QString& S, const QString& Chars)
{
    QString r;
    r.reserve(S.size());
    for (const QChar c : S)
        if (!Chars.contains(c))
            r.append(c);
    return r;
}

QChar CharAt(const QString& S, int Pos)
{
    if (Pos < 1 || Pos > S.size())
        return QChar();
    return S.at(Pos - 1);
}

QString ExtractFileName(const QString& Path)
{
    qsizetype start = Path.size();
    // Walks back to the last "/" or "\": "C:\a\b.txt" gives "b.txt", and a path ending in a
    // separator gives "".
    while (start > 0 && !isSeparator(Path.at(start - 1)))
        --start;
    return Path.mid(start);
}

QString ExtractFileNameNoExt(const QString& Path)
{
    const QString full = ExtractFileName(Path);
    const QStringView name(full);
    // The last dot starts the extension: "a.tar.gz" gives "a.tar", and ".ini" gives "".
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.first(dot)).toString();
}

QString JoinPath(const QString& A, const QString& B)
{
    return JoinPaths({A, B});
}

QString JoinPaths(const QStringList& Parts)
{
    QString result;
    bool first = true;
    for (const QString& part : Parts) {
        if (first) {
            result = part;
            first = false;
            continue;
        }
        // When the text so far is empty, the next part is taken unchanged, without dropping its
        // "./".
        if (result.isEmpty()) {
            result = part;
            continue;
        }
        QStringView p(part);
        if (p.size() >= 2 && p[0] == u'.' && isSeparator(p[1]))
            p = p.mid(2);
        // A part that is empty after dropping "./" still adds the separator: "dir" and "" give
        // "dir/", while "dir" and "./x.txt" give "dir/x.txt".
        if (!isSeparator(result.back()) && (p.isEmpty() || !isSeparator(p[0])))
            result.append(u'/');
        result.append(p);
    }
    return result;
}

bool IsRelativePath(const QString& Path)
{
    if (!Path.isEmpty() && isSeparator(Path.at(0)))
        return false;
    // A colon as the second character counts as a drive, so both "C:" and "C:x" are treated as
    // absolute.
    return !(Path.size() >= 2 && Path.at(1) == u':');
}

QString GetExceptionMessage()
{
    return platform::currentExceptionText(QString());
}

// --- Arrays -------------------------------------------------------------------

void ClearStringArray(StringArray& A)
{
    A.clear();
}

void ClearIntegerArray(IntegerArray& A)
{
    A.clear();
}

int AddToStringArray(StringArray& A, const QString& S, bool Unique)
{
    if (Unique) {
        const qsizetype i = A.indexOf(S);
        if (i >= 0)
            return int(i);
    }
    A.append(S);
    return int(A.size() - 1);
}

int AddToIntegerArray(IntegerArray& A, int32_t V, bool Unique)
{
    if (Unique) {
        const auto it = std::find(A.begin(), A.end(), V);
        if (it != A.end())
            return int(it - A.begin());
    }
    A.push_back(V);
    return int(A.size() - 1);
}

int IndexOfText(const StringArray& A, const QString& S)
{
    for (qsizetype i = 0; i < A.size(); ++i)
        if (equalNoCase(A.at(i), S))
            return int(i);
    return -1;
}

void SortStringArray(StringArray& A, bool Ascending)
{
    QCollator collator{QLocale(QLocale::German, QLocale::Germany)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The stable sort keeps equal entries in input order. Reversing afterwards also reverses
    // those, so descending is the exact mirror of ascending.
    std::stable_sort(A.begin(), A.end(),
                     [&](const QString& x, const QString& y) { return collator.compare(x, y) < 0; });
    if (!Ascending)
        std::reverse(A.begin(), A.end());
}

void QuickSort(const TQuickSortCompare& Compare, const TQuickSortExchange& Exchange, int L, int R)
{
    if (R <= L)
        return;
    do {
        int I = L;
        int J = R;
        int P = (L + R) / 2;
        do {
            while (Compare(I, P) < 0)
                ++I;
            while (Compare(J, P) > 0)
                --J;
            if (I <= J) {
                Exchange(I, J);
                // Compare works on indices, so the pivot is whatever element sits at P. When
                // Exchange moves it, P must follow it to its new slot, or later comparisons would
                // use a different element.
                if (P == I)
                    P = J;
                else if (P == J)
                    P = I;
                ++I;
                --J;
            }
        } while (I <= J);
        // Only the left part recurses; the outer loop handles the right part I..R, so only left
        // partitions add to the recursion depth.
        if (L < J)
            QuickSort(Compare, Exchange, L, J);
        L = I;
    } while (L < R);
}
