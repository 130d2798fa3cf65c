/*
 * Runs the modal dialog that edits an order's optimisation options, with its widgets taken from
 * the generated Ui form. Vorbereiten points the dialog at an order and fills the shared material
 * list that the material-column drop-down reads. It then calls anzeigen to copy the order's
 * TOptEinstellungen into the controls, and Uebernehmen copies them back. Handlers that change
 * options through a helper call Uebernehmen first, so pending edits reach Opt, and anzeigen
 * afterwards to show the result. OptFormAusfuehren calls Uebernehmen after exec whichever button
 * closed the dialog, and OptForm() keeps one lazily created instance that a registered reset
 * destroys.
 */
#include "app/ui/OptForm.h"
#include "app/ui/StammdatenForm.h"
#include "ui_OptForm.h"

#include "Allgemeines/ZDataset.h"
#include "Allgemeines/ui/ImageCheckboxUnit.h"
#include "Allgemeines/ui/MyGrid.h"
#include "Allgemeines/ui/TREdit.h"
#include "app/AuftragDokument.h"
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "platform/GlobalState.h"
#include "platform/GuardedSlot.h"
#include "platform/Interaction.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

namespace {

// Formats one number edit as a plain number with the given unit text, format size and zero
// compression: "0.2" for the two lengths in metres, "0.1" for the surcharge in percent.
void realEdit(TRealEdit& r, const QString& unit, const QString& size)
{
    r.SetFormatReal(TRealFormat::fNumber);
    r.SetFormatSize(size);
    r.SetunitDesc(unit);
    r.SetZeroCompression(true);
}

// Maps a stored option value to a checkbox state: 1 is checked, 2 is grayed, and every other
// value, such as 0 or a stray 7, is unchecked.
TCheckBoxState zustand(int state)
{
    return state == 1 ? TCheckBoxState::cbChecked : state == 2 ? TCheckBoxState::cbGrayed : TCheckBoxState::cbUnchecked;
}

// The reverse direction: the stored value is the integer of the control's state enum.
int zustand(const TImageCheckBox* c)
{
    return int(c->State());
}

// The material column: a drop-down list of the order's materials.
class TMaterialListeDelegate : public QStyledItemDelegate {
public:
    // Holds a reference to the list, not a copy. It is bound to the static auftragsMaterialien()
    // list, so each Vorbereiten changes what every later editor offers.
    TMaterialListeDelegate(const QStringList& materialien, QObject* parent)
        : QStyledItemDelegate(parent), m_materialien(materialien)
    {
    }
    // A fresh combo box is built for each edit and filled from the list as it stands at that
    // moment.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->addItems(m_materialien);
        return box;
    }
    // The search ignores case. A cell "stahl" with "Stahl" in the list selects "Stahl", which
    // setModelData then writes back. A non-empty text missing from the list is appended so the
    // value is not lost, and the second, exact search finds that new entry.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        const int i = box->findText(text, Qt::MatchFixedString);
        if (i < 0 && !text.isEmpty())
            box->addItem(text);
        box->setCurrentIndex(i < 0 ? box->findText(text) : i);
    }
    // Writes the box's current text, so a case-insensitive match replaces the cell's spelling with
    // the list's spelling.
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
    // The base setup runs first so text and the other roles come from the model; only alignment
    // and background are then overridden.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignCenter;
        option->backgroundBrush = QColor(0xE8, 0xEE, 0xF6);
    }
};

// One list per process, shared by the delegate and Vorbereiten. The static flag makes the
// registration run only once, and the registered callback empties the list when global state is
// reset.
QStringList& auftragsMaterialien()
{
    static QStringList liste;
    static const bool registered = platform::registerGlobalState(QStringLiteral("AuftragsMaterialien"), [] { liste.clear(); });
    Q_UNUSED(registered);
    return liste;
}

} // namespace

