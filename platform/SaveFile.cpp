#include "platform/SaveFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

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

// Removes what killed saves of fileName left behind: QSaveFile's
// temporaries "<name>.XXXXXX" beside it that nobody has written to lately.
void verwaisteTemporaereEntfernen(const QString& fileName)
{
    const QFileInfo ziel(fileName);
    const QRegularExpression eigene(QStringLiteral("^%1\\.[A-Za-z0-9]{6}$")
                                        .arg(QRegularExpression::escape(ziel.fileName())));
    const QDateTime grenze = QDateTime::currentDateTimeUtc().addSecs(-VerwaistNachSekunden);
    const QFileInfoList kandidaten =
        ziel.absoluteDir().entryInfoList({ziel.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& f : kandidaten)
        if (!f.isSymLink() && eigene.match(f.fileName()).hasMatch() && f.lastModified().toUTC() < grenze)
            QFile::remove(f.absoluteFilePath());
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
    verwaisteTemporaereEntfernen(fileName);
    QSaveFile file(fileName);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int reason = errno;
        if (error)
            *error = grund(reason, file);
        return false;
    }
    // A write past Qt's buffer goes straight to the system, and Qt then
    // names its failure "Unknown error": errno is taken at once.
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const int reason = errno;
        if (error)
            *error = grund(reason, file);
        file.cancelWriting();
        file.commit();
        return false;
    }
    return commitSaveFile(file, error);
}

} // namespace platform
