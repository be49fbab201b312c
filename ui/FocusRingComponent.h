#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows where the keyboard focus is: a ring in the brand's violet around the focused control (a
    button, or a component that sets the `ringProperty`), drawn above everything in its owner.
    Text fields show their own focused outline and caret. The ring is left off the control a
    click has just focused, which shows that it is pressed already; Tab and the other keys that
    move the focus show it.

    Owned by the window it serves, as a member; it adds itself to the owner as its top child and
    lets every click through. Message thread. */
class FocusRingComponent : public juce::Component,
                           private juce::FocusChangeListener,
                           private juce::ComponentListener
{
public:
    explicit FocusRingComponent (juce::Component& owner);
    ~FocusRingComponent() override;

    /** Set (to true) on a component that takes the focus and is not a button to give it the ring. */
    static constexpr const char* ringProperty = "orvFocusRing";

    /** The control the ring is drawn around, or nullptr. */
    const juce::Component* getRingedControl() const { return ringed ? control.getComponent() : nullptr; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    static bool takesTheRing (const juce::Component&);

    void follow (juce::Component* focused);
    void update();
    void listenAlongTheWay (bool listen);

    void globalFocusChanged (juce::Component* focused) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component&) override;

    juce::Component& owner;
    juce::Component::SafePointer<juce::Component> control, clickedControl;
    juce::Array<juce::Component::SafePointer<juce::Component>> watched; // the control and its parents up to the owner
    juce::Rectangle<float> ring;
    bool ringed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusRingComponent)
};
