#include "Allgemeines/ui/LogForm.h"

#include "Allgemeines/DebugLog.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TLogForm* findLogForm()
{
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget* w : widgets)
        if (auto* f = qobject_cast<TLogForm*>(w))
            return f;
    return nullptr;
}

class LogForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTrace();
        InstallLogForm();
        SetDebugEnvironment({[] { return true; }, [] { return false; },
                             [] { return QStringLiteral("quorva /DEBUG"); }});
    }
    void TearDown() override
    {
        ResetTrace();
        SetTraceWindowFactory({});
        SetDebugEnvironment({});
    }
};

} // namespace

TEST_F(LogForm, ShowsLinesAndClearsThem)
{
    Log(QStringLiteral("OPTIMIERE"), 1.23456);
    TLogForm* form = findLogForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Allgemeines_ui_LogFormTest"));
    EXPECT_EQ(form->Text(), QStringLiteral("OPTIMIERE\t1,235\t"));
    form->findChild<QPushButton*>("BitBtn1")->click();
    EXPECT_EQ(form->Text(), QStringLiteral("OPTIMIERE\t1,235\t"));
    form->findChild<QPushButton*>("BitBtn2")->click();
    EXPECT_EQ(form->Text(), QString());
    // Closing the window ends the trace for the run.
    form->close();
    Log(2);
    EXPECT_EQ(form->Text(), QString());
    EXPECT_EQ(GetTraceState(), TTraceState::Off);
}

TEST_F(LogForm, ScrollLockEndsTheTraceAfterTheLine)
{
    Log(1);
    TLogForm* form = findLogForm();
    ASSERT_NE(form, nullptr);
    QTest::keyClick(form, Qt::Key_ScrollLock);
    Log(2);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->Text(), QStringLiteral("1\t\n2\t"));
    EXPECT_EQ(GetTraceState(), TTraceState::Off);
}
