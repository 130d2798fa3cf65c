/*
 * Converts between UTF-8 and Windows-1252 by way of a UTF-16 string, using the platform's
 * code-page helpers.
 */
#include "Allgemeines/UTF8PCHARUnit.h"

#include "platform/Win1252.h"

#include <QString>

#include <cstring>

int Utf8ToAnsiInPlace(QByteArray& S)
{
    const QString wide = QString::fromUtf8(S);
    S = platform::toWin1252(wide);
    return int(wide.size());
}

void Utf8PCharToAnsi(char* Buf)
{
    if (!Buf || Buf[0] == 0)
        return;
    const size_t length = std::strlen(Buf);
    QByteArray text(Buf, qsizetype(length));
    Utf8ToAnsiInPlace(text);
    // A result that is not shorter, as for pure ASCII, leaves the buffer untouched; a shorter one
    // always fits into the old space.
    if (size_t(text.size()) >= length)
        return;
    std::memcpy(Buf, text.constData(), size_t(text.size()));
    Buf[text.size()] = 0;
}

int AnsiToUtf8InPlace(QByteArray& S)
{
    S = platform::fromWin1252(S).toUtf8();
    return int(S.size());
}
