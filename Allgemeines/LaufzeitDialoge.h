#pragma once

#include "platform/Interaction.h"

#include <QString>
#include <QStringList>

#include <bitset>

// Small dialogs built at run time: a choice from a list, a check list,
// a message with the caller's own button captions, a message that closes
// itself and the shared hint window. All go through the interaction service.

using TIndexSet = std::bitset<256>;

// Index of the chosen item, -1 on Cancel or close.
int ChoiceDialog(int Index, const QStringList& Items, const QString& Caption);
// True on OK (Selected replaced by the checked indices), else false and
// Selected unchanged. Items past the 256th cannot be checked.
bool CheckListDialog(TIndexSet& Selected, const QStringList& Items, const QString& Caption);
// The same for any number of items: Checked holds one flag per item.
bool CheckListDialog(QList<bool>& Checked, const QStringList& Items, const QString& Caption);
// 1-based number of the clicked caption (at most 11), 0 when closed otherwise.
int MessageDlgCaptions(const QString& Msg, platform::MsgType Kind, const QStringList& Captions);
// Modal result of the clicked button, 0 when the time ran out.
int TimedMessage(const QString& Msg, platform::MsgType Kind, const platform::Buttons& Buttons, double Seconds);
// X < 0: centred horizontally; Y < 0: half the screen height.
void ShowHintWindow(const QString& Text, int X, int Y);
void HideHintWindow();

// Request names, for the Qt handlers and scripted answers.
namespace laufzeitdialoge {
inline const QString HideHintName = QStringLiteral("HideHintWindow");
// A handler of a timed message sets DialogResult::index to this when a
// button was clicked (the time did not run out).
constexpr int ClickedMarker = 0;
}
