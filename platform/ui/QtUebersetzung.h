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

// Whether a warning of Qt's display plugin says that the X server went
// away; the plugin (or Xlib after it) then ends the process, in English.
bool anzeigeVerlorenWarnung(const QString& text);
// The program's own line for that end.
QString anzeigeVerlorenText();

} // namespace platform
