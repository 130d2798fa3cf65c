/*
 * Tests TLogForm, the trace window that the first Log call opens. SetUp clears the trace, installs
 * the window and sets a debug environment of three callbacks, the last of which gives a command
 * line with /DEBUG. TearDown resets the factory and the environment. It clears the trace unless
 * keepWindow is set, which lets a child run end the program with the window still open.
 */
#include "Allgemeines/ui/LogForm.h"

#include "Allgemeines/DebugLog.h"

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Returns the first top-level TLogForm, or nullptr if Log has not opened one.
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
        if (!keepWindow)
            ResetTrace();
        SetTraceWindowFactory({});
        SetDebugEnvironment({});
    }
    bool keepWindow = false;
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
    // The window stays on top and is titled after the test program. Values are separated by tabs,
    // and a double is written with three decimals and a comma, so 1.23456 gives "1,235".
    EXPECT_EQ(form->Text(), QStringLiteral("OPTIMIERE\t1,235\t"));
    // BitBtn1 leaves the text as it is, and BitBtn2 empties it.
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
    // After Scroll Lock, the next line is still written, joined by a newline. Then the window
    // hides and the trace turns off.
    QTest::keyClick(form, Qt::Key_ScrollLock);
    Log(2);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->Text(), QStringLiteral("1\t\n2\t"));
    EXPECT_EQ(GetTraceState(), TTraceState::Off);
}

// Run by the test below in a process of its own: the program ends with
// the trace window still open.
TEST_F(LogForm, EndsWithTheWindowOpen)
{
    // This test only does something inside the child process started below, which sets this
    // variable.
    if (qEnvironmentVariableIsEmpty("QUORVA_LOGFORM_KIND"))
        GTEST_SKIP() << "runs only as the child of ProgramEndsCleanlyWithTheWindowOpen";
    Log(1);
    ASSERT_NE(findLogForm(), nullptr);
    keepWindow = true;
}

TEST_F(LogForm, ProgramEndsCleanlyWithTheWindowOpen)
{
    QProcess kind;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVA_LOGFORM_KIND"), QStringLiteral("1"));
    kind.setProcessEnvironment(env);
    // Starts this same test program again, filtered to EndsWithTheWindowOpen, and waits with no
    // time limit. A normal exit with code 0 shows the program ends cleanly with the window open.
    kind.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=LogForm.EndsWithTheWindowOpen")});
    ASSERT_TRUE(kind.waitForFinished(-1));
    EXPECT_EQ(kind.exitStatus(), QProcess::NormalExit) << kind.readAllStandardError().toStdString();
    EXPECT_EQ(kind.exitCode(), 0) << kind.readAllStandardOutput().toStdString();
}
