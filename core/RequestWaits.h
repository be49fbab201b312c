#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace qx
{

/** Everything that waits for an answer of the service registers here how to stop waiting. A
    cancel of every request ends them all at once, since a cancelled request never answers; an
    answer that still arrives for an ended wait is not used. Owned by the processor beside the
    client, so that its own waits (the version check) and the window's share one cancel.
    Message thread. */
class RequestWaits
{
public:
    using Ticket = int;

    RequestWaits() = default;

    /** Opens a wait; reset runs once should every request be cancelled before its answer. The
        owner is what forget takes back. */
    Ticket begin (const void* owner, std::function<void()> reset);

    /** The answer arrived: true when its wait was still open, that is when the answer counts. */
    bool end (Ticket ticket);

    bool isWaiting (Ticket ticket) const;

    /** Ends every open wait, running each reset once in the order they began; a wait opened by
        a reset stays open. */
    void endAll();

    /** Drops an owner's waits without their resets: the owner is going. */
    void forget (const void* owner);

private:
    struct Wait
    {
        Ticket ticket;
        const void* owner;
        std::function<void()> reset;
    };

    std::vector<Wait> waits;
    Ticket nextTicket = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RequestWaits)
};

} // namespace qx
