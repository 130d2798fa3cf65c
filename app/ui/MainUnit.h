#pragma once

#include <QComboBox>
#include <QFont>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTimer;
class QToolBar;
class TAuftragDokument;
class TImageCheckBox;
class TImportForm;
class TLastFiles;
class TMyGrid;
class TMyPageControl;
class TProgramm;
class TLaengenEingabeForm;
class TProgressForm;
class TTauschenForm;
struct TOptimierenHooks;
struct TStartHooks;

// What the documents layer adds to the main window; its ui fills these
// slots (DokumenteAnbinden). Drucken, Exportieren and ExportEinstellungen
// are required (FehlendeAnbindungen).
struct TDokumentHooks {
    std::function<void()> Drucken;                  // the output dialog
    std::function<void()> Exportieren;              // the export with its file dialog
    std::function<void()> ExportEinstellungen;      // the export settings dialog
    std::function<void()> DokumenteZeigen;          // the page "Dokumente" was chosen
    std::function<void(const QString& datei)> PdfOeffnen;  // a PDF in the configured viewer
};

namespace Ui {
class MainForm;
}

// The customer box of the info panel: fills its list when it opens.
class TKundeBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override;
    std::function<void()> OnDropDown;
};

// The one font of every window and dialog: the main window's Arial of 13
// pixels (fontconfig gives its metric twin where Arial is not installed).
QFont ProgrammSchrift();

