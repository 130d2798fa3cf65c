/*
 * One dialog edits the rows of whichever table a TDataSource hands it. It has a table page, where
 * DBGrid shows a TZTableModel, and a record page built from Form_<table>.DDF in the program folder
 * or, when that file is missing, from one label and one edit per field. m_zeile is the current
 * row, which navigation, the record page and the stock panel all share; ZeileSetzen writes pending
 * input back before it moves. StammdatenBearbeiten sets up the model, shows the dialog and then
 * writes back and drops the model. The tables Rest, Laengen and KVHBSH get extra behaviour, and a
 * single instance is kept as registered global state.
 */
#include "app/ui/StammdatenForm.h"

#include "ui_StammdatenForm.h"

#include "Allgemeines/DBErweiterungen.h"
#include "Allgemeines/DBLookup.h"
#include "Allgemeines/DebugLog.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/ZTableModel.h"
#include "Allgemeines/ui/MyGrid.h"
#include "app/Bestandsverwaltung.h"
#include "app/DataModul.h"
#include "app/FormularBeschreibung.h"
#include "app/Globals.h"
#include "app/ResteImport.h"
#include "app/VerarbeitungBuchung.h"
#include "platform/GlobalState.h"
#include "platform/GuardedSlot.h"
#include "platform/Interaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include <algorithm>
#include <functional>

namespace {

// Holds the one dialog. The registration runs on the first call, and its callback deletes the
// dialog and clears the pointer. QPointer also turns null when the dialog is destroyed elsewhere,
// so StammdatenForm then builds a new one.
QPointer<TStammdatenForm>& stammdatenFormPtr()
{
    static QPointer<TStammdatenForm> form;
    static const bool registered = platform::registerGlobalState(QStringLiteral("StammdatenForm"), [] {
        delete form.data();
        form = nullptr;
    });
    Q_UNUSED(registered);
    return form;
}

// Compares table names ignoring case, so a table named "rest" matches "Rest"; a null table never
// matches.
bool istTabelle(const TZTable* t, const char* name)
{
    return t && t->TableName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// A file of the folder by its name, ignoring case when the exact name is missing.
QString dateiImOrdner(const QString& ordner, const QString& name)
{
    // The exact name is tried first so that the usual case needs no listing. If several files
    // differ only in case, the first one listed wins.
    const QDir dir(ordner);
    if (dir.exists(name))
        return dir.filePath(name);
    for (const QString& n : dir.entryList(QDir::Files))
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(n);
    return QString();
}

void melden(const QString& text)
{
    platform::MessageDlg(text, platform::MsgType::Error, {platform::mrOk});
}

// Reads a bound control as the text the model stores. A check box gives "J" or "N", and any other
// type, radio buttons included, gives an empty string.
QString steuerText(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        return m->toPlainText();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* c = qobject_cast<QCheckBox*>(w))
        return c->isChecked() ? QStringLiteral("J") : QStringLiteral("N");
    return QString();
}

// Read-only edits stay selectable; every other kind of control is disabled instead.
void nurLesenSetzen(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setReadOnly(true);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setReadOnly(true);
    else
        w->setEnabled(false);
}

// A combo box whose list is read when it drops down.
class TAuswahlCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Called on each drop-down. While it is unset, the items added when the box was created stay
    // as they are.
    std::function<QStringList()> Fuellen;

    void showPopup() override
    {
        if (Fuellen) {
            // The current text is kept across the refill even when the fresh list lacks it, since
            // the box is editable.
            const QString text = currentText();
            clear();
            addItems(Fuellen());
            setCurrentText(text);
        }
        QComboBox::showPopup();
    }
};

// The counterpart of steuerText; a control of any other type, a radio button included, is left
// unchanged.
void steuerSetzen(QWidget* w, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setPlainText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentText(text);
    else if (auto* c = qobject_cast<QCheckBox*>(w))
        c->setChecked(JNToBool(text));
}

} // namespace

