#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace qx
{

/** When a tick of a repeating interval falls due, given the window's frames: a frame ticks when
    the interval will have passed by the middle of the frame after it, so an interval ticks on
    average as often as it asks however its frames fall (16 ms on 100 Hz frames: 20, 30, 50, 60,
    80 ms…), and at most once a frame. */
class FrameCadence
{
public:
    void start (double nowMs, double intervalMs);

    /** Whether the frame at this time ticks; framePeriodMs is the time since the frame before. */
    bool isDue (double nowMs, double framePeriodMs);

private:
    double interval = 0.0, due = 0.0;
};

//==============================================================================
/** A timer whose ticks come with the frames of the window its component is on, off a window an
    ordinary timer. The window system wakes the program for every frame of a window anyway;
    each tick of a timer of its own is one more wake-up of the timer thread and of the message
    thread, which costs about what a small repaint does. The owner derives from it as from
    juce::Timer. Message thread. */
class FrameTimer : private juce::ComponentListener
{
public:
    explicit FrameTimer (juce::Component& owner);
    ~FrameTimer() override;

    void startTimer (int intervalMs);
    void stopTimer();
    bool isTimerRunning() const { return intervalMs > 0; }
    int getTimerInterval() const { return intervalMs; }

    virtual void timerCallback() = 0;

private:
    struct Fallback;

    juce::Component& owner;
    int intervalMs = 0;
    FrameCadence cadence;
    double lastFrameMs = 0.0;
    bool insideFrame = false;
    juce::uint64 framesMade = 0;
    std::unique_ptr<juce::VBlankAttachment> frames;
    std::vector<std::unique_ptr<juce::VBlankAttachment>> retired;
    std::unique_ptr<Fallback> fallback;

    void followWindow();
    void retire();
    void onFrame (juce::uint64 generation);
    void componentParentHierarchyChanged (juce::Component&) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrameTimer)
};

} // namespace qx
