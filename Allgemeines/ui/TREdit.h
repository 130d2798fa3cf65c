#pragma once

#include "Allgemeines/RealEdit.h"

#include <QLineEdit>
#include <QVariant>

#include <functional>

// One-line field for numbers, money, dates and text: shows its value with
// an optional unit, lets the user type a left-to-right calculation and
// re-formats it on leaving; the arrow keys move the focus.
class TRealEdit : public QLineEdit {
    Q_OBJECT
public:
    enum Keys { KEY_UP = 0x1, KEY_DOWN = 0x2, KEY_RETURN = 0x4 };
    using TKeySet = int;

    explicit TRealEdit(QWidget* parent = nullptr);

    TRealFormat FormatReal() const { return m_format.FormatReal; }
    void SetFormatReal(TRealFormat format);
    QString FormatSize() const { return m_format.FormatSize; }
    void SetFormatSize(const QString& size);
    QString unitDesc() const { return m_format.unitDesc; }
    void SetunitDesc(const QString& unit);
    bool ZeroCompression() const { return m_format.ZeroCompression; }
    void SetZeroCompression(bool on);
    TKeySet ProcessKey() const { return m_processKey; }
    void SetProcessKey(TKeySet keys) { m_processKey = keys; }
    int GlobalUnitID() const { return m_globalUnitID; }
    void SetGlobalUnitID(int id) { m_globalUnitID = qBound(-1, id, 9); }
    // The hint is shown as a placeholder while the field is empty and
    // enabled and at least the hint's width + 10 pixels wide.
    void SetHint(const QString& hint);

    double Value() const;
    void SetValue(double v);

    std::function<void(TRealEdit*, bool byUser)> OnModified;
    std::function<void(TRealEdit*, QVariant& value)> OnGetValue;
    std::function<void(TRealEdit*)> OnSetValue;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void pullValue();
    void moveFocus(bool next);
    void showHint();

    TRealEditFormat m_format;
    TKeySet m_processKey = KEY_UP | KEY_DOWN;
    int m_globalUnitID = -1;
    QString m_remembered;
    QString m_hint;
    int m_mouseX = 0;
    bool m_pulling = false;
};
