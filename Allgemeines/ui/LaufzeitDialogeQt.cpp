/*
 * Builds the Qt forms behind several dialog kinds of the interaction service and registers them as
 * handlers. Each handler takes a DialogRequest, shows a form and packs the user's answer into a
 * DialogResult. Most forms are modal QDialogs on the stack run with exec, and their button slots
 * write the chosen index into a local variable captured by reference. The timed message runs its
 * own event loop with a 100 ms timer instead. The hint is one parentless tooltip label kept in a
 * function-local QPointer, whose cleanup is registered with the global state registry.
 */
#include "Allgemeines/ui/LaufzeitDialogeQt.h"

#include "Allgemeines/LaufzeitDialoge.h"
#include "Allgemeines/VistaTools.h"
#include "platform/GlobalState.h"
#include "platform/GuardedSlot.h"
#include "platform/ui/QtInteraction.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCommandLinkButton>
#include <QDialog>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace platform;

namespace laufzeitdialoge {
namespace {

QRect screenRect()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024 x 768 area is assumed for centring.
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

QString typeCaption(MsgType type, bool task)
{
    switch (type) {
    case MsgType::Warning: return QStringLiteral("Warnung");
    case MsgType::Error: return QStringLiteral("Fehler");
    case MsgType::Information: return QStringLiteral("Information");
    case MsgType::Confirmation: return QStringLiteral("Bestätigung");
    case MsgType::Custom: break;
    }
    // Custom has no type caption: task dialogs get an empty title, all others get the
    // application's display name.
    return task ? QString() : QApplication::applicationDisplayName();
}

QStyle::StandardPixmap iconOf(MsgType type)
{
    switch (type) {
    case MsgType::Warning: return QStyle::SP_MessageBoxWarning;
    case MsgType::Error: return QStyle::SP_MessageBoxCritical;
    case MsgType::Information: return QStyle::SP_MessageBoxInformation;
    case MsgType::Confirmation: return QStyle::SP_MessageBoxQuestion;
    case MsgType::Custom: break;
    }
    // SP_CustomBase serves as the no-icon value; callers compare against it and then add no icon
    // label.
    return QStyle::SP_CustomBase;
}

// A message form: icon and text on top, the buttons in a row below, or
// stacked under the text and aligned with it. Returns the layout that
// takes the buttons.
QBoxLayout* messageForm(QDialog& form, const QString& text, MsgType type, const QString& caption, bool buttonsVertical)
{
    form.setWindowTitle(caption);
    auto* outer = new QVBoxLayout(&form);
    auto* top = new QHBoxLayout;
    if (iconOf(type) != QStyle::SP_CustomBase) {
        auto* icon = new QLabel(&form);
        icon->setPixmap(form.style()->standardIcon(iconOf(type)).pixmap(32, 32));
        icon->setAlignment(Qt::AlignTop);
        top->addWidget(icon, 0, Qt::AlignTop);
    }
    auto* label = new QLabel(text, &form);
    label->setObjectName(QStringLiteral("Message"));
    label->setWordWrap(true);
    outer->addLayout(top);
    // In the vertical layout the buttons stack under the text in the label's column, 10 pixels
    // below it, and the trailing stretch keeps them at the top. In the horizontal row the leading
    // stretch, together with the one callers add after the buttons, centres them.
    if (buttonsVertical) {
        auto* column = new QVBoxLayout;
        column->setSpacing(0);
        column->addWidget(label);
        column->addSpacing(10);
        auto* buttons = new QVBoxLayout;
        buttons->setSpacing(5);
        column->addLayout(buttons);
        column->addStretch();
        top->addLayout(column, 1);
        return buttons;
    }
    top->addWidget(label, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    outer->addLayout(buttons);
    return buttons;
}

// Widens a button to its caption's text width + 20.
void fitButton(QPushButton* b, int minimum)
{
    // Ampersands mark mnemonics and are not drawn, so "&Ja" is measured as "Ja".
    const int w = b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QLatin1Char('&'))) + 20;
    b->setMinimumWidth(std::max(minimum, w));
}

// The form shared by the choice and the check list: Arial 12, 300 pixels
// wide or wider for long items, centred with the width of 300, OK and
// Cancel at top h + 5. Returns the width of the list part.
int listForm(QDialog& form, const QString& name, const QString& caption, const QStringList& items, int h)
{
    form.setObjectName(name);
    form.setWindowTitle(caption);
    form.setFont(QFont(QStringLiteral("Arial"), 12));
    // The form is at least 300 wide; an item whose text is 320 pixels wide makes it 360.
    int width = 300;
    const QFontMetrics fm(form.font());
    for (const QString& item : items)
        width = std::max(width, fm.horizontalAdvance(item) + 40);
    auto* ok = new QPushButton(QStringLiteral("OK"), &form);
    ok->setGeometry(10, h + 5, 120, 25);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), &form);
    cancel->setGeometry(140, h + 5, 120, 25);
    QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &form, &QDialog::reject);
    const QRect screen = screenRect();
    // Centring always assumes a width of 300, so a wider form reaches further right. The height h
    // + 70 leaves room for the buttons at h + 5, 25 pixels high.
    form.setGeometry((screen.width() - 300) / 2, (screen.height() - (h + 70)) / 2, width, h + 70);
    // Callers size the group box or list to this width.
    return width - 7;
}

