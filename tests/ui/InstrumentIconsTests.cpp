/*
 * Draws instrument tiles and SVG icons onto small offscreen canvases and checks single pixels,
 * pixel counts and the returned glyph and SVG strings. Icon bodies are written on a 24-unit grid,
 * so canvas sizes are chosen to make a unit a whole number of pixels, and a position in the SVG
 * can be turned into a pixel by hand. The helpers below do the drawing; the tests only pick inputs
 * and read pixels back.
 */
#include <gtest/gtest.h>

#include "support/Pixels.h"
#include "ui/InstrumentIcons.h"
#include "ui/Palette.h"

using qx::test::pixelNear;

namespace
{
// The corner radius of 0 matters: with rounded corners the pixels at (0, 0) and (59, 59), where
// the tests read the ends of the gradient, would be clear.
juce::Image drawTile (const juce::String& appId, float glyphSize = 12.0f)
{
    auto image = qx::test::makeCanvas (60, 60);
    juce::Graphics g (image);
    drawInstrumentTile (g, { 0.0f, 0.0f, 60.0f, 60.0f }, appId, 0.0f, glyphSize);
    return image;
}

// At the default 240 px a unit is 10 px, so a point at x 3, y 5.5 is read at pixel (30, 55). The
// Graphics is gone by the time the caller has the image, so drawing has ended before pixels are
// read.
juce::Image drawIcon (const juce::String& body, juce::Colour colour, float strokeWidth, int width = 240, int height = 240, bool scaled = false)
{
    auto image = qx::test::makeCanvas (width, height);
    juce::Graphics g (image);
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) width, (float) height);

    if (scaled)
        drawSvgIconScaled (g, bounds, body, colour, strokeWidth);
    else
        drawSvgIcon (g, bounds, body, colour, strokeWidth);

    return image;
}

// Counts by alpha alone, so it works for an icon of whatever colour, and skips the faintest
// antialiased pixels.
int inkOf (const juce::Image& image)
{
    return qx::test::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 64; });
}

// Fills the whole 24-unit grid with no stroke, so its edges show exactly where the icon's square
// lands.
const char* const solidSquare = R"(<rect x="0" y="0" width="24" height="24" fill="currentColor" stroke="none"/>)";
} // namespace

TEST (InstrumentIcons, EveryInstrumentHasItsTileColoursAndGlyph)
{
    // The last row is an id outside the catalogue. It takes the same colours as the first row, and
    // its glyph is the first character of the id.
    const struct
    {
        const char* appId;
        juce::uint32 first, second;
        const char* glyph;
    } cases[] = {
        { "pianomorv", 0xff7b6cff, 0xff5a49e0, "P" },
        { "guitarmorv", 0xffff9a4a, 0xfff36f2e, "G" },
        { "bassmorv", 0xff4a7bff, 0xff2b52e0, "B" },
        { "drummorv", 0xff4aa8ff, 0xff2b7ce0, "D" },
        { "violinmorv", 0xffc86bff, 0xff9b3ee0, "Vn" },
        { "saxmorv", 0xffffb04a, 0xfff0902e, "Sx" },
        { "singmorv", 0xffff6bd0, 0xffe0459f, "Vo" },
        { "flutemorv", 0xff3fd0c9, 0xff22a89f, "Fl" },
        { "trumpetmorv", 0xffffd24a, 0xfff0b02e, "Tp" },
        { "organmorv", 0xff6be0a0, 0xff33b877, "O" },
        { "xyzmorv", 0xff7b6cff, 0xff5a49e0, "x" },
    };

    for (const auto& c : cases)
    {
        const auto tile = drawTile (c.appId);
        // The tolerance of 6 allows for the pixel's centre lying a little inside the end of the
        // gradient.
        EXPECT_TRUE (pixelNear (tile, 0, 0, juce::Colour (c.first), 6)) << c.appId;
        EXPECT_TRUE (pixelNear (tile, 59, 59, juce::Colour (c.second), 6)) << c.appId;
        EXPECT_EQ (instrumentTileGlyph (c.appId), c.glyph) << c.appId;

        // The white glyph is drawn in the middle.
        const auto white = qx::test::countPixels (tile, [] (juce::Colour p) { return p.getRed() > 240 && p.getGreen() > 240 && p.getBlue() > 240; });
        // None of the tile colours above has all three channels over 240, so the pixels counted
        // can come only from the glyph.
        EXPECT_GT (white, 5) << c.appId;
    }
}

