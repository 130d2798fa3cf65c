#include "platform/CrashHandler.h"

#include "platform/ExceptionText.h"
#include "platform/GermanFormat.h"
#include "platform/Win1252.h"

#include <QDir>
#include <QFile>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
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
// The offset of local time from UTC in seconds, taken when the handler is
// installed and when a batch log is set: the signal handler may not ask
// for the time zone.
std::atomic<long> g_utcOffset{0};

void utcOffsetMerken()
{
    const std::time_t jetzt = std::time(nullptr);
    std::tm lokal {};
    if (::localtime_r(&jetzt, &lokal))
        g_utcOffset.store(lokal.tm_gmtoff);
}

// Two digits at p.
void zweiStellen(char* p, long n)
{
    p[0] = char('0' + n / 10 % 10);
    p[1] = char('0' + n % 10);
}

// "dd.MM.yyyy hh:mm:ss" of now, the date alone at midnight, as log lines
// begin; without a library call that may allocate or lock.
void datumZeit(char (&text)[24])
{
    timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    const long long lokal = (long long)ts.tv_sec + g_utcOffset.load();
    long long tage = lokal / 86400;
    long long sekunden = lokal % 86400;
    if (sekunden < 0) {
        sekunden += 86400;
        --tage;
    }
    // Days since 1970-01-01 to the civil date.
    tage += 719468;
    const long long ara = (tage >= 0 ? tage : tage - 146096) / 146097;
    const long long tagDerAra = tage - ara * 146097;
    const long long jahrDerAra = (tagDerAra - tagDerAra / 1460 + tagDerAra / 36524 - tagDerAra / 146096) / 365;
    const long long tagDesJahres = tagDerAra - (365 * jahrDerAra + jahrDerAra / 4 - jahrDerAra / 100);
    const long long mp = (5 * tagDesJahres + 2) / 153;
    const long tag = long(tagDesJahres - (153 * mp + 2) / 5 + 1);
    const long monat = long(mp < 10 ? mp + 3 : mp - 9);
    const long jahr = long(jahrDerAra + ara * 400 + (monat <= 2 ? 1 : 0));
    std::memcpy(text, "00.00.0000 00:00:00", 20);
    zweiStellen(text, tag);
    zweiStellen(text + 3, monat);
    zweiStellen(text + 6, jahr / 100);
    zweiStellen(text + 8, jahr);
    if (sekunden == 0) {
        text[10] = 0;
        return;
    }
    zweiStellen(text + 11, long(sekunden / 3600));
    zweiStellen(text + 14, long(sekunden / 60 % 60));
    zweiStellen(text + 17, long(sekunden % 60));
}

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
    // The report keeps an empty line before each crash; the batch log gets
    // a line as its others are, date first.
    char datum[24];
    datumZeit(datum);
    char line[200];
    std::strcpy(line, "\r\n");
    std::strcat(line, datum);
    std::strcat(line, "  Programmabsturz: ");
    std::strncat(line, name, sizeof line - std::strlen(line) - 3);
    std::strcat(line, "\r\n");
    writeRaw(g_reportPath, line, true);
    writeRaw(g_batchLogPath, line + 2, false);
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
    utcOffsetMerken();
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
    utcOffsetMerken();
}

QString crashReportFile()
{
    return g_reportFile;
}

namespace {

// One line of the batch log, as its others: date first, no empty line
// before it, the text on one line.
void batchLogZeile(const QString& zeit, const QString& text)
{
    QString einzeilig;
    for (const QChar c : text)
        einzeilig += c == u'\r' || c == u'\n' ? QChar(u' ') : c.unicode() < 0x20 ? QChar(u'?') : c;
    writeRaw(g_batchLogPath, toWin1252Log(zeit + QStringLiteral("  ") + einzeilig.simplified() + QStringLiteral("\r\n")).constData(),
             false);
}

} // namespace

QString writeCrashReport(const QString& what)
{
    const QString zeit = formatDateTime(QDateTime::currentDateTime());
    const QString text = QStringLiteral("\r\n%1  Programmabsturz: %2\r\n").arg(zeit, what);
    writeRaw(g_reportPath, toWin1252Log(text).constData(), true);
    batchLogZeile(zeit, QStringLiteral("Programmabsturz: ") + what);
    return text;
}

void writeBatchLogLine(const QString& text)
{
    batchLogZeile(formatDateTime(QDateTime::currentDateTime()), text);
}

} // namespace platform
