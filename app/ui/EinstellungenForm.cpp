/*
 * Binds the settings object to the controls of the settings dialog by name. A static table pairs
 * each setting with a control class, and `bindung` resolves each pair to the one matching child
 * widget. `AusEinstellungen` and `InEinstellungen` then copy values between the settings entries
 * and those widgets, class by class. `aufbauen` must run before any copy, because it creates the
 * radio group that the table lookup needs and fills `m_bindung`. `EinstellungenZeigen` runs the
 * dialog modally, and `Abschliessen` either writes the settings on OK or reads them back from the
 * ini file. Three delegates change how grid cells look and edit, and the customer's own Excel
 * mapping is loaded and saved separately under the customer's name.
 */
#include "app/ui/EinstellungenForm.h"
#include "ui_EinstellungenForm.h"

#include "Allgemeines/MyGridModel.h"
#include "Allgemeines/SelectDir.h"
#include "Allgemeines/ui/ButtonEdit.h"
#include "Allgemeines/ui/ImageCheckboxUnit.h"
#include "Allgemeines/ui/MyGrid.h"
#include "Allgemeines/ui/TREdit.h"
#include "app/AuftragDokument.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "platform/ExceptionText.h"
#include "platform/GuardedSlot.h"
#include "platform/Interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QFontMetrics>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

using K = TSteuerelementKlasse;

// Each name must equal the objectName of exactly one child of the given class, or its entry binds
// to nullptr and every copy skips it. Seite is not read in this file; it is only handed out
// through EinstellBindungen.
constexpr TEinstellBindung kBindungen[] = {
    {"Nachbestellen", K::TImageCheckBox, u"Bestand"},
    {"ResteVerwenden", K::TImageCheckBox, u"Bestand"},
    {"RestAusnutzung", K::TRealEdit, u"Bestand"},
    {"BestandAutomatisch", K::TImageCheckBox, u"Bestand"},
    {"MindestRestlaenge", K::TRealEdit, u"Bestand"},
    {"ResteEinzelnSpeichern", K::TImageCheckBox, u"Bestand"},
    {"Bestandsfreigabe", K::TImageCheckBox, u"Bestand"},
    {"LagerortAbfragen", K::TImageCheckBox, u"Bestand"},
    {"AufschlagPRZ", K::TRealEdit, u"Kalkulation"},
    {"MWST", K::TRealEdit, u"Kalkulation"},
    {"Mengenberechnung", K::TRadioGroup, u"Kalkulation"},
    {"ZuschnittskostenTyp", K::TImageCheckBox, u"Kalkulation"},
    {"Zuschnittskosten", K::TRealEdit, u"Kalkulation"},
    {"ResteVermeiden", K::TImageCheckBox, u"Kalkulation"},
    {"LangeTeileBevorzugen", K::TImageCheckBox, u"Kalkulation"},
    {"VerschnittMaximiert", K::TImageCheckBox, u"Kalkulation"},
    {"LangeTeileFaktor", K::TRealEdit, u"Kalkulation"},
    {"Stammverzeichnisse", K::TMemo, u"Pfade"},
    {"Auftragspfad", K::TButtonEdit, u"Pfade"},
    {"ImportPfad", K::TButtonEdit, u"Pfade"},
    {"PDFPfad", K::TButtonEdit, u"Pfade"},
    {"ImportFilterIndex", K::TEdit, u"Pfade"},
    {"KeineArtikelImportieren", K::TCheckBox, u"Excel Import"},
    {"ExcelSheetFilter", K::TEdit, u"Excel Import"},
    {"ExcelGrid", K::TMyGrid, u"Excel Import"},
    {"KeineArtikelImportierenKunde", K::TCheckBox, u"Excel Import"},
    {"ExcelSheetFilterKunde", K::TEdit, u"Excel Import"},
    {"ExcelGridKunde", K::TMyGrid, u"Excel Import"},
    {"SonstigesGrid", K::TMyGrid, u"Sonstiges"},
    {"KopierenMenge", K::TCheckBox, u"Eingabe"},
    {"KopierenLaenge", K::TCheckBox, u"Eingabe"},
    {"KopierenMaterial", K::TCheckBox, u"Eingabe"},
    {"KopierenBemerkung", K::TCheckBox, u"Eingabe"},
    {"KopierenKennung", K::TCheckBox, u"Eingabe"},
    {"KopierenSchnitt", K::TCheckBox, u"Eingabe"},
    {"KopierenFestpreis", K::TCheckBox, u"Eingabe"},
    {"KopierenUebermass", K::TCheckBox, u"Eingabe"},
    {"FeldFocus", K::TTrackBar, u"Eingabe"},
    {"KopierenTasten", K::TEdit, u"Eingabe"},
    {"MakroMaterial", K::TMyGrid, u"Eingabe"},
    {"MakroBemerkung", K::TMyGrid, u"Eingabe"},
    {"MakroKennung", K::TMyGrid, u"Eingabe"},
    {"MakroSchnitt", K::TMyGrid, u"Eingabe"},
    {"Materialzuordnung", K::TMyGrid, u"Material-Import"},
    {"NeuesMaterialAnlegen", K::TImageCheckBox, u"Größen"},
    {"AnschnittAnfangUndEnde", K::TImageCheckBox, u"Größen"},
    {"Standardgroessen", K::TMyGrid, u"Größen"},
    {"Festpreis", K::TRealEdit, u"Größen"},
};

