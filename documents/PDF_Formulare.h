#pragma once

#include "report/RpTypes.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TMyGridModel;
class TRpControl;
class TRpGrid;
class TRpImage;
class TRpPage;
class TRpReport;
class TRpShell;

// The order documents: one page design per document, the steps every
// document run shares, the layout file "PDF.INI" and the helpers several
// documents use. Runs without a window.

// Output settings of the output dialog that the documents read and write.
struct TAusgabeEinstellungen {
    QChar Ausrichtung = QLatin1Char('H');   // 'H' portrait, 'Q' landscape
    int AusgabeID = -1;                     // -1 preview, 0 and 1 reader programs, 2 PDF file
    QString Ausgabe;                        // target file of a single document
    QString PfadAdobe;
    QString PfadFoxit;

    bool operator==(const TAusgabeEinstellungen&) const = default;
};

// The files produced since the last reset and how the next one is named.
struct TPDFAusgabe {
    // The written files with their folders, one entry per file: names
    // may hold any character, so they are never joined into one text.
    QStringList PDFDateiListe;
    int PDFDateiAnzahl = 0;
    bool PDFSammeln = false;
    QChar PDFBuchstabe = QLatin1Char('A');
    // The PDF folder of the last run (merge targets lie there).
    QString PDFOrdner;
    // The configured PDF folder, handed over by the entry that starts a run
    // (TPDFPfadVorgabe); a run without one is refused.
    std::optional<QString> PDFPfad;
    TAusgabeEinstellungen AusgabeEinstellungen;

    // List empty, count 0, letter 'A', collecting as given; collected
    // files of an earlier run are removed.
    void Zuruecksetzen(bool sammeln);
    // Private folder of the collected files (A.PDF, B.PDF, ...), made on
    // first use; "" when it cannot be made.
    QString Sammelordner();
    // Removes the collected files and their folder.
    void SammlungEntfernen();

private:
    std::unique_ptr<QTemporaryDir> m_sammelordner;
};
TPDFAusgabe& PDFAusgabe();

// One printed column of a "PDF.INI" column line.
struct TFeldDefinition {
    int32_t Spalte = -1;            // -1 none, -2 spacer, 0 running number, n value column
    QString Ueberschrift;
    int32_t Breite = 0;
    int32_t Nachkommastellen = -1;  // -1 prints the text unchanged
    QChar Ausrichtung = QLatin1Char('L');

    bool operator==(const TFeldDefinition&) const = default;
};

// One line of a document section parsed into a column; with the order grid
// an empty heading or a width of 0 come from its column Spalte.
TFeldDefinition FeldDefinitionAusZeile(const QString& Zeile, const TMyGridModel* Grid = nullptr);

// Colour text as the settings write it: a name (clYellow), $BBGGRR or a
// decimal number. False for anything else.
bool TextZuFarbe(const QString& Text, TColor& Farbe);

// Order rows as the documents read them. One place, so that the documents
// read the order grid the same way everywhere.
namespace auftragzeilen {
int Anzahl();
// Data row shown at display row r (the user's row order).
int DatenZeile(int r);
QString Text(int Spalte, int Zeile);
double Zahl(int Spalte, int Zeile);
const TMyGridModel* Grid();
} // namespace auftragzeilen

// Master data of one material as the documents use it.
struct TMaterialSatz {
    bool Gefunden = false;
    double Querschnitt = 0;         // m²; from the name when the record has none
    QString Anzeigename;            // field "Sonstiges1"
    QString KVHMaterial;
    double Preis = 0;
    double SchnittkostenGerade = 0;
    double SchnittkostenZeitGerade = 0;
    double SpezifischesGewicht = 0;
};

class TPDF_Form {
public:
    TPDF_Form();
    ~TPDF_Form();
    TPDF_Form(const TPDF_Form&) = delete;
    TPDF_Form& operator=(const TPDF_Form&) = delete;

    // The design of a page as built for the current run (nullptr before
    // the first run of that page).
    TRpPage* Seite(const QString& Name) const;
    TRpReport& PDFReport() { return *m_report; }
    // The program used to show files; tests record instead.
    void SetShellFabrik(std::function<std::unique_ptr<TRpShell>()> fabrik);

    // First half of every document run: a fresh page design, file name,
    // output folder, orientation and "PDF.INI". Sets Page; false when the
    // run cannot go on (the error was shown).
    bool SeiteVorbereiten(int Modus, const QString& Marker, const QString& Seitenname, const QString& Abschnitt,
                          TRpPage*& Page, const QString& Name = QString());
    // Writes the page into the prepared file and runs the viewer step when
    // Anzeigen. A failed write is reported, drops the file from the list
    // and skips the viewer; the result says whether the file was written.
    bool SeiteDrucken(TRpPage* Page, bool Anzeigen);

    void PDFIniLesen(TRpPage* Page);
    void FormularAbschnittLesen(const QString& Abschnitt, TRpPage* Page);
    void SchriftenSkalieren(TRpControl* Container, bool WordWrap);
    TFeldDefinition FeldDefinitionLesen(int Index, const TMyGridModel* Grid) const;
    void SpaltenSetzen(TRpGrid* Grid, const TMyGridModel* AuftragsGrid);
    void PDFAnzeigen();

    // Value of a key of the section read last ("" when missing).
    QString AbschnittsWert(const QString& Key) const;
    // True when the section read last has any entry.
    bool Definitionsmodus() const { return !AbschnittsWerte.isEmpty(); }
    // The column lines of the section read last (Spalte other than -1).
    std::vector<TFeldDefinition> Spaltenzeilen(const TMyGridModel* Grid = nullptr) const;

    // Material master data, read once per run.
    const TMaterialSatz& Material(const QString& Name);
    bool MaterialAnzeigeName(QString& Name);
    double MaterialFaktor(const QString& Name);
    void ReplaceVars(TRpControl* Sender, QString& Variable);
    // Customer address for «Adresse».
    QString KundenAdresse();

    QStringList AbschnittsWerte;
    int SchriftSkalierung = 0;
    int ZeilenabstandProzent = 100;
    QString MengenlisteKopf, MengenlisteFuss;
    QString SchnittplanKopf, SchnittplanFuss;
    QString PreislisteKopf, PreislisteFuss;
    // The file being written, absolute.
    QString Dateiname() const { return m_datei; }

private:
    // Names the file of the run in the PDF folder and lists it; false when
    // the folder is missing (the error was shown).
    bool DateiFestlegen(bool Etiketten, const QString& Name);

    std::map<QString, std::unique_ptr<TRpPage>> m_seiten;
    std::unique_ptr<TRpReport> m_report;
    std::function<std::unique_ptr<TRpShell>()> m_shellFabrik;
    std::map<QString, TMaterialSatz> m_materialien;
    QString m_ordner;
    QString m_datei;
    bool m_gesammelt = false;
};

TPDF_Form& PDF_Form();
// Drops the form (end of program, tests).
void PDF_FormFreigeben();

// Loads a head or foot JPEG into a page image; an empty path or an
// unreadable file leaves it out (height 0). The parent band follows the
// image's change of height.
void KopfbildLaden(TRpImage* Image, const QString& Pfad);
void LadeFussbild(TRpImage* Image, const QString& Pfad);

// Shows "Der Auftrag wurde noch nicht optimiert!" and gives false when
// the order has no cutting plans.
bool PlaeneVorhanden();
// Message of a document (dialog, or the batch log).
void DokumentMeldung(const QString& Text);

// Page designs, built anew for every run from the design values.
std::unique_ptr<TRpPage> SeiteBauen(const QString& Seitenname);
