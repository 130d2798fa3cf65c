/*
 * Builds the length-selection dialog in code: a TMyGrid configured by LaengenGridEinrichten,
 * custom cell painting and three buttons that end the dialog with 1, 3 or 4. Laengenauswahl passes
 * the real work to the free function ::Laengenauswahl, together with the grid's model and a
 * callback that sets the caption and shows this dialog modally. The callback folds every other
 * exec() result into 3.
 */
#include "app/ui/LaengenEingabeForm.h"

#include "Allgemeines/MyGridModel.h"
#include "Allgemeines/ui/MyGrid.h"
#include "app/Laengenauswahl.h"
#include "platform/GuardedSlot.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor kLimone(0x00, 0xFF, 0x00);

// A material equal to the row above's is not shown again.
bool materialWiederholt(const TMyGridModel& g, int dataRow)
{
    // A material cell is blanked when its row is not the first displayed row and its material is
    // empty or equal to that of the row displayed just above. Display order is used, so sorting
    // changes which cells repeat. Example: displayed rows with A, A, B hide only the second A.
    const int d = g.DisplayRowOf(dataRow);
    const QString m = g.GetCellText(laengenspalte::Material, dataRow);
    return d > 1 && (m.isEmpty() || m == g.GetCellText(laengenspalte::Material, g.DataRowOf(d - 1)));
}

} // namespace

TLaengenEingabeForm::TLaengenEingabeForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LaengenEingabeForm"));
    setWindowTitle(QStringLiteral("Längenauswahl"));
    resize(420, 480);
    Grid = new TMyGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetOptions(opAlwaysSelectCell | opPopupMenu);
    LaengenGridEinrichten(Grid->Model());
    // The view takes the widths and headings set up just now.
    Grid->Model().NotifyHeaderChanged();
    // Every new data row goes through LaengenZeileVorbereiten, whatever inserts it.
    Grid->Model().OnInsertRow = [this](int dataRow) { LaengenZeileVorbereiten(Grid->Model(), dataRow); };
    // Returning true means the cell is fully painted here; false lets the grid draw its own
    // content over what was filled.
    Grid->OnPaintCell = [](TMyGrid* grid, QPainter& p, const QRect& rect, int dataCol, int dataRow) {
        const TMyGridModel& g = grid->Model();
        if (dataCol == laengenspalte::Material && materialWiederholt(g, dataRow)) {
            // A repeated material is painted plain white, with no text.
            p.fillRect(rect, Qt::white);
            return true;
        }
        // Editable length cells get the bright green background and their value drawn
        // right-aligned with 2 pixels of inset.
        if (dataCol == laengenspalte::Laenge && LaengeEditierbar(g, dataRow)) {
            p.fillRect(rect, kLimone);
            p.setPen(Qt::black);
            p.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, g.GetCellText(dataCol, dataRow));
            return true;
        }
        // Every other column except Verwenden gets the alternate background before the grid draws
        // the text.
        if (dataCol != laengenspalte::Verwenden)
            p.fillRect(rect, grid->palette().color(QPalette::AlternateBase));
        return false;
    };

    dxButton3 = new QPushButton(QStringLiteral("OK"), this);
    dxButton3->setObjectName(QStringLiteral("dxButton3"));
    dxButton3->setDefault(true);
    dxButton4 = new QPushButton(QStringLiteral("&Abbrechen"), this);
    dxButton4->setObjectName(QStringLiteral("dxButton4"));
    BitBtn1 = new QPushButton(QStringLiteral("Zurücksetzen"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // The results 1, 3 and 4 are the codes the callback in Laengenauswahl passes on.
    connect(dxButton3, &QPushButton::clicked, this, platform::guardedSlot([this] { done(1); }));
    connect(dxButton4, &QPushButton::clicked, this, platform::guardedSlot([this] { done(3); }));
    connect(BitBtn1, &QPushButton::clicked, this, platform::guardedSlot([this] { done(4); }));

    auto* knoepfe = new QHBoxLayout;
    knoepfe->addWidget(BitBtn1);
    knoepfe->addStretch();
    knoepfe->addWidget(dxButton3);
    knoepfe->addWidget(dxButton4);
    auto* spalte = new QVBoxLayout(this);
    spalte->addWidget(Grid, 1);
    spalte->addLayout(knoepfe);
}

int TLaengenEingabeForm::Laengenauswahl(const QString& Lieferant, TLieferantenStammdaten& Daten,
                                        const QStringList& Materialien)
{
    return ::Laengenauswahl(Lieferant, Daten, Materialien, Grid->Model(), [this](const QString& caption) {
        setWindowTitle(caption);
        // A Zeigen hook replaces exec() entirely and its result is returned as it is, without the
        // mapping to 1, 3 or 4.
        if (Zeigen)
            return Zeigen(*this);
        const int r = exec();
        // Escape and the close box cancel.
        return r == 1 || r == 4 ? r : 3;
    });
}
