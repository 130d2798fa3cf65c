/*
 * Shows the program's dialogs with Qt widgets. QtInteraction::ask first looks for a handler
 * registered for the request's name (kind Other) or for its kind. Without one, it builds a message
 * box, input box, file or folder chooser, list, timed message or tooltip, and returns the choice
 * as a DialogResult. Handlers live in one process-wide table registered with registerGlobalState,
 * and names are case-folded on every register, unregister and lookup. Built-in dialogs are
 * parented to dialogParent() and run modally with exec(); a cancelled one returns the request's
 * values without setting the button to mrOk.
 */
#include "platform/ui/QtInteraction.h"

#include "platform/FileFilter.h"
#include "platform/GlobalState.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {
namespace {

struct Handlers {
    // Handlers for kind Other, keyed by case-folded name; byKind is keyed by the kind's enum value
    // as int.
    QHash<QString, DialogHandler> byName;
    QMap<int, DialogHandler> byKind;
};

Handlers& handlers()
{
    static Handlers h;
    // The static bool makes registration happen once, on first use; the lambda given clears both
    // tables.
    static const bool registered = registerGlobalState(QStringLiteral("DialogHandlers"), [] { h = Handlers{}; });
    Q_UNUSED(registered);
    return h;
}

// An empty caption falls back to the application's display name.
QString caption(const DialogRequest& r)
{
    return r.caption.isEmpty() ? QApplication::applicationDisplayName() : r.caption;
}

QMessageBox::Icon iconOf(MsgType type)
{
    switch (type) {
    case MsgType::Warning: return QMessageBox::Warning;
    case MsgType::Error: return QMessageBox::Critical;
    case MsgType::Information: return QMessageBox::Information;
    case MsgType::Confirmation: return QMessageBox::Question;
    case MsgType::Custom: break;
    }
    return QMessageBox::NoIcon;
}

QString messageCaption(const DialogRequest& r)
{
    // Without a caption, the title is a German word for the message type; Custom falls back to the
    // application's name.
    if (!r.caption.isEmpty())
        return r.caption;
    switch (r.msgType) {
    case MsgType::Warning: return QStringLiteral("Warnung");
    case MsgType::Error: return QStringLiteral("Fehler");
    case MsgType::Information: return QStringLiteral("Information");
    case MsgType::Confirmation: return QStringLiteral("Bestätigung");
    case MsgType::Custom: break;
    }
    return QApplication::applicationDisplayName();
}

QMessageBox::ButtonRole roleOf(int result)
{
    switch (result) {
    case mrOk: return QMessageBox::AcceptRole;
    case mrCancel:
    case mrAbort:
    case mrClose: return QMessageBox::RejectRole;
    case mrYes:
    case mrYesToAll:
    case mrAll: return QMessageBox::YesRole;
    case mrNo:
    case mrNoToAll: return QMessageBox::NoRole;
    case mrHelp: return QMessageBox::HelpRole;
    // Results not listed, such as custom numbers, become plain action buttons.
    default: return QMessageBox::ActionRole;
    }
}

DialogResult message(const DialogRequest& r)
{
    QMessageBox box(iconOf(r.msgType), messageCaption(r), r.text, QMessageBox::NoButton, dialogParent());
    QHash<QAbstractButton*, int> results;
    QAbstractButton* escape = nullptr;
    // A request with no buttons gets a single OK.
    const Buttons buttons = r.buttons.isEmpty() ? Buttons{mrOk} : r.buttons;
    for (const int b : buttons) {
        QPushButton* button = box.addButton(modalResultCaption(b), roleOf(b));
        results.insert(button, b);
        if (b == r.defaultButton)
            box.setDefaultButton(button);
        // Cancel always becomes the Escape button; without it, the first No or OK does. {mrYes,
        // mrNo, mrOk} makes Esc press No, and {mrOk, mrCancel} makes it press Cancel.
        if (b == mrCancel || (!escape && (b == mrNo || b == mrOk)))
            escape = button;
    }
    if (escape)
        box.setEscapeButton(escape);
    box.exec();
    DialogResult result;
    // A close without a known button counts as mrCancel.
    result.button = results.value(box.clickedButton(), mrCancel);
    return result;
}

DialogResult customButtons(const DialogRequest& r)
{
    QMessageBox box(iconOf(r.msgType), caption(r), r.text, QMessageBox::NoButton, dialogParent());
    QList<QAbstractButton*> buttons;
    for (const QString& text : r.items)
        buttons.append(box.addButton(text, QMessageBox::ActionRole));
    box.exec();
    DialogResult result;
    // The index is the position in r.items; a close without a click gives -1 and mrCancel.
    result.index = int(buttons.indexOf(box.clickedButton()));
    result.button = result.index >= 0 ? mrOk : mrCancel;
    return result;
}

DialogResult input(const DialogRequest& r)
{
    const std::unique_ptr<QInputDialog> dialog = inputDialog(r);
    DialogResult result;
    // On cancel the value stays the request's own text.
    result.value = r.value;
    if (dialog->exec() == QDialog::Accepted) {
        result.button = mrOk;
        result.value = dialog->textValue();
    }
    return result;
}

} // namespace

