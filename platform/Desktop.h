#pragma once

#include <QString>

class QUrl;

namespace platform {

// Opens a file or address with the desktop's program: a handler the
// program registered for its scheme, else xdg-open or its kin. False when
// nothing opened it; *error then says why in German ("" when the desktop
// gave no reason). A machine without such a program is said that way and
// Qt's own note about it is kept off standard error.
bool openWithDesktop(const QUrl& url, QString* error = nullptr);

} // namespace platform
