/*
 * A line edit with a tool button inside its right edge and optional number formatting.
 * layoutButton places the button and reserves a right text margin; it runs on every resize and
 * width change. The caption, glyph and font setters all end in showCaption. The format, unit and
 * zero-suppression setters, SetText and focus loss all end in applyFormat, which reads the number
 * back from the shown text and writes it out again formatted. OnEditLoaded runs from paintEvent
 * while the edit has no focus, and m_loading blocks nested calls.
 */
#include "Allgemeines/ui/ButtonEdit.h"

#include "Allgemeines/Lib.h"

#include <QFocusEvent>
#include <QToolButton>

#include <cmath>
#include <limits>

TButtonEdit::TButtonEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_button(new QToolButton(this))
{
    // Starts 21 pixels high and keeps its current width.
    resize(width(), 21);
    m_buttonFont = QFont(QStringLiteral("Marlett"), 9);
    // The button never takes focus, so clicking it leaves the caret in the edit. It shows an arrow
    // cursor, not a text cursor, and is raised above the edit.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setAutoRaise(true);
    m_button->raise();
    connect(m_button, &QToolButton::clicked, this, [this] {
        if (OnButtonClick)
            OnButtonClick(this);
    });
    showCaption();
    layoutButton();
}

void TButtonEdit::showCaption()
{
    m_button->setFont(m_buttonFont);
    // The symbol font's "6" is a small downward triangle; Linux has no such
    // font, so the triangle itself is shown.
    if (m_caption == QLatin1String("6") && m_buttonFont.family().compare(QLatin1String("Marlett"), Qt::CaseInsensitive) == 0)
        m_button->setText(QStringLiteral("▾"));
    else
        m_button->setText(m_caption);
    m_button->setIcon(m_glyph.isNull() ? QIcon() : QIcon(m_glyph));
}

void TButtonEdit::SetButtonWidth(int width)
{
    m_buttonWidth = width;
    layoutButton();
}

void TButtonEdit::SetButtonGlyph(const QPixmap& glyph)
{
    m_glyph = glyph;
    showCaption();
}

void TButtonEdit::SetButtonCaption(const QString& caption)
{
    m_caption = caption;
    showCaption();
}

void TButtonEdit::SetButtonFont(const QFont& font)
{
    m_buttonFont = font;
    showCaption();
}

void TButtonEdit::layoutButton()
{
    // The button sits 4 pixels in from the right and 2 from top and bottom. With width 100 and
    // button width 15: left is 81 and the right text margin is 100 - 79 = 21.
    const int left = width() - m_buttonWidth - 4;
    m_button->setGeometry(left, 2, m_buttonWidth, std::max(0, height() - 4));
    // Typed text never runs under the button.
    setTextMargins(0, 0, std::max(0, width() - (left - 2)), 0);
}

QString TButtonEdit::Text() const
{
    QString t = text();
    int n = int(t.size());
    // Only trailing spaces, CR and LF are cut: "12 \r\n" gives "12". Leading blanks stay.
    while (n > 0 && (t[n - 1] == QLatin1Char(' ') || t[n - 1] == QLatin1Char('\r') || t[n - 1] == QLatin1Char('\n')))
        --n;
    return t.left(n);
}

void TButtonEdit::SetText(const QString& text)
{
    // Setting the same text does nothing, so there is no setText and no reformat.
    if (text == Text())
        return;
    setText(text);
    applyFormat();
}

void TButtonEdit::SetFormat(const QString& format)
{
    m_format = format;
    applyFormat();
}

void TButtonEdit::SetUnitDesc(const QString& unit)
{
    m_unitDesc = unit;
    applyFormat();
}

void TButtonEdit::SetZeroSuppression(bool on)
{
    m_zeroSuppression = on;
    applyFormat();
}

void TButtonEdit::applyFormat()
{
    if (m_format.isEmpty())
        return;
    // The number is read from the text now shown, so formatting works on what the user typed.
    const double v = Value();
    // A text that is no number also reads as 0, so with zero suppression it becomes empty.
    if (m_zeroSuppression && v == 0) {
        setText(QString());
        return;
    }
    QString t = ::Format(m_format, {v});
    if (!m_unitDesc.isEmpty())
        t += QLatin1Char(' ') + m_unitDesc;
    setText(t);
}

double TButtonEdit::Value() const
{
    QString t = Text();
    // Cuts the unit and the one blank before it: "12,50 kg" with unit "kg" gives "12,50". Text
    // that does not parse reads as 0.
    if (!m_unitDesc.isEmpty() && t.endsWith(m_unitDesc))
        t.chop(m_unitDesc.size() + 1);
    double v = 0;
    return TryStrToFloat(t.trimmed(), v) ? v : 0;
}

void TButtonEdit::SetValue(double v)
{
    SetText(FloatToStrGeneral(v));
}

int TButtonEdit::IntValue() const
{
    // Rounds to the nearest whole number; a value outside the int range gives 0.
    const double r = std::nearbyint(Value());
    if (r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max())
        return 0;
    return int(r);
}

void TButtonEdit::SetIntValue(int v)
{
    SetText(QString::number(v));
}

void TButtonEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    layoutButton();
}

void TButtonEdit::paintEvent(QPaintEvent* event)
{
    // Runs before each paint while the edit is unfocused; m_loading stops the handler from running
    // again if it triggers a paint itself.
    if (!hasFocus() && OnEditLoaded && !m_loading) {
        m_loading = true;
        OnEditLoaded(this);
        m_loading = false;
    }
    QLineEdit::paintEvent(event);
}

void TButtonEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Focus that comes back from a closing popup keeps the selection as it was.
    if (m_selectOnEnter && event->reason() != Qt::PopupFocusReason)
        selectAll();
}

void TButtonEdit::focusOutEvent(QFocusEvent* event)
{
    // A context menu does not end the edit.
    if (event->reason() != Qt::PopupFocusReason)
        applyFormat();
    QLineEdit::focusOutEvent(event);
}
