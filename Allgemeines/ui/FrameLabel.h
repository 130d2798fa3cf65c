#pragma once

#include <QLabel>

// A label with an etched frame around its centred text, used as a framed heading.
class TFrameLabel : public QLabel {
    Q_OBJECT
public:
    explicit TFrameLabel(QWidget* parent = nullptr);

    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);
    // Sets the text and, with AutoSize, fits the size to it.
    void SetCaption(const QString& caption);
    // Text size plus 8 pixels each way, keeping left and top.
    void AdjustBounds();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_autoSize = true;
};
