#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The one seam through which every message box, question, input box and file
// dialog of the system goes. Three implementations: Qt dialogs (platform/ui),
// a scripted one for tests and a batch one that never blocks.
namespace platform {

// Modal results, numbered as the system stores and compares them.
enum ModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
    mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11, mrHelp = 12
};

enum class MsgType { Warning, Error, Information, Confirmation, Custom };

// Button set of a message dialog, as a list of modal results in display order.
using Buttons = QList<int>;

enum class DialogKind {
    Message,      // text, msgType, buttons, defaultButton -> button
    Input,        // caption, text (prompt), value, password -> button, value
    OpenFile,     // caption, folder, value (file name), filter, filterIndex -> button, value, filterIndex
    OpenFiles,    // as OpenFile -> values
    SaveFile,     // as OpenFile -> button, value, filterIndex
    Folder,       // caption, folder, root -> button, value
    Choice,       // caption, text, items, index -> button, index
    CheckList,    // caption, text, items, checked -> button, checked
    CustomButtons,// caption, text, msgType, items (button captions) -> index of the button or -1
    TimedMessage, // text, timeoutMs: closes by itself, never asks
    Hint,         // text: a short hint near the cursor, never asks
    Other         // kinds added by higher layers, named by 'name'
};

struct DialogRequest {
    DialogKind kind = DialogKind::Message;
    QString name;            // for DialogKind::Other, and as a tag for scripted answers
    QString caption;
    QString text;
    MsgType msgType = MsgType::Information;
    Buttons buttons{mrOk};
    int defaultButton = mrNone;
    QStringList items;
    QList<bool> checked;
    int index = -1;
    QString value;
    QString folder;
    QString filter;          // "Text|*.txt|All|*.*" as the system writes it
    int filterIndex = 1;     // 1-based, as the system counts
    QString defaultSuffix;   // DialogKind::SaveFile: added to a name without one, before the overwrite question
    bool password = false;
    int timeoutMs = 0;
    QString root;            // DialogKind::Folder: the picker stays below it when set
};

struct DialogResult {
    int button = mrCancel;
    QString value;
    QStringList values;
    int index = -1;
    QList<bool> checked;
    int filterIndex = 1;
};

// Marks the whole run as unattended (a batch start): every service then
// answers isUnattended() with true.
void setUnattendedRun(bool unattended);
bool unattendedRun();

class Interaction {
public:
    virtual ~Interaction() = default;
    virtual DialogResult ask(const DialogRequest& request) = 0;
    // True when nobody can be asked (batch run, no screen): callers that
    // would otherwise block take their non-interactive path.
    virtual bool isUnattended() const { return unattendedRun(); }
};

// The current service; by default a batch-like one that never blocks
// until the program installs the Qt dialogs.
Interaction& interaction();
// Installs a service and returns the previous one.
std::unique_ptr<Interaction> setInteraction(std::unique_ptr<Interaction> service);

// Answers from a queue, for tests. Every request is recorded. When the queue
// is empty the default button (or Cancel) is answered.
class ScriptedInteraction : public Interaction {
public:
    DialogResult ask(const DialogRequest& request) override;
    void push(DialogResult answer) { m_answers.append(std::move(answer)); }
    void pushButton(int button) { DialogResult r; r.button = button; push(r); }
    void pushValue(const QString& value, int button = mrOk) { DialogResult r; r.button = button; r.value = value; push(r); }
    const QList<DialogRequest>& requests() const { return m_requests; }
    int pending() const { return int(m_answers.size()); }
    void clear() { m_requests.clear(); m_answers.clear(); }
private:
    QList<DialogResult> m_answers;
    QList<DialogRequest> m_requests;
};

// Never blocks: messages go to the sink (the batch log), questions get
// their default answer (Cancel where there is none).
class BatchInteraction : public Interaction {
public:
    using Sink = std::function<void(const DialogRequest&)>;
    explicit BatchInteraction(Sink sink = {}) : m_sink(std::move(sink)) {}
    DialogResult ask(const DialogRequest& request) override;
    bool isUnattended() const override { return true; }
private:
    Sink m_sink;
};

// German caption of the button of a modal result ("&Ja", "Abbrechen", ...).
QString modalResultCaption(int result);

// Convenience calls used throughout the system.
int MessageDlg(const QString& text, MsgType type, const Buttons& buttons, int defaultButton = mrNone);
void ShowMessage(const QString& text);
bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool password = false);

} // namespace platform