// The texts of the image check boxes: caption, checked, unchecked, grayed.
struct TBildBoxText {
    // A pointer to a member of the generated Ui class lets the table name its boxes before any Ui
    // object exists; aufbauen resolves it with (*ui).*Box.
    TImageCheckBox* Ui::EinstellForm::*Box;
    // Grau stays empty for most boxes and is passed to OptionsBoxBeschriften as it is.
    QString Caption, Ja, Nein, Grau;
};

// Each Box must be a TImageCheckBox* member of Ui::EinstellForm. The table is const rather than
// constexpr because it holds QStrings.
const TBildBoxText kBildBoxen[] = {
    {&Ui::EinstellForm::Nachbestellen, u"Lagerbestand:"_s, u"Mit Nachbestellen"_s, u"Ohne Nachbestellen"_s, u"Ohne Lagerbestand"_s},
    {&Ui::EinstellForm::ResteVerwenden, u"Reste verwenden:"_s, u"Ja"_s, u"Nein"_s, {}},
    {&Ui::EinstellForm::BestandAutomatisch, u"Bestandsverwaltung:"_s, u"Automatisch beim Drucken"_s, u"Manuell"_s, {}},
    {&Ui::EinstellForm::ResteEinzelnSpeichern, u"Reste einzeln speichern:"_s, u"Ja"_s, u"Nein"_s, {}},
    {&Ui::EinstellForm::Bestandsfreigabe, u"Bestandsfreigabe:"_s, u"Ja"_s, u"Nein"_s, {}},
    {&Ui::EinstellForm::LagerortAbfragen, u"Lagerort abfagen:"_s, u"Ja"_s, u"Nein"_s, {}},
    {&Ui::EinstellForm::ZuschnittskostenTyp, u"Zuschnittskosten:"_s, u"Nach Schnitten"_s, u"Keine"_s, u"Nach Zeit"_s},
    {&Ui::EinstellForm::ResteVermeiden, u"Reste vermeiden"_s, u"Ja"_s, u"Nein"_s, {}},
    {&Ui::EinstellForm::LangeTeileBevorzugen, u"Bevorzugt lange Teile"_s, u"Ja"_s, u"Nein"_s, {}},
    {&Ui::EinstellForm::VerschnittMaximiert, u"Verschnitt minimieren"_s, u"Ja"_s, u"Nein"_s, {}},
    {&Ui::EinstellForm::NeuesMaterialAnlegen, u"Neues Material automatisch anlegen"_s, u"Ja"_s, u"Nein"_s, {}},
    {&Ui::EinstellForm::AnschnittAnfangUndEnde, u"Anschnitt am "_s, u"Anfang und Ende"_s, u"Anfang"_s, {}},
};

// The control of each setting of the table; nullptr where the form has
// none or more than one.
QHash<QString, QObject*> bindung(const TEinstellForm& form)
{
    // When a lookup finds zero or several controls, the entry holds nullptr, so Steuerelement
    // returns nullptr and every qobject_cast in the copy loops fails and skips it.
    QHash<QString, QObject*> r;
    for (const TEinstellBindung& b : kBindungen) {
        const QString name = QLatin1String(b.Name);
        // For "Mengenberechnung" (TRadioGroup) this searches for the QButtonGroup
        // "MengenberechnungItems", which is why aufbauen builds the map only after creating that
        // group.
        const QList<QObject*> gefunden = form.Steuerelemente(name, b.Klasse);
        r.insert(name, gefunden.size() == 1 ? gefunden.front() : nullptr);
    }
    return r;
}

