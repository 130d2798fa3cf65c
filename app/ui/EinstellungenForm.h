#pragma once

#include <QDialog>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

#include <QHash>
#include <QList>
#include <QString>

#include <span>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class TEinstellungen;
class TMyGrid;
class TMyGridModel;
enum class TSteuerelementKlasse;
namespace Ui {
class EinstellForm;
}

// One row of the settings form's binding table: the setting, the class of
// the control that shows it and the page the control sits on.
struct TEinstellBindung {
    const char* Name;
    TSteuerelementKlasse Klasse;
    const char16_t* Seite;
};
// The binding table, in the order of the settings.
std::span<const TEinstellBindung> EinstellBindungen();

// Shows the values of the free settings grid, with the password rows
// masked, and edits them with a masked line.
class TSonstigesDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TSonstigesDelegate(const TMyGridModel& grid, QObject* parent);
    // The text shown for a cell of the value column.
    QString Anzeige(const QModelIndex& index) const;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    bool istPasswort(const QModelIndex& index) const;
    const TMyGridModel& m_grid;
};

// The unit cells of the spreadsheet mapping: a drop-down where the row has
// a unit, the button face colour where it has none.
class TExcelDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TExcelDelegate(const TMyGridModel& grid, QObject* parent);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    bool istEinheit(const QModelIndex& index) const;
    const TMyGridModel& m_grid;
};

// A material cell edited with a button that opens the material picker.
class TMaterialDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TMaterialDelegate(int dataCol, const TMyGridModel& grid, QObject* parent);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

    // The material picker: gets the cell's text, true with a chosen material.
    std::function<bool(QString& material)> MaterialWaehlen;

private:
    int m_dataCol;
    const TMyGridModel& m_grid;
};

// The settings dialog: a thin view of the settings object. Its controls
// carry the names of the settings; it copies the values in before it is
// shown and back when it is confirmed.
class TEinstellForm : public QDialog {
    Q_OBJECT
public:
    explicit TEinstellForm(TEinstellungen& einstellungen, QWidget* parent = nullptr);
    ~TEinstellForm() override;

    // Settings object -> controls, and back.
    void AusEinstellungen();
    void InEinstellungen();

    // The objects of the form that can show the setting name as a control
    // of that class (exactly one in a sound form; a radio group is its
    // button group "<name>Items").
    QList<QObject*> Steuerelemente(const QString& name, TSteuerelementKlasse klasse) const;
    // The control bound to a setting of the table; nullptr for other names.
    QObject* Steuerelement(const QString& name) const { return m_bindung.value(name); }

    // Shows the dialog modally with all pages (seite nullptr) or one page.
    bool EinstellungenZeigen(QWidget* seite = nullptr);
    // The end of the dialog: OK writes the settings file, anything else
    // reads it again. True when confirmed and written.
    bool Abschliessen(int modalResult);
    // Prepares the page "Excel Import" as on showing it.
    void TabSheetExcelShow();
    void ExcelImportFuerKundeClick();

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheetExcel = nullptr;
    QTabWidget* ExcelPages = nullptr;
    QWidget* TabSheetKunde = nullptr;
    QPushButton* ExcelImportFuerKunde = nullptr;
    QLabel* KostenLabel = nullptr;

    // Text of the main window's customer box.
    std::function<QString()> Kunde;
    // The material picker of the macro and mapping grids.
    std::function<bool(QString& material)> MaterialWaehlen;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void aufbauen();
    void zuschnittskostenAnzeigen();
    void feldFocusChange();
    void seiteGewechselt();
    void sonstigesBezeichnungenZeigen();
    void sonstigesZeileEingefuegt(int dataRow);
    void kundeSpeichern();
    QString kunde() const;

    std::unique_ptr<Ui::EinstellForm> ui;
    TEinstellungen& m_e;
    QHash<QString, QObject*> m_bindung;
    bool m_kopieren = false;
};
