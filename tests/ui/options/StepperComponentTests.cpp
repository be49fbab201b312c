/*
 * Checks the step markers at two levels: the list that buildSteps makes from a step and the band
 * flag, and what the component then draws and lets through in a real window. The list is tested as
 * plain data, without any window. The drawing is tested by sampling single pixels of a snapshot,
 * at places worked out from the label's measured width. The last test counts clicks that reach a
 * button lying under the stepper.
 */
#include <gtest/gtest.h>

#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/BrandFonts.h"
#include "ui/Palette.h"
#include "ui/options/StepperComponent.h"

using namespace qx::test;

TEST (StepperComponent, MarkersFollowTheStepAndTheBand)
{
    struct Case
    {
        ConfigStep step;
        bool band;
        const char* expected; // per marker: label and d(one), c(urrent) or l(ater)
    };

    // With a band there is no Mode marker, so the mode step falls back to Instrument as the
    // current one. The none step makes Audio current, not nothing.
    const Case cases[] = {
        { ConfigStep::none, false, "Audio:c Instrument:l Mode:l" },
        { ConfigStep::instrument, false, "Audio:d Instrument:c Mode:l" },
        { ConfigStep::mode, false, "Audio:d Instrument:d Mode:c" },
        { ConfigStep::none, true, "Audio:c Instrument:l" },
        { ConfigStep::instrument, true, "Audio:d Instrument:c" },
        { ConfigStep::mode, true, "Audio:d Instrument:c" },
    };

    for (const auto& c : cases)
    {
        const auto steps = StepperComponent::buildSteps (c.step, c.band);
        juce::StringArray described;
        for (size_t i = 0; i < steps.size(); ++i)
        {
            const auto& s = steps[i];
            described.add (s.label + ":" + (s.done ? "d" : (s.current ? "c" : "l")));
            EXPECT_EQ (s.hasNext, i + 1 < steps.size());
        }
        EXPECT_EQ (described.joinIntoString (" "), c.expected) << (int) c.step << " band " << c.band;
    }
}

TEST (StepperComponent, SecondMarkerStandsAfterTheFirstLabelAndItsConnector)
{
    UiWindow window (400, 26);
    StepperComponent stepper;
    window.root().addAndMakeVisible (stepper);
    stepper.setBounds (0, 0, 400, 26);
    stepper.setStep (ConfigStep::instrument);

    const auto font = getSansFont (12.0f, semiBold);
    // The label starts at 25, the connector 8 past its end and the next circle 38 past it. If
    // "Audio" measured 32, the connector would start at 65 and the second circle at 95.
    const auto second = 25.0f + font.getStringWidthFloat ("Audio") + 38.0f;
    const auto connector = 25.0f + font.getStringWidthFloat ("Audio") + 8.0f;
    const auto shot = window.snapshot();

    // The current marker's circle is filled; just before it lies the gap after the connector.
    EXPECT_TRUE (pixelNear (shot, juce::roundToInt (second) + 3, 13, Palette::buttonFill, 6));
    EXPECT_FALSE (pixelNear (shot, juce::roundToInt (second) - 3, 13, Palette::buttonFill, 30));
    const auto connectorPixel = shot.getPixelAt (juce::roundToInt (connector) + 11, 13);
    const auto gapPixel = shot.getPixelAt (juce::roundToInt (connector) - 4, 13);
    EXPECT_NE (connectorPixel, gapPixel);

    // The first marker is done: tinted in the success colour, not filled with the button colour.
    EXPECT_FALSE (pixelNear (shot, 3, 13, Palette::buttonFill, 30));
}

TEST (StepperComponent, ClicksPassThroughToWhatLiesBeneath)
{
    UiWindow window (400, 60);
    juce::TextButton beneath ("Beneath");
    int clicks = 0;
    beneath.onClick = [&] { ++clicks; };
    StepperComponent stepper;
    window.root().addAndMakeVisible (beneath);
    window.root().addAndMakeVisible (stepper);
    beneath.setBounds (0, 0, 400, 60);
    // The stepper is added last, so it lies in front. It covers y 17 to 43, so both clicks at y 30
    // hit it as well as the button.
    stepper.setBounds (0, 17, 400, 26);

    window.click ({ 9, 30 }); // on the first circle
    window.click ({ 60, 30 }); // on a label
    EXPECT_EQ (clicks, 2);
}
