// Environment helpers of Lib.h: other programs, the last error and whole
// files.
#include "Allgemeines/Lib.h"

#include "platform/Desktop.h"
#include "platform/ExceptionText.h"
#include "platform/GlobalState.h"
#include "platform/Interaction.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/SaveFile.h"
#include "platform/Win1252.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QUrl>

#include <cerrno>
#include <stdexcept>

namespace {

// Starts other programs, opens documents and addresses, records the last error, and reads and
// writes whole files as Windows-1252. startDetached and startAndWait resolve the program against
// the working folder, hand documents, folders and scheme addresses to the desktop's associated
// program, and start everything else directly. Failures store a Windows-style code and a text in a
// shared LastError, which GetLastErrorText and ShowLastError format; the file functions record
// their failures there as well. LastError lives in a function-local static that a
// registerGlobalState callback resets.
const QString kWordpadKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WORDPAD.EXE");

// Codes kept for GetLastErrorText, in the numbering of the Windows errors
// the messages always showed.
constexpr int kErrorFileNotFound = 2;
constexpr int kErrorAccessDenied = 5;
constexpr int kErrorNoAssociation = 31;

// A code of 0 means no error; GetLastErrorText then returns an empty string.
struct LastError {
    int code = 0;
    QString text;
};

LastError& lastError()
{
    static LastError e;
    static const bool registered = platform::registerGlobalState(QStringLiteral("LastError"), [] { e = LastError{}; });
    Q_UNUSED(registered);
    return e;
}

void setLastError(int code, const QString& text)
{
    lastError() = LastError{code, text};
}

// After trimming, one pair of surrounding quotes is removed: ' "C:\a b\x.exe" ' gives C:\a
// b\x.exe, and a lone quote stays.
QString unquoted(const QString& s)
{
    const QString t = s.trimmed();
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"'))
        return t.mid(1, t.size() - 2);
    return t;
}

// Without a folder, or for absolute paths, only separators and the existing letter case are
// adjusted; relative names are resolved against dir.
QString resolvedAgainst(const QString& file, const QString& dir)
{
    const QString native = platform::toNativeSeparators(file);
    if (dir.isEmpty() || platform::isAbsolutePath(native))
        return platform::existingOrSame(native);
    return platform::existingOrSame(platform::resolvePath(platform::toNativeSeparators(dir), native));
}

// A file that is not a program is opened with the desktop's associated
// program, as the shell's default verb did. Files on Windows shares often
// carry the execute bit, so a program must also look like one (a binary
// or a script).
bool isDocument(const QString& resolved)
{
    const QFileInfo fi(resolved);
    if (!fi.exists())
        return false;
    // A missing path is no document. A folder or a non-executable is one; an executable that
    // cannot be read counts as a program.
    if (fi.isDir() || !fi.isExecutable())
        return true;
    QFile file(resolved);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    return !head.startsWith("\x7F" "ELF") && !head.startsWith("#!");
}

// An address such as "https://..." or "mailto:...", opened by the
// desktop's program as the shell did ("C:" is a drive, no scheme).
bool isAddress(const QString& name)
{
    // Static, so the expression is compiled only once.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(name).hasMatch();
}

bool opensWithDesktop(const QString& resolved, const QString& program)
{
    // An address is only considered when no file of that name exists, so an existing local file
    // always wins.
    return isDocument(resolved) || (!QFileInfo::exists(resolved) && isAddress(program));
}

// Sets the override cursor for its lifetime and restores it in the destructor; without a GUI
// application it does nothing. Copying is disabled so each set is restored exactly once.
class WaitCursor {
public:
    WaitCursor()
    {
        if (qGuiApp)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (qGuiApp)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

struct StartResult {
    bool ok = false;
    int code = 0;
};

// Returns ok plus a code: 31 when the desktop has no associated program, 5 when the resolved file
// exists but could not start, 2 when it does not exist. An existing program is started by its
// absolute path.
StartResult startDetached(const platform::ProcessCommand& command, const QString& dir)
{
    const QString resolved = resolvedAgainst(command.program, dir);
    if (opensWithDesktop(resolved, command.program)) {
        const bool file = QFileInfo::exists(resolved);
        // A file is opened through a file URL of its absolute path, anything else through the
        // program text parsed as a URL.
        const QUrl url = file ? QUrl::fromLocalFile(QFileInfo(resolved).absoluteFilePath()) : QUrl(command.program);
        QString grund;
        if (platform::openWithDesktop(url, &grund))
            return {true, 0};
        setLastError(kErrorNoAssociation, QStringLiteral("Kein Programm für %1 zugeordnet.")
                                              .arg(file ? QFileInfo(resolved).fileName() : command.program)
                                              + (grund.isEmpty() ? QString() : u' ' + grund));
        return {false, kErrorNoAssociation};
    }
    platform::ProcessCommand cmd = command;
    if (QFileInfo::exists(resolved))
        cmd.program = QFileInfo(resolved).absoluteFilePath();
    QString error;
    if (platform::startProgram(cmd, dir, &error))
        return {true, 0};
    const int code = QFileInfo::exists(resolved) ? kErrorAccessDenied : kErrorFileNotFound;
    setLastError(code, error);
    return {false, code};
}

// Documents are only opened, never waited for. Only r.started decides the result, so once the
// program has been started and waited for it returns true. A std::exception thrown on the way is
// shown with the command and the folder instead of being passed on.
bool startAndWait(const platform::ProcessCommand& command, const QString& dir, const QString& shownName,
                  const QString& shownParams)
{
    const QString where = shownName + u' ' + shownParams + kCrLf + QStringLiteral("DIR=") + dir;
    try {
        const QString resolved = resolvedAgainst(command.program, dir);
        if (opensWithDesktop(resolved, command.program)) {
            // An associated program cannot be waited for; it is only opened.
            if (startDetached(command, dir).ok)
                return true;
            ShowLastError(where);
            return false;
        }
        platform::ProcessCommand cmd = command;
        if (QFileInfo::exists(resolved))
            cmd.program = QFileInfo(resolved).absoluteFilePath();
        const platform::ProcessResult r = platform::runAndWait(cmd, dir);
        if (!r.started) {
            setLastError(QFileInfo::exists(resolved) ? kErrorAccessDenied : kErrorFileNotFound, r.error);
            ShowLastError(where);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        platform::ShowMessage(QStringLiteral("Fehler: ") + platform::exceptionText(e) + kCrLf + where);
        return false;
    }
}

} // namespace

// --- Other programs ----------------------------------------------------------------------

bool ExecuteFile(const QString& FileName, const QString& Params, const QString& Dir, int ShowCmd, bool ShowError)
{
    Q_UNUSED(ShowCmd);
    // Held until return, so the wait cursor covers the whole start.
    const WaitCursor cursor;
    // Quotes around FileName are stripped and Params is split into separate arguments.
    const StartResult r = startDetached({unquoted(FileName), platform::splitArguments(Params)}, Dir);
    if (!r.ok && ShowError)
        ShowLastError(QStringLiteral("Error %1 bei ExecuteFile").arg(r.code) + kCrLf + FileName + u' ' + Params +
                      kCrLf + QStringLiteral("DIR=") + Dir);
    return r.ok;
}

bool ExecuteAndWait(const QString& FileName, const QString& Params, const QString& Dir, int ShowCmd)
{
    Q_UNUSED(ShowCmd);
    return startAndWait({unquoted(FileName), platform::splitArguments(Params)}, Dir, FileName, Params);
}

void OpenInWordpad(const QString& FileName, bool Wait)
{
    // The command comes from the unnamed default value of the key, HKEY_CURRENT_USER before
    // HKEY_LOCAL_MACHINE.
    QString command = ReadRegistryString(HKEY_CURRENT_USER, kWordpadKey, QString());
    if (command.isEmpty())
        command = ReadRegistryString(HKEY_LOCAL_MACHINE, kWordpadKey, QString());
    FastReplace(u"%ProgramFiles%", u"/usr/bin", command, false);
    // Creates an empty file first so the editor opens an existing file; SaveStringToFile reports
    // its own failures.
    if (!QFileInfo::exists(FileName))
        SaveStringToFile(FileName, QString());
    QStringList parts = platform::splitArguments(command);
    if (parts.isEmpty()) {
        platform::ShowMessage(QStringLiteral("Es ist kein Programm zum Bearbeiten von Texten eingestellt (Registry: ") +
                              kWordpadKey + QStringLiteral(").") + kCrLf + FileName);
        return;
    }
    // The first word is the program and the rest are its arguments; the file is appended as the
    // last argument.
    platform::ProcessCommand cmd{parts.takeFirst(), parts};
    cmd.arguments.append(FileName);
    const QString shownParams = u'"' + FileName + u'"';
    if (Wait) {
        startAndWait(cmd, QString(), cmd.program, shownParams);
        return;
    }
    const WaitCursor cursor;
    const StartResult r = startDetached(cmd, QString());
    if (!r.ok)
        ShowLastError(QStringLiteral("Error %1 bei ExecuteFile").arg(r.code) + kCrLf + cmd.program + u' ' +
                      shownParams + kCrLf + QStringLiteral("DIR="));
}

QString GetLastErrorText()
{
    const LastError& e = lastError();
    if (e.code == 0)
        return {};
    // Capped at 255 characters, and trailing control characters such as CR LF are cut: code 5 with
    // "denied\r\n" gives "Error 5 denied".
    QString text = e.text.left(255);
    while (!text.isEmpty() && text.back() < u' ')
        text.chop(1);
    return QStringLiteral("Error %1 ").arg(e.code) + text;
}

void ShowLastError(const QString& Msg)
{
    // Shows Msg, a line break only when Msg is not empty, then the last error or "No Error".
    QString text = Msg;
    if (!Msg.isEmpty())
        text += kCrLf;
    const QString error = GetLastErrorText();
    text += error.isEmpty() ? QStringLiteral("No Error") : error;
    platform::ShowMessage(text);
}

// --- Files -------------------------------------------------------------------------------

QString LoadFileToString(const QString& FileName)
{
    // A missing file gives an empty string with no error recorded. Other failures record code 5
    // and throw std::runtime_error with the file name and the reason; errno is cleared before each
    // call so dateiGrund sees only that call's errno.
    QFile file(FileName);
    if (!file.exists())
        return {};
    const auto lesefehler = [&](const QString& grund) {
        setLastError(kErrorAccessDenied, grund);
        return std::runtime_error(QStringLiteral("Fehler beim Lesen von %1: %2").arg(FileName, grund).toStdString());
    };
    // A folder or FIFO is named as such; opening a FIFO would wait for a writer.
    if (const QString keine = platform::keineDateiGrund(FileName); !keine.isEmpty())
        throw lesefehler(keine);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        throw lesefehler(platform::dateiGrund(file, errno));
    errno = 0;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw lesefehler(platform::dateiGrund(file, errno));
    // Each byte is decoded as Windows-1252, the encoding SaveStringToFile writes.
    return platform::fromWin1252(bytes);
}

bool SaveStringToFile(const QString& FileName, const QString& S, bool Append)
{
    return SaveBytesToFile(FileName, platform::toWin1252(S), Append);
}

bool SaveBytesToFile(const QString& FileName, const QByteArray& bytes, bool Append)
{
    QString error;
    // Append only takes effect when the file exists; a missing file is written whole like a normal
    // save.
    if (Append && QFileInfo::exists(FileName)) {
        // Appending never truncates what is there.
        QFile file(FileName);
        errno = 0;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            error = platform::dateiGrund(file, errno);
        else if (errno = 0; file.write(bytes) != bytes.size() || !file.flush())
            error = platform::dateiGrund(file, errno);
    } else {
        // Written beside the old file and renamed over it only when complete.
        platform::saveFileAtomically(FileName, bytes, &error);
    }
    if (error.isEmpty())
        return true;
    // Any failure records code 5 and is shown to the user before false is returned.
    setLastError(kErrorAccessDenied, error);
    platform::ShowMessage(QStringLiteral("Fehler beim Speichern von ") + FileName + kCrLf + error);
    return false;
}

void ListFiles(QStringList& Strings, const QString& Mask, bool WithExt, int Attr, bool Recursive)
{
    qsizetype cut = Mask.size();
    while (cut > 0 && Mask.at(cut - 1) != u'/' && Mask.at(cut - 1) != u'\\')
        --cut;
    const QString folderPart = Mask.left(cut);
    const QString filePart = Mask.mid(cut);
    const QString folder = folderPart.isEmpty() ? QStringLiteral(".") : platform::toNativeSeparators(folderPart);

    QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
    if (Attr & faHidden)
        filters |= QDir::Hidden;
    const QFileInfoList entries = QDir(folder).entryInfoList(filters, QDir::Name | QDir::IgnoreCase);
    const bool foldersOnly = Attr == faDirectory;
    for (const QFileInfo& fi : entries) {
        // Folders are listed only when Attr has faDirectory; Attr equal to faDirectory lists
        // nothing but folders.
        if (fi.isDir() ? !(Attr & faDirectory) : foldersOnly)
            continue;
        if (!platform::matchesFileMask(fi.fileName(), filePart))
            continue;
        const QString name = WithExt ? fi.fileName() : ExtractFileNameNoExt(fi.fileName());
        const QString text = Recursive ? folderPart + name : name;
        // Without extensions, names already in Strings, including entries there before the call,
        // are skipped, so "a.txt" and "a.doc" give one "a".
        if (!WithExt && IndexOfText(Strings, text) >= 0)
            continue;
        Strings.append(text);
    }
    if (!Recursive)
        return;
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                          QDir::Name | QDir::IgnoreCase))
        ListFiles(Strings, folderPart + fi.fileName() + u'/' + filePart, WithExt, Attr, Recursive);
}
