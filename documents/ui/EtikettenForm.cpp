/*
 * Runs the label print dialog: a combo box of label definition files, buttons for editing the
 * label and choosing material, and three buttons that close with different result codes.
 * EtikettendruckZeigen switches the working folder to the home folder, shows the dialog, and
 * writes the chosen definition back into the settings. It loads that definition and maps the
 * result to a print or preview call. EtikettendruckAnbinden hooks this into the main window
 * together with the question for used labels.
 */
#include "documents/ui/EtikettenForm.h"

#include "ui_EtikettenForm.h"

#include "Allgemeines/Lib.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/ui/MainUnit.h"
#include "documents/Dokumente.h"
#include "documents/EtikettFormat.h"
#include "documents/Etiketten.h"
#include "documents/ui/EtikettenEingabeForm.h"
#include "documents/ui/etikettendef.h"
#include "platform/GlobalState.h"
#include "platform/GuardedSlot.h"
#include "platform/Interaction.h"

#include <QApplication>
#include <QDir>

void TEtikettAuswahl::showPopup()
{
    // Refilled just before the list opens, so files added in the home folder since the last
    // opening show up.
    EtikettDropDown();
    QComboBox::showPopup();
}

void TEtikettAuswahl::EtikettDropDown()
{
    // Saved first, because clear() drops the current text; it is set again even when that file is
    // no longer in the list.
    const QString text = currentText();
    const QStringList dateien = EtikettDateien(Globals().HomeVerzeichnis);
    clear();
    addItems(dateien);
    setCurrentText(text);
}

TEtikettenForm::TEtikettenForm(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TEtikettenForm>())
{
    ui->setupUi(this);
    setFixedSize(sizeHint());
    connect(ui->BitBtn1, &QPushButton::clicked, this, platform::guardedSlot(this, &TEtikettenForm::BitBtn1Click));
    connect(ui->BitBtn5, &QPushButton::clicked, this, platform::guardedSlot(this, &TEtikettenForm::BitBtn5Click));
    // Three result codes: platform::mrOk and platform::mrYes lead to different print calls, and
    // platform::mrCancel prints nothing.
    connect(ui->BitBtn4, &QPushButton::clicked, this, platform::guardedSlot([this] { done(platform::mrOk); }));
    connect(ui->BitBtn3, &QPushButton::clicked, this, platform::guardedSlot([this] { done(platform::mrYes); }));
    connect(ui->BitBtn2, &QPushButton::clicked, this, platform::guardedSlot([this] { done(platform::mrCancel); }));
}

TEtikettenForm::~TEtikettenForm() = default;

TEtikettAuswahl* TEtikettenForm::Etikett() const
{
    return ui->Etikett;
}

void TEtikettenForm::BitBtn1Click()
{
    EtikettBearbeiten(ui->Etikett->currentText());
}

void TEtikettenForm::BitBtn5Click()
{
    MaterialAuswahl();
}

TEtikettenForm* EtikettenForm()
{
    static std::unique_ptr<TEtikettenForm> form;
    static const bool registered =
        platform::registerGlobalState(QStringLiteral("EtikettenForm"), [] { form.reset(); });
    Q_UNUSED(registered);
    if (!form)
        form = std::make_unique<TEtikettenForm>();
    return form.get();
}

void EtikettendruckZeigen()
{
    TEtikettenForm* form = EtikettenForm();
    const QString home = Globals().HomeVerzeichnis;
    // The label files are looked up relative to the working folder; without the home folder
    // nothing is shown.
    if (!QDir::setCurrent(home)) {
        platform::MessageDlg(QStringLiteral("Verzeichnis nicht gefunden: ") + home, platform::MsgType::Error,
                             {platform::mrOk});
        return;
    }
    MaterialAuswahlLeeren();
    QString& etikettDatei = Einstellungen().EtikettDatei;
    form->Etikett()->setCurrentText(etikettDatei);
    if (QWidget* fenster = QApplication::activeWindow(); fenster && fenster != form)
        form->move(fenster->geometry().center() - form->rect().center());
    const int ergebnis = form->exec();
    // Stored in the settings even after a cancel.
    etikettDatei = form->Etikett()->currentText();
    // A label file that cannot be read (shown by EtikettLaden) prints nothing.
    if (!etikettDatei.isEmpty() && !EtikettLaden(etikettDatei))
        return;
    // Kept alive until the end of the function, across the print call below.
    const TPDFPfadVorgabe pdfPfad(DokumentVorgabenAusEinstellungen().PDFPfad);
    if (ergebnis == platform::mrOk)
        EtikettenDrucken(0, QStringLiteral("D"), false);
    else if (ergebnis == platform::mrYes)
        EtikettenDrucken(0, QStringLiteral("A"), true);
}

void EtikettendruckAnbinden(TMainForm& Form)
{
    Form.Etikettendruck = [] { EtikettendruckZeigen(); };
    EtikettenEingabeAnbinden();
}

void EtikettenEingabeAnbinden()
{
    // Only the count is asked for here; the page range is not passed on.
    EtikettenHooks().EtikettenEingabe = [](QString& anzahl) { return EtikettenEingabe(anzahl); };
}
