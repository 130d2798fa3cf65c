/*
 * Normalises paths written with either separator and finds files whose names differ only in letter
 * case, as names from Windows-style data would. toNativeSeparators feeds every other function.
 * findExisting walks a path part by part, and the extension helpers build on it to reuse an
 * existing case variant. matchesFileMask turns a mask into an anchored regular expression for
 * matchingEntries, and keineDateiGrund uses stat to explain why an existing path is no regular
 * file.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace platform {

QString toNativeSeparators(const QString& path)
{
    QString p = path;
    // Always "/", whatever the platform.
    p.replace(u'\\', u'/');
    return p;
}

bool isAbsolutePath(const QString& path)
{
    if (path.startsWith(u'/') || path.startsWith(u'\\'))
        return true;
    // Drive paths count as absolute: "C:\daten" is true, "1:" is not.
    return path.size() >= 2 && path[1] == u':' && path[0].isLetter();
}

QString resolvePath(const QString& folder, const QString& path)
{
    const QString p = toNativeSeparators(path);
    // With no folder, a relative path stays relative to the working directory.
    if (isAbsolutePath(p) || folder.isEmpty())
        return p;
    QString base = toNativeSeparators(folder);
    if (!base.endsWith(u'/'))
        base += u'/';
    return base + p;
}

QString findExisting(const QString& path)
{
    const QString native = toNativeSeparators(path);
    if (native.isEmpty())
        return {};
    if (QFileInfo::exists(native))
        return native;
    const bool absolute = native.startsWith(u'/');
    const QStringList parts = native.split(u'/', Qt::SkipEmptyParts);
    // A relative walk starts at "." but result gets no "./" prefix.
    QString current = absolute ? QStringLiteral("/") : QStringLiteral(".");
    QString result = absolute ? QStringLiteral("/") : QString();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QString found;
        // The listing below excludes "." and "..", so they are taken as written.
        if (part == QLatin1String(".") || part == QLatin1String("..")) {
            found = part;
        } else {
            const QDir dir(current);
            // An exact name wins over a case variant; among variants the first one listed is
            // taken.
            if (QFileInfo::exists(dir.filePath(part))) {
                found = part;
            } else {
                const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                for (const QString& e : entries) {
                    if (e.compare(part, Qt::CaseInsensitive) == 0) {
                        found = e;
                        break;
                    }
                }
            }
        }
        if (found.isEmpty())
            return {};
        // Example: "daten/Auftrag.ETK" with "Daten/auftrag.etk" on disk gives "Daten" from the
        // listing, then "auftrag.etk", so result is "Daten/auftrag.etk".
        current = QDir(current).filePath(found);
        if (!result.isEmpty() && !result.endsWith(u'/'))
            result += u'/';
        result += found;
    }
    return result;
}

QString existingOrSame(const QString& path)
{
    const QString found = findExisting(path);
    return found.isEmpty() ? toNativeSeparators(path) : found;
}

QString withExtensionKeepingCase(const QString& path, const QString& extension)
{
    const QString native = toNativeSeparators(path);
    const qsizetype punkt = native.lastIndexOf(u'.');
    // A dot counts only inside the last name part: "/a.b/datei" gets ".etk" appended, while
    // "x/Datei.ETK" has its suffix replaced.
    const qsizetype ende = punkt > native.lastIndexOf(u'/') ? punkt : native.size();
    if (native.mid(ende).compare(extension, Qt::CaseInsensitive) == 0 && QFileInfo::exists(native))
        return native;
    const QString neu = native.left(ende) + extension;
    const QString vorhanden = findExisting(neu);
    return vorhanden.isEmpty() ? neu : vorhanden;
}

bool hasExtension(const QString& path, const QString& extension)
{
    const QString native = toNativeSeparators(path);
    const qsizetype name = native.lastIndexOf(u'/') + 1;
    return native.size() - name >= extension.size() && native.endsWith(extension, Qt::CaseInsensitive);
}

QString withDefaultExtension(const QString& path, const QString& extension)
{
    QString native = toNativeSeparators(path);
    if (!hasExtension(native, extension)) {
        const qsizetype name = native.lastIndexOf(u'/') + 1;
        // Trailing dots go, never past the name's start: "Auftrag 12.03." becomes "Auftrag
        // 12.03.KVH".
        while (native.size() > name && native.endsWith(u'.'))
            native.chop(1);
        native += extension;
    }
    return withExtensionKeepingCase(native, extension);
}

bool matchesFileMask(const QString& fileName, const QString& mask)
{
    // As on Windows, "*.*" also matches names without a dot.
    if (mask == QLatin1String("*.*") || mask == QLatin1String("*"))
        return true;
    // Only "*" and "?" are wildcards; everything else is literal.
    QString pattern;
    for (const QChar c : mask) {
        if (c == u'*')
            pattern += QLatin1String(".*");
        else if (c == u'?')
            pattern += u'.';
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    // Anchored, so the whole name must match: "A?.*" matches "AB.txt" but not "ABC.txt".
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re.match(fileName).hasMatch();
}

QStringList matchingEntries(const QString& folder, const QString& mask, bool foldersOnly)
{
    const QDir dir(toNativeSeparators(folder.isEmpty() ? QStringLiteral(".") : folder));
    const QDir::Filters filters = (foldersOnly ? QDir::Dirs : QDir::Files) | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QStringList names;
    const QStringList entries = dir.entryList(filters, QDir::Name | QDir::IgnoreCase);
    for (const QString& e : entries)
        if (matchesFileMask(e, mask))
            names.append(e);
    return names;
}

QString keineDateiGrund(const QString& path)
{
    struct stat st {};
    // A missing path yields empty too, leaving that error to the open. stat follows links, so a
    // link to a regular file is accepted.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return QString();
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("%1 ist ein Ordner, keine Datei.").arg(path);
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("%1 ist eine benannte Pipe (FIFO), keine Datei.").arg(path);
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("%1 ist ein Gerät, keine Datei.").arg(path);
    return QStringLiteral("%1 ist keine gewöhnliche Datei.").arg(path);
}

} // namespace platform
