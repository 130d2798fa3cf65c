/*
 * Tests the Qt forms behind the program's modal runtime dialogs: choice, check list, message with
 * own captions, timed message, task message and hint window. Before each test the fixture installs
 * a QtInteraction and registers the Qt dialogs, and afterwards it restores the previous
 * interaction. Each dialog call blocks in its own event loop, so whenShown queues the test's
 * actions first. They run once the form is up, read its layout and end it with a button, key or
 * close. The call then returns the result the test checks.
 */
#include "Allgemeines/ui/LaufzeitDialogeQt.h"

#include "Allgemeines/LaufzeitDialoge.h"
#include "Allgemeines/VistaTools.h"
#include "platform/GlobalState.h"
#include "platform/ui/QtInteraction.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Runs f on the modal dialog as soon as it is shown.
void whenShown(std::function<void(QWidget*)> f)
{
    // The zero-delay timer fires inside the dialog's event loop, after the blocking call has shown
    // its form.
    QTimer::singleShot(0, qApp, [f] {
        QWidget* w = QApplication::activeModalWidget();
        // If Qt reports no modal widget, the last visible top-level QDialog is used instead.
        if (!w)
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && qobject_cast<QDialog*>(top))
                    w = top;
        // On failure, ASSERT_NE returns from the lambda, so f never runs on a null widget.
        ASSERT_NE(w, nullptr);
        f(w);
    });
}

// Returns the first push button whose text matches exactly, including any & mnemonic, or nullptr
// if there is none.
QPushButton* buttonWithText(QWidget* w, const QString& text)
{
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

struct QtDialogs : ::testing::Test {
    void SetUp() override
    {
        // setInteraction returns the interaction it replaces. It is kept here and put back in
        // TearDown.
        previous = setInteraction(std::make_unique<QtInteraction>());
        laufzeitdialoge::RegisterQtDialogs();
    }
    void TearDown() override
    {
        setInteraction(std::move(previous));
    }
    std::unique_ptr<Interaction> previous;
};

const QStringList Three{QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")};

} // namespace

TEST_F(QtDialogs, ChoiceLayoutAndResult)
{
    QRect group;
    QRect ok;
    QSize form;
    bool preselected = true;
    whenShown([&](QWidget* w) {
        group = w->findChild<QGroupBox*>()->geometry();
        ok = buttonWithText(w, QStringLiteral("OK"))->geometry();
        form = w->size();
        for (QRadioButton* r : w->findChildren<QRadioButton*>())
            preselected = preselected && r->isChecked();
        QPushButton* b = buttonWithText(w, QStringLiteral("OK"));
        b->click();
    });
    // Preselection -1 leaves every radio button unchecked, and OK with nothing chosen returns -1.
    EXPECT_EQ(ChoiceDialog(-1, Three, QStringLiteral("Wahl")), -1);
    // The group height is 22 pixels per item plus 22, which is 88 for three items. The form is 70
    // taller and 300 wide, the group is 293 wide, and OK sits 5 pixels below the group at x 10.
    const int h = 3 * 22 + 22;
    EXPECT_EQ(form, QSize(300, h + 70));
    EXPECT_EQ(group, QRect(0, 0, 293, h));
    EXPECT_EQ(ok, QRect(10, h + 5, 120, 25));
    EXPECT_FALSE(preselected);

    whenShown([](QWidget* w) {
        w->findChildren<QRadioButton*>()[2]->setChecked(true);
        buttonWithText(w, QStringLiteral("OK"))->click();
    });
    // The preselection is overridden by checking the third button, so the result is its 0-based
    // index 2.
    EXPECT_EQ(ChoiceDialog(0, Three, QStringLiteral("Wahl")), 2);

    QString focused;
    whenShown([&](QWidget* w) {
        // The list has the focus: Down moves from the preselected item.
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QWidget* f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr);
        focused = QString::fromLatin1(f->metaObject()->className());
        QTest::keyClick(f, Qt::Key_Down);
        buttonWithText(w, QStringLiteral("OK"))->click();
    });
    // Starting from preselection 1, one Down key gives 2, and the focused widget is a radio
    // button.
    EXPECT_EQ(ChoiceDialog(1, Three, QStringLiteral("Wahl")), 2);
    EXPECT_EQ(focused, QStringLiteral("QRadioButton"));

    whenShown([](QWidget* w) { buttonWithText(w, QStringLiteral("Abbrechen"))->click(); });
    // Cancel returns -1 even when an item is preselected.
    EXPECT_EQ(ChoiceDialog(1, Three, QStringLiteral("Wahl")), -1);
}

