#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class QMenu;
class TMyGridModel;
class TZTable;
class TZTableModel;
struct TDataSource;
struct TFormularElement;

namespace Ui {
class StammdatenForm;
}

// "Stammdaten": one table of the data module as a grid ("Tabelle") or one
// record at a time ("Datensatz", from "Form_<table>.DDF" or generated).
class TStammdatenForm : public QDialog {
    Q_OBJECT
public:
    explicit TStammdatenForm(QWidget* parent = nullptr);
    ~TStammdatenForm() override;

    // Opens the editor modally on the source's table.
    void StammdatenBearbeiten(TDataSource& Quelle, bool Datensatzseite);

    // Record page.
    void DatensatzFormularLaden();
    void DatensatzAnzeigen();
    // Writes the record page back; false when the stored record won a
    // check (dropped or gone): the page then shows what is stored.
    bool DatensatzUebernehmen();
    // The page "Tabelle" (0) or "Datensatz" (1) became current.
    void SeiteGewechselt(int seite);
    // Current row of the table (0-based, -1 for none) and moving it.
    int AktuelleZeile() const;
    void ZeileSetzen(int zeile);
    void Suchen(const QString& text);
    void DatensatzEinfuegen();
    // A copy of the current record under a new key (asked for, except for
    // remnants, which get the next ID).
    void DatensatzDuplizieren();
    void DatensatzLoeschen(bool fragen);
    void ZugangAbgangEingeben();
    void GesperrtEingeben();
    // Stock panel.
    void BestandAnzeigen();
    // False when the panel shows another record afterwards (the record
    // was gone): nothing more is booked into it.
    bool BestandAendern(int Spalte, int Zeile);
    void ResteImportKlick();

    // Folder of the record forms; the program folder by default.
    QString FormularOrdner;
    // Shows the dialog in place of exec() when set (tests).
    std::function<int(TStammdatenForm& form)> Zeigen;
    // Prints the material list; required (the start checks it).
    std::function<void()> StammdatenDrucken;

    Ui::StammdatenForm& Oberflaeche() { return *m_ui; }
    TZTableModel* Modell() const { return m_model.get(); }
    TZTable* Tabelle() const { return m_table; }

protected:
    // Return moves to the next field (grids and memos keep it).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void datensatzErzeugen(const TFormularElement& el, QWidget* eltern);
    void navigationAktualisieren();
    void popupZeigen(const QPoint& pos);
    QWidget* gebunden(int feld) const;
    void laengenZeigen(TMyGridModel& grid);
    QString aktuellesMaterial() const;
    // What the panel's open cell and the record page hold, written before
    // another record or command takes over.
    void eingabenUebernehmen();
    // Texts pasted or deleted into the stock panel from a display cell on.
    void bestandEintragen(const QList<QStringList>& block, int spalte, int zeile);

    std::unique_ptr<Ui::StammdatenForm> m_ui;
    std::unique_ptr<TZTableModel> m_model;
    TZTable* m_table = nullptr;
    QMenu* m_popup = nullptr;
    bool m_datensatzBusy = false;
    // The stock lengths of the record page as they were shown.
    QList<QStringList> m_laengenStand;
    int m_zeile = -1;
    // The page the user works on: the record page is written back while
    // it is this one, also when another page has just become current.
    int m_seite = 0;
};

// The program's editor, created on first use and kept.
TStammdatenForm& StammdatenForm();
// Opens the editor on a data source (main window, options dialog, start).
void StammdatenBearbeiten(TDataSource& Quelle, bool Datensatzseite = false);