// Builds only the fixed parts. The table, the model and the record page come from
// StammdatenBearbeiten, so one dialog serves every table in turn.
TStammdatenForm::TStammdatenForm(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::StammdatenForm>())
{
    m_ui->setupUi(this);
    // Form files named Form_<table>.DDF are looked up in this folder.
    FormularOrdner = Globals().ProgrammVerzeichnis;
    m_ui->BestandPanel->hide();
    m_ui->FormEdit->hide();
    BestandGridEinrichten(m_ui->BestandGrid->Model());
    // Each finished cell edit in the stock panel is booked at once by BestandAendern.
    m_ui->BestandGrid->Model().OnEndCellEdit = [this](int col, int row) { BestandAendern(col, row); };
    // A paste or a deletion in the stock panel books cell by cell as typing
    // does, or is refused whole; its rows are the stored lengths, so none
    // is added, duplicated or removed there.
    m_ui->BestandGrid->OnPasteFromClipboard = [this](TMyGrid* grid, QString& text) {
        const TGridSelection sel = grid->Selection();
        // The pasted block is placed starting at the current cell.
        bestandEintragen(BestandBlock(text), sel.CurrentCol, sel.CurrentRow);
        text.clear();
    };
    m_ui->BestandGrid->OnDeleteSelection = [this](TMyGrid*, const TGridSelection& sel) {
        // Without a block selection the deletion would take whole rows, which the stock panel
        // refuses.
        if (!sel.hasBlock()) {
            melden(QStringLiteral("Im Bestand werden keine Zeilen gelöscht; der Bestand wurde nicht geändert."));
            return true;
        }
        // A block is cleared by booking an empty text into each of its cells: columns 2..3 by rows
        // 1..4 give four rows of two empty strings.
        const QStringList leer(sel.BlockRight - sel.BlockLeft + 1, QString());
        bestandEintragen(QList<QStringList>(sel.BlockBottom - sel.BlockTop + 1, leer), sel.BlockLeft, sel.BlockTop);
        return true;
    };
    // Only the first three actions of the grid's popup stay usable.
    for (QAction* a : m_ui->BestandGrid->PopupMenu()->actions().mid(3)) {
        a->setEnabled(false);
        a->setVisible(false);
    }

    // SpeedButton5, 2, 1 and 6 go to the first, previous, next and last row. ZeileSetzen ignores
    // any target outside the rows, so the -1 that an empty model gives does nothing.
    connect(m_ui->SpeedButton5, &QToolButton::clicked, this, platform::guardedSlot([this] { ZeileSetzen(0); }));
    connect(m_ui->SpeedButton2, &QToolButton::clicked, this,
            platform::guardedSlot([this] { ZeileSetzen(AktuelleZeile() - 1); }));
    connect(m_ui->SpeedButton1, &QToolButton::clicked, this,
            platform::guardedSlot([this] { ZeileSetzen(AktuelleZeile() + 1); }));
    connect(m_ui->SpeedButton6, &QToolButton::clicked, this,
            platform::guardedSlot([this] { ZeileSetzen(m_model ? m_model->rowCount() - 1 : -1); }));
    connect(m_ui->SpeedButton4, &QToolButton::clicked, this, platform::guardedSlot([this] { DatensatzEinfuegen(); }));
    connect(m_ui->SpeedButton3, &QToolButton::clicked, this,
            platform::guardedSlot([this] { DatensatzLoeschen(true); }));
    connect(m_ui->SpeedButton7, &QToolButton::clicked, this,
            platform::guardedSlot([this] { Suchen(m_ui->SearchString->text()); }));
    connect(m_ui->SpeedButton8, &QToolButton::clicked, this, platform::guardedSlot([this] { ResteImportKlick(); }));
    connect(m_ui->BestandVerwaltenBtn, &QPushButton::clicked, this, platform::guardedSlot([this] {
        // Toggles the panel; BestandAnzeigen fills it only when it has just become visible.
        m_ui->BestandPanel->setVisible(m_ui->BestandPanel->isHidden());
        BestandAnzeigen();
    }));
    connect(m_ui->DruckenButton, &QPushButton::clicked, this, platform::guardedSlot([this] {
        StammdatenDrucken();
    }));
    connect(m_ui->PageControl, &QTabWidget::currentChanged, this,
            platform::guardedSlot([this](int seite) { SeiteGewechselt(seite); }));
    connect(m_ui->DBGrid, &QWidget::customContextMenuRequested, this,
            platform::guardedSlot([this](const QPoint& p) { popupZeigen(p); }));

    m_popup = new QMenu(this);
    // Adds a popup action that runs its handler through guardedSlot. The action is returned so
    // that the caller can name it for the findChild lookups in StammdatenBearbeiten and
    // popupZeigen.
    const auto eintrag = [this](const QString& text, const QKeySequence& taste, auto handler) {
        QAction* a = m_popup->addAction(text);
        a->setShortcut(taste);
        connect(a, &QAction::triggered, this, platform::guardedSlot(handler));
        return a;
    };
    eintrag(QStringLiteral("Datensatz einfügen"), QKeySequence(Qt::CTRL | Qt::Key_E), [this] { DatensatzEinfuegen(); });
    eintrag(QStringLiteral("Datensatz duplizieren"), QKeySequence(Qt::CTRL | Qt::Key_D), [this] {
        DatensatzDuplizieren();
    })->setObjectName(QStringLiteral("Duplizieren"));
    eintrag(QStringLiteral("Datensatz löschen"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
            [this] { DatensatzLoeschen(false); });
    eintrag(QStringLiteral("Zugang / Abgang eingeben"), {}, [this] { ZugangAbgangEingeben(); })
        ->setObjectName(QStringLiteral("ZugangAbgang"));
    eintrag(QStringLiteral("Gesperrt eingeben"), {}, [this] { GesperrtEingeben(); })
        ->setObjectName(QStringLiteral("Gesperrt"));
}

TStammdatenForm::~TStammdatenForm() = default;

int TStammdatenForm::AktuelleZeile() const
{
    // Both a missing model and an empty one give -1, so callers check a single value.
    return m_model && m_model->rowCount() > 0 ? m_zeile : -1;
}

void TStammdatenForm::ZeileSetzen(int zeile)
{
    if (!m_model || zeile < 0 || zeile >= m_model->rowCount())
        return;
    // Input is written back only when the row really changes; selecting the current row again just
    // refreshes the display.
    if (zeile != m_zeile)
        eingabenUebernehmen();
    m_zeile = zeile;
    // MoveTo takes the row plus one, the reverse of the RecNo() - 1 used elsewhere: row 0 is
    // record 1.
    m_table->MoveTo(zeile + 1);
    m_ui->DBGrid->selectRow(zeile);
    navigationAktualisieren();
    DatensatzAnzeigen();
    BestandAnzeigen();
}

// With no rows, n - 1 is -1 and m_zeile is -1, so both flags are true and all four buttons are
// disabled. The same happens with one row at row 0.
void TStammdatenForm::navigationAktualisieren()
{
    const int n = m_model ? m_model->rowCount() : 0;
    const bool anfang = m_zeile <= 0;
    const bool ende = m_zeile >= n - 1;
    m_ui->SpeedButton5->setEnabled(!anfang);
    m_ui->SpeedButton2->setEnabled(!anfang);
    m_ui->SpeedButton1->setEnabled(!ende);
    m_ui->SpeedButton6->setEnabled(!ende);
}

// Runs a whole editing session and returns only after the dialog closes. Datensatzseite opens the
// record page (index 1) instead of the table page.
void TStammdatenForm::StammdatenBearbeiten(TDataSource& Quelle, bool Datensatzseite)
{
    m_table = Quelle.DataSet;
    if (!m_table)
        return;
    m_zeile = -1;
    // Column 0 is the key. Laengen also keys on column 1, the column whose value
    // DatensatzDuplizieren asks for.
    QList<int> schluessel{0};
    if (istTabelle(m_table, "Laengen"))
        schluessel << 1;
    // The view is detached before the old model is replaced, so it never points at a destroyed
    // model.
    m_ui->DBGrid->setModel(nullptr);
    m_model = std::make_unique<TZTableModel>(*m_table, schluessel);
    // Postings and their reversal name a remnant by its ID.
    if (istTabelle(m_table, "Rest")) {
        m_model->SetNurLesen(0);
        m_model->Nachsortierung = QStringLiteral("Restmaterial;Laenge");
    }
    // If the rows cannot be read, the session ends here without showing the dialog.
    if (!m_model->Aktualisieren())
        return;
    m_ui->DBGrid->setModel(m_model.get());
    // Headings whole, with room for the sort arrow; cells as wide as their
    // texts up to 200 pixels (a longer text shows whole as its tooltip).
    QHeaderView* kopf = m_ui->DBGrid->horizontalHeader();
    // A column whose contents need 350 pixels is cut to 200, unless its heading alone needs more,
    // say 230, which is then kept.
    for (int c = 0; c < m_model->columnCount(); ++c) {
        m_ui->DBGrid->resizeColumnToContents(c);
        if (m_ui->DBGrid->columnWidth(c) > 200)
            m_ui->DBGrid->setColumnWidth(c, std::max(200, kopf->sectionSizeHint(c)));
    }
    // Each setModel brings a new selection model, so this connection is made per session. A row
    // set by ZeileSetzen already equals m_zeile and is not handled twice.
    connect(m_ui->DBGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            platform::guardedSlot([this](const QModelIndex& i) {
                if (i.isValid() && i.row() != m_zeile)
                    ZeileSetzen(i.row());
            }));
    // Printing is offered only for the Material table of DataModule1, compared by identity rather
    // than by name.
    const bool material = m_table == &DataModule1().Material;
    m_ui->DruckenButton->setVisible(material);
    m_ui->BestandVerwaltenBtn->setVisible(istTabelle(m_table, "KVHBSH"));
    m_ui->BestandPanel->hide();
    const bool rest = istTabelle(m_table, "Rest");
    m_ui->SpeedButton8->setEnabled(rest);
    findChild<QAction*>(QStringLiteral("ZugangAbgang"))->setVisible(rest);
    findChild<QAction*>(QStringLiteral("Gesperrt"))->setVisible(rest);
    m_ui->PageControl->setCurrentIndex(Datensatzseite ? 1 : 0);
    // m_seite holds the page last shown; SeiteGewechselt uses it to tell when the record page is
    // left.
    m_seite = m_ui->PageControl->currentIndex();
    // The record page is rebuilt for this table before read-only fields are marked, because
    // gebunden finds controls by name on that page.
    DatensatzFormularLaden();
    for (int f = 0; f < m_model->columnCount(); ++f)
        if (QWidget* w = m_model->NurLesen(f) ? gebunden(f) : nullptr)
            nurLesenSetzen(w);
    // The cursor stays where the caller put it (the options dialog's material).
    ZeileSetzen(std::max(m_table->RecNo() - 1, 0));
    navigationAktualisieren();

    // Zeigen, when set, takes the place of the modal exec; the result is not used either way.
    const int ergebnis = Zeigen ? Zeigen(*this) : exec();
    Q_UNUSED(ergebnis);
    // Pending input is written back before the model goes, and an active table is then refreshed.
    eingabenUebernehmen();
    m_ui->DBGrid->setModel(nullptr);
    m_model.reset();
    if (m_table->Active())
        m_table->Refresh();
}

// Record page ---------------------------------------------------------------

void TStammdatenForm::datensatzErzeugen(const TFormularElement& el, QWidget* eltern)
{
    // Builds one control from a form element by its class name, compared in lower case, and then
    // its children inside it. An unknown class becomes a frame, with a panel shape for tpanel and
    // a box shape otherwise.
    const QString k = el.Klasse.toLower();
    QWidget* w = nullptr;
    if (k == QLatin1String("tlabel")) {
        w = new QLabel(el.Caption, eltern);
    } else if (k == QLatin1String("tedit")) {
        auto* e = new QLineEdit(el.Text, eltern);
        w = e;
    } else if (k == QLatin1String("tcombobox")) {
        auto* c = new TAuswahlCombo(eltern);
        c->setEditable(true);
        // The first item, in upper case, can name a lookup; only combos placed directly on the
        // record page get one.
        const QString erster = el.Items.isEmpty() ? QString() : el.Items.front().toUpper();
        const QString tabelle = m_table->TableName();
        // Each lookup reads the field's values from the current table whenever the list drops
        // down. A database error gives an empty list, and only the material lookup keeps
        // duplicates.
        const auto feldListe = [tabelle](const QString& feld, bool alle) {
            return [tabelle, feld, alle] {
                QStringList werte;
                try {
                    DBSelectValues(tabelle, feld, QString(), &werte, -1, 0);
                } catch (const EDatabaseError&) {
                }
                if (!alle)
                    werte.removeDuplicates();
                return werte;
            };
        };
        if (eltern == m_ui->Datensatz) {
            if (erster == QLatin1String("MATERIALAUSWAHL"))
                c->Fuellen = feldListe(QStringLiteral("KVHSUCHBEGRIFF"), true);
            else if (erster == QLatin1String("GRUPPENAUSWAHL"))
                c->Fuellen = feldListe(QStringLiteral("Gruppe"), false);
            else if (erster == QLatin1String("LIEFERANTENAUSWAHL"))
                c->Fuellen = feldListe(QStringLiteral("Lieferant"), false);
        }
        // When a lookup is set, the first drop-down replaces these items, the keyword item
        // included.
        c->addItems(el.Items);
        c->setCurrentText(el.Text);
        w = c;
    } else if (k == QLatin1String("tcheckbox")) {
        auto* c = new QCheckBox(el.Caption, eltern);
        c->setChecked(el.Checked);
        w = c;
    } else if (k == QLatin1String("tradiobutton")) {
        auto* r = new QRadioButton(el.Caption, eltern);
        r->setChecked(el.Checked);
        w = r;
    } else if (k == QLatin1String("tmemo")) {
        w = new QPlainTextEdit(el.Items.join(u'\n'), eltern);
    } else if (k == QLatin1String("tgroupbox")) {
        w = new QGroupBox(el.Caption, eltern);
    } else if (k == QLatin1String("tbutton") || k == QLatin1String("tbitbtn")) {
        w = new QPushButton(el.Caption, eltern);
    } else if (k == QLatin1String("tmygrid")) {
        w = new TMyGrid(eltern);
    } else {
        auto* f = new QFrame(eltern);
        f->setFrameShape(k == QLatin1String("tpanel") ? QFrame::Panel : QFrame::Box);
        w = f;
    }
    // The name is what gebunden finds the control by; Rahmen places it in its parent's
    // coordinates.
    w->setObjectName(el.Name);
    w->setGeometry(el.Rahmen);
    w->show();
    for (const TFormularElement& kind : el.Kinder)
        datensatzErzeugen(kind, w);
}

void TStammdatenForm::DatensatzFormularLaden()
{
    QWidget* seite = m_ui->Datensatz;
    // Deleting the direct children also deletes everything nested inside them.
    for (QWidget* w : seite->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    if (!m_table)
        return;
    // The table KVHBSH looks for Form_KVHBSH.DDF, found in any letter case.
    const QString name = QStringLiteral("Form_") + m_table->TableName() + QStringLiteral(".DDF");
    const QString datei = dateiImOrdner(FormularOrdner, name);
    if (datei.isEmpty()) {
        // The labels are as wide as the longest field name.
        int breite = 100;
        for (int n = 1; n <= m_table->FieldCount(); ++n)
            breite = std::max(breite, seite->fontMetrics().horizontalAdvance(m_table->FieldName(n - 1)));
        int oben = 8;
        // Field n, counted from 1, gets Label<n> and Edit<n>; gebunden looks for Edit<feld+1>, so
        // field 0 binds to Edit1.
        for (int n = 1; n <= m_table->FieldCount(); ++n) {
            auto* label = new QLabel(m_table->FieldName(n - 1), seite);
            label->setObjectName(QStringLiteral("Label%1").arg(n));
            auto* edit = new QLineEdit(seite);
            edit->setObjectName(QStringLiteral("Edit%1").arg(n));
            const int h = edit->sizeHint().height();
            label->setGeometry(8, oben, breite, h);
            // Edits start 12 pixels right of the labels and are 200 wide; rows are one edit high
            // and 2 pixels apart.
            edit->setGeometry(8 + breite + 12, oben, 200, h);
            label->show();
            edit->show();
            oben += h + 2;
        }
        // A material's stock lengths are added, changed and removed here
        // too: an empty last row takes a new length, "Markierte Zellen löschen" of the
        // grid's popup removes one.
        if (istTabelle(m_table, "KVHBSH")) {
            auto* titel = new QLabel(QStringLiteral("Lagerlängen"), seite);
            titel->setObjectName(QStringLiteral("LaengenLabel"));
            titel->setGeometry(8, oben + 8, titel->sizeHint().width(), titel->sizeHint().height());
            oben += 8 + titel->sizeHint().height() + 2;
            auto* laengen = new TMyGrid(seite);
            laengen->setObjectName(QStringLiteral("LaengenGrid"));
            laengen->SetEditInsert(true);
            // The grid spans the label and edit columns plus another 200 pixels, and is 180 pixels
            // high.
            laengen->setGeometry(8, oben, 8 + breite + 12 + 200 + 200, 180);
            titel->show();
            laengen->show();
            oben += laengen->height();
        }
        // The page's minimum height holds every row with 8 pixels to spare below.
        seite->setMinimumHeight(oben + 8);
        return;
    }
    const TFormularErgebnis e = FormularDateiLesen(datei);
    // A form file that cannot be read is reported with its path, and the page stays empty.
    if (!e.Ok) {
        melden(QStringLiteral("Fehler im Formular ") + datei + QStringLiteral("\r\n") + e.Fehler);
        return;
    }
    for (const TFormularElement& kind : e.Formular.Kinder)
        datensatzErzeugen(kind, seite);
    seite->setMinimumHeight(e.Formular.Rahmen.height());
}

// Finds a field's control: first the generated Edit<n>, then the name that FeldSteuerName gives
// for the field name. Returns null when neither exists.
QWidget* TStammdatenForm::gebunden(int feld) const
{
    QWidget* seite = m_ui->Datensatz;
    if (auto* w = seite->findChild<QWidget*>(QStringLiteral("Edit%1").arg(feld + 1)))
        return w;
    const QString name = FeldSteuerName(m_table->FieldName(feld));
    return name.isEmpty() ? nullptr : seite->findChild<QWidget*>(name);
}

void TStammdatenForm::DatensatzAnzeigen()
{
    // Nothing is filled on the table page or without a current row.
    if (!m_model || m_ui->PageControl->currentIndex() != 1 || AktuelleZeile() < 0)
        return;
    for (int f = 0; f < m_model->columnCount(); ++f)
        if (QWidget* w = gebunden(f))
            steuerSetzen(w, m_model->data(m_model->index(m_zeile, f)).toString());
    if (auto* grid = m_ui->Datensatz->findChild<TMyGrid*>(QStringLiteral("LaengenGrid"));
        grid && istTabelle(m_table, "KVHBSH")) {
        laengenZeigen(grid->Model());
        // A material without lengths offers the row for the first one,
        // each time it is shown, not only when the grid gets the focus.
        grid->EnsureInsertRow();
    }
}

// Gives an empty string without a current row or without a KVHSUCHBEGRIFF field.
QString TStammdatenForm::aktuellesMaterial() const
{
    const int feld = m_table ? m_table->FindField(QStringLiteral("KVHSUCHBEGRIFF")) : -1;
    return AktuelleZeile() >= 0 && feld >= 0 ? m_table->RowValue(m_zeile, feld).toString() : QString();
}

void TStammdatenForm::laengenZeigen(TMyGridModel& g)
{
    // Both the stand and the grid are cleared first, so a failed read leaves both empty.
    // m_laengenStand later goes to LaengenGridSchreiben together with the edited grid.
    m_laengenStand.clear();
    g.SetRows(0);
    const QString material = aktuellesMaterial();
    if (material.isEmpty())
        return;
    try {
        m_laengenStand = LaengenGridFuellen(g, material);
    } catch (const EDatabaseError& e) {
        melden(e.Message());
    }
}

// Commits the stock panel's pending edit first and then the record page. It runs on a row change,
// a search, an insert, a duplicate and at the end of a session.
void TStammdatenForm::eingabenUebernehmen()
{
    // A stock typed in the panel and not left yet is booked first, as
    // leaving its cell does; the buttons that get here take no focus.
    m_ui->BestandGrid->EditorUebernehmen();
    DatensatzUebernehmen();
}

void TStammdatenForm::SeiteGewechselt(int seite)
{
    // Leaving the record page writes it back, as leaving the record does:
    // the table page shows what was typed, and nothing is dropped unasked.
    const bool verlassen = m_seite == 1 && seite != 1;
    // The stock panel's editor is committed on every page change, not only when the record page is
    // left.
    m_ui->BestandGrid->EditorUebernehmen();
    if (verlassen) {
        DatensatzUebernehmen();
        BestandAnzeigen();
    }
    m_seite = seite;
    DatensatzAnzeigen();
}

// Writes each control whose text differs into the current row. Returns false only when a stored
// record won a check; it returns true when nothing was written or when only reported errors
// occurred.
bool TStammdatenForm::DatensatzUebernehmen()
{
    // m_datensatzBusy keeps a nested call from writing the page a second time while this one runs;
    // such a call returns true at once.
    if (!m_model || m_datensatzBusy || m_seite != 1 || AktuelleZeile() < 0)
        return true;
    m_datensatzBusy = true;
    // A stock length typed and not left yet is part of the record: the
    // buttons that write it take no focus from its cell editor.
    if (auto* grid = m_ui->Datensatz->findChild<TMyGrid*>(QStringLiteral("LaengenGrid")))
        grid->EditorUebernehmen();
    // Every fault of the write-back goes into one message.
    QStringList fehler;
    // Messages the model adds to this list are shown together below; the pointer is reset before
    // the list goes out of scope.
    m_model->Fehlersammlung = &fehler;
    const int zeile = m_zeile;
    // The stored record won a check (the user dropped his change, or it
    // is gone and the rows were read again): nothing more of the page is
    // written, neither over it nor into the record now in its row.
    bool verworfen = false;
    for (int f = 0; f < m_model->columnCount() && !verworfen; ++f) {
        QWidget* w = m_model->NurLesen(f) ? nullptr : gebunden(f);
        if (!w)
            continue;
        const QString neu = steuerText(w);
        const QModelIndex i = m_model->index(zeile, f);
        const qsizetype gemeldet = fehler.size();
        // A failed setData that adds no message counts as the stored record winning. If field 2
        // fails silently, the loop stops and fields 3 and up are not written.
        if (neu != m_model->data(i).toString() && !m_model->setData(i, neu) && fehler.size() == gemeldet)
            verworfen = true;
    }
    m_model->Fehlersammlung = nullptr;
    // The length grid is written only when no change was dropped, and its errors join the same
    // message.
    if (auto* grid = m_ui->Datensatz->findChild<TMyGrid*>(QStringLiteral("LaengenGrid"));
        grid && !verworfen && istTabelle(m_table, "KVHBSH")) {
        try {
            fehler << LaengenGridSchreiben(grid->Model(), aktuellesMaterial(), m_laengenStand);
        } catch (const EDatabaseError& e) {
            fehler << e.Message();
        }
    }
    m_datensatzBusy = false;
    if (!fehler.isEmpty())
        melden(fehler.join(QStringLiteral("\r\n")));
    // The page shows what is stored, so that no later write-back puts the
    // dropped texts back unasked.
    if (verworfen)
        DatensatzAnzeigen();
    return !verworfen;
}

void TStammdatenForm::keyPressEvent(QKeyEvent* event)
{
    QWidget* w = focusWidget();
    // Return or Enter without modifiers moves the focus to the next control instead of reaching
    // QDialog's default-button handling. Grids and multi-line text keep the key.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier
        && !qobject_cast<QAbstractItemView*>(w) && !qobject_cast<QPlainTextEdit*>(w)
        && !qobject_cast<QTextEdit*>(w)) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Table commands ------------------------------------------------------------

void TStammdatenForm::Suchen(const QString& text)
{
    if (!m_model)
        return;
    eingabenUebernehmen();
    // The view is sorted by column 0 before looking up the record nearest to the text, and the row
    // found becomes current.
    m_model->sort(0, Qt::AscendingOrder);
    if (FindNearestByValues(*m_table, {text}))
        ZeileSetzen(m_table->RecNo() - 1);
}

void TStammdatenForm::DatensatzEinfuegen()
{
    if (!m_model)
        return;
    eingabenUebernehmen();
    // Fields other than the key start as empty variants.
    QVector<QVariant> werte(m_model->columnCount());
    if (istTabelle(m_table, "Rest")) {
        // A remnant gets a new ID; any other table asks for the key. A cancel or a blank answer
        // inserts nothing.
        werte[0] = NeueRestID();
    } else {
        // The key field names the record: without it nothing can be stored.
        QString schluessel;
        if (!platform::InputQuery(QStringLiteral("Datensatz einfügen"), m_table->FieldName(0) + QLatin1Char(':'),
                                  schluessel)
            || schluessel.trimmed().isEmpty())
            return;
        werte[0] = schluessel.trimmed();
    }
    Log(QStringLiteral("INSERT"));
    // The appended row becomes current only if Anfuegen succeeds.
    if (m_model->Anfuegen(werte))
        ZeileSetzen(m_model->rowCount() - 1);
}

void TStammdatenForm::DatensatzDuplizieren()
{
    if (AktuelleZeile() < 0)
        return;
    eingabenUebernehmen();
    QVector<QVariant> werte(m_model->columnCount());
    for (int f = 0; f < werte.size(); ++f)
        werte[f] = m_model->data(m_model->index(m_zeile, f), Qt::EditRole);
    if (istTabelle(m_table, "Rest")) {
        werte[0] = NeueRestID();
    } else {
        const int k = istTabelle(m_table, "Laengen") ? 1 : 0;
        QString neu = m_model->data(m_model->index(m_zeile, k)).toString();
        if (!platform::InputQuery(QStringLiteral("Zeile duplizieren"), QStringLiteral("Neuer Suchbegriff:"), neu))
            return;
        double zahl = 0;
        // A float key gets the parsed number when the trimmed answer parses; otherwise the answer
        // is stored as text.
        if (m_table->FieldType(k) == TFeldTyp::Float && TryStrToFloat(neu.trimmed(), zahl))
            werte[k] = zahl;
        else
            werte[k] = neu;
    }
    // Empty text fields after column 0 become a single space.
    for (int f = 1; f < werte.size(); ++f)
        if (m_table->FieldType(f) == TFeldTyp::Text && werte.at(f).toString().isEmpty())
            werte[f] = QStringLiteral(" ");
    QStringList fehler;
    m_model->Fehlersammlung = &fehler;
    const bool ok = m_model->Anfuegen(werte);
    m_model->Fehlersammlung = nullptr;
    if (ok)
        ZeileSetzen(m_model->rowCount() - 1);
    else if (!fehler.isEmpty())
        melden(QStringLiteral("Fehler: ") + fehler.join(QStringLiteral("\r\n")));
}

// The button asks first and removes only the current row. The popup asks nothing and removes all
// selected rows when there are at least two.
void TStammdatenForm::DatensatzLoeschen(bool fragen)
{
    if (AktuelleZeile() < 0)
        return;
    if (fragen) {
        platform::DialogRequest r;
        r.kind = platform::DialogKind::CustomButtons;
        r.msgType = platform::MsgType::Confirmation;
        r.text = QStringLiteral("Soll der Datensatz gelöscht werden");
        r.items = {QStringLiteral("Löschen"), QStringLiteral("Abbrechen")};
        if (platform::interaction().ask(r).index != 0)
            return;
    }
    QList<int> zeilen;
    for (const QModelIndex& i : m_ui->DBGrid->selectionModel()->selectedRows())
        zeilen << i.row();
    if (fragen || zeilen.size() < 2)
        zeilen = {m_zeile};
    // Rows are removed from the highest down so that removals do not shift the rows still waiting;
    // rows 3, 7 and 5 go as 7, 5, 3.
    std::sort(zeilen.begin(), zeilen.end(), std::greater<int>());
    for (int z : zeilen)
        m_model->removeRows(z, 1);
    m_zeile = -1;
    // zeilen.back() is the lowest removed row. Of 10 rows, removing 3, 5 and 7 makes row 3
    // current, and removing row 9 makes row 8 current. m_zeile is reset first so that the
    // write-back in ZeileSetzen finds no current row and puts nothing into the row now there.
    ZeileSetzen(std::min(zeilen.back(), m_model->rowCount() - 1));
}

void TStammdatenForm::ZugangAbgangEingeben()
{
    if (AktuelleZeile() < 0 || !istTabelle(m_table, "Rest"))
        return;
    // "-3" on a stored 10 gives 7, a plain "5" adds 5, and "*4" or "=4" sets the stock in column 3
    // to 4. Zero is accepted only as a set value, and a cancel leaves the loop.
    for (;;) {
        QString text;
        if (!platform::InputQuery(QStringLiteral("Zugang / Abgang eingeben"),
                                  QStringLiteral("+ =Zugang / - =Abgang / * =Bestand"), text))
            return;
        text = text.trimmed();
        const bool setzen = text.startsWith(u'*') || text.startsWith(u'=');
        // A typo ("1O", "7,5") is no number and asks again: read by its
        // leading digits it booked another count.
        int zahl = 0;
        if (!TryStrToInt((setzen ? text.mid(1) : text).trimmed(), zahl) || (zahl == 0 && !setzen))
            continue;
        const QModelIndex i = m_model->index(m_zeile, 3);
        const int neu = setzen ? zahl : m_model->data(i, Qt::EditRole).toInt() + zahl;
        m_model->setData(i, neu);
        DatensatzAnzeigen();
        return;
    }
}

void TStammdatenForm::GesperrtEingeben()
{
    if (AktuelleZeile() < 0 || !istTabelle(m_table, "Rest"))
        return;
    QString text;
    if (!platform::InputQuery(QStringLiteral("Gesperrt eingeben"), QStringLiteral("Gesperrt (J/N)"), text))
        return;
    // The field named Gesperrt, wherever it stands in the table.
    const int feld = m_table->FindField(QStringLiteral("Gesperrt"));
    if (feld < 0)
        return;
    // The answer is stored as typed in every selected row, or only in the current row when fewer
    // than two rows are selected.
    QList<int> zeilen;
    for (const QModelIndex& i : m_ui->DBGrid->selectionModel()->selectedRows())
        zeilen << i.row();
    if (zeilen.size() < 2)
        zeilen = {m_zeile};
    for (int z : zeilen)
        m_model->setData(m_model->index(z, feld), text);
    DatensatzAnzeigen();
}

void TStammdatenForm::popupZeigen(const QPoint& pos)
{
    if (!m_model)
        return;
    // Zugang / Abgang is offered only on Rest with at most one selected row, since it books the
    // current row alone.
    findChild<QAction*>(QStringLiteral("ZugangAbgang"))
        ->setVisible(istTabelle(m_table, "Rest") && m_ui->DBGrid->selectionModel()->selectedRows().size() <= 1);
    m_popup->popup(m_ui->DBGrid->viewport()->mapToGlobal(pos));
}

// Stock panel and remnant import --------------------------------------------

void TStammdatenForm::BestandAnzeigen()
{
    // The panel stands below both pages; it is filled whenever it is shown,
    // also before the dialog itself is.
    if (m_ui->BestandPanel->isHidden() || !m_model)
        return;
    if (!istTabelle(m_table, "KVHBSH")) {
        m_ui->BestandPanel->hide();
        return;
    }
    const int feld = m_table->FindField(QStringLiteral("KVHSUCHBEGRIFF"));
    // Without a current row the panel is filled for an empty material.
    const QString material = AktuelleZeile() >= 0 && feld >= 0 ? m_table->RowValue(m_zeile, feld).toString() : QString();
    m_ui->Suchbegriff->setText(material);
    try {
        BestandGridFuellen(m_ui->BestandGrid->Model(), material);
    } catch (const EDatabaseError& e) {
        melden(e.Message());
    }
}

void TStammdatenForm::bestandEintragen(const QList<QStringList>& block, int spalte, int zeile)
{
    QString fehler;
    // BestandZellen turns the block into cells from the given start, or into an error that refuses
    // the whole block before any cell changes.
    const QList<TBestandZelle> zellen = BestandZellen(m_ui->BestandGrid->Model(), block, spalte, zeile, fehler);
    if (!fehler.isEmpty()) {
        melden(fehler);
        return;
    }
    for (const TBestandZelle& z : zellen) {
        m_ui->BestandGrid->Model().SetCellText(z.Spalte, z.Zeile, z.Text);
        // Cells are booked one by one, stopping at the first booking that BestandAendern returns
        // false for.
        if (!BestandAendern(z.Spalte, z.Zeile))
            break;
    }
}

bool TStammdatenForm::BestandAendern(int Spalte, int Zeile)
{
    TMyGridModel& g = m_ui->BestandGrid->Model();
    // Columns before bestandspalte::Zugang and row 0 are not booked, and BestandRechnen decides
    // whether there is anything to book. Returns false only when the row's record changed to
    // another material, which also stops a paste.
    if (Spalte < bestandspalte::Zugang || Zeile < 1)
        return true;
    if (!BestandRechnen(g, Spalte, Zeile))
        return true;
    // The record page is shown again after a booking: what was typed there
    // is written first, not dropped. A rename written so took the lengths
    // along: the booking follows it. A record gone meanwhile has another
    // material in its row: nothing is booked there.
    const QString vorher = aktuellesMaterial();
    const TLaengenStand laengenVorher = m_laengenStand;
    const bool uebernommen = DatensatzUebernehmen();
    const QString material = aktuellesMaterial();
    if (!uebernommen && material != vorher) {
        // Refilled once the cell's editor has given its text and closed:
        // rows removed under an editor still being committed leave it to
        // no view.
        QMetaObject::invokeMethod(
            this, [this] { platform::runGuarded([this] { BestandAnzeigen(); }); }, Qt::QueuedConnection);
        return false;
    }
    if (!material.isEmpty())
        m_ui->Suchbegriff->setText(material);
    TBestandGeschrieben geschrieben = TBestandGeschrieben::Unveraendert;
    try {
        // Stock lengths the user has just typed on the record page (and
        // was asked about there, when another workstation had changed
        // them) are the stock the row books from: no question claims that
        // another user changed them.
        if (m_laengenStand != laengenVorher) {
            BestandAltAktualisieren(g, m_ui->Suchbegriff->text());
            // After the refresh the row is computed again; if nothing is left to book, nothing is
            // written.
            if (!BestandRechnen(g, Spalte, Zeile))
                return true;
        }
        geschrieben = BestandSchreiben(g, m_ui->Suchbegriff->text(), Zeile);
    } catch (const EDatabaseError& e) {
        melden(e.Message());
    }
    // Only a booking that actually wrote something refreshes the record page.
    if (geschrieben != TBestandGeschrieben::Unveraendert)
        DatensatzAnzeigen();
    return true;
}

void TStammdatenForm::ResteImportKlick()
{
    if (!istTabelle(m_table, "Rest"))
        return;
    platform::DialogRequest r;
    r.kind = platform::DialogKind::OpenFile;
    r.caption = QStringLiteral("DAtenbank importieren");
    r.filter = QStringLiteral("Excel-Datei|*.XLS|Alle Dateien|*.*");
    const platform::DialogResult a = platform::interaction().ask(r);
    if (a.button != platform::mrOk || a.value.isEmpty())
        return;
    // After the import the rows are read again and row 0 becomes current. m_zeile is reset so that
    // ZeileSetzen writes nothing of the old page into the new rows.
    ResteImportAuswahl(a.value);
    m_model->Aktualisieren();
    m_zeile = -1;
    ZeileSetzen(0);
}

TStammdatenForm& StammdatenForm()
{
    QPointer<TStammdatenForm>& form = stammdatenFormPtr();
    // Creates the dialog, without a parent, on first use and again after it was deleted; otherwise
    // the same one is returned.
    if (!form)
        form = new TStammdatenForm(nullptr);
    return *form;
}

void StammdatenBearbeiten(TDataSource& Quelle, bool Datensatzseite)
{
    // Edits the table of Quelle in the shared dialog.
    StammdatenForm().StammdatenBearbeiten(Quelle, Datensatzseite);
}
