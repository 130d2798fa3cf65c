/*
 * Picks the PDF folder: Home when no path is set, the resolved path when it is an existing folder,
 * otherwise Home plus a message.
 */
#include "documents/PDFOrdner.h"

#include "Allgemeines/Lib.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/Paths.h"

#include <QFileInfo>

TPDFOrdner PDFOrdnerBestimmen(const QString& Home, const QString& PDFPfad)
{
    if (PDFPfad.isEmpty())
        return {Home, QString()};
    const QString ordner = platform::resolvePath(Home, PfadAufloesen(PDFPfad));
    if (QFileInfo(ordner).isDir())
        return {ordner, QString()};
    return {Home, QStringLiteral("PDF-Pfad nicht gefunden:") + kCrLf + PDFPfad};
}
