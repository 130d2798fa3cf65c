/*
 * Emulates a registry over INI files: each key path becomes a section, each value name becomes a
 * key, and the form of the stored text tells the type. registryFile picks the user's file or the
 * first existing machine-wide one. Each read opens the file anew through IniFile and decodes one
 * value, and a write encodes by type, sets the value and calls updateFile. The machine-wide root
 * is refused for writing.
 */
#include "platform/Registry.h"

#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Win1252.h"

#include <QDir>
#include <QFileInfo>

namespace platform {
namespace {

QString keySection(QString key)
{
    // Example: "/Software/X/" becomes "Software\X".
    key.replace(u'/', u'\\');
    while (key.startsWith(u'\\'))
        key.remove(0, 1);
    while (key.endsWith(u'\\'))
        key.chop(1);
    return key;
}

// An empty value name reads the key's default value.
QString valueKey(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("@") : name;
}

std::optional<RegistryValue> decode(const IniFile& ini, const QString& section, const QString& name)
{
    const std::optional<QString> raw0 = ini.readRawValue(section, name);
    if (!raw0)
        return std::nullopt;
    // The raw value decides the type: quotes mean a string.
    const QString& raw = *raw0;
    RegistryValue v;
    if (raw.startsWith(u'"')) {
        // Read again through readString instead of being used raw.
        v.text = ini.readString(section, name);
        return v;
    }
    if (raw.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        bool ok = false;
        const qint64 n = raw.mid(6).toLongLong(&ok, 16);
        if (ok) {
            v.type = RegistryValue::Type::Integer;
            // Parsed as 64-bit so all eight digits fit, and "dword:ffffffff" becomes -1. A bad
            // number falls through to a string holding the raw text.
            v.integer = static_cast<qint32>(static_cast<quint32>(n));
            return v;
        }
    } else if (raw.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
        v.type = RegistryValue::Type::Binary;
        // When fromHexValue fails, "hex:01,ab" is read as the bytes 01 AB after the commas are
        // dropped.
        v.binary = fromHexValue(raw).value_or(QByteArray::fromHex(raw.mid(4).remove(u',').toLatin1()));
        return v;
    }
    v.type = RegistryValue::Type::String;
    v.text = raw;
    return v;
}

} // namespace

QString registryFile(RegistryRoot root)
{
    if (root == RegistryRoot::CurrentUser)
        return userConfigFolder() + QStringLiteral("/Mirova/registry.ini");
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    const QStringList list = dirs.split(u':', Qt::SkipEmptyParts);
    for (const QString& dir : list) {
        const QString path = dir + QStringLiteral("/Mirova/registry.ini");
        if (QFileInfo::exists(path))
            return path;
    }
    // The first listed folder is named even when nothing exists there; an XDG_CONFIG_DIRS of ":"
    // lists none and gives an empty path.
    return list.isEmpty() ? QString() : list.front() + QStringLiteral("/Mirova/registry.ini");
}

std::optional<RegistryValue> readRegistryValue(RegistryRoot root, const QString& key, const QString& name)
{
    const IniFile ini(registryFile(root));
    return decode(ini, keySection(key), valueKey(name));
}

QString readRegistryText(RegistryRoot root, const QString& key, const QString& name)
{
    const auto v = readRegistryValue(root, key, name);
    // Integer and binary values give empty text too.
    return v && v->type == RegistryValue::Type::String ? v->text : QString();
}

bool registryKeyExists(RegistryRoot root, const QString& key)
{
    const IniFile ini(registryFile(root));
    return ini.sectionExists(keySection(key));
}

bool writeRegistryValue(RegistryRoot root, const QString& key, const QString& name,
                        const RegistryValue& value, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QString section = keySection(key);
    // A key made only of separators, such as "\", trims to an empty section.
    if (section.isEmpty())
        return fail(QStringLiteral("Schlüssel für WriteRegistry nicht gefunden\r\n") + key);
    if (root == RegistryRoot::LocalMachine)
        return fail(QStringLiteral("Zugriff verweigert: %1").arg(key));
    const QString file = registryFile(root);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return fail(QStringLiteral("nach %1 kann nicht geschrieben werden").arg(file));
    IniFile ini(file);
    if (!ini.isReadable())
        return fail(ini.errorString());
    QString stored;
    switch (value.type) {
    case RegistryValue::Type::String:
        stored = QLatin1Char('"') + value.text + QLatin1Char('"');
        break;
    case RegistryValue::Type::Integer:
        // Eight hex digits of the unsigned value: 10 gives "dword:0000000a" and -1 gives
        // "dword:ffffffff", the form that decode reads back.
        stored = QStringLiteral("dword:%1").arg(static_cast<quint32>(value.integer), 8, 16, QLatin1Char('0'));
        break;
    case RegistryValue::Type::Binary:
        stored = hexValue(value.binary);
        break;
    }
    if (!ini.writeString(section, valueKey(name), stored))
        return fail(ini.errorString());
    // If either step fails, the reason is IniFile's errorString.
    if (!ini.updateFile())
        return fail(ini.errorString());
    return true;
}

} // namespace platform