// findChildren searches recursively by default, so widgets nested in pages and layouts are found.
// The typed list is widened to QObject* for the binding map.
template <class T>
QList<QObject*> kinder(const QObject& form, const QString& name)
{
    QList<QObject*> r;
    for (T* c : form.findChildren<T*>(name))
        r.append(c);
    return r;
}

// Columns are 1-based. The column definitions and heading height are copied and the header is
// notified so the view lays out again. This must precede gridKopieren, which writes the cells at
// the same column numbers.
void spaltenKopieren(const TMyGridModel& von, TMyGridModel& nach)
{
    nach.SetCols(von.Cols());
    for (int c = 1; c <= von.Cols(); ++c)
        nach.Col(c) = von.Col(c);
    nach.HeadingHeight = von.HeadingHeight;
    nach.NotifyHeaderChanged();
}

// Rows and cells; the columns stay.
void gridKopieren(const TMyGridModel& von, TMyGridModel& nach)
{
    // The same 1-based row number goes through each model's own DataRowOf, while column c is used
    // unmapped on both sides. Mask, read-only flag and value are copied per cell; columns of nach
    // beyond von.Cols() keep their contents.
    nach.SetRows(von.Rows());
    for (int r = 1; r <= von.Rows(); ++r) {
        const int vr = von.DataRowOf(r);
        const int nr = nach.DataRowOf(r);
        for (int c = 1; c <= von.Cols(); ++c) {
            nach.SetCellMaskName(c, nr, von.CellMaskName(c, vr));
            nach.SetCellReadOnly(c, nr, von.CellReadOnly(c, vr));
            nach.SetCellValue(c, nr, von.CellValue(c, vr));
        }
    }
}

} // namespace

std::span<const TEinstellBindung> EinstellBindungen()
{
    // The span covers a static array, so it stays valid for the whole program run.
    return kBindungen;
}

TSonstigesDelegate::TSonstigesDelegate(const TMyGridModel& grid, QObject* parent)
    : QStyledItemDelegate(parent), m_grid(grid)
{
}

bool TSonstigesDelegate::istPasswort(const QModelIndex& index) const
{
    // View indices are 0-based and the grid model is 1-based, hence the +1. Only the value column
    // of a row whose Key cell passes IstPasswortKey is masked.
    const int row = m_grid.DataRowOf(index.row() + 1);
    return m_grid.DataColOf(index.column() + 1) == SonstigesSpalte::Daten
        && IstPasswortKey(m_grid.GetCellText(SonstigesSpalte::Key, row));
}

QString TSonstigesDelegate::Anzeige(const QModelIndex& index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    // An empty password cell stays empty, so an unset value still looks unset.
    if (!istPasswort(index) || text.isEmpty())
        return text;
    // Any non-empty value shows as eight circles, so the shown length does not depend on the
    // value.
    return QString(8, QChar(0x25CF));
}

void TSonstigesDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Painting uses option->text, so replacing it after the base fill changes only what is shown,
    // not the model data.
    option->text = Anzeige(index);
}

QWidget* TSonstigesDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Only line editors get password echo; other editor kinds are left unchanged.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && istPasswort(index))
        line->setEchoMode(QLineEdit::Password);
    return editor;
}

TExcelDelegate::TExcelDelegate(const TMyGridModel& grid, QObject* parent) : QStyledItemDelegate(parent), m_grid(grid) {}

bool TExcelDelegate::istEinheit(const QModelIndex& index) const
{
    return m_grid.DataColOf(index.column() + 1) == ExcelSpalte::Einheit;
}

void TExcelDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Unit cells the model does not flag as editable are painted in the palette's button colour.
    if (istEinheit(index) && !(index.flags() & Qt::ItemIsEditable))
        option->backgroundBrush = option->palette.button();
}

QWidget* TExcelDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    if (!istEinheit(index))
        return QStyledItemDelegate::createEditor(parent, option, index);
    // The combo is editable, so units other than cm and mm can be typed as well.
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->addItems({QStringLiteral("cm"), QStringLiteral("mm")});
    return combo;
}

void TExcelDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // Editing goes through the EditRole text in both directions: the cell text is preset here, and
    // setModelData writes back the combo's current text.
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentText(index.data(Qt::EditRole).toString());
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

void TExcelDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        model->setData(index, combo->currentText(), Qt::EditRole);
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

TMaterialDelegate::TMaterialDelegate(int dataCol, const TMyGridModel& grid, QObject* parent)
    : QStyledItemDelegate(parent), m_dataCol(dataCol), m_grid(grid)
{
}

