#include "Allgemeines/LogFileUnit.h"

#include "Allgemeines/Lib.h"
#include "platform/GlobalState.h"
#include "platform/GermanFormat.h"
#include "platform/Win1252.h"

#include <QDateTime>
#include <QFile>

#include <memory>

namespace {

struct LogState {
    std::unique_ptr<QFile> file;
    bool open = false;
    bool withDate = false;
    bool withUser = false;
    QString fileName;
    QString lastLine;
};

LogState& state()
{
    static LogState s;
    static const bool registered = platform::registerGlobalState(QStringLiteral("LogFile"), [] { s = LogState{}; });
    Q_UNUSED(registered);
    return s;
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
    auto file = std::make_unique<QFile>(FileName);
    if (FileName.isEmpty() || !file->open(QIODevice::WriteOnly | QIODevice::Append))
        return;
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
    line += Text + QLatin1String("\r\n");
    const QByteArray bytes = platform::toWin1252(line);
    if (s.file->write(bytes) != bytes.size() || !s.file->flush())
        throw ELogFileError(QStringLiteral("Fehler beim Schreiben in %1: %2")
                                .arg(s.fileName, s.file->errorString()).toStdString());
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
