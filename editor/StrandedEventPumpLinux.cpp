// The framework's X types (its window system and display lock) are needed here.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/StrandedEventPump.h"

#include "ui/FrameTimer.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

/*  JUCE 7 handles its X connection's events when the connection's socket has data: its loop polls
    the socket and then takes every event Xlib holds. But Xlib reads the socket too whenever the
    framework waits for a reply or looks for one kind of event, outside that handler: a window
    destroyed (the file dialog closing) is synced with the server, a repaint looks for the
    server's word that its image is drawn, a focus or pointer question waits for its answer (the
    tooltip window asks where the pointer is several times a second). Events that came in
    meanwhile (the click on Transcribe, the exposure of what the dialog covered) then lie in
    Xlib's queue with the socket empty, and nothing handles them until the server sends something
    more. So at every frame of the window (and every 10 ms off one) the framework's handler runs
    whenever the queue holds events. */
struct StrandedEventPump::Watch final : private qx::FrameTimer
{
    explicit Watch (juce::Component& window) : qx::FrameTimer (window) { startTimer (intervalMs); }
    ~Watch() override { stopTimer(); }

    void timerCallback() override
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        if (display == nullptr)
            return;

        int queued = 0;
        {
            const juce::XWindowSystemUtilities::ScopedXLock xLock;
            queued = XEventsQueued (display, QueuedAlready);
        }

        if (queued > 0)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
    }

    // Far below what a hand notices, and the check costs nothing while the queue is empty.
    static constexpr int intervalMs = 10;
};

StrandedEventPump::StrandedEventPump (juce::Component& window)
    : watch (std::make_unique<Watch> (window))
{
}

StrandedEventPump::~StrandedEventPump() = default;
