#include <gtest/gtest.h>

#include "support/MessageLoop.h"
#include "support/UiHarness.h"
#include "ui/FrameTimer.h"

#include <cmath>

using namespace qx::test;

TEST (FrameCadence, TicksAsOftenAsTheIntervalAsksAndAtMostOnceAFrame)
{
    struct Case
    {
        double framePeriodMs, intervalMs;
    };

    // A display's frames (100 Hz is what the framework falls back to when the display gives no
    // rate), for the roll's and the transport bar's intervals and for one longer than a frame.
    for (const auto c : { Case { 10.0, 16.0 }, Case { 1000.0 / 60.0, 16.0 }, Case { 1000.0 / 60.0, 17.0 },
                          Case { 1000.0 / 144.0, 16.0 }, Case { 1000.0 / 30.0, 16.0 }, Case { 10.0, 100.0 },
                          Case { 1000.0 / 60.0, 10.0 } })
    {
        qx::FrameCadence cadence;
        cadence.start (0.0, c.intervalMs);

        int ticks = 0;
        const int frames = (int) std::llround (60000.0 / c.framePeriodMs);
        for (int f = 1; f <= frames; ++f)
            ticks += cadence.isDue (f * c.framePeriodMs, c.framePeriodMs) ? 1 : 0;

        const auto wanted = 60.0 * std::min (1000.0 / c.intervalMs, 1000.0 / c.framePeriodMs);
        EXPECT_NEAR ((double) ticks, wanted, wanted * 0.01) << c.framePeriodMs << " ms frames, " << c.intervalMs << " ms";
    }
}

namespace
{
/** Marks the time between the first and the last call of one frame of a window: listeners are
    called last added first, so the opener is added after the timer and the closer before. */
struct FrameMark final : juce::ComponentPeer::VBlankListener
{
    FrameMark (bool& flag, bool opens) : inside (flag), opening (opens) {}
    void onVBlank() override { inside = opening; }

    bool& inside;
    const bool opening;
};

struct Ticking final : juce::Component, qx::FrameTimer
{
    Ticking() : qx::FrameTimer (static_cast<juce::Component&> (*this)) {}

    void timerCallback() override
    {
        ++ticks;
        insideFrames += insideFrame ? 1 : 0;

        if (stopAfterTick)
            stopTimer();
    }

    bool insideFrame = false, stopAfterTick = false;
    int ticks = 0, insideFrames = 0;
};
} // namespace

TEST (FrameTimer, TicksWithTheFramesOfItsWindowAndByItselfOffOne)
{
    Ticking ticking;
    UiWindow window (200, 100);
    auto& peer = window.peer();

    FrameMark closer (ticking.insideFrame, false), opener (ticking.insideFrame, true);
    peer.addVBlankListener (&closer);

    ticking.setSize (50, 50);
    ticking.startTimer (10);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ticking.ticks >= 3; }, 5000)) << "off a window";
    EXPECT_EQ (ticking.insideFrames, 0);

    window.root().addAndMakeVisible (ticking);
    peer.addVBlankListener (&opener);
    ticking.ticks = ticking.insideFrames = 0;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ticking.ticks >= 10; }, 5000)) << "on a window";
    EXPECT_EQ (ticking.insideFrames, ticking.ticks) << "every tick inside a frame of the window";

    window.root().removeChildComponent (&ticking);
    ticking.ticks = ticking.insideFrames = 0;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ticking.ticks >= 3; }, 5000)) << "taken off the window";
    EXPECT_EQ (ticking.insideFrames, 0);

    // A tick that stops its timer, on a window and off one: no tick comes after.
    for (const auto onWindow : { true, false })
    {
        if (onWindow)
            window.root().addAndMakeVisible (ticking);
        else
            window.root().removeChildComponent (&ticking);

        ticking.stopAfterTick = true;
        ticking.startTimer (10);
        ticking.ticks = 0;
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ticking.ticks >= 1; }, 5000));
        runMessageLoopFor (100);
        EXPECT_EQ (ticking.ticks, 1) << (onWindow ? "on a window" : "off a window");
        EXPECT_FALSE (ticking.isTimerRunning());
    }

    peer.removeVBlankListener (&opener);
    peer.removeVBlankListener (&closer);
}
