/*
 * Builds in code the modal dialog that edits an order's optimisation options. The UebermassGrid
 * sits on the left, and a column of labelled number fields, option boxes and the quantity-mode
 * group sits on the right, with the Optimieren and Abbrechen buttons below. Vorbereiten fills a
 * shared material list read by the grid's material drop-down, and anzeigen copies the order's
 * TOptEinstellungen into the controls; Uebernehmen copies them back. Handlers that change options
 * through a helper call Uebernehmen first and anzeigen after. OptFormAusfuehren takes the controls
 * after exec whichever button closed the dialog, and OptForm() keeps one lazily built instance.
 */
#include "app/ui/OptimierungsEinstellungen.h"

#include "Allgemeines/ZDataset.h"
#include "Allgemeines/ui/ImageCheckboxUnit.h"
#include "Allgemeines/ui/MyGrid.h"
#include "Allgemeines/ui/TREdit.h"
#include "app/AuftragDokument.h"
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "platform/GlobalState.h"
#include "platform/Interaction.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Creates a named number edit under parent with plain number format, unit text, format size and
// zero compression; the size is "0.2" for the two lengths in metres and "0.1" for the surcharge.
TRealEdit* realEdit(QWidget* parent, const char* name, const QString& unit, const QString& size)
{
    auto* r = new TRealEdit(parent);
    r->setObjectName(QLatin1String(name));
    r->SetFormatReal(TRealFormat::fNumber);
    r->SetFormatSize(size);
    r->SetunitDesc(unit);
    r->SetZeroCompression(true);
    return r;
}

// Builds an option box through NeueOptionsBox under an object name. Two of the four boxes,
// Nachbestellen and ZuschnittskostenTyp, pass a third text for the grayed state.
TImageCheckBox* imageCheckBox(QWidget* parent, const char* name, const QString& caption, const QString& ja,
                              const QString& nein, const QString& grau = QString())
{
    auto* c = NeueOptionsBox(parent, QLatin1String(name), caption, ja, nein, grau);
    // The control has no size hint of its own.
    c->setMinimumSize(300, 24);
    return c;
}

// Maps a stored option value to a box state: 1 is checked, 2 is grayed, and every other value,
// such as 0 or 7, is unchecked.
TCheckBoxState zustand(int state)
{
    return state == 1 ? TCheckBoxState::cbChecked : state == 2 ? TCheckBoxState::cbGrayed : TCheckBoxState::cbUnchecked;
}

// The reverse direction: the stored value is the integer of the box's state enum.
int zustand(const TImageCheckBox* c)
{
    return int(c->State());
}

// The material column: a drop-down list of the order's materials.
class TMaterialListeDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the static auftragsMaterialien() list, not a copy, so the list
    // Vorbereiten assigns is what later editors offer.
    TMaterialListeDelegate(const QStringList& materialien, QObject* parent)
        : QStyledItemDelegate(parent), m_materialien(materialien)
    {
    }
    // Each edit gets a new combo box filled from the list as it stands at that moment.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->addItems(m_materialien);
        return box;
    }
    // The first search ignores case, so a cell "stahl" selects a listed "Stahl", and that spelling
    // is then written back. A non-empty text not in the list is appended so the value survives,
    // and the exact second search finds it.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        const int i = box->findText(text, Qt::MatchFixedString);
        if (i < 0 && !text.isEmpty())
            box->addItem(text);
        box->setCurrentIndex(i < 0 ? box->findText(text) : i);
    }
    // Stores the box's current text, which is the list's spelling whenever the match was
    // case-insensitive.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

private:
    const QStringList& m_materialien;
};

// The read-only LG column: centred on a tinted background.
class TLGDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Base setup first so text comes from the model, then only alignment and background are
    // overridden.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignCenter;
        option->backgroundBrush = QColor(0xE8, 0xEE, 0xF6);
    }
};

