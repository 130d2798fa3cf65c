/*
 * A line edit for a value shown in the format of m_format, converting between text and number with
 * RealEditText and RealEditValue. On entry it takes the value from OnGetValue and remembers the
 * text. Escape restores that text. Leaving the field reformats it, reports OnModified when the
 * text differs and then calls OnSetValue. While unfocused, each repaint pulls the value again, so
 * the field follows its owner.
 */
#include "Allgemeines/ui/TREdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

TRealEdit::TRealEdit(QWidget* parent)
    : QLineEdit(parent)
{
    resize(121, 25);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette p = palette();
    p.setColor(QPalette::PlaceholderText, QColor(192, 192, 192));
    setPalette(p);
}

void TRealEdit::SetFormatReal(TRealFormat format)
{
    if (format == m_format.FormatReal)
        return;
    m_format.FormatReal = format;
    setAlignment((format == TRealFormat::fString ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    update();
}

void TRealEdit::SetFormatSize(const QString& size)
{
    m_format.FormatSize = size;
    update();
}

void TRealEdit::SetZeroCompression(bool on)
{
    m_format.ZeroCompression = on;
    update();
}

void TRealEdit::SetunitDesc(const QString& unit)
{
    if (unit == m_format.unitDesc)
        return;
    // The value is read under the old unit so the text is rebuilt with the same number and the new
    // unit.
    const double v = Value();
    m_format.unitDesc = unit;
    setText(RealEditText(m_format, v));
    update();
}

void TRealEdit::SetHint(const QString& hint)
{
    setToolTip(hint);
    m_hint = hint;
    showHint();
}

void TRealEdit::showHint()
{
    const bool fits = width() >= fontMetrics().horizontalAdvance(m_hint) + 10;
    // The hint shows as placeholder only when enabled and at least 10 pixels wider than its text:
    // an 80-pixel hint needs a width of 90.
    setPlaceholderText(isEnabled() && fits ? m_hint : QString());
}

void TRealEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    showHint();
}

void TRealEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        showHint();
}

double TRealEdit::Value() const
{
    return RealEditValue(m_format, text());
}

void TRealEdit::SetValue(double v)
{
    if (v != Value()) {
        setText(RealEditText(m_format, v));
        // OnModified(false) fires only when the new text differs from the remembered one.
        // Remembering it afterwards keeps the next focus-out from reporting the same change again.
        if (text() != m_remembered && OnModified)
            OnModified(this, false);
    }
    m_remembered = text();
}

void TRealEdit::pullValue()
{
    // The flag makes a nested call return at once while OnGetValue or the update it causes is
    // running.
    if (!OnGetValue || m_pulling)
        return;
    m_pulling = true;
    const bool isString = m_format.FormatReal == TRealFormat::fString;
    // String formats pass the text to OnGetValue and all others pass the number. A returned number
    // goes through SetValue, a string is set as text, and any other type is ignored.
    QVariant v = isString ? QVariant(text()) : QVariant(Value());
    OnGetValue(this, v);
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::UChar: case QMetaType::SChar: case QMetaType::LongLong: case QMetaType::Float:
    case QMetaType::Double:
        if (v.toDouble() != Value())
            SetValue(v.toDouble());
        break;
    case QMetaType::QString:
        if (v.toString() != text())
            setText(v.toString());
        break;
    default:
        break;
    }
    m_pulling = false;
}

void TRealEdit::focusInEvent(QFocusEvent* event)
{
    // Back from the field's own context menu: the edit goes on.
    if (event->reason() == Qt::PopupFocusReason) {
        QLineEdit::focusInEvent(event);
        return;
    }
    QLineEdit::focusInEvent(event);
    pullValue();
    // The remembered text is taken after the pull, so a value the owner supplies does not count as
    // a change.
    m_remembered = text();
    // After the focus change has placed the cursor.
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
    selectAll();
}

void TRealEdit::focusOutEvent(QFocusEvent* event)
{
    // A context menu does not end the edit.
    if (event->reason() == Qt::PopupFocusReason) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    if (m_format.FormatReal != TRealFormat::fString)
        setText(RealEditText(m_format, Value()));
    QLineEdit::focusOutEvent(event);
    if (text() != m_remembered && OnModified)
        OnModified(this, true);
    if (OnSetValue)
        OnSetValue(this);
}

void TRealEdit::moveFocus(bool next)
{
    if (QWidget* w = next ? nextInFocusChain() : previousInFocusChain()) {
        // Skip widgets that take no focus, as the dialog's tab order does.
        QWidget* start = w;
        // The walk stops at this field or when it comes back to where it began, so a chain with no
        // other focusable widget leaves the focus here.
        while (w && w != this && !(w->focusPolicy() & Qt::TabFocus && w->isEnabled() && w->isVisible())) {
            w = next ? w->nextInFocusChain() : w->previousInFocusChain();
            if (w == start)
                break;
        }
        if (w && w != this)
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    }
}

void TRealEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_processKey & KEY_RETURN) {
            moveFocus(true);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Up:
        if (m_processKey & KEY_UP) {
            moveFocus(false);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Down:
        if (m_processKey & KEY_DOWN) {
            moveFocus(true);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        setText(m_remembered);
        event->accept();
        return;
    default:
        break;
    }
    // A date is typed with its dots.
    if (m_format.FormatReal != TRealFormat::fString && m_format.FormatReal != TRealFormat::fDateTime
        && event->text() == QLatin1String(".")) {
        QKeyEvent comma(event->type(), Qt::Key_Comma, event->modifiers(), QStringLiteral(","));
        QLineEdit::keyPressEvent(&comma);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TRealEdit::mousePressEvent(QMouseEvent* event)
{
    m_mouseX = int(event->position().x());
    QLineEdit::mousePressEvent(event);
}

void TRealEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    // A release within 5 pixels of the press counts as a click and selects everything, while a
    // drag keeps its own selection.
    if (std::abs(int(event->position().x()) - m_mouseX) < 5)
        selectAll();
}

void TRealEdit::paintEvent(QPaintEvent* event)
{
    // While focused, the typed text is not overwritten by the owner's value.
    if (!hasFocus())
        pullValue();
    QLineEdit::paintEvent(event);
}
