#pragma once

#include <QComboBox>
#include <QDialog>

#include <functional>
#include <memory>

class TMainForm;

namespace Ui {
class TEtikettenForm;
}

// The label definition box: its list is read anew from the home folder
// every time it opens.
class TEtikettAuswahl : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
    // Fills the list with the ".ETK" files of the home folder.
    void EtikettDropDown();
};

// "Etiketten drucken": the label definition, the material selection and
// print or preview.
class TEtikettenForm : public QDialog {
    Q_OBJECT
public:
    explicit TEtikettenForm(QWidget* parent = nullptr);
    ~TEtikettenForm() override;

    TEtikettAuswahl* Etikett() const;

    void BitBtn1Click();
    void BitBtn5Click();

private:
    std::unique_ptr<Ui::TEtikettenForm> ui;
};

// The label print of the main window's label command: chooses the label
// definition and starts printing or a preview.
void EtikettendruckZeigen();
// Fills the main window's label command and the question for the used
// labels of a print.
void EtikettendruckAnbinden(TMainForm& Form);
// The question for the used labels of a print ("Etikettendruck").
void EtikettenEingabeAnbinden();
// The one dialog, created on first use and kept.
TEtikettenForm* EtikettenForm();