// Builds the dialog from the generated form, then copies the widget pointers into the public
// members that all later code uses. The grid, popup menu and buttons are wired after that.
TOptForm::TOptForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::OptForm>())
{
    ui->setupUi(this);
    // Every instance opens the editor, not only the program's global one.
    OnStammdatenEditor = [](TDataSource& quelle) { StammdatenBearbeiten(quelle); };
    UebermassGrid = ui->UebermassGrid;
    MaxMaterialLaenge = ui->MaxMaterialLaenge;
    LaengstesTeil = ui->LaengstesTeil;
    LangeTeileBevorzugen = ui->LangeTeileBevorzugen;
    Nachbestellen = ui->Nachbestellen;
    ResteVerwenden = ui->ResteVerwenden;
    AufschlagPRZ = ui->AufschlagPRZ;
    Button1 = ui->Button1;
    ZuschnittskostenTyp = ui->ZuschnittskostenTyp;
    OKButton = ui->OKButton;
    dxButton1 = ui->dxButton1;

    UebermassGrid->SetOptions(UebermassGrid->Options() & ~opPopupMenu);
    UebermassGridEinrichten(UebermassGrid->Model());
    // The grid numbers its columns from 1, while Qt's delegate columns count from 0; hence
    // ueMaterial - 1 and ueLG - 1.
    UebermassGrid->setItemDelegateForColumn(ueMaterial - 1, new TMaterialListeDelegate(auftragsMaterialien(), UebermassGrid));
    UebermassGrid->setItemDelegateForColumn(ueLG - 1, new TLGDelegate(UebermassGrid));
    UebermassGrid->setContextMenuPolicy(Qt::CustomContextMenu);

    MaterialPopupMenu = new QMenu(this);
    MaterialPopupMenu->setObjectName(QStringLiteral("MaterialPopupMenu"));
    MaterialNeuItem = MaterialPopupMenu->addAction(QStringLiteral("Material neu anlegen"));
    MaterialStammdatenItem = MaterialPopupMenu->addAction(QStringLiteral("Material-Stammdaten"));
    MaterialFestpreisItem = MaterialPopupMenu->addAction(QStringLiteral("Material als Festpreis"));
    connect(MaterialNeuItem, &QAction::triggered, this, platform::guardedSlot([this] { MaterialNeuAnlegenClick(); }));
    connect(MaterialStammdatenItem, &QAction::triggered, this,
            platform::guardedSlot([this] { MaterialStammdatenClick(); }));
    connect(MaterialFestpreisItem, &QAction::triggered, this,
            platform::guardedSlot([this] { MaterialAlsFestpreisClick(); }));
    // The menu opens only when the current row names a material. PopupVorbereiten runs first to
    // pick the visible items, and pos, which is in viewport coordinates, is mapped to the screen
    // through the viewport.
    connect(UebermassGrid, &QWidget::customContextMenuRequested, this, platform::guardedSlot([this](const QPoint& pos) {
        if (aktuellesMaterial().isEmpty())
            return;
        PopupVorbereiten();
        MaterialPopupMenu->popup(UebermassGrid->viewport()->mapToGlobal(pos));
    }));
    connect(UebermassGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            platform::guardedSlot([this](int logical) {
        // Qt's header sections are 0-based. Adding 1 gives the grid's column number, which
        // DataColOf turns into the data column that UeberschriftKlick expects.
        UeberschriftKlick(UebermassGrid->Model().DataColOf(logical + 1));
    }));

    realEdit(*MaxMaterialLaenge, QStringLiteral("m"), QStringLiteral("0.2"));
    realEdit(*LaengstesTeil, QStringLiteral("m"), QStringLiteral("0.2"));
    LaengstesTeil->SetHint(QStringLiteral("Längstes Teil"));
    realEdit(*AufschlagPRZ, QStringLiteral("%"), QStringLiteral("0.1"));

    OptionsBoxBeschriften(*LangeTeileBevorzugen, QStringLiteral("Bevorzugt lange Teile"), QStringLiteral("Ja"),
                          QStringLiteral("Nein"));
    OptionsBoxBeschriften(*Nachbestellen, QStringLiteral("Lagerbestand:"), QStringLiteral("Mit Nachbestellen"),
                          QStringLiteral("Ohne Nachbestellen"), QStringLiteral("Ohne Lagerbestand"));
    OptionsBoxBeschriften(*ResteVerwenden, QStringLiteral("Reste verwenden:"), QStringLiteral("Ja"), QStringLiteral("Nein"));
    OptionsBoxBeschriften(*ZuschnittskostenTyp, QStringLiteral("Zuschnittskosten:"), QStringLiteral("Nach Schnitten"),
                          QStringLiteral("Keine"), QStringLiteral("Nach Zeit"));
    ResteVerwenden->OnClick = [this](TImageCheckBox*) {
        // Showing the stored state is no click of the user.
        if (m_zeigen || !m_auftrag)
            return;
        // ResteVerwendenSetzen may change other options, and anzeigen redisplays everything from
        // Opt. Taking the controls first keeps pending edits in other fields from being
        // overwritten with stale values.
        Uebernehmen();
        m_auftrag->Opt.ResteVerwendenSetzen(ResteVerwenden->Checked());
        anzeigen();
    };

    // The button ids are the stored quantity modes.
    Mengenberechnung = new QButtonGroup(ui->Mengenberechnung);
    int item = 0;
    for (QRadioButton* r : {ui->Mengenberechnung0, ui->Mengenberechnung1, ui->Mengenberechnung2})
        Mengenberechnung->addButton(r, item++);

    connect(Button1, &QPushButton::clicked, this, platform::guardedSlot([this] { Grundeinstellung(); }));
    // OK and Cancel only close the dialog; OptFormAusfuehren takes the options after exec either
    // way.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(dxButton1, &QPushButton::clicked, this, &QDialog::reject);
}

