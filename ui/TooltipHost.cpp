#include "ui/TooltipHost.h"

TooltipHost::TooltipHost (juce::Component& w) : window (w)
{
    window.addMouseListener (this, true);
}

TooltipHost::~TooltipHost()
{
    window.removeMouseListener (this);
}

void TooltipHost::follow()
{
    // By the time a component hears the pointer leave, the source already names where it went.
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();

    if (under != nullptr && under == tips.get())
        return; // the pointer reached the tip itself, which hides as it does

    auto* client = dynamic_cast<juce::TooltipClient*> (under);
    const auto wanted = client != nullptr && window.isParentOf (under) && client->getTooltip().isNotEmpty();

    if (wanted && tips == nullptr)
        tips = std::make_unique<juce::TooltipWindow> (&window);
    else if (! wanted)
        tips.reset();
}
