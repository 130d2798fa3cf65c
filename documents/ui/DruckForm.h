#pragma once

#include "documents/DruckenUnit.h"

#include <QDialog>

#include <memory>

class QListWidgetItem;
namespace Ui {
class DruckForm;
}

// The output dialog "Anzeigen / Drucken": takes the stored choices in,
// hands the user's choices out; the caller stores them and runs the output.
class TDruckForm : public QDialog {
    Q_OBJECT
public:
    explicit TDruckForm(QWidget* parent = nullptr);
    ~TDruckForm() override;

    // Into the controls; runs AusgabeChange.
    void Setzen(const TDruckAuswahl& Auswahl);
    TDruckAuswahl Auswahl() const;

    // Shows the button of the chosen kind (a PDF file without a name asks for one).
    void AusgabeChange();
    void AusgabePDFDateiClick();
    void DocumentsClick(QListWidgetItem* item);
    void DocumentsDblClick(QListWidgetItem* item);

private:
    void schwarzWeissFreigeben();
    // The target file under the output kind, for the PDF file kind.
    void zielZeigen();

    std::unique_ptr<Ui::DruckForm> ui;
    // Values the dialog keeps but has no control for.
    TAusgabeEinstellungen m_einstellungen;
};

// The whole output flow of "Drucken": the stored choices, the dialog
// (created on first use and kept), storing them and the output run. True
// when the dialog was left with "Anzeigen" or "Anzeigen + Buchen".
bool DokumenteAusgeben(QWidget* owner, const TAusgabeHooks& hooks = {});
// The dialog kept for the run (nullptr before the first use).
TDruckForm* DruckFormInstanz();
