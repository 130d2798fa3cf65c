#pragma once

#include <QByteArray>
#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QMenu;
class TRTFEditor;
namespace Ui {
class TEtikettenTextForm;
}

// "Etikett bearbeiten": the label text in the text editor, with the label's
// size as two grey guide lines and a menu of placeholders.
class TEtikettenTextForm : public QDialog {
    Q_OBJECT
public:
    explicit TEtikettenTextForm(QWidget* parent = nullptr);
    ~TEtikettenTextForm() override;

    TRTFEditor* Editor() const { return m_editor; }
    QFrame* BegrenzungX() const { return m_begrenzungX; }
    QFrame* BegrenzungY() const { return m_begrenzungY; }
    QMenu* PopupMenu() const { return m_popupMenu; }

    // Places the guide lines for a label of the given size in mm (0: 20 mm).
    void BegrenzungSetzen(double BreiteMm, double HoeheMm);
    // Fills the placeholder menu; the order grid's column headings give the
    // numbered placeholders.
    void PlatzhalterMenueErzeugen(const QStringList& Spaltenkoepfe);
    // Inserts the clicked placeholder ("<A>" of "<A> = Auftrag").
    void itemClick(QAction* item);

private:
    std::unique_ptr<Ui::TEtikettenTextForm> ui;
    TRTFEditor* m_editor = nullptr;
    QFrame* m_begrenzungX = nullptr;
    QFrame* m_begrenzungY = nullptr;
    QMenu* m_popupMenu = nullptr;
};

// Edits the label text (RTF) of a label of the given size in mm in the label
// text editor; the edited text always goes back into Rtf. True when it
// changed. Fits the format dialog's TextBearbeiten hook.
bool BearbeiteEtikettText(QByteArray& Rtf, double BreiteMm, double HoeheMm);
// The one window, made on first use and kept (tests look at it).
TEtikettenTextForm* EtikettenTextForm();
