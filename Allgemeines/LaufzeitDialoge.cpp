/*
 * Builds each run-time dialog as a DialogRequest (kind, a name that handlers and scripted answers
 * look up, texts, items, buttons), hands it to interaction().ask and turns the DialogResult into a
 * plain return value. Returned indices are checked against the item count, so an answer out of
 * range reads as Cancel or as no click.
 */
#include "Allgemeines/LaufzeitDialoge.h"

#include "Allgemeines/Lib.h"

#include <limits>

using namespace platform;

int ChoiceDialog(int Index, const QStringList& Items, const QString& Caption)
{
    DialogRequest r;
    r.kind = DialogKind::Choice;
    r.name = QStringLiteral("ChoiceDialog");
    r.caption = Caption;
    r.items = Items;
    // A preset index outside the list is sent as -1, so no item is preselected.
    r.index = Index >= 0 && Index < Items.size() ? Index : -1;
    r.buttons = {mrOk, mrCancel};
    const DialogResult a = interaction().ask(r);
    if (a.button != mrOk)
        return -1;
    return a.index >= 0 && a.index < Items.size() ? a.index : -1;
}

bool CheckListDialog(TIndexSet& Selected, const QStringList& Items, const QString& Caption)
{
    QList<bool> checked;
    for (int i = 0; i < Items.size(); ++i)
        checked.append(i < int(Selected.size()) && Selected.test(size_t(i)));
    if (!CheckListDialog(checked, Items, Caption))
        return false;
    TIndexSet result;
    // The bitset holds 256 flags, so marks on items past the 256th are dropped.
    for (int i = 0; i < checked.size() && i < int(result.size()); ++i)
        if (checked[i])
            result.set(size_t(i));
    Selected = result;
    return true;
}

bool CheckListDialog(QList<bool>& Checked, const QStringList& Items, const QString& Caption)
{
    DialogRequest r;
    r.kind = DialogKind::CheckList;
    r.name = QStringLiteral("CheckListDialog");
    r.caption = Caption;
    r.items = Items;
    r.buttons = {mrOk, mrCancel};
    for (qsizetype i = 0; i < Items.size(); ++i)
        r.checked.append(i < Checked.size() && Checked[i]);
    const DialogResult a = interaction().ask(r);
    if (a.button != mrOk)
        return false;
    // Checked is rebuilt with exactly one flag per item; items the answer leaves out stay false.
    Checked = QList<bool>(Items.size(), false);
    for (qsizetype i = 0; i < a.checked.size() && i < Items.size(); ++i)
        Checked[i] = a.checked[i];
    return true;
}

int MessageDlgCaptions(const QString& Msg, MsgType Kind, const QStringList& Captions)
{
    DialogRequest r;
    r.kind = DialogKind::CustomButtons;
    r.name = QStringLiteral("MessageDlgCaptions");
    r.text = Msg;
    r.msgType = Kind;
    // Captions beyond the eleventh are not offered.
    r.items = Captions.mid(0, 11);
    const DialogResult a = interaction().ask(r);
    // The zero-based index becomes a 1-based number: index 0 gives 1, and no valid index gives 0.
    return a.index >= 0 && a.index < r.items.size() ? a.index + 1 : 0;
}

int TimedMessage(const QString& Msg, MsgType Kind, const Buttons& Buttons, double Seconds)
{
    DialogRequest r;
    r.kind = DialogKind::TimedMessage;
    r.name = QStringLiteral("TimedMessage");
    r.text = Msg;
    r.msgType = Kind;
    r.buttons = Buttons;
    r.index = -1;
    // Tenths of a second, kept within the int of the request.
    constexpr int64_t maxSteps = std::numeric_limits<int>::max() / 100;
    const double tenths = Seconds * 10;
    // For example, 2.5 seconds give 25 tenths and a 2500 ms timeout. Zero, negative and NaN
    // seconds give a 0 timeout, and very long times stop at INT_MAX/100 tenths so that the product
    // with 100 still fits an int.
    const int64_t steps = !(tenths > 0) ? 0 : tenths >= double(maxSteps) ? maxSteps : RoundInt64(tenths);
    r.timeoutMs = int(steps * 100);
    const DialogResult a = interaction().ask(r);
    return a.index == laufzeitdialoge::ClickedMarker ? a.button : 0;
}

void ShowHintWindow(const QString& Text, int X, int Y)
{
    DialogRequest r;
    r.kind = DialogKind::Hint;
    r.name = QStringLiteral("ShowHintWindow");
    r.text = Text;
    // The coordinates travel as text in items, X first, then Y.
    r.items = {QString::number(X), QString::number(Y)};
    interaction().ask(r);
}

void HideHintWindow()
{
    DialogRequest r;
    r.kind = DialogKind::Hint;
    r.name = laufzeitdialoge::HideHintName;
    interaction().ask(r);
}
