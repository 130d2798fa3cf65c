#include "platform/GlobalState.h"

#include <utility>
#include <vector>

namespace platform {
namespace {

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
    return true;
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
