/*
 * A centred QLabel that paints two offset one-pixel outlines over itself for an etched frame, and
 * with AutoSize resizes to its text whenever the caption or font changes.
 */
#include "Allgemeines/ui/FrameLabel.h"

#include <QEvent>
#include <QPainter>

TFrameLabel::TFrameLabel(QWidget* parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

void TFrameLabel::SetAutoSize(bool on)
{
    m_autoSize = on;
    if (on)
        AdjustBounds();
}

void TFrameLabel::SetCaption(const QString& caption)
{
    setText(caption);
    if (m_autoSize)
        AdjustBounds();
}

void TFrameLabel::AdjustBounds()
{
    const QFontMetrics fm(font());
    const QRect text = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, this->text());
    // The height is at least one line, so an empty caption still gets a line plus 8 pixels.
    setGeometry(x(), y(), text.width() + 8, std::max(text.height(), fm.height()) + 8);
}

void TFrameLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_autoSize)
        AdjustBounds();
}

void TFrameLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    QPainter p(this);
    const int w = width();
    const int h = height();
    const auto frame = [&p](int left, int top, int right, int bottom, const QColor& color) {
        p.setPen(QPen(color, 1));
        const QPoint leftTop[3] = {QPoint(left, bottom), QPoint(left, top), QPoint(right, top)};
        const QPoint rightBottom[3] = {QPoint(right, top), QPoint(right, bottom), QPoint(left, bottom)};
        p.drawPolyline(leftTop, 3);
        p.drawPolyline(rightBottom, 3);
    };
    // A light outline shifted one pixel right and down, then a dark one on top, gives the etched
    // edge.
    frame(1, 1, w - 1, h - 1, palette().color(QPalette::Light));
    frame(0, 0, w - 2, h - 2, palette().color(QPalette::Dark));
}
