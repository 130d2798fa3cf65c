/*
 * Holds one process-wide settings object in a function-local static that is created with defaults
 * on first use. It also registers a global-state reset that replaces the object with a new default
 * one.
 */
#include "app/StammdatenEinstellungen.h"

#include "platform/GlobalState.h"

namespace {

std::unique_ptr<TStammdatenEinstellungen>& stammdatenEinstellungenPtr()
{
    static std::unique_ptr<TStammdatenEinstellungen> p = std::make_unique<TStammdatenEinstellungen>();
    static const bool registered = platform::registerGlobalState(QStringLiteral("StammdatenEinstellungen"), [] {
        p = std::make_unique<TStammdatenEinstellungen>();
    });
    Q_UNUSED(registered);
    return p;
}

} // namespace

TStammdatenEinstellungen& StammdatenEinstellungen()
{
    return *stammdatenEinstellungenPtr();
}

void SetStammdatenEinstellungen(std::unique_ptr<TStammdatenEinstellungen> einstellungen)
{
    // A null argument installs a new default object, so the pointer is never left empty and
    // StammdatenEinstellungen() can always dereference it.
    stammdatenEinstellungenPtr() = einstellungen ? std::move(einstellungen) : std::make_unique<TStammdatenEinstellungen>();
}
