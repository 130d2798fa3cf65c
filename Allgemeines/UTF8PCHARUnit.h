#pragma once

#include <QByteArray>

// In-place conversions between UTF-8 and the single-byte code page of the
// system's files (Windows-1252).

// S, taken as UTF-8, becomes Windows-1252; returns its number of UTF-16
// characters.
int Utf8ToAnsiInPlace(QByteArray& S);
// The zero-terminated buffer converted as by Utf8ToAnsiInPlace; written
// back only when the text held multi-byte sequences. Never grows.
void Utf8PCharToAnsi(char* Buf);
// S, taken as Windows-1252, becomes UTF-8; returns its length in bytes.
int AnsiToUtf8InPlace(QByteArray& S);
