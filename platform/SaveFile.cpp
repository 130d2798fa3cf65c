#include "platform/SaveFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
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
    case ENXIO:
    case ENODEV: return QStringLiteral("Das Gerät ist nicht vorhanden");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("Die Datei wird gerade benutzt");
    case ELOOP: return QStringLiteral("Zu viele symbolische Verweise im Pfad");
    case EEXIST: return QStringLiteral("Die Datei ist schon vorhanden");
    case ENOTEMPTY: return QStringLiteral("Der Ordner ist nicht leer");
    case EXDEV: return QStringLiteral("Die Datei liegt auf einem anderen Datenträger");
    case ENOMEM: return QStringLiteral("Nicht genug Arbeitsspeicher");
    case EINVAL: return QStringLiteral("Ungültiges Argument");
    default:
        return QStringLiteral("Systemfehler %1 (%2)").arg(errnum).arg(QString::fromLocal8Bit(std::strerror(errnum)));
    }
}

QString dateiGrund(const QFileDevice& file, int errnum)
{
    if (errnum != 0)
        return systemGrund(errnum);
    switch (file.error()) {
    case QFileDevice::NoError: return QString();
    case QFileDevice::ReadError: return QStringLiteral("Die Datei kann nicht gelesen werden");
    case QFileDevice::WriteError: return QStringLiteral("Die Datei kann nicht geschrieben werden");
    case QFileDevice::OpenError: return QStringLiteral("Die Datei kann nicht geöffnet werden");
    case QFileDevice::ResourceError: return QStringLiteral("Zu wenig Speicher oder Speicherplatz");
    case QFileDevice::AbortError: return QStringLiteral("Der Vorgang wurde abgebrochen");
    case QFileDevice::TimeOutError: return QStringLiteral("Zeitüberschreitung beim Dateizugriff");
    case QFileDevice::RemoveError: return QStringLiteral("Die Datei kann nicht gelöscht werden");
    case QFileDevice::RenameError: return QStringLiteral("Die Datei kann nicht umbenannt werden");
    case QFileDevice::PositionError: return QStringLiteral("Die Position in der Datei kann nicht gesetzt werden");
    case QFileDevice::ResizeError: return QStringLiteral("Die Größe der Datei kann nicht geändert werden");
    case QFileDevice::PermissionsError: return QStringLiteral("Die Zugriffsrechte der Datei können nicht geändert werden");
    case QFileDevice::CopyError: return QStringLiteral("Die Datei kann nicht kopiert werden");
    case QFileDevice::FatalError:
    case QFileDevice::UnspecifiedError: break;
    }
    return QStringLiteral("Unbekannter Fehler beim Dateizugriff");
}

namespace {

// A save in progress elsewhere keeps its temporary file younger than this.
constexpr qint64 VerwaistNachSekunden = 10 * 60;

// Temporaries are hidden files ".<name>.quorva-<token>.tmp" beside the
// target. The token is a random half and a check of it and the name, so
// that a clean-up removes only what a save made: a user's file of a like
// name ("<name>.sicher", ".<name>.quorva-abc123.tmp") fails the check.
const QString kTemporaerZusatz = QStringLiteral(".quorva-");
const QString kTemporaerEndung = QStringLiteral(".tmp");
constexpr int kZufallStellen = 8;
// Longest file name the system takes, in bytes.
constexpr qsizetype kNameMax = 255;

// The target's name as it stands in its temporaries: cut (at a character)
// so that the temporary's name is no longer than the target may be.
QString temporaerStamm(const QString& name)
{
    const qsizetype rest = kNameMax - 1 - kTemporaerZusatz.size() - 2 * kZufallStellen - kTemporaerEndung.size();
    QString stamm = name;
    while (QFile::encodeName(stamm).size() > rest) {
        stamm.chop(1);
        if (!stamm.isEmpty() && stamm.back().isHighSurrogate())
            stamm.chop(1);
    }
    return stamm;
}

QString pruefTeil(const QString& stamm, QStringView zufall)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(QByteArrayView("quorva-temp"));
    h.addData(stamm.toUtf8());
    h.addData(QByteArrayView("/"));
    h.addData(zufall.toLatin1());
    return QString::fromLatin1(h.result().left(kZufallStellen / 2).toHex());
}

QString temporaerName(const QString& stamm, const QString& zufall)
{
    return u'.' + stamm + kTemporaerZusatz + zufall + pruefTeil(stamm, zufall) + kTemporaerEndung;
}

// Removes what killed saves of the target left behind: temporaries beside
// it whose name passes the check, owned by this user and not written for
// a while. Nothing else is touched.
void verwaisteTemporaereEntfernen(const QFileInfo& ziel)
{
    const QString stamm = temporaerStamm(ziel.fileName());
    // Put together piece by piece: a "%1" in the name is no placeholder.
    const QString zufall = QStringLiteral("([0-9a-f]{%1})").arg(kZufallStellen);
    const QRegularExpression eigene(QStringLiteral("^\\.") + QRegularExpression::escape(stamm)
                                    + QRegularExpression::escape(kTemporaerZusatz) + zufall + zufall
                                    + QRegularExpression::escape(kTemporaerEndung) + u'$');
    const QDateTime grenze = QDateTime::currentDateTimeUtc().addSecs(-VerwaistNachSekunden);
    // Listed without a name filter: a "[" or "*" in the name is no pattern.
    const QDir ordner = ziel.absoluteDir();
    const QStringList namen = ordner.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : namen) {
        const QRegularExpressionMatch m = eigene.match(name);
        if (!m.hasMatch() || m.captured(2) != pruefTeil(stamm, m.captured(1)))
            continue;
        const QFileInfo f(ordner.filePath(name));
        if (!f.isSymLink() && f.isFile() && f.ownerId() == ::geteuid() && f.lastModified().toUTC() < grenze)
            QFile::remove(f.absoluteFilePath());
    }
}

