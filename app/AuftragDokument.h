#pragma once

#include "Allgemeines/UNDO.h"
#include "app/AuftragOptionen.h"
#include "app/AuftragZeile.h"
#include "app/Optimierungstypen.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class TLastFiles;
class TMyGridModel;
struct TAuftragInhalt;
struct TImportData;
struct TImportErgebnis;
struct TImportUmgebung;

// What the last committed posting or reversal of an order left: the
// posted flag and the plans. The stock in the database follows them.
struct TBuchungsStand {
    quint64 Nummer = 0;              // counts the commits
    bool Gebucht = false;
    TOptimierungsErgebnisse Plaene;  // kept only while a command boundary runs
};

// The current order: rows of the order grid, customer, remark, the posted
// flag, the cutting plans (Globals().OptimierungsErgebnisse), the import
// file (Globals().ImportDatei) and the optimization options; its text is
// the ".KVH" file and the undo snapshot. Runs without a window: the main
// window hands in the model of its order grid and reacts to the hooks.
class TAuftragDokument {
public:
    // Without a grid model the document keeps one of its own.
    explicit TAuftragDokument(TMyGridModel* grid = nullptr);
    ~TAuftragDokument();
    TAuftragDokument(const TAuftragDokument&) = delete;
    TAuftragDokument& operator=(const TAuftragDokument&) = delete;

    TMyGridModel& Grid() { return *m_grid; }
    const TMyGridModel& Grid() const { return *m_grid; }
    TUndo& Undo() { return m_undo; }

    // The order file as text, and back. TextZuAuftrag consumes text and
    // does not empty the grid, nor does it call OnAnzeigen; its callers do.
    bool AuftragZuText(QString& text, bool snapshot);
    void TextZuAuftrag(QString& text);
    // The rows and items of an order text read before; as TextZuAuftrag.
    void InhaltZuAuftrag(TAuftragInhalt& inhalt);

    void AuftragNeu();
    // True when the file was opened; a refused file leaves the order as it
    // was (a missing or empty one leaves a new order) and says why.
    bool AuftragOeffnen(const QString& fileName);
    // True when saved; does not change AuftragsDatei or the caption.
    bool AuftragSpeichern(const QString& fileName);
    void TitelSetzen(const QString& fileName);
    void ErgebnisLoeschen();
    // The volumes of the display rows von to bis computed in one run (rows
    // that entered without a cell edit: pasted, merged), then the total.
    void VolumenBerechnen(int von, int bis);

    // Called by a posting or reversal once its transaction committed: a
    // command that fails afterwards puts back this posted flag and these
    // plans, not the ones it began with (TAuftragsStand).
    void BuchungFestgeschrieben();
    const TBuchungsStand& LetzteBuchung() const { return m_buchung; }
    // A command boundary that may put the order back runs (true) or ends.
    void BuchungBeobachten(bool an);

    // Undo callbacks.
    void UndoStatusHolen(QStringList& state);
    void UndoStatusSetzen(QStringList& state);
    // Puts the rows of the last undo snapshot back (an edit refused after
    // it was made); plans, flags, customer, remark and options stay.
    void AenderungZuruecknehmen();

    // File commands of the main window, without the window.
    bool SpeichernAbfragen();
    void DateiNeuExecute();
    void DateiOeffnenExecute();
    bool DateiSpeichernExecute();
    bool DateiSpeichernUnterExecute();
    void LastFileOeffnen(const QAction* item);
    // Close query: true when the window may close.
    bool SchliessenErlaubt();

    // The configured order folder: for bare file names and as the start
    // folder of the file dialogs.
    QString AuftragsOrdner() const;
    // The full name of an order file; a bare name lies in the order folder.
    QString MitAuftragsOrdner(const QString& fileName) const;
    // "Auftrag " + today's date + ".KVH"
    static QString NeuerDateiname();

    QString Kunde;
    QString Hinweis;
    bool BestandGebucht = false;
    bool StatusOptimiert = false;
    TOptEinstellungen Opt;
    TAuftragEinstellungen Einstellungen;
    TLastFiles* LastFiles = nullptr;  // not owned; may be absent
    QString Titel;                    // caption of the main window

    // Hooks for the window and the parts that compute volumes or import
    // spreadsheets. All optional.
    std::function<void()> OnSteuerelementeLesen;   // before the state is read: controls -> document
    std::function<void()> OnAnzeigen;              // after the document changed: document -> controls
    std::function<void(const QString&)> OnTitel;
    std::function<void()> OnErsteSeite;            // show the page "Auftragsliste"
    std::function<void()> OnErgebnisLoeschen;      // empty the plan view
    std::function<void(int dataRow)> OnZeileBerechnen;
    std::function<void()> OnGesamtBerechnen;
    std::function<void(const QString& text)> OnGesamtAnzeigen;  // the order total's text ("" for 0)
    std::function<void(bool gebucht)> OnBestandGebucht;          // the posted flag changed
    // Replaces the spreadsheet import of an ".XLS" file opened as an order.
    std::function<bool(const QString& fileName)> OnExcelImport;

private:
    QString resolved(const QString& fileName) const;
    void anzeigen();
    // Row volumes and the order total of the rows now in the grid.
    void figurenBerechnen();
    // AuftragZuText handed out in pieces of whole lines (AuftragInhaltAlsText).
    void auftragZuTeilen(bool snapshot, const std::function<void(QString&& teil)>& teil);

    std::unique_ptr<TMyGridModel> m_eigenesGrid;
    TMyGridModel* m_grid;
    TUndo m_undo;
    TBuchungsStand m_buchung;
    int m_beobachter = 0;
};

// What an order without a file is called: the caption shows it, and its
// documents are named with it.
QString UnbenannterAuftrag();
// The name of the order's documents: the order file's name without folder
// and ".KVH", or UnbenannterAuftrag() for an order without one.
QString AuftragsDokumentName(const QString& AuftragsDatei);

// Columns, headings, masks, alignments and colours of the order grid.
void AuftragsGridEinrichten(TMyGridModel& grid);
// True when the stored cells (columns 1 to 7) of an order row are all empty.
bool ZeileLeer(const TMyGridModel& grid, int dataRow);
// The grid of the current order document (Globals().Auftrag); null without one.
TMyGridModel* AktuellesAuftragsGrid();

// The import command after the dialog: reads the file whole; then, unless
// adding, asks to save a changed order ("Abbrechen" ends the command with
// nothing changed) and starts a new order that keeps the customer, names the order after
// the file (unnamed when an order file of that name exists), appends the
// rows and remembers the file. geaendert is the edit notification (one undo
// snapshot). Adding to a posted order first asks buchungAufheben to reverse
// the posting (true when reversed); without it, or declined, nothing changes.
// False when the order did not change.
bool AuftragImportieren(TAuftragDokument& auftrag, TImportData data, const TImportUmgebung& umgebung,
                        const std::function<void()>& geaendert, const std::function<bool()>& buchungAufheben = {});

// Creates the missing materials the import found creatable, then appends
// the rows of a successful import to the order in one step, sets the
// remark, computes the figures and takes one undo snapshot. An error
// is reported and the order stays as it was; notes are shown. True when
// rows were applied. The caller takes the undo snapshot.
bool ImportAnwenden(TAuftragDokument& auftrag, const QString& Datei, const TImportErgebnis& ergebnis);