QPointer<QLabel>& hintWindow()
{
    // The QPointer becomes null when the label is deleted, which lets HintForm create a new one on
    // the next call.
    static QPointer<QLabel> hint;
    // The hint is a window of its own, without a parent.
    static const bool registered = platform::registerGlobalState(QStringLiteral("HintWindow"), [] { delete hint.data(); });
    Q_UNUSED(registered);
    return hint;
}

} // namespace

DialogResult ChoiceForm(const DialogRequest& r)
{
    const int n = int(r.items.size());
    // Each radio button takes 22 pixels, plus 22 for the group title, so 3 items give h = 88 and a
    // form 158 high.
    const int h = n * 22 + 22;
    QDialog form(dialogParent());
    const int width = listForm(form, QStringLiteral("ChoiceDialog"), r.caption, r.items, h);
    auto* group = new QGroupBox(r.text, &form);
    auto* layout = new QVBoxLayout(group);
    auto* buttons = new QButtonGroup(&form);
    for (int i = 0; i < n; ++i) {
        auto* radio = new QRadioButton(r.items[i], group);
        layout->addWidget(radio);
        buttons->addButton(radio, i);
        // An r.index outside 0 to n - 1 leaves no button checked, and checkedId then answers -1
        // even after OK.
        if (i == r.index)
            radio->setChecked(true);
    }
    group->setGeometry(0, 0, width, h);
    group->setFocus();
    DialogResult result;
    // On cancel the index stays -1 and button keeps DialogResult's default.
    result.index = -1;
    if (form.exec() == QDialog::Accepted) {
        result.button = mrOk;
        result.index = buttons->checkedId();
    }
    return result;
}