// The file a save replaces: a link is followed, also one whose target is
// missing yet, so that the link stays and its target gets the bytes.
QFileInfo zielDatei(const QString& fileName)
{
    QFileInfo info(fileName);
    for (int tiefe = 0; tiefe < 40 && info.isSymLink(); ++tiefe)
        info = QFileInfo(info.symLinkTarget());
    return info.isSymLink() ? QFileInfo(fileName) : info;
}

// Permissions of a new file: what the process's umask leaves of rw-rw-rw-.
mode_t neueDateiRechte()
{
    const mode_t maske = ::umask(0);
    ::umask(maske);
    return 0666 & ~maske;
}

} // namespace

bool commitSaveFile(QSaveFile& file, QString* error)
{
    errno = 0;
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        // Qt names a failed flush "Unknown error"; the system knows better.
        const int reason = errno;
        if (error)
            *error = dateiGrund(file, reason);
        file.cancelWriting();
        file.commit();
        return false;
    }
    errno = 0;
    if (file.commit())
        return true;
    const int reason = errno;
    if (error)
        *error = dateiGrund(file, reason);
    return false;
}

namespace {

bool speichern(const QString& fileName, const QByteArray& bytes, QString* error, bool fuerGruppe)
{
    const auto fehler = [&](int reason) {
        if (error)
            *error = systemGrund(reason != 0 ? reason : EIO);
        return false;
    };
    const QFileInfo ziel = zielDatei(fileName);
    const QByteArray zielName = QFile::encodeName(ziel.absoluteFilePath());
    // A file that may not be written is not replaced either.
    if (ziel.exists() && ::access(zielName.constData(), W_OK) != 0)
        return fehler(errno);
    verwaisteTemporaereEntfernen(ziel);

    const QString stamm = temporaerStamm(ziel.fileName());
    QByteArray tempName;
    int fd = -1;
    for (int versuch = 0; fd < 0 && versuch < 100; ++versuch) {
        const QString zufall =
            QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), kZufallStellen, 16, QLatin1Char('0'));
        tempName = QFile::encodeName(ziel.absoluteDir().filePath(temporaerName(stamm, zufall)));
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return fehler(errno);
    }
    if (fd < 0)
        return fehler(EEXIST);
    // Whatever goes wrong from here on takes the temporary away again.
    const auto aufgeben = [&](int reason) {
        ::close(fd);
        ::unlink(tempName.constData());
        return fehler(reason);
    };
    // Written unbuffered, so that every failure (full disk, size limit)
    // comes with its reason at once.
    qsizetype geschrieben = 0;
    while (geschrieben < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + geschrieben, size_t(bytes.size() - geschrieben));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return aufgeben(n < 0 ? errno : EIO);
        geschrieben += n;
    }
    // The replaced file's permissions stay, and so do its owner and group
    // as far as the system lets this user give them (in a shared folder
    // the group keeps its access; where both are refused the new file is
    // this user's, as any file it makes); a new file gets the usual ones.
    struct stat alt {};
    const bool ersetzt = ::stat(zielName.constData(), &alt) == 0;
    [[maybe_unused]] const bool besitzBleibt = !ersetzt || ::fchown(fd, alt.st_uid, alt.st_gid) == 0
                                               || ::fchown(fd, uid_t(-1), alt.st_gid) == 0;
    const mode_t modus = ersetzt ? (alt.st_mode & 07777) : neueDateiRechte() | (fuerGruppe ? S_IRGRP | S_IWGRP : 0);
    if (::fchmod(fd, modus) != 0 || ::fsync(fd) != 0)
        return aufgeben(errno);
    if (::close(fd) != 0) {
        const int reason = errno;
        ::unlink(tempName.constData());
        return fehler(reason);
    }
    if (::rename(tempName.constData(), zielName.constData()) != 0) {
        const int reason = errno;
        ::unlink(tempName.constData());
        return fehler(reason);
    }
    return true;
}

} // namespace

bool saveFileAtomically(const QString& fileName, const QByteArray& bytes, QString* error)
{
    return speichern(fileName, bytes, error, false);
}

bool saveSharedFileAtomically(const QString& fileName, const QByteArray& bytes, QString* error)
{
    return speichern(fileName, bytes, error, true);
}

int openSharedFile(const QString& path, int flags)
{
    const QByteArray name = QFile::encodeName(path);
    // Another process may create or remove it between the tries.
    for (int versuch = 0; versuch < 100; ++versuch) {
        int fd = ::open(name.constData(), flags | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        fd = ::open(name.constData(), flags | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            struct stat st {};
            if (::fstat(fd, &st) == 0)
                ::fchmod(fd, (st.st_mode & 0777) | S_IRGRP | S_IWGRP);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

} // namespace platform
