#include "app/ui/EinstellungenForm.h"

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
#include "platform/Interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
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
#include <QVBoxLayout>

#include <exception>

namespace {

using K = TSteuerelementKlasse;

const char* const kKopieren[8] = {"KopierenMenge",     "KopierenLaenge",  "KopierenMaterial",  "KopierenBemerkung",
                                  "KopierenKennung",   "KopierenSchnitt", "KopierenFestpreis", "KopierenUebermass"};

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

template <class T>
QList<QObject*> kinder(const QObject& form, const QString& name)
{
    QList<QObject*> r;
    for (T* c : form.findChildren<T*>(name))
        r.append(c);
    return r;
}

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

TImageCheckBox* bildBox(QWidget* parent, const char* name, const QString& caption, const QString& ja,
                        const QString& nein, const QString& grau = QString())
{
    auto* b = NeueOptionsBox(parent, QLatin1String(name), caption, ja, nein, grau);
    // Caption at the left, slider and state text at the right edge.
    b->SetAlignment(Qt::AlignRight);
    // The control has no size hint of its own.
    b->setMinimumSize(420, 24);
    b->setMaximumWidth(420);
    return b;
}

TRealEdit* realEdit(QWidget* parent, const char* name)
{
    auto* r = new TRealEdit(parent);
    r->setObjectName(QLatin1String(name));
    r->setMaximumWidth(120);
    return r;
}

TMyGrid* grid(QWidget* parent, const char* name)
{
    auto* g = new TMyGrid(parent);
    g->setObjectName(QLatin1String(name));
    return g;
}

TButtonEdit* ordnerEdit(QWidget* parent, const char* name)
{
    auto* b = new TButtonEdit(parent);
    b->setObjectName(QLatin1String(name));
    // The folder glyph of a symbol font does not exist here: the usual
    // browse caption instead.
    b->SetButtonCaption(QStringLiteral("\u2026"));
    b->OnButtonClick = [](TButtonEdit* edit) {
        QString ordner = edit->Text();
        if (SelectFolder(ordner, QString()))
            edit->SetText(ordner);
    };
    return b;
}

} // namespace

std::span<const TEinstellBindung> EinstellBindungen()
{
    return kBindungen;
}

TSonstigesDelegate::TSonstigesDelegate(const TMyGridModel& grid, QObject* parent)
    : QStyledItemDelegate(parent), m_grid(grid)
{
}

bool TSonstigesDelegate::istPasswort(const QModelIndex& index) const
{
    const int row = m_grid.DataRowOf(index.row() + 1);
    return m_grid.DataColOf(index.column() + 1) == SonstigesSpalte::Daten
        && IstPasswortKey(m_grid.GetCellText(SonstigesSpalte::Key, row));
}

QString TSonstigesDelegate::Anzeige(const QModelIndex& index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!istPasswort(index) || text.isEmpty())
        return text;
    return QString(8, QChar(0x25CF));
}

void TSonstigesDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = Anzeige(index);
}

QWidget* TSonstigesDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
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
    if (istEinheit(index) && !(index.flags() & Qt::ItemIsEditable))
        option->backgroundBrush = option->palette.button();
}

QWidget* TExcelDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    if (!istEinheit(index))
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->addItems({QStringLiteral("cm"), QStringLiteral("mm")});
    return combo;
}

void TExcelDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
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
    if (m_grid.DataColOf(index.column() + 1) != m_dataCol || !MaterialWaehlen)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* edit = new TButtonEdit(parent);
    edit->SetButtonCaption(QStringLiteral("..."));
    edit->SetButtonFont(QFont());
    edit->OnButtonClick = [this](TButtonEdit* e) {
        QString material = e->Text();
        if (MaterialWaehlen(material))
            e->SetText(material);
    };
    return edit;
}

