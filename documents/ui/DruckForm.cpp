/*
 * Runs the output dialog "Anzeigen / Drucken" and the flow around it. DokumenteAusgeben creates
 * the one dialog on first use, loads the stored choices into it with Setzen, and runs it modally.
 * On "Anzeigen" or "Anzeigen + Buchen" it reads the choices back with Auswahl, stores them under
 * one key and starts DokumenteErzeugen. Values without a control, such as the viewer paths and the
 * target file, live in m_einstellungen between Setzen and Auswahl. AusgabeChange and zielZeigen
 * keep the visible buttons and the file label in step with the chosen output kind.
 */
#include "documents/ui/DruckForm.h"

#include "ui_DruckForm.h"

#include "platform/GlobalState.h"
#include "platform/GuardedSlot.h"
#include "platform/Interaction.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// The key under which the dialog's choices are loaded and stored; changing it loses the stored
// choices.
const QString Schluessel = QStringLiteral("LP-ZORBEL");

QPointer<TDruckForm>& druckFormInstanz()
{
    // Kept in a QPointer, so it reads null again when the dialog is deleted through its parent.
    static QPointer<TDruckForm> dialog;
    // The global-state reset deletes the dialog; the next DokumenteAusgeben then builds a fresh
    // one.
    static const bool registered = platform::registerGlobalState(QStringLiteral("DruckForm"), [] {
        delete dialog.data();
        dialog = nullptr;
    });
    Q_UNUSED(registered);
    return dialog;
}

} // namespace

TDruckForm::TDruckForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::DruckForm>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Items are checked by a click anywhere on them, not only on the box.
    for (int i = 0; i < ui->Documents->count(); ++i) {
        QListWidgetItem* item = ui->Documents->item(i);
        // No ItemIsUserCheckable, so the view never toggles the box itself; DocumentsClick does it
        // for the whole item, and a click on the box does not toggle twice.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
        item->setSizeHint(QSize(0, 22));
    }
    connect(ui->Documents, &QListWidget::itemClicked, this, platform::guardedSlot(this, &TDruckForm::DocumentsClick));
    connect(ui->Documents, &QListWidget::itemDoubleClicked, this,
            platform::guardedSlot(this, &TDruckForm::DocumentsDblClick));
    connect(ui->AusgabePDFDatei, &QToolButton::clicked, this,
            platform::guardedSlot(this, &TDruckForm::AusgabePDFDateiClick));
    // The dialog follows a change of the output kind at once.
    connect(ui->Ausgabe, &QComboBox::currentIndexChanged, this,
            platform::guardedSlot(this, &TDruckForm::AusgabeChange));
    connect(ui->Anzeigen, &QPushButton::clicked, this, &QDialog::accept);
    // A result code of its own; DokumenteAusgeben tells it apart from plain "Anzeigen" (Accepted).
    connect(ui->AnzeigenBuchen, &QPushButton::clicked, this, platform::guardedSlot([this] { done(mrAnzeigenBuchen); }));
    connect(ui->Abbrechen, &QPushButton::clicked, this, &QDialog::reject);
}

TDruckForm::~TDruckForm() = default;

void TDruckForm::Setzen(const TDruckAuswahl& Auswahl)
{
    m_einstellungen = Auswahl.Einstellungen;
    {
        const QSignalBlocker sperre(ui->Ausgabe);
        // Blocked so AusgabeChange runs once, at the end, after every control is set, rather than
        // also here, where an empty target would already open the file dialog. The stored index is
        // clamped: with three kinds, 7 becomes 2 and -1 becomes 0.
        ui->Ausgabe->setCurrentIndex(std::clamp(m_einstellungen.AusgabeID, 0, ui->Ausgabe->count() - 1));
    }
    (m_einstellungen.Ausrichtung == QLatin1Char('Q') ? ui->Querformat : ui->Hochformat)->setChecked(true);
    ui->Dokumente_Zusammenfassen->setChecked(Auswahl.Zusammenfassen);
    // The list must hold at least DokumentAnzahl items, in the order of Auswahl.Dokumente.
    for (int i = 0; i < DokumentAnzahl; ++i)
        ui->Documents->item(i)->setCheckState(Auswahl.Dokumente[size_t(i)] ? Qt::Checked : Qt::Unchecked);
    ui->SchwarzWeissDrucken->setChecked(Auswahl.SchwarzWeiss);
    schwarzWeissFreigeben();
    // Run last, so the button and file label follow the kind just set; for the PDF-file kind with
    // no target it asks for a file at once.
    AusgabeChange();
}

TDruckAuswahl TDruckForm::Auswahl() const
{
    TDruckAuswahl a;
    a.Einstellungen = m_einstellungen;
    // Only these fields come from controls; everything else in m_einstellungen goes back out as
    // Setzen took it in.
    a.Einstellungen.AusgabeID = ui->Ausgabe->currentIndex();
    a.Einstellungen.Ausrichtung = ui->Querformat->isChecked() ? QLatin1Char('Q') : QLatin1Char('H');
    a.Zusammenfassen = ui->Dokumente_Zusammenfassen->isChecked();
    for (int i = 0; i < DokumentAnzahl; ++i)
        a.Dokumente[size_t(i)] = ui->Documents->item(i)->checkState() == Qt::Checked;
    a.SchwarzWeiss = ui->SchwarzWeissDrucken->isChecked();
    return a;
}

