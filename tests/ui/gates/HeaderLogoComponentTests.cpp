/*
 * Checks that the embedded logo is drawn bright, that the component works as a button with or
 * without a usable image, and that the maker's page is opened through the system browser.
 */
#include <gtest/gtest.h>

#include "core/SystemBrowser.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/gates/HeaderLogoComponent.h"

using namespace qx::test;

TEST (HeaderLogoComponent, DrawsTheEmbeddedLogoInWhite)
{
    HeaderLogoComponent logo;
    ASSERT_NE (logo.getLogo(), nullptr);
    EXPECT_EQ (logo.getTitle(), "Orvanel");

    UiWindow window (logo, 120, 24);
    // Counts bright pixels instead of comparing shapes, so small changes in the drawing or its
    // edges do not matter.
    const auto white = countPixels (window.snapshot(), [] (juce::Colour c) { return c.getBrightness() > 0.9f; });
    EXPECT_GT (white, 20);
}

TEST (HeaderLogoComponent, AMissingLogoLeavesItEmptyButClickable)
{
    const char notAnImage[] = "this is not an image";

    for (const auto& [name, data, size] : { std::tuple<const char*, const void*, size_t> { "no data", nullptr, 0 },
                                            { "unreadable data", notAnImage, sizeof (notAnImage) } })
    {
        SCOPED_TRACE (name);
        HeaderLogoComponent logo (data, size);
        EXPECT_EQ (logo.getLogo(), nullptr);

        UiWindow window (logo, 48, 24);
        int clicks = 0;
        logo.onClick = [&] { ++clicks; };

        window.click ({ 24, 12 }, juce::ModifierKeys::rightButtonModifier);
        // The window is 24 px high, so the release at y 40 falls outside it and must not count as
        // a click.
        window.drag ({ 24, 12 }, { 47, 40 });
        EXPECT_EQ (clicks, 0);

        window.click ({ 24, 12 });
        EXPECT_EQ (clicks, 1);
    }
}

TEST (HeaderLogoComponent, TheMakersPageOpensOnlyThroughTheSystemBrowser)
{
    // The recorder has to exist before the page is opened. Comparing the whole list also proves
    // that just one address was opened.
    const BrowserRecorder browser;
    EXPECT_TRUE (qx::openMakerPage());

    EXPECT_EQ (browser.addresses(), juce::StringArray (qx::makerPageUrl()));
    EXPECT_TRUE (qx::isBrowsableAddress (qx::makerPageUrl()));
}
