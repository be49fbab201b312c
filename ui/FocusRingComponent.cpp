/*
 * Draws a ring around the focused control and keeps it in place as things move. Focus changes
 * choose the control, and clicks mark the one to leave without a ring. Both end in a single
 * update, which works out the ring in the owner's coordinates and fits this component around it.
 * Moves and visibility changes of the control, its parents and the owner lead to the same update.
 */
#include "ui/FocusRingComponent.h"

#include "ui/Palette.h"

FocusRingComponent::FocusRingComponent (juce::Component& o)
    : owner (o)
{
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
    owner.addChildComponent (*this);

    owner.addComponentListener (this);
    // The second argument brings in clicks on nested children too, not just on the owner itself.
    owner.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FocusRingComponent::~FocusRingComponent()
{
    listenAlongTheWay (false);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    owner.removeMouseListener (this);
    owner.removeComponentListener (this);
}

bool FocusRingComponent::takesTheRing (const juce::Component& c)
{
    return dynamic_cast<const juce::Button*> (&c) != nullptr || (bool) c.getProperties()[ringProperty];
}

void FocusRingComponent::paint (juce::Graphics& g)
{
    if (! ringed)
        return;

    g.setColour (Palette::violet);
    // The ring is kept in the owner's coordinates, so this component's position is taken off
    // before drawing.
    g.drawRoundedRectangle (ring - getPosition().toFloat(), juce::jmin (10.0f, ring.getHeight() * 0.5f), 2.0f);
}

void FocusRingComponent::mouseDown (const juce::MouseEvent&)
{
    // The framework has already given the clicked control the focus.
    clickedControl = juce::Component::getCurrentlyFocusedComponent();
    update();
}

void FocusRingComponent::globalFocusChanged (juce::Component* focused)
{
    // Once the focus goes elsewhere the click is forgotten, so coming back by keyboard shows the
    // ring.
    if (focused != clickedControl.getComponent())
        clickedControl = nullptr;

    follow (focused);
}

void FocusRingComponent::follow (juce::Component* focused)
{
    if (focused != nullptr && ! (owner.isParentOf (focused) && focused != this && takesTheRing (*focused)))
        focused = nullptr;

    if (focused != control.getComponent())
    {
        // The old chain is let go before the new control's chain is added, so no listener stays
        // behind on former parents.
        listenAlongTheWay (false);
        control = focused;
        listenAlongTheWay (true);
    }

    update();
}

void FocusRingComponent::listenAlongTheWay (bool listen)
{
    if (! listen)
    {
        for (auto& c : watched)
            if (c != nullptr)
                c->removeComponentListener (this);
        watched.clear();
        return;
    }

    // Moving any parent moves the ring as well. The walk stops short of the owner, whose listener
    // is added in the constructor and must outlast each change of control.
    for (auto* c = control.getComponent(); c != nullptr && c != &owner; c = c->getParentComponent())
    {
        c->addComponentListener (this);
        watched.add (c);
    }
}

void FocusRingComponent::update()
{
    const auto wasRinged = ringed;
    const auto oldRing = ring;

    ringed = control != nullptr && control->isShowing() && control != clickedControl.getComponent();
    // A control of 100 by 30 gets a ring of 105 by 35; the bounds below add 2 more on each side
    // for the line's width.
    ring = ringed ? owner.getLocalArea (control.getComponent(), control->getLocalBounds()).toFloat().expanded (2.5f) : juce::Rectangle<float>();

    if (wasRinged == ringed && oldRing == ring)
        return;

    // The component covers only the ring, so that a view beneath it elsewhere knows nothing
    // lies over it.
    setBounds (ring.expanded (2.0f).getSmallestIntegerContainer());
    setVisible (ringed);
    repaint();
}

void FocusRingComponent::componentMovedOrResized (juce::Component&, bool, bool)
{
    update();
}

void FocusRingComponent::componentVisibilityChanged (juce::Component&)
{
    update();
}
