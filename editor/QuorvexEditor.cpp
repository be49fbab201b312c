#include "editor/QuorvexEditor.h"

#include "core/QuorvexProcessor.h"

QuorvexEditor::QuorvexEditor (QuorvexProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (960, 640);
}

QuorvexEditor::~QuorvexEditor() = default;

void QuorvexEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff101014));
    g.setColour (juce::Colours::white);
    g.setFont (18.0f);
    g.drawText (processor.getName(), getLocalBounds(), juce::Justification::centred);
}
