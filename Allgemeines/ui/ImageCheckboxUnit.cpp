/*
 * Implements a three-state check box widget that paints one of three pictures, a text for the
 * current state and an optional caption, and toggles on a left click or on releasing the space
 * bar. The state in m_state maps through stateIndex to slot 0 unchecked, 1 checked or 2 grayed,
 * and that slot indexes both m_images and m_texts. SetKind fills all three picture slots with
 * generated sliders or buttons, while setImage replaces one slot and switches the kind to owner.
 * Every setter calls update, and paintEvent lays out caption, picture and state text from the
 * current width, alignment and widest state text.
 */
#include "Allgemeines/ui/ImageCheckboxUnit.h"

#include <QBitmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

QPixmap transparentPixmap(int w, int h)
{
    // A new QPixmap has undefined content, so it is filled transparent first and every pixel the
    // painters leave alone stays see-through.
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    return p;
}

// Slider bars of 43 x 8 pixels: green left (checked), red right
// (unchecked), green block in the middle (grayed).
QPixmap slider(int state)
{
    // The state argument uses stateIndex's numbering; the 1-pixel pen on drawRect(0, 0, 42, 7)
    // covers the full 43 x 8 pixels.
    QPixmap p = transparentPixmap(43, 8);
    QPainter g(&p);
    g.setPen(QColor(96, 96, 96));
    g.setBrush(QColor(224, 224, 224));
    g.drawRect(0, 0, 42, 7);
    g.setPen(Qt::NoPen);
    // Checked fills x 1 to 21, unchecked fills x 21 to 41, and any other value fills the centre
    // block x 14 to 28.
    switch (state) {
    case 1: g.fillRect(1, 1, 21, 6, QColor(40, 170, 60)); break;
    case 0: g.fillRect(21, 1, 21, 6, QColor(200, 40, 40)); break;
    default: g.fillRect(14, 1, 15, 6, QColor(40, 170, 60)); break;
    }
    return p;
}

// Buttons of 20 x 20 pixels on a light rounded square: tick, cross, knob.
QPixmap button(int state)
{
    QPixmap p = transparentPixmap(20, 20);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QColor(160, 160, 160));
    g.setBrush(QColor(240, 240, 240));
    // The half-pixel offset puts the antialiased 1-pixel edge on pixel centres, so the 19 x 19
    // square fits inside 20 x 20.
    g.drawRoundedRect(QRectF(0.5, 0.5, 19, 19), 4, 4);
    switch (state) {
    case 1: {
        g.setPen(QPen(QColor(30, 150, 40), 3));
        QPainterPath tick;
        tick.moveTo(5, 10);
        tick.lineTo(9, 14);
        tick.lineTo(15, 5);
        g.drawPath(tick);
        break;
    }
    case 0:
        g.setPen(QPen(QColor(200, 30, 30), 3));
        g.drawLine(6, 6, 14, 14);
        g.drawLine(14, 6, 6, 14);
        break;
    default:
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(40, 80, 200));
        g.drawEllipse(QRectF(5, 5, 10, 10));
        break;
    }
    return p;
}

} // namespace

