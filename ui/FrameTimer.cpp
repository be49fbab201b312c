/*
 * Gives a component timer ticks that follow its screen's frames. While the owner has a window,
 * each frame asks the cadence whether a tick is due; without one, an ordinary JUCE timer ticks
 * directly. Starting, restarting and changes in the component hierarchy choose between the two.
 */
#include "ui/FrameTimer.h"

namespace qx
{

void FrameCadence::start (double nowMs, double intervalMs)
{
    interval = intervalMs;
    due = nowMs + intervalMs;
}

// Ticks on the frame nearest the due time, up to half a frame early: with 16 ms frames and 100
// due, 93 ticks but 91 waits. Counting on from the due time, not from now, keeps lateness from
// adding up: with an interval of 40, a tick at 105 makes 140 the next.
bool FrameCadence::isDue (double nowMs, double framePeriodMs)
{
    if (nowMs + 0.5 * framePeriodMs < due)
        return false;

    // Frames slower than the interval: each ticks, and the count starts again from this one.
    due = nowMs - due > interval ? nowMs + interval : due + interval;
    return true;
}

//==============================================================================
struct FrameTimer::Fallback final : juce::Timer
{
    explicit Fallback (FrameTimer& t) : timer (t) {}
    void timerCallback() override { timer.timerCallback(); }

    FrameTimer& timer;
};

FrameTimer::FrameTimer (juce::Component& c)
    : owner (c)
{
}

FrameTimer::~FrameTimer()
{
    // Stopping moves a live attachment to the retired list, so that list is cleared afterwards.
    stopTimer();
    fallback.reset();
    retired.clear();
}

void FrameTimer::startTimer (int ms)
{
    // Read before the interval changes, so that a restart does not register the listener again.
    const auto wasRunning = isTimerRunning();
    intervalMs = juce::jmax (1, ms);
    cadence.start (juce::Time::getMillisecondCounterHiRes(), (double) intervalMs);

    if (! wasRunning)
        owner.addComponentListener (this);

    followWindow();
}

void FrameTimer::stopTimer()
{
    if (! isTimerRunning())
        return;

    intervalMs = 0;
    owner.removeComponentListener (this);

    retire();
    // Stopped but not deleted, as this may run inside its own callback.
    if (fallback != nullptr)
        fallback->stopTimer();
}

void FrameTimer::followWindow()
{
    if (! insideFrame)
        retired.clear();

    if (owner.getPeer() != nullptr)
    {
        if (fallback != nullptr)
            fallback->stopTimer();

        if (frames == nullptr)
        {
            // With no earlier frame the period counts as 0, so the first frame cannot tick early.
            lastFrameMs = 0.0;
            // The framework's attachment keeps calling from a window its component has left:
            // only the newest one's calls count.
            const auto generation = ++framesMade;
            frames = std::make_unique<juce::VBlankAttachment> (&owner, [this, generation] { onFrame (generation); });
        }
        return;
    }

    retire();

    if (fallback == nullptr)
        fallback = std::make_unique<Fallback> (*this);

    // A fallback already running at this interval is left alone, as a restart would put off its
    // next tick.
    if (! fallback->isTimerRunning() || fallback->getTimerInterval() != intervalMs)
        fallback->startTimer (intervalMs);
}

void FrameTimer::retire()
{
    // A tick may stop its timer: the attachment whose call is running is let go of later.
    if (frames != nullptr)
        retired.push_back (std::move (frames));
}

void FrameTimer::onFrame (juce::uint64 generation)
{
    if (! isTimerRunning() || frames == nullptr || generation != framesMade)
        return;

    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto period = lastFrameMs > 0.0 ? juce::jlimit (0.0, 1000.0, now - lastFrameMs) : 0.0;
    lastFrameMs = now;

    if (cadence.isDue (now, period))
    {
        // Set during the callback so that a restart from within it does not destroy the attachment
        // that is calling.
        const juce::ScopedValueSetter<bool> inside (insideFrame, true);
        timerCallback();
    }
}

void FrameTimer::componentParentHierarchyChanged (juce::Component&)
{
    if (isTimerRunning())
        followWindow();
}

} // namespace qx
