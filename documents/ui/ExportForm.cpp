/*
 * Edits the export settings for material and parts, one page each with a file format, a heading
 * option and two field lists. The lists hold available fields on the left and chosen fields on the
 * right. Setzen fills both pages from stored settings, Einstellungen reads the formats, heading
 * options and chosen fields back, and the buttons move, take back or reset fields.
 * ExportEinstellungenZeigen keeps one dialog, loads the stored settings into it, runs it and on OK
 * saves, showing an error if saving fails.
 */
#include "documents/ui/ExportForm.h"

#include "ui_ExportForm.h"

#include "app/Globals.h"
#include "platform/GlobalState.h"
#include "platform/GuardedSlot.h"
#include "platform/Interaction.h"

#include <QListWidget>
#include <QPointer>
#include <QRadioButton>

namespace {

QPointer<TExportForm>& exportFormInstanz()
{
    static QPointer<TExportForm> dialog;
    // The reset deletes the dialog; the QPointer then reads null and the next call builds a new
    // one.
    static const bool registered = platform::registerGlobalState(QStringLiteral("ExportForm"), [] {
        delete dialog.data();
        dialog = nullptr;
    });
    Q_UNUSED(registered);
    return dialog;
}

QStringList eintraege(const QListWidget* liste)
{
    QStringList texte;
    for (int i = 0; i < liste->count(); ++i)
        texte << liste->item(i)->text();
    return texte;
}

void fuellen(QListWidget* liste, const QStringList& texte)
{
    liste->clear();
    liste->addItems(texte);
}

} // namespace

void EintraegeVerschieben(QListWidget* Quelle, QListWidget* Ziel)
{
    // The index advances only when nothing is taken, because takeItem moves the following items
    // up: with items 0 and 1 selected, both are taken at i = 0. Moved entries keep their order at
    // the end of the target.
    for (int i = 0; i < Quelle->count();) {
        if (Quelle->item(i)->isSelected()) {
            Ziel->addItem(Quelle->item(i)->text());
            delete Quelle->takeItem(i);
        } else {
            ++i;
        }
    }
}

TExportForm::TExportForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::ExportForm>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->BitBtn16, &QToolButton::clicked, this, platform::guardedSlot(this, &TExportForm::BitBtn16Click));
    connect(ui->BitBtn17, &QToolButton::clicked, this, platform::guardedSlot(this, &TExportForm::BitBtn17Click));
    connect(ui->BitBtn18, &QPushButton::clicked, this, platform::guardedSlot(this, &TExportForm::BitBtn18Click));
    connect(ui->BitBtn16T, &QToolButton::clicked, this, platform::guardedSlot(this, &TExportForm::BitBtn16TClick));
    connect(ui->BitBtn17T, &QToolButton::clicked, this, platform::guardedSlot(this, &TExportForm::BitBtn17TClick));
    connect(ui->BitBtn18T, &QPushButton::clicked, this, platform::guardedSlot(this, &TExportForm::BitBtn18TClick));
    connect(ui->dxButton3, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->dxButton4, &QPushButton::clicked, this, &QDialog::reject);
}

TExportForm::~TExportForm() = default;

void TExportForm::Setzen(const TExportEinstellungen& Einstellungen)
{
    const auto seite = [](const TExportArt& art, const QStringList& vorgabe, QRadioButton* const (&formate)[3],
                          QCheckBox* ueberschrift, QListWidget* vorhanden, QListWidget* ausgewaehlt) {
        // Auto-exclusion is switched off while setting, because an exclusive group does not
        // uncheck its checked button; this way a format outside 0 to 2 leaves all three unchecked.
        for (int i = 0; i < 3; ++i)
            formate[i]->setAutoExclusive(false);
        for (int i = 0; i < 3; ++i)
            formate[i]->setChecked(i == art.Dateiformat);
        for (int i = 0; i < 3; ++i)
            formate[i]->setAutoExclusive(true);
        ueberschrift->setChecked(art.Ueberschrift);
        QStringList links, rechts;
        // Splits the fields into available (links) and chosen (rechts) from the defaults and the
        // stored fields.
        FeldlistenLaden(vorgabe, art.Felder, links, rechts);
        fuellen(vorhanden, links);
        fuellen(ausgewaehlt, rechts);
    };
    QRadioButton* const material[3] = {ui->FormatXLS, ui->FormatCSV, ui->FormatTXT};
    QRadioButton* const teile[3] = {ui->FormatXLST, ui->FormatCSVT, ui->FormatTXTT};
    seite(Einstellungen.Material, MaterialFelder(), material, ui->MitUeberschrift, ui->MatListBox1, ui->MatListBox2);
    seite(Einstellungen.Teile, TeileFelder(), teile, ui->MitUeberschriftT, ui->MatListBox1T, ui->MatListBox2T);
    ui->ProTeilEineZeile->setChecked(Einstellungen.ProTeilEineZeile);
}

TExportEinstellungen TExportForm::Einstellungen() const
{
    const auto format = [](QRadioButton* xls, QRadioButton* csv, QRadioButton* txt) {
        // -1 when no button is checked, the same case that Setzen shows as all unchecked.
        return xls->isChecked() ? 0 : csv->isChecked() ? 1 : txt->isChecked() ? 2 : -1;
    };
    TExportEinstellungen e;
    e.Material = {format(ui->FormatXLS, ui->FormatCSV, ui->FormatTXT), ui->MitUeberschrift->isChecked(),
                  eintraege(ui->MatListBox2)};
    e.Teile = {format(ui->FormatXLST, ui->FormatCSVT, ui->FormatTXTT), ui->MitUeberschriftT->isChecked(),
               eintraege(ui->MatListBox2T)};
    e.ProTeilEineZeile = ui->ProTeilEineZeile->isChecked();
    return e;
}

void TExportForm::BitBtn16Click()
{
    EintraegeVerschieben(ui->MatListBox1, ui->MatListBox2);
}

void TExportForm::BitBtn17Click()
{
    EintraegeVerschieben(ui->MatListBox2, ui->MatListBox1);
}

void TExportForm::BitBtn18Click()
{
    // Reset: every field goes back to available and nothing stays chosen.
    fuellen(ui->MatListBox1, MaterialFelder());
    ui->MatListBox2->clear();
}

void TExportForm::BitBtn16TClick()
{
    EintraegeVerschieben(ui->MatListBox1T, ui->MatListBox2T);
}

void TExportForm::BitBtn17TClick()
{
    EintraegeVerschieben(ui->MatListBox2T, ui->MatListBox1T);
}

void TExportForm::BitBtn18TClick()
{
    // The same reset for the parts page.
    fuellen(ui->MatListBox1T, TeileFelder());
    ui->MatListBox2T->clear();
}

void ExportEinstellungenZeigen(QWidget* owner)
{
    QPointer<TExportForm>& dialog = exportFormInstanz();
    if (!dialog)
        dialog = new TExportForm(owner);
    dialog->Setzen(ExportEinstellungenLaden());
    // The dialog may have been deleted during exec; then nothing is saved.
    if (dialog->exec() != QDialog::Accepted || !dialog)
        return;
    QString fehler;
    if (!ExportEinstellungenSpeichern(dialog->Einstellungen(), QString(), &fehler))
        platform::ShowMessage(QStringLiteral("Fehler beim Speichern von ") + Globals().BenutzerIni + QStringLiteral("\r\n")
                              + fehler);
}
