/*
 * Puts the full-window update gate and the slim update banner in test windows of fixed size, then
 * checks their layout, their colours and the callbacks a click fires. Expected bounds are written
 * as plain numbers, so a change of layout has to be repeated here. Clicks only raise counters; the
 * step that hands an address to the browser is tested apart from the components, by calling
 * openUpdateDownload with a recorder in place of the browser and a capture of the log.
 */
#include <gtest/gtest.h>

#include "core/SystemBrowser.h"
#include "support/LogCapture.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/Palette.h"
#include "ui/gates/UpdateBannerComponent.h"
#include "ui/gates/UpdateGateComponent.h"

using namespace qx::test;

namespace
{
/** The highest red value inside an area: how light the violet or grey ink drawn there is (both
    lighten most in red). */
int reddestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int reddest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            reddest = juce::jmax (reddest, (int) image.getPixelAt (x, y).getRed());
    return reddest;
}
} // namespace

TEST (UpdateGateComponent, CentresItsCardAndButtonIn560Pixels)
{
    UpdateGateComponent gate;
    UiWindow window (gate, 560, 540);
    int downloads = 0;
    gate.onDownload = [&] { ++downloads; };

    // Centring gives (560 - 400) / 2 = 80 across and (540 - 180) / 2 = 180 down.
    EXPECT_EQ (UpdateGateComponent::cardBounds (560, 540), juce::Rectangle<int> (80, 180, 400, 180));
    auto& button = *findButton (gate, "Download the latest version");
    // The 104 is the card's left edge plus a 24-px inset, and 352 is the card's width less that
    // inset on both sides. The button therefore starts at 104 + 51 = 155.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (104 + (352 - 250) / 2, 306, 250, 34));
    EXPECT_EQ (findLabel (gate, "Update required")->getBounds(), juce::Rectangle<int> (104, 200, 352, 28));
    EXPECT_TRUE (findLabel (gate, "This version of the plugin is no longer supported.") != nullptr);

    const auto image = window.snapshot();
    EXPECT_TRUE (pixelNear (image, 10, 10, Palette::background));
    // x 90 lies between the card's edge at 80 and the text column at 104, so no ink can disturb
    // the colour.
    EXPECT_TRUE (pixelNear (image, 90, 270, Palette::surface));

    window.click (button);
    EXPECT_EQ (downloads, 1);
}

TEST (UpdateGateComponent, PaintsTheWholeCardInAWindowLowerThanIt)
{
    UpdateGateComponent gate;
    UiWindow window (gate, 560, 120);

    // The card keeps its height and is centred even when it does not fit: (120 - 180) / 2 = -30.
    // It then spans rows -30 to 149, which is why both the first and the last row of the window
    // must show its surface.
    EXPECT_EQ (UpdateGateComponent::cardBounds (560, 120), juce::Rectangle<int> (80, -30, 400, 180));
    const auto image = window.snapshot();
    EXPECT_TRUE (pixelNear (image, 100, 0, Palette::surface));
    EXPECT_TRUE (pixelNear (image, 100, 119, Palette::surface));
    EXPECT_TRUE (pixelNear (image, 40, 60, Palette::background));
}

TEST (UpdateGateComponent, OpensOnlyADownloadAddressTheBrowserCheckAccepts)
{
    struct Case
    {
        const char* address;
        bool opens;
    };
    // Blanks around an address are tolerated, while a blank inside it refuses it. Plain http is
    // refused like any other scheme that is not https.
    const Case cases[] {
        { "https://downloads.orvanel.example/latest?platform=linux", true },
        { "  https://downloads.orvanel.example/latest  ", true },
        { "http://downloads.orvanel.example/latest", false },
        { "javascript:alert(1)", false },
        { "file:///etc/passwd", false },
        { "https://x.example/a b", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        // Built anew for each case, so that neither an opened address nor a log line of one case
        // counts for the next.
        const BrowserRecorder browser;
        const LogCapture log;

        EXPECT_EQ (qx::openUpdateDownload (c.address), c.opens);
        EXPECT_EQ (browser.addresses().size(), c.opens ? 1 : 0);
        EXPECT_EQ (log.contains ("app: update download address refused"), ! c.opens);
    }
}

TEST (UpdateGateComponent, ABrowserThatCannotStartIsLoggedAndNotTakenForOpened)
{
    const BrowserRecorder browser (false);
    const LogCapture log;

    EXPECT_FALSE (qx::openUpdateDownload ("https://downloads.orvanel.example/latest"));
    // The address is still recorded when the start fails, which tells this failure from a refusal,
    // where the browser is not asked at all.
    EXPECT_EQ (browser.addresses().size(), 1);
    EXPECT_EQ (log.linesStartingWith ("app: ").size(), 1);
}

TEST (UpdateBannerComponent, GivesTheLinkAllButTheDismissButton)
{
    UpdateBannerComponent banner;
    UiWindow window (banner, 516, 24);
    int downloads = 0, dismissals = 0;
    banner.onDownload = [&] { ++downloads; };
    banner.onDismiss = [&] { ++dismissals; };

    auto& link = *findButton (banner, juce::String (juce::CharPointer_UTF8 ("Update available \xe2\x80\x94 download")));
    auto& dismiss = *findButton (banner, "Dismiss");
    // The link ends where the dismiss button begins, 516 - 28 = 488, leaving no dead strip between
    // them.
    EXPECT_EQ (link.getBounds(), juce::Rectangle<int> (0, 0, 488, 24));
    EXPECT_EQ (dismiss.getBounds(), juce::Rectangle<int> (488, 0, 28, 24));

    window.click (link);
    EXPECT_EQ (downloads, 1);
    window.click (dismiss);
    EXPECT_EQ (dismissals, 1);
    // Still 1: a click on the cross must not reach the link as well.
    EXPECT_EQ (downloads, 1);
}

TEST (UpdateBannerComponent, LightensTheLinkAndTheCrossUnderTheMouse)
{
    UpdateBannerComponent banner;
    UiWindow window (banner, 516, 24);
    const juce::Rectangle<int> textArea (12, 4, 160, 16), crossArea (496, 6, 12, 12);

    // y 100 is below the 24-px banner, so nothing is hovered in the idle picture.
    window.move ({ 300, 100 });
    const auto idle = window.snapshot();
    window.move ({ 100, 12 });
    const auto overLink = window.snapshot();
    window.move ({ 502, 12 });
    const auto overCross = window.snapshot();

    // The idle limit of +2 and the hover limit of +8 leave a gap, so rounding in the drawing
    // cannot pass for a lightened colour.
    EXPECT_LE (reddestIn (idle, textArea), Palette::violet.getRed() + 2);
    EXPECT_GT (reddestIn (overLink, textArea), Palette::violet.getRed() + 8);
    EXPECT_LE (reddestIn (idle, crossArea), Palette::textDim.getRed() + 2);
    EXPECT_GT (reddestIn (overCross, crossArea), Palette::textDim.getRed() + 8);
}
