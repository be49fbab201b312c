/*
 * Pumps JUCE messages by hand on the calling thread, draining the queue between checks of a
 * condition.
 */
#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own dispatcher of one message, which its modal loops use on this platform.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace qx::test
{

static void dispatchPending()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        dispatchPending();

        // Checked before the time, so even a timeout of 0 dispatches and tests once.
        if (condition())
            return true;

        // The signed difference survives the counter's wrap: with an end of 4 and a counter of
        // 4294967295 it is -5, so waiting goes on.
        if ((juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0)
            return false;

        juce::Thread::sleep (1);
    }
}

void runMessageLoopFor (int milliseconds)
{
    runMessageLoopUntil ([] { return false; }, milliseconds);
}

} // namespace qx::test
