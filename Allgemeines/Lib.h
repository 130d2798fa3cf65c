#pragma once

#include "Allgemeines/FastStringUnit.h"
#include "platform/Registry.h"

#include <QChar>
#include <QRect>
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

// The line break of the stored text formats and of messages.
inline const QString kCrLf = QStringLiteral("\r\n");

// Every substring search and replace-all of the program goes through these
// two; they point at the skip-table routines of FastStringUnit and are not
// reassigned. FastPos: 1-based position of Find in S at or after Start, 0
// when none. FastReplace: replaces every Find in S, returns the count.
using TFastPosFunc = int (*)(QStringView Find, QStringView S, bool CaseInsensitive, int Start);
using TFastReplaceFunc = int (*)(QStringView Find, QStringView Replace, QString& S, bool CaseInsensitive);
extern const TFastPosFunc FastPos;
extern const TFastReplaceFunc FastReplace;

// --- Number parsing -------------------------------------------------------

// Number text with its dots read: thousands separators are dropped, but a
// single dot that cannot separate thousands (not followed by exactly three
// digits up to the end, and no decimal comma) becomes the decimal comma.
// "1.234,5" gives "1234,5", "1.2" gives "1,2", "1.200" stays thousands: "1200".
QString TausenderpunkteLesen(const QString& S);
// A figure a clerk typed, read strictly: dots separate thousands only in
// groups of three digits before the decimal comma ("1.200", "1.234,5"; the
// first group of 1 to 3 digits, not a 0), and a lone dot that cannot
// separate thousands is the decimal point ("1.2"). What it reads it reads as
// TausenderpunkteLesen and TryStrToFloat do; it is false for any other dot
// ("1..5", "1.2.3", "2,5.3", "1.2,5", "0.500") and what TryStrToFloat
// refuses. Nothing is trimmed.
bool EindeutigeZahlLesen(QStringView S, double& Value);
// A typed figure: blanks around it are not read, nor a unit after its
// first blank ("3,0 m", "12 €/m³"); a digit after the blank ("1 200")
// makes the text no figure. The figure itself as EindeutigeZahlLesen
// reads it; false for an empty text.
bool GetippteZahlLesen(QStringView S, double& Value);
// Trim, cut before the first blank, read the dots (TausenderpunkteLesen),
// "NAN" gives NaN. "1.234,5" gives 1234.5; "1.5" gives 1.5, "1.500" 1500.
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
// Up to the next line end: CR LF, CR or LF (files from old Macs end
// their lines with CR alone).
QString NextLine(QString& S);
// The lines of a text, split as NextLine cuts them; text after the last
// line end is the last line, "" when the text ends with one.
QStringList TextZeilen(const QString& S);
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
// The file name without its folder; both "\" and "/" separate folders.
QString ExtractFileName(const QString& Path);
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

// --- Environment ------------------------------------------------------------------

using TRegistryRoot = platform::RegistryRoot;
inline constexpr TRegistryRoot HKEY_CURRENT_USER = platform::RegistryRoot::CurrentUser;
inline constexpr TRegistryRoot HKEY_LOCAL_MACHINE = platform::RegistryRoot::LocalMachine;

// Registry store (an INI file per hive, see platform/Registry.h). A missing
// key or value reads as "".
QString ReadRegistryString(TRegistryRoot Root, const QString& Key, const QString& Name);
// Integer, Boolean (0/1), string, float (currency: 8 bytes, value x 10000)
// and date (8-byte day count) values. A failure is shown as
// "Registry Error: ..." and gives false.
bool WriteRegistry(TRegistryRoot Root, const QString& Key, const QString& Name, const QVariant& Value);

// Window position value "N120/80/1024/768/Extra" under
// HKCU "Software\Mirova\" + AppName, once as "WindowPos" and once per
// desktop size ("WindowPos1920x1080").
struct TFormBounds {
    QRect Bounds;          // current (for a maximized window: maximized) bounds
    bool Maximized = false;
    bool Sizeable = true;  // width and height are only restored when set
};
QString WindowPosValue(const TFormBounds& Form, const QString& Extra);
// Applies a stored value to Form within Desktop; false when Value is empty.
bool ApplyWindowPosValue(const QString& Value, const QRect& Desktop, TFormBounds& Form, QString& Extra);
void SaveWindowPos(const TFormBounds& Form, const QString& AppName, const QString& Extra);
// With AskReset and Ctrl held down the user may reset the position.
bool RestoreWindowPosEx(TFormBounds& Form, const QString& AppName, bool AskReset, QString& Extra);
QRect GetVirtualDesktopRect();

