#pragma once

#include "documents/Dokumente.h"
#include "documents/PDF_Formulare.h"

#include <QString>

#include <array>
#include <functional>

// The output run behind the main window's "Drucken": the choices of the
// output dialog kept per user in the registry store, posting, the checked
// documents, merging them into one file and opening it. Runs without a
// window; the dialog itself is in documents/ui.

// Modal result of "Anzeigen + Buchen".
inline constexpr int mrAnzeigenBuchen = 8;

// The choices of the output dialog.
struct TDruckAuswahl {
    TAusgabeEinstellungen Einstellungen;    // AusgabeID, Ausgabe, Ausrichtung, reader paths
    bool Zusammenfassen = false;
    std::array<bool, DokumentAnzahl> Dokumente{};
    bool SchwarzWeiss = false;

    bool operator==(const TDruckAuswahl&) const = default;
};

// The values "Ausgabe", "AusgabeID", "Ausrichtung", "PfadAdobe",
// "PfadFoxit", "Zusammenfassen" and "Formulare" of the registry key.
TDruckAuswahl AusgabeEinstellungenLaden(const QString& Key);
// False when the store refused a value (the message was shown).
bool AusgabeEinstellungenSpeichern(const QString& Key, const TDruckAuswahl& Auswahl);

// Merge target: the order file's name as it is ("Unbekannt" for an order
// without one) and "_Dokumente.PDF".
QString ZusammenfassungsName(const QString& AuftragsDatei);

// A target file whose name does not end in ".PDF" gets it (trailing dots
// dropped), or the extension of an existing PDF of that name in another
// letter case.
QString PDFZielName(const QString& Datei);

// Merges the files of the list (relative names lie in the PDF folder of
// the last document run) into Ziel, or copies a single one, and opens the
// result with the reader of the output settings when Oeffnen. Ziel is
// replaced only when the new file is written: a failed merge leaves an
// older one as it was and opens nothing. True when written (and opened,
// when asked).
bool PDFZusammenfassen(const QStringList& Dateien, const QString& Ziel, bool Oeffnen = true);

struct TAusgabeHooks {
    // The export without a dialog ("AutomatischerREFAExport");
    // AuftragExportieren(true) by default.
    std::function<void()> AutomatischExportieren;
    // Posting; BestandVerbuchen by default.
    std::function<bool()> Buchen;
};

// What the output run takes of the settings; its caller reads them.
struct TAusgabeVorgaben {
    bool BestandAutomatisch = false;       // every output posts the stock
    bool AutomatischExportieren = false;   // "AutomatischerREFAExport" is "J"
    TDokumentVorgaben Dokumente;
};
TAusgabeVorgaben AusgabeVorgabenAusEinstellungen();

// The posting of an output run, its first step: "Anzeigen + Buchen"
// (AnzeigenBuchen) or an output under BestandAutomatisch posts the
// stock of the current order, unless it is posted already. True when the
// posting ran and succeeded.
bool AusgabeBuchen(bool AnzeigenBuchen, const TAusgabeVorgaben& Vorgaben, const TAusgabeHooks& Hooks);

// Steps after the dialog was left with Ergebnis (mrOk or mrAnzeigenBuchen):
// posting (AusgabeBuchen), the checked documents in list order, the merge
// and the automatic export.
void DokumenteErzeugen(const TDruckAuswahl& Auswahl, int Ergebnis, const TAusgabeVorgaben& Vorgaben,
                       const TAusgabeHooks& Hooks);

// The material list of the master data: the command stored as
// "Materialliste" under "Software\Mirova" in the registry store, with %1
// the PDF file (in the configured PDF folder PDFPfad, see PDFOrdnerBestimmen)
// and %2 the database file; a clear message when none is set.
bool StammdatenDrucken(const QString& PDFPfad);
