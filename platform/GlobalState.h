#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The one list of the program's mutable global state beside the specified
// globals: settings, the data module, the label format, forms kept for the
// whole run, hook slots and the services of this layer. Each piece
// registers, when it is first used, how it goes back to its start;
// resetGlobalState() puts them all back, the newest first. Tests call it
// before every case, the program once at its end, while the application
// object still exists.
namespace platform {

// Registers a piece; returns true so that a function-local static can
// register on first use.
bool registerGlobalState(const QString& name, std::function<void()> reset);
// Qt's display plugin calls exit() when the X server goes away. The static
// objects of the program would then be destroyed after Qt's own: the data
// module's connection and kept forms used freed memory. While the guard is
// armed, an exit() ends the process at once with its status (standard
// streams flushed) before any of them is destroyed. The program arms it
// for its run and disarms it after its orderly reset.
void armExitGuard(bool armed);
void resetGlobalState();
// The pieces registered so far, oldest first.
QStringList globalStateNames();

} // namespace platform