QWidget* TMaterialDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    // Cells outside the material column, or grids without a picker, get the default editor.
    if (m_grid.DataColOf(index.column() + 1) != m_dataCol || !MaterialWaehlen)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* edit = new TButtonEdit(parent);
    edit->SetButtonCaption(QStringLiteral("..."));
    edit->SetButtonFont(QFont());
    // If the picker is cancelled (returns false), the cell text stays as it was typed.
    edit->OnButtonClick = [this](TButtonEdit* e) {
        QString material = e->Text();
        if (MaterialWaehlen(material))
            e->SetText(material);
    };
    return edit;
}

TEinstellForm::TEinstellForm(TEinstellungen& einstellungen, QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::EinstellForm>()), m_e(einstellungen)
{
    // aufbauen must come first: AusEinstellungen reads m_bindung and the ui widgets it sets up.
    aufbauen();
    AusEinstellungen();
}

TEinstellForm::~TEinstellForm() = default;

QList<QObject*> TEinstellForm::Steuerelemente(const QString& name, TSteuerelementKlasse klasse) const
{
    // Several setting classes share a Qt widget: TComboBox is shown in a QLineEdit, TRadioButton
    // in a QCheckBox, and TListBox in a QPlainTextEdit, so the .ui file must use these widget
    // types.
    switch (klasse) {
    case K::TEdit: case K::TComboBox:
        return kinder<QLineEdit>(*this, name);
    case K::TRealEdit:
        return kinder<TRealEdit>(*this, name);
    case K::TButtonEdit:
        return kinder<TButtonEdit>(*this, name);
    case K::TCheckBox: case K::TRadioButton:
        return kinder<QCheckBox>(*this, name);
    case K::TImageCheckBox:
        return kinder<TImageCheckBox>(*this, name);
    case K::TRadioGroup:
        return kinder<QButtonGroup>(*this, name + QStringLiteral("Items"));
    case K::TTrackBar:
        return kinder<QSlider>(*this, name);
    case K::TListBox: case K::TMemo:
        return kinder<QPlainTextEdit>(*this, name);
    case K::TMyGrid:
        return kinder<TMyGrid>(*this, name);
    }
    // Reached only for an enum value not listed; the result is then an empty list.
    return {};
}

