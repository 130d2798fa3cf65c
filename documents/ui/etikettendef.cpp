/*
 * Implements the label format dialog and the swap of the paper size's two figures. The dialog
 * keeps no copy of the format: uebernehmen writes every control into Etikettenformat() on each
 * change, FormatAnzeigen writes the format back into the controls, and m_anzeigen stops
 * uebernehmen while the controls are being set, so that their change signals do not store
 * half-shown values. Choices governed by the format's rules first take over the controls, then
 * apply the rule, then show the whole format again. showEvent fills the printer list, reloads the
 * named format and records its file content, which done compares against before asking about
 * saving.
 */
#include "documents/ui/etikettendef.h"

#include "ui_etikettendef.h"

#include "Allgemeines/LaufzeitDialoge.h"
#include "Allgemeines/Lib.h"
#include "documents/Dokumente.h"
#include "documents/EtikettFormat.h"
#include "documents/Etiketten.h"
#include "documents/ui/EtikettBearbeitenUnit.h"
#include "documents/ui/RTF_Editor.h"
#include "platform/GlobalState.h"
#include "platform/GuardedSlot.h"
#include "report/RpReport.h"
#include "report/rtf/Rtf.h"
#include "report/rtf/RtfQt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextEdit>

#include <algorithm>

namespace {

const QString kAusgabeInDatei = QStringLiteral("Ausgabe in Datei");
// Stands for an empty printer name: the system's default printer.
const QString kStandarddrucker = QStringLiteral("(Standarddrucker)");

// Gives the index of the first checked button, or -1 when none is, which is then stored as the
// choice.
int gewaehlt(QRadioButton* const* knoepfe, int anzahl)
{
    for (int i = 0; i < anzahl; ++i)
        if (knoepfe[i]->isChecked())
            return i;
    return -1;
}

// An index of -1, or any outside the group, leaves every button unchecked.
void waehle(QRadioButton* const* knoepfe, int anzahl, int index)
{
    // Exclusive groups cannot show "none" otherwise.
    for (int i = 0; i < anzahl; ++i) {
        // With auto-exclusion off, unchecking the checked button takes effect instead of being
        // refused.
        knoepfe[i]->setAutoExclusive(false);
        knoepfe[i]->setChecked(i == index);
        knoepfe[i]->setAutoExclusive(true);
    }
}

// An editable box whose entries all show whole in its edit: the box's own
// size hint leaves the edit a few pixels short of its widest entry.
void breiteFuerEintraege(QComboBox& box)
{
    // Width in pixels of the widest entry in the box's own font.
    int text = 0;
    for (int i = 0; i < box.count(); ++i)
        text = std::max(text, box.fontMetrics().horizontalAdvance(box.itemText(i)));
    // The style is asked for the edit field of a box 1000 pixels wide; 1000 minus that field is
    // the box's own frame and arrow. For a field of 970 and a widest entry of 120, the minimum
    // width is 120 + 5 + 30 = 155.
    constexpr int Probe = 1000;
    QStyleOptionComboBox opt;
    opt.initFrom(&box);
    opt.editable = true;
    opt.rect = QRect(0, 0, Probe, box.height());
    const int feld = box.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &box).width();
    // The edit keeps two pixels on either side and one for the cursor.
    box.setMinimumWidth(text + 5 + Probe - feld);
}

} // namespace

QString PapiergroesseSeitenTauschen(const QString& Text)
{
    const QString gross = Text.toUpper();
    const qsizetype x = gross.indexOf(u'X');
    // No "x" at all, or more than one, leaves the text as it is.
    if (x < 0 || gross.indexOf(u'X', x + 1) >= 0)
        return Text;
    const QString links = Text.left(x);
    const QString rechts = Text.mid(x + 1);
    const QString a = links.trimmed();
    const QString b = rechts.trimmed();
    // A side that is only blanks also leaves the text unchanged.
    if (a.isEmpty() || b.isEmpty())
        return Text;
    // The blanks around each figure stay where they were, so that a second
    // exchange gives back the text as it was.
    const qsizetype aVorn = links.indexOf(a);
    const qsizetype bVorn = rechts.indexOf(b);
    // For "297 x 210": links is "297 ", rechts " 210", aVorn 0, bVorn 1, giving "210 x 297"; the
    // "x" is taken from Text, so its case is kept.
    return links.left(aVorn) + b + links.mid(aVorn + a.size()) + Text.at(x) + rechts.left(bVorn) + a
         + rechts.mid(bVorn + b.size());
}

