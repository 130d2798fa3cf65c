/*
 * Lets the user replace each material of an order: the order's materials go in a read-only column
 * 1 and the replacement in column 2. A replacement can come from the picker callback (cell button
 * or double click), from the lookup list, from drag and drop, or from typed input macros.
 * MaterialTauschen fills the grid, shows the dialog through Zeigen or exec(), and on OK hands the
 * old/new pairs to MaterialienTauschen. While the dialog is shown, an application-wide event
 * filter sends printable keys aimed at the grid to ZeichenGetippt.
 */
#include "app/ui/TauschenForm.h"

#include "ui_TauschenForm.h"

#include "Allgemeines/ui/GridDrag.h"
#include "Allgemeines/ui/LookupListBox.h"
#include "Allgemeines/ui/MyGrid.h"
#include "app/AuftragZeile.h"
#include "app/Auftragsgrid.h"
#include "app/Einstellungen.h"
#include "app/MaterialTauschen.h"
#include "app/VerarbeitungStammdaten.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Grid data columns and rows count from 1, as the loops from 1 to Rows() show, so these are the
// two columns that SetCols(2) creates.
constexpr int SpalteAlt = 1;
constexpr int SpalteNeu = 2;

} // namespace

TTauschenForm::TTauschenForm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TauschenForm>())
{
    m_ui->setupUi(this);
    TMyGrid* grid = m_ui->Grid;
    grid->SetOptions(opAlwaysSelectCell | opDragDrop | opPopupMenu);
    TMyGridModel& m = grid->Model();
    m.SetCols(2);
    m.SetRows(0);
    m.Col(SpalteAlt).Heading = QStringLiteral("Material tauschen");
    m.Col(SpalteAlt).ReadOnly = true;
    m.Col(SpalteAlt).Color = QColor(0xF0, 0xF0, 0xE0);
    m.Col(SpalteAlt).Width = 180;
    m.Col(SpalteNeu).Heading = QStringLiteral("gegen Material");
    m.Col(SpalteNeu).EditButton = true;
    m.Col(SpalteNeu).Width = 180;
    m.NotifyHeaderChanged();
    // Only column 2's button opens the picker; without a picker the short-circuit returns false,
    // and the picked text comes back through the text reference.
    grid->OnButtonClick = [this](TMyGrid*, int dataCol, int, QString& text) {
        return dataCol == SpalteNeu && MaterialWaehlen && MaterialWaehlen(text);
    };
    // A double click in either column picks a replacement for that row's column 2.
    grid->OnDblClickCell = [this](TMyGrid*, int, int dataRow) { waehlen(dataRow); };
    grid->OnMouseDown = [](TMyGrid* g, Qt::MouseButtons buttons, Qt::KeyboardModifiers, const QPoint& pos) {
        GridBeginDrag(g, buttons, pos.x(), pos.y());
    };
    grid->OnDragOver = [](TMyGrid* g, QObject* source, const QPoint& pos, bool& accept) {
        TDragOverCell cell;
        GridDragOverCell(g, source, pos.x(), pos.y(), accept, cell);
    };
    InstallLookupList(grid, [](QObject* sender, QStringList& items, const QString& text) {
        MaterialListeFuellen(sender, items, text);
    });
    connect(m_ui->dxButton3, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->dxButton4, &QPushButton::clicked, this, &QDialog::reject);
}

TTauschenForm::~TTauschenForm() = default;

TMyGrid* TTauschenForm::Grid() const { return m_ui->Grid; }
QPushButton* TTauschenForm::dxButton3() const { return m_ui->dxButton3; }
QPushButton* TTauschenForm::dxButton4() const { return m_ui->dxButton4; }

// Rows outside 1..Rows() and a missing picker are ignored. The cell's current text is the search
// term, and it is overwritten only when the picker confirms a choice.
void TTauschenForm::waehlen(int dataRow)
{
    TMyGridModel& m = m_ui->Grid->Model();
    if (dataRow < 1 || dataRow > m.Rows() || !MaterialWaehlen)
        return;
    QString text = m.GetCellText(SpalteNeu, dataRow);
    if (MaterialWaehlen(text))
        m.SetCellText(SpalteNeu, dataRow, text);
}

int TTauschenForm::MaterialTauschen(TMyGridModel& auftrag, QList<int>* zeilen)
{
    TMyGridModel& m = m_ui->Grid->Model();
    // Emptying the grid first drops the rows of an earlier call before the new count is set.
    m.SetRows(0);
    const QStringList materialien = TauschMaterialien(auftrag);
    m.SetRows(int(materialien.size()));
    for (int r = 1; r <= m.Rows(); ++r)
        m.SetCellText(SpalteAlt, r, materialien.at(r - 1));
    // The current cell starts on the first replacement, so typing goes there at once; this is
    // skipped when the order has no materials.
    if (m.Rows() > 0)
        m_ui->Grid->SetCurrentDataCell(SpalteNeu, 1);
    const int ergebnis = Zeigen ? Zeigen(*this) : exec();
    // The lookup list is hidden on every outcome, so it cannot outlive the dialog.
    HideLookupList();
    // Cancel returns 0 and leaves the order untouched.
    if (ergebnis != QDialog::Accepted)
        return 0;
    QList<QPair<QString, QString>> paare;
    for (int r = 1; r <= m.Rows(); ++r)
        paare.append({m.GetCellText(SpalteAlt, r), m.GetCellText(SpalteNeu, r).trimmed()});
    return MaterialienTauschen(auftrag, paare, zeilen);
}

bool TTauschenForm::ZeichenGetippt(QChar zeichen)
{
    TMyGrid* grid = m_ui->Grid;
    const int dataRow = grid->CurrentDataRow();
    // Only printable characters typed into column 2 of a data row can trigger a macro.
    if (zeichen.isNull() || !zeichen.isPrint() || dataRow < 1 || grid->CurrentDataCol() != SpalteNeu)
        return false;
    // When an inline editor inside the grid has focus, its unsaved text is the base; otherwise the
    // stored cell text is used.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (editor && !grid->isAncestorOf(editor))
        editor = nullptr;
    QString bisher = editor ? editor->text() : grid->GetCellText(SpalteNeu, dataRow);
    // Selected text is removed first because the typed character replaces it. For example, "KVH60"
    // with "60" selected becomes "KVH" before the character is appended.
    if (editor && editor->hasSelectedText())
        bisher.remove(editor->selectionStart(), editor->selectedText().size());
    QString ersatz;
    const auto suche = [](const QString& g, const QString& makro, QString& text) {
        return Einstellungen().MakroText(g, makro, text);
    };
    // With no matching macro, false lets the key go on and be typed normally.
    if (!MakroErsetzung(spMaterial, bisher, zeichen, suche, ersatz))
        return false;
    // The expansion is put in as a whole, not typed key by key: an
    // expansion that begins with its own abbreviation cannot expand again.
    if (editor)
        editor->setText(ersatz);
    else
        grid->SetCellText(SpalteNeu, dataRow, ersatz);
    return true;
}

void TTauschenForm::showEvent(QShowEvent* event)
{
    // Key presses reach the cell editor, a child of the grid, so the filter sits on the
    // application. It is removed on hide so that other windows' keys are not filtered.
    qApp->installEventFilter(this);
    QDialog::showEvent(event);
}

void TTauschenForm::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

bool TTauschenForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && (w == m_ui->Grid || m_ui->Grid->isAncestorOf(w))) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Keys with Ctrl or Alt, and keys with no single-character text such as arrows, pass
            // through. Returning true swallows a key that a macro used up.
            if (key->text().size() == 1 && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
                && ZeichenGetippt(key->text().front()))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
