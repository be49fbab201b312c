#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Lets the user type into the editor when its window is embedded in a host that keeps the
    keyboard focus on its own window. Such a host (or the X server, which gives keys to the window
    under the pointer inside the focused one) still sends the keys to the plug-in's window, but
    the framework, seeing its window without the focus, focuses nothing and hands them to the
    window's own component, which drops them: a click in the e-mail field, then nothing typed
    arrives. So a key that reaches the window's own component while nothing is focused and the
    window does not hold the focus goes back to the component the user last focused, unless a
    cover now hides it.

    The framework gives its window's focus back to the component that had it when the window lost
    it, even when the focus event comes after a click that focused another one (as when the click
    itself takes the focus back from the host, or from a window manager that focuses the host's
    window on every click before passing the click on): the password field clicked, the e-mail
    field focused, or the editor itself and no field at all. So a click that focuses a component
    after the window lost the focus makes it the one to give back.

    Owned by the editor, as a member. Message thread. */
class HostKeyRouter : private juce::ComponentListener,
                      private juce::KeyListener,
                      private juce::MouseListener
{
public:
    explicit HostKeyRouter (juce::Component& editor);
    ~HostKeyRouter() override;

    /** Told by the editor whenever it or a component inside it gains or loses the focus, as it
        happens: the window's loss must be known before the click that the same batch of events
        brings, and the framework's own focus listeners hear of it only later. */
    void focusChangedWithin();

private:
    void attachToWindow();
    juce::ComponentPeer* unfocusedPeer() const;

    void componentParentHierarchyChanged (juce::Component&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;
    void mouseDown (const juce::MouseEvent&) override;

    juce::Component& editor;
    juce::Component::SafePointer<juce::Component> window; // the component on the desktop that holds the editor
    bool windowLostFocus = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostKeyRouter)
};
