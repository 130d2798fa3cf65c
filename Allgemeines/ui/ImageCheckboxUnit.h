#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum class TImageKind { imkSlider, imkButton, imkOwner };

// A check box drawn as a picture (slider, tick/cross button or the owner's
// pictures) with a caption and a text for the current state.
class TImageCheckBox : public QWidget {
    Q_OBJECT
public:
    explicit TImageCheckBox(QWidget* parent = nullptr);

    TCheckBoxState State() const { return m_state; }
    void SetState(TCheckBoxState state);
    bool Checked() const { return m_state == TCheckBoxState::cbChecked; }
    void SetChecked(bool checked);
    bool AllowGrayed() const { return m_allowGrayed; }
    void SetAllowGrayed(bool allow);
    TImageKind Kind() const { return m_kind; }
    void SetKind(TImageKind kind);
    QPixmap ImageChecked() const { return m_images[1]; }
    QPixmap ImageUnchecked() const { return m_images[0]; }
    QPixmap ImageGrayed() const { return m_images[2]; }
    void SetImageChecked(const QPixmap& image) { setImage(1, image); }
    void SetImageUnchecked(const QPixmap& image) { setImage(0, image); }
    void SetImageGrayed(const QPixmap& image) { setImage(2, image); }
    QString TextChecked() const { return m_texts[1]; }
    QString TextUnchecked() const { return m_texts[0]; }
    QString TextGrayed() const { return m_texts[2]; }
    void SetTextChecked(const QString& text) { setStateText(1, text); }
    void SetTextUnchecked(const QString& text) { setStateText(0, text); }
    void SetTextGrayed(const QString& text) { setStateText(2, text); }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    bool StretchImage() const { return m_stretch; }
    void SetStretchImage(bool on);
    Qt::AlignmentFlag Alignment() const { return m_alignment; }
    void SetAlignment(Qt::AlignmentFlag alignment); // Qt::AlignLeft or Qt::AlignRight
    bool HotTrack() const { return m_hotTrack; }
    void SetHotTrack(bool on);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);

    // The user's toggle: a click or releasing the space bar.
    void Toggle();

    std::function<void(TImageCheckBox*)> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void setImage(int index, const QPixmap& image);
    void setStateText(int index, const QString& text);
    int widestStateText() const;
    int stateIndex() const;

    TCheckBoxState m_state = TCheckBoxState::cbUnchecked;
    bool m_allowGrayed = false;
    TImageKind m_kind = TImageKind::imkSlider;
    QPixmap m_images[3];        // unchecked, checked, grayed
    QString m_texts[3];
    QString m_caption;
    bool m_stretch = false;
    Qt::AlignmentFlag m_alignment = Qt::AlignRight;
    bool m_hotTrack = true;
    bool m_mouseInside = false;
    QColor m_color;
};

// A Windows colour value $BBGGRR as a colour.
QColor ColorFromTColor(quint32 value);

// Caption and state texts of an option box of the forms; a text for the
// grayed state makes it three-state.
void OptionsBoxBeschriften(TImageCheckBox& box, const QString& caption, const QString& checkedText,
                           const QString& uncheckedText, const QString& grayedText = QString());
// A new option box, named and captioned as above.
TImageCheckBox* NeueOptionsBox(QWidget* parent, const QString& name, const QString& caption, const QString& checkedText,
                               const QString& uncheckedText, const QString& grayedText = QString());
