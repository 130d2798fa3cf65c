/*
 * A framed panel that either paints itself (colour, raised frame, centred caption) or lets OnPaint
 * draw through GetCanvas. For panels up to MaxBitmapSize in both directions, OnPaint draws into a
 * picture filled with the panel colour, which is then copied to the screen. Larger panels are
 * drawn directly.
 */
#include "Allgemeines/ui/PanelCanvas.h"

#include <QPainter>
#include <QPixmap>
#include <QStyleOptionFrame>

TPanelCanvas::TPanelCanvas(QWidget* parent)
    : QFrame(parent)
{
    m_color = palette().color(QPalette::Window);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
}

void TPanelCanvas::SetTransparent(bool on)
{
    m_transparent = on;
    // Without a system background, a transparent panel without OnPaint paints nothing at all.
    setAttribute(Qt::WA_NoSystemBackground, on);
    update();
}

void TPanelCanvas::SetOwnerDraw(bool on)
{
    m_ownerDraw = on;
    update();
}

void TPanelCanvas::SetColor(const QColor& color)
{
    m_color = color;
    update();
}

void TPanelCanvas::SetCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

void TPanelCanvas::paintPanel(QPainter& p)
{
    p.fillRect(rect(), m_color);
    QStyleOptionFrame option;
    option.initFrom(this);
    option.frameShape = frameShape();
    option.state |= QStyle::State_Raised;
    option.lineWidth = lineWidth();
    option.midLineWidth = midLineWidth();
    style()->drawControl(QStyle::CE_ShapedFrame, &option, &p, this);
    if (!m_caption.isEmpty())
        p.drawText(rect(), Qt::AlignCenter, m_caption);
}

void TPanelCanvas::callOnPaint()
{
    // A failing handler must not leave the event handler.
    try {
        OnPaint(this);
    } catch (...) {
    }
}

void TPanelCanvas::paintEvent(QPaintEvent*)
{
    if (!OnPaint) {
        if (!m_transparent) {
            QPainter p(this);
            paintPanel(p);
        }
        return;
    }
    // A panel of 2500 by 300 fails this test and takes the direct path below; in the picture path
    // the frame and caption are never drawn.
    if (width() <= MaxBitmapSize && height() <= MaxBitmapSize) {
        QPixmap picture(size());
        picture.fill(m_color);
        {
            QPainter painter(&picture);
            m_canvas = &painter;
            m_toBitmap = true;
            callOnPaint();
        }
        // Only after the picture's painter has ended is the picture copied; m_canvas is cleared so
        // GetCanvas returns none outside a paint.
        m_canvas = nullptr;
        m_toBitmap = false;
        QPainter p(this);
        p.drawPixmap(0, 0, picture);
        return;
    }
    QPainter p(this);
    p.fillRect(rect(), m_color);
    m_canvas = &p;
    callOnPaint();
    m_canvas = nullptr;
    // The frame and caption go over whatever OnPaint drew, unless owner drawing is on.
    if (!m_ownerDraw)
        paintPanel(p);
}
