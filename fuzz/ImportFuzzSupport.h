#pragma once

// What the import fuzz targets share: a fixed surrounding without settings
// or database, and the comparison of two results.
#include "app/AuftragImport.h"
#include "fuzz/FuzzSupport.h"

#include <QFileInfo>

#include <cstdlib>

namespace fuzz {

inline TImportUmgebung importUmgebung()
{
    TImportUmgebung u;
    // Start row 1; Menge A, Länge B (metres), Material C, Bemerkung D, Kennung E.
    u.Definition = QStringLiteral("|N|\r\n1||\r\nA||\r\nB|m|\r\n||\r\n||\r\nC||\r\nD||\r\nE||\r\n||\r\n||\r\n||");
    u.Festpreis = 100;
    u.MaterialZuordnen = [](QString&) {};
    u.MaterialVorhanden = [](const QString& m) { return m.startsWith(QLatin1String("KVH")); };
    u.MaterialAnlegbar = [](const QString&) { return false; };
    u.MaterialPreis = [](const QString&) { return 0.0; };
    u.DateiWaehlen = [](QString&) { return false; };
    return u;
}

inline bool gleich(const TImportErgebnis& a, const TImportErgebnis& b)
{
    return a.Zeilen == b.Zeilen && a.Fehler == b.Fehler && a.Meldungen == b.Meldungen && a.Hinweis == b.Hinweis
           && a.HinweisGesetzt == b.HinweisGesetzt && a.Abgebrochen == b.Abgebrochen;
}

// Line ends do not matter: the text with CR LF and with LF alone gives the
// same result (the same file name, so the messages agree too).
template <typename Import>
void zeilenendenGleich(const QByteArray& daten, const QString& suffix, Import import)
{
    const QString datei = tempFile(daten, suffix);
    if (datei.isEmpty())
        return;
    const TImportErgebnis crlf = import(datei);
    QByteArray lf = daten;
    lf.replace("\r\n", "\n");
    // A lone CR before a CR LF would form a new pair; such text has no
    // single line-end form to compare.
    if (lf.contains('\r'))
        return;
    if (tempFile(lf, suffix) != datei)
        std::abort();
    if (!gleich(crlf, import(datei)))
        std::abort();
}

} // namespace fuzz
