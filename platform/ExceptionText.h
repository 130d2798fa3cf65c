#pragma once

#include <QString>

#include <exception>

namespace platform {

// The message text of an exception as the user reads it. The system's own
// exceptions carry their German text in UTF-8 in what().
QString exceptionText(const std::exception& e);

// The text of the exception being handled: "" outside a handler, the
// unknown text for an exception that is no std::exception.
QString currentExceptionText(const QString& unknown = QStringLiteral("Unbekannter Fehler"));

} // namespace platform
