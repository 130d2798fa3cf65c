#pragma once

#include "Allgemeines/RealEdit.h"
#include "app/AuftragOptionen.h"

#include <QString>
#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

class TMyGridModel;
namespace platform { class IniFile; }

// Class of a settings control; it decides how the control is stored in
// section "Grundwerte".
enum class TSteuerelementKlasse {
    TEdit, TRealEdit, TButtonEdit, TComboBox, TCheckBox, TRadioButton,
    TImageCheckBox, TRadioGroup, TTrackBar, TListBox, TMemo, TMyGrid
};

QString KlassenName(TSteuerelementKlasse klasse);

// One settings control: its name, class and the value of that class.
struct TSteuerelement {
    QString Name;
    TSteuerelementKlasse Klasse = TSteuerelementKlasse::TEdit;
    QString Text;                  // edits, real edits, combo boxes
    bool Checked = false;          // check boxes, radio buttons
    int State = 0;                 // image check boxes: 0 unchecked, 1 checked, 2 grayed
    int ItemIndex = -1;            // radio groups
    int Position = 1;              // track bars
    QStringList Lines;             // memos, list boxes
    TRealEditFormat Format;        // real edits
    bool Enabled = true;
    std::unique_ptr<TMyGridModel> Grid;

    TSteuerelement();
    ~TSteuerelement();
};

// Kinds of the rows of the spreadsheet mapping grids (hidden column "COLID").
namespace ExcelSpalte {
inline constexpr int Bezeichnung = 1, Spalte = 2, Einheit = 3, Hinweis = 4, ColId = 5;
}
namespace SonstigesSpalte {
inline constexpr int Bezeichnung = 1, Daten = 2, Key = 3;
}

// The live settings of the program: every control of the settings form as
// an entry, in the form's component order. The form edits these entries;
// everyone else reads them, also without a window.
class TEinstellungen {
public:
    TEinstellungen();
    ~TEinstellungen();
    TEinstellungen(const TEinstellungen&) = delete;
    TEinstellungen& operator=(const TEinstellungen&) = delete;

    // Entries in component order; nullptr for an unknown name.
    const std::vector<std::unique_ptr<TSteuerelement>>& Steuerelemente() const { return m_elemente; }
    TSteuerelement* Element(const QString& name);
    const TSteuerelement* Element(const QString& name) const;

    // Generic access by name (empty / false / 0 for an unknown name).
    QString Text(const QString& name) const;
    void SetText(const QString& name, const QString& text);
    bool Checked(const QString& name) const;
    void SetChecked(const QString& name, bool checked);
    int State(const QString& name) const;
    void SetState(const QString& name, int state);
    int ItemIndex(const QString& name) const;
    void SetItemIndex(const QString& name, int index);
    int Position(const QString& name) const;
    void SetPosition(const QString& name, int position);
    QStringList Lines(const QString& name) const;
    void SetLines(const QString& name, const QStringList& lines);
    // The value of a real edit as its control parses the text.
    double Wert(const QString& name) const;
    void SetWert(const QString& name, double value);
    TMyGridModel& Grid(const QString& name);
    const TMyGridModel& Grid(const QString& name) const;

