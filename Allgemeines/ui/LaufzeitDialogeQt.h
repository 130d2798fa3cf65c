#pragma once

#include "platform/Interaction.h"

class QWidget;

// Qt forms of the dialogs built at run time and of the task dialogs,
// registered with the Qt interaction service.
namespace laufzeitdialoge {

// Installs the forms for choices, check lists, own button captions,
// self-closing messages, the hint window and task messages.
void RegisterQtDialogs();
void UnregisterQtDialogs();

platform::DialogResult ChoiceForm(const platform::DialogRequest& request);
platform::DialogResult CheckListForm(const platform::DialogRequest& request);
platform::DialogResult CaptionsForm(const platform::DialogRequest& request);
platform::DialogResult TimedForm(const platform::DialogRequest& request);
platform::DialogResult HintForm(const platform::DialogRequest& request);
platform::DialogResult TaskForm(const platform::DialogRequest& request);
platform::DialogResult ClassicTaskForm(const platform::DialogRequest& request);

// The shared hint window, none when hidden.
QWidget* CurrentHintWindow();

} // namespace laufzeitdialoge
