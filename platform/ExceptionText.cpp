/*
 * Turns exceptions into text for the user. The current exception is rethrown to tell a
 * std::exception, whose what() is read as UTF-8, apart from anything else.
 */
#include "platform/ExceptionText.h"

namespace platform {

QString exceptionText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

QString currentExceptionText(const QString& unknown)
{
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return {};
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        return exceptionText(e);
    } catch (...) {
        return unknown;
    }
}

} // namespace platform
