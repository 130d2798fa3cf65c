#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace Ui {
class Tfo_etikettendef;
}

// "Etikettenformat festlegen": shows and edits the live label format
// (Etikettenformat()); every change goes straight into it.
class Tfo_etikettendef : public QDialog {
    Q_OBJECT
public:
    explicit Tfo_etikettendef(QWidget* parent = nullptr);
    ~Tfo_etikettendef() override;

    // Edits the label text (RTF) for a label of the given size in mm;
    // true when changed. The label text editor by default.
    std::function<bool(QByteArray& Rtf, double BreiteMm, double HoeheMm)> TextBearbeiten;
    // Prints a preview sheet of labels with frames; the label preview by default.
    std::function<void()> Testdruck;
    // Installed printers; by default the system's list (SystemDrucker).
    // The box offers "(Standarddrucker)" before them, an empty name.
    std::function<QStringList()> Druckerliste;

    // Controls from the live format.
    void FormatAnzeigen();
    // The label text of the live format into the text control.
    void TextAnzeigen();
    // "Feld einfügen": the field's text up to its first ">" at the caret.
    void FeldEinfuegen();
    QComboBox* Feld_einf() const;
    // "Etikett ändern": the label text in the outside word processor.
    void EtikettAendern();
    // Its command; unset: the setting of the text editor.
    std::function<QString()> RtfEditorBefehl;

    QLineEdit* EtikettName;
    QLineEdit* ET_horizontal;
    QLineEdit* ET_vertikal;
    QLineEdit* ET_Breite;
    QLineEdit* ET_Hoehe;
    QLineEdit* ET_linkerRand;
    QLineEdit* ET_obererRand;
    QLineEdit* Papiergroesse;
    QRadioButton* ET_anzahl[3];
    QRadioButton* Etiketten_sortierung[3];
    QCheckBox* Restetiketten;
    QCheckBox* NurRestetiketten;
    QRadioButton* Sortierung_RestID;
    QRadioButton* Sortierung_Schnittplan;
    QCheckBox* MitFestpreisTeilen;
    QComboBox* Etikettendrucker;
    QComboBox* EtikettenDruckrichtung;
    QTextEdit* Etiketten_text;
    QPushButton* OKButton;
    QPushButton* SpeichernUnterButton;
    QPushButton* TextBearbeitenButton;
    QPushButton* TestdruckButton;

    // The format differs from the one shown or last saved.
    bool Geaendert() const;

    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void uebernehmen();
    void groesseGeaendert();
    void gespeichertMerken();

    std::unique_ptr<Ui::Tfo_etikettendef> ui;
    bool m_anzeigen = false;
    // The format's file content when it was shown or last saved.
    QByteArray m_gespeichert;
};

// The paper size is stored as "L x B" (the sheet's length down the page,
// then its width) and shown as width x height of the sheet as printed: the
// two figures around the "x" exchange places, the rest of the text stays.
// A text that is not two figures stays as it is.
QString PapiergroesseSeitenTauschen(const QString& Text);

// The one format dialog, created on first use and freed at program end.
Tfo_etikettendef* fo_etikettendef();
// Loads FileName into the live format and shows the dialog modally.
void EtikettBearbeiten(const QString& FileName);
