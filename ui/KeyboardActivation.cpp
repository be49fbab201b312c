/*
 * Turns a Space press that reaches the owner into a click on the focused button inside it,
 * listening from construction to destruction.
 */
#include "ui/KeyboardActivation.h"

KeyboardActivation::KeyboardActivation (juce::Component& o)
    : owner (o)
{
    owner.addKeyListener (this);
}

KeyboardActivation::~KeyboardActivation()
{
    owner.removeKeyListener (this);
}

bool KeyboardActivation::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Modifiers are compared too, so Shift+Space is not taken.
    if (key != juce::KeyPress (juce::KeyPress::spaceKey))
        return false;

    auto* button = dynamic_cast<juce::Button*> (juce::Component::getCurrentlyFocusedComponent());
    if (button == nullptr || ! owner.isParentOf (button) || ! button->isEnabled() || ! button->isShowing())
        return false;

    button->triggerClick();
    return true;
}
