#pragma once

class QCoreApplication;

namespace platform {

// Loads Qt's own German texts (file dialogs, buttons of message boxes) into
// the application; false when the translation file is not installed.
bool qtDeutschLaden(QCoreApplication& app);

} // namespace platform
