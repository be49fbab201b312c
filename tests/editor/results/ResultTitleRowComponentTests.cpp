/*
 * Checks the headings, mouse behaviour and painted look of the title row. The paint tests render
 * the row off-screen onto the palette background, then probe single pixels or count the pixels
 * that match a colour test. For the check mark, a second image with the same circle is painted by
 * hand and serves as the thing the row must not look like.
 */
#include <gtest/gtest.h>

#include "TransportFixtures.h"

#include <BinaryData.h>
#include "core/ConversionOptions.h"
#include "editor/results/ResultTitleRowComponent.h"
#include "support/Pixels.h"
#include "ui/BrandFonts.h"
#include "ui/Palette.h"

namespace
{

bool isTickInk (juce::Colour c)
{
    return c.getGreen() < 0x70; // the tick's dark green on the light green circle
}
} // namespace

TEST (ResultTitleRowComponent, HeadingNamesWhatWasTranscribedForEveryApp)
{
    const auto dash = juce::String::fromUTF8 ("\xe2\x80\x94");

    for (const auto& row : qx::instrumentCatalogue)
    {
        const juce::String app (row.appName);
        // The band app has a sentence of its own, while the other rows of the catalogue put their
        // display name in front of one shared ending.
        const auto expected = app == "bandmorv" ? "Mix transcribed " + dash + " one MIDI track per instrument"
                                                : juce::String (row.displayName) + " transcribed " + dash + " MIDI ready";
        EXPECT_EQ (resultHeadingFor (app), expected) << row.appName;
    }

    EXPECT_EQ (resultHeadingFor ("pianomorv"), "Piano transcribed " + dash + " MIDI ready");
    // Here the app id itself takes the place of the display name.
    EXPECT_EQ (resultHeadingFor ("kazoomorv"), "kazoomorv transcribed " + dash + " MIDI ready");
}

TEST (ResultTitleRowComponent, TakesNoClicks)
{
    ResultTitleRowComponent row;
    bool self = true, children = true;
    row.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST (ResultTitleRowComponent, CheckMarkIsDrawnAndIsNotTheMissingGlyphBox)
{
    ResultTitleRowComponent row;
    row.setSize (300, 30);
    const auto image = qx::test::renderOnBackground (row);

    // What the bare face would draw: its missing-glyph box, in the same place.
    juce::Font bare (juce::Typeface::createSystemTypefaceFor (BinaryData::SpaceGroteskBold_ttf, (size_t) BinaryData::SpaceGroteskBold_ttfSize));
    bare.setHeight (12.0f);
    auto box = qx::test::makeCanvas (300, 30, Palette::background);
    {
        juce::Graphics g (box);
        g.setColour (Palette::success);
        // The circle must lie where the row paints its own: 22 px high in a 30 px row gives a top
        // of (30 - 22) / 2 = 4.
        g.fillEllipse (0.0f, 4.0f, 22.0f, 22.0f);
        g.setColour (juce::Colour (0xff0d1a14));
        g.setFont (bare);
        // U+FFFF is a Unicode noncharacter, so the face has no glyph for it and draws its box.
        g.drawText (juce::String::charToString (0xffff), juce::Rectangle<float> (0.0f, 4.0f, 22.0f, 22.0f), juce::Justification::centred, false);
    }

    const auto inkIn = [] (const juce::Image& im)
    {
        int ink = 0;
        for (int y = 4; y < 26; ++y)
            for (int x = 4; x < 18; ++x)
                if (isTickInk (im.getPixelAt (x, y)))
                    ++ink;
        return ink;
    };

    ASSERT_GT (inkIn (box), 8) << "the bare face should draw its box";
    EXPECT_GT (inkIn (image), 8) << "no tick drawn";
    // Dark ink alone proves nothing, because the box has ink too; the two images must also differ.
    EXPECT_GT (qx::test::countDifferentPixels (image, box, 40), 12) << "the tick is the missing-glyph box";
    // The circle starts at y 4, so y 6 is just inside its top; a circle set a few pixels lower
    // would leave background here.
    EXPECT_TRUE (qx::test::pixelNear (image, 11, 6, Palette::success, 8)) << "the circle is centred vertically";
}

TEST (ResultTitleRowComponent, NarrowRowKeepsTheCircleCentredAndShowsNoText)
{
    ResultTitleRowComponent row;
    row.text = "Piano transcribed";
    row.setSize (16, 30);
    const auto image = qx::test::renderOnBackground (row);

    // The circle is shifted left by 3 px: its centre stays on the row's centre.
    EXPECT_TRUE (qx::test::pixelNear (image, 8, 5, Palette::success, 8));
    // With (16 - 22) / 2 = -3 the circle covers x -3 to 19, so both side edges of the row lie
    // inside it.
    EXPECT_TRUE (qx::test::pixelNear (image, 1, 15, Palette::success, 8));
    EXPECT_TRUE (qx::test::pixelNear (image, 15, 15, Palette::success, 8));

    row.setSize (300, 30);
    const auto wide = qx::test::renderOnBackground (row);
    // The clip starts at x 32, well past the circle's right edge at 22, so the circle adds nothing
    // to the count.
    const auto textPixels = qx::test::countPixels (wide.getClippedImage ({ 32, 0, 268, 30 }),
                                                   [] (juce::Colour c) { return c.getBrightness() > 0.6f; });
    EXPECT_GT (textPixels, 40) << "the heading shows beside the circle when there is room";
}