void TEinstellForm::aufbauen()
{
    ui->setupUi(this);
    // The public page and button pointers mirror the ui members so outside code can reach them.
    PageControl1 = ui->PageControl1;
    TabSheetExcel = ui->TabSheetExcel;
    ExcelPages = ui->ExcelPages;
    TabSheetKunde = ui->TabSheetKunde;
    ExcelImportFuerKunde = ui->ExcelImportFuerKunde;
    KostenLabel = ui->KostenLabel;

    // Each box gets its four texts and is right-aligned.
    for (const TBildBoxText& t : kBildBoxen) {
        TImageCheckBox* b = (*ui).*t.Box;
        OptionsBoxBeschriften(*b, t.Caption, t.Ja, t.Nein, t.Grau);
        // Caption at the left, slider and state text at the right edge.
        b->SetAlignment(Qt::AlignRight);
    }
    for (TButtonEdit* b : {ui->Auftragspfad, ui->ImportPfad, ui->PDFPfad}) {
        // The folder glyph of a symbol font does not exist here: the usual
        // browse caption instead.
        b->SetButtonCaption(QStringLiteral("…"));
        // Browsing starts at the folder in the edit, and the edit changes only when a folder is
        // chosen.
        b->OnButtonClick = [](TButtonEdit* edit) {
            QString ordner = edit->Text();
            if (SelectFolder(ordner, QString()))
                edit->SetText(ordner);
        };
    }
    connect(ui->StammverzeichnisseButton, &QToolButton::clicked, this, platform::guardedSlot([this] {
        // Browsing starts at the first line of the memo. A chosen folder is appended as a new
        // line, and the existing lines stay.
        QString ordner = ui->Stammverzeichnisse->toPlainText().section(u'\n', 0, 0);
        if (SelectFolder(ordner, QString()))
            ui->Stammverzeichnisse->appendPlainText(ordner);
    }));

    // The quantity modes are the items of their setting.
    auto* mengeGruppe = new QButtonGroup(ui->Mengenberechnung);
    // This name is the lookup key that Steuerelemente uses for TRadioGroup.
    mengeGruppe->setObjectName(QStringLiteral("MengenberechnungItems"));
    // The settings must contain an entry "Mengenberechnung", as its pointer is used without a
    // check.
    const QStringList items = m_e.Element(QStringLiteral("Mengenberechnung"))->Lines;
    for (int i = 0; i < items.size(); ++i) {
        auto* rb = new QRadioButton(items.at(i), ui->Mengenberechnung);
        // Button id i equals the item's index in Lines, so ItemIndex maps directly to checkedId.
        // For example, with Lines {"A","B","C"}, ItemIndex 1 checks the second button.
        mengeGruppe->addButton(rb, i);
        ui->MengenberechnungLayout->addWidget(rb);
    }
    // The map is built only after the radio group exists; all later Steuerelement calls depend on
    // it.
    m_bindung = bindung(*this);

    ui->ExcelGrid->SetOptions(0);
    ui->ExcelGridKunde->SetOptions(0);
    for (TMyGrid* g : {ui->ExcelGrid, ui->ExcelGridKunde})
        g->setItemDelegate(new TExcelDelegate(g->Model(), g));
    // The filter catches the customer grid's FocusOut to save the customer mapping.
    ui->ExcelGridKunde->installEventFilter(this);
    // Only the free settings grid lets rows be inserted and deleted.
    ui->SonstigesGrid->SetOptions(DefaultMyGridOptions | opInsertLine | opDeleteLine);
    ui->Standardgroessen->SetOptions(0);
    connect(ui->FeldFocus, &QSlider::valueChanged, this, platform::guardedSlot([this] { feldFocusChange(); }));

    // The button stays hidden until seiteGewechselt shows it on the Excel page when there is a
    // customer.
    ExcelImportFuerKunde->hide();
    // With autoDefault off, neither button is pressed as a default by Return; keyPressEvent moves
    // the focus on instead.
    ui->Knopfleiste->button(QDialogButtonBox::Ok)->setAutoDefault(false);
    ui->Knopfleiste->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
    ui->Knopfleiste->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(ui->Knopfleiste, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->Knopfleiste, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ExcelImportFuerKunde, &QPushButton::clicked, this,
            platform::guardedSlot([this] { ExcelImportFuerKundeClick(); }));
    connect(PageControl1, &QTabWidget::currentChanged, this, platform::guardedSlot([this] { seiteGewechselt(); }));

    // Each of these four boxes recomputes the cost field and label when clicked.
    for (TImageCheckBox* b : {ui->ZuschnittskostenTyp, ui->LangeTeileBevorzugen, ui->ResteVermeiden, ui->VerschnittMaximiert})
        b->OnClick = [this](TImageCheckBox*) { zuschnittskostenAnzeigen(); };

    // Every grid shows the columns of its settings entry.
    for (const auto& e : m_e.Steuerelemente())
        if (e->Klasse == K::TMyGrid)
            if (auto* g = qobject_cast<TMyGrid*>(Steuerelement(e->Name)))
                spaltenKopieren(*e->Grid, g->Model());
    TMyGrid* sg = ui->SonstigesGrid;
    sg->horizontalHeader()->setVisible(false);
    sg->setItemDelegate(new TSonstigesDelegate(sg->Model(), sg));
    // A newly inserted row asks at once for its key and its hint.
    sg->Model().OnInsertRow = [this](int dataRow) { sonstigesZeileEingefuegt(dataRow); };
    // A right click on visible column 1 edits, through an input box, the hint stored in the data
    // column that column 1 maps to.
    sg->OnMouseDown = [](TMyGrid* g, Qt::MouseButtons buttons, Qt::KeyboardModifiers, const QPoint& pos) {
        int col = 0, row = 0;
        if (!(buttons & Qt::RightButton) || !g->CellAt(pos, col, row) || col != 1)
            return;
        const int dataRow = g->Model().DataRowOf(row);
        QString hinweis = g->GetCellText(g->Model().DataColOf(1), dataRow);
        if (platform::InputQuery(QStringLiteral("Hinweis"), QStringLiteral("Hinweis:"), hinweis))
            g->SetCellText(g->Model().DataColOf(1), dataRow, hinweis);
    };
    // Tooltip events go to the viewport rather than the grid itself, so the filter sits there.
    sg->viewport()->installEventFilter(this);
    for (TMyGrid* g : {ui->MakroMaterial, ui->Materialzuordnung}) {
        // Data column 2 of the macro and mapping grids gets the picker button.
        auto* delegate = new TMaterialDelegate(2, g->Model(), g);
        // The delegate's function is always set, so these grids always show the button. It reads
        // the form's MaterialWaehlen at click time and returns false when that is unset, so the
        // click then changes nothing.
        delegate->MaterialWaehlen = [this](QString& material) { return MaterialWaehlen && MaterialWaehlen(material); };
        g->setItemDelegate(delegate);
    }
    // Every page's tab is seen at the default size.
    const QMargins rand = ui->Haupt->contentsMargins();
    // The width is at least 640, or the tab bar's width plus margins and 24. For example, a 700 px
    // tab bar with 9 px margins gives 742; the height is 520.
    resize(std::max(640, PageControl1->tabBar()->sizeHint().width() + rand.left() + rand.right() + 24), 520);
}

