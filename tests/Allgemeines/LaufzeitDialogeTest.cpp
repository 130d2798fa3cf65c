/*
 * Tests the runtime dialog helpers and file dialogs without showing a window: the fixture installs
 * a ScriptedInteraction before each test and restores the previous interaction after it. Answers
 * are queued with push or pushButton and consumed in order by the calls, and every call records a
 * request whose kind, items, caption, index or timeout the tests inspect. When no answer is queued
 * the tests expect the helpers to return 0 or false, as for a closed dialog.
 */
#include "Allgemeines/LaufzeitDialoge.h"
#include "Allgemeines/VistaTools.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace platform;

namespace {

struct Scripted : ::testing::Test {
    void SetUp() override
    {
        // script is a non-owning pointer into the installed object; setInteraction hands back the
        // one it replaces, which TearDown reinstalls so later tests see their own interaction.
        auto s = std::make_unique<ScriptedInteraction>();
        script = s.get();
        previous = setInteraction(std::move(s));
    }
    void TearDown() override { setInteraction(std::move(previous)); }
    // Index -1 stands for an answer with no item chosen.
    DialogResult answer(int button, int index = -1)
    {
        DialogResult r;
        r.button = button;
        r.index = index;
        return r;
    }
    ScriptedInteraction* script = nullptr;
    std::unique_ptr<Interaction> previous;
};

} // namespace

