#pragma once

#include "ui/gates/GateCard.h"
#include "ui/gates/KeyboardCover.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/** The first-run tour: a card over the dimmed window that names the four steps of a
    transcription, closed only by "Get started". The editor owns it and gives it the whole
    window. */
class OnboardingOverlayComponent : public juce::Component
{
public:
    OnboardingOverlayComponent();

    std::function<void()> onGetStarted;

    struct Step
    {
        juce::String title, explanation;
    };

    /** The four steps, in the order shown. */
    static const std::array<Step, 4> steps;

    /** The card and its inner area for an overlay of this size. */
    static GateCardGeometry cardGeometry (int width, int height);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::TextButton getStartedButton { "Get started" };
    KeyboardCover keyboardCover { *this, KeyboardCover::Extent::wholeWindow };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnboardingOverlayComponent)
};
