/*
 * Puts fuzz input into a file in one temporary folder that lasts for the process, for readers that
 * only take a file name.
 */
#include "fuzz/FuzzSupport.h"

#include <QFile>
#include <QTemporaryDir>

namespace fuzz {

QString tempFile(const QByteArray& content, const QString& suffix)
{
    static QTemporaryDir dir;
    // The same suffix always gives the same name, so each call overwrites the file of the previous
    // call.
    const QString name = dir.filePath(QStringLiteral("eingabe") + suffix);
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return QString();
    return name;
}

} // namespace fuzz
