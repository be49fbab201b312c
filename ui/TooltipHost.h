#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The window's tooltip window, kept only while the pointer rests on one of the window's
    components that has a tip. The framework's tooltip window asks the window system where the
    pointer is eight times a second for as long as it exists (a round trip to the X server each),
    wherever the pointer is and whatever the window shows. Owned by the window's top component
    (the editor), as a member. Message thread. */
class TooltipHost : private juce::MouseListener
{
public:
    explicit TooltipHost (juce::Component& window);
    ~TooltipHost() override;

    /** The tooltip window while there is one. */
    juce::TooltipWindow* getTooltipWindow() const noexcept { return tips.get(); }

private:
    void mouseEnter (const juce::MouseEvent&) override { follow(); }
    void mouseExit (const juce::MouseEvent&) override { follow(); }

    void follow();

    juce::Component& window;
    std::unique_ptr<juce::TooltipWindow> tips;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipHost)
};
