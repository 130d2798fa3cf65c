/*
 * Tests for three display widgets. TPanelCanvas gives its OnPaint handler a canvas that draws into
 * a pixmap for sizes up to 2000 pixels a side and draws directly above that; afterwards the canvas
 * is null again, even when the handler throws. TMyPageControl passes the family and size from
 * SetFont on to its tab font, while its active-tab font takes only the family and keeps its size
 * and bold. It calls OnDrawTab only for visible tabs. TFrameLabel auto-sizes to its text plus
 * eight pixels and draws an etched frame.
 */
#include "Allgemeines/ui/FrameLabel.h"
#include "Allgemeines/ui/MyPageControl.h"
#include "Allgemeines/ui/PanelCanvas.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

TEST(PanelCanvas, PaintsThroughAPictureUpToTheLimit)
{
    struct Case {
        int width, height;
        bool bitmap;
    };
    // 2000 by 2000 is still painted through the pixmap. Going one pixel over, in either direction,
    // paints directly.
    for (const Case& c : {Case{2000, 2000, true}, Case{2001, 10, false}, Case{10, 2001, false}, Case{50, 40, true}}) {
        SCOPED_TRACE(c.width);
        TPanelCanvas panel;
        panel.resize(c.width, c.height);
        int calls = 0;
        bool sawBitmap = false;
        bool sawPixmapDevice = false;
        panel.OnPaint = [&](TPanelCanvas* p) {
            ++calls;
            sawBitmap = p->PaintingToBitmap();
            sawPixmapDevice = p->GetCanvas() && p->GetCanvas()->device()->devType() == QInternal::Pixmap;
            p->GetCanvas()->fillRect(0, 0, 5, 5, Qt::red);
        };
        // The grab covers only 10 by 10 pixels. The red 5-by-5 square found at (2, 2) shows that
        // both paths reach the screen.
        const QImage shot = panel.grab(QRect(0, 0, 10, 10)).toImage();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(sawBitmap, c.bitmap);
        EXPECT_EQ(sawPixmapDevice, c.bitmap);
        EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(Qt::red));
        EXPECT_EQ(panel.GetCanvas(), nullptr);
    }
}

TEST(PanelCanvas, FailingHandlerLeavesBitmapMode)
{
    TPanelCanvas panel;
    panel.resize(40, 40);
    panel.OnPaint = [](TPanelCanvas*) { throw std::runtime_error("kaputt"); };
    // The test expects grab to return even though the handler throws.
    panel.grab();
    EXPECT_FALSE(panel.PaintingToBitmap());
    EXPECT_EQ(panel.GetCanvas(), nullptr);
}

TEST(PanelCanvas, TransparentPanelWithoutHandlerPaintsNothing)
{
    QWidget parent;
    parent.resize(60, 60);
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, Qt::green);
    parent.setPalette(pal);
    auto* panel = new TPanelCanvas(&parent);
    panel->setGeometry(10, 10, 40, 40);
    panel->SetColor(Qt::blue);
    EXPECT_EQ(QColor(parent.grab().toImage().pixel(30, 30)), QColor(Qt::blue));
    panel->SetTransparent(true);
    // Once transparent, a panel with no handler paints nothing, so the parent's green shows where
    // blue showed before.
    EXPECT_EQ(QColor(parent.grab().toImage().pixel(30, 30)), QColor(Qt::green));
}

TEST(MyPageControl, TabFontsFollowTheControlFont)
{
    TMyPageControl pages;
    QFont base(QStringLiteral("DejaVu Sans"), 9);
    pages.setFont(base);
    pages.SetTabFont(base);
    QFont active = base;
    active.setBold(true);
    active.setPointSize(11);
    pages.SetActiveTabFont(active);

    QFont next(QStringLiteral("DejaVu Serif"), 10);
    // SetFont is the call that passes the font on: the tab font becomes DejaVu Serif 10, and the
    // active-tab font becomes Serif but keeps 11 point and bold.
    pages.SetFont(next);
    EXPECT_EQ(pages.font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(pages.TabFont().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(pages.TabFont().pointSize(), 10);
    EXPECT_EQ(pages.ActiveTabFont().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(pages.ActiveTabFont().pointSize(), 11);
    EXPECT_TRUE(pages.ActiveTabFont().bold());
    EXPECT_EQ(pages.tabBar()->font().pointSize(), 10);
}

TEST(MyPageControl, OwnerDrawnTabsShowTheirPages)
{
    TMyPageControl pages;
    pages.addTab(new QWidget, QStringLiteral("Auftrag"));
    pages.addTab(new QWidget, QStringLiteral("Schnittpläne"));
    pages.setTabVisible(0, false);
    pages.SetOwnerDraw(true);
    QList<int> drawn;
    QList<bool> active;
    pages.OnDrawTab = [&](TMyPageControl*, int tab, const QRect&, bool a) {
        drawn << tab;
        active << a;
    };
    pages.resize(300, 200);
    pages.grab();
    // The hidden first tab is never drawn, so the only call is for tab 1, and it is reported as
    // active.
    EXPECT_EQ(drawn, QList<int>{1});
    EXPECT_EQ(active, QList<bool>{true});
    EXPECT_EQ(pages.tabText(drawn.front()), QStringLiteral("Schnittpläne"));
}

TEST(FrameLabel, AutoSizeAddsEightPixels)
{
    TFrameLabel label;
    label.move(5, 7);
    label.SetCaption(QStringLiteral("Eingabe-Makros"));
    const QFontMetrics fm(label.font());
    const QRect text = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, label.text());
    // The position 5, 7 stays. The width is the text width + 8, and the height is the larger of
    // the text height and the line height, + 8.
    EXPECT_EQ(label.geometry(), QRect(5, 7, text.width() + 8, std::max(text.height(), fm.height()) + 8));
    EXPECT_EQ(label.alignment(), Qt::AlignCenter);
    // A new font fits the size again.
    QFont big = label.font();
    big.setPixelSize(30);
    // Changing the font alone makes the label fit its size to the new text metrics.
    label.setFont(big);
    const QFontMetrics bigMetrics(big);
    const QRect bigText = bigMetrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, label.text());
    EXPECT_EQ(label.geometry(), QRect(5, 7, bigText.width() + 8, std::max(bigText.height(), bigMetrics.height()) + 8));
    label.SetAutoSize(false);
    label.resize(200, 40);
    label.SetCaption(QStringLiteral("x"));
    label.setFont(QFont(big.family(), 8));
    // With AutoSize off, neither a new caption nor a new font changes the size.
    EXPECT_EQ(label.size(), QSize(200, 40));
}

TEST(FrameLabel, DrawsAnEtchedFrame)
{
    TFrameLabel label;
    label.SetAutoSize(false);
    label.resize(40, 20);
    const QImage shot = label.grab().toImage();
    const QRgb dark = label.palette().color(QPalette::Dark).rgb();
    const QRgb light = label.palette().color(QPalette::Light).rgb();
    ASSERT_NE(dark, light);
    // The top-left corner is dark and the bottom-right corner light, with a dark pixel just inside
    // it. These three pixels are what the test checks for the etched frame.
    EXPECT_EQ(shot.pixel(0, 0), dark);
    EXPECT_EQ(shot.pixel(39, 19), light);
    EXPECT_EQ(shot.pixel(38, 18), dark);
}
