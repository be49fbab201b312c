#pragma once

#include "ui/options/ScreenModes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The numbered markers above the input area that say where the user stands in the input flow
    (audio, instrument, mode; no mode step for the band). Only paints: clicks go to whatever lies
    beneath. Owned by the editor, which sets the step. */
class StepperComponent : public juce::Component
{
public:
    StepperComponent();

    struct StepInfo
    {
        juce::String label;
        bool done = false;
        bool current = false;
        bool hasNext = false;
    };

    static std::vector<StepInfo> buildSteps (ConfigStep step, bool isBand);

    /** Repaint only when the value changes. */
    void setStep (ConfigStep newStep);
    void setBand (bool band);

    ConfigStep getStep() const { return step; }
    bool isBandInstrument() const { return isBand; }

    void paint (juce::Graphics&) override;

private:
    ConfigStep step = ConfigStep::none;
    bool isBand = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepperComponent)
};
