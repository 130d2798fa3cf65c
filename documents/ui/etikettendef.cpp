#include "documents/ui/etikettendef.h"

#include "Allgemeines/LaufzeitDialoge.h"
#include "Allgemeines/Lib.h"
#include "documents/EtikettFormat.h"
#include "platform/GlobalState.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QString kAusgabeInDatei = QStringLiteral("Ausgabe in Datei");

QLineEdit* neuesFeld(QWidget* parent, int maxLaenge = 0)
{
    auto* e = new QLineEdit(parent);
    if (maxLaenge > 0)
        e->setMaxLength(maxLaenge);
    return e;
}

QGroupBox* radioGruppe(QWidget* parent, const QString& titel, const QStringList& texte, QRadioButton** knoepfe)
{
    auto* box = new QGroupBox(titel, parent);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < texte.size(); ++i) {
        knoepfe[i] = new QRadioButton(texte[i], box);
        layout->addWidget(knoepfe[i]);
    }
    return box;
}

int gewaehlt(QRadioButton* const* knoepfe, int anzahl)
{
    for (int i = 0; i < anzahl; ++i)
        if (knoepfe[i]->isChecked())
            return i;
    return -1;
}

void waehle(QRadioButton* const* knoepfe, int anzahl, int index)
{
    // Exclusive groups cannot show "none" otherwise.
    for (int i = 0; i < anzahl; ++i) {
        knoepfe[i]->setAutoExclusive(false);
        knoepfe[i]->setChecked(i == index);
        knoepfe[i]->setAutoExclusive(true);
    }
}

} // namespace