DialogResult CheckListForm(const DialogRequest& r)
{
    const int n = int(r.items.size());
    // Each row takes 22 pixels, plus 10 for the frame.
    const int h = n * 22 + 10;
    QDialog form(dialogParent());
    const int width = listForm(form, QStringLiteral("CheckListDialog"), r.caption, r.items, h);
    auto* list = new QListWidget(&form);
    for (int i = 0; i < n; ++i) {
        auto* item = new QListWidgetItem(r.items[i], list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // r.checked may be shorter than the items; the missing entries start unchecked.
        item->setCheckState(i < r.checked.size() && r.checked[i] ? Qt::Checked : Qt::Unchecked);
        item->setSizeHint(QSize(width, 22));
    }
    list->setGeometry(0, 2, width, h);
    list->setFocus();
    DialogResult result;
    // Cancel returns the request's checked list unchanged.
    result.checked = r.checked;
    if (form.exec() != QDialog::Accepted)
        return result;
    result.button = mrOk;
    // On OK the list is rebuilt from the widget, one entry per item, whatever length r.checked
    // had.
    result.checked.clear();
    for (int i = 0; i < list->count(); ++i)
        result.checked.append(list->item(i)->checkState() == Qt::Checked);
    return result;
}

DialogResult CaptionsForm(const DialogRequest& r)
{
    QDialog form(dialogParent());
    form.setObjectName(QStringLiteral("MessageDlgCaptions"));
    QBoxLayout* row = messageForm(form, r.text, r.msgType,
                                  r.caption.isEmpty() ? typeCaption(r.msgType, false) : r.caption, false);
    // This stays -1 unless a button's slot runs, so closing without a button gives index -1 and
    // mrCancel.
    int clicked = -1;
    for (int i = 0; i < r.items.size(); ++i) {
        auto* b = new QPushButton(r.items[i], &form);
        fitButton(b, 75);
        // The first caption is the default button, so Enter answers index 0.
        if (i == 0)
            b->setDefault(true);
        // Capturing form and clicked by reference holds because exec blocks until the form is
        // closed, still inside this function.
        QObject::connect(b, &QPushButton::clicked, &form, platform::guardedSlot([&form, &clicked, i] {
            clicked = i;
            form.accept();
        }));
        row->addWidget(b);
    }
    row->addStretch();
    form.exec();
    // Escape and the title bar's close button answer 0.
    DialogResult result;
    result.index = clicked;
    result.button = clicked >= 0 ? mrOk : mrCancel;
    return result;
}

DialogResult TimedForm(const DialogRequest& r)
{
    QDialog form(dialogParent());
    form.setObjectName(QStringLiteral("TimedMessage"));
    form.setAttribute(Qt::WA_ShowWithoutActivating);
    form.setWindowFlag(Qt::WindowStaysOnTopHint);
    QBoxLayout* row = messageForm(form, r.text, r.msgType,
                                  r.caption.isEmpty() ? typeCaption(r.msgType, false) : r.caption, false);
    // The buttons only record their modal result here; the event loop below ends the wait.
    int clicked = mrNone;
    for (const int b : r.buttons) {
        auto* button = new QPushButton(modalResultCaption(b), &form);
        fitButton(button, 75);
        QObject::connect(button, &QPushButton::clicked, &form, platform::guardedSlot([&clicked, b] { clicked = b; }));
        row->addWidget(button);
    }
    row->addStretch();
    auto* bar = new QProgressBar(&form);
    bar->setTextVisible(false);
    // A 3000 ms timeout gives 30 ticks of 100 ms. A timeout under 100 gives 0 steps, so the loop
    // never runs and the form closes right away.
    const int steps = r.timeoutMs / 100;
    bar->setRange(0, steps);
    bar->setValue(0);
    form.layout()->addWidget(bar);
    form.adjustSize();
    form.resize(form.width(), form.height() + 20);
    const QRect screen = screenRect();
    form.move((screen.width() - form.width()) / 2, (screen.height() - form.height()) / 2);
    // show rather than exec keeps the form non-modal, and WA_ShowWithoutActivating keeps focus
    // where it was.
    form.show();
    // Ten steps a second until the bar is full, the form is hidden or a button was clicked.
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, &loop, platform::guardedSlot([&] {
        bar->setValue(bar->value() + 1);
        // The loop also ends once the form is no longer visible, however it was hidden.
        if (bar->value() >= steps || !form.isVisible())
            loop.quit();
    }));
    // finished covers closing through Escape, which rejects the dialog.
    QObject::connect(&form, &QDialog::finished, &loop, &QEventLoop::quit);
    // These connections are made after the ones that record clicked, and Qt calls slots in
    // connection order, so clicked is already set when the loop quits.
    for (QPushButton* b : form.findChildren<QPushButton*>())
        QObject::connect(b, &QPushButton::clicked, &loop, &QEventLoop::quit);
    if (steps > 0 && clicked == mrNone) {
        tick.start();
        loop.exec();
    }
    QCoreApplication::processEvents();
    form.close();
    DialogResult result;
    result.button = clicked;
    // A click gives ClickedMarker; a timeout or a close gives -1 with mrNone.
    result.index = clicked != mrNone ? ClickedMarker : -1;
    return result;
}

