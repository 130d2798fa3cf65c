/*
 * Draws the text editor's tool-button symbols as vector shapes and packs them into icons.
 * WerkzeugSymbol asks symbolBild for a pixmap at 16, 24 and 32 pixels; symbolBild clears it to
 * transparent, turns on antialiasing and scales the painter by size/16, so that symbolZeichnen
 * draws every symbol in fixed coordinates of a 16-unit square at each size. The three alignment
 * symbols share symbolZeilen with the same line lengths and differ only in where each line starts,
 * and the sheet-like symbols share symbolBlatt.
 */
#include "documents/ui/Werkzeugsymbole.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor kSymbolStrich(64, 64, 64);

// Lines of text, one every three units from the top, each with its
// length and left end.
void symbolZeilen(QPainter& p, const int (&laengen)[5], Qt::Alignment ausrichtung)
{
    p.setPen(QPen(kSymbolStrich, 1.4, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < 5; ++i) {
        const int l = laengen[i];
        // Left lines start at 2, right ones end at 14 and centred ones sit around 8; for a length
        // of 8 that gives 2..10, 6..14 and 4..12.
        const double links = ausrichtung == Qt::AlignLeft ? 2 : ausrichtung == Qt::AlignRight ? 14 - l : 8 - l / 2.0;
        // The five lines lie at y = 2.5, 5.5, 8.5, 11.5 and 14.5, all inside the 16-unit square.
        const double y = 2.5 + 3 * i;
        p.drawLine(QPointF(links, y), QPointF(links + l, y));
    }
}

// The white fill covers whatever was drawn before, so the order of calls decides which sheet lies
// on top.
void symbolBlatt(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(kSymbolStrich, 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
}

// Draws on a 16 x 16 square.
void symbolZeichnen(QPainter& p, TWerkzeugSymbol symbol)
{
    switch (symbol) {
    case TWerkzeugSymbol::Ausschneiden:
        p.setPen(QPen(kSymbolStrich, 1.4));
        // The two blades cross above the handles drawn as open rings below.
        p.drawLine(QPointF(4.5, 1), QPointF(10.5, 11));
        p.drawLine(QPointF(11.5, 1), QPointF(5.5, 11));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(4.5, 12.5), 2.5, 2.5);
        p.drawEllipse(QPointF(11.5, 12.5), 2.5, 2.5);
        break;
    case TWerkzeugSymbol::Kopieren:
        symbolBlatt(p, QRectF(1.5, 1.5, 8, 10));
        // Drawn second, this sheet hides the lower right part of the first.
        symbolBlatt(p, QRectF(6.5, 4.5, 8, 10));
        break;
    case TWerkzeugSymbol::Einfuegen:
        p.setPen(QPen(kSymbolStrich, 1));
        p.setBrush(QColor(205, 170, 110));
        // The board is drawn first, then the clip on its top edge, then a sheet over its lower
        // right.
        p.drawRect(QRectF(1.5, 2.5, 10, 12));
        p.setBrush(kSymbolStrich);
        p.drawRect(QRectF(4.5, 1.5, 4, 2));
        symbolBlatt(p, QRectF(6.5, 6.5, 8, 8));
        break;
    case TWerkzeugSymbol::Linksbuendig:
        symbolZeilen(p, {12, 8, 12, 6, 10}, Qt::AlignLeft);
        break;
    case TWerkzeugSymbol::Zentriert:
        symbolZeilen(p, {12, 8, 12, 6, 10}, Qt::AlignHCenter);
        break;
    case TWerkzeugSymbol::Rechtsbuendig:
        symbolZeilen(p, {12, 8, 12, 6, 10}, Qt::AlignRight);
        break;
    case TWerkzeugSymbol::Aufzaehlung:
        for (int i = 0; i < 3; ++i) {
            const double y = 3 + 5 * i;
            // The pen is set again on each pass because the dot is drawn without one and the line
            // with one.
            p.setPen(Qt::NoPen);
            p.setBrush(kSymbolStrich);
            p.drawEllipse(QPointF(2.5, y), 1.5, 1.5);
            p.setPen(QPen(kSymbolStrich, 1.4, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(6, y), QPointF(15, y));
        }
        break;
    case TWerkzeugSymbol::Tabelle:
        p.setPen(QPen(kSymbolStrich, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        // The header band fills only the inside: the 1-unit frame pen centred on 1.5 reaches to
        // 2.0, where the fill begins.
        p.fillRect(QRectF(2, 3, 12, 3), QColor(170, 190, 220));
        // The frame spans 13 units from 1.5, so the column lines at 1.5 + 13/3 and 1.5 + 26/3 give
        // three equal columns; the row lines split the height of 11 from 2.5 the same way.
        for (const double x : {5.83, 10.17})
            p.drawLine(QPointF(x, 2.5), QPointF(x, 13.5));
        for (const double y : {6.17, 9.83})
            p.drawLine(QPointF(1.5, y), QPointF(14.5, y));
        break;
    case TWerkzeugSymbol::Bild: {
        p.setPen(QPen(kSymbolStrich, 1));
        p.setBrush(QColor(200, 225, 250));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 180, 40));
        p.drawEllipse(QPointF(11, 5.5), 1.5, 1.5);
        // The mountain outline ends back at its start so that it can be filled.
        QPainterPath berg;
        berg.moveTo(2, 13);
        berg.lineTo(6.5, 7);
        berg.lineTo(9.5, 11);
        berg.lineTo(11, 9.5);
        berg.lineTo(14, 13);
        berg.closeSubpath();
        p.setBrush(QColor(80, 140, 70));
        p.drawPath(berg);
        break;
    }
    case TWerkzeugSymbol::Textverarbeitung: {
        symbolBlatt(p, QRectF(2.5, 1.5, 9, 13));
        p.setPen(QPen(kSymbolStrich, 1, Qt::SolidLine, Qt::FlatCap));
        for (const double y : {4.5, 7.0, 9.5})
            p.drawLine(QPointF(4, y), QPointF(10, y));
        // A pencil across the sheet's corner.
        p.setPen(QPen(QColor(40, 90, 170), 2.2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(8, 14), QPointF(14.5, 7.5));
        break;
    }
    }
}

QPixmap symbolBild(TWerkzeugSymbol symbol, int groesse)
{
    QPixmap pixmap(groesse, groesse);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // At 24 pixels the factor is 1.5, so a point at 16 units lands on the pixmap's edge at 24.
    p.scale(groesse / 16.0, groesse / 16.0);
    symbolZeichnen(p, symbol);
    return pixmap;
}

} // namespace

QIcon WerkzeugSymbol(TWerkzeugSymbol Symbol)
{
    QIcon icon;
    // The icon holds all three sizes, and Qt chooses the pixmap that best fits the size a button
    // asks for.
    for (const int groesse : {16, 24, 32})
        icon.addPixmap(symbolBild(Symbol, groesse));
    return icon;
}
