#pragma once

#include "ui/gates/KeyboardCover.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The translucent veil laid over the option selectors while a job runs: they look inactive,
    and neither clicks nor keys reach them. Keys that reach the veil go on to its owner. */
class SelectorsVeilComponent : public juce::Component
{
public:
    SelectorsVeilComponent() = default;

    void paint (juce::Graphics&) override;

private:
    KeyboardCover keyboardCover { *this, KeyboardCover::Extent::ownBounds };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectorsVeilComponent)
};
