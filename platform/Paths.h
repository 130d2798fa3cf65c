#pragma once

#include <QString>
#include <QStringList>

// Paths from files, settings and command files may hold "\" or "/".
namespace platform {

// Both separators become "/".
QString toNativeSeparators(const QString& path);
// Starts with "/" or "\", or is a Windows drive path "X:" (which simply
// does not exist here).
bool isAbsolutePath(const QString& path);
// path itself when absolute, else folder + "/" + path; separators native.
QString resolvePath(const QString& folder, const QString& path);
// The existing file or folder of that name: the exact path when it exists,
// otherwise each part looked up ignoring case. Empty when none exists.
QString findExisting(const QString& path);
// findExisting, or the path itself (native separators) when nothing matches.
QString existingOrSame(const QString& path);
// Why an existing path is no file to read, in German ("/x ist ein Ordner,
// keine Datei."); "" for a regular file, a link to one, or nothing there.
// Checked before a file is read: a FIFO would block the open.
QString keineDateiGrund(const QString& path);
// path with its extension replaced by extension (".etk"); a file that
// exists under that name in any letter case is kept, as the name would be
// one file on Windows: the path itself when it has that extension in some
// case and exists, else an existing match ignoring case, else the new name.
QString withExtensionKeepingCase(const QString& path, const QString& extension);
// True when the file name of path ends in extension (".KVH") in any case.
bool hasExtension(const QString& path, const QString& extension);
// path with extension (".KVH") added unless its file name already ends in
// it in some case; dots in the name ("Auftrag 12.03") are part of the name,
// dots at its end go. A file that exists under the result in another
// letter case is the one meant (withExtensionKeepingCase).
QString withDefaultExtension(const QString& path, const QString& extension);
// Windows-style file mask ("*.ETK", "A?.*", "*.*") matched ignoring case.
bool matchesFileMask(const QString& fileName, const QString& mask);
// Names of the entries of folder matching mask, sorted ignoring case.
// With foldersOnly only folders, otherwise only files.
QStringList matchingEntries(const QString& folder, const QString& mask, bool foldersOnly = false);

} // namespace platform
