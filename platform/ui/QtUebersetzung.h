#pragma once

#include <QString>

class QCoreApplication;

namespace platform {

// Makes the system locale Qt reads German, whatever the environment says
// (dates, sizes and numbers of the file dialogs); call it before the
// application object exists.
void deutschesGebietsschema();

// Loads Qt's own German texts (file dialogs, buttons of message boxes) into
// the application; false when the translation file is not installed. The C
// library keeps the C number format whatever the locale.
bool qtDeutschLaden(QCoreApplication& app);

// A warning of Qt's platform plugins that the user reads before the
// program ends, in German; other texts come back unchanged. The display
// plugin names a lost X server in English and then ends the process.
QString qtWarnungDeutsch(const QString& text);

} // namespace platform