TEST_F(QtDialogs, ChoiceWidensForLongItems)
{
    const QString wide = QString(60, QLatin1Char('W'));
    int width = 0;
    int groupWidth = 0;
    whenShown([&](QWidget* w) {
        width = w->width();
        groupWidth = w->findChild<QGroupBox*>()->width();
        static_cast<QDialog*>(w)->reject();
    });
    ChoiceDialog(-1, {wide}, QStringLiteral("Breit"));
    // A long item widens the form to that item's width in Arial 12 plus 40, once this exceeds the
    // default 300. The group stays 7 pixels narrower, as in 300 and 293.
    const int want = QFontMetrics(QFont(QStringLiteral("Arial"), 12)).horizontalAdvance(wide) + 40;
    ASSERT_GT(want, 300);
    EXPECT_EQ(width, want);
    EXPECT_EQ(groupWidth, want - 7);
}

TEST_F(QtDialogs, CheckList)
{
    TIndexSet selected;
    selected.set(0);
    selected.set(2);
    QList<bool> shown;
    whenShown([&](QWidget* w) {
        auto* list = w->findChild<QListWidget*>();
        for (int i = 0; i < list->count(); ++i)
            shown << (list->item(i)->checkState() == Qt::Checked);
        list->item(1)->setCheckState(Qt::Checked);
        buttonWithText(w, QStringLiteral("Abbrechen"))->click();
    });
    // Cancel returns false and leaves the set at bits 0 and 2 (0b101), even though item 1 was
    // checked in the form.
    EXPECT_FALSE(CheckListDialog(selected, Three, QStringLiteral("Liste")));
    EXPECT_EQ(shown, (QList<bool>{true, false, true}));
    EXPECT_EQ(selected.to_ulong(), 0b101ul);

    whenShown([](QWidget* w) {
        auto* list = w->findChild<QListWidget*>();
        list->item(0)->setCheckState(Qt::Unchecked);
        list->item(1)->setCheckState(Qt::Checked);
        buttonWithText(w, QStringLiteral("OK"))->click();
    });
    // OK writes the form's checks back: item 0 is cleared and item 1 is set, giving 0b110.
    EXPECT_TRUE(CheckListDialog(selected, Three, QStringLiteral("Liste")));
    EXPECT_EQ(selected.to_ulong(), 0b110ul);
}