// The main window: toolbar, menus and actions, the info panel with the
// customer and remark, and the pages with the order grid. The order itself
// lives in the window-free TAuftragDokument on the grid's model.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // The window's order document becomes Globals().Auftrag.
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    TAuftragDokument& Auftrag() { return *m_auftrag; }
    TMyGrid* QuorvaGrid() const { return m_grid; }
    TMyPageControl* PageControl() const { return m_pages; }
    TLastFiles* LastFiles() const { return m_lastFiles.get(); }
    QAction* UndoAction() const { return m_undo; }
    QAction* RedoAction() const { return m_redo; }
    QMenu* LastFilesMenu() const { return m_lastFilesMenu; }
    QComboBox* Kunde() const { return m_kunde; }
    QLineEdit* Hinweis() const { return m_hinweis; }
    TImageCheckBox* StatusOptimiert() const { return m_statusOptimiert; }
    TImageCheckBox* BestandGebucht() const { return m_bestandGebucht; }
    QLabel* Gesamtcbm() const { return m_gesamtcbm; }
    QTimer* UndoSaveTimer() const { return m_undoSaveTimer; }
    QMenu* OnlineHilfeMenu() const { return m_onlineHilfe; }

    // The creation step: per-user INI, window position, recent files and
    // the popup items of the order grid.
    void FormCreate();
    // Connects the close query to the start routine's program.
    void SetProgramm(TProgramm* programm) { m_programm = programm; }
    // Hooks of the start routine that act on this window.
    void StartHooksSetzen(TStartHooks& hooks);
    // The parts the window's commands need that are not wired, by name;
    // the start refuses to run while one is missing.
    QStringList FehlendeAnbindungen() const;
    // The settings the order document reads, after they were read or edited.
    void EinstellungenUebernehmen();

    // Runs a command of the window through the command boundary: what
    // escapes it is reported and the order stays as it was. False when the
    // command failed.
    bool Befehl(const std::function<void()>& befehl);

    // True once the window has been closed (possibly before the event loop).
    bool Geschlossen() const { return m_geschlossen; }

    // Commands.
    void DateiNeuExecute();
    void DateiOeffnenExecute();
    void DateiSpeichernExecute();
    void DateiSpeichernUnterExecute();
    void DateiDruckenExecute();
    void UndoExecute();
    void RedoExecute();
    void HilfeExecute();
    void DatabaseExecute();
    void SetupExecute();
    void ImportExecute();
    void OptimierenExecute();
    void EtikettExecute();
    void MaterialTauschenExecute();
    void ExportierenExecute();
    void BearbeitenZeileEinfuegenExecute();
    void BearbeitenLoeschenExecute();
    void Zeileduplizieren1Click();
    void ImportPopupPopup();
    void ExportPopupPopup();
    void OnlineHilfeClick();
    void OnlineHelpClick();
    void Fernwartung1Click();
    void DateiBeendenClick();
    void KundeDropDown();

    // The edit notification of the order grid, and the delayed snapshot.
    void AuftragGeaendert();
    void UndoSaveTimerTimer();

    // Editing of the order grid.
    void ZeileDuplizieren(bool kopie);
    void ZeilenKopieren();
    void ZeilenEinfuegen();
    void GleicheTeileZusammenfassen();
    void GridPopup();
    void QuorvaGridEndCellEdit(int dataCol, int dataRow);
    void QuorvaGridDblClickCell(int dataCol, int dataRow);
    // The material button of an open cell editor: the picker on its text;
    // true with the chosen search term in text.
    bool QuorvaGridButtonClick(int dataCol, QString& text);
    // Key handling of the grid and its cell editor; true when the key is used up.
    bool QuorvaGridKeyDown(QKeyEvent* key);
    // The material picker: opens with the given text, true and the chosen
    // search term on OK. The window sets it; required.
    std::function<bool(QString& suchbegriff)> MaterialAuswaehlen;
    QAction* ZeilenKopierenAction() const { return m_zeilenKopieren; }

    // The plan page "Schnittpläne".
    TMyGrid* Schnittplaene() const { return m_plaene; }
    void SchnittplaeneAnzeigen();
    void FormResize();
    TProgressForm* ProgressForm();
    // The bar-length dialog of the runs, created on first use and kept.
    TLaengenEingabeForm* LaengenEingabeForm();
    // The import dialog, created on first use and kept.
    TImportForm* ImportForm();
    // "Material tauschen", created on first use and kept.
    TTauschenForm* TauschenForm();
    // True while "Optimieren" runs; the window's commands are disabled then.
    bool OptimierungLaeuft() const { return m_laeuft; }
    // Whether Ctrl is held now (the protocol of a run); the keyboard by default.
    std::function<bool()> StrgGedrueckt;
    // The options dialog on the order; true for OK. The dialog by default.
    std::function<bool(TAuftragDokument& auftrag)> OptionenDialog;
    // The label print ("Etiketten"); required.
    std::function<void()> Etikettendruck;
    // Called with the hooks of a run before it starts (tests add answers).
    std::function<void(TOptimierenHooks& hooks)> OptimierenVorbereiten;
    QAction* ZeilenEinfuegenAction() const { return m_zeilenEinfuegen; }

    // The page "Dokumente", filled by the documents layer.
    QWidget* DokumenteSeite() const { return m_dokumente; }
    TDokumentHooks DokumentHooks;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* aktion(const QString& name, const QString& caption, const QString& hint);
    // The action runs befehl through the command boundary.
    void befehlVerbinden(QAction* action, std::function<void()> befehl);
    // The window's actions from the table of commands, by object name.
    QHash<QString, QAction*> aktionenAnlegen();
    void toolbarAufbauen();
    void menuesAufbauen();
    void infoPanelEinrichten();
    void seitenEinrichten();
    // The page "Schnittpläne": one row per plan, its drawing in column 2.
    void planSeiteEinrichten();
    void dokumentVerbinden();
    // The order grid's events: each one runs through the command boundary.
    void gridVerbinden();
    void titelZeigen(const QString& titel);
    void getippt();
    void anzeigen();
    void einstellungenUebernehmen();
    void zielOeffnen(const QString& ziel);
    // The settings dialog with all pages or only "Excel Import".
    void einstellungenZeigen(bool nurExcelImport);
    // Disables every command of the window while a run goes, and back.
    void befehleSperren(bool sperren);
    // The text field of the grid's open cell editor, none when no cell is edited.
    QLineEdit* offenerEditor() const;
    void editBeenden();
    // Ctrl/Shift+Return: the next row, a copy or an empty row appended on the last.
    void zeileWeiter(bool kopie);
    // The macro of the current cell's text and the typed character; true when one was put in.
    bool makroEinsetzen(QChar zeichen, QLineEdit* editor);

    std::unique_ptr<Ui::MainForm> ui;
    std::shared_ptr<TAuftragDokument> m_auftrag;
    std::unique_ptr<TLastFiles> m_lastFiles;
    TProgramm* m_programm = nullptr;
    TMyGrid* m_grid = nullptr;
    TMyPageControl* m_pages = nullptr;
    QToolBar* m_toolBar = nullptr;
    QMenu* m_lastFilesMenu = nullptr;
    QMenu* m_onlineHilfe = nullptr;
    QList<QAction*> m_lastFileItems;
    QList<QAction*> m_dropDownItems;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QComboBox* m_kunde = nullptr;
    QLineEdit* m_hinweis = nullptr;
    TImageCheckBox* m_statusOptimiert = nullptr;
    TImageCheckBox* m_bestandGebucht = nullptr;
    QLabel* m_gesamtcbm = nullptr;
    QTimer* m_undoSaveTimer = nullptr;
    QAction* m_zeilenKopieren = nullptr;
    QAction* m_zeilenEinfuegen = nullptr;
    TMyGrid* m_plaene = nullptr;
    QWidget* m_dokumente = nullptr;
    TProgressForm* m_progress = nullptr;
    TLaengenEingabeForm* m_laengen = nullptr;
    TImportForm* m_import = nullptr;
    TTauschenForm* m_tauschen = nullptr;
    QList<QPointer<QAction>> m_gesperrt;   // the actions the command lock disabled
    bool m_laeuft = false;
    // Rows deleted inside one command notify once, at its end.
    bool m_zeilenSammeln = false;
    bool m_zuruecknehmen = false;   // a refused edit is taken back once its grid command ends
    bool m_schliessenNachLauf = false;
    bool m_geschlossen = false;
    bool m_anzeigen = false;
};
