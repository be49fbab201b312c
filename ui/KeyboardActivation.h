#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Space presses the focused button, as Return does: the framework's buttons answer Return only
    and leave Space to the shortcuts they are given. Listens to the keys that come up to the
    component it serves (the editor), before that component's own shortcuts, so Space on a
    focused control presses it rather than playing the result. Owned by that component, as a
    member. Message thread. */
class KeyboardActivation : private juce::KeyListener
{
public:
    explicit KeyboardActivation (juce::Component& owner);
    ~KeyboardActivation() override;

private:
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;

    juce::Component& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardActivation)
};
