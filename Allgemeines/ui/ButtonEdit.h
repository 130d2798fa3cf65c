/*
 * Declares a one-line edit with an embedded button whose click is passed to OnButtonClick, plus a
 * number view of its text with a format, a unit and zero suppression. The .cpp keeps the button's
 * position and the text margin in step with the widget size.
 */
#pragma once

#include <QFont>
#include <QLineEdit>
#include <QPixmap>

#include <functional>

class QToolButton;

// One-line field with a small button inside its right edge; can show a
// number formatted with a unit behind it.
class TButtonEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TButtonEdit(QWidget* parent = nullptr);

    int ButtonWidth() const { return m_buttonWidth; }
    void SetButtonWidth(int width);
    // Always flat; the setter ignores its argument and only lays the button out again.
    bool ButtonFlat() const { return true; }
    void SetButtonFlat(bool) { layoutButton(); }
    QPixmap ButtonGlyph() const { return m_glyph; }
    void SetButtonGlyph(const QPixmap& glyph);
    QString ButtonCaption() const { return m_caption; }
    void SetButtonCaption(const QString& caption);
    QFont ButtonFont() const { return m_buttonFont; }
    void SetButtonFont(const QFont& font);
    // The button is a child of the edit, so the edit owns it.
    QToolButton* Button() const { return m_button; }

    // The text without trailing blanks and line breaks.
    QString Text() const;
    void SetText(const QString& text);
    QString Format() const { return m_format; }
    void SetFormat(const QString& format);
    QString UnitDesc() const { return m_unitDesc; }
    void SetUnitDesc(const QString& unit);
    bool ZeroSuppression() const { return m_zeroSuppression; }
    void SetZeroSuppression(bool on);
    bool SelectOnEnter() const { return m_selectOnEnter; }
    void SetSelectOnEnter(bool on) { m_selectOnEnter = on; }
    // The text without the unit, read as a number; 0 when it does not parse.
    double Value() const;
    void SetValue(double v);
    int IntValue() const;
    void SetIntValue(int v);

    // Called with the edit when the button is clicked; nothing happens when unset.
    std::function<void(TButtonEdit*)> OnButtonClick;
    // Called before each paint while the edit has no focus.
    std::function<void(TButtonEdit*)> OnEditLoaded;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void layoutButton();
    void applyFormat();
    void showCaption();

    QToolButton* m_button;
    // Button width in pixels; layoutButton places the button from the right edge.
    int m_buttonWidth = 15;
    QPixmap m_glyph;
    QString m_caption = QStringLiteral("6");
    QFont m_buttonFont;
    QString m_format;
    QString m_unitDesc;
    bool m_zeroSuppression = false;
    bool m_selectOnEnter = false;
    // Set while OnEditLoaded runs, so that a paint it triggers does not call it again.
    bool m_loading = false;
};
