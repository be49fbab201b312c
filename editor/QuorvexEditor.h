#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class QuorvexProcessor;

/** The plug-in's window: a view over the processor that borrows its members. */
class QuorvexEditor : public juce::AudioProcessorEditor
{
public:
    explicit QuorvexEditor (QuorvexProcessor&);
    ~QuorvexEditor() override;

    void paint (juce::Graphics&) override;

private:
    QuorvexProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvexEditor)
};
