#pragma once

#include <QColor>
#include <QFrame>

#include <functional>

class QPainter;

// A panel painted by its owner through an off-screen picture so that it
// does not flicker. OnPaint handlers draw on GetCanvas() only.
class TPanelCanvas : public QFrame {
    Q_OBJECT
public:
    // Panels up to this size paint through the off-screen picture.
    static constexpr int MaxBitmapSize = 2000;

    explicit TPanelCanvas(QWidget* parent = nullptr);

    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool on);
    bool OwnerDraw() const { return m_ownerDraw; }
    void SetOwnerDraw(bool on);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    // The painter of the running paint (off-screen picture or panel), else none.
    QPainter* GetCanvas() const { return m_canvas; }
    bool PaintingToBitmap() const { return m_toBitmap; }

    std::function<void(TPanelCanvas*)> OnPaint;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintPanel(QPainter& p);
    void callOnPaint();

    bool m_transparent = false;
    bool m_ownerDraw = true;
    bool m_toBitmap = false;
    QColor m_color;
    QString m_caption;
    QPainter* m_canvas = nullptr;
};