QString TEinstellForm::kunde() const
{
    // The Kunde callback wins over the current order's customer. With neither, the result is
    // empty, and customer-only actions stay off.
    if (Kunde)
        return Kunde();
    return Globals().Auftrag ? Globals().Auftrag->Kunde : QString();
}

void TEinstellForm::AusEinstellungen()
{
    // While this is set, zuschnittskostenAnzeigen returns early, so controls being filled do not
    // write back into the settings.
    m_kopieren = true;
    for (const auto& e : m_e.Steuerelemente()) {
        switch (e->Klasse) {
        case K::TEdit: case K::TComboBox:
            if (auto* w = qobject_cast<QLineEdit*>(Steuerelement(e->Name)))
                w->setText(e->Text);
            break;
        case K::TRealEdit:
            if (auto* w = qobject_cast<TRealEdit*>(Steuerelement(e->Name))) {
                w->SetFormatReal(e->Format.FormatReal);
                w->SetFormatSize(e->Format.FormatSize);
                w->SetunitDesc(e->Format.unitDesc);
                w->setText(e->Text);
                // The enabled state also comes from the setting, not only the value.
                w->setEnabled(e->Enabled);
            }
            break;
        case K::TButtonEdit:
            if (auto* w = qobject_cast<TButtonEdit*>(Steuerelement(e->Name)))
                w->SetText(e->Text);
            break;
        case K::TCheckBox: case K::TRadioButton:
            if (auto* w = qobject_cast<QCheckBox*>(Steuerelement(e->Name)))
                w->setChecked(e->Checked);
            break;
        case K::TImageCheckBox:
            if (auto* w = qobject_cast<TImageCheckBox*>(Steuerelement(e->Name)))
                w->SetState(static_cast<TCheckBoxState>(e->State));
            break;
        case K::TRadioGroup:
            if (auto* g = qobject_cast<QButtonGroup*>(Steuerelement(e->Name))) {
                // An exclusive group will not uncheck its checked button. Switching exclusivity
                // off lets every button be cleared when ItemIndex matches no id, for example -1.
                g->setExclusive(false);
                for (QAbstractButton* b : g->buttons())
                    b->setChecked(g->id(b) == e->ItemIndex);
                g->setExclusive(true);
            }
            break;
        case K::TTrackBar:
            if (auto* w = qobject_cast<QSlider*>(Steuerelement(e->Name)))
                w->setValue(e->Position);
            break;
        case K::TListBox: case K::TMemo:
            if (auto* w = qobject_cast<QPlainTextEdit*>(Steuerelement(e->Name)))
                w->setPlainText(e->Lines.join(u'\n'));
            break;
        case K::TMyGrid:
            if (auto* w = qobject_cast<TMyGrid*>(Steuerelement(e->Name)))
                gridKopieren(*e->Grid, w->Model());
            break;
        }
    }
    m_kopieren = false;
    if (KostenLabel)
        KostenLabel->setText(m_e.KostenLabel());
    // Bold box and description column width are refreshed only after all values are in place.
    feldFocusChange();
    sonstigesBezeichnungenZeigen();
}

// The descriptions of the free settings are read whole: their column is
// as wide as the longest one.
void TEinstellForm::sonstigesBezeichnungenZeigen()
{
    TMyGrid* g = ui->SonstigesGrid;
    TMyGridModel& m = g->Model();
    const QFontMetrics fm(g->font());
    // The configured width is the floor, and 12 px is padding. For example, a longest text of 180
    // px with a configured 150 gives 192.
    int breite = m_e.Grid(QStringLiteral("SonstigesGrid")).Col(SonstigesSpalte::Bezeichnung).Width;
    for (int row = 1; row <= m.Rows(); ++row)
        breite = std::max(breite, fm.horizontalAdvance(m.GetCellText(SonstigesSpalte::Bezeichnung, row)) + 12);
    m.Col(SonstigesSpalte::Bezeichnung).Width = breite;
    m.NotifyHeaderChanged();
}

