#pragma once

#include "ui/gates/KeyboardCover.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The start-up cover of the whole window: the maker's name and a status line. It takes every
    click and key while it shows. The editor owns it and writes statusText. */
class LaunchSplashComponent : public juce::Component
{
public:
    LaunchSplashComponent() = default;

    juce::String statusText;

    void paint (juce::Graphics&) override;

private:
    KeyboardCover keyboardCover { *this, KeyboardCover::Extent::wholeWindow };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LaunchSplashComponent)
};