Tfo_etikettendef::Tfo_etikettendef(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tfo_etikettendef>())
{
    ui->setupUi(this);
    // The public pointers give callers direct access to the controls made by setupUi.
    EtikettName = ui->EtikettName;
    ET_horizontal = ui->ET_horizontal;
    ET_vertikal = ui->ET_vertikal;
    ET_Breite = ui->ET_Breite;
    ET_Hoehe = ui->ET_Hoehe;
    ET_linkerRand = ui->ET_linkerRand;
    ET_obererRand = ui->ET_obererRand;
    Papiergroesse = ui->Papiergroesse;
    ET_anzahl[0] = ui->ET_anzahl0;
    ET_anzahl[1] = ui->ET_anzahl1;
    ET_anzahl[2] = ui->ET_anzahl2;
    Etiketten_sortierung[0] = ui->Etiketten_sortierung0;
    Etiketten_sortierung[1] = ui->Etiketten_sortierung1;
    Etiketten_sortierung[2] = ui->Etiketten_sortierung2;
    // The third sorting is an item of one blank: a format that holds it
    // keeps it, but nobody can read it as a choice.
    Etiketten_sortierung[2]->hide();
    Restetiketten = ui->Restetiketten;
    NurRestetiketten = ui->NurRestetiketten;
    Sortierung_RestID = ui->Sortierung_RestID;
    Sortierung_Schnittplan = ui->Sortierung_Schnittplan;
    MitFestpreisTeilen = ui->MitFestpreisTeilen;
    Etikettendrucker = ui->Etikettendrucker;
    EtikettenDruckrichtung = ui->EtikettenDruckrichtung;
    Etiketten_text = ui->Etiketten_text;
    OKButton = ui->OKButton;
    SpeichernUnterButton = ui->SpeichernUnterButton;
    TextBearbeitenButton = ui->TextBearbeitenButton;
    TestdruckButton = ui->TestdruckButton;

    // The list the print itself checks names against.
    Druckerliste = [] {
        QStringList namen;
        for (const TRpDrucker& d : SystemDrucker())
            namen << d.Name;
        return namen;
    };

    // Each keystroke in any of these fields writes the whole set of controls into the live format.
    for (QLineEdit* e : {ET_horizontal, ET_vertikal, ET_Breite, ET_Hoehe, ET_linkerRand, ET_obererRand, Papiergroesse})
        connect(e, &QLineEdit::textChanged, this, platform::guardedSlot([this] { uebernehmen(); }));
    for (QLineEdit* e : {ET_Breite, ET_Hoehe})
        connect(e, &QLineEdit::editingFinished, this, platform::guardedSlot([this] { groesseGeaendert(); }));
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(Sortierung_RestID), static_cast<QAbstractButton*>(Sortierung_Schnittplan),
                               static_cast<QAbstractButton*>(MitFestpreisTeilen)})
        connect(b, &QAbstractButton::toggled, this, platform::guardedSlot([this] { uebernehmen(); }));
    connect(Etikettendrucker, &QComboBox::currentTextChanged, this, platform::guardedSlot([this] { uebernehmen(); }));
    // When a typed printer name is finished, the box gains the kAusgabeInDatei entry if it does
    // not hold it yet.
    connect(Etikettendrucker->lineEdit(), &QLineEdit::editingFinished, this, platform::guardedSlot([this] {
        if (Etikettendrucker->findText(kAusgabeInDatei) < 0)
            Etikettendrucker->addItem(kAusgabeInDatei);
    }));
    connect(EtikettenDruckrichtung, &QComboBox::currentIndexChanged, this,
            platform::guardedSlot([this] { uebernehmen(); }));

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
                platform::guardedSlot([regel, i] { regel([i](TEtikettFormat& f) { EtikettAnzahlGewaehlt(f, i); }); }));
        connect(Etiketten_sortierung[i], &QRadioButton::clicked, this,
                platform::guardedSlot(
                    [regel, i] { regel([i](TEtikettFormat& f) { EtikettSortierungGewaehlt(f, i); }); }));
    }
    connect(Restetiketten, &QCheckBox::clicked, this,
            platform::guardedSlot(
                [regel](bool an) { regel([an](TEtikettFormat& f) { EtikettRestetikettenGewaehlt(f, an); }); }));
    connect(NurRestetiketten, &QCheckBox::clicked, this,
            platform::guardedSlot(
                [regel](bool an) { regel([an](TEtikettFormat& f) { EtikettNurRestetikettenGewaehlt(f, an); }); }));

    connect(OKButton, &QPushButton::clicked, this, platform::guardedSlot(this, &QDialog::accept));
    connect(SpeichernUnterButton, &QPushButton::clicked, this, platform::guardedSlot([this] {
        // EtikettSpeichern takes the name by reference; the saved content is recorded only when
        // saving succeeds, and the format is shown again in either case.
        QString name = Etikettenformat().EtikettName;
        if (EtikettSpeichern(name, true))
            gespeichertMerken();
        FormatAnzeigen();
    }));
    connect(TextBearbeitenButton, &QPushButton::clicked, this, platform::guardedSlot([this] {
        if (!TextBearbeiten)
            return;
        TEtikettFormat& f = Etikettenformat();
        // Width and height are read tolerantly, with 0.0 when a text is not a number.
        if (TextBearbeiten(f.Etiketten_text, StrToFloatTolerant(f.ET_Breite, 0.0), StrToFloatTolerant(f.ET_Hoehe, 0.0)))
            TextAnzeigen();
    }));
    connect(ui->FeldEinfuegenButton, &QPushButton::clicked, this, platform::guardedSlot([this] { FeldEinfuegen(); }));
    connect(ui->EtikettAendernButton, &QPushButton::clicked, this, platform::guardedSlot([this] { EtikettAendern(); }));
    connect(TestdruckButton, &QPushButton::clicked, this, platform::guardedSlot([this] {
        if (Testdruck)
            Testdruck();
    }));
    Testdruck = [] {
        // The PDF path object from the document settings lives until the print call returns.
        const TPDFPfadVorgabe pdfPfad(DokumentVorgabenAusEinstellungen().PDFPfad);
        EtikettenDrucken(0, QStringLiteral("A"), true);
    };
    TextBearbeiten = BearbeiteEtikettText;

    // The controls show the live format from the start.
    FormatAnzeigen();
}

