/*
 * Loads fonts and a logo from the binary's embedded data and checks that the framework can decode
 * them. Each test passes the raw bytes to JUCE's own loader and judges the result: names for the
 * typefaces, proportions and pixel colours for the logo.
 */
#include <gtest/gtest.h>

#include "support/Pixels.h"

#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

TEST (EmbeddedResources, CarryTheSixBrandFontsUnderTheirNames)
{
    const struct
    {
        const char* resource;
        const char* family;
        const char* style;
    } cases[] = {
        { "SpaceGroteskRegular_ttf", "Space Grotesk", "Regular" },
        { "SpaceGroteskMedium_ttf", "Space Grotesk", "Medium" },
        { "SpaceGroteskBold_ttf", "Space Grotesk", "Bold" },
        { "IBMPlexMonoRegular_ttf", "IBM Plex Mono", "Regular" },
        { "IBMPlexMonoMedium_ttf", "IBM Plex Mono", "Medium" },
        { "IBMPlexMonoSemiBold_ttf", "IBM Plex Mono", "SemiBold" },
    };

    for (const auto& c : cases)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (c.resource, size);
        // These are assertions because a null pointer or a zero size must not reach the typeface
        // loader below. They end the test at the first bad font.
        ASSERT_NE (data, nullptr) << c.resource;
        ASSERT_GT (size, 50000) << c.resource;

        const auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        EXPECT_EQ (face->getName(), c.family) << c.resource;
        EXPECT_EQ (face->getStyle(), c.style) << c.resource;
    }
}

TEST (EmbeddedResources, CarryAWhiteHorizontalLogo)
{
    const auto logo = juce::Drawable::createFromImageData (BinaryData::ORV_LogoBlanc_Horizontal_RVB_svg,
                                                           (size_t) BinaryData::ORV_LogoBlanc_Horizontal_RVB_svgSize);
    ASSERT_NE (logo, nullptr);

    const auto bounds = logo->getDrawableBounds();
    EXPECT_GT (bounds.getWidth(), 3.0f * bounds.getHeight());

    auto image = qx::test::makeCanvas (300, 64);
    {
        juce::Graphics g (image);
        logo->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }

    // The alpha threshold leaves out faint antialiased edges. Equal counts then mean that no solid
    // pixel has another colour, and the floor of 1000 stops a blank image from passing as 0 equal
    // to 0.
    const auto ink = qx::test::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 128; });
    const auto white = qx::test::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 128 && c.getRed() > 250 && c.getGreen() > 250 && c.getBlue() > 250; });
    EXPECT_GT (ink, 1000);
    EXPECT_EQ (white, ink);
}
