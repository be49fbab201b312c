/*
 * Checks the tour's card in a normal and in a very low window, that its button alone closes it,
 * and that the step texts fit their space. Positions come from the static card geometry and from
 * the button's bounds, colours from snapshots.
 */
#include <gtest/gtest.h>

#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/BrandFonts.h"
#include "ui/Palette.h"
#include "ui/gates/OnboardingOverlayComponent.h"

using namespace qx::test;

TEST (OnboardingOverlayComponent, LaysOutTheCardStepsAndButtonIn560By540)
{
    OnboardingOverlayComponent tour;
    UiWindow window (tour, 560, 540);

    // The card is centred: (560 - 468) / 2 = 46 and (540 - 396) / 2 = 72. The button keeps 24 px
    // from the card's sides and bottom, as 468 - 48 = 420 and 400 + 44 + 24 = 468.
    EXPECT_EQ (OnboardingOverlayComponent::cardGeometry (560, 540).card, juce::Rectangle<int> (46, 72, 468, 396));
    EXPECT_EQ (findButton (tour, "Get started")->getBounds(), juce::Rectangle<int> (70, 400, 420, 44));

    // Each number tile runs from one track colour to the next, rows 60 px apart from y 154.
    const auto image = window.snapshot();
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        const auto top = 154 + 60 * i;
        // Neighbouring tiles share a colour, because each ends on the one the next begins with.
        // The last tile reads index 5, so the palette needs at least six track colours.
        const juce::ColourGradient gradient (Palette::trackColours[(size_t) i + 1], 70.0f, (float) top,
                                             Palette::trackColours[(size_t) i + 2], 100.0f, (float) top + 30.0f, false);
        // The gradient runs diagonally over 30 px, so a point 6 px in from the corner lies at 6 /
        // 30 = 0.2 of it, and one 24 px in at 0.8.
        EXPECT_TRUE (pixelNear (image, 70 + 6, top + 6, gradient.getColourAtPosition (0.2), 12));
        EXPECT_TRUE (pixelNear (image, 70 + 24, top + 24, gradient.getColourAtPosition (0.8), 12));
    }
    EXPECT_TRUE (pixelNear (image, 60, 130, Palette::surface));
}

TEST (OnboardingOverlayComponent, OnlyGetStartedClosesTheTour)
{
    OnboardingOverlayComponent tour;
    UiWindow window (tour, 560, 540);
    int started = 0;
    tour.onGetStarted = [&] { ++started; };

    window.click ({ 10, 10 });     // the scrim
    window.click ({ 200, 180 });   // the card
    window.key (juce::KeyPress::escapeKey);
    EXPECT_EQ (started, 0);

    window.click (*findButton (tour, "Get started"));
    EXPECT_EQ (started, 1);
}

TEST (OnboardingOverlayComponent, KeepsTheButtonAtTheBottomOfAVeryLowCard)
{
    OnboardingOverlayComponent tour;
    UiWindow window (tour, 560, 200);
    int started = 0;
    tour.onGetStarted = [&] { ++started; };

    const auto geometry = OnboardingOverlayComponent::cardGeometry (560, 200);
    // A margin of 12 px remains above and below: 200 - 24 = 176. The card ends at y 188, and the
    // button's bottom at 164 is still 24 px above that.
    EXPECT_EQ (geometry.card, juce::Rectangle<int> (46, 12, 468, 176));
    auto& button = *findButton (tour, "Get started");
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (70, 120, 420, 44));

    // Nothing is painted below the card: the later rows are clipped, not pushed out of it.
    const auto image = window.snapshot();
    EXPECT_FALSE (pixelNear (image, 60, 195, Palette::surface, 8));

    window.click (button);
    EXPECT_EQ (started, 1);
}

TEST (OnboardingOverlayComponent, EveryExplanationFitsItsTwoLines)
{
    // The button's width of 420, less 30 for the number tile and 13 beside it, leaves 377 px for
    // the text.
    const auto textWidth = 420 - 30 - 13;
    for (const auto& step : OnboardingOverlayComponent::steps)
    {
        SCOPED_TRACE (step.title);
        juce::GlyphArrangement lines;
        lines.addJustifiedText (getSansFont (12.5f, regular), step.explanation, 0.0f, 0.0f, (float) textWidth, juce::Justification::topLeft);
        // The count of -1 takes in the glyphs up to the end. The height may exceed two lines by 1
        // px to allow for rounding.
        EXPECT_LE (lines.getBoundingBox (0, -1, true).getHeight(), 2.0f * getSansFont (12.5f, regular).getHeight() + 1.0f);
    }
    EXPECT_EQ (OnboardingOverlayComponent::steps[3].title, "Drag out the MIDI");
}
