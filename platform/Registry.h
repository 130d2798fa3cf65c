#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The registry store: the current user's hive is an INI file at
// $XDG_CONFIG_HOME/Mirova/registry.ini, one section per key path
// ("Software\Mirova\ZORBEL", "LP-ZORBEL"). The machine's hive is read from
// Mirova/registry.ini in $XDG_CONFIG_DIRS (default /etc/xdg) and is
// read-only. Strings are stored in double quotes, integers as
// "dword:xxxxxxxx", binary values as "hex:xx,xx,...".
namespace platform {

enum class RegistryRoot { CurrentUser, LocalMachine };

struct RegistryValue {
    enum class Type { String, Integer, Binary };
    Type type = Type::String;
    QString text;
    qint32 integer = 0;
    QByteArray binary;
};

QString registryFile(RegistryRoot root);

// Key paths are compared ignoring case; a leading or trailing "\" and
// "/" as separator are accepted.
std::optional<RegistryValue> readRegistryValue(RegistryRoot root, const QString& key, const QString& name);
// The string value, or the empty text when the key, the value or a string is missing.
QString readRegistryText(RegistryRoot root, const QString& key, const QString& name);
bool registryKeyExists(RegistryRoot root, const QString& key);

// Writes one value, creating the key. On failure returns false with the
// German reason in *error.
bool writeRegistryValue(RegistryRoot root, const QString& key, const QString& name,
                        const RegistryValue& value, QString* error = nullptr);

} // namespace platform
