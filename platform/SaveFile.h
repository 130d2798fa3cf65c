#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;
class QSaveFile;

// Saving whole files: written beside the old file and renamed over it only
// when every byte reached the disk, so a failed save (full disk, file-size
// limit) keeps the old file whole and is never reported as success.
namespace platform {

// Flushes, checks the error state and commits; on any failure the save is
// cancelled and false returned with the system's reason (German) in *error. Qt's
// commit() alone can succeed although its last buffer flush failed.
bool commitSaveFile(QSaveFile& file, QString* error = nullptr);

// Replaces fileName by bytes; false with the system's reason (German) in *error.
// A link is followed and stays. The bytes go to a hidden temporary
// ".<name>.quorva-<token>.tmp" beside the file first, whose token carries a
// check. Temporaries of earlier saves of the file that were killed midway
// (not written for ten minutes) are removed: only names that pass the
// check and files of this user; no other file is.
bool saveFileAtomically(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);
// The same for a file that every user of a shared home folder rewrites
// (the optimization's protocol): made new, it is readable and writable
// for its group too, whatever the umask.
bool saveSharedFileAtomically(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);

// Opens path with the open flags given (O_CLOEXEC is added); a missing
// file is created readable and writable for its group as well as for this
// user, whatever the umask: a file that every user of a shared home folder
// writes (the batch lock and log). The descriptor, or -1 with errno set.
int openSharedFile(const QString& path, int flags);

// The reason of a failed file operation in German (errno value).
QString systemGrund(int errnum);
// The reason of a failed operation on file, in German: the system's
// (errnum, taken right after the failed call) when there is one, else one
// for the kind of Qt's error. Qt's own texts are English or "Unknown error".
QString dateiGrund(const QFileDevice& file, int errnum);

} // namespace platform
