/*
 * Routes every dialog through one replaceable Interaction held in a function-local static, which
 * starts as a BatchInteraction. The convenience calls fill a DialogRequest, pass it to
 * interaction().ask and read back the button or value. defaultAnswer is the fallback that both the
 * scripted and the batch service give: it echoes the request's fields and picks a button. Reset
 * callbacks handed to registerGlobalState reinstall a fresh BatchInteraction and clear the
 * unattended flag.
 */
#include "platform/Interaction.h"

#include "platform/GlobalState.h"

namespace platform {
namespace {

std::unique_ptr<Interaction>& current()
{
    static std::unique_ptr<Interaction> service = std::make_unique<BatchInteraction>();
    // Registered once, on the first call, because this static is initialised only then.
    static const bool registered = registerGlobalState(QStringLiteral("Interaction"), [] {
        service = std::make_unique<BatchInteraction>();
    });
    Q_UNUSED(registered);
    return service;
}

DialogResult defaultAnswer(const DialogRequest& request)
{
    DialogResult r;
    // No default means Cancel, even when Cancel is not offered: a Yes/No message with mrNone
    // answers mrCancel.
    r.button = request.defaultButton != mrNone ? request.defaultButton : mrCancel;
    r.value = request.value;
    r.index = request.kind == DialogKind::CustomButtons ? -1 : request.index;
    r.checked = request.checked;
    r.filterIndex = request.filterIndex;
    switch (request.kind) {
    case DialogKind::TimedMessage:
    case DialogKind::Hint:
        r.button = mrOk;
        break;
    case DialogKind::Message:
        // A lone button is the answer, so MessageDlg(text, type, {mrYes}) yields mrYes instead of
        // mrCancel.
        if (request.buttons.size() == 1)
            r.button = request.buttons.front();
        break;
    default:
        break;
    }
    return r;
}

bool& unattendedFlag()
{
    static bool u = false;
    static const bool registered = registerGlobalState(QStringLiteral("UnattendedRun"), [] { u = false; });
    Q_UNUSED(registered);
    return u;
}

} // namespace

void setUnattendedRun(bool unattended)
{
    unattendedFlag() = unattended;
}

bool unattendedRun()
{
    return unattendedFlag();
}

Interaction& interaction()
{
    return *current();
}

std::unique_ptr<Interaction> setInteraction(std::unique_ptr<Interaction> service)
{
    auto previous = std::move(current());
    // A null service is replaced by a batch one, so interaction() never dereferences null.
    current() = service ? std::move(service) : std::make_unique<BatchInteraction>();
    return previous;
}

DialogResult ScriptedInteraction::ask(const DialogRequest& request)
{
    m_requests.append(request);
    // These never take a queued answer, so the queue stays aligned with real questions.
    if (request.kind == DialogKind::TimedMessage || request.kind == DialogKind::Hint)
        return defaultAnswer(request);
    if (m_answers.isEmpty())
        return defaultAnswer(request);
    // Answers are taken in order, without checking the request's kind.
    return m_answers.takeFirst();
}

DialogResult BatchInteraction::ask(const DialogRequest& request)
{
    if (m_sink)
        m_sink(request);
    return defaultAnswer(request);
}

QString modalResultCaption(int result)
{
    switch (result) {
    case mrOk: return QStringLiteral("OK");
    case mrCancel: return QStringLiteral("Abbrechen");
    case mrAbort: return QStringLiteral("Abbrechen");
    case mrRetry: return QStringLiteral("&Wiederholen");
    case mrIgnore: return QStringLiteral("&Ignorieren");
    case mrYes: return QStringLiteral("&Ja");
    case mrNo: return QStringLiteral("&Nein");
    case mrClose: return QStringLiteral("&Schließen");
    case mrHelp: return QStringLiteral("&Hilfe");
    case mrAll: return QStringLiteral("&Alle");
    case mrNoToAll: return QStringLiteral("N&ein für alle");
    case mrYesToAll: return QStringLiteral("Ja für &alle");
    default: return QString::number(result);
    }
}

int MessageDlg(const QString& text, MsgType type, const Buttons& buttons, int defaultButton)
{
    DialogRequest r;
    r.kind = DialogKind::Message;
    r.text = text;
    r.msgType = type;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    return interaction().ask(r).button;
}

void ShowMessage(const QString& text)
{
    MessageDlg(text, MsgType::Custom, {mrOk}, mrOk);
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool password)
{
    DialogRequest r;
    r.kind = DialogKind::Input;
    r.caption = caption;
    r.text = prompt;
    r.value = value;
    r.password = password;
    const DialogResult answer = interaction().ask(r);
    // Any other button leaves value as it was; a batch run answers an input with Cancel, since it
    // has no default button.
    if (answer.button != mrOk)
        return false;
    value = answer.value;
    return true;
}

} // namespace platform