void TEinstellForm::InEinstellungen()
{
    for (const auto& e : m_e.Steuerelemente()) {
        switch (e->Klasse) {
        case K::TEdit: case K::TComboBox:
            if (auto* w = qobject_cast<QLineEdit*>(Steuerelement(e->Name)))
                e->Text = w->text();
            break;
        case K::TRealEdit:
            if (auto* w = qobject_cast<TRealEdit*>(Steuerelement(e->Name)))
                e->Text = w->text();
            break;
        case K::TButtonEdit:
            if (auto* w = qobject_cast<TButtonEdit*>(Steuerelement(e->Name)))
                e->Text = w->Text();
            break;
        case K::TCheckBox: case K::TRadioButton:
            if (auto* w = qobject_cast<QCheckBox*>(Steuerelement(e->Name)))
                e->Checked = w->isChecked();
            break;
        case K::TImageCheckBox:
            if (auto* w = qobject_cast<TImageCheckBox*>(Steuerelement(e->Name)))
                e->State = static_cast<int>(w->State());
            break;
        case K::TRadioGroup:
            if (auto* g = qobject_cast<QButtonGroup*>(Steuerelement(e->Name)))
                e->ItemIndex = g->checkedId();
            break;
        case K::TTrackBar:
            if (auto* w = qobject_cast<QSlider*>(Steuerelement(e->Name)))
                e->Position = w->value();
            break;
        case K::TListBox: case K::TMemo:
            if (auto* w = qobject_cast<QPlainTextEdit*>(Steuerelement(e->Name))) {
                const QString text = w->toPlainText();
                // An empty memo gives an empty list rather than one empty line; "a\nb" gives two
                // lines.
                e->Lines = text.isEmpty() ? QStringList() : text.split(u'\n');
            }
            break;
        case K::TMyGrid:
            // Same copy as in AusEinstellungen, in the other direction: form grid into settings
            // grid.
            if (auto* w = qobject_cast<TMyGrid*>(Steuerelement(e->Name)))
                gridKopieren(w->Model(), *e->Grid);
            break;
        }
    }
}

void TEinstellForm::zuschnittskostenAnzeigen()
{
    if (m_kopieren)
        return;
    TRealEdit* kosten = ui->Zuschnittskosten;
    // The entry must exist. The cost text and type go into the settings, then text and enabled
    // state are read back, since SetState may change them; the label follows.
    TSteuerelement* k = m_e.Element(QStringLiteral("Zuschnittskosten"));
    k->Text = kosten->text();
    m_e.SetState(QStringLiteral("ZuschnittskostenTyp"), static_cast<int>(ui->ZuschnittskostenTyp->State()));
    kosten->setText(k->Text);
    kosten->setEnabled(k->Enabled);
    KostenLabel->setText(m_e.KostenLabel());
}

void TEinstellForm::feldFocusChange()
{
    const int position = ui->FeldFocus->value();
    int feld = 0;
    for (QCheckBox* cb : {ui->KopierenMenge, ui->KopierenLaenge, ui->KopierenMaterial, ui->KopierenBemerkung,
                          ui->KopierenKennung, ui->KopierenSchnitt, ui->KopierenFestpreis, ui->KopierenUebermass}) {
        QFont f = cb->font();
        // Pre-increment numbers the boxes from 1. Position 3 bolds KopierenMaterial; 0 or above 8
        // bolds none.
        f.setBold(++feld == position);
        cb->setFont(f);
    }
}

void TEinstellForm::seiteGewechselt()
{
    // The customer button is visible only on the Excel page and only when there is a customer.
    ExcelImportFuerKunde->setVisible(PageControl1->currentWidget() == TabSheetExcel && !kunde().isEmpty());
    if (PageControl1->currentWidget() == TabSheetExcel)
        TabSheetExcelShow();
}

void TEinstellForm::TabSheetExcelShow()
{
    // The first subpage is reset each time.
    ExcelPages->setCurrentIndex(0);
    const QString k = kunde();
    ExcelImportFuerKunde->setEnabled(!k.isEmpty());
    bool geladen = false;
    // A load error is shown and counts as not loaded, since geladen stays false.
    try {
        geladen = ExcelImportKundeLaden(k);
    } catch (const std::exception& fehler) {
        platform::MessageDlg(platform::exceptionText(fehler), platform::MsgType::Error, {platform::mrOk});
    }
    if (geladen) {
        // The customer values are copied with m_kopieren set, as in AusEinstellungen.
        m_kopieren = true;
        ui->KeineArtikelImportierenKunde->setChecked(m_e.Checked(QStringLiteral("KeineArtikelImportierenKunde")));
        ui->ExcelSheetFilterKunde->setText(m_e.Text(QStringLiteral("ExcelSheetFilterKunde")));
        gridKopieren(m_e.Grid(QStringLiteral("ExcelGridKunde")), ui->ExcelGridKunde->Model());
        m_kopieren = false;
    }
    // The customer subpage (index 1) exists only when a customer mapping was loaded.
    ExcelPages->setTabVisible(1, geladen);
}

