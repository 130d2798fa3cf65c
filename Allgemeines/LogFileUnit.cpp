#include "Allgemeines/LogFileUnit.h"

#include "Allgemeines/Lib.h"
#include "platform/Folders.h"
#include "platform/GermanFormat.h"
#include "platform/Registry.h"
#include "platform/Win1252.h"

#include <QCoreApplication>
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

// Stand-in until the environment helpers provide GetCurrentUserName:
// "/User=", then the registry, then the computer name; never asks.
QString currentUserName()
{
    if (QCoreApplication::instance()) {
        const QStringList args = QCoreApplication::arguments();
        for (qsizetype i = 1; i < args.size(); ++i)
            if (args[i].startsWith(QLatin1String("/User="), Qt::CaseInsensitive))
                return args[i].mid(6);
    }
    for (const auto root : {platform::RegistryRoot::CurrentUser, platform::RegistryRoot::LocalMachine}) {
        const QString name = platform::readRegistryText(root, QStringLiteral("Software\\Mirova"), QStringLiteral("UserName"));
        if (!name.isEmpty())
            return name;
    }
    return platform::computerName();
}

LogState& state()
{
    static LogState s;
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
        line += currentUserName() + QLatin1String("  ");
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
