#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QTableWidget;
class TMaterialAuswahl;
class TZConnection;

namespace Ui {
class AuswahlForm;
}

// "Materialauswahl": finds a material of KVHBSH through six linked lists
// (group, material, quality, width, height, search term) or by typing the
// search term with the drop-down of matching terms.
class TAuswahlForm : public QDialog {
    Q_OBJECT
public:
    explicit TAuswahlForm(QWidget* parent = nullptr);
    ~TAuswahlForm() override;

    // Shows the picker on the data module's connection, positioned on
    // Suchbegriff; true with the chosen term on OK.
    bool MaterialAuswaehlen(QString& Suchbegriff);
    // Moves the six lists to the rows of that term.
    void SuchbegriffPositionieren(const QString& Suchbegriff);
    // Leaving the edit: hides the drop-down and positions the lists on the
    // typed term.
    void SuchbegriffExit();
    // Makes a row of a list (0 group ... 5 search term) current.
    void ZeileWaehlen(int stufe, int zeile);

    // Shows the dialog in place of exec() when set (tests).
    std::function<int(TAuswahlForm& form)> Zeigen;
    // The connection of the picker; the data module's by default.
    std::function<TZConnection&()> Verbindung;

    QLineEdit* Suchbegriff() const;
    QPushButton* OKButton() const;
    QPushButton* dxButton1() const;
    // The list of a step: MaterialGrid, tsDBGrid1, QualitaetGrid,
    // BreiteGrid, HoeheGrid, SuchbegriffGrid.
    QTableWidget* Liste(int stufe) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listenZeigen(int abStufe);

    std::unique_ptr<Ui::AuswahlForm> m_ui;
    std::array<QTableWidget*, 6> m_listen{};
    std::unique_ptr<TMaterialAuswahl> m_auswahl;
    TZConnection* m_verbindung = nullptr;
    QString m_begriff;   // the term the edit got from the search-term list
    bool m_fuellen = false;
};

// The program's picker, created at start-up and kept.
TAuswahlForm& AuswahlForm();
// Creates it with the main window as parent (start-up).
void AuswahlFormErzeugen(QWidget* parent);
