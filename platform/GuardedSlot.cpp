/*
 * Runs a command and hands whatever it throws, as text, to a reporter, by default a shown message.
 * The result says whether the command finished.
 */
#include "platform/GuardedSlot.h"

#include "platform/ExceptionText.h"
#include "platform/Interaction.h"

namespace platform {

bool runGuarded(const std::function<void()>& befehl, const std::function<void(const QString& text)>& melden)
{
    try {
        befehl();
        return true;
    } catch (...) {
        melden(currentExceptionText());
        return false;
    }
}

bool runGuarded(const std::function<void()>& befehl)
{
    return runGuarded(befehl, [](const QString& text) { ShowMessage(text); });
}

} // namespace platform
