/*
 * Reads filter strings as alternating label and mask parts. Each pair becomes a Qt dialog entry,
 * or one entry's masks are returned by its 1-based index.
 */
#include "platform/FileFilter.h"

namespace platform {
namespace {

QStringList masksOf(const QString& text)
{
    QStringList masks;
    const QStringList parts = text.split(u';', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QString m = part.trimmed();
        if (!m.isEmpty())
            masks.append(m == QLatin1String("*.*") ? QStringLiteral("*") : m);
    }
    return masks;
}

} // namespace

QStringList qtNameFilters(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(u'|');
    // A trailing label without masks is skipped: "A|*.a|B" has three parts, so only the pair at 0
    // and 1 is used.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Qt takes the masks from the last parenthesis of an entry.
        result.append(parts[i].trimmed() + QLatin1String(" (") + masksOf(parts[i + 1]).join(u' ') + u')');
    }
    return result;
}

QStringList filterMasks(const QString& filter, int filterIndex)
{
    const QStringList parts = filter.split(u'|');
    // Entry 2 of "Text|*.txt|Alle|*.*" reads part (2-1)*2+1 = 3, "*.*", which masksOf turns into
    // "*".
    const qsizetype at = qsizetype(filterIndex - 1) * 2 + 1;
    if (filterIndex < 1 || at >= parts.size())
        return {};
    return masksOf(parts[at]);
}

} // namespace platform