TEST_F(QtDialogs, OwnCaptions)
{
    const QStringList captions{QStringLiteral("Rücksetzen"), QStringLiteral("Nicht ändern")};
    for (int pick : {0, 1}) {
        whenShown([&](QWidget* w) { buttonWithText(w, captions[pick])->click(); });
        // Buttons with own captions return their 1-based position, so the first caption gives 1
        // and the second gives 2.
        EXPECT_EQ(MessageDlgCaptions(QStringLiteral("Buchung?"), MsgType::Confirmation, captions), pick + 1);
    }
    QString title;
    whenShown([&](QWidget* w) {
        title = w->windowTitle();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    // Escape returns 0, and so does closing the window further down. The title for a confirmation
    // is "Bestätigung".
    EXPECT_EQ(MessageDlgCaptions(QStringLiteral("Buchung?"), MsgType::Confirmation, captions), 0);
    EXPECT_EQ(title, QStringLiteral("Bestätigung"));
    whenShown([](QWidget* w) { w->close(); });
    EXPECT_EQ(MessageDlgCaptions(QStringLiteral("Buchung?"), MsgType::Confirmation, captions), 0);
}

TEST_F(QtDialogs, TimedMessage)
{
    // With a timeout of 0 the call returns 0, with no queued action to close a form.
    EXPECT_EQ(TimedMessage(QStringLiteral("sofort"), MsgType::Information, {mrOk}, 0), 0);

    int maximum = -1;
    whenShown([&](QWidget* w) {
        maximum = w->findChild<QProgressBar*>()->maximum();
        buttonWithText(w, QStringLiteral("&Nein"))->click();
    });
    EXPECT_EQ(TimedMessage(QStringLiteral("Weiter?"), MsgType::Confirmation, {mrYes, mrNo}, 4), int(mrNo));
    // The progress bar counts ten steps per second, so 4 seconds gives a maximum of 40 and 0.5
    // seconds gives 5. Clicking "&Nein" returns mrNo.
    EXPECT_EQ(maximum, 40);
}

TEST_F(QtDialogs, TimedMessageStopsWhenHidden)
{
    int lastStep = -1;
    int maximum = -1;
    whenShown([&](QWidget* w) {
        auto* bar = w->findChild<QProgressBar*>();
        maximum = bar->maximum();
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [&lastStep](int v) { lastStep = v; });
        w->hide();
    });
    // Hiding the form ends the wait with the result 0.
    EXPECT_EQ(TimedMessage(QStringLiteral("Weiter?"), MsgType::Information, {mrOk}, 0.5), 0);
    EXPECT_EQ(maximum, 5);
    // The first step after hiding ends the wait.
    EXPECT_EQ(lastStep, 1);
}

TEST_F(QtDialogs, HintWindow)
{
    ShowHintWindow(QStringLiteral("Optimiere KVH 60x120"), 10, 20);
    QWidget* hint = laufzeitdialoge::CurrentHintWindow();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->geometry().topLeft(), QPoint(10, 20));
    ShowHintWindow(QStringLiteral("Fertig"), -1, -1);
    // A second ShowHintWindow reuses the same window and only changes its text and position.
    EXPECT_EQ(laufzeitdialoge::CurrentHintWindow(), hint);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // With -1, -1 the window's right edge is at the screen's horizontal centre and its top at the
    // vertical centre.
    EXPECT_EQ(hint->geometry().topLeft(), QPoint(screen.width() / 2 - hint->width(), screen.height() / 2));
    HideHintWindow();
    EXPECT_EQ(laufzeitdialoge::CurrentHintWindow(), nullptr);
    // The hide is repeated with no window left, so a second hide must be accepted.
    HideHintWindow();
}

TEST_F(QtDialogs, ResetFreesTheHintWindow)
{
    ShowHintWindow(QStringLiteral("Optimiere"), 10, 20);
    const QPointer<QWidget> hint = laufzeitdialoge::CurrentHintWindow();
    ASSERT_FALSE(hint.isNull());
    // resetGlobalState deletes the hint window, which the QPointer shows as null.
    resetGlobalState();
    EXPECT_TRUE(hint.isNull());
    EXPECT_EQ(laufzeitdialoge::CurrentHintWindow(), nullptr);
}

// The messages live in a function-local static because qInstallMessageHandler takes a plain
// function pointer, so the handler lambda cannot capture.
QStringList& qtMeldungen()
{
    static QStringList meldungen;
    return meldungen;
}

