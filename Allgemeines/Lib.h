#pragma once

#include "Allgemeines/FastStringUnit.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

// Free text, number, path and array helpers of the whole program.
//
// Text is QString; positions given to or returned by the helpers are
// 1-based as in the stored formats (0 = not found). Numbers are parsed and
// formatted in the German format (decimal ",", thousands ".") whatever the
// process locale says. None of the parsing or variant routines throws: a
// failed conversion returns the caller's default.

// Shared array types, indexed from 0.
using StringArray = QStringList;
using IntegerArray = std::vector<int32_t>;

// Every substring search and replace-all of the program goes through these
// two; they point at the skip-table routines of FastStringUnit and are not
// reassigned. FastPos: 1-based position of Find in S at or after Start, 0
// when none. FastReplace: replaces every Find in S, returns the count.
using TFastPosFunc = int (*)(QStringView Find, QStringView S, bool CaseInsensitive, int Start);
using TFastReplaceFunc = int (*)(QStringView Find, QStringView Replace, QString& S, bool CaseInsensitive);
extern const TFastPosFunc FastPos;
extern const TFastReplaceFunc FastReplace;

// --- Number parsing -------------------------------------------------------

// Trim, drop every ".", cut before the first blank, "NAN" gives NaN.
// "1.234,5" gives 1234.5; "1.5" gives 15.
double StrToFloatTolerant(const QString& S, double Default = 0.0);
// Trim, drop every ".", drop trailing non-digits (not for "$" hex).
int StrToIntTolerant(const QString& S, int Default = 0);
// Strict German number text (sign, digits, "," decimals, exponent); no
// thousands separators, no surrounding blanks. False when it is none.
bool TryStrToFloat(QStringView S, double& Value);
// Strict integer text: optional sign, decimal digits or "$"/"0x" hex.
bool TryStrToInt(QStringView S, int& Value);

QString VarToStrDefault(const QVariant& V, const QString& Default = QString());
int VarToIntDefault(const QVariant& V, int Default = 0);
double VarToFloatDefault(const QVariant& V, double Default = 0.0);

// --- Number formatting ----------------------------------------------------

// Decimals >= 0: fixed decimals with thousands separators ("1.234,50").
// Decimals < 0: up to -Decimals decimals, trailing zeros dropped ("1.234,5").
// A non-empty UnitText is appended after one blank.
QString FormatNumber(double X, int Decimals, bool EmptyIfZero = false, const QString& UnitText = QString());
// "12.50": "." decimal point, no thousands separators, any locale.
QString FloatToStrDot(double X, int Decimals);
// General format, 15 significant digits, "," decimal separator.
QString FloatToStrGeneral(double X);
// "1.234,50 €" (blank before the euro sign), "-1.234,50 €".
QString FormatMoney(double X, int Decimals = 2);

// Format in the German format. Conversions: "%d" "%u" "%x" (integers;
// precision = minimum digits), "%f" (fixed), "%n" (fixed with thousands
// separators), "%m" (money), "%e", "%g", "%s" (precision = maximum
// length), "%%". Width pads with blanks on the left ("-": on the right);
// "*" takes width or precision from the arguments; "N:" picks argument N.
// A malformed specifier or a missing or unfitting argument leaves the
// specifier's text as it stands; Format never throws.
QString Format(QStringView Fmt, std::initializer_list<QVariant> Args);
QString Format(QStringView Fmt, const QVariantList& Args);

// --- Rounding and comparison ----------------------------------------------

// Half away from zero: 2.5 gives 3, -2.5 gives -3.
int64_t RoundInt64(long double X);
int64_t TruncInt64(long double X);
// Decimals 1..6 (else an integer); Mode '+' up, '-' down, else nearest.
double RoundDecimals(double X, int Decimals, QChar Mode = QChar(u'='));
// Op is one of "=", "<>", ">", ">=", "<", "<="; any other gives false.
bool CompareWithTolerance(const QString& Op, double A, double B, double Eps);
bool FloatEqual(double A, double B, double Eps);
void ExchangeDoubles(double& A, double& B);

// --- Tokenizing: the token is cut off the front of S ----------------------

// A letter separator matches either case.
QString NextToken(QString& S, QChar Sep);
QString NextTokenStr(QString& S, const QString& Sep);
// Up to the next LF, without a CR just before it.
QString NextLine(QString& S);
double NextFloat(QString& S, QChar Sep, double Default = 0.0);
int NextInt(QString& S, QChar Sep, int Default = 0);
// Only the token "J" is true; an empty token gives Default.
bool NextJN(QString& S, QChar Sep, bool Default = false);
QChar NextChar(QString& S, QChar Sep, QChar Default = QChar());
// The next run of letters and WordChars characters.
QString NextWord(QString& S, const QString& WordChars = QString());

// --- Booleans of the stored formats ---------------------------------------

QChar BoolToJN(bool B);
// "J" or "Y" in any case is true, "N" false, anything else Default.
bool JNToBool(const QString& S, bool Default = false);

// --- Strings and paths ----------------------------------------------------

// Flags bit 0: case-sensitive; bit 1: trim both first.
bool StartsText(const QString& Prefix, const QString& S, int Flags = 0);
bool TextEquals(const QString& S1, const QString& S2);
// Upper case of one character as the case-insensitive routines use it
// ("ä" gives "Ä", "ß" stays "ß").
QChar UpCaseChar(QChar Ch);
QString UpCaseText(QStringView S);
bool IsAlphaOr(QChar Ch, const QString& Extra = QString());
bool IsDigitOr(QChar Ch, const QString& Extra = QString());
bool AllDigitsOr(const QString& S, const QString& Extra = QString());
// Chars is the set of characters, written as one string.
QString KeepChars(const QString& S, const QString& Chars);
QString RemoveChars(const QString& S, const QString& Chars);
// 1-based; the zero character outside 1..length.
QChar CharAt(const QString& S, int Pos);
// Both "\" and "/" separate folders.
QString ExtractFileNameNoExt(const QString& Path);
// Joins with "/" unless the text so far ends with, or the part begins with,
// "/" or "\"; a leading "./" or ".\" of a later part is dropped; an empty
// first part adds nothing.
QString JoinPath(const QString& A, const QString& B);
QString JoinPaths(const QStringList& Parts);
// A path is absolute when it starts with "/" or "\" or is a drive path.
bool IsRelativePath(const QString& Path);
// Message of the exception being handled, "" outside a handler.
QString GetExceptionMessage();

// --- Arrays -----------------------------------------------------------------

void ClearStringArray(StringArray& A);
void ClearIntegerArray(IntegerArray& A);
// With Unique an existing equal entry (case-sensitive) gives its index.
int AddToStringArray(StringArray& A, const QString& S, bool Unique = false);
int AddToIntegerArray(IntegerArray& A, int32_t V, bool Unique = false);
int IndexOfText(const StringArray& A, const QString& S);
// German order ignoring case; descending writes the same order reversed.
void SortStringArray(StringArray& A, bool Ascending = true);
// Sorts the index range L..R of any container through the two callbacks
// (the lambdas' captures take the place of a data pointer).
using TQuickSortCompare = std::function<int(int I, int J)>;
using TQuickSortExchange = std::function<void(int I, int J)>;
void QuickSort(const TQuickSortCompare& Compare, const TQuickSortExchange& Exchange, int L, int R);
