#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The one-line "New to Orvanel? Create an account" link under the sign-in form: only the
    link's own words react to the pointer. Owned by the sign-in screen. */
class SignupLinkComponent : public juce::Component
{
public:
    SignupLinkComponent();

    std::function<void()> onClick;

    /** Where the link's words are drawn, in local coordinates. */
    juce::Rectangle<float> getLinkBounds() const { return linkBounds; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    const juce::String prefix { "New to Orvanel? " };
    const juce::String link { "Create an account" };
    const juce::Font font;
    const float prefixWidth, linkWidth;
    juce::Rectangle<float> prefixBounds, linkBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignupLinkComponent)
};