DialogResult HintForm(const DialogRequest& r)
{
    DialogResult result;
    result.button = mrOk;
    // A request named HideHintName deletes the label, which nulls the QPointer, and reports mrOk.
    if (r.name == HideHintName) {
        delete hintWindow().data();
        return result;
    }
    QPointer<QLabel>& hint = hintWindow();
    if (!hint) {
        hint = new QLabel(nullptr, Qt::ToolTip);
        hint->setObjectName(QStringLiteral("HintWindow"));
        hint->setForegroundRole(QPalette::ToolTipText);
        hint->setBackgroundRole(QPalette::ToolTipBase);
        hint->setAutoFillBackground(true);
        hint->setMargin(2);
    }
    hint->setText(r.text);
    // The text is measured on one line first. Only wider than 1000 pixels does it wrap at 1000,
    // and then heightForWidth gives the height.
    hint->setWordWrap(false);
    hint->setMaximumWidth(1000);
    QSize size = hint->sizeHint();
    if (size.width() > 1000) {
        hint->setWordWrap(true);
        size = QSize(1000, hint->heightForWidth(1000));
    }
    const QRect screen = screenRect();
    // items[0] and items[1] carry x and y as text. Text that is not a number converts to 0, which
    // counts as a position; only a missing or negative value picks the default.
    int x = r.items.size() > 0 ? r.items[0].toInt() : -1;
    int y = r.items.size() > 1 ? r.items[1].toInt() : -1;
    // The default puts the hint's right edge at the screen centre: on a 1920-wide screen a
    // 300-wide hint gets x = 660.
    if (x < 0)
        x = screen.width() / 2 - size.width();
    if (y < 0)
        y = screen.height() / 2;
    hint->setGeometry(x, y, size.width(), size.height());
    hint->show();
    // The hint stays open after returning, so pending show and paint events are handled here
    // first.
    QCoreApplication::processEvents();
    return result;
}

QWidget* CurrentHintWindow()
{
    return hintWindow().data();
}