TEST_F(Scripted, ChoiceDialog)
{
    const QStringList items{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    // Three answers for three calls, used in order. ChoiceDialog returns the chosen index only on
    // OK; cancel gives -1, and OK with no item chosen gives -1 as well.
    script->push(answer(mrOk, 2));
    script->push(answer(mrCancel, 1));
    script->push(answer(mrOk, -1));
    EXPECT_EQ(ChoiceDialog(-1, items, QStringLiteral("Wahl")), 2);
    EXPECT_EQ(ChoiceDialog(1, items, QStringLiteral("Wahl")), -1);
    // A start index of 5 beyond the three items reaches the dialog as -1, as the third request
    // shows.
    EXPECT_EQ(ChoiceDialog(5, items, QStringLiteral("Wahl")), -1);
    ASSERT_EQ(script->requests().size(), 3);
    EXPECT_EQ(script->requests()[0].kind, DialogKind::Choice);
    EXPECT_EQ(script->requests()[0].items, items);
    EXPECT_EQ(script->requests()[0].caption, QStringLiteral("Wahl"));
    EXPECT_EQ(script->requests()[1].index, 1);
    EXPECT_EQ(script->requests()[2].index, -1);
}

TEST_F(Scripted, CheckListDialog)
{
    const QStringList items{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // Items 0 and 2 start checked and are sent to the dialog as {true, false, true}.
    TIndexSet selected;
    selected.set(0);
    selected.set(2);
    DialogResult cancel = answer(mrCancel);
    cancel.checked = {false, true, false};
    script->push(cancel);
    // Cancel leaves the set unchanged, although the answer carries other checks.
    EXPECT_FALSE(CheckListDialog(selected, items, QStringLiteral("Liste")));
    EXPECT_EQ(script->requests()[0].checked, (QList<bool>{true, false, true}));
    EXPECT_TRUE(selected.test(0) && !selected.test(1) && selected.test(2));

    DialogResult ok = answer(mrOk);
    ok.checked = {false, true, false};
    script->push(ok);
    // OK replaces the set with the answer's checks: only item 1 remains.
    EXPECT_TRUE(CheckListDialog(selected, items, QStringLiteral("Liste")));
    EXPECT_EQ(selected.count(), 1u);
    EXPECT_TRUE(selected.test(1));
}

TEST_F(Scripted, MessageDlgCaptions)
{
    const QStringList captions{QStringLiteral("Rücksetzen"), QStringLiteral("Nicht ändern")};
    // MessageDlgCaptions returns the 1-based number of the chosen caption and 0 for cancel: index
    // 0 gives 1, index 1 gives 2.
    script->push(answer(mrOk, 0));
    script->push(answer(mrOk, 1));
    script->push(answer(mrCancel, -1));
    EXPECT_EQ(MessageDlgCaptions(QStringLiteral("Frage"), MsgType::Confirmation, captions), 1);
    EXPECT_EQ(MessageDlgCaptions(QStringLiteral("Frage"), MsgType::Confirmation, captions), 2);
    EXPECT_EQ(MessageDlgCaptions(QStringLiteral("Frage"), MsgType::Confirmation, captions), 0);
    EXPECT_EQ(script->requests()[0].kind, DialogKind::CustomButtons);
    EXPECT_EQ(script->requests()[0].items, captions);
    // Nobody to ask: closed.
    EXPECT_EQ(MessageDlgCaptions(QStringLiteral("Frage"), MsgType::Confirmation, captions), 0);
}

TEST_F(Scripted, TimedMessageRunsOutWithoutAnswer)
{
    // Seconds become milliseconds rounded to a multiple of 100: 4 gives 4000, and 0.26 gives 260
    // rounded to 300. No answer is queued, so the message runs out and returns 0.
    EXPECT_EQ(TimedMessage(QStringLiteral("Gleich geht's los"), MsgType::Information, {mrOk}, 4), 0);
    ASSERT_EQ(script->requests().size(), 1);
    EXPECT_EQ(script->requests()[0].kind, DialogKind::TimedMessage);
    EXPECT_EQ(script->requests()[0].timeoutMs, 4000);
    EXPECT_EQ(TimedMessage(QStringLiteral("x"), MsgType::Information, {mrOk}, 0.26), 0);
    EXPECT_EQ(script->requests()[1].timeoutMs, 300);
}

TEST_F(Scripted, TimedMessageTimeStaysInRange)
{
    // The largest multiple of 100 an int holds, the cap for very long or infinite times.
    constexpr int longest = std::numeric_limits<int>::max() / 100 * 100;
    // Zero, negative and NaN times give 0 ms, 0.04 s rounds down to 0, 1.5 s gives 1500, and 1e9 s
    // and infinity are capped.
    const std::pair<double, int> cases[] = {
        {0, 0}, {-3, 0}, {std::nan(""), 0}, {0.04, 0}, {1.5, 1500}, {1e9, longest}, {HUGE_VAL, longest},
    };
    for (const auto& [seconds, ms] : cases) {
        SCOPED_TRACE(seconds);
        // Empties the recorded requests so each case looks only at its own.
        script->clear();
        EXPECT_EQ(TimedMessage(QStringLiteral("x"), MsgType::Information, {mrOk}, seconds), 0);
        ASSERT_EQ(script->requests().size(), 1);
        EXPECT_EQ(script->requests()[0].timeoutMs, ms);
    }
}

TEST_F(Scripted, HintWindowRequests)
{
    // The two numbers reach the hint request as text items; hiding sends a request named
    // HideHintName.
    ShowHintWindow(QStringLiteral("Optimiere..."), -1, 40);
    HideHintWindow();
    ASSERT_EQ(script->requests().size(), 2);
    EXPECT_EQ(script->requests()[0].kind, DialogKind::Hint);
    EXPECT_EQ(script->requests()[0].items, (QStringList{QStringLiteral("-1"), QStringLiteral("40")}));
    EXPECT_EQ(script->requests()[1].name, laufzeitdialoge::HideHintName);
}

TEST_F(Scripted, TaskMessage)
{
    const QStringList captions{QStringLiteral("Material"), QStringLiteral("Reste"), QStringLiteral("Adressen")};
    // Both styles return the 1-based caption number and differ only in the request name; the
    // second call finds no answer queued and returns 0.
    for (const bool classic : {false, true}) {
        script->clear();
        script->push(answer(mrOk, 1));
        EXPECT_EQ(TaskMessage(QStringLiteral("Stammdaten eingeben"), MsgType::Confirmation, captions, classic), 2);
        EXPECT_EQ(script->requests()[0].kind, DialogKind::Other);
        EXPECT_EQ(script->requests()[0].name, classic ? vistatools::ClassicMessageName : vistatools::TaskMessageName);
        EXPECT_EQ(TaskMessage(QStringLiteral("Stammdaten eingeben"), MsgType::Confirmation, captions, classic), 0);
    }
}

TEST_F(Scripted, FileDialogsKeepTheFilterIndex)
{
    // Two filters with the first chosen, default extension KVH.
    TFileDialog d;
    d.FileName = QStringLiteral("alt.KVH");
    d.Filter = QStringLiteral("Aufträge|*.KVH|Alle Dateien|*.*");
    d.FilterIndex = 1;
    d.DefaultExt = QStringLiteral("KVH");
    d.Title = QStringLiteral("Auftrag speichern");

    DialogResult cancel;
    cancel.button = mrCancel;
    script->push(cancel);
    // Cancel leaves FileName and FilterIndex as they were.
    EXPECT_FALSE(ExecuteSaveDialog(d));
    EXPECT_EQ(d.FileName, QStringLiteral("alt.KVH"));
    EXPECT_EQ(d.FilterIndex, 1);
    EXPECT_EQ(script->requests()[0].kind, DialogKind::SaveFile);
    EXPECT_EQ(script->requests()[0].filter, d.Filter);
    EXPECT_EQ(script->requests()[0].caption, d.Title);

    DialogResult ok;
    ok.button = mrOk;
    ok.value = QStringLiteral("auftraege/neu");
    ok.filterIndex = 2;
    script->push(ok);
    // On OK the typed name without extension gets .KVH appended and the filter index is taken from
    // the answer.
    EXPECT_TRUE(ExecuteSaveDialog(d));
    EXPECT_EQ(d.FileName, QStringLiteral("auftraege/neu.KVH"));
    EXPECT_EQ(d.FilterIndex, 2);

    // With ofAllowMultiSelect the open dialog puts every chosen name in Files and the first one in
    // FileName.
    d.Options = ofAllowMultiSelect;
    DialogResult many;
    many.button = mrOk;
    many.values = {QStringLiteral("a.KVH"), QStringLiteral("b.KVH")};
    script->push(many);
    EXPECT_TRUE(ExecuteOpenDialog(d));
    EXPECT_EQ(script->requests().back().kind, DialogKind::OpenFiles);
    EXPECT_EQ(d.Files, many.values);
    EXPECT_EQ(d.FileName, QStringLiteral("a.KVH"));
}

TEST_F(Scripted, SavingAsksBeforeReplacingTheFileWithTheAddedExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An empty neu.KVH exists, so typing neu collides only once the default extension is added.
    const QString existing = dir.filePath(QStringLiteral("neu.KVH"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        int options;
        QList<int> answers; // to the question, in order
        QString typedSecond; // typed when the dialog comes back
        bool result;
        QString fileName;
        int questions;
    };
    // Yes replaces and keeps the existing name; No then anders saves anders.KVH; No with no second
    // answer queued cancels, returns false and keeps alt.KVH; without ofOverwritePrompt nothing is
    // asked.
    const Case cases[] = {
        {ofOverwritePrompt, {mrYes}, QString(), true, existing, 1},
        {ofOverwritePrompt, {mrNo}, dir.filePath(QStringLiteral("anders")), true,
         dir.filePath(QStringLiteral("anders.KVH")), 1},
        {ofOverwritePrompt, {mrNo}, QString(), false, QStringLiteral("alt.KVH"), 1},
        {0, {}, QString(), true, existing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typedSecond.toStdString() + " " + std::to_string(c.options));
        script->clear();
        TFileDialog d;
        d.FileName = QStringLiteral("alt.KVH");
        d.DefaultExt = QStringLiteral("KVH");
        d.Options = c.options;
        DialogResult typed;
        typed.button = mrOk;
        typed.value = dir.filePath(QStringLiteral("neu"));
        script->push(typed);
        for (const int b : c.answers)
            script->pushButton(b);
        if (!c.typedSecond.isEmpty()) {
            typed.value = c.typedSecond;
            script->push(typed);
        }
        EXPECT_EQ(ExecuteSaveDialog(d), c.result);
        EXPECT_EQ(d.FileName, c.fileName);
        int questions = 0;
        for (const DialogRequest& r : script->requests())
            if (r.kind == DialogKind::Message) {
                ++questions;
                // The question names the file with its added extension and defaults to No.
                EXPECT_EQ(r.text, QStringLiteral("neu.KVH ist bereits vorhanden.\nMöchten Sie die Datei ersetzen?"));
                EXPECT_EQ(r.defaultButton, int(mrNo));
            }
        EXPECT_EQ(questions, c.questions);
        // A refused replacement shows the dialog again with that name.
        ASSERT_EQ(script->requests().size(), c.answers.contains(mrNo) ? 3 : 1 + c.questions);
        // After No the save dialog comes back as the third request, preset with the full existing
        // path.
        if (c.answers.contains(mrNo)) {
            EXPECT_EQ(script->requests()[2].kind, DialogKind::SaveFile);
            EXPECT_EQ(script->requests()[2].value, existing);
        }
    }
}

TEST(VistaTools, SmallHelpers)
{
    // ReplaceChar swaps every occurrence; CutFirstLine returns the text before the first CR LF and
    // removes it with the break, and a text without a break is returned whole and emptied.
    EXPECT_EQ(ReplaceChar(QStringLiteral("a|b|c"), QLatin1Char('|'), QLatin1Char('/')), QStringLiteral("a/b/c"));
    QString text = QStringLiteral("Erste\r\nZweite\r\nDritte");
    EXPECT_EQ(CutFirstLine(text), QStringLiteral("Erste"));
    EXPECT_EQ(text, QStringLiteral("Zweite\r\nDritte"));
    text = QStringLiteral("nur eine");
    EXPECT_EQ(CutFirstLine(text), QStringLiteral("nur eine"));
    EXPECT_EQ(text, QString());
}
