#pragma once

#include <QByteArray>
#include <QString>

// Reads one stream out of a compound file (the container of ".XLS"
// workbooks). Outside input: every sector number, chain and size is checked
// against the file, so a damaged file gives an error and never a read past
// the data.
namespace verbunddatei {

// The stream of the given name (ignoring case) below the root; false with
// a German reason in Fehler when the file is no readable compound file or
// has no such stream. MaxBytes bounds the stream.
bool leseStrom(const QByteArray& Datei, const QString& Name, qint64 MaxBytes, QByteArray& Strom, QString& Fehler);

} // namespace verbunddatei