Tfo_etikettendef::Tfo_etikettendef(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Etikettenformat festlegen"));
    EtikettName = neuesFeld(this);
    EtikettName->setReadOnly(true);
    ET_horizontal = neuesFeld(this);
    ET_horizontal->setInputMask(QStringLiteral("99"));
    ET_vertikal = neuesFeld(this);
    ET_vertikal->setInputMask(QStringLiteral("99"));
    ET_Breite = neuesFeld(this, 5);
    ET_Hoehe = neuesFeld(this, 5);
    ET_linkerRand = neuesFeld(this);
    ET_obererRand = neuesFeld(this, 5);
    Papiergroesse = neuesFeld(this);
    Papiergroesse->setToolTip(QStringLiteral("Papiergr\u00F6\u00DFe L x B in mm"));

    auto* anzahlBox = radioGruppe(this, QStringLiteral("Etiketten-Anzahl"),
                                  {QStringLiteral("Ein Etikett pro Teil"), QStringLiteral("Ein Etikett pro Auftragszeile"),
                                   QStringLiteral("Ein Etikett pro Zuschnitt")},
                                  ET_anzahl);
    auto* sortierBox = radioGruppe(this, QString(),
                                   {QStringLiteral("Sortierung nach lfd Nr"), QStringLiteral("Sortierung nach Schnittplan"),
                                    QStringLiteral(" ")},
                                   Etiketten_sortierung);
    Restetiketten = new QCheckBox(QStringLiteral("Mit Reste-Etiketten drucken"), this);
    NurRestetiketten = new QCheckBox(QStringLiteral("Nur Reste-Etiketten drucken"), this);
    auto* restBox = new QGroupBox(this);
    auto* restLayout = new QVBoxLayout(restBox);
    Sortierung_RestID = new QRadioButton(QStringLiteral("Sortierung nach Rest-ID"), restBox);
    Sortierung_Schnittplan = new QRadioButton(QStringLiteral("Sortierung nach Schnittplan"), restBox);
    restLayout->addWidget(Sortierung_RestID);
    restLayout->addWidget(Sortierung_Schnittplan);
    MitFestpreisTeilen = new QCheckBox(QStringLiteral("Mit Festpreis-Teilen"), this);
    Etikettendrucker = new QComboBox(this);
    Etikettendrucker->setEditable(true);
    EtikettenDruckrichtung = new QComboBox(this);
    EtikettenDruckrichtung->addItems({QStringLiteral("Zeilenweise"), QStringLiteral("Spaltenweise")});
    EtikettenDruckrichtung->setToolTip(QStringLiteral("Druckfolge der Etiketten"));
    // The label text lives in a panel without width, as in the old form.
    Etiketten_text = new QTextEdit(this);
    Etiketten_text->setVisible(false);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    SpeichernUnterButton = new QPushButton(QStringLiteral("Speichern unter"), this);
    TextBearbeitenButton = new QPushButton(QStringLiteral("Text Bearbeiten"), this);
    TestdruckButton = new QPushButton(QStringLiteral("Testdruck"), this);

    auto* felder = new QFormLayout;
    felder->addRow(QStringLiteral("Etikett"), EtikettName);
    felder->addRow(QStringLiteral("Etiketten horizontal"), ET_horizontal);
    felder->addRow(QStringLiteral("Etiketten vertikal"), ET_vertikal);
    felder->addRow(QStringLiteral("Breite [mm]"), ET_Breite);
    felder->addRow(QStringLiteral("H\u00F6he [mm]"), ET_Hoehe);
    felder->addRow(QStringLiteral("Linker Rand [mm]"), ET_linkerRand);
    felder->addRow(QStringLiteral("Oberer Rand [mm]"), ET_obererRand);
    felder->addRow(QStringLiteral("Papiergr\u00F6\u00DFe"), Papiergroesse);
    felder->addRow(QStringLiteral("Etikettendrucker"), Etikettendrucker);
    felder->addRow(QStringLiteral("Druckfolge"), EtikettenDruckrichtung);

    auto* optionen = new QVBoxLayout;
    optionen->addWidget(anzahlBox);
    optionen->addWidget(sortierBox);
    optionen->addWidget(Restetiketten);
    optionen->addWidget(NurRestetiketten);
    optionen->addWidget(restBox);
    optionen->addWidget(MitFestpreisTeilen);

    auto* knoepfe = new QHBoxLayout;
    knoepfe->addWidget(OKButton);
    knoepfe->addWidget(SpeichernUnterButton);
    knoepfe->addWidget(TextBearbeitenButton);
    knoepfe->addWidget(TestdruckButton);

    auto* oben = new QHBoxLayout;
    oben->addLayout(felder);
    oben->addLayout(optionen);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(oben);
    layout->addLayout(knoepfe);

    Druckerliste = [] { return QPrinterInfo::availablePrinterNames(); };

    for (QLineEdit* e : {ET_horizontal, ET_vertikal, ET_Breite, ET_Hoehe, ET_linkerRand, ET_obererRand, Papiergroesse})
        connect(e, &QLineEdit::textChanged, this, [this] { uebernehmen(); });
    for (QLineEdit* e : {ET_Breite, ET_Hoehe})
        connect(e, &QLineEdit::editingFinished, this, [this] { groesseGeaendert(); });
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(Sortierung_RestID), static_cast<QAbstractButton*>(Sortierung_Schnittplan),
                               static_cast<QAbstractButton*>(MitFestpreisTeilen)})
        connect(b, &QAbstractButton::toggled, this, [this] { uebernehmen(); });
    connect(Etikettendrucker, &QComboBox::currentTextChanged, this, [this] { uebernehmen(); });
    connect(Etikettendrucker->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (Etikettendrucker->findText(kAusgabeInDatei) < 0)
            Etikettendrucker->addItem(kAusgabeInDatei);
    });
    connect(EtikettenDruckrichtung, &QComboBox::currentIndexChanged, this, [this] { uebernehmen(); });

    // Choices that set other choices go through the format's rules.
    const auto regel = [this](const std::function<void(TEtikettFormat&)>& Regel) {
        if (m_anzeigen)
            return;
        uebernehmen();
        Regel(Etikettenformat());
        FormatAnzeigen();
    };
    for (int i = 0; i < 3; ++i) {
        connect(ET_anzahl[i], &QRadioButton::clicked, this,
                [regel, i] { regel([i](TEtikettFormat& f) { EtikettAnzahlGewaehlt(f, i); }); });
        connect(Etiketten_sortierung[i], &QRadioButton::clicked, this,
                [regel, i] { regel([i](TEtikettFormat& f) { EtikettSortierungGewaehlt(f, i); }); });
    }
    connect(Restetiketten, &QCheckBox::clicked, this,
            [regel](bool an) { regel([an](TEtikettFormat& f) { EtikettRestetikettenGewaehlt(f, an); }); });
    connect(NurRestetiketten, &QCheckBox::clicked, this,
            [regel](bool an) { regel([an](TEtikettFormat& f) { EtikettNurRestetikettenGewaehlt(f, an); }); });

    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(SpeichernUnterButton, &QPushButton::clicked, this, [this] {
        QString name = Etikettenformat().EtikettName;
        EtikettSpeichern(name, true);
        FormatAnzeigen();
    });
    connect(TextBearbeitenButton, &QPushButton::clicked, this, [this] {
        if (!TextBearbeiten)
            return;
        TEtikettFormat& f = Etikettenformat();
        TextBearbeiten(f.Etiketten_text, StrToFloatTolerant(f.ET_Breite, 0.0), StrToFloatTolerant(f.ET_Hoehe, 0.0));
    });
    connect(TestdruckButton, &QPushButton::clicked, this, [this] {
        if (Testdruck)
            Testdruck();
    });

    FormatAnzeigen();
}

