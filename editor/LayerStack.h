#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** Everything the window draws above its screens, bottom first: the update banner, the history
    overlay, the account menu and the instrument list, the format menu, the tour, the gates and
    the status line. It alone sets their stacking order and decides which one Escape closes: the
    topmost open one that Escape may close, and none beneath a layer that covers the window and
    keeps its own keys. Owned by the window; message thread. */
class LayerStack
{
public:
    enum class Escape
    {
        closes,     // Escape closes it
        passes,     // Escape goes to what lies beneath (the banner, the status line)
        stops       // Escape closes nothing beneath it (the tour, the gates)
    };

    /** Adds a layer above the ones before. A layer that shares a child of the window with
        another (the account menu and the instrument list lie on one full-window layer) gives no
        component and says through isOpen whether it shows. */
    void add (juce::Component* component, Escape escape, std::function<void()> close = {}, std::function<bool()> isOpen = {});

    /** Puts every layer's component above the screens in the stack's order. */
    void restack();

    /** Closes the topmost open layer that Escape closes; false when Escape closes nothing. */
    bool closeTopmost();

private:
    struct Layer
    {
        juce::Component* component;
        Escape escape;
        std::function<void()> close;
        std::function<bool()> isOpen;

        bool open() const;
    };

    std::vector<Layer> layers;
};