TOptForm::~TOptForm() = default;

// Centres the dialog on its parent's window, or on the active window when there is no parent,
// unless that window is the dialog itself. rect() is in local coordinates, so the window's centre
// minus the dialog's own centre gives the top-left corner.
bool TOptForm::OptFormAusfuehren(TAuftragDokument& auftrag)
{
    Vorbereiten(auftrag);
    const QWidget* haupt = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    if (haupt && haupt != this)
        move(haupt->geometry().center() - rect().center());
    const bool ok = exec() == QDialog::Accepted;
    // Runs on Cancel too, so edits always stay with the order; the result only reports which
    // button closed the dialog.
    Uebernehmen();
    return ok;
}

void TOptForm::Vorbereiten(TAuftragDokument& auftrag)
{
    // The pointer remains after the dialog closes; the handlers test it before touching Opt.
    m_auftrag = &auftrag;
    const TOptAuftragsMaterialien a = OptFormVorbereiten(auftrag.Grid(), auftrag.Opt, MaterialLesen);
    // Assigns into the static list that the delegate references, so the drop-down now offers this
    // order's materials.
    auftragsMaterialien() = a.Materialien;
    LaengstesTeil->SetValue(a.LaengstesTeil);
    anzeigen();
}

// Requires m_auftrag to be set. m_zeigen stays true for the whole body, and the rollback restores
// its previous value on every exit; the ResteVerwenden handler ignores calls while it is set.
void TOptForm::anzeigen()
{
    const TOptEinstellungen& o = m_auftrag->Opt;
    const QScopedValueRollback<bool> zeigen(m_zeigen, true);
    UebermassGridZeigen(o, UebermassGrid->Model());
    MaxMaterialLaenge->setText(o.MaxMaterialLaenge);
    // After the raw text is set, the value read back from the edit is passed through SetValue;
    // AufschlagPRZ below is handled the same way.
    MaxMaterialLaenge->SetValue(MaxMaterialLaenge->Value());
    Nachbestellen->SetState(zustand(o.Nachbestellen));
    ResteVerwenden->SetChecked(o.ResteVerwenden);
    LangeTeileBevorzugen->SetChecked(o.LangeTeileBevorzugen);
    AufschlagPRZ->setText(o.AufschlagPRZ);
    AufschlagPRZ->SetValue(AufschlagPRZ->Value());
    mengenberechnungSetzen(o.Mengenberechnung);
    ZuschnittskostenTyp->SetState(zustand(o.ZuschnittskostenTyp));
}