void TEinstellForm::kundeSpeichern()
{
    // The form values go into the settings first, because ExcelImportKundeSpeichern writes the
    // settings' customer entries under the customer's name. Errors are only shown.
    m_e.SetChecked(QStringLiteral("KeineArtikelImportierenKunde"),
                   ui->KeineArtikelImportierenKunde->isChecked());
    m_e.SetText(QStringLiteral("ExcelSheetFilterKunde"), ui->ExcelSheetFilterKunde->text());
    gridKopieren(ui->ExcelGridKunde->Model(), m_e.Grid(QStringLiteral("ExcelGridKunde")));
    try {
        ExcelImportKundeSpeichern(kunde());
    } catch (const std::exception& fehler) {
        platform::MessageDlg(platform::exceptionText(fehler), platform::MsgType::Error, {platform::mrOk});
    }
}

void TEinstellForm::ExcelImportFuerKundeClick()
{
    // Save, load again, then switch to the customer subpage if loading made it visible.
    kundeSpeichern();
    TabSheetExcelShow();
    if (ExcelPages->isTabVisible(1))
        ExcelPages->setCurrentIndex(1);
}

void TEinstellForm::sonstigesZeileEingefuegt(int dataRow)
{
    TMyGrid* g = ui->SonstigesGrid;
    QString key;
    QString hinweis;
    // Both prompts must be confirmed; on cancel the inserted row stays empty.
    if (!platform::InputQuery(QStringLiteral("Key"), QStringLiteral("Key:"), key))
        return;
    if (!platform::InputQuery(QStringLiteral("Hinweis"), QStringLiteral("Hinweis:"), hinweis))
        return;
    g->SetCellText(SonstigesSpalte::Bezeichnung, dataRow, hinweis);
    g->SetCellText(SonstigesSpalte::Key, dataRow, key);
}

bool TEinstellForm::EinstellungenZeigen(QWidget* seite)
{
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabVisible(i, !seite || PageControl1->widget(i) == seite);
    // Values are loaded fresh on every show, so edits from an earlier cancelled run are gone.
    AusEinstellungen();
    PageControl1->setCurrentWidget(seite ? seite : PageControl1->widget(0));
    // The Excel page is prepared even when another page is shown first.
    TabSheetExcelShow();
    seiteGewechselt();
    return Abschliessen(exec());
}

bool TEinstellForm::Abschliessen(int modalResult)
{
    if (modalResult == QDialog::Accepted) {
        InEinstellungen();
        // The result is whether writing the settings file succeeded.
        return EinstellungenSchreiben(m_e, AktuellesAuftragsGrid());
    }
    // Cancel reads the ini file again. This also drops changes made in the settings object during
    // the dialog, such as those from zuschnittskostenAnzeigen.
    m_e.EinstellungenLesen(EinstellungenIni(), AktuellesAuftragsGrid());
    AusEinstellungen();
    PageControl1->setCurrentIndex(0);
    return false;
}

void TEinstellForm::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter move to the next control, except in multi-line edits, where they insert a
    // line break; so these keys never end the dialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !qobject_cast<QPlainTextEdit*>(focusWidget())) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TEinstellForm::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the customer grid saves the customer mapping when there is a customer. The event is
    // not consumed.
    if (watched == ui->ExcelGridKunde && event->type() == QEvent::FocusOut && !kunde().isEmpty())
        kundeSpeichern();
    TMyGrid* sg = ui->SonstigesGrid;
    // A tooltip over visible column 1 shows the full description above its key, or only the key
    // when the description is empty, and consumes the event.
    if (watched == sg->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int col = 0, row = 0;
        if (sg->CellAt(help->pos(), col, row) && col == 1) {
            // The whole description, then the key under which it is read.
            const int dataRow = sg->Model().DataRowOf(row);
            const QString key = sg->GetCellText(SonstigesSpalte::Key, dataRow);
            const QString bezeichnung = sg->GetCellText(SonstigesSpalte::Bezeichnung, dataRow);
            QToolTip::showText(help->globalPos(), bezeichnung.isEmpty() ? key : bezeichnung + u'\n' + key, sg);
            return true;
        }
    }
    // Every other event takes the dialog's normal path.
    return QDialog::eventFilter(watched, event);
}