Tfo_etikettendef::~Tfo_etikettendef() = default;

QComboBox* Tfo_etikettendef::Feld_einf() const
{
    return ui->Feld_einf;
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
    // The stored "L x B" is shown with its figures exchanged.
    Papiergroesse->setText(PapiergroesseSeitenTauschen(f.Papiergroesse));
    waehle(ET_anzahl, 3, f.ET_anzahl);
    waehle(Etiketten_sortierung, 3, f.Etiketten_sortierung);
    Restetiketten->setChecked(f.Restetiketten);
    NurRestetiketten->setChecked(f.NurRestetiketten);
    Sortierung_RestID->setChecked(f.Sortierung_RestID);
    Sortierung_Schnittplan->setChecked(f.Sortierung_Schnittplan());
    MitFestpreisTeilen->setChecked(f.MitFestpreisTeilen);
    // An empty printer name is shown as kStandarddrucker.
    Etikettendrucker->setCurrentText(f.Etikettendrucker.isEmpty() ? kStandarddrucker : f.Etikettendrucker);
    // A direction outside 0..1 becomes -1, which leaves the box with no selection.
    EtikettenDruckrichtung->setCurrentIndex(f.EtikettenDruckrichtung >= 0 && f.EtikettenDruckrichtung < 2
                                                ? f.EtikettenDruckrichtung
                                                : -1);
    TextAnzeigen();
    m_anzeigen = false;
}

void Tfo_etikettendef::TextAnzeigen()
{
    // The RTF of the format is parsed and converted into the document of the text control.
    RtfInQt(*Etiketten_text->document(), RtfLesen(Etikettenformat().Etiketten_text).Dokument);
}

void Tfo_etikettendef::FeldEinfuegen()
{
    QString feld = ui->Feld_einf->currentText();
    // Keeps the entry up to and including its first ">", so "<A> b" inserts "<A>"; an entry
    // without ">" is inserted whole.
    const qsizetype ende = feld.indexOf(u'>');
    if (ende >= 0)
        feld = feld.left(ende + 1);
    Etiketten_text->textCursor().insertText(feld);
    // The control's document, with the field now in it, is written back as RTF into the format.
    Etikettenformat().Etiketten_text = RtfSchreiben(RtfAusQt(*Etiketten_text->document()));
}

