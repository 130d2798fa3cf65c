#pragma once

#include <QFont>
#include <QTabWidget>

#include <functional>

// A page control with fonts of its own for the tabs and the active tab.
class TMyPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TMyPageControl(QWidget* parent = nullptr);

    QFont TabFont() const { return m_tabFont; }
    void SetTabFont(const QFont& font);
    QFont ActiveTabFont() const { return m_activeTabFont; }
    void SetActiveTabFont(const QFont& font);
    // A tab font that still follows the control's font takes over the new
    // font's family, size and style; settings of its own stay.
    void SetFont(const QFont& font);
    bool OwnerDraw() const { return m_ownerDraw; }
    void SetOwnerDraw(bool on);

    // Draws one tab: the page's image and caption in the tab's font.
    void DrawTab(QPainter& painter, int tabIndex, const QRect& rect, bool active);

    std::function<void(TMyPageControl*, int tabIndex, const QRect& rect, bool active)> OnDrawTab;

private:
    bool m_ownerDraw = false;
    QFont m_tabFont;
    QFont m_activeTabFont;
};
