#pragma once

#include "app/AuftragText.h"
#include "app/ImportZeilen.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The import request that the caller fills and the dialog answers.
struct TImportData {
    QString Datei;            // full path, possibly followed by a sheet choice "#0#2"
    int Typ = 0;              // filter index of the dialog, 1 to 7
    int Anzahl = 1;           // quantity multiplier, 1 to 999
    bool Hinzufuegen = false; // add to the current order; else a new order first
};

// The importers by the dialog's filter index.
enum TImportTyp : int {
    itExcel = 1, itBVN3 = 2, itBVN3Plus = 3, itSEMA = 4, itIMP = 5, itWEB = 6, itAlle = 7
};

// The import dialog's file filter.
QString ImportFilter();

// What an import reads besides its file: settings and master data. The
// defaults (ImportUmgebungAusEinstellungen) read the live settings and the
// master database; tests give their own.
struct TImportUmgebung {
    QString Definition;           // the general column mapping (settings)
    QString KundenDefinition;     // the customer's own mapping; "" for none
    QString ImportOrdner;         // resolved import folder, for relative names
    bool KeineArtikelImportieren = false;
    double Festpreis = 0;         // price of rows with an unknown material
    bool Stapelbetrieb = false;
    int DialogAnzahl = 1;         // the dialog's multiplier (CSV lines, SEMA, WEB)
    std::function<void(QString& material)> MaterialZuordnen;
    std::function<bool(const QString& material)> MaterialVorhanden;
    // True when the settings create a missing material; it is created when
    // the import is applied (TImportErgebnis::NeueMaterialien), never while
    // the file is read.
    std::function<bool(const QString& material)> MaterialAnlegbar;
    // The field "Preis" of a material's record, 0 when empty.
    std::function<double(const QString& material)> MaterialPreis;
    // The file picker of an import definition whose file name holds "*";
    // false on Cancel.
    std::function<bool(QString& datei)> DateiWaehlen;
};

TImportUmgebung ImportUmgebungAusEinstellungen(const QString& kunde);

// What an import yields: rows to append, in order. Nothing reaches the
// order before the whole file was read.
struct TImportErgebnis {
    TImportZeilen Zeilen;
    bool HinweisGesetzt = false;
    QString Hinweis;              // the order's remark, when set
    QString AuftragsName;         // the order's new file name, when the import names it
    QString Fehler;               // set: nothing is applied
    QStringList Meldungen;        // notes of a successful import (rounded quantities, ...)
    QStringList NeueMaterialien;  // missing materials to create when the rows are applied
    bool Abgebrochen = false;     // the user cancelled; nothing happens and nothing is said
};

// The importers. Each reads the whole file and gives rows or an error.
TImportErgebnis ExcelImportieren(const QString& Datei, const QString& Definition, int Anzahl, bool Kopfzeile,
                                 const TImportUmgebung& umgebung);
TImportErgebnis BVNImportieren(const QString& Datei, QChar Variante, const TImportUmgebung& umgebung);
TImportErgebnis SEMAImportieren(const QString& Datei, const TImportUmgebung& umgebung);
TImportErgebnis WEBImportieren(const QString& Datei, const TImportUmgebung& umgebung);
TImportErgebnis IMPImportieren(const QString& Definitionsdatei, const TImportUmgebung& umgebung);
// The importer of a request's type.
TImportErgebnis Importieren(const TImportData& data, const TImportUmgebung& umgebung);

// Column letters: "A" 1 ... "Z" 26, "AA" 27; -1 for "".
int SpaltenNummer(const QString& S);
// The file name without a sheet choice, and the chosen sheet numbers.
QString BlattwahlAbschneiden(const QString& Datei, std::vector<int>* Blaetter = nullptr);

// False when nothing can be applied: an error, a cancel or a file without
// rows; the error or the empty file is reported.
bool ImportPruefen(const QString& Datei, const TImportErgebnis& ergebnis);
// The sheet choice of a workbook chosen in the dialog: a filter that
// begins with "#" is appended itself; otherwise the sheets whose names
// begin with the filter are offered in a check list, and "#" and the number
// of each checked one are appended. Only for ".XLS" and ".XLSX" workbooks
// with more than one sheet.
QString ExcelBlaetterWaehlen(const QString& Datei, const QString& Filter);

// Shows the notes of a successful import (the first 20 and a count of the
// rest); a batch run writes them to its log.
void ImportMeldungenZeigen(const TImportErgebnis& ergebnis);
