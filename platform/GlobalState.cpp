#include "platform/GlobalState.h"

#include <atomic>
#include <cstdio>
#include <utility>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace platform {
namespace {

// Outlives every reset: it decides what the end of the process destroys.
std::atomic<bool> exitGuardArmed{false};

void exitGuard(int status, void*)
{
    if (!exitGuardArmed.load())
        return;
    std::fflush(nullptr);
    ::_exit(status);
}

// Exit handlers run newest first: registered again after each piece, the
// guard runs before the destructor of every piece's static.
void exitGuardRegistrieren()
{
    ::on_exit(exitGuard, nullptr);
}

struct Piece {
    QString name;
    std::function<void()> reset;
};

std::vector<Piece>& pieces()
{
    static std::vector<Piece> list;
    return list;
}

} // namespace

bool registerGlobalState(const QString& name, std::function<void()> reset)
{
    pieces().push_back({name, std::move(reset)});
    if (exitGuardArmed.load())
        exitGuardRegistrieren();
    return true;
}

void armExitGuard(bool armed)
{
    exitGuardArmed.store(armed);
    if (armed)
        exitGuardRegistrieren();
}

void resetGlobalState()
{
    // A reset may register a piece it touches for the first time: walk a copy.
    const std::vector<Piece> list = pieces();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        it->reset();
}

QStringList globalStateNames()
{
    QStringList names;
    for (const Piece& p : pieces())
        names << p.name;
    return names;
}

} // namespace platform
