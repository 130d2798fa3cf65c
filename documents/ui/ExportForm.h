#pragma once

#include "documents/ExportUnit.h"

#include <QDialog>

#include <memory>

class QListWidget;
namespace Ui {
class ExportForm;
}

// The export settings dialog "Exportieren": takes the settings in, hands
// the edited ones out; ExportEinstellungenZeigen stores them on OK.
class TExportForm : public QDialog {
    Q_OBJECT
public:
    explicit TExportForm(QWidget* parent = nullptr);
    ~TExportForm() override;

    // Both pages reset, then the stored selection applied.
    void Setzen(const TExportEinstellungen& Einstellungen);
    TExportEinstellungen Einstellungen() const;

    // Moving the selected entries of one list to the end of the other, and
    // a page back to all fields available, none selected.
    void BitBtn16Click();
    void BitBtn17Click();
    void BitBtn18Click();
    void BitBtn16TClick();
    void BitBtn17TClick();
    void BitBtn18TClick();

private:
    std::unique_ptr<Ui::ExportForm> ui;
};

// Moves the selected entries of Quelle, from the top, to the end of Ziel.
void EintraegeVerschieben(QListWidget* Quelle, QListWidget* Ziel);

// The settings dialog of the export button's drop-down: on OK the settings
// are stored; it exports nothing. The dialog is created on first use and kept.
void ExportEinstellungenZeigen(QWidget* owner);
