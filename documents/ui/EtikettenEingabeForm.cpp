/*
 * Asks before a label print how many labels of the first sheet are already used, and optionally a
 * page range. The dialog is created without a parent on first use and then kept. EtikettenEingabe
 * resets its controls on each call, so earlier answers never carry over, and sets the count's
 * upper limit from the current label format.
 */
#include "documents/ui/EtikettenEingabeForm.h"

#include "ui_EtikettenEingabeForm.h"

#include "documents/EtikettFormat.h"
#include "documents/Etiketten.h"
#include "platform/GlobalState.h"

#include <QApplication>

TEtikettenEingabeForm::TEtikettenEingabeForm(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TEtikettenEingabeForm>())
{
    ui->setupUi(this);
    // Fixed at the layout's preferred size, so it cannot be resized.
    setFixedSize(sizeHint());
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TEtikettenEingabeForm::~TEtikettenEingabeForm() = default;

QRadioButton* TEtikettenEingabeForm::AlleSeiten() const { return ui->AlleSeiten; }
QRadioButton* TEtikettenEingabeForm::VonSeite() const { return ui->VonSeite; }
QLineEdit* TEtikettenEingabeForm::VON_seite() const { return ui->VON_seite; }
QLineEdit* TEtikettenEingabeForm::Bis_Seite() const { return ui->Bis_Seite; }
QSpinBox* TEtikettenEingabeForm::Anzahl() const { return ui->Anzahl; }

TEtikettenEingabeForm* EtikettenEingabeForm()
{
    static std::unique_ptr<TEtikettenEingabeForm> form;
    static const bool registered =
        platform::registerGlobalState(QStringLiteral("EtikettenEingabeForm"), [] { form.reset(); });
    Q_UNUSED(registered);
    if (!form)
        form = std::make_unique<TEtikettenEingabeForm>();
    return form.get();
}

bool EtikettenEingabe(QString& Anzahl, QString* VonSeite, QString* BisSeite)
{
    TEtikettenEingabeForm* form = EtikettenEingabeForm();
    form->AlleSeiten()->setChecked(true);
    form->VON_seite()->setText(QStringLiteral("1"));
    form->Bis_Seite()->clear();
    // At most one sheet of the live format minus one.
    form->Anzahl()->setRange(0, VerbrauchteEtikettenMax(Etikettenformat()));
    form->Anzahl()->setValue(0);
    // Centred on the active window, but not on itself when it is still the active one.
    if (QWidget* fenster = QApplication::activeWindow(); fenster && fenster != form)
        form->move(fenster->geometry().center() - form->rect().center());
    if (form->exec() != QDialog::Accepted)
        return false;
    // The count goes out as a decimal string, e.g. "3".
    Anzahl = QString::number(form->Anzahl()->value());
    if (VonSeite)
        *VonSeite = form->VON_seite()->text();
    if (BisSeite)
        *BisSeite = form->Bis_Seite()->text();
    return true;
}
