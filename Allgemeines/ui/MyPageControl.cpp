/*
 * Tab pages whose tabs the control can draw itself, in a normal font and an active-tab font. The
 * private tab bar keeps the style's tab shape. When owner drawing is on, it leaves the image and
 * caption to DrawTab, which also passes each tab to OnDrawTab. Both tab fonts start as the
 * control's font, so SetFont moves them along with the control's font.
 */
#include "Allgemeines/ui/MyPageControl.h"

#include <QPainter>
#include <QStyleOptionTab>
#include <QTabBar>

namespace {

class TOwnerTabBar : public QTabBar {
public:
    explicit TOwnerTabBar(TMyPageControl* control)
        : QTabBar(control)
        , m_control(control)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!m_control->OwnerDraw()) {
            QTabBar::paintEvent(event);
            return;
        }
        QPainter p(this);
        for (int i = 0; i < count(); ++i) {
            if (!isTabVisible(i))
                continue;
            QStyleOptionTab option;
            initStyleOption(&option, i);
            // Text and icon are cleared so the style draws only the empty shape, and the caption
            // is not painted twice.
            option.text.clear();
            option.icon = QIcon();
            style()->drawControl(QStyle::CE_TabBarTabShape, &option, &p, this);
            m_control->DrawTab(p, i, tabRect(i), i == currentIndex());
        }
    }

private:
    TMyPageControl* m_control;
};

// Style parts of a font that a follower takes over.
bool sameStyle(const QFont& a, const QFont& b)
{
    return a.bold() == b.bold() && a.italic() == b.italic() && a.underline() == b.underline()
           && a.strikeOut() == b.strikeOut();
}

// Each part is checked against the old control font on its own: a tab size of 9 under a control
// size of 9 that becomes 11 turns into 11, while a tab size of 12 stays. A new font without a
// point size (-1) leaves the size alone. The four style flags move together, and only when all
// four still match.
void follow(QFont& tab, const QFont& current, const QFont& next)
{
    if (tab.family() == current.family())
        tab.setFamily(next.family());
    if (tab.pointSizeF() == current.pointSizeF() && next.pointSizeF() > 0)
        tab.setPointSizeF(next.pointSizeF());
    if (sameStyle(tab, current)) {
        tab.setBold(next.bold());
        tab.setItalic(next.italic());
        tab.setUnderline(next.underline());
        tab.setStrikeOut(next.strikeOut());
    }
}

} // namespace

TMyPageControl::TMyPageControl(QWidget* parent)
    : QTabWidget(parent)
{
    setTabBar(new TOwnerTabBar(this));
    m_tabFont = font();
    m_activeTabFont = font();
}

void TMyPageControl::SetTabFont(const QFont& font)
{
    m_tabFont = font;
    tabBar()->setFont(m_tabFont);
    tabBar()->update();
}

void TMyPageControl::SetActiveTabFont(const QFont& font)
{
    m_activeTabFont = font;
    tabBar()->update();
}

void TMyPageControl::SetFont(const QFont& next)
{
    const QFont current = font();
    follow(m_tabFont, current, next);
    follow(m_activeTabFont, current, next);
    // The tab bar is set to m_tabFont before and after the control's font changes, so it ends on
    // the tab font whatever setFont passes on to it.
    tabBar()->setFont(m_tabFont);
    setFont(next);
    tabBar()->setFont(m_tabFont);
}

void TMyPageControl::SetOwnerDraw(bool on)
{
    m_ownerDraw = on;
    tabBar()->update();
}

void TMyPageControl::DrawTab(QPainter& painter, int tabIndex, const QRect& rect, bool active)
{
    // An index out of range draws nothing and does not reach OnDrawTab.
    if (tabIndex < 0 || tabIndex >= count())
        return;
    int left = rect.left() + 2;
    const QIcon icon = tabIcon(tabIndex);
    if (!icon.isNull()) {
        const QSize size = iconSize();
        const QPixmap image = icon.pixmap(size, isTabEnabled(tabIndex) ? QIcon::Normal : QIcon::Disabled);
        painter.drawPixmap(rect.left() + 2, rect.top() + 2, image);
        // The caption starts 2 pixels after the image: a 16-pixel icon in a tab whose left is 10
        // puts the text at x 30.
        left += size.width() + 2;
    }
    painter.save();
    painter.setClipRect(rect);
    painter.setFont(active ? m_activeTabFont : m_tabFont);
    const QFontMetrics fm(painter.font());
    painter.drawText(QPoint(left, rect.top() + 4 + fm.ascent()), tabText(tabIndex));
    painter.restore();
    // OnDrawTab runs after the default image and caption, so it draws on top of them.
    if (OnDrawTab)
        OnDrawTab(this, tabIndex, rect, active);
}