int titleBarWidth(const QString& title)
{
    // The icon on the left and three buttons on the right take about 60
    // pixels each side.
    constexpr int Rand = 2 * 60;
    QFont schrift = QApplication::font("QMdiSubWindowTitleBar");
    schrift.setBold(true);
    // A title 100 pixels wide at the bold title-bar font needs 220.
    return QFontMetrics(schrift).horizontalAdvance(title) + Rand;
}

std::unique_ptr<QInputDialog> inputDialog(const DialogRequest& r)
{
    auto dialog = std::make_unique<QInputDialog>(dialogParent());
    dialog->setWindowTitle(caption(r));
    dialog->setLabelText(r.text);
    dialog->setTextValue(r.value);
    dialog->setTextEchoMode(r.password ? QLineEdit::Password : QLineEdit::Normal);
    dialog->setOkButtonText(QStringLiteral("OK"));
    dialog->setCancelButtonText(QStringLiteral("Abbrechen"));
    // Qt sizes the box for its field and buttons: a longer title ("Etikett
    // speichern") or prompt was cut.
    int breite = titleBarWidth(dialog->windowTitle());
    // The dialog's left and right margins: from its layout, else twice the style's layout margin.
    const int rand = dialog->layout() ? dialog->layout()->contentsMargins().left() + dialog->layout()->contentsMargins().right()
                                      : 2 * dialog->style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    // Each line of the prompt is measured separately, and the widest one wins.
    for (const QString& zeile : r.text.split(u'\n'))
        breite = std::max(breite, dialog->fontMetrics().horizontalAdvance(zeile) + rand);
    // The layout sets the least size when shown: the width is set instead.
    const QSize groesse = dialog->sizeHint();
    // Only the width grows, e.g. to 400 when the hint is 300 and the text needs 400; the height
    // stays Qt's.
    dialog->resize(std::max(breite, groesse.width()), groesse.height());
    return dialog;
}

namespace {

// Qt's own file dialog sizes its list for English texts ("128.88 GB",
// "mp3Folder"): the German ones ("228 Bytes", "Verzeichnis") get the room
// they need, and the dialog room for all four columns.
void dateiListeEinrichten(QFileDialog& dialog)
{
    if (auto* liste = dialog.findChild<QTreeView*>()) {
        QHeaderView* kopf = liste->header();
        // Column 0, the name, keeps its mode; when no QTreeView child exists, only the size below
        // is set.
        for (int c = 1; c < kopf->count(); ++c)
            kopf->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
    // At least 820 by 480; a larger dialog is not shrunk.
    dialog.resize(std::max(dialog.width(), 820), std::max(dialog.height(), 480));
}

DialogResult fileDialog(const DialogRequest& r)
{
    QFileDialog dialog(dialogParent(), caption(r), r.folder);
    dateiListeEinrichten(dialog);
    const QStringList filters = qtNameFilters(r.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // filterIndex counts from 1; a value out of range leaves Qt's own choice.
        if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
            dialog.selectNameFilter(filters[r.filterIndex - 1]);
    }
    switch (r.kind) {
    case DialogKind::OpenFiles:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case DialogKind::SaveFile:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(r.defaultSuffix);
        break;
    default:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    }
    if (!r.value.isEmpty())
        dialog.selectFile(r.value);
    DialogResult result;
    result.value = r.value;
    result.filterIndex = r.filterIndex;
    if (dialog.exec() != QDialog::Accepted)
        return result;
    result.button = mrOk;
    result.values = dialog.selectedFiles();
    result.value = result.values.isEmpty() ? QString() : result.values.front();
    if (!filters.isEmpty())
        result.filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return result;
}

DialogResult folder(const DialogRequest& r)
{
    QFileDialog dialog(dialogParent(), caption(r), r.folder);
    dateiListeEinrichten(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!r.root.isEmpty()) {
        const QString root = QDir::cleanPath(QDir(r.root).absolutePath());
        const auto inside = [root](const QString& path) {
            const QString p = QDir::cleanPath(QDir(path).absolutePath());
            // Cleaned absolute paths are compared, and a '/' is added so that "/data/ab" is not
            // inside "/data/a"; a root of "/" contains every path.
            return p == root || p.startsWith(root == QLatin1String("/") ? root : root + u'/');
        };
        if (!inside(r.folder))
            dialog.setDirectory(root);
        // Every folder entered outside the root jumps back to it; the dialog is the connection's
        // context, so the captured reference lives as long as the connection.
        QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&dialog, inside, root](const QString& path) {
            if (!inside(path))
                dialog.setDirectory(root);
        });
    }
    DialogResult result;
    result.value = r.folder;
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        result.button = mrOk;
        result.value = dialog.selectedFiles().front();
    }
    return result;
}