TEinstellForm::TEinstellForm(TEinstellungen& einstellungen, QWidget* parent) : QDialog(parent), m_e(einstellungen)
{
    setObjectName(QStringLiteral("EinstellForm"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    aufbauen();
    for (const TEinstellBindung& b : kBindungen) {
        const QString name = QLatin1String(b.Name);
        const QList<QObject*> gefunden = Steuerelemente(name, b.Klasse);
        m_bindung.insert(name, gefunden.size() == 1 ? gefunden.front() : nullptr);
    }
    AusEinstellungen();
}

TEinstellForm::~TEinstellForm() = default;

QList<QObject*> TEinstellForm::Steuerelemente(const QString& name, TSteuerelementKlasse klasse) const
{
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
    return {};
}

void TEinstellForm::aufbauen()
{
    auto* haupt = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    haupt->addWidget(PageControl1);

    // "Bestand"
    auto* bestand = new QWidget;
    auto* bl = new QVBoxLayout(bestand);
    bl->addWidget(bildBox(bestand, "Nachbestellen", QStringLiteral("Lagerbestand:"), QStringLiteral("Mit Nachbestellen"),
                          QStringLiteral("Ohne Nachbestellen"), QStringLiteral("Ohne Lagerbestand")));
    bl->addWidget(bildBox(bestand, "ResteVerwenden", QStringLiteral("Reste verwenden:"), QStringLiteral("Ja"), QStringLiteral("Nein")));
    auto* bf = new QFormLayout;
    bf->addRow(QStringLiteral("Mindestausnutzung der Reste: "), realEdit(bestand, "RestAusnutzung"));
    bl->addLayout(bf);
    bl->addWidget(bildBox(bestand, "BestandAutomatisch", QStringLiteral("Bestandsverwaltung:"),
                          QStringLiteral("Automatisch beim Drucken"), QStringLiteral("Manuell")));
    auto* bf2 = new QFormLayout;
    bf2->addRow(QStringLiteral("Mindestl\u00E4nge der Reste:"), realEdit(bestand, "MindestRestlaenge"));
    bl->addLayout(bf2);
    bl->addWidget(bildBox(bestand, "ResteEinzelnSpeichern", QStringLiteral("Reste einzeln speichern:"), QStringLiteral("Ja"), QStringLiteral("Nein")));
    bl->addWidget(bildBox(bestand, "Bestandsfreigabe", QStringLiteral("Bestandsfreigabe:"), QStringLiteral("Ja"), QStringLiteral("Nein")));
    bl->addWidget(bildBox(bestand, "LagerortAbfragen", QStringLiteral("Lagerort abfagen:"), QStringLiteral("Ja"), QStringLiteral("Nein")));
    bl->addStretch();
    PageControl1->addTab(bestand, QStringLiteral("Bestand"));

    // "Kalkulation"
    auto* kalk = new QWidget;
    auto* kl = new QVBoxLayout(kalk);
    auto* kf = new QFormLayout;
    kf->addRow(QStringLiteral("Aufschlag:"), realEdit(kalk, "AufschlagPRZ"));
    kf->addRow(QStringLiteral("MWSt:"), realEdit(kalk, "MWST"));
    kl->addLayout(kf);
    auto* menge = new QGroupBox(QStringLiteral("Mengenberechnung"), kalk);
    menge->setObjectName(QStringLiteral("Mengenberechnung"));
    auto* ml = new QVBoxLayout(menge);
    auto* mengeGruppe = new QButtonGroup(menge);
    mengeGruppe->setObjectName(QStringLiteral("MengenberechnungItems"));
    const QStringList items = m_e.Element(QStringLiteral("Mengenberechnung"))->Lines;
    for (int i = 0; i < items.size(); ++i) {
        auto* rb = new QRadioButton(items.at(i), menge);
        mengeGruppe->addButton(rb, i);
        ml->addWidget(rb);
    }
    kl->addWidget(menge);
    kl->addWidget(bildBox(kalk, "ZuschnittskostenTyp", QStringLiteral("Zuschnittskosten:"), QStringLiteral("Nach Schnitten"),
                          QStringLiteral("Keine"), QStringLiteral("Nach Zeit")));
    auto* kosten = new QHBoxLayout;
    KostenLabel = new QLabel(kalk);
    KostenLabel->setObjectName(QStringLiteral("KostenLabel"));
    kosten->addWidget(KostenLabel);
    kosten->addWidget(realEdit(kalk, "Zuschnittskosten"));
    kosten->addStretch();
    kl->addLayout(kosten);
    kl->addWidget(bildBox(kalk, "ResteVermeiden", QStringLiteral("Reste vermeiden"), QStringLiteral("Ja"), QStringLiteral("Nein")));
    kl->addWidget(bildBox(kalk, "LangeTeileBevorzugen", QStringLiteral("Bevorzugt lange Teile"), QStringLiteral("Ja"), QStringLiteral("Nein")));
    kl->addWidget(bildBox(kalk, "VerschnittMaximiert", QStringLiteral("Verschnitt minimieren"), QStringLiteral("Ja"), QStringLiteral("Nein")));
    auto* kf2 = new QFormLayout;
    kf2->addRow(QStringLiteral("Faktor"), realEdit(kalk, "LangeTeileFaktor"));
    kl->addLayout(kf2);
    kl->addStretch();
    PageControl1->addTab(kalk, QStringLiteral("Kalkulation"));

    // "Pfade"
    auto* pfade = new QWidget;
    auto* pl = new QFormLayout(pfade);
    auto* memoZeile = new QHBoxLayout;
    auto* memo = new QPlainTextEdit(pfade);
    memo->setObjectName(QStringLiteral("Stammverzeichnisse"));
    memo->setMaximumHeight(90);
    auto* memoKnopf = new QToolButton(pfade);
    memoKnopf->setObjectName(QStringLiteral("StammverzeichnisseButton"));
    memoKnopf->setText(QStringLiteral("\u2026"));
    connect(memoKnopf, &QToolButton::clicked, this, [memo] {
        QString ordner = memo->toPlainText().section(u'\n', 0, 0);
        if (SelectFolder(ordner, QString()))
            memo->appendPlainText(ordner);
    });
    memoZeile->addWidget(memo);
    memoZeile->addWidget(memoKnopf, 0, Qt::AlignTop);
    pl->addRow(QStringLiteral("Stamm- Verz."), memoZeile);
    pl->addRow(QStringLiteral("Auftrag:"), ordnerEdit(pfade, "Auftragspfad"));
    pl->addRow(QStringLiteral("Import:"), ordnerEdit(pfade, "ImportPfad"));
    pl->addRow(QStringLiteral("PDF:"), ordnerEdit(pfade, "PDFPfad"));
    auto* filterIndex = new QLineEdit(pfade);
    filterIndex->setObjectName(QStringLiteral("ImportFilterIndex"));
    filterIndex->setVisible(false);
    PageControl1->addTab(pfade, QStringLiteral("Pfade"));

    // "Excel Import"
    TabSheetExcel = new QWidget;
    TabSheetExcel->setObjectName(QStringLiteral("TabSheetExcel"));
    auto* el = new QVBoxLayout(TabSheetExcel);
    ExcelPages = new QTabWidget(TabSheetExcel);
    ExcelPages->setObjectName(QStringLiteral("ExcelPages"));
    for (const bool furKunde : {false, true}) {
        auto* seite = new QWidget;
        auto* sl = new QVBoxLayout(seite);
        const QString endung = furKunde ? QStringLiteral("Kunde") : QString();
        auto* keine = new QCheckBox(QStringLiteral("Ignoriere Zeilen ohne L\u00E4nge "), seite);
        keine->setObjectName(QStringLiteral("KeineArtikelImportieren") + endung);
        sl->addWidget(keine);
        auto* filterZeile = new QFormLayout;
        auto* filter = new QLineEdit(seite);
        filter->setObjectName(QStringLiteral("ExcelSheetFilter") + endung);
        filterZeile->addRow(QStringLiteral("Filter f\u00FCr Arbeitsbl\u00E4tter"), filter);
        sl->addLayout(filterZeile);
        TMyGrid* g = grid(seite, furKunde ? "ExcelGridKunde" : "ExcelGrid");
        g->SetOptions(0);
        g->setItemDelegate(new TExcelDelegate(g->Model(), g));
        sl->addWidget(g);
        if (furKunde) {
            keine->setEnabled(false);
            filter->setEnabled(false);
            g->installEventFilter(this);
            TabSheetKunde = seite;
        }
        ExcelPages->addTab(seite, furKunde ? QStringLiteral("f\u00FCr diesen Kunden") : QStringLiteral("Allgemein"));
    }
    el->addWidget(ExcelPages);
    PageControl1->addTab(TabSheetExcel, QStringLiteral("Excel Import"));

    // "Sonstiges"
    auto* sonst = new QWidget;
    auto* sol = new QVBoxLayout(sonst);
    TMyGrid* sonstiges = grid(sonst, "SonstigesGrid");
    sonstiges->SetOptions(DefaultMyGridOptions | opInsertLine | opDeleteLine);
    sol->addWidget(sonstiges);
    PageControl1->addTab(sonst, QStringLiteral("Sonstiges"));

    // "Eingabe"
    auto* eingabe = new QWidget;
    auto* eil = new QHBoxLayout(eingabe);
    auto* kopieren = new QGroupBox(QStringLiteral("Zeile kopieren"), eingabe);
    auto* kgl = new QGridLayout(kopieren);
    const QStringList kopierTexte = {QStringLiteral("Menge"), QStringLiteral("L\u00E4nge"), QStringLiteral("Material"),
                                     QStringLiteral("Bemerkung"), QStringLiteral("Kennung"), QStringLiteral("Schnitt"),
                                     QStringLiteral("Festpreis"), QStringLiteral("\u00DCberma\u00DF")};
    for (int i = 0; i < 8; ++i) {
        auto* cb = new QCheckBox(kopierTexte.at(i), kopieren);
        cb->setObjectName(QLatin1String(kKopieren[i]));
        kgl->addWidget(cb, i, 0);
    }
    auto* feldFocus = new QSlider(Qt::Vertical, kopieren);
    feldFocus->setObjectName(QStringLiteral("FeldFocus"));
    feldFocus->setRange(1, 8);
    feldFocus->setInvertedAppearance(true);
    feldFocus->setToolTip(QStringLiteral("Springe auf dieses Feld"));
    connect(feldFocus, &QSlider::valueChanged, this, [this] { feldFocusChange(); });
    kgl->addWidget(feldFocus, 0, 1, 8, 1);
    auto* links = new QVBoxLayout;
    links->addWidget(kopieren);
    auto* taste = new QGroupBox(QStringLiteral("Kopieren-Taste"), eingabe);
    auto* tl = new QHBoxLayout(taste);
    auto* tasten = new QLineEdit(taste);
    tasten->setObjectName(QStringLiteral("KopierenTasten"));
    tasten->setMaximumWidth(40);
    tl->addWidget(tasten);
    links->addWidget(taste);
    links->addStretch();
    eil->addLayout(links);
    auto* makros = new QGroupBox(QStringLiteral("Eingabe-Makros"), eingabe);
    auto* mal = new QVBoxLayout(makros);
    auto* PageControl2 = new QTabWidget(makros);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    for (const char* name : {"Material", "Bemerkung", "Kennung", "Schnitt"}) {
        const QByteArray gridName = QByteArray("Makro") + name;
        PageControl2->addTab(grid(PageControl2, gridName.constData()), QLatin1String(name));
    }
    mal->addWidget(PageControl2);
    eil->addWidget(makros, 1);
    PageControl1->addTab(eingabe, QStringLiteral("Eingabe"));

    // "Material-Import"
    auto* matImport = new QWidget;
    auto* mil = new QVBoxLayout(matImport);
    mil->addWidget(grid(matImport, "Materialzuordnung"));
    PageControl1->addTab(matImport, QStringLiteral("Material-Import"));

    // "Größen"
    auto* groessen = new QWidget;
    auto* gl = new QVBoxLayout(groessen);
    gl->addWidget(bildBox(groessen, "NeuesMaterialAnlegen", QStringLiteral("Neues Material automatisch anlegen"),
                          QStringLiteral("Ja"), QStringLiteral("Nein")));
    gl->addWidget(bildBox(groessen, "AnschnittAnfangUndEnde", QStringLiteral("Anschnitt am "),
                          QStringLiteral("Anfang und Ende"), QStringLiteral("Anfang")));
    gl->addWidget(new QLabel(QStringLiteral("Neues Material mit folgenden Gr\u00F6\u00DFen anlegen:"), groessen));
    TMyGrid* standard = grid(groessen, "Standardgroessen");
    standard->SetOptions(0);
    gl->addWidget(standard);
    auto* gf = new QFormLayout;
    gf->addRow(QStringLiteral("Festpreis-Position"), realEdit(groessen, "Festpreis"));
    gl->addLayout(gf);
    PageControl1->addTab(groessen, QStringLiteral("Gr\u00F6\u00DFen"));

    auto* knoepfe = new QHBoxLayout;
    ExcelImportFuerKunde = new QPushButton(QStringLiteral("Excel-Import f\u00FCr diesen Kunden"), this);
    ExcelImportFuerKunde->setObjectName(QStringLiteral("ExcelImportFuerKunde"));
    ExcelImportFuerKunde->setAutoDefault(false);
    ExcelImportFuerKunde->hide();
    knoepfe->addWidget(ExcelImportFuerKunde);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setAutoDefault(false);
    box->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    knoepfe->addWidget(box);
    haupt->addLayout(knoepfe);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ExcelImportFuerKunde, &QPushButton::clicked, this, [this] { ExcelImportFuerKundeClick(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { seiteGewechselt(); });

    for (const char* name : {"ZuschnittskostenTyp", "LangeTeileBevorzugen", "ResteVermeiden", "VerschnittMaximiert"})
        findChild<TImageCheckBox*>(QLatin1String(name))->OnClick = [this](TImageCheckBox*) { zuschnittskostenAnzeigen(); };

    // Every grid shows the columns of its settings entry.
    for (const auto& e : m_e.Steuerelemente())
        if (e->Klasse == K::TMyGrid)
            if (TMyGrid* g = findChild<TMyGrid*>(e->Name))
                spaltenKopieren(*e->Grid, g->Model());
    TMyGrid* sg = findChild<TMyGrid*>(QStringLiteral("SonstigesGrid"));
    sg->horizontalHeader()->setVisible(false);
    sg->setItemDelegate(new TSonstigesDelegate(sg->Model(), sg));
    sg->Model().OnInsertRow = [this](int dataRow) { sonstigesZeileEingefuegt(dataRow); };
    sg->OnMouseDown = [](TMyGrid* g, Qt::MouseButtons buttons, Qt::KeyboardModifiers, const QPoint& pos) {
        int col = 0, row = 0;
        if (!(buttons & Qt::RightButton) || !g->CellAt(pos, col, row) || col != 1)
            return;
        const int dataRow = g->Model().DataRowOf(row);
        QString hinweis = g->GetCellText(g->Model().DataColOf(1), dataRow);
        if (platform::InputQuery(QStringLiteral("Hinweis"), QStringLiteral("Hinweis:"), hinweis))
            g->SetCellText(g->Model().DataColOf(1), dataRow, hinweis);
    };
    sg->viewport()->installEventFilter(this);
    for (const char* name : {"MakroMaterial", "Materialzuordnung"}) {
        TMyGrid* g = findChild<TMyGrid*>(QLatin1String(name));
        auto* delegate = new TMaterialDelegate(2, g->Model(), g);
        delegate->MaterialWaehlen = [this](QString& material) { return MaterialWaehlen && MaterialWaehlen(material); };
        g->setItemDelegate(delegate);
    }
    // Every page's tab is seen at the default size.
    const QMargins rand = haupt->contentsMargins();
    resize(std::max(640, PageControl1->tabBar()->sizeHint().width() + rand.left() + rand.right() + 24), 520);
}

QString TEinstellForm::kunde() const
{
    if (Kunde)
        return Kunde();
    return Globals().Auftrag ? Globals().Auftrag->Kunde : QString();
}

void TEinstellForm::AusEinstellungen()
{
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
    feldFocusChange();
    sonstigesBezeichnungenZeigen();
}

// The descriptions of the free settings are read whole: their column is
// as wide as the longest one.
void TEinstellForm::sonstigesBezeichnungenZeigen()
{
    TMyGrid* g = findChild<TMyGrid*>(QStringLiteral("SonstigesGrid"));
    if (!g)
        return;
    TMyGridModel& m = g->Model();
    const QFontMetrics fm(g->font());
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
                e->Lines = text.isEmpty() ? QStringList() : text.split(u'\n');
            }
            break;
        case K::TMyGrid:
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
    auto* typ = findChild<TImageCheckBox*>(QStringLiteral("ZuschnittskostenTyp"));
    auto* kosten = findChild<TRealEdit*>(QStringLiteral("Zuschnittskosten"));
    TSteuerelement* k = m_e.Element(QStringLiteral("Zuschnittskosten"));
    k->Text = kosten->text();
    m_e.SetState(QStringLiteral("ZuschnittskostenTyp"), static_cast<int>(typ->State()));
    kosten->setText(k->Text);
    kosten->setEnabled(k->Enabled);
    KostenLabel->setText(m_e.KostenLabel());
}

void TEinstellForm::feldFocusChange()
{
    const int position = findChild<QSlider*>(QStringLiteral("FeldFocus"))->value();
    for (int i = 0; i < 8; ++i) {
        auto* cb = findChild<QCheckBox*>(QLatin1String(kKopieren[i]));
        QFont f = cb->font();
        f.setBold(i + 1 == position);
        cb->setFont(f);
    }
}

void TEinstellForm::seiteGewechselt()
{
    ExcelImportFuerKunde->setVisible(PageControl1->currentWidget() == TabSheetExcel && !kunde().isEmpty());
    if (PageControl1->currentWidget() == TabSheetExcel)
        TabSheetExcelShow();
}

void TEinstellForm::TabSheetExcelShow()
{
    ExcelPages->setCurrentIndex(0);
    const QString k = kunde();
    ExcelImportFuerKunde->setEnabled(!k.isEmpty());
    bool geladen = false;
    try {
        geladen = ExcelImportKundeLaden(k);
    } catch (const std::exception& fehler) {
        platform::MessageDlg(platform::exceptionText(fehler), platform::MsgType::Error, {platform::mrOk});
    }
    if (geladen) {
        m_kopieren = true;
        findChild<QCheckBox*>(QStringLiteral("KeineArtikelImportierenKunde"))->setChecked(m_e.Checked(QStringLiteral("KeineArtikelImportierenKunde")));
        findChild<QLineEdit*>(QStringLiteral("ExcelSheetFilterKunde"))->setText(m_e.Text(QStringLiteral("ExcelSheetFilterKunde")));
        gridKopieren(m_e.Grid(QStringLiteral("ExcelGridKunde")), findChild<TMyGrid*>(QStringLiteral("ExcelGridKunde"))->Model());
        m_kopieren = false;
    }
    ExcelPages->setTabVisible(1, geladen);
}

void TEinstellForm::kundeSpeichern()
{
    m_e.SetChecked(QStringLiteral("KeineArtikelImportierenKunde"),
                   findChild<QCheckBox*>(QStringLiteral("KeineArtikelImportierenKunde"))->isChecked());
    m_e.SetText(QStringLiteral("ExcelSheetFilterKunde"), findChild<QLineEdit*>(QStringLiteral("ExcelSheetFilterKunde"))->text());
    gridKopieren(findChild<TMyGrid*>(QStringLiteral("ExcelGridKunde"))->Model(), m_e.Grid(QStringLiteral("ExcelGridKunde")));
    try {
        ExcelImportKundeSpeichern(kunde());
    } catch (const std::exception& fehler) {
        platform::MessageDlg(platform::exceptionText(fehler), platform::MsgType::Error, {platform::mrOk});
    }
}

void TEinstellForm::ExcelImportFuerKundeClick()
{
    kundeSpeichern();
    TabSheetExcelShow();
    if (ExcelPages->isTabVisible(1))
        ExcelPages->setCurrentIndex(1);
}

void TEinstellForm::sonstigesZeileEingefuegt(int dataRow)
{
    TMyGrid* g = findChild<TMyGrid*>(QStringLiteral("SonstigesGrid"));
    QString key;
    QString hinweis;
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
    AusEinstellungen();
    PageControl1->setCurrentWidget(seite ? seite : PageControl1->widget(0));
    TabSheetExcelShow();
    seiteGewechselt();
    return Abschliessen(exec());
}

bool TEinstellForm::Abschliessen(int modalResult)
{
    if (modalResult == QDialog::Accepted) {
        InEinstellungen();
        return EinstellungenSchreiben(m_e);
    }
    m_e.EinstellungenLesen(EinstellungenIni());
    AusEinstellungen();
    PageControl1->setCurrentIndex(0);
    return false;
}

void TEinstellForm::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !qobject_cast<QPlainTextEdit*>(focusWidget())) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TEinstellForm::eventFilter(QObject* watched, QEvent* event)
{
    TMyGrid* kundeGrid = findChild<TMyGrid*>(QStringLiteral("ExcelGridKunde"));
    if (watched == kundeGrid && event->type() == QEvent::FocusOut && !kunde().isEmpty())
        kundeSpeichern();
    TMyGrid* sg = findChild<TMyGrid*>(QStringLiteral("SonstigesGrid"));
    if (sg && watched == sg->viewport() && event->type() == QEvent::ToolTip) {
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
    return QDialog::eventFilter(watched, event);
}
