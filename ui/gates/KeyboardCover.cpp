#include "ui/gates/KeyboardCover.h"

KeyboardCover::KeyboardCover (juce::Component& c, Extent e)
    : cover (c), extent (e)
{
    cover.setWantsKeyboardFocus (true);
    cover.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    cover.addComponentListener (this);
    cover.addKeyListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    liveCovers().add (this);
}

KeyboardCover::~KeyboardCover()
{
    liveCovers().removeFirstMatchingValue (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    cover.removeKeyListener (this);
    cover.removeComponentListener (this);
}

static int indexIn (const juce::Component& parent, const juce::Component& child)
{
    return parent.getIndexOfChildComponent (&child);
}

bool KeyboardCover::hides (const juce::Component* focused) const
{
    if (! cover.isShowing())
        return false;

    // No focus at all: keys go to the window's own component, beneath everything.
    if (focused == nullptr)
        return true;

    if (focused == &cover || cover.isParentOf (focused))
        return false;

    if (focused->getTopLevelComponent() != cover.getTopLevelComponent())
        return false;

    // The components that hold the cover take the keys that nothing inside it used.
    if (focused->isParentOf (&cover))
        return extent == Extent::wholeWindow;

    // Below or above: compare the two branches where they part, later children lying on top.
    const juce::Component* coverBranch = &cover;
    while (coverBranch->getParentComponent() != nullptr && ! coverBranch->getParentComponent()->isParentOf (focused))
        coverBranch = coverBranch->getParentComponent();

    const auto* common = coverBranch->getParentComponent();
    if (common == nullptr)
        return false;

    const juce::Component* focusedBranch = focused;
    while (focusedBranch->getParentComponent() != common)
        focusedBranch = focusedBranch->getParentComponent();

    if (indexIn (*common, *focusedBranch) > indexIn (*common, *coverBranch))
        return false;

    return extent == Extent::wholeWindow || cover.getScreenBounds().intersects (focused->getScreenBounds());
}

void KeyboardCover::claimFocusIfHidden()
{
    globalFocusChanged (juce::Component::getCurrentlyFocusedComponent());
}

void KeyboardCover::componentVisibilityChanged (juce::Component&)
{
    claimFocusIfHidden();
}

void KeyboardCover::componentParentHierarchyChanged (juce::Component&)
{
    claimFocusIfHidden();
}

bool KeyboardCover::windowHasFocus() const
{
    auto* peer = cover.getPeer();
    return peer != nullptr && peer->isFocused();
}

void KeyboardCover::globalFocusChanged (juce::Component* focused)
{
    // A disabled cover cannot hold the focus; asking would only hand it on to its parent.
    if (! cover.isEnabled() || ! hides (focused))
        return;

    // Asking while another window holds the focus would take it from that window; the component
    // beneath (focused in a host that keeps the window's focus) only loses it.
    if (windowHasFocus())
        cover.grabKeyboardFocus();
    else if (focused != nullptr)
        focused->giveAwayKeyboardFocus();
}

bool KeyboardCover::isHiddenByACover (const juce::Component& c)
{
    for (auto* k : liveCovers())
        if (k->hides (&c))
            return true;

    return false;
}

bool KeyboardCover::isWithinAWholeWindowCover (const juce::Component* c)
{
    if (c == nullptr)
        return false;

    for (auto* k : liveCovers())
        if (k->extent == Extent::wholeWindow && k->cover.isShowing() && (c == &k->cover || k->cover.isParentOf (c)))
            return true;

    return false;
}

juce::Array<KeyboardCover*>& KeyboardCover::liveCovers()
{
    static juce::Array<KeyboardCover*> covers;
    return covers;
}

bool KeyboardCover::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (! key.isKeyCode (juce::KeyPress::tabKey))
        return false;

    // The framework would move on to the cover's siblings; cycle among its own controls instead.
    const auto controls = juce::KeyboardFocusTraverser().getAllComponents (&cover);

    if (! controls.empty())
    {
        const auto count = (int) controls.size();
        const auto* focused = juce::Component::getCurrentlyFocusedComponent();
        const auto at = (int) std::distance (controls.begin(), std::find (controls.begin(), controls.end(), focused));
        const auto forward = ! key.getModifiers().isShiftDown();
        const auto next = at >= count ? (forward ? 0 : count - 1) : (at + (forward ? 1 : count - 1)) % count;
        controls[(size_t) next]->grabKeyboardFocus();
    }

    return true;
}