// The program's font is given in pixels: the chooser's larger instruction
// grows from that size, and Qt has nothing to warn about.
TEST_F(QtDialogs, TaskMessageWithThePixelFontWarnsOfNothing)
{
    // The application font and the previous message handler are saved and restored after the
    // dialog, so later tests see neither change.
    const QFont alt = QApplication::font();
    QFont schrift(QStringLiteral("Arial"));
    schrift.setPixelSize(13);
    QApplication::setFont(schrift);
    qtMeldungen().clear();
    const QtMessageHandler vorher = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) {
            // The headless platform's own note about window sizes is no
            // message of the program.
            if (!text.startsWith(QLatin1String("This plugin does not support")))
                qtMeldungen() << text;
        });
    int pixel = 0;
    whenShown([&](QWidget* w) {
        pixel = w->findChild<QLabel*>(QStringLiteral("Instruction"))->font().pixelSize();
        w->findChild<QPushButton*>(QStringLiteral("Close"))->click();
    });
    const QStringList captions{QStringLiteral("Material"), QStringLiteral("Reste"), QStringLiteral("Adressen")};
    EXPECT_EQ(TaskMessage(QStringLiteral("Stammdaten eingeben"), MsgType::Information, captions), 0);
    qInstallMessageHandler(vorher);
    QApplication::setFont(alt);
    EXPECT_EQ(qtMeldungen(), QStringList());
    // From the 13-pixel application font, the instruction grows to 16 pixels.
    EXPECT_EQ(pixel, 16);
}

TEST_F(QtDialogs, TaskMessageInBothForms)
{
    const QStringList captions{QStringLiteral("Material"), QStringLiteral("Reste"), QStringLiteral("Adressen")};
    QString title, instruction, content;
    whenShown([&](QWidget* w) {
        title = w->windowTitle();
        instruction = w->findChild<QLabel*>(QStringLiteral("Instruction"))->text();
        content = w->findChild<QLabel*>(QStringLiteral("Content"))->text();
        for (QCommandLinkButton* b : w->findChildren<QCommandLinkButton*>())
            if (b->text() == QLatin1String("Reste"))
                b->click();
    });
    // The text is split at "\r\n": the first line becomes the instruction and the rest becomes the
    // content. The command link "Reste" returns its 1-based position 2.
    EXPECT_EQ(TaskMessage(QStringLiteral("Stammdaten eingeben\r\nWelche Tabelle?"), MsgType::Confirmation, captions), 2);
    EXPECT_EQ(title, QStringLiteral("Bestätigung"));
    EXPECT_EQ(instruction, QStringLiteral("Stammdaten eingeben"));
    EXPECT_EQ(content, QStringLiteral("Welche Tabelle?"));

    whenShown([](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("Close"))->click(); });
    // The Close button returns 0.
    EXPECT_EQ(TaskMessage(QStringLiteral("Stammdaten eingeben"), MsgType::Confirmation, captions), 0);

    QList<int> widths;
    QList<QRect> stack;
    QRect text;
    whenShown([&](QWidget* w) {
        title = w->windowTitle();
        text = w->findChild<QLabel*>(QStringLiteral("Message"))->geometry();
        for (const QString& c : captions) {
            widths << buttonWithText(w, c)->width();
            stack << buttonWithText(w, c)->geometry();
        }
        buttonWithText(w, QStringLiteral("Reste"))->click();
    });
    // With the extra true, the captions become plain push buttons under a "Message" label, and
    // they are still numbered from 1.
    EXPECT_EQ(TaskMessage(QStringLiteral("Stammdaten eingeben"), MsgType::Confirmation, captions, true), 2);
    EXPECT_EQ(title, QStringLiteral("Bestätigung"));
    ASSERT_EQ(widths.size(), 3);
    // All three caption buttons get the same width.
    EXPECT_EQ(widths[0], widths[1]);
    EXPECT_EQ(widths[1], widths[2]);
    // Stacked under the text, aligned with it: 10 pixels below the text, 5 between.
    ASSERT_EQ(stack.size(), 3);
    EXPECT_EQ(stack[0].left(), text.left());
    EXPECT_EQ(stack[0].top(), text.bottom() + 1 + 10);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(stack[i].left(), text.left());
        EXPECT_EQ(stack[i].top(), stack[i - 1].bottom() + 1 + 5);
    }
}
