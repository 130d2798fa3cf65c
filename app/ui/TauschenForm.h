#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QPushButton;
class TMyGrid;
class TMyGridModel;

namespace Ui {
class TauschenForm;
}

// "Material tauschen": the materials of the order in column 1, the
// material to put in their place in column 2.
class TTauschenForm : public QDialog {
    Q_OBJECT
public:
    explicit TTauschenForm(QWidget* parent = nullptr);
    ~TTauschenForm() override;

    // Fills the grid from the order, shows the dialog and on OK swaps the
    // materials in the order's rows. Returns the count of changed rows;
    // zeilen, when given, receives their data rows.
    int MaterialTauschen(TMyGridModel& auftrag, QList<int>* zeilen = nullptr);

    // A character typed into column 2: an input macro of "MakroMaterial"
    // for the cell's text followed by it replaces the text. True when the
    // character was used up.
    bool ZeichenGetippt(QChar zeichen);

    // The material picker (button of column 2, double click).
    std::function<bool(QString& suchbegriff)> MaterialWaehlen;
    // Shows the dialog in place of exec() when set (tests).
    std::function<int(TTauschenForm& form)> Zeigen;

    TMyGrid* Grid() const;
    QPushButton* dxButton3() const;
    QPushButton* dxButton4() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void waehlen(int dataRow);

    std::unique_ptr<Ui::TauschenForm> m_ui;
};