void Tfo_etikettendef::FormatAnzeigen()
{
    const TEtikettFormat f = Etikettenformat();
    m_anzeigen = true;
    EtikettName->setText(f.EtikettName);
    ET_horizontal->setText(f.ET_horizontal);
    ET_vertikal->setText(f.ET_vertikal);
    ET_Breite->setText(f.ET_Breite);
    ET_Hoehe->setText(f.ET_Hoehe);
    ET_linkerRand->setText(f.ET_linkerRand);
    ET_obererRand->setText(f.ET_obererRand);
    Papiergroesse->setText(f.Papiergroesse);
    waehle(ET_anzahl, 3, f.ET_anzahl);
    waehle(Etiketten_sortierung, 3, f.Etiketten_sortierung);
    Restetiketten->setChecked(f.Restetiketten);
    NurRestetiketten->setChecked(f.NurRestetiketten);
    Sortierung_RestID->setChecked(f.Sortierung_RestID);
    Sortierung_Schnittplan->setChecked(f.Sortierung_Schnittplan());
    MitFestpreisTeilen->setChecked(f.MitFestpreisTeilen);
    Etikettendrucker->setCurrentText(f.Etikettendrucker);
    EtikettenDruckrichtung->setCurrentIndex(f.EtikettenDruckrichtung >= 0 && f.EtikettenDruckrichtung < 2
                                                ? f.EtikettenDruckrichtung
                                                : -1);
    m_anzeigen = false;
}

void Tfo_etikettendef::uebernehmen()
{
    if (m_anzeigen)
        return;
    TEtikettFormat& f = Etikettenformat();
    f.ET_horizontal = ET_horizontal->text();
    f.ET_vertikal = ET_vertikal->text();
    f.ET_Breite = ET_Breite->text();
    f.ET_Hoehe = ET_Hoehe->text();
    f.ET_linkerRand = ET_linkerRand->text();
    f.ET_obererRand = ET_obererRand->text();
    f.Papiergroesse = Papiergroesse->text();
    f.ET_anzahl = gewaehlt(ET_anzahl, 3);
    f.Etiketten_sortierung = gewaehlt(Etiketten_sortierung, 3);
    f.Restetiketten = Restetiketten->isChecked();
    f.NurRestetiketten = NurRestetiketten->isChecked();
    f.Sortierung_RestID = Sortierung_RestID->isChecked();
    f.MitFestpreisTeilen = MitFestpreisTeilen->isChecked();
    f.Etikettendrucker = Etikettendrucker->currentText();
    f.EtikettenDruckrichtung = EtikettenDruckrichtung->currentIndex();
}

void Tfo_etikettendef::groesseGeaendert()
{
    const int hoehe = EtikettVorschauHoehe(ET_Hoehe->text());
    Etiketten_text->resize(1500, hoehe >= 0 ? hoehe : Etiketten_text->height());
}

void Tfo_etikettendef::showEvent(QShowEvent* event)
{
    m_anzeigen = true;
    Etikettendrucker->clear();
    if (Druckerliste)
        Etikettendrucker->addItems(Druckerliste());
    m_anzeigen = false;
    const QString name = Etikettenformat().EtikettName;
    if (!name.isEmpty())
        EtikettLaden(name);
    FormatAnzeigen();
    QDialog::showEvent(event);
}

void Tfo_etikettendef::done(int r)
{
    const QStringList knoepfe{QStringLiteral("Speichern"), QStringLiteral("Nicht Speichern")};
    if (MessageDlgCaptions(QStringLiteral("Soll das Etikett gespeichert werden?"), platform::MsgType::Confirmation,
                           knoepfe)
        == 1) {
        QString name = Etikettenformat().EtikettName;
        EtikettSpeichern(name, false);
    }
    QDialog::done(r);
}

Tfo_etikettendef* fo_etikettendef()
{
    static std::unique_ptr<Tfo_etikettendef> dialog;
    static const bool registered = platform::registerGlobalState(QStringLiteral("fo_etikettendef"), [] { dialog.reset(); });
    Q_UNUSED(registered);
    if (!dialog)
        dialog = std::make_unique<Tfo_etikettendef>();
    return dialog.get();
}

void EtikettBearbeiten(const QString& FileName)
{
    Tfo_etikettendef* dialog = fo_etikettendef();
    EtikettLaden(FileName);
    dialog->exec();
}