// One list per process, shared by the delegate and Vorbereiten. The static flag makes the
// registration run only once, and its callback empties the list on a global-state reset.
QStringList& auftragsMaterialien()
{
    static QStringList liste;
    static const bool registered = platform::registerGlobalState(QStringLiteral("AuftragsMaterialien"), [] { liste.clear(); });
    Q_UNUSED(registered);
    return liste;
}

} // namespace

// Creates every child widget with an object name, wires the grid, its popup menu and the buttons,
// and only then arranges them in layouts, so each widget exists before it is connected or placed.
TOptForm::TOptForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("OptForm"));
    setWindowTitle(QStringLiteral("Optimierungseinstellungen"));
    setModal(true);

    UebermassGrid = new TMyGrid(this);
    UebermassGrid->setObjectName(QStringLiteral("UebermassGrid"));
    UebermassGrid->SetOptions(UebermassGrid->Options() & ~opPopupMenu);
    UebermassGridEinrichten(UebermassGrid->Model());
    // Grid columns are numbered from 1, while Qt's delegate columns count from 0; hence the -1.
    UebermassGrid->setItemDelegateForColumn(ueMaterial - 1, new TMaterialListeDelegate(auftragsMaterialien(), UebermassGrid));
    UebermassGrid->setItemDelegateForColumn(ueLG - 1, new TLGDelegate(UebermassGrid));
    UebermassGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    UebermassGrid->setMinimumWidth(300);

    MaterialPopupMenu = new QMenu(this);
    MaterialPopupMenu->setObjectName(QStringLiteral("MaterialPopupMenu"));
    MaterialNeuItem = MaterialPopupMenu->addAction(QStringLiteral("Material neu anlegen"));
    MaterialStammdatenItem = MaterialPopupMenu->addAction(QStringLiteral("Material-Stammdaten"));
    MaterialFestpreisItem = MaterialPopupMenu->addAction(QStringLiteral("Material als Festpreis"));
    connect(MaterialNeuItem, &QAction::triggered, this, [this] { MaterialNeuAnlegenClick(); });
    connect(MaterialStammdatenItem, &QAction::triggered, this, [this] { MaterialStammdatenClick(); });
    connect(MaterialFestpreisItem, &QAction::triggered, this, [this] { MaterialAlsFestpreisClick(); });
    // Opens only when the current row has a material. PopupVorbereiten chooses the items first,
    // and pos, given in viewport coordinates, is mapped to the screen through the viewport.
    connect(UebermassGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (aktuellesMaterial().isEmpty())
            return;
        PopupVorbereiten();
        MaterialPopupMenu->popup(UebermassGrid->viewport()->mapToGlobal(pos));
    });
    connect(UebermassGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        // The 0-based header section plus 1 is the grid column, which DataColOf turns into the
        // data column UeberschriftKlick expects.
        UeberschriftKlick(UebermassGrid->Model().DataColOf(logical + 1));
    });

    MaxMaterialLaenge = realEdit(this, "MaxMaterialLaenge", QStringLiteral("m"), QStringLiteral("0.2"));
    LaengstesTeil = realEdit(this, "LaengstesTeil", QStringLiteral("m"), QStringLiteral("0.2"));
    // Read-only: its value comes only from Vorbereiten, which takes it from OptFormVorbereiten on
    // the order's grid.
    LaengstesTeil->setReadOnly(true);
    LaengstesTeil->SetHint(QStringLiteral("Längstes Teil"));
    AufschlagPRZ = realEdit(this, "AufschlagPRZ", QStringLiteral("%"), QStringLiteral("0.1"));

    LangeTeileBevorzugen = imageCheckBox(this, "LangeTeileBevorzugen", QStringLiteral("Bevorzugt lange Teile"),
                                         QStringLiteral("Ja"), QStringLiteral("Nein"));
    Nachbestellen = imageCheckBox(this, "Nachbestellen", QStringLiteral("Lagerbestand:"),
                                  QStringLiteral("Mit Nachbestellen"), QStringLiteral("Ohne Nachbestellen"),
                                  QStringLiteral("Ohne Lagerbestand"));
    ResteVerwenden = imageCheckBox(this, "ResteVerwenden", QStringLiteral("Reste verwenden:"), QStringLiteral("Ja"),
                                   QStringLiteral("Nein"));
    ResteVerwenden->OnClick = [this](TImageCheckBox*) {
        // Showing the stored state is no click of the user.
        if (m_zeigen || !m_auftrag)
            return;
        // ResteVerwendenSetzen may change other options, and anzeigen rewrites every control from
        // Opt, so pending edits elsewhere are taken first or they would be lost.
        Uebernehmen();
        m_auftrag->Opt.ResteVerwendenSetzen(ResteVerwenden->Checked());
        anzeigen();
    };
    ZuschnittskostenTyp = imageCheckBox(this, "ZuschnittskostenTyp", QStringLiteral("Zuschnittskosten:"),
                                        QStringLiteral("Nach Schnitten"), QStringLiteral("Keine"),
                                        QStringLiteral("Nach Zeit"));

    // The button ids 0, 1 and 2, in the order of the texts, are the stored quantity modes
    // exchanged with Opt by anzeigen and Uebernehmen.
    auto* mengen = new QGroupBox(QStringLiteral("Mengenberechnung"), this);
    mengen->setObjectName(QStringLiteral("Mengenberechnung"));
    Mengenberechnung = new QButtonGroup(mengen);
    auto* mengenLayout = new QVBoxLayout(mengen);
    int item = 0;
    for (const QString& text : {QStringLiteral("Auftragsmenge"), QStringLiteral("Auftragsmenge + Verschnitt"),
                                QStringLiteral("Gesamtmenge (inkl Verschnitt und Rest)")}) {
        auto* r = new QRadioButton(text, mengen);
        Mengenberechnung->addButton(r, item++);
        mengenLayout->addWidget(r);
    }

    Button1 = new QPushButton(QStringLiteral("Grundeinstellung"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, [this] { Grundeinstellung(); });
    OKButton = new QPushButton(QStringLiteral("Optimieren"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // Makes Enter in the dialog press Optimieren.
    OKButton->setDefault(true);
    // OK and Cancel only close the dialog; OptFormAusfuehren takes the options after exec in both
    // cases.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    dxButton1 = new QPushButton(QStringLiteral("&Abbrechen"), this);
    dxButton1->setObjectName(QStringLiteral("dxButton1"));
    connect(dxButton1, &QPushButton::clicked, this, &QDialog::reject);

    // In the right column, feld puts a label in column 0 and its control in column 1, while the
    // option boxes, the group and Button1 span both columns.
    auto* rechts = new QGridLayout;
    int zeile = 0;
    // Captures zeile by reference, so each call advances the shared row counter.
    const auto feld = [&](const QString& label, QWidget* w) {
        rechts->addWidget(new QLabel(label, this), zeile, 0);
        rechts->addWidget(w, zeile++, 1);
    };
    feld(QStringLiteral("maximale Materiallänge:"), MaxMaterialLaenge);
    feld(QStringLiteral("Längstes Teil:"), LaengstesTeil);
    rechts->addWidget(LangeTeileBevorzugen, zeile++, 0, 1, 2);
    rechts->addWidget(Nachbestellen, zeile++, 0, 1, 2);
    rechts->addWidget(ResteVerwenden, zeile++, 0, 1, 2);
    feld(QStringLiteral("Aufschlag:"), AufschlagPRZ);
    rechts->addWidget(mengen, zeile++, 0, 1, 2);
    rechts->addWidget(ZuschnittskostenTyp, zeile++, 0, 1, 2);
    rechts->addWidget(Button1, zeile++, 0, 1, 2);
    // Gives the empty row after the last control all spare height, keeping the controls at the top
    // when the dialog grows.
    rechts->setRowStretch(zeile, 1);

    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    knoepfe->addWidget(OKButton);
    knoepfe->addWidget(dxButton1);

    auto* oben = new QHBoxLayout;
    // Stretch 1 gives the grid all spare width; the right column keeps its natural size.
    oben->addWidget(UebermassGrid, 1);
    oben->addLayout(rechts);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(oben, 1);
    layout->addLayout(knoepfe);
    // At this initial size rect().center() is (379, 209). OptFormAusfuehren thus moves the dialog
    // over a window centred at (800, 500) to (421, 291).
    resize(760, 420);
}

TOptForm::~TOptForm() = default;

// Centres on the parent's window, or on the active window without a parent, unless that is the
// dialog itself. Then exec runs and the controls are taken whichever button closed it, so the
// result only tells OK from Cancel.
bool TOptForm::OptFormAusfuehren(TAuftragDokument& auftrag)
{
    Vorbereiten(auftrag);
    const QWidget* haupt = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    if (haupt && haupt != this)
        move(haupt->geometry().center() - rect().center());
    const bool ok = exec() == QDialog::Accepted;
    Uebernehmen();
    return ok;
}

void TOptForm::Vorbereiten(TAuftragDokument& auftrag)
{
    // The pointer outlives the dialog's showing; every handler that touches Opt checks it first.
    m_auftrag = &auftrag;
    const TOptAuftragsMaterialien a = OptFormVorbereiten(auftrag.Grid(), auftrag.Opt, MaterialLesen);
    // Assigning into the static list updates what the material drop-down offers for this order.
    auftragsMaterialien() = a.Materialien;
    LaengstesTeil->SetValue(a.LaengstesTeil);
    anzeigen();
}

// Requires m_auftrag to be set. m_zeigen is true for the whole body and restored on exit, which
// makes the ResteVerwenden handler ignore calls during the display.
void TOptForm::anzeigen()
{
    const TOptEinstellungen& o = m_auftrag->Opt;
    const QScopedValueRollback<bool> zeigen(m_zeigen, true);
    UebermassGridZeigen(o, UebermassGrid->Model());
    MaxMaterialLaenge->setText(o.MaxMaterialLaenge);
    // After setting the raw text, the value read back from the edit is passed through SetValue;
    // AufschlagPRZ is handled the same way.
    MaxMaterialLaenge->SetValue(MaxMaterialLaenge->Value());
    Nachbestellen->SetState(zustand(o.Nachbestellen));
    ResteVerwenden->SetChecked(o.ResteVerwenden);
    LangeTeileBevorzugen->SetChecked(o.LangeTeileBevorzugen);
    AufschlagPRZ->setText(o.AufschlagPRZ);
    AufschlagPRZ->SetValue(AufschlagPRZ->Value());
    mengenberechnungSetzen(o.Mengenberechnung);
    ZuschnittskostenTyp->SetState(zustand(o.ZuschnittskostenTyp));
}

// Returns at once before any Vorbereiten. Otherwise the grid's data goes into Opt first, then each
// control.
void TOptForm::Uebernehmen()
{
    if (!m_auftrag)
        return;
    TOptEinstellungen& o = m_auftrag->Opt;
    UebermassGridUebernehmen(UebermassGrid->Model(), o);
    o.MaxMaterialLaenge = MaxMaterialLaenge->text();
    o.Nachbestellen = zustand(Nachbestellen);
    o.ResteVerwenden = ResteVerwenden->Checked();
    o.LangeTeileBevorzugen = LangeTeileBevorzugen->Checked();
    o.AufschlagPRZ = AufschlagPRZ->text();
    // checkedId() is -1 when no button is checked, which happens after an unknown stored mode.
    o.Mengenberechnung = Mengenberechnung->checkedId();
    o.ZuschnittskostenTyp = zustand(ZuschnittskostenTyp);
}

// For a mode without a button, e.g. 5, all buttons are unchecked. Exclusivity is turned off for
// the loop because an exclusive group refuses to uncheck its checked button.
void TOptForm::mengenberechnungSetzen(int index)
{
    if (QAbstractButton* b = Mengenberechnung->button(index)) {
        b->setChecked(true);
        return;
    }
    Mengenberechnung->setExclusive(false);
    for (QAbstractButton* b : Mengenberechnung->buttons())
        b->setChecked(false);
    Mengenberechnung->setExclusive(true);
}

// Takes the controls, resets Opt to the OptVorgabe defaults of the order settings and redisplays.
void TOptForm::Grundeinstellung()
{
    if (!m_auftrag)
        return;
    Uebernehmen();
    ::Grundeinstellung(m_auftrag->Opt, Einstellungen().AuftragEinstellungen().OptVorgabe);
    anzeigen();
}

// Redisplays only when the column helper returns true; the controls were taken before it ran.
void TOptForm::UeberschriftKlick(int dataCol)
{
    if (!m_auftrag)
        return;
    Uebernehmen();
    if (UebermassSpalteAbfragen(m_auftrag->Opt, dataCol))
        anzeigen();
}

// Empty without a current cell. Otherwise the 0-based view row plus 1 goes through DataRowOf to
// read that row's material cell.
QString TOptForm::aktuellesMaterial() const
{
    const QModelIndex i = UebermassGrid->currentIndex();
    if (!i.isValid())
        return QString();
    const TMyGridModel& g = UebermassGrid->Model();
    return g.GetCellText(ueMaterial, g.DataRowOf(i.row() + 1));
}

// Shows "neu anlegen" or "Material-Stammdaten", never both, depending on whether MaterialLesen
// finds the material; the fixed-price item always stays.
void TOptForm::PopupVorbereiten()
{
    const bool vorhanden = MaterialLesen(aktuellesMaterial()).Vorhanden;
    MaterialNeuItem->setVisible(!vorhanden);
    MaterialStammdatenItem->setVisible(vorhanden);
}

// A database error is shown and ends the handler. After a successful creation,
// MaterialStammdatenClick opens the editor once the material is found to exist.
void TOptForm::MaterialNeuAnlegenClick()
{
    const QString material = aktuellesMaterial();
    if (material.isEmpty())
        return;
    try {
        MaterialNeuAnlegen(material);
    } catch (const EDatabaseError& e) {
        platform::MessageDlg(QStringLiteral("Das Material konnte nicht angelegt werden:\r\n") + e.Message(),
                             platform::MsgType::Error, {platform::mrOk});
        return;
    }
    MaterialStammdatenClick();
}

// Needs an existing current material and a set OnStammdatenEditor; otherwise it returns without
// effect.
void TOptForm::MaterialStammdatenClick()
{
    const QString material = aktuellesMaterial();
    if (material.isEmpty() || !MaterialVorhanden(material))
        return;
    if (OnStammdatenEditor)
        OnStammdatenEditor(DataModule1().DSMaterial);
}

// Needs an order and a current material. The controls are taken first, and the helper's result
// decides whether to redisplay.
void TOptForm::MaterialAlsFestpreisClick()
{
    if (!m_auftrag)
        return;
    const QString material = aktuellesMaterial();
    if (material.isEmpty())
        return;
    Uebernehmen();
    if (MaterialAlsFestpreisAbfragen(m_auftrag->Grid(), m_auftrag->Opt, material))
        anzeigen();
}

// Builds the parentless instance on first use. The registered reset destroys it, and the next call
// recreates it.
TOptForm& OptForm()
{
    static std::unique_ptr<TOptForm> form;
    static const bool registered = platform::registerGlobalState(QStringLiteral("OptForm"), [] { form.reset(); });
    Q_UNUSED(registered);
    if (!form)
        form = std::make_unique<TOptForm>();
    return *form;
}

// Returns false without opening the dialog when there is no current order.
bool OptFormAusfuehren()
{
    if (!Globals().Auftrag)
        return false;
    return OptForm().OptFormAusfuehren(*Globals().Auftrag);
}
