#include "editor/HostKeyRouter.h"

#include "ui/gates/KeyboardCover.h"

HostKeyRouter::HostKeyRouter (juce::Component& e)
    : editor (e)
{
    editor.addComponentListener (this);
    editor.addMouseListener (this, true);
    attachToWindow();
}

HostKeyRouter::~HostKeyRouter()
{
    if (window != nullptr)
        window->removeKeyListener (this);

    editor.removeMouseListener (this);
    editor.removeComponentListener (this);
}

void HostKeyRouter::attachToWindow()
{
    auto* top = editor.getTopLevelComponent();
    if (top == window.getComponent())
        return;

    if (window != nullptr)
        window->removeKeyListener (this);

    window = top;
    window->addKeyListener (this);
}

void HostKeyRouter::componentParentHierarchyChanged (juce::Component&)
{
    attachToWindow();
}

juce::ComponentPeer* HostKeyRouter::unfocusedPeer() const
{
    auto* peer = editor.getPeer();
    return peer != nullptr && ! peer->isFocused() ? peer : nullptr;
}

bool HostKeyRouter::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (juce::Component::getCurrentlyFocusedComponent() != nullptr)
        return false;

    auto* peer = unfocusedPeer();
    if (peer == nullptr)
        return false;

    // The component the framework would give the focus back to when the window regained it.
    auto* last = peer->getLastFocusedSubcomponent();
    if (last == nullptr || ! editor.isParentOf (last) || ! last->getWantsKeyboardFocus() || ! last->isEnabled()
        || KeyboardCover::isHiddenByACover (*last))
        return false;

    // What the framework does when its window regains the focus, without asking the host for it.
    peer->handleFocusGain();

    if (juce::Component::getCurrentlyFocusedComponent() != last)
        return false;

    return peer->handleKeyPress (key);
}

void HostKeyRouter::focusChangedWithin()
{
    // Nothing focused while the window lacks the focus: the window has just lost it.
    if (juce::Component::getCurrentlyFocusedComponent() == nullptr && unfocusedPeer() != nullptr)
        windowLostFocus = true;
}

void HostKeyRouter::mouseDown (const juce::MouseEvent&)
{
    if (! std::exchange (windowLostFocus, false))
        return;

    auto* peer = editor.getPeer();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (peer == nullptr || focused == nullptr || ! editor.isParentOf (focused) || peer->getLastFocusedSubcomponent() == focused)
        return;

    // Record the clicked component as the one to give back: the framework does that on a loss only.
    peer->handleFocusLoss();
    peer->handleFocusGain();
}
