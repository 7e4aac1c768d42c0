/*
 * Collects start-up and shut-down routines in two lists until the program asks for them; running a
 * list also empties it, so each registration runs at most once.
 */
#include "DeferredInit.h"

#include <utility>
#include <vector>

namespace r20::deferred {
namespace {
std::vector<std::function<void()>> &inits()
{
    // Built on first call, so add() also works from another source file's static initialisers.
    static std::vector<std::function<void()>> list;
    return list;
}
std::vector<std::function<void()>> &finals()
{
    static std::vector<std::function<void()>> list;
    return list;
}
} // namespace

void add(std::function<void()> init, std::function<void()> final)
{
    if (init)
        inits().push_back(std::move(init));
    if (final)
        finals().push_back(std::move(final));
}

void runInits()
{
    // Taken out first: a routine may register more, which then wait.
    std::vector<std::function<void()>> run;
    run.swap(inits());
    for (auto &f : run)
        f();
}

void runFinals()
{
    std::vector<std::function<void()>> run;
    run.swap(finals());
    // Last registered runs first: A, B, C finish as C, B, A.
    for (auto it = run.rbegin(); it != run.rend(); ++it)
        (*it)();
}

int pendingInits() { return int(inits().size()); }
int pendingFinals() { return int(finals().size()); }

} // namespace r20::deferred
