#pragma once

#include <QByteArray>
#include <QString>

// Windows-1252, the code page of every file the system reads or writes.
// Our own table: Qt's converters do not round-trip 0x80..0x9F reliably.
namespace platform {

// Characters without a Windows-1252 byte become '?'.
QByteArray toWin1252(QStringView text);
QString fromWin1252(QByteArrayView bytes);
// The same into out, whose buffer is reused.
void fromWin1252(QByteArrayView bytes, QString& out);

// Unicode code point of one Windows-1252 byte. The five undefined bytes
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value so
// that any byte survives a round trip.
char16_t win1252ToUnicode(unsigned char byte);
// The byte of one character, or '?' when it has none.
char unicodeToWin1252(char16_t ch);

} // namespace platform
