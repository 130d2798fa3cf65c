#pragma once

#include "app/OptionenBearbeiten.h"

#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QMenu;
class QPushButton;
class TAuftragDokument;
class TImageCheckBox;
class TMyGrid;
class TRealEdit;
struct TDataSource;
namespace Ui {
class OptForm;
}

// "Optimierungseinstellungen": edits the options of the current order
// (TAuftragDokument::Opt). Changes stay with the order also on Cancel.
class TOptForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptForm(QWidget* parent = nullptr);
    ~TOptForm() override;

    // Prepares the dialog from the order and shows it modally; true for OK.
    bool OptFormAusfuehren(TAuftragDokument& auftrag);
    // The preparing half of it (also for tests): options -> controls.
    void Vorbereiten(TAuftragDokument& auftrag);
    // Controls -> the order's options.
    void Uebernehmen();

    // Button "Grundeinstellung".
    void Grundeinstellung();
    // A released click on the heading of a data column.
    void UeberschriftKlick(int dataCol);
    // Popup items on the grid's current row.
    void PopupVorbereiten();
    void MaterialNeuAnlegenClick();
    void MaterialStammdatenClick();
    void MaterialAlsFestpreisClick();

    // Material data; the master database by default.
    TOptMaterialLesen MaterialLesen = OptMaterialAusStammdaten;
    // Opens the master-data editor on a table (positioned on the material);
    // the program's editor unless replaced.
    std::function<void(TDataSource& quelle)> OnStammdatenEditor;

    TMyGrid* UebermassGrid = nullptr;
    TRealEdit* MaxMaterialLaenge = nullptr;
    TRealEdit* LaengstesTeil = nullptr;
    TImageCheckBox* LangeTeileBevorzugen = nullptr;
    TImageCheckBox* Nachbestellen = nullptr;
    TImageCheckBox* ResteVerwenden = nullptr;
    TRealEdit* AufschlagPRZ = nullptr;
    QPushButton* Button1 = nullptr;
    QButtonGroup* Mengenberechnung = nullptr;
    TImageCheckBox* ZuschnittskostenTyp = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* dxButton1 = nullptr;
    QMenu* MaterialPopupMenu = nullptr;
    QAction* MaterialNeuItem = nullptr;
    QAction* MaterialStammdatenItem = nullptr;
    QAction* MaterialFestpreisItem = nullptr;

private:
    void anzeigen();
    QString aktuellesMaterial() const;
    void mengenberechnungSetzen(int index);

    std::unique_ptr<Ui::OptForm> ui;
    TAuftragDokument* m_auftrag = nullptr;
    bool m_zeigen = false;
};

// The one instance of the run, created on first use.
TOptForm& OptForm();
// OptForm on the current order (Globals().Auftrag); true for OK.
bool OptFormAusfuehren();