    // Typed readers of the settings in use.
    int Nachbestellen() const { return State(QStringLiteral("Nachbestellen")); }
    bool ResteVerwenden() const { return State(QStringLiteral("ResteVerwenden")) == 1; }
    double RestAusnutzung() const { return Wert(QStringLiteral("RestAusnutzung")); }
    bool BestandAutomatisch() const { return State(QStringLiteral("BestandAutomatisch")) == 1; }
    double MindestRestlaenge() const { return Wert(QStringLiteral("MindestRestlaenge")); }
    bool LagerortAbfragen() const { return State(QStringLiteral("LagerortAbfragen")) == 1; }
    double AufschlagPRZ() const { return Wert(QStringLiteral("AufschlagPRZ")); }
    double MWST() const { return Wert(QStringLiteral("MWST")); }
    int Mengenberechnung() const { return ItemIndex(QStringLiteral("Mengenberechnung")); }
    int ZuschnittskostenTyp() const { return State(QStringLiteral("ZuschnittskostenTyp")); }
    double Zuschnittskosten() const { return Wert(QStringLiteral("Zuschnittskosten")); }
    bool LangeTeileBevorzugen() const { return State(QStringLiteral("LangeTeileBevorzugen")) == 1; }
    bool VerschnittMaximiert() const { return State(QStringLiteral("VerschnittMaximiert")) == 1; }
    double LangeTeileFaktor() const { return Wert(QStringLiteral("LangeTeileFaktor")); }
    QStringList Stammverzeichnisse() const { return Lines(QStringLiteral("Stammverzeichnisse")); }
    QString Auftragspfad() const { return Text(QStringLiteral("Auftragspfad")); }
    QString ImportPfad() const { return Text(QStringLiteral("ImportPfad")); }
    QString PDFPfad() const { return Text(QStringLiteral("PDFPfad")); }
    QString ImportFilterIndex() const { return Text(QStringLiteral("ImportFilterIndex")); }
    bool KeineArtikelImportieren() const { return Checked(QStringLiteral("KeineArtikelImportieren")); }
    QString ExcelSheetFilter() const { return Text(QStringLiteral("ExcelSheetFilter")); }
    int FeldFocus() const { return Position(QStringLiteral("FeldFocus")); }
    QString KopierenTasten() const { return Text(QStringLiteral("KopierenTasten")); }
    bool NeuesMaterialAnlegen() const { return State(QStringLiteral("NeuesMaterialAnlegen")) == 1; }
    bool AnschnittAnfangUndEnde() const { return State(QStringLiteral("AnschnittAnfangUndEnde")) == 1; }
    double Festpreis() const { return Wert(QStringLiteral("Festpreis")); }
    // Column "Vorgabewert" of "Standardgroessen" from row 1 on, as shown.
    QStringList Standardgroessen() const;
    // What the order document reads: order folder and the defaults of a
    // new order's options.
    TAuftragEinstellungen AuftragEinstellungen() const;
    // Rows of "Materialzuordnung" with a foreign name: foreign, own.
    QList<QPair<QString, QString>> Materialzuordnung() const;
    // The text of a macro grid ("MakroMaterial" ...) for an abbreviation;
    // false when no row has it.
    bool MakroText(const QString& grid, const QString& makro, QString& text) const;

    // Free settings.
    QString SonstigesText(const QString& key) const;
    // The number rule of every input ("2.5" and "2,5" are 2,5); a text that
    // is no number gives vorgabe and a warning.
    double SonstigesZahl(const QString& key, double vorgabe) const;

    // Spreadsheet import mapping.
    QString ExcelImportEinstellungen() const;
    QString ExcelImportKundeEinstellungen() const;
    void ExcelGridAufbauen();
    // Reads a stored customer mapping into the customer page; false when
    // the text is empty (nothing changes then).
    bool ExcelImportKundeAusText(const QString& text);

    // Storing and loading the controls in one section.
    // False when the file refuses a value (its reason in ini.errorString()).
    bool SteuerelementeSpeichern(platform::IniFile& ini, const QString& section) const;
    void SteuerelementeLaden(const platform::IniFile& ini, const QString& section);

    // The whole settings file. A missing file reads as empty (the initial
    // values); one that exists but cannot be read changes nothing: Lesen
    // gives false and its reason in *fehler. Schreiben gives false and the
    // German message. The column layout of auftragsGrid, when given, is
    // read and written too.
    bool EinstellungenLesen(const QString& iniDatei, TMyGridModel* auftragsGrid = nullptr, QString* fehler = nullptr);
    bool EinstellungenSchreiben(const QString& iniDatei, QString* fehler = nullptr,
                                const TMyGridModel* auftragsGrid = nullptr);

