#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A two-way switch between the raw and the quantized MIDI of a result, with a spinner in the
    Quantized half while that file is fetched. It only reports the user's choice: the editor
    carries out the change, sets the state shown and runs the spinner's timer while busy. */
class MidiVariantToggleComponent : public juce::Component,
                                   public juce::Timer
{
public:
    MidiVariantToggleComponent();
    ~MidiVariantToggleComponent() override;

    /** The user chose a variant: true for quantized, false for raw. */
    std::function<void (bool quantized)> onChange;

    // Written by the editor, which repaints after a change.
    bool quantized = false;
    bool busy = false;

    static constexpr int spinnerIntervalMs = 33;

    float getSpinnerPhase() const { return spinnerPhase; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

private:
    void paintHalf (juce::Graphics&, juce::Rectangle<float> area, const juce::String& label, bool selected, bool spinning);

    float spinnerPhase = 0.0f;
    juce::Path spinner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiVariantToggleComponent)
};
