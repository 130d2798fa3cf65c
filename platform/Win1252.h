#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Windows-1252, the code page of every file the system reads or writes.
// Our own table: Qt's converters do not round-trip 0x80..0x9F reliably.
namespace platform {

// Characters without a Windows-1252 byte become '?'.
QByteArray toWin1252(QStringView text);
QString fromWin1252(QByteArrayView bytes);
// The same into out, whose buffer is reused.
void fromWin1252(QByteArrayView bytes, QString& out);

// True when every character has a Windows-1252 byte.
bool fitsWin1252(QStringView text);

// Windows-1252 bytes of a line for a log that people read: each word (the
// characters between blanks, a leading "KEY=" apart) that Windows-1252
// cannot hold is written in the marked form of toStoredText, so that a name
// keeps its characters and the rest of the line stays readable.
QByteArray toWin1252Log(QStringView text);

// A path or a user's text for a store kept in Windows-1252 (INI values,
// fields of the program's own files): the text itself when the store can
// hold it, otherwise its UTF-8 bytes marked as the registry store keeps
// binary values ("hex:c5,81,..."), so that no character is lost. A text
// holding one of the characters in `separators` is marked as well; a marked
// value holds none of "|", "¦", "¶", "=", "\" or a line break.
QString toStoredText(const QString& text, QStringView separators = {});
// The text back. Only a value that the writer would have marked is
// decoded, so texts of older files read as before.
QString fromStoredText(const QString& stored, QStringView separators = {});
// The registry store's form of binary values: "hex:" and the bytes as
// two-digit hex numbers joined by ","; nullopt when text is not one.
QString hexValue(const QByteArray& bytes);
std::optional<QByteArray> fromHexValue(QStringView text);

// Unicode code point of one Windows-1252 byte. The five undefined bytes
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value so
// that any byte survives a round trip.
char16_t win1252ToUnicode(unsigned char byte);
// The byte of one character, or '?' when it has none.
char unicodeToWin1252(char16_t ch);

} // namespace platform
