#include "app/StammdatenEinstellungen.h"

#include "platform/GlobalState.h"

namespace {

std::unique_ptr<TStammdatenEinstellungen>& einstellungenPtr()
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
    return *einstellungenPtr();
}

void SetStammdatenEinstellungen(std::unique_ptr<TStammdatenEinstellungen> einstellungen)
{
    einstellungenPtr() = einstellungen ? std::move(einstellungen) : std::make_unique<TStammdatenEinstellungen>();
}
