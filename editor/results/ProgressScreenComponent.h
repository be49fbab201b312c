#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** Covers the content area while a job runs: a spinning ring, the current stage's title and
    subtitle, and a bar of four stages. The service reports no percentage, so the current
    stage fills along an estimate of the time spent in the session's state. Owned by the editor,
    which writes the state members and decides when it shows. */
class ProgressScreenComponent : public juce::Component,
                                public juce::Timer
{
public:
    ProgressScreenComponent();
    ~ProgressScreenComponent() override;

    struct Stage
    {
        const char* label;
        const char* title;
        const char* subtitle;
    };

    static const std::array<Stage, 4> stages;

    /** The stage shown and how full its segment is (0..0.95 while running, 1 when done). */
    struct Estimate
    {
        int stage = 0;
        float fill = 0.0f;
    };

    /** Where the estimate stands at a time on the screens' clock. */
    Estimate estimateAt (double nowMs) const;

    /** The eased fill after t seconds of an expected T: quick at first, never past 0.95. */
    static float ease (double t, double T);

    static constexpr double expectedProcessingSeconds = 55.0;
    static constexpr double expectedYoutubeProcessingSeconds = 70.0;

    // Written by the editor.
    int sessionState = 0;
    bool youtubeJob = false;
    double stateSinceMs = 0.0;

    float getSpinnerAngle() const { return spinnerAngle; }

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

private:
    float spinnerAngle = 0.0f;
    juce::Path ring, arc;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressScreenComponent)
};