void Tfo_etikettendef::EtikettAendern()
{
    // The editor is never shown; it only takes the text to the outside word processor and back.
    TRTFEditor editor;
    if (RtfEditorBefehl)
        editor.RtfEditorBefehl = RtfEditorBefehl;
    QByteArray& text = Etikettenformat().Etiketten_text;
    editor.SetRtfText(text);
    editor.InTextverarbeitungBearbeiten();
    const QByteArray neu = editor.RtfText();
    // The old text is read and written once more before comparing, so that RTF which only differs
    // in how it was written does not count as a change.
    if (neu != RtfSchreiben(RtfLesen(text).Dokument)) {
        text = neu;
        TextAnzeigen();
    }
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
    // The same swap undoes the one made for display, giving back the stored "L x B".
    f.Papiergroesse = PapiergroesseSeitenTauschen(Papiergroesse->text());
    f.ET_anzahl = gewaehlt(ET_anzahl, 3);
    f.Etiketten_sortierung = gewaehlt(Etiketten_sortierung, 3);
    f.Restetiketten = Restetiketten->isChecked();
    f.NurRestetiketten = NurRestetiketten->isChecked();
    f.Sortierung_RestID = Sortierung_RestID->isChecked();
    f.MitFestpreisTeilen = MitFestpreisTeilen->isChecked();
    const QString drucker = Etikettendrucker->currentText().trimmed();
    // Choosing kStandarddrucker stores an empty name.
    f.Etikettendrucker = drucker == kStandarddrucker ? QString() : drucker;
    // -1 when no direction is selected.
    f.EtikettenDruckrichtung = EtikettenDruckrichtung->currentIndex();
}

void Tfo_etikettendef::groesseGeaendert()
{
    // A negative height keeps the control's current height; the width is always set to 1500.
    const int hoehe = EtikettVorschauHoehe(ET_Hoehe->text());
    Etiketten_text->resize(1500, hoehe >= 0 ? hoehe : Etiketten_text->height());
}

void Tfo_etikettendef::showEvent(QShowEvent* event)
{
    // m_anzeigen keeps clearing and refilling the box from writing an empty or default printer
    // into the format.
    m_anzeigen = true;
    Etikettendrucker->clear();
    Etikettendrucker->addItem(kStandarddrucker);
    if (Druckerliste)
        Etikettendrucker->addItems(Druckerliste());
    // Measured after the entries are added, so the widest printer name fits.
    breiteFuerEintraege(*Etikettendrucker);
    ui->Feld_einf->clear();
    m_anzeigen = false;
    const QString name = Etikettenformat().EtikettName;
    // An empty name skips loading, and the live format is shown as it is.
    if (!name.isEmpty())
        EtikettLaden(name);
    FormatAnzeigen();
    // From here on, Geaendert compares against the format as it was just shown.
    gespeichertMerken();
    QDialog::showEvent(event);
}

void Tfo_etikettendef::gespeichertMerken()
{
    m_gespeichert = EtikettDateiInhalt(Etikettenformat());
}

bool Tfo_etikettendef::Geaendert() const
{
    // Compares the whole file content, so any field that changes what would be written counts.
    return EtikettDateiInhalt(Etikettenformat()) != m_gespeichert;
}

void Tfo_etikettendef::done(int r)
{
    const QStringList knoepfe{QStringLiteral("Speichern"), QStringLiteral("Nicht Speichern")};
    // Asked only about a change since the format was shown or saved.
    if (Geaendert()
        && MessageDlgCaptions(QStringLiteral("Soll das Etikett gespeichert werden?"), platform::MsgType::Confirmation,
                           knoepfe)
        == 1) {
        // Not saved (no name, or the write failed): the dialog stays open
        // so that nothing typed is lost.
        QString name = Etikettenformat().EtikettName;
        if (!EtikettSpeichern(name, false))
            return;
    }
    QDialog::done(r);
}

Tfo_etikettendef* fo_etikettendef()
{
    // Created on first use; the registered callback frees it, and the static flag makes the
    // registration happen once.
    static std::unique_ptr<Tfo_etikettendef> dialog;
    static const bool registered = platform::registerGlobalState(QStringLiteral("fo_etikettendef"), [] { dialog.reset(); });
    Q_UNUSED(registered);
    if (!dialog)
        dialog = std::make_unique<Tfo_etikettendef>();
    return dialog.get();
}

void EtikettBearbeiten(const QString& FileName)
{
    // The dialog exists before the load, so it is created even when no file name is given.
    Tfo_etikettendef* dialog = fo_etikettendef();
    // Without a definition yet the editor starts from the current format.
    if (!FileName.isEmpty())
        EtikettLaden(FileName);
    dialog->exec();
}
