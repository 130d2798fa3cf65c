#include "platform/CrashHandler.h"

#include "platform/ExceptionText.h"
#include "platform/GermanFormat.h"
#include "platform/Win1252.h"

#include <QDir>
#include <QFile>

#include <array>
#include <csignal>
#include <cstring>
#include <exception>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// Paths kept as plain buffers: the signal handler may not allocate.
std::array<char, 4096> g_reportPath{};
std::array<char, 4096> g_batchLogPath{};
QString g_reportFile;

void copyPath(std::array<char, 4096>& target, const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    target.fill(0);
    if (native.size() < qsizetype(target.size()))
        std::memcpy(target.data(), native.constData(), size_t(native.size()));
}

void writeAll(int fd, const char* text, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, text, size);
        if (n <= 0)
            return;
        text += n;
        size -= size_t(n);
    }
}

void writeRaw(const std::array<char, 4096>& path, const char* text, bool withTrace)
{
    if (path[0] == 0)
        return;
    const int fd = ::open(path.data(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeAll(fd, text, std::strlen(text));
    if (withTrace) {
        void* frames[64];
        const int count = backtrace(frames, 64);
        backtrace_symbols_fd(frames, count, fd);
    }
    ::close(fd);
}

void signalHandler(int sig)
{
    const char* name = "Signal";
    switch (sig) {
    case SIGSEGV: name = "SIGSEGV (Speicherzugriffsfehler)"; break;
    case SIGABRT: name = "SIGABRT (Abbruch)"; break;
    case SIGFPE: name = "SIGFPE (Rechenfehler)"; break;
    case SIGILL: name = "SIGILL (Ung\xFCltiger Befehl)"; break;
    case SIGBUS: name = "SIGBUS (Busfehler)"; break;
    default: break;
    }
    char line[160];
    std::strcpy(line, "\r\nProgrammabsturz: ");
    std::strncat(line, name, sizeof line - std::strlen(line) - 3);
    std::strcat(line, "\r\n");
    writeRaw(g_reportPath, line, true);
    writeRaw(g_batchLogPath, line, false);
    ::_exit(CrashExitCode);
}

void terminateHandler()
{
    const QString what = std::current_exception()
        ? currentExceptionText(QStringLiteral("unbekannte Ausnahme"))
        : QStringLiteral("std::terminate ohne Ausnahme");
    writeCrashReport(what);
    ::_exit(CrashExitCode);
}

} // namespace

void installCrashHandler(const QString& reportFolder)
{
    QDir().mkpath(reportFolder);
    g_reportFile = reportFolder + QStringLiteral("/crash.txt");
    copyPath(g_reportPath, g_reportFile);
    std::set_terminate(terminateHandler);
    struct sigaction action {};
    action.sa_handler = signalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (const int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS})
        sigaction(sig, &action, nullptr);
}

void setCrashBatchLog(const QString& logFile)
{
    copyPath(g_batchLogPath, logFile);
}

QString crashReportFile()
{
    return g_reportFile;
}

QString writeCrashReport(const QString& what)
{
    const QString text = QStringLiteral("\r\n%1  Programmabsturz: %2\r\n")
                             .arg(formatDateTime(QDateTime::currentDateTime()), what);
    const QByteArray bytes = toWin1252(text);
    writeRaw(g_reportPath, bytes.constData(), true);
    writeRaw(g_batchLogPath, bytes.constData(), false);
    return text;
}

} // namespace platform
