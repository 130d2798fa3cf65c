/*
 * Holds the single TGlobals, built on first use, when it also hands the platform layer a callback
 * that resets it.
 */
#include "app/Globals.h"

#include "platform/GlobalState.h"

namespace {
TGlobals& instance()
{
    static TGlobals g;
    static const bool registered = platform::registerGlobalState(QStringLiteral("Globals"), [] { g = TGlobals{}; });
    Q_UNUSED(registered);
    return g;
}
} // namespace

TGlobals& Globals()
{
    return instance();
}

void ResetGlobals()
{
    instance() = TGlobals{};
}