void TDruckForm::AusgabeChange()
{
    const int art = ui->Ausgabe->currentIndex();
    // Index 0 and 1 each have their own button; any other index is the PDF-file kind, and an empty
    // target asks for a file straight away.
    ui->AusgabeAdobe->setVisible(art == 0);
    ui->AusgabeFoxit->setVisible(art == 1);
    ui->AusgabePDFDatei->setVisible(art != 0 && art != 1);
    if (art != 0 && art != 1 && m_einstellungen.Ausgabe.isEmpty())
        AusgabePDFDateiClick();
    ui->AusgabeAdobe->setToolTip(m_einstellungen.PfadAdobe);
    ui->AusgabeFoxit->setToolTip(m_einstellungen.PfadFoxit);
    zielZeigen();
}

void TDruckForm::zielZeigen()
{
    const QString& ziel = m_einstellungen.Ausgabe;
    ui->AusgabePDFDatei->setToolTip(ziel);
    ui->AusgabeDateiName->setText(ziel.isEmpty() ? QStringLiteral("Keine Datei gewählt")
                                                 : QStringLiteral("Datei: ") + QFileInfo(ziel).fileName());
    ui->AusgabeDateiName->setToolTip(ziel);
    const int art = ui->Ausgabe->currentIndex();
    ui->AusgabeDateiName->setVisible(art != 0 && art != 1);
}

void TDruckForm::AusgabePDFDateiClick()
{
    platform::DialogRequest r;
    r.kind = platform::DialogKind::SaveFile;
    r.caption = QStringLiteral("PDF-Dokument speichern unter");
    r.value = m_einstellungen.Ausgabe;
    r.filter = QStringLiteral("PDF-Dokument|*.PDF|Alle Dateien|*.*");
    // The dialog adds the extension itself, so its overwrite question
    // covers the name that is written.
    r.defaultSuffix = QStringLiteral("PDF");
    const platform::DialogResult antwort = platform::interaction().ask(r);
    // On cancel or an empty name the old target stays; zielZeigen below refreshes the label either
    // way.
    if (antwort.button == platform::mrOk && !antwort.value.isEmpty()) {
        const QString ziel = PDFZielName(antwort.value);
        // No dialog asked about a name the extension was added to here.
        if (ziel == antwort.value || !QFileInfo::exists(ziel)
            || platform::MessageDlg(QStringLiteral("Die Datei ") + ziel
                                        + QStringLiteral(" ist bereits vorhanden.\r\nSoll sie ersetzt werden?"),
                                    platform::MsgType::Confirmation, {platform::mrYes, platform::mrNo})
                   == platform::mrYes)
            m_einstellungen.Ausgabe = ziel;
    }
    zielZeigen();
}

void TDruckForm::DocumentsClick(QListWidgetItem* item)
{
    if (item)
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    schwarzWeissFreigeben();
}

void TDruckForm::DocumentsDblClick(QListWidgetItem* item)
{
    // The single click before this one has already toggled the item. Here all boxes are cleared,
    // only this item is checked, and the dialog closes as "Anzeigen".
    for (int i = 0; i < ui->Documents->count(); ++i)
        ui->Documents->item(i)->setCheckState(Qt::Unchecked);
    if (item)
        item->setCheckState(Qt::Checked);
    schwarzWeissFreigeben();
    accept();
}

void TDruckForm::schwarzWeissFreigeben()
{
    // Black-and-white can be chosen only while the third document in the list is checked.
    ui->SchwarzWeissDrucken->setEnabled(ui->Documents->item(2)->checkState() == Qt::Checked);
}

TDruckForm* DruckFormInstanz()
{
    return druckFormInstanz().data();
}

bool DokumenteAusgeben(QWidget* owner, const TAusgabeHooks& hooks)
{
    QPointer<TDruckForm>& dialog = druckFormInstanz();
    if (!dialog)
        dialog = new TDruckForm(owner);
    // The stored choices are loaded again on each run, so edits left by a cancelled run do not
    // carry over.
    dialog->Setzen(AusgabeEinstellungenLaden(Schluessel));
    const int ergebnis = dialog->exec();
    // The dialog may have been deleted while it ran; then, and for "Abbrechen", nothing is stored
    // or produced.
    if (!dialog || (ergebnis != QDialog::Accepted && ergebnis != mrAnzeigenBuchen))
        return false;
    const TDruckAuswahl auswahl = dialog->Auswahl();
    AusgabeEinstellungenSpeichern(Schluessel, auswahl);
    // "Anzeigen" reaches the output run as platform::mrOk; "Anzeigen + Buchen" keeps its own code.
    DokumenteErzeugen(auswahl, ergebnis == QDialog::Accepted ? platform::mrOk : mrAnzeigenBuchen,
                      AusgabeVorgabenAusEinstellungen(), hooks);
    return true;
}
