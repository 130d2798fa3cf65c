/*
 * Tests for TButtonEdit. The first test checks how typed text becomes the shown text and a numeric
 * value under a printf-style format, a unit suffix and zero suppression. The next two check
 * IntValue rounding, and where the embedded button sits and how its click is reported. The last
 * checks that the format is applied when focus leaves but not while a context menu is open, and
 * that OnEditLoaded runs once per repaint.
 */
#include "Allgemeines/ui/ButtonEdit.h"

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(ButtonEdit, FormatsNumbersWithUnit)
{
    struct Case {
        QString format;
        QString unit;
        bool zero;
        QString typed;
        QString shown;
        double value;
    };
    // Under "%.2f" with unit "m", "3,5" shows "3,50 m" and gives 3.5. Zero suppression turns "0"
    // into an empty text. Without a format the text stays as typed: "abc" gives 0, and "2,5" with
    // trailing spaces still gives 2.5.
    const Case cases[] = {
        {QStringLiteral("%.2f"), QStringLiteral("m"), false, QStringLiteral("3,5"), QStringLiteral("3,50 m"), 3.5},
        {QStringLiteral("%.2f"), QStringLiteral("m"), true, QStringLiteral("0"), QString(), 0},
        {QStringLiteral("%.2f"), QStringLiteral("m"), false, QStringLiteral("0"), QStringLiteral("0,00 m"), 0},
        {QStringLiteral("%.2f"), QString(), false, QStringLiteral("abc"), QStringLiteral("0,00"), 0},
        {QString(), QString(), false, QStringLiteral("abc"), QStringLiteral("abc"), 0},
        {QString(), QString(), false, QStringLiteral("2,5  "), QStringLiteral("2,5  "), 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TButtonEdit e;
        e.SetFormat(c.format);
        e.SetUnitDesc(c.unit);
        e.SetZeroSuppression(c.zero);
        e.SetText(c.typed);
        EXPECT_EQ(e.text(), c.shown);
        EXPECT_DOUBLE_EQ(e.Value(), c.value);
    }
}

TEST(ButtonEdit, ValueAndIntValue)
{
    TButtonEdit e;
    e.SetValue(2.5);
    EXPECT_EQ(e.Text(), QStringLiteral("2,5"));
    // The expected 2 for 2.5 and 4 for 3.5 match rounding halves to the even neighbour.
    EXPECT_EQ(e.IntValue(), 2);
    e.SetValue(3.5);
    EXPECT_EQ(e.IntValue(), 4);
    e.SetIntValue(-7);
    EXPECT_EQ(e.Text(), QStringLiteral("-7"));
    e.SetText(QStringLiteral("1e20"));
    // 1e20 lies outside the int range, and IntValue is expected to give 0 for it.
    EXPECT_EQ(e.IntValue(), 0);
}

TEST(ButtonEdit, ButtonSitsInsideTheRightEdge)
{
    TButtonEdit e;
    e.resize(200, 21);
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    int clicks = 0;
    e.OnButtonClick = [&](TButtonEdit*) { ++clicks; };
    // In a 200-pixel edit the 15-pixel button starts at 200 - 15 - 4 = 181, two pixels down and 17
    // high. The right text margin of 21 is the button width plus 6, so typed text stays clear of
    // the button.
    EXPECT_EQ(e.Button()->geometry(), QRect(200 - 15 - 4, 2, 15, 17));
    EXPECT_EQ(e.textMargins().right(), 15 + 6);
    EXPECT_EQ(e.Button()->focusPolicy(), Qt::NoFocus);
    e.SetButtonWidth(30);
    EXPECT_EQ(e.Button()->geometry(), QRect(200 - 30 - 4, 2, 30, 17));
    QTest::mouseClick(e.Button(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(e.ButtonFlat());
}

TEST(ButtonEdit, FormatsOnLeavingAndReportsWhenShown)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* e = new TButtonEdit(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(e);
    layout->addWidget(other);
    int loads = 0;
    e->OnEditLoaded = [&](TButtonEdit*) { ++loads; };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    other->setFocus();
    // Resetting the counter makes the one OnEditLoaded call from this repaint countable on its
    // own.
    loads = 0;
    e->repaint();
    EXPECT_EQ(loads, 1);
    e->SetFormat(QStringLiteral("%.1f"));
    e->SetSelectOnEnter(true);
    e->setFocus();
    // With SelectOnEnter, entering the field selects its whole text.
    EXPECT_EQ(e->selectedText(), e->text());
    e->selectAll();
    QTest::keyClicks(e, "4,25");
    // A context menu neither formats nor selects.
    QMenu menu;
    menu.addAction(QStringLiteral("Einfügen"));
    menu.popup(e->mapToGlobal(QPoint(5, 5)));
    loads = 0;
    e->repaint();
    EXPECT_EQ(loads, 0);
    menu.close();
    EXPECT_EQ(e->text(), QStringLiteral("4,25"));
    EXPECT_EQ(e->selectedText(), QString());
    other->setFocus();
    // Leaving the field applies "%.1f", which turns the typed "4,25" into "4,3".
    EXPECT_EQ(e->text(), QStringLiteral("4,3"));
}