    // Handlers of the form's logic.
    void ZuschnittskostenTypClick();
    QString KostenLabel() const { return m_kostenLabel; }

    // Values of the other sections.
    QString EtikettDatei;
    int ExportFilterIndex = 0;

    // Master-data-only start: the password comes from the file because
    // these settings are never read from it.
    void SetStammdatenPasswortAusDatei(const QString& iniDatei);
    QString StammdatenPasswort() const;

private:
    TSteuerelement& neu(const QString& name, TSteuerelementKlasse klasse);
    void excelZeileEinrichten(TMyGridModel& grid, int kind, int row, bool mitEinheit) const;

    std::vector<std::unique_ptr<TSteuerelement>> m_elemente;
    QString m_kostenLabel;
    bool m_stammdatenAusDatei = false;
    QString m_stammdatenPasswort;
    mutable QSet<QString> m_falscheZahlenGemeldet;
};

// The settings object of the run: the values of the settings form EinstellForm.
TEinstellungen& Einstellungen();
// Master-data-only start: fresh settings with every initial value, but
// the master-data password of the settings file.
void EinstellungenStammdatenModus();
// The start with "/Stammdaten": fresh settings, then the master-data
// password of the file is asked; false when the user gave up.
bool EinstellungenStammdatenStart();
// Lets the master-data helpers read these settings.
void EinstellungenFuerStammdatenAnmelden();
// Full name of the settings file; set by the start before the first read.
QString& EinstellungenIni();

// Reads Einstellungen() from EinstellungenIni() and sets the connection
// string of Globals(), with its default and the "/MDB" override. A file
// that cannot be read changes nothing: false, its reason in *fehler.
bool EinstellungenLesen(TMyGridModel* auftragsGrid, QString* fehler = nullptr);
// Writes Einstellungen() (or the given settings) to EinstellungenIni(); a
// failure is shown to the user.
bool EinstellungenSchreiben(const TMyGridModel* auftragsGrid);
bool EinstellungenSchreiben(TEinstellungen& einstellungen, const TMyGridModel* auftragsGrid);

// The password loop of the settings and master-data commands: true when
// the free setting `key` is empty or the user typed it; Cancel gives false.
bool PasswortAbfragen(const QString& key);
// The same loop against a stored password (plain or hashed).
bool PasswortEingabe(const QString& gespeichert);


// Stored passwords: a salted PBKDF2-SHA-256 hash behind a marker. A plain
// stored value (older files) still matches.
inline constexpr const char* PasswortMarker = "{PBKDF2-SHA256}";
QString PasswortHash(const QString& passwort, int iterationen = 100000);
bool PasswortPasst(const QString& eingabe, const QString& gespeichert);
bool IstPasswortKey(const QString& key);

// Store and load the customer page's mapping in the customer's address
// record; both need the master database.
bool ExcelImportKundeSpeichern(const QString& kunde);
bool ExcelImportKundeLaden(const QString& kunde);
// The field "Excel Import" of the customer's address record; "" when there
// is none, it is empty or the master data are not open.
QString KundenImportDefinition(const QString& kunde);

// A field of a mapping text, whose fields end at "|" and whose lines at a
// line break: a field holding either (or reading like a marked value) is
// kept as its UTF-8 bytes marked "hex:", which MappingFeldLesen gives
// back; fields of older texts read as they stand.
QString MappingFeld(const QString& text);
QString MappingFeldLesen(const QString& feld);

// The settings stand-in: [Version] Datenbank with its default and the
// "/MDB" override. A file that exists but cannot be read gives no
// connection string (the default could be another database than the one
// it names) and its reason in *fehler.
QString DatenbankAusEinstellungen(const QString& iniDatei, QString* fehler = nullptr);

// The start's message for a settings file it cannot read (grund: the
// file's reason): it does not go on with the initial values.
QString EinstellungenUnlesbarText(const QString& grund);