TEST (InstrumentIcons, BandTileHasThreeGradientStopsAndTheInfinityGlyph)
{
    // The middle stop is read at (50, 9) because that pixel's centre, (50.5, 9.5), sums to 60 out
    // of the 120 at the far corner, which is halfway along the diagonal.
    const auto tile = drawTile ("bandmorv");
    EXPECT_TRUE (pixelNear (tile, 0, 0, juce::Colour (0xff4aa8ff), 6));
    // Halfway along the diagonal, away from the glyph.
    EXPECT_TRUE (pixelNear (tile, 50, 9, juce::Colour (0xff7b6cff), 6));
    EXPECT_TRUE (pixelNear (tile, 59, 59, juce::Colour (0xffc86bff), 6));
    // The bytes are UTF-8 for the infinity sign. They need fromUTF8, since a juce::String built
    // from a plain char pointer expects ASCII.
    EXPECT_EQ (instrumentTileGlyph ("bandmorv"), juce::String::fromUTF8 ("\xe2\x88\x9e"));
}

TEST (InstrumentIcons, TileGlyphIsShortenedWhenItDoesNotFit)
{
    // A glyph far too big for its tile is cut short rather than spilling out of it.
    auto image = qx::test::makeCanvas (100, 40);
    {
        juce::Graphics g (image);
        drawInstrumentTile (g, { 30.0f, 10.0f, 20.0f, 20.0f }, "violinmorv", 4.0f, 30.0f);
    }

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // The tile covers columns 30 to 49, so ink in another column is text that ran out
            // sideways.
            if (x < 30 || x >= 50)
            {
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "(" << x << ", " << y << ")";
            }
        }
}

TEST (InstrumentIcons, IconColourAlphaBecomesItsOpacity)
{
    // 0x80 is 128 of 255, so the second square should come out about half transparent with its red
    // unchanged.
    const auto opaque = drawIcon (solidSquare, juce::Colour (0xffff0000), 1.5f);
    const auto half = drawIcon (solidSquare, juce::Colour (0x80ff0000), 1.5f);

    EXPECT_TRUE (pixelNear (opaque, 120, 120, juce::Colour (0xffff0000), 0));
    EXPECT_TRUE (pixelNear (half, 120, 120, juce::Colour (0x80ff0000), 1));
}

TEST (InstrumentIcons, IconKeepsItsStrokeWidth)
{
    // At ten pixels a unit, a 1.5-unit stroke is 15 px thick.
    const auto image = drawIcon (R"(<path d="M0 12h24"/>)", juce::Colours::white, 1.5f);

    int rows = 0;
    for (int y = 0; y < 240; ++y)
        if (image.getPixelAt (120, y).getAlpha() > 128)
            ++rows;

    // The line is centred on y 120 and spans 112.5 to 127.5: 14 rows are fully covered and the two
    // at the ends only half, right at the threshold. Hence the tolerance of 1.
    EXPECT_NEAR (rows, 15, 1);
}

TEST (InstrumentIcons, IconIsSquareAndCentredInItsBounds)
{
    // Both drawing functions must place the icon alike. In 40 by 20 bounds the square has a side
    // of 20 and starts at (40 - 20) / 2 = 10, so it fills columns 10 to 29 and all 20 rows.
    for (const auto scaled : { false, true })
    {
        const auto image = drawIcon (solidSquare, juce::Colours::white, 1.5f, 40, 20, scaled);
        const auto label = scaled ? "fitted" : "fixed";

        EXPECT_EQ (image.getPixelAt (9, 10).getAlpha(), 0) << label;
        EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 255) << label;
        EXPECT_EQ (image.getPixelAt (29, 10).getAlpha(), 255) << label;
        EXPECT_EQ (image.getPixelAt (30, 10).getAlpha(), 0) << label;
        EXPECT_EQ (image.getPixelAt (20, 0).getAlpha(), 255) << label;
        EXPECT_EQ (image.getPixelAt (20, 19).getAlpha(), 255) << label;
    }
}

TEST (InstrumentIcons, BodyThatDoesNotParseDrawsNothing)
{
    for (const auto* body : { "<rect x=\"0\"", "<notsvg/>", "" })
        EXPECT_EQ (inkOf (drawIcon (body, juce::Colours::white, 1.5f)), 0) << body;
}

