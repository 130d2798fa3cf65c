#include "Allgemeines/LogFileUnit.h"

#include "Allgemeines/Lib.h"
#include "platform/GlobalState.h"
#include "platform/GermanFormat.h"
#include "platform/SaveFile.h"
#include "platform/Win1252.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct LogState {
    std::unique_ptr<QFile> file;
    bool open = false;
    bool withDate = false;
    bool withUser = false;
    QString fileName;
    QString lastLine;
    QString error;
};

LogState& state()
{
    static LogState s;
    static const bool registered = platform::registerGlobalState(QStringLiteral("LogFile"), [] { s = LogState{}; });
    Q_UNUSED(registered);
    return s;
}

// One line of text: line breaks become one blank, other control characters
// (a NUL of an order cell) "?".
QString einzeilig(const QString& text)
{
    QString zeile;
    zeile.reserve(text.size());
    bool umbruch = false;
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n') {
            umbruch = true;
            continue;
        }
        if (umbruch && !zeile.isEmpty())
            zeile += u' ';
        umbruch = false;
        zeile += (c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F ? QChar(u'?') : c;
    }
    return zeile;
}

} // namespace

void OpenLogFile(const QString& FileName, bool WithDate, bool WithUser)
{
    LogState& s = state();
    s.file.reset();
    s.open = false;
    s.lastLine.clear();
    s.withDate = WithDate;
    s.withUser = WithUser;
    s.fileName = FileName;
    s.error.clear();
    if (FileName.isEmpty())
        return;
    // Appended by the system, not by a seek to the end: a device such as
    // /dev/full cannot seek, and Qt would warn on standard error.
    // Group-writable when made here: the runs of every user of a shared
    // home folder append to it.
    const int fd = platform::openSharedFile(FileName, O_WRONLY | O_APPEND);
    // The reason is kept for a caller that cannot go on without its log.
    const auto gescheitert = [&](int grund) {
        s.error = QStringLiteral("Die Protokolldatei %1 kann nicht geöffnet werden: %2")
                      .arg(FileName, platform::systemGrund(grund));
    };
    if (fd < 0) {
        gescheitert(errno);
        return;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        gescheitert(EBADF);
        ::close(fd);
        return;
    }
    s.file = std::move(file);
    s.open = true;
}

void WriteLogLine(const QString& Text, bool NoRepeat)
{
    LogState& s = state();
    if (!s.open)
        return;
    if (NoRepeat && Text == s.lastLine)
        return;
    s.lastLine = Text;
    QString line;
    if (s.withDate)
        line += platform::formatDateTime(QDateTime::currentDateTime()) + QLatin1String("  ");
    if (s.withUser)
        line += GetCurrentUserName(true, true) + QLatin1String("  ");
    line += einzeilig(Text) + QLatin1String("\r\n");
    const QByteArray bytes = platform::toWin1252Log(line);
    errno = 0;
    if (s.file->write(bytes) == bytes.size() && s.file->flush())
        return;
    // Qt names a failed flush in English or "Unknown error"; the system
    // knows the reason. Later lines would fail the same way.
    const int grund = errno;
    s.error = QStringLiteral("Fehler beim Schreiben in %1: %2")
                  .arg(s.fileName, platform::dateiGrund(*s.file, grund));
    CloseLogFile();
    throw ELogFileError(s.error.toStdString());
}

void CloseLogFile()
{
    LogState& s = state();
    if (s.open && s.file)
        s.file->close();
    s.file.reset();
    s.open = false;
}

bool LogFileIsOpen()
{
    return state().open;
}

QString LogFileName()
{
    return state().fileName;
}

QString LogFileError()
{
    return state().error;
}
