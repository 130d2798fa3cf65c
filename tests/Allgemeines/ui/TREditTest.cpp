/*
 * Tests TRealEdit, a line edit that reads a number, a unit text or a date from the input and shows
 * it formatted with a German decimal comma. The Form fixture places the edit between two plain
 * edits, so that leaving it and the arrow keys move focus to a real neighbour. The fixture also
 * records the OnModified and OnSetValue hooks as strings, in the order they fire. Most input is
 * only reformatted once focus leaves the field, so tests move focus to after before they check
 * text and Value.
 */
#include "Allgemeines/ui/TREdit.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct Form : ::testing::Test {
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        edit = new TRealEdit(&window);
        after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(edit);
        layout->addWidget(after);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // The hooks are set after the window is shown, so showing it records nothing.
        edit->OnModified = [this](TRealEdit*, bool byUser) { events << (byUser ? "modified(user)" : "modified(code)"); };
        edit->OnSetValue = [this](TRealEdit*) { events << "set"; };
    }
    // Members are destroyed in reverse order of declaration, so the window and its edit are torn
    // down while events still exists.
    QStringList events; // outlives the window, whose edit reports while closing
    QWidget window;
    QLineEdit* before = nullptr;
    TRealEdit* edit = nullptr;
    QLineEdit* after = nullptr;
};

} // namespace

TEST_F(Form, TypedCalculationIsShownOnLeaving)
{
    edit->setFocus();
    // The typed expression is evaluated when the field loses focus: 12+3 gives 15, shown with two
    // decimals as "15,00". The user's change fires modified(user) before set.
    QTest::keyClicks(edit, "12+3");
    after->setFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("15,00"));
    EXPECT_EQ(events, (QStringList{"modified(user)", "set"}));
    EXPECT_DOUBLE_EQ(edit->Value(), 15);
}

TEST_F(Form, UnitsAndRoundTrip)
{
    // FormatSize "0.3" gives three decimals, and the unit follows after a space, so 2.5 shows as
    // "2,500 m".
    edit->SetFormatSize(QStringLiteral("0.3"));
    edit->SetunitDesc(QStringLiteral("m"));
    edit->SetValue(2.5);
    EXPECT_EQ(edit->text(), QStringLiteral("2,500 m"));
    EXPECT_DOUBLE_EQ(edit->Value(), 2.5);
    edit->setFocus();
    edit->selectAll();
    // Text after the number is dropped and the field's own unit is written, so "7 St" becomes
    // "7,000 m".
    QTest::keyClicks(edit, "7 St");
    after->setFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("7,000 m"));
    // Changing the unit rewrites the shown text at once.
    edit->SetunitDesc(QStringLiteral("cm"));
    EXPECT_EQ(edit->text(), QStringLiteral("7,000 cm"));
}

TEST_F(Form, SettingTheShownValueDoesNotFireModified)
{
    // Setting a new value fires OnModified marked as from code. Setting the value already shown
    // fires nothing.
    edit->SetValue(3);
    EXPECT_EQ(events, QStringList{"modified(code)"});
    edit->SetValue(3);
    EXPECT_EQ(events, QStringList{"modified(code)"});
    // Zero compression is on by default, so 0 shows as an empty field.
    edit->SetValue(0);
    EXPECT_EQ(edit->text(), QString());
    edit->SetZeroCompression(false);
    edit->SetValue(1);
    edit->SetValue(0);
    // With compression off, zero shows as "0,00". The step through 1 makes the last SetValue a
    // real change of value.
    EXPECT_EQ(edit->text(), QStringLiteral("0,00"));
}

TEST_F(Form, EscapeRestoresAndDotBecomesComma)
{
    edit->SetValue(4);
    edit->setFocus();
    edit->selectAll();
    // In a number format a typed "." becomes ",". Escape drops the edit and shows the earlier
    // value 4 again.
    QTest::keyClicks(edit, "1.5");
    EXPECT_EQ(edit->text(), QStringLiteral("1,5"));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), QStringLiteral("4,00"));
    // In the fString format text stays as typed, dots included.
    edit->SetFormatReal(TRealFormat::fString);
    edit->selectAll();
    QTest::keyClicks(edit, "a.b");
    EXPECT_EQ(edit->text(), QStringLiteral("a.b"));
}

// Pasted text does not pass the key that turns "." into ",": "2.5" must
// still read as 2,5, not 25.
TEST_F(Form, PastedDecimalPointReadsAsTheDecimalSeparator)
{
    edit->SetunitDesc(QStringLiteral("%"));
    edit->SetValue(19);
    QGuiApplication::clipboard()->setText(QStringLiteral("2.5"));
    edit->setFocus();
    edit->selectAll();
    // Ctrl+V inserts the text unchanged. It is read as 2,5 only when the field is left, and the
    // unit "%" is added then.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("2.5"));
    after->setFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("2,50 %"));
    EXPECT_DOUBLE_EQ(edit->Value(), 2.5);
}

