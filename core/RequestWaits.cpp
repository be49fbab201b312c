/*
 * Keeps the open waits in the order they began, each under its own ticket. A wait leaves the list
 * when it is answered, cancelled or forgotten, and only a cancel runs its reset.
 */
#include "core/RequestWaits.h"

#include <algorithm>

namespace qx
{

RequestWaits::Ticket RequestWaits::begin (const void* owner, std::function<void()> reset)
{
    // Counting starts at 1, so the processor's initial ticket of 0 matches no wait.
    const auto ticket = nextTicket++;
    waits.push_back ({ ticket, owner, std::move (reset) });
    return ticket;
}

bool RequestWaits::end (Ticket ticket)
{
    const auto found = std::find_if (waits.begin(), waits.end(), [ticket] (const Wait& w) { return w.ticket == ticket; });

    if (found == waits.end())
        return false;

    waits.erase (found);
    return true;
}

bool RequestWaits::isWaiting (Ticket ticket) const
{
    return std::any_of (waits.begin(), waits.end(), [ticket] (const Wait& w) { return w.ticket == ticket; });
}

void RequestWaits::endAll()
{
    // Taken out first: a reset may open a new wait (the version check asks again).
    auto ended = std::move (waits);
    // A moved-from vector has no guaranteed content, so it is emptied before the resets add to it.
    waits.clear();

    for (auto& wait : ended)
        if (wait.reset != nullptr)
            wait.reset();
}

void RequestWaits::forget (const void* owner)
{
    waits.erase (std::remove_if (waits.begin(), waits.end(), [owner] (const Wait& w) { return w.owner == owner; }), waits.end());
}

} // namespace qx