DialogResult listDialog(const DialogRequest& r, bool checkable)
{
    QDialog dialog(dialogParent());
    dialog.setWindowTitle(caption(r));
    auto* layout = new QVBoxLayout(&dialog);
    if (!r.text.isEmpty())
        layout->addWidget(new QLabel(r.text, &dialog));
    auto* list = new QListWidget(&dialog);
    // Items beyond r.checked start unchecked; the widgets belong to the dialog through their
    // parents.
    for (qsizetype i = 0; i < r.items.size(); ++i) {
        auto* item = new QListWidgetItem(r.items[i], list);
        if (checkable) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(i < r.checked.size() && r.checked[i] ? Qt::Checked : Qt::Unchecked);
        }
    }
    if (!checkable && r.index >= 0)
        list->setCurrentRow(r.index);
    layout->addWidget(list);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (!checkable)
        QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(box);
    DialogResult result;
    result.index = r.index;
    result.checked = r.checked;
    if (dialog.exec() != QDialog::Accepted)
        return result;
    result.button = mrOk;
    // The current row, or -1 when none; for a check list it is reported too.
    result.index = list->currentRow();
    if (checkable) {
        result.checked.clear();
        for (int i = 0; i < list->count(); ++i)
            result.checked.append(list->item(i)->checkState() == Qt::Checked);
    }
    return result;
}

DialogResult timedMessage(const DialogRequest& r)
{
    QMessageBox box(QMessageBox::Information, caption(r), r.text, QMessageBox::Ok, dialogParent());
    // The timer is tied to the box, so it cannot fire after the box is gone; a timeout of 0 or
    // less closes the box as soon as the event loop runs.
    QTimer::singleShot(r.timeoutMs > 0 ? r.timeoutMs : 0, &box, [&box] { box.done(QMessageBox::Ok); });
    box.exec();
    DialogResult result;
    result.button = mrOk;
    return result;
}

DialogResult notAvailable(const DialogRequest& r)
{
    DialogRequest m;
    // Warns with the dialog's name and returns a default result.
    m.text = QStringLiteral("Der Dialog \"%1\" ist in dieser Version nicht vorhanden.").arg(r.name);
    m.msgType = MsgType::Warning;
    message(m);
    return DialogResult{};
}

} // namespace

void registerDialogHandler(const QString& name, DialogHandler handler)
{
    // "Foo" and "foo" share one entry; registering again replaces the handler.
    handlers().byName.insert(name.toCaseFolded(), std::move(handler));
}

void registerDialogHandler(DialogKind kind, DialogHandler handler)
{
    handlers().byKind.insert(int(kind), std::move(handler));
}

void unregisterDialogHandler(const QString& name)
{
    handlers().byName.remove(name.toCaseFolded());
}

void unregisterDialogHandler(DialogKind kind)
{
    handlers().byKind.remove(int(kind));
}

QWidget* dialogParent()
{
    // Null when no window of the application is active.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

bool QtInteraction::isUnattended() const
{
    // An unattended run, no screen at all, or a platform plugin that draws nothing.
    if (unattendedRun() || !QGuiApplication::primaryScreen())
        return true;
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

DialogResult QtInteraction::ask(const DialogRequest& request)
{
    if (request.kind == DialogKind::Other) {
        const auto it = handlers().byName.constFind(request.name.toCaseFolded());
        if (it != handlers().byName.constEnd()) {
            // A copy: the handler may register or remove handlers itself.
            const DialogHandler handler = it.value();
            return handler(request);
        }
        return notAvailable(request);
    }
    const auto it = handlers().byKind.constFind(int(request.kind));
    if (it != handlers().byKind.constEnd()) {
        const DialogHandler handler = it.value();
        return handler(request);
    }
    // Built-in dialogs, used when no handler is registered for the kind.
    switch (request.kind) {
    case DialogKind::Message: return message(request);
    case DialogKind::Input: return input(request);
    case DialogKind::OpenFile:
    case DialogKind::OpenFiles:
    case DialogKind::SaveFile: return fileDialog(request);
    case DialogKind::Folder: return folder(request);
    case DialogKind::Choice: return listDialog(request, false);
    case DialogKind::CheckList: return listDialog(request, true);
    case DialogKind::CustomButtons: return customButtons(request);
    case DialogKind::TimedMessage: return timedMessage(request);
    case DialogKind::Hint: {
        // Shown at the cursor; the call returns mrOk at once without waiting.
        QToolTip::showText(QCursor::pos(), request.text);
        DialogResult result;
        result.button = mrOk;
        return result;
    }
    case DialogKind::Other: break;
    }
    // Kind Other returned above, so only a value outside the listed kinds reaches here.
    return DialogResult{};
}

} // namespace platform
