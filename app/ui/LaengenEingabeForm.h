#pragma once

#include "app/Lieferanten.h"

#include <QDialog>

#include <functional>

class QPushButton;
class TMyGrid;

// "Längenauswahl": which offered lengths a run may use, and special
// lengths typed into the empty rows. Results: 1 OK, 3 cancel, 4 reset.
class TLaengenEingabeForm : public QDialog {
    Q_OBJECT
public:
    explicit TLaengenEingabeForm(QWidget* parent = nullptr);

    // The whole choice with the ".LEN" file of the order.
    int Laengenauswahl(const QString& Lieferant, TLieferantenStammdaten& Daten, const QStringList& Materialien);
    // Shows the dialog in place of exec() when set (tests).
    std::function<int(TLaengenEingabeForm& form)> Zeigen;

    TMyGrid* Grid = nullptr;
    QPushButton* dxButton3 = nullptr;   // OK
    QPushButton* dxButton4 = nullptr;   // Abbrechen
    QPushButton* BitBtn1 = nullptr;     // Zurücksetzen
};
