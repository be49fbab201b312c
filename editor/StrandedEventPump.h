#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Hands the framework the window system's events that its own loop will not be told of, so a
    click that arrived while the framework waited on the window system (as when the file dialog
    closes) is answered at once rather than when the next event comes. A no-op where the window
    system has no such queue.

    Looks with the window's frames. Owned by the editor, as a member. Message thread. */
class StrandedEventPump
{
public:
    explicit StrandedEventPump (juce::Component& window);
    ~StrandedEventPump();

private:
    struct Watch;
    std::unique_ptr<Watch> watch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StrandedEventPump)
};
