#include "platform/SaveFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString systemGrund(int errnum)
{
    switch (errnum) {
    case ENOSPC: return QStringLiteral("Kein freier Speicherplatz auf dem Datenträger");
    case EDQUOT: return QStringLiteral("Das Speicherkontingent ist erschöpft");
    case EFBIG: return QStringLiteral("Die Datei ist zu groß");
    case EACCES:
    case EPERM: return QStringLiteral("Zugriff verweigert");
    case EROFS: return QStringLiteral("Der Datenträger ist schreibgeschützt");
    case ENOENT: return QStringLiteral("Datei oder Ordner nicht gefunden");
    case ENOTDIR: return QStringLiteral("Ein Teil des Pfades ist kein Ordner");
    case EISDIR: return QStringLiteral("Der Name bezeichnet einen Ordner");
    case ENAMETOOLONG: return QStringLiteral("Der Dateiname ist zu lang");
    case EMFILE:
    case ENFILE: return QStringLiteral("Zu viele offene Dateien");
    case EIO: return QStringLiteral("Ein-/Ausgabefehler");
    default:
        return QStringLiteral("Systemfehler %1 (%2)").arg(errnum).arg(QString::fromLocal8Bit(std::strerror(errnum)));
    }
}

namespace {

// A save in progress elsewhere keeps its temporary file younger than this.
constexpr qint64 VerwaistNachSekunden = 10 * 60;

// Temporaries are hidden files ".<name>.quorva-XXXXXX.tmp" beside the
// target: a name no user gives a file, so that a clean-up can tell them
// from the user's own copies ("<name>.sicher", "<name>.240115").
const QString kTemporaerZusatz = QStringLiteral(".quorva-");
const QString kTemporaerEndung = QStringLiteral(".tmp");

// Removes what killed saves of fileName left behind: our own temporaries
// beside it that nobody has written to lately. Nothing else is touched.
void verwaisteTemporaereEntfernen(const QFileInfo& ziel)
{
    const QString name = ziel.fileName();
    const QRegularExpression eigene(QStringLiteral("^\\.%1%2[A-Za-z0-9]{6}%3$")
                                        .arg(QRegularExpression::escape(name),
                                             QRegularExpression::escape(kTemporaerZusatz),
                                             QRegularExpression::escape(kTemporaerEndung)));
    const QDateTime grenze = QDateTime::currentDateTimeUtc().addSecs(-VerwaistNachSekunden);
    const QFileInfoList kandidaten = ziel.absoluteDir().entryInfoList(
        {u'.' + name + kTemporaerZusatz + QStringLiteral("*") + kTemporaerEndung}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& f : kandidaten)
        if (!f.isSymLink() && eigene.match(f.fileName()).hasMatch() && f.lastModified().toUTC() < grenze)
            QFile::remove(f.absoluteFilePath());
}

// The file a save replaces: a link is followed, so that the link stays.
QFileInfo zielDatei(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (info.isSymLink()) {
        const QString ziel = info.canonicalFilePath();
        if (!ziel.isEmpty())
            return QFileInfo(ziel);
    }
    return info;
}

// Permissions of a new file: what the process's umask leaves of rw-rw-rw-.
mode_t neueDateiRechte()
{
    const mode_t maske = ::umask(0);
    ::umask(maske);
    return 0666 & ~maske;
}

// The system's reason when errno holds one, else Qt's text.
QString grund(int reason, const QFileDevice& file)
{
    return reason != 0 ? systemGrund(reason) : file.errorString();
}

} // namespace

bool commitSaveFile(QSaveFile& file, QString* error)
{
    errno = 0;
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        // Qt names a failed flush "Unknown error"; the system knows better.
        const int reason = errno;
        if (error)
            *error = grund(reason, file);
        file.cancelWriting();
        file.commit();
        return false;
    }
    errno = 0;
    if (file.commit())
        return true;
    const int reason = errno;
    if (error)
        *error = grund(reason, file);
    return false;
}

bool saveFileAtomically(const QString& fileName, const QByteArray& bytes, QString* error)
{
    const auto fehler = [&](int reason, const QString& text) {
        if (error)
            *error = reason != 0 ? systemGrund(reason) : text;
        return false;
    };
    const QFileInfo ziel = zielDatei(fileName);
    const QByteArray zielName = QFile::encodeName(ziel.absoluteFilePath());
    // A file that may not be written is not replaced either.
    if (ziel.exists() && ::access(zielName.constData(), W_OK) != 0)
        return fehler(errno, QString());
    verwaisteTemporaereEntfernen(ziel);
    QTemporaryFile temp(ziel.absoluteDir().filePath(u'.' + ziel.fileName() + kTemporaerZusatz
                                                     + QStringLiteral("XXXXXX") + kTemporaerEndung));
    errno = 0;
    if (!temp.open())
        return fehler(errno, temp.errorString());
    // Written unbuffered, so that every failure (full disk, size limit)
    // comes with its reason at once.
    const int fd = temp.handle();
    qsizetype geschrieben = 0;
    while (geschrieben < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + geschrieben, size_t(bytes.size() - geschrieben));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fehler(n < 0 ? errno : EIO, QString());
        geschrieben += n;
    }
    // The replaced file's permissions stay; a new file gets the usual ones.
    struct stat alt {};
    const mode_t modus = ::stat(zielName.constData(), &alt) == 0
                             ? (alt.st_mode & 07777)
                             : neueDateiRechte();
    if (::fchmod(fd, modus) != 0 || ::fsync(fd) != 0)
        return fehler(errno, QString());
    temp.close();
    if (::rename(QFile::encodeName(temp.fileName()).constData(), zielName.constData()) != 0)
        return fehler(errno, QString());
    temp.setAutoRemove(false);
    return true;
}

} // namespace platform
