/*
 * Tests layout and parent rules of report controls. Aligned children of a panel fill its area
 * inside the border in the order top, bottom, left, right, client, and bands restack when one
 * changes. Page margins and sizes keep their limits, bands and items accept only certain parents,
 * and a grid panel hands its children to an inner panel. ExpectLayout adds children with alignment
 * held off and aligns once, so the result depends only on the final set of children.
 */
#include "report/RpControls.h"

#include "report/RpGrid.h"
#include "report/RpItems.h"
#include "report/RpPage.h"

#include <gtest/gtest.h>

namespace {

// One child for ExpectLayout: its name for traces, its alignment, the bounds it is given, and the
// bounds expected after layout.
struct Placed {
    const char* name;
    TAlign align;
    QRect design;
    QRect want;
};

// Lays out the children of a 400 x 300 panel with a border of 10.
void ExpectLayout(const std::vector<Placed>& children)
{
    TRpPage page;
    auto* panel = NewControl<TRpLayoutPanel>(&page);
    panel->SetBounds(0, 0, 400, 300);
    panel->SetBorderWidth(10);
    std::vector<TRpControl*> made;
    // Alignment is held off while the children are added and sized, then done once by EnableAlign.
    panel->DisableAlign();
    for (const Placed& p : children) {
        auto* c = NewControl<TRpLayoutPanel>(panel);
        c->Name = QString::fromLatin1(p.name);
        c->SetBounds(p.design.x(), p.design.y(), p.design.width(), p.design.height());
        c->SetAlign(p.align);
        made.push_back(c);
    }
    panel->EnableAlign();
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(children[i].name);
        EXPECT_EQ(made[i]->BoundsRect(), children[i].want);
    }
}

// top1 comes first by its design top of 100 against 200: 10..40, then top2 40..60. bottom takes
// 220..290, left and right fill 60..220, and client gets what remains, 60..320 by 60..220. alNone
// keeps its bounds.
TEST(RpControlsTest, AlignedChildrenFollowTheOrderTopBottomLeftRightClient)
{
    // Client area 10..390 x 10..290.
    ExpectLayout({
        {"client", alClient, QRect(0, 0, 5, 5), QRect(60, 60, 260, 160)},
        {"top2", alTop, QRect(0, 200, 50, 20), QRect(10, 40, 380, 20)},
        {"top1", alTop, QRect(0, 100, 50, 30), QRect(10, 10, 380, 30)},
        {"bottom", alBottom, QRect(0, 0, 50, 70), QRect(10, 220, 380, 70)},
        {"left", alLeft, QRect(0, 0, 50, 5), QRect(10, 60, 50, 160)},
        {"right", alRight, QRect(0, 0, 70, 5), QRect(320, 60, 70, 160)},
        {"free", alNone, QRect(5, 6, 7, 8), QRect(5, 6, 7, 8)},
    });
}

// Equal design tops keep insertion order, a above b; the left children share a design left and
// stack in order too, c at 10 and d at 50.
TEST(RpControlsTest, EqualTopsKeepTheControlListOrder)
{
    ExpectLayout({
        {"a", alTop, QRect(0, 50, 10, 20), QRect(10, 10, 380, 20)},
        {"b", alTop, QRect(0, 50, 10, 30), QRect(10, 30, 380, 30)},
        {"c", alLeft, QRect(99999, 0, 40, 10), QRect(10, 60, 40, 230)},
        {"d", alLeft, QRect(99999, 0, 60, 10), QRect(50, 60, 60, 230)},
    });
}

TEST(RpControlsTest, ChangingABandHeightRestacksTheBandsBelow)
{
    TRpPage page;
    auto* a = NewControl<TRpLayoutPanel>(&page);
    a->SetAlign(alTop);
    auto* b = NewControl<TRpLayoutPanel>(&page);
    b->SetBounds(0, 500, 10, 40);
    b->SetAlign(alTop);
    // b starts below a, which is 100 high here, at the page's top margin of 32.
    EXPECT_EQ(b->Top(), 32 + 100);
    a->SetHeight(250);
    EXPECT_EQ(b->Top(), 32 + 250);
    // The page width of 1192 less the two default margins of 32.
    EXPECT_EQ(b->Width(), 1192 - 64);
    page.SetMarginLeft(100);
    EXPECT_EQ(b->Left(), 100);
    // A left margin of 100 and a right margin of 32 leave 1192 - 132.
    EXPECT_EQ(b->Width(), 1192 - 132);
    a->SetVisible(false);
    // A hidden band takes no space: b moves up to the margin.
    EXPECT_EQ(b->Top(), 32);
}

