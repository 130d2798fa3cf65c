// INI files (settings, registry store).
#include "fuzz/FuzzSupport.h"
#include "platform/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::IniFile ini;
    ini.setBytes(fuzz::bytes(data, size));
    // Every section and key found is read back in each form the reader offers, from plain string
    // to raw value.
    for (const QString& section : ini.readSections()) {
        for (const QString& key : ini.readSection(section)) {
            ini.readString(section, key);
            ini.readInteger(section, key, 0);
            ini.readRawValue(section, key);
        }
        ini.readSectionValues(section);
    }
    // A key is written and then deleted to exercise editing; the bytes from toBytes are then
    // parsed again by a fresh IniFile.
    ini.writeString(QStringLiteral("Version"), QStringLiteral("Datenbank"), QStringLiteral("x"));
    ini.deleteKey(QStringLiteral("Version"), QStringLiteral("Datenbank"));
    platform::IniFile again;
    again.setBytes(ini.toBytes());
    again.readSections();
    return 0;
}
