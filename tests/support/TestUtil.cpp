/*
 * Helpers for tests: reading and writing whole files, a PDF page count taken from pdfinfo's
 * output, and guards that change process-wide state (environment variables, resource limits, the
 * SIGXFSZ handler, PATH, Qt's message handler) in their constructor. Each guard keeps what it
 * replaced in its members and puts it back in its destructor.
 */
#include "support/TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace testutil {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeBytes(const QString& path, const QByteArray& data)
{
    // The result of mkpath is not checked; a folder that cannot be made shows up as the open below
    // failing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write, such as 3 of 10 bytes, counts as failure.
    return f.write(data) == data.size();
}

EigeneBenutzerOrdner::EigeneBenutzerOrdner() : m_dir(QDir::tempPath() + QStringLiteral("/quorva-home-XXXXXX"))
{
    if (!m_dir.isValid())
        qFatal("no temporary folder for HOME: %s", qPrintable(m_dir.errorString()));
    const struct {
        const char* name;
        const char* folder;
    } vars[] = {{"HOME", "home"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& v : vars) {
        // Saving whether the variable was set lets the destructor tell an unset variable from an
        // empty one.
        m_vorher.push_back({v.name, qEnvironmentVariableIsSet(v.name), qgetenv(v.name)});
        const QString path = m_dir.filePath(QString::fromLatin1(v.folder));
        QDir().mkpath(path);
        // Qt accepts a runtime folder only when it is the user's alone.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(v.name, QFile::encodeName(path));
    }
}

EigeneBenutzerOrdner::~EigeneBenutzerOrdner()
{
    for (const Variable& v : m_vorher) {
        if (v.gesetzt)
            qputenv(v.name, v.wert);
        else
            qunsetenv(v.name);
    }
}

int pdfPageCount(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    // After 30 s the process is killed and given 5 s to end, and the count is -1.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    // "Pages:          12" gives 12 after the six-character prefix; text that is not a number
    // gives 0.
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

QString outputDir()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/test-output");
    QDir().mkpath(dir);
    return dir;
}

FileSizeLimit::FileSizeLimit(long long bytes)
{
    // Ignoring SIGXFSZ means a write past the limit fails with EFBIG instead of ending the
    // process.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    m_oldLimit = limit.rlim_cur;
    // Only the soft limit changes; the hard limit stays, so the destructor may raise it again.
    limit.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

OpenFileLimit::OpenFileLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    m_oldLimit = limit.rlim_cur;
    // The lowest free descriptor: every open takes it or a higher one.
    const int frei = ::dup(0);
    if (frei >= 0)
        ::close(frei);
    limit.rlim_cur = rlim_t(frei >= 0 ? frei : 0);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

OpenFileLimit::~OpenFileLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = rlim_t(m_oldLimit);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(m_oldLimit);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_oldHandler);
}

OhneDesktopStarter::OhneDesktopStarter() : m_pfad(qgetenv("PATH"))
{
    qputenv("PATH", m_leer.path().toLocal8Bit());
    QtMeldungen().clear();
    // The lambda captures nothing, so it converts to the function pointer Qt expects; it reaches
    // the list only through the static QtMeldungen.
    m_vorher = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (!text.startsWith(QLatin1String("This plugin does not support")))
            QtMeldungen() << text;
    });
}

OhneDesktopStarter::~OhneDesktopStarter()
{
    qInstallMessageHandler(m_vorher);
    qputenv("PATH", m_pfad);
}

QStringList& OhneDesktopStarter::QtMeldungen()
{
    static QStringList texte;
    return texte;
}

} // namespace testutil
