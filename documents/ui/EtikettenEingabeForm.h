#pragma once

#include <QDialog>

#include <memory>

class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace Ui {
class TEtikettenEingabeForm;
}

// "Etikettendruck": how many labels of the first sheet are used already.
class TEtikettenEingabeForm : public QDialog {
    Q_OBJECT
public:
    explicit TEtikettenEingabeForm(QWidget* parent = nullptr);
    ~TEtikettenEingabeForm() override;

    QRadioButton* AlleSeiten() const;
    QRadioButton* VonSeite() const;
    QLineEdit* VON_seite() const;
    QLineEdit* Bis_Seite() const;
    QSpinBox* Anzahl() const;

private:
    std::unique_ptr<Ui::TEtikettenEingabeForm> ui;
};

// Asks for the used labels; false unless OK. The page texts go to VonSeite
// and BisSeite when given.
bool EtikettenEingabe(QString& Anzahl, QString* VonSeite = nullptr, QString* BisSeite = nullptr);
TEtikettenEingabeForm* EtikettenEingabeForm();