// The same for any top-level widget (a template, so that this header needs
// no widget classes). Form: a QWidget.
template<class TForm>
void SaveWindowPos(TForm* Form, const QString& AppName = QString(), const QString& Extra = QString())
{
    TFormBounds b;
    b.Maximized = Form->isMaximized();
    b.Bounds = Form->geometry();
    SaveWindowPos(b, AppName, Extra);
}
template<class TForm>
bool RestoreWindowPosEx(TForm* Form, const QString& AppName, bool AskReset, QString& Extra)
{
    TFormBounds b;
    b.Bounds = Form->geometry();
    b.Sizeable = Form->minimumSize() != Form->maximumSize();
    if (!RestoreWindowPosEx(b, AppName, AskReset, Extra))
        return false;
    Form->setGeometry(b.Bounds);
    if (b.Maximized)
        Form->setWindowState(Form->windowState() | Qt::WindowMaximized);
    return true;
}
template<class TForm>
bool RestoreWindowPos(TForm* Form, const QString& AppName = QString(), bool AskReset = false)
{
    QString extra;
    return RestoreWindowPosEx(Form, AppName, AskReset, extra);
}

// Folders. Csidl picks the folder: CSIDL_APPDATA ($XDG_CONFIG_HOME),
// CSIDL_LOCAL_APPDATA ($XDG_DATA_HOME), CSIDL_PERSONAL (the home folder);
// -1 means CSIDL_APPDATA.
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
QString GetSpecialFolder(int Csidl);
// Creates the folder when missing; throws std::runtime_error when it cannot.
QString GetUserDataFolder(const QString& AppName = QString(), const QString& SubPath = QString(), int Csidl = -1);
QString GetIniFileName(const QString& AppName = QString(), int Csidl = -1);
// The private per-user folder below the system's temporary folder, with a
// trailing "/".
QString GetTempDir();
QString GetExeBaseName();
// An existing folder; a path with a trailing separator is not found.
bool IsDirectory(const QString& Path);
QString GetComputerNameStr();
QString GetWindowsUserName();
// "/User", else UserName of the registry store, else the computer name; a
// "?" in it is replaced by the name chosen once per run. Never asks when
// nobody can answer (batch run, no screen).
QString GetCurrentUserName(bool AskIfNeeded = true, bool UseCommandLine = true);
// Forgets the chosen name (end of the run).
void ClearChosenUserName();

// Command line: "/NAME=value" options and "/NAME" switches, ignoring case.
// The parameters are those of the application unless set here.
void SetCmdLineParams(const QStringList& Params);
QString GetCmdLineValue(const QString& Name, const QString& Default = QString());
bool HasCmdLineSwitch(const QString& Name);

// Window modes of started programs (a hint only on Linux).
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
// A program (with Params split into arguments, never through a shell), or
// a document or address ("https://...") opened with the desktop's
// associated program. No waiting.
bool ExecuteFile(const QString& FileName, const QString& Params = QString(), const QString& Dir = QString(),
                 int ShowCmd = SW_SHOWNORMAL, bool ShowError = true);
// Starts and waits for the end, letting events through; true when it ran.
bool ExecuteAndWait(const QString& FileName, const QString& Params = QString(), const QString& Dir = QString(),
                    int ShowCmd = SW_SHOWNORMAL);
void OpenInWordpad(const QString& FileName, bool Wait);
// "Error <code> <text>" of the last failed start or file operation, or "".
QString GetLastErrorText();
void ShowLastError(const QString& Msg);

// Whole files in Windows-1252. Load: "" for a missing file; a read error
// throws std::runtime_error. Save: replaces the file atomically (or appends),
// shows "Fehler beim Speichern von ..." on failure and returns false; the
// old file is never truncated.
QString LoadFileToString(const QString& FileName);
bool SaveStringToFile(const QString& FileName, const QString& S, bool Append = false);
// The same for text already in Windows-1252 bytes.
bool SaveBytesToFile(const QString& FileName, const QByteArray& bytes, bool Append = false);

// File attributes for ListFiles.
inline constexpr int faReadOnly = 0x01;
inline constexpr int faHidden = 0x02;
inline constexpr int faDirectory = 0x10;
inline constexpr int faAnyFile = 0x3F;
// Names (Recursive: the mask's folder plus the name) of the entries matching
// Mask ("/dir/*.ETK", ignoring case); faDirectory alone lists only folders.
void ListFiles(QStringList& Strings, const QString& Mask, bool WithExt = true, int Attr = faAnyFile,
               bool Recursive = false);

// For a key handler: Return moves the focus to the next control (the key
// becomes the zero character) unless the focus is in a grid or a multi-line
// editor, or Always is set. Form: a QWidget.
bool EnterAsTabApplies(const QObject* Focus, bool Always);
void PostNextControl(QObject* Focus);
template<class TForm>
void EnterAsTab(TForm* Form, QChar& Key, bool Always = false)
{
    if (Key != QChar(u'\r'))
        return;
    QObject* focus = Form->focusWidget();
    if (!focus || !EnterAsTabApplies(focus, Always))
        return;
    Key = QChar();
    PostNextControl(focus);
}
