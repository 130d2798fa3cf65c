#pragma once

#include <QList>
#include <QMainWindow>

#include <memory>

class QAction;
class QMenu;
class QTabWidget;
class TAuftragDokument;
class TLastFiles;
class TMyGrid;
class TProgramm;
struct TStartHooks;

// The main window as far as start-up and closing need it: the order grid,
// the file commands, the recent files and the close query. Commands of
// later issues say that they are not there yet.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // The window's order document becomes Globals().Auftrag.
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    TAuftragDokument& Auftrag() { return *m_auftrag; }
    TMyGrid* QuorvaGrid() const { return m_grid; }
    QTabWidget* PageControl() const { return m_pages; }
    TLastFiles* LastFiles() const { return m_lastFiles.get(); }
    QAction* UndoAction() const { return m_undo; }
    QAction* RedoAction() const { return m_redo; }

    // The creation step: per-user INI, window position, recent files and
    // the popup items of the order grid.
    void FormCreate();
    // Connects the close query to the start routine's program.
    void SetProgramm(TProgramm* programm) { m_programm = programm; }
    // Hooks of the start routine that act on this window.
    void StartHooksSetzen(TStartHooks& hooks);

    // True once the window has been closed (possibly before the event loop).
    bool Geschlossen() const { return m_geschlossen; }

    void DateiBeendenClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void titelZeigen(const QString& titel);
    void nochNichtVorhanden(const QString& was);

    std::shared_ptr<TAuftragDokument> m_auftrag;
    std::unique_ptr<TLastFiles> m_lastFiles;
    TProgramm* m_programm = nullptr;
    TMyGrid* m_grid = nullptr;
    QTabWidget* m_pages = nullptr;
    QMenu* m_lastFilesMenu = nullptr;
    QList<QAction*> m_lastFileItems;
    QList<QAction*> m_dropDownItems;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    bool m_geschlossen = false;
};