DialogResult TaskForm(const DialogRequest& r)
{
    QString content = r.text;
    // The first line of the text becomes the bold instruction, and what is left in content is
    // shown below it.
    const QString instruction = CutFirstLine(content);
    // Unlike the other forms, this one gets no parent from dialogParent.
    QDialog form(nullptr);
    form.setObjectName(QStringLiteral("TaskMessage"));
    form.setWindowTitle(typeCaption(r.msgType, true));
    auto* outer = new QVBoxLayout(&form);
    auto* top = new QHBoxLayout;
    if (iconOf(r.msgType) != QStyle::SP_CustomBase) {
        auto* icon = new QLabel(&form);
        icon->setPixmap(form.style()->standardIcon(iconOf(r.msgType)).pixmap(32, 32));
        icon->setAlignment(Qt::AlignTop);
        top->addWidget(icon);
    }
    auto* texts = new QVBoxLayout;
    auto* main = new QLabel(instruction, &form);
    main->setObjectName(QStringLiteral("Instruction"));
    QFont big = main->font();
    big.setBold(true);
    // The program's font is set in pixels: its point size reads -1.
    if (big.pixelSize() > 0)
        big.setPixelSize(int(std::lround(big.pixelSize() * 1.2)));
    else
        big.setPointSizeF(big.pointSizeF() * 1.2);
    main->setFont(big);
    texts->addWidget(main);
    auto* rest = new QLabel(content, &form);
    rest->setObjectName(QStringLiteral("Content"));
    rest->setWordWrap(true);
    // An empty rest is hidden so it leaves no blank gap.
    rest->setVisible(!content.isEmpty());
    texts->addWidget(rest);
    top->addLayout(texts, 1);
    outer->addLayout(top);
    int clicked = -1;
    // Each command link accepts with its index; the Close button rejects, leaving index -1 and
    // mrCancel.
    for (int i = 0; i < r.items.size(); ++i) {
        auto* link = new QCommandLinkButton(r.items[i], &form);
        QObject::connect(link, &QPushButton::clicked, &form, platform::guardedSlot([&form, &clicked, i] {
            clicked = i;
            form.accept();
        }));
        outer->addWidget(link);
    }
    auto* close = new QPushButton(modalResultCaption(mrClose), &form);
    close->setObjectName(QStringLiteral("Close"));
    QObject::connect(close, &QPushButton::clicked, &form, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    outer->addLayout(bottom);
    form.exec();
    DialogResult result;
    result.index = clicked;
    result.button = clicked >= 0 ? mrOk : mrCancel;
    return result;
}

DialogResult ClassicTaskForm(const DialogRequest& r)
{
    QDialog form(dialogParent());
    form.setObjectName(QStringLiteral("TaskMessageClassic"));
    QBoxLayout* column = messageForm(form, r.text, r.msgType, typeCaption(r.msgType, false), true);
    int widest = 50;
    QList<QPushButton*> buttons;
    int clicked = -1;
    // At most eight captions become buttons; any further items are ignored.
    for (int i = 0; i < r.items.size() && i < 8; ++i) {
        auto* b = new QPushButton(r.items[i], &form);
        // Every button is fixed to the widest caption plus 20, at least 50, so the column has one
        // even width.
        widest = std::max(widest, b->fontMetrics().horizontalAdvance(QString(r.items[i]).remove(QLatin1Char('&'))) + 20);
        QObject::connect(b, &QPushButton::clicked, &form, platform::guardedSlot([&form, &clicked, i] {
            clicked = i;
            form.accept();
        }));
        buttons << b;
    }
    for (QPushButton* b : buttons) {
        b->setFixedWidth(widest);
        column->addWidget(b, 0, Qt::AlignLeft);
    }
    form.exec();
    DialogResult result;
    result.index = clicked;
    result.button = clicked >= 0 ? mrOk : mrCancel;
    return result;
}

void RegisterQtDialogs()
{
    // Two handlers are keyed by task message names instead of a DialogKind; UnregisterQtDialogs
    // removes all seven under the same keys.
    registerDialogHandler(DialogKind::Choice, ChoiceForm);
    registerDialogHandler(DialogKind::CheckList, CheckListForm);
    registerDialogHandler(DialogKind::CustomButtons, CaptionsForm);
    registerDialogHandler(DialogKind::TimedMessage, TimedForm);
    registerDialogHandler(DialogKind::Hint, HintForm);
    registerDialogHandler(vistatools::TaskMessageName, TaskForm);
    registerDialogHandler(vistatools::ClassicMessageName, ClassicTaskForm);
}

void UnregisterQtDialogs()
{
    unregisterDialogHandler(DialogKind::Choice);
    unregisterDialogHandler(DialogKind::CheckList);
    unregisterDialogHandler(DialogKind::CustomButtons);
    unregisterDialogHandler(DialogKind::TimedMessage);
    unregisterDialogHandler(DialogKind::Hint);
    unregisterDialogHandler(vistatools::TaskMessageName);
    unregisterDialogHandler(vistatools::ClassicMessageName);
}

} // namespace laufzeitdialoge