TEST (InstrumentIcons, ExtractionIconHasItsMiddleBarSolidAndTheOuterOnesFaded)
{
    const auto image = drawIcon (modeIconSvg (qx::extraction, "pianomorv"), juce::Colours::white, 1.6f);

    // Left edges of the bars' outlines, at x 3: middle bar at y 12, top bar at y 5.5.
    EXPECT_EQ (image.getPixelAt (30, 120).getAlpha(), 255);
    // The drawing colour is opaque white, so the fading comes from the icon body itself: 82 of 255
    // is an opacity of about 0.32.
    EXPECT_NEAR (image.getPixelAt (30, 55).getAlpha(), 82, 3);
    // The arrow's shaft from x 15.5 to 21 at y 12.
    EXPECT_EQ (image.getPixelAt (180, 120).getAlpha(), 255);
}

TEST (InstrumentIcons, PianoIconHasSolidBlackKeys)
{
    const auto image = drawIcon (modeIconSvg (qx::solo, "pianomorv"), juce::Colours::white, 1.6f);

    // Inside the first black key (x 4.5 to 7.1, y 5 to 13.6), and a white key below it.
    EXPECT_EQ (image.getPixelAt (58, 90).getAlpha(), 255);
    // Pixel (80, 165) is x 8, y 16.5 in grid units. It must stay clear because white keys are
    // outlined, not filled.
    EXPECT_EQ (image.getPixelAt (80, 165).getAlpha(), 0);
}

TEST (InstrumentIcons, EachModeAndInstrumentHasItsOwnIcon)
{
    juce::StringArray bodies;

    for (const auto& instrument : qx::instrumentCatalogue)
    {
        const auto body = modeIconSvg (qx::solo, instrument.appName);
        EXPECT_GT (inkOf (drawIcon (body, juce::Colours::white, 1.6f, 48, 48)), 60) << instrument.appName;

        // Identical bodies are added once, so two instruments sharing an icon would bring the
        // total below the 13 expected. The band's body is added after the loop with the mode
        // icons.
        if (juce::String (instrument.appName) != "bandmorv")
            bodies.addIfNotAlreadyThere (body);
    }

    bodies.addIfNotAlreadyThere (modeIconSvg (qx::extraction, "guitarmorv"));
    bodies.addIfNotAlreadyThere (modeIconSvg (qx::arrangement, "guitarmorv"));
    bodies.addIfNotAlreadyThere (modeIconSvg (qx::solo, "bandmorv"));

    EXPECT_EQ (bodies.size(), 13) << "ten instrument icons, the band icon and the two mode icons all differ";

    // The band and any id outside the catalogue share the three-bar icon; the mode icons do not
    // depend on the instrument.
    EXPECT_EQ (modeIconSvg (qx::solo, "xyzmorv"), modeIconSvg (qx::solo, "bandmorv"));
    // Ids are matched with regard to case, so a capitalised one counts as unknown.
    EXPECT_EQ (modeIconSvg (qx::solo, "PIANOMORV"), modeIconSvg (qx::solo, "bandmorv"));
    EXPECT_EQ (modeIconSvg (qx::extraction, "pianomorv"), modeIconSvg (qx::extraction, "bandmorv"));
}

TEST (InstrumentIcons, InstrumentIconsStayInsideTheirGrid)
{
    // Rotated instruments must not be cut off by the 24-unit document.
    for (const auto& instrument : qx::instrumentCatalogue)
    {
        // The icon is drawn at one pixel a unit in the middle of a canvas three times its size,
        // leaving 24 clear pixels on each side to catch strays. Its box covers pixels 24 to 47,
        // and the check below allows one more each way for antialiasing.
        auto image = qx::test::makeCanvas (72, 72);
        {
            juce::Graphics g (image);
            drawSvgIcon (g, { 24.0f, 24.0f, 24.0f, 24.0f }, modeIconSvg (qx::solo, instrument.appName), juce::Colours::white, 1.6f);
        }

        for (int y = 0; y < 72; ++y)
            for (int x = 0; x < 72; ++x)
            {
                if (x < 23 || x > 48 || y < 23 || y > 48)
                {
                    ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << instrument.appName << " at (" << x << ", " << y << ")";
                }
            }
    }
}
