/*
 * Exercises the list of open request waits: begin gives a ticket, end reports whether that ticket
 * was still open, endAll closes what is open and runs the resets, and forget drops one owner's
 * waits silently. Each wait thus ends once, through an answer, a cancel or the loss of its owner.
 */
#include <gtest/gtest.h>

#include "core/RequestWaits.h"

TEST (RequestWaits, ACancelEndsEveryWaitOnceInTheOrderTheyBegan)
{
    qx::RequestWaits waits;
    juce::StringArray reset;
    const int owner = 0;

    const auto first = waits.begin (&owner, [&] { reset.add ("first"); });
    const auto second = waits.begin (&owner, [&] { reset.add ("second"); });
    const auto answered = waits.begin (&owner, [&] { reset.add ("answered"); });
    EXPECT_TRUE (waits.end (answered)) << "an answer in time counts";

    waits.endAll();
    EXPECT_EQ (reset, juce::StringArray ({ "first", "second" }));
    EXPECT_FALSE (waits.isWaiting (first));

    // An answer that still comes for an ended wait does not count, and nothing is reset twice.
    EXPECT_FALSE (waits.end (second));
    waits.endAll();
    EXPECT_EQ (reset.size(), 2);
}

TEST (RequestWaits, AWaitOpenedByAResetStaysOpen)
{
    qx::RequestWaits waits;
    const int owner = 0;
    qx::RequestWaits::Ticket again = 0;

    // The reset opens a new wait while endAll is still running. endAll must end only the waits it
    // found at its start, or this one would be closed before its answer could come.
    waits.begin (&owner, [&] { again = waits.begin (&owner, {}); });
    waits.endAll();

    EXPECT_NE (again, 0);
    EXPECT_TRUE (waits.isWaiting (again)) << "a check asked again after the cancel waits for its own answer";
}

TEST (RequestWaits, AnOwnerThatGoesTakesItsWaitsWithoutTheirResets)
{
    qx::RequestWaits waits;
    // Owners are told apart by address: both ints are 0, yet forgetting one leaves the other's
    // wait open.
    const int window = 0, processor = 0;
    int windowResets = 0, processorResets = 0;

    const auto windowWait = waits.begin (&window, [&] { ++windowResets; });
    const auto processorWait = waits.begin (&processor, [&] { ++processorResets; });

    waits.forget (&window);
    EXPECT_FALSE (waits.isWaiting (windowWait));
    EXPECT_TRUE (waits.isWaiting (processorWait));

    waits.endAll();
    EXPECT_EQ (windowResets, 0);
    EXPECT_EQ (processorResets, 1);
}
