#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qx::test
{

/** A host's window as a Linux host that is not built on JUCE shows a plug-in: a plain Xlib
    top-level of another X client (a connection of its own), with the plug-in's peer added inside
    it the way the VST3 wrapper does (addToDesktop with the host's window as the native parent).
    How the host's side treats the keyboard focus is one of the habits below. Tests drive it with
    the X server's own pointer and keyboard (XTest). Message thread. */
class ForeignHostWindow
{
public:
    enum class Focus
    {
        letsItGo,            // the plug-in's window keeps the focus its click took
        keepsIt,             // the host takes it back whenever it goes into the plug-in's window, as an
                             // embedder that forwards keys does: keys reach the plug-in only because
                             // the pointer lies over it
        movesToHostOnClick   // a window manager that focuses the host's window on every click before
                             // passing the click on, so the plug-in hears of the loss and the click together
    };

    ForeignHostWindow (juce::Rectangle<int> screenArea, juce::Component& content, Focus habit);
    ~ForeignHostWindow();

    /** Whether the host's window and the plug-in's inside it are mapped. */
    bool isReady() const { return ready; }

    /** Gives the host's window the keyboard focus, as a window manager does on a click on it. */
    void takeFocus();

    /** Whether the X focus is on the host's own window (not inside the plug-in's). */
    bool hostHasFocus() const;

    /** The host destroys its window, the plug-in's inside it, before telling the plug-in. */
    void destroyWindow();

    /** The host's own X connection. */
    void* getDisplay() const { return display; }

    /** Handles what the host's window was told (focus changes), as its event loop would. */
    void handleEvents();

    /** A click of the X pointer on a component of the plug-in, at its centre. */
    void click (const juce::Component& target);

    /** Types printable text through the X server's keyboard, with the pointer over the plug-in. */
    void type (const juce::String& text);

private:
    void pointerTo (const juce::Component& target);

    void* display = nullptr; // the host's own X connection
    unsigned long window = 0;
    const juce::Rectangle<int> area;
    juce::Component& content;
    const Focus habit;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE (ForeignHostWindow)
};

} // namespace qx::test