QColor ColorFromTColor(quint32 value)
{
    // The low byte becomes red, the next green and the third blue, and the top byte is ignored;
    // 0x00FF8040 gives red 0x40, green 0x80, blue 0xFF.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

TImageCheckBox::TImageCheckBox(QWidget* parent)
    : QWidget(parent)
{
    m_texts[0] = QStringLiteral("Aus");
    m_texts[1] = QStringLiteral("Ein");
    m_texts[2] = QStringLiteral("Auto");
    // The window background is the default fill behind the caption in paintEvent.
    m_color = palette().color(QPalette::Window);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // The height of 17 is already what SetKind(imkSlider) requires, so that call does not resize
    // again.
    resize(120, 17);
    SetKind(TImageKind::imkSlider);
}

// Unchecked and any other value fall through to slot 0.
int TImageCheckBox::stateIndex() const
{
    switch (m_state) {
    case TCheckBoxState::cbChecked: return 1;
    case TCheckBoxState::cbGrayed: return 2;
    default: return 0;
    }
}

void TImageCheckBox::SetState(TCheckBoxState state)
{
    // An unchanged state returns early, so OnClick runs only on a real change and no repaint is
    // queued.
    if (state == m_state)
        return;
    m_state = state;
    update();
    // OnClick runs for every change, whether it comes from Toggle or from code calling SetState or
    // SetChecked.
    if (OnClick)
        OnClick(this);
}

void TImageCheckBox::SetChecked(bool checked)
{
    SetState(checked ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked);
}

void TImageCheckBox::SetAllowGrayed(bool allow)
{
    m_allowGrayed = allow;
    // This drop to unchecked writes m_state directly, without SetState, so OnClick is not called
    // for it.
    if (!allow && m_state == TCheckBoxState::cbGrayed) {
        m_state = TCheckBoxState::cbUnchecked;
        update();
    }
}

void TImageCheckBox::Toggle()
{
    // The cycle is unchecked, checked, then grayed when allowed, otherwise back to unchecked.
    switch (m_state) {
    case TCheckBoxState::cbUnchecked: SetState(TCheckBoxState::cbChecked); break;
    case TCheckBoxState::cbChecked:
        SetState(m_allowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbUnchecked);
        break;
    case TCheckBoxState::cbGrayed: SetState(TCheckBoxState::cbUnchecked); break;
    }
}

void TImageCheckBox::SetKind(TImageKind kind)
{
    m_kind = kind;
    // Only the built-in kinds rebuild the pictures; imkOwner keeps the current slots. A slider
    // needs a height of at least 17 and a button at least 22, and the height only ever grows.
    if (kind == TImageKind::imkSlider) {
        for (int i = 0; i < 3; ++i)
            m_images[i] = slider(i);
        if (height() <= 16)
            resize(width(), 17);
    } else if (kind == TImageKind::imkButton) {
        for (int i = 0; i < 3; ++i)
            m_images[i] = button(i);
        if (height() < 22)
            resize(width(), 22);
    }
    update();
}

void TImageCheckBox::setImage(int index, const QPixmap& image)
{
    // The caller's pixmap is copied, so the mask is set on the copy only.
    QPixmap copy = image;
    // Without an alpha channel the colour of the bottom left pixel is
    // transparent, as for the built-in pictures.
    if (!copy.isNull() && !copy.hasAlphaChannel()) {
        const QColor corner = copy.toImage().pixelColor(0, copy.height() - 1);
        copy.setMask(copy.createMaskFromColor(corner, Qt::MaskInColor));
    }
    m_images[index] = copy;
    // Any single custom picture makes the kind owner, while the other two slots keep their earlier
    // pictures.
    m_kind = TImageKind::imkOwner;
    // The widget only grows to fit the picture and never shrinks.
    if (height() < image.height())
        resize(width(), image.height());
    update();
}

void TImageCheckBox::setStateText(int index, const QString& text)
{
    m_texts[index] = text;
    update();
}

void TImageCheckBox::SetCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

void TImageCheckBox::SetStretchImage(bool on)
{
    m_stretch = on;
    update();
}

void TImageCheckBox::SetAlignment(Qt::AlignmentFlag alignment)
{
    // Every value other than Qt::AlignLeft is stored as Qt::AlignRight.
    m_alignment = alignment == Qt::AlignLeft ? Qt::AlignLeft : Qt::AlignRight;
    update();
}

void TImageCheckBox::SetHotTrack(bool on)
{
    m_hotTrack = on;
    update();
}

void TImageCheckBox::SetColor(const QColor& color)
{
    m_color = color;
    update();
}

int TImageCheckBox::widestStateText() const
{
    const QFontMetrics fm(font());
    int w = 0;
    // The width of the widest of all three texts is used, so the layout does not shift when the
    // state changes.
    for (const QString& t : m_texts)
        w = std::max(w, fm.horizontalAdvance(t));
    return w;
}

void TImageCheckBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFontMetrics fm(font());
    const int widest = widestStateText();
    const QPixmap& picture = m_images[stateIndex()];
    // With a height of 17 and a font height of 13, the text top is (17 - 13) / 2 - 1 = 1.
    const int textTop = (height() - fm.height()) / 2 - 1;
    int pictureLeft = 0;
    int pictureWidth = 0;
    QRect pictureRect;
    if (!picture.isNull()) {
        if (m_stretch) {
            // Stretching scales the picture to height - 2 while keeping its aspect ratio; a 43 x 8
            // slider in a 17-pixel box becomes 43 * 15 / 8 = 80 pixels wide. A zero-height picture
            // gets width 0.
            pictureWidth = picture.height() > 0 ? picture.width() * (height() - 2) / picture.height() : 0;
            // Right alignment puts the picture just left of a column as wide as the widest state
            // text, with a 4-pixel gap, measured from the right edge.
            pictureLeft = m_alignment == Qt::AlignLeft ? 0 : width() - widest - pictureWidth - 4;
            pictureRect = QRect(pictureLeft, 1, pictureWidth, height() - 2);
        } else {
            pictureWidth = picture.width();
            pictureLeft = m_alignment == Qt::AlignLeft ? 0 : width() - widest - pictureWidth - 4;
            pictureRect = QRect(pictureLeft, (height() - picture.height()) / 2, picture.width(), picture.height());
        }
    }
    // The state text starts 4 pixels after the picture; with no picture it takes the right-hand
    // column of the widest text plus 4.
    const int stateLeft = picture.isNull() ? width() - widest - 4 : pictureLeft + pictureWidth + 4;
    // Left alignment puts the caption after the picture and the state-text column. Right alignment
    // gives it everything from x 0 up to the picture, or up to the state text when there is no
    // picture.
    QRect captionRect = m_alignment == Qt::AlignLeft
                            ? QRect(pictureWidth + widest + 4, 0, width() - (pictureWidth + widest + 4), height())
                            : QRect(0, 0, picture.isNull() ? stateLeft : pictureLeft, height());
    if (!m_caption.isEmpty()) {
        p.fillRect(captionRect, m_color);
        p.drawText(captionRect.adjusted(0, textTop, 0, 0), Qt::AlignLeft | Qt::AlignTop, m_caption);
    }
    if (!picture.isNull())
        p.drawPixmap(pictureRect, picture);
    // The frame follows the mouse and the focus because the enter, leave and focus handlers all
    // call update.
    if (m_hotTrack && !picture.isNull() && (m_mouseInside || hasFocus())) {
        p.setPen(ColorFromTColor(16504904));
        p.setBrush(Qt::NoBrush);
        p.drawRect(pictureRect.adjusted(-1, -1, 0, 0));
    }
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(stateLeft, textTop, width() - stateLeft, height() - textTop), Qt::AlignLeft | Qt::AlignTop,
               m_texts[stateIndex()]);
}

