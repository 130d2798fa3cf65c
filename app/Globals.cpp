#include "app/Globals.h"

namespace {
TGlobals& instance()
{
    static TGlobals g;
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