TEST(RpControlsTest, MarginsBelowHalfThePageWidthOnly)
{
    struct Case {
        int value;
        int want;
    };
    // Half of the portrait width of 1192 is 596: 595 and 0 are kept, while 600 and -1 leave the
    // default of 32.
    for (const Case c : {Case{600, 32}, Case{595, 595}, Case{-1, 32}, Case{0, 0}}) {
        SCOPED_TRACE(c.value);
        TRpPage page;
        page.SetMarginTop(c.value);
        EXPECT_EQ(page.MarginTop(), c.want);
    }
}

TEST(RpControlsTest, PageSizeFollowsTheDimensions)
{
    TRpPage page;
    EXPECT_EQ(page.PageSize(), psA4Portrait);
    page.SetPageSize(psA4Landscape);
    EXPECT_EQ(page.Width(), 1684);
    EXPECT_EQ(page.Height(), 1192);
    EXPECT_EQ(page.PageSize(), psA4Landscape);
    // Setting psUserDefined changes nothing; the size becomes user defined only once a dimension
    // stops matching A4.
    page.SetPageSize(psUserDefined);
    EXPECT_EQ(page.PageSize(), psA4Landscape);
    page.SetWidth(1467);
    EXPECT_EQ(page.PageSize(), psUserDefined);
}

TEST(RpControlsTest, ParentRulesOfBandsAndItems)
{
    TRpPage page;
    auto* band = NewControl<TRpLayoutPanel>(&page);
    auto* text = NewControl<TRpText>(band);
    try {
        NewControl<TRpLayoutPanel>(text);
        FAIL() << "band on an item";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "TRpPage can not set on TRpText");
    }
    try {
        NewControl<TRpLabel>(&page);
        FAIL() << "item on a page";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "this component must set on TRpPanel");
    }
    auto* other = NewControl<TRpLayoutPanel>(&page);
    // Moving an item to another band takes it out of the first; the refused move to the page
    // leaves its parent unchanged.
    text->SetParent(other);
    EXPECT_EQ(text->Parent(), other);
    EXPECT_EQ(band->ControlCount(), 0);
    EXPECT_THROW(text->SetParent(&page), std::exception);
    EXPECT_EQ(text->Parent(), other);
}

TEST(RpControlsTest, GridPanelPassesChildrenToItsInnerPanel)
{
    TRpPage page;
    auto* grid = NewControl<TRpGridPanel>(&page);
    grid->SetBounds(0, 0, 600, 400);
    grid->SetColCount(3);
    grid->SetRowCount(2);
    auto* label = NewControl<TRpLabel>(grid);
    EXPECT_EQ(label->Parent(), grid->ChildPanel());
    // 600 wide over 3 columns and 400 high over 2 rows gives a 200 x 200 cell.
    EXPECT_EQ(grid->ChildPanel()->BoundsRect(), QRect(0, 0, 200, 200));
    // The column count must be 1..60; 60 gives the smallest cell, 600 / 60 = 10. 41 rows would
    // make 400 / 41 less than 10 and are refused, keeping the count of 2.
    EXPECT_THROW(grid->SetColCount(0), std::exception);
    EXPECT_THROW(grid->SetColCount(61), std::exception);
    EXPECT_EQ(grid->ColCount(), 3);
    grid->SetColCount(60);
    EXPECT_EQ(grid->ChildPanel()->Width(), 10);
    try {
        grid->SetRowCount(41);
        FAIL() << "cells under 10 units";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "invalid rowcount");
    }
    EXPECT_EQ(grid->RowCount(), 2);
}

TEST(RpControlsTest, FindControlAndChildrenByTop)
{
    TRpPage page;
    auto* band = NewControl<TRpLayoutPanel>(&page);
    band->Name = QStringLiteral("Band");
    auto* low = NewControl<TRpText>(band);
    low->Name = QStringLiteral("Unten");
    low->SetTop(50);
    auto* high = NewControl<TRpText>(band);
    high->Name = QStringLiteral("Oben");
    high->SetTop(10);
    auto* same = NewControl<TRpText>(band);
    same->SetTop(50);
    // Names match regardless of case; an unknown name gives nullptr.
    EXPECT_EQ(page.FindControl(QStringLiteral("oben")), high);
    EXPECT_EQ(page.FindControl(QStringLiteral("fehlt")), nullptr);
    const std::vector<TRpControl*> want{high, low, same};
    // Sorted by top, with equal tops in creation order: high at 10, then low and same at 50.
    EXPECT_EQ(band->ChildrenByTop(), want);
}

} // namespace
