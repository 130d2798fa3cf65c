#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

// The names of the hooks in teile that are not set ({set, name} pairs),
// in their order: what the start, the window and the batch run report as
// "nicht angebunden".
inline QStringList FehlendeAnbindungen(std::initializer_list<std::pair<bool, const char*>> teile)
{
    QStringList fehlend;
    for (const auto& [gesetzt, name] : teile)
        if (!gesetzt)
            fehlend << QString::fromLatin1(name);
    return fehlend;
}
