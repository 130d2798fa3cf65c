#pragma once

#include <QString>

// Where the PDF files of a run go: the home folder, or the configured PDF
// folder (a relative one resolved as PfadAufloesen does, then below Home)
// when that folder exists.
struct TPDFOrdner {
    QString Ordner;
    QString Meldung;    // "" or the message for a configured folder that is missing
};
TPDFOrdner PDFOrdnerBestimmen(const QString& Home, const QString& PDFPfad);