TEST_F(Form, ArrowKeysMoveTheFocus)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_TRUE(after->hasFocus());
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_TRUE(before->hasFocus());
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(edit->hasFocus());
    // SetProcessKey makes Return move the focus on. Afterwards Down no longer does, so the call
    // replaces the set of handled keys rather than adding to it.
    edit->SetProcessKey(TRealEdit::KEY_RETURN);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(after->hasFocus());
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_TRUE(edit->hasFocus());
}

TEST_F(Form, BoundFieldShowsTheOwnersValue)
{
    double owner = 8;
    // With OnGetValue set, the field asks its owner on repaint and again on gaining focus, so the
    // owner's new value shows without SetValue.
    edit->OnGetValue = [&](TRealEdit*, QVariant& v) { v = owner; };
    edit->repaint();
    EXPECT_EQ(edit->text(), QStringLiteral("8,00"));
    owner = 9.5;
    edit->setFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("9,50"));
}

TEST_F(Form, DateFieldWithUnitReadsBack)
{
    edit->SetFormatReal(TRealFormat::fDateTime);
    edit->SetFormatSize(QStringLiteral("dd.mm.yyyy"));
    edit->SetunitDesc(QStringLiteral("Lieferung"));
    // As a date, the value 45000 shows as 15.03.2023 with the unit text after it, and it reads
    // back as the same number.
    edit->SetValue(45000);
    EXPECT_EQ(edit->text(), QStringLiteral("15.03.2023 Lieferung"));
    EXPECT_DOUBLE_EQ(edit->Value(), 45000);
}

TEST_F(Form, DateFieldTakesTypedDots)
{
    edit->SetFormatReal(TRealFormat::fDateTime);
    edit->SetFormatSize(QStringLiteral("dd.mm.yyyy"));
    edit->setFocus();
    // In the date format typed dots stay dots, and leaving the field reads the date as 45000.
    QTest::keyClicks(edit, "15.03.2023");
    EXPECT_EQ(edit->text(), QStringLiteral("15.03.2023"));
    after->setFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("15.03.2023"));
    EXPECT_DOUBLE_EQ(edit->Value(), 45000);
}

TEST_F(Form, ContextMenuDoesNotEndTheEdit)
{
    edit->SetValue(4);
    edit->setFocus();
    events.clear();
    edit->selectAll();
    QTest::keyClicks(edit, "12+3");
    // A real menu; a bound field keeps the typed text meanwhile.
    edit->OnGetValue = [](TRealEdit*, QVariant& v) { v = 4.0; };
    QMenu menu;
    menu.addAction(QStringLiteral("Einfügen"));
    // The menu takes focus without ending the edit. No hook fires, OnGetValue does not overwrite
    // the typed text, and Escape still restores the value from before the edit.
    menu.popup(edit->mapToGlobal(QPoint(5, 5)));
    edit->repaint();
    menu.close();
    EXPECT_EQ(edit->text(), QStringLiteral("12+3"));
    EXPECT_EQ(events, QStringList{});
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), QStringLiteral("4,00"));
}

TEST_F(Form, MissingPriceSurvivesPassingThrough)
{
    edit->SetFormatReal(TRealFormat::fMoney);
    // In the fMoney format the value 1e14 shows as "---,-- €".
    edit->SetValue(1e14);
    events.clear();
    edit->setFocus();
    // Passing focus through without typing keeps the value 1e14 and fires OnSetValue but not
    // OnModified.
    after->setFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("---,-- €"));
    EXPECT_EQ(edit->Value(), 1e14);
    EXPECT_EQ(events, QStringList{"set"});
}

TEST(RealEditHint, ShownOnlyWhenEnabledAndWideEnough)
{
    QWidget window;
    window.resize(400, 100);
    // The window owns the edit and deletes it when the window goes.
    auto& edit = *new TRealEdit(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString hint = QStringLiteral("Betrag in Euro");
    // The hint needs its text width plus 10 pixels. One pixel less hides the placeholder, while a
    // wider field shows it again.
    const int needed = edit.fontMetrics().horizontalAdvance(hint) + 10;
    edit.resize(needed, 25);
    edit.SetHint(hint);
    EXPECT_EQ(edit.placeholderText(), hint);
    EXPECT_EQ(edit.toolTip(), hint);
    edit.resize(needed - 1, 25);
    EXPECT_EQ(edit.placeholderText(), QString());
    edit.resize(needed + 40, 25);
    EXPECT_EQ(edit.placeholderText(), hint);
    // A disabled field shows no placeholder, and enabling it brings the placeholder back in the
    // grey 192,192,192.
    edit.setEnabled(false);
    EXPECT_EQ(edit.placeholderText(), QString());
    edit.setEnabled(true);
    EXPECT_EQ(edit.placeholderText(), hint);
    EXPECT_EQ(edit.palette().color(QPalette::PlaceholderText), QColor(192, 192, 192));
}