// Returns at once when no order has been prepared. Otherwise the grid's data is taken first, then
// each control into its field of Opt.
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
    // checkedId() gives -1 when no button is checked, as after mengenberechnungSetzen has met an
    // unknown value.
    o.Mengenberechnung = Mengenberechnung->checkedId();
    o.ZuschnittskostenTyp = zustand(ZuschnittskostenTyp);
}

// A stored value with no matching button, say 5, leaves all buttons unchecked. An exclusive group
// keeps its checked button from being unchecked, so exclusivity is switched off around the loop.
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

// Takes the controls first, then resets Opt to the OptVorgabe defaults from the order settings and
// shows the result.
void TOptForm::Grundeinstellung()
{
    if (!m_auftrag)
        return;
    Uebernehmen();
    ::Grundeinstellung(m_auftrag->Opt, Einstellungen().AuftragEinstellungen().OptVorgabe);
    anzeigen();
}

// The helper works on Opt for the clicked data column; the controls are redisplayed only when it
// returns true.
void TOptForm::UeberschriftKlick(int dataCol)
{
    if (!m_auftrag)
        return;
    Uebernehmen();
    if (UebermassSpalteAbfragen(m_auftrag->Opt, dataCol))
        anzeigen();
}

// Empty when the grid has no current cell. Otherwise this is the material cell of the current row:
// the 0-based view row plus 1, passed through DataRowOf.
QString TOptForm::aktuellesMaterial() const
{
    const QModelIndex i = UebermassGrid->currentIndex();
    if (!i.isValid())
        return QString();
    const TMyGridModel& g = UebermassGrid->Model();
    return g.GetCellText(ueMaterial, g.DataRowOf(i.row() + 1));
}

// Exactly one of these two items shows: "neu anlegen" when MaterialLesen reports the material
// absent, master data when present. The fixed-price item always stays visible.
void TOptForm::PopupVorbereiten()
{
    const bool vorhanden = MaterialLesen(aktuellesMaterial()).Vorhanden;
    MaterialNeuItem->setVisible(!vorhanden);
    MaterialStammdatenItem->setVisible(vorhanden);
}

// A database error during creation is shown and ends the handler. On success the master-data
// editor opens through MaterialStammdatenClick, which checks again that the material exists.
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

// Does nothing unless the current material exists and OnStammdatenEditor is set; the editor
// receives the material table's data source.
void TOptForm::MaterialStammdatenClick()
{
    const QString material = aktuellesMaterial();
    if (material.isEmpty() || !MaterialVorhanden(material))
        return;
    if (OnStammdatenEditor)
        OnStammdatenEditor(DataModule1().DSMaterial);
}

// Needs an order and a current material. Opt takes the controls first; the helper gets the order's
// grid and decides, through its result, whether to redisplay.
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

// Creates the parentless instance on the first call. The registered reset destroys it, and the
// next call then builds a new one.
TOptForm& OptForm()
{
    static std::unique_ptr<TOptForm> form;
    static const bool registered = platform::registerGlobalState(QStringLiteral("OptForm"), [] { form.reset(); });
    Q_UNUSED(registered);
    if (!form)
        form = std::make_unique<TOptForm>();
    return *form;
}

// Returns false without showing anything when there is no current order.
bool OptFormAusfuehren()
{
    if (!Globals().Auftrag)
        return false;
    return OptForm().OptFormAusfuehren(*Globals().Auftrag);
}
