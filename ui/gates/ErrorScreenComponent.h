#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The card shown in the result area when a transcription fails: a warning mark, a title and the
    error message. The editor writes title and message and repaints. */
class ErrorScreenComponent : public juce::Component
{
public:
    ErrorScreenComponent() = default;

    juce::String title { "Transcription failed" };
    juce::String message;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ErrorScreenComponent)
};
