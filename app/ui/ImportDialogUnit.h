#pragma once

#include "app/AuftragImport.h"

#include <QComboBox>
#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class ImportForm;
}

// A combo box whose drop-down runs a picker instead of a list.
class TMaterialComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
    std::function<void()> OnDropDown;
};

// "Auftrag Importieren": the file to import, its type (the file dialog's
// filter), the quantity multiplier and whether the rows go into the
// current or a new order.
class TImportForm : public QDialog {
    Q_OBJECT
public:
    explicit TImportForm(QWidget* parent = nullptr);
    ~TImportForm() override;

    // Shows the dialog with data; true and data filled on OK. The sheet
    // filter is kept in the setting "ExcelSheetFilter" on OK.
    bool ImportDialogAusfuehren(TImportData& data);

    // The button of the file edit: the open-file dialog, then the sheet choice.
    void DateiWaehlen();
    // The kept path and the type the dialog shows.
    const QString& Datei() const { return m_datei; }
    int Typ() const { return m_typ; }

    // Shows the dialog in place of exec() (tests); its result is the modal result.
    std::function<int(TImportForm& form)> Zeigen;
    // The material picker: opens with the text, true and the chosen term on OK.
    std::function<bool(QString& suchbegriff)> MaterialAuswaehlen;

private:
    void anzeigen();
    void getippt(const QString& text);

    std::unique_ptr<Ui::ImportForm> ui;
    QString m_datei;
    QString m_ordner;   // folder of the file shown; a typed name lies in it
    int m_typ = 1;
    bool m_zeigen = false;
};
