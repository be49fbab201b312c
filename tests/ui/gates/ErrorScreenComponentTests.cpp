#include <gtest/gtest.h>

#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/Palette.h"
#include "ui/gates/ErrorScreenComponent.h"

using namespace qx::test;

namespace
{
/** The rows of an area in which some pixel is lighter than the card's tint: where text is. */
juce::Range<int> rowsWithText (const juce::Image& image, juce::Rectangle<int> area)
{
    int first = -1, last = -1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.45f)
            {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return { first, last + 1 };
}

/** An error card of this size with a message, as a window shows it. */
juce::Image renderCard (int w, int h, const juce::String& message)
{
    UiWindow window (w, h);
    ErrorScreenComponent card;
    card.message = message;
    window.root().addAndMakeVisible (card);
    card.setBounds (0, 0, w, h);
    return window.snapshot();
}
} // namespace

TEST (ErrorScreenComponent, StacksMarkTitleAndMessageInACentredBlock)
{
    const auto w = 516;
    const auto image = renderCard (w, 225, "The service could not read this file.");

    // The mark: a 46-px square from y 50, tinted more than the card around it.
    const auto inMark = image.getPixelAt ((w - 46) / 2 + 4, 73), beside = image.getPixelAt ((w - 46) / 2 - 6, 73);
    EXPECT_GT (inMark.getRed(), beside.getRed());
    EXPECT_EQ (ErrorScreenComponent().title, "Transcription failed");

    const auto title = rowsWithText (image, { 0, 100, w, 35 });
    EXPECT_GE (title.getStart(), 106);
    EXPECT_LT (title.getEnd(), 130);

    const auto message = rowsWithText (image, { 0, 131, w, 60 });
    EXPECT_GE (message.getStart(), 135);
    EXPECT_LE (message.getEnd(), 175);
}

TEST (ErrorScreenComponent, NarrowsTheMessageToTheWidthLess32)
{
    const auto image = renderCard (300, 225, "A message long enough to need two lines in a narrow card, and then some more words");
    const auto lit = [&] (int x0, int x1)
    { return countPixels (image.getClippedImage ({ x0, 135, x1 - x0, 40 }), [] (juce::Colour c) { return c.getBrightness() > 0.45f; }); };
    EXPECT_GT (lit (16, 284), 0);
    EXPECT_EQ (lit (0, 16), 0);
    EXPECT_EQ (lit (284, 300), 0);
}
