#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps the keyboard away from what a cover (a gate, a scrim, the veil) hides. A cover stops the
    mouse by lying on top, but keys go to whichever component has the focus: a focused button
    beneath a gate would still answer Return. So when the cover shows it takes the focus, focus
    that later lands beneath it (a window regaining focus gives it back to the component that had
    it) is taken back, and Tab moves only among the cover's own controls.

    The keyboard itself belongs to the user: the cover acts only while its own window has the
    focus. A window that loses it to another program (or to the host around a plug-in) leaves
    nothing focused, and taking the focus then would take it from that program.

    Owned by the cover it serves, as a member. Keys that the cover's controls leave go on up as
    unused, so the window's owner hands them back to the host (Space for its transport, its
    shortcuts); the components that hold a whole-window cover do not act on them (see
    isWithinAWholeWindowCover). The veil lets them go on to its owner. */
class KeyboardCover : private juce::ComponentListener,
                      private juce::FocusChangeListener,
                      private juce::KeyListener
{
public:
    enum class Extent
    {
        wholeWindow, // everything below it in the window is hidden, the components that hold it too
        ownBounds    // only what lies under its bounds is hidden
    };

    KeyboardCover (juce::Component& cover, Extent extent);
    ~KeyboardCover() override;

    /** Whether a focused component lies beneath the cover (so its keys must not reach it). */
    bool hides (const juce::Component* focused) const;

    /** Whether any showing cover hides this component from the keyboard. */
    static bool isHiddenByACover (const juce::Component&);

    /** Whether the component is, or lies inside, a showing cover of the whole window: the keys
        that come up from it are not for the components beneath. */
    static bool isWithinAWholeWindowCover (const juce::Component*);

private:
    static juce::Array<KeyboardCover*>& liveCovers(); // message thread only

    void claimFocusIfHidden();
    bool windowHasFocus() const;

    void componentVisibilityChanged (juce::Component&) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void globalFocusChanged (juce::Component* focused) override;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;

    juce::Component& cover;
    const Extent extent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardCover)
};
