/*
 * Checks a two-part switch between raw and quantized through simulated clicks and rendered pixels.
 * Clicks reach the toggle through a window and come back through its callback into a list of
 * choices, while the tests set the selected and busy states directly, as the owner would. The
 * drawing test needs no window: it renders the toggle to images and counts ink in each half.
 */
#include <gtest/gtest.h>

#include "TransportFixtures.h"

#include "editor/results/MidiVariantToggleComponent.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/Palette.h"

using qx::test::UiWindow;

namespace
{
constexpr int width = 200, height = 32;
const juce::Point<int> rawHalf { 50, 16 }, quantizedHalf { 150, 16 };

struct ToggleTest : ::testing::Test
{
    // GoogleTest builds a new fixture for each test, so every test starts with an idle toggle and
    // an empty list.
    MidiVariantToggleComponent toggle;
    std::vector<bool> choices;

    // Kept out of the fixture's setup so that a test can click before a callback exists.
    void install()
    {
        toggle.onChange = [this] (bool q) { choices.push_back (q); };
    }
};


/** Pixels of a half that carry the label's or spinner's white ink. */
int whiteInk (const juce::Image& image, juce::Rectangle<int> half)
{
    int n = 0;
    for (int y = half.getY(); y < half.getBottom(); ++y)
        for (int x = half.getX(); x < half.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.9f && image.getPixelAt (x, y).getSaturation() < 0.1f)
                ++n;
    return n;
}
} // namespace

TEST_F (ToggleTest, ReportsTheOtherHalfAndNothingForTheSelectedOne)
{
    install();
    UiWindow window (toggle, width, height);

    window.click (rawHalf); // already selected
    EXPECT_TRUE (choices.empty());

    window.click (quantizedHalf);
    ASSERT_EQ (choices, std::vector<bool> { true });

    // The toggle shows what the editor sets, not what was clicked.
    window.click (quantizedHalf);
    // The first click left quantized false, so the same half still counts as the other one and
    // reports again.
    EXPECT_EQ (choices.size(), 2u);

    toggle.quantized = true;
    window.click (quantizedHalf);
    window.click (rawHalf);
    EXPECT_EQ (choices, (std::vector<bool> { true, true, false }));
}

TEST_F (ToggleTest, IgnoresClicksWhileBusyOrWithoutACallback)
{
    UiWindow window (toggle, width, height);
    window.click (quantizedHalf); // no callback installed: nothing happens

    install();
    toggle.busy = true;
    window.click (quantizedHalf);
    // Raw is the selected half and would be silent even when idle; the click before this one is
    // what tests busy.
    window.click (rawHalf);
    EXPECT_TRUE (choices.empty());

    toggle.busy = false;
    window.click (quantizedHalf);
    EXPECT_EQ (choices, std::vector<bool> { true });
}

TEST_F (ToggleTest, WhileBusyRawStaysHighlightedAndQuantizedShowsOnlyItsSpinner)
{
    toggle.setSize (width, height);
    // A 3 px inset leaves 194 px, 97 for each half, which meet at x 100.
    const juce::Rectangle<int> raw (3, 3, 97, 26), quantized (100, 3, 97, 26);

    const auto idle = qx::test::renderOnBackground (toggle);
    EXPECT_GT (whiteInk (idle, raw), 20) << "the selected Raw label is white";
    EXPECT_EQ (whiteInk (idle, quantized), 0) << "the unselected label is soft, not white";

    toggle.busy = true;
    const auto first = qx::test::renderOnBackground (toggle);
    EXPECT_GT (whiteInk (first, raw), 20);

    // The spinner is small: its ink stays within its 5.5 px circle at the half's centre.
    const auto spinnerBox = juce::Rectangle<int> (148 - 9, 16 - 9, 18, 18);
    // Looser than whiteInk, which would miss a soft, unselected label left beside the spinner.
    const auto isInk = [] (juce::Colour c) { return c.getBrightness() > 0.45f; };
    int inside = 0, outside = 0;
    for (int y = quantized.getY(); y < quantized.getBottom(); ++y)
        for (int x = quantized.getX(); x < quantized.getRight(); ++x)
            if (isInk (first.getPixelAt (x, y)))
                ++(spinnerBox.contains (x, y) ? inside : outside);

    EXPECT_GT (inside, 10);
    EXPECT_EQ (outside, 0) << "no label beside the spinner";

    // The editor runs the timer while busy; each tick turns the arc.
    for (int i = 0; i < 5; ++i)
        toggle.timerCallback();
    EXPECT_GT (qx::test::countDifferentPixels (first, qx::test::renderOnBackground (toggle), 40), 4);

    // The phase must stay below 1 however many ticks pass, so it has to wrap.
    for (int i = 0; i < 40; ++i)
    {
        toggle.timerCallback();
        ASSERT_GE (toggle.getSpinnerPhase(), 0.0f);
        ASSERT_LT (toggle.getSpinnerPhase(), 1.0f);
    }
}
