#include "Platform/NestedLoops.h"

#include <vector>

namespace NestedLoops {
namespace {

// Innermost last. Only the main thread runs nested loops.
std::vector<std::function<void()>> &running()
{
    static std::vector<std::function<void()>> loops;
    return loops;
}

} // namespace

Scope::Scope(std::function<void()> end) { running().push_back(std::move(end)); }

Scope::~Scope() { running().pop_back(); }

int depth() { return static_cast<int>(running().size()); }

void endAll()
{
    // A copy: an end may already unwind what it ends.
    const std::vector<std::function<void()>> loops = running();
    for (auto it = loops.rbegin(); it != loops.rend(); ++it)
        (*it)();
}

} // namespace NestedLoops