void TImageCheckBox::mousePressEvent(QMouseEvent* event)
{
    // Taking focus on the click lets the space bar toggle the box afterwards.
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        Toggle();
    }
}

void TImageCheckBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Double clicks are not taken: the second press is a click of its own.
    mousePressEvent(event);
}

void TImageCheckBox::keyReleaseEvent(QKeyEvent* event)
{
    // Space acts on release, and auto-repeated releases are ignored, so holding the key toggles
    // the box once.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        Toggle();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TImageCheckBox::enterEvent(QEnterEvent* event)
{
    m_mouseInside = true;
    update();
    QWidget::enterEvent(event);
}

void TImageCheckBox::leaveEvent(QEvent* event)
{
    m_mouseInside = false;
    update();
    QWidget::leaveEvent(event);
}

void TImageCheckBox::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void TImageCheckBox::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

void OptionsBoxBeschriften(TImageCheckBox& box, const QString& caption, const QString& checkedText,
                           const QString& uncheckedText, const QString& grayedText)
{
    box.SetCaption(caption);
    box.SetTextChecked(checkedText);
    box.SetTextUnchecked(uncheckedText);
    // An empty grayed text leaves AllowGrayed and the grayed text as they were; it does not switch
    // three-state off.
    if (!grayedText.isEmpty()) {
        box.SetAllowGrayed(true);
        box.SetTextGrayed(grayedText);
    }
}

TImageCheckBox* NeueOptionsBox(QWidget* parent, const QString& name, const QString& caption, const QString& checkedText,
                               const QString& uncheckedText, const QString& grayedText)
{
    // The parent owns the new box through Qt's parent-child ownership.
    auto* box = new TImageCheckBox(parent);
    box->setObjectName(name);
    OptionsBoxBeschriften(*box, caption, checkedText, uncheckedText, grayedText);
    return box;
}
