/*
 * Tests the account menu in a small copy of its surroundings: an avatar to hang from, a button it
 * covers, and an overlay layer above both. Opening the scene shows the menu and lays it out again;
 * the tests then click at positions relative to the panel, or read pixels from a snapshot. They
 * cover where the panel goes, what closes it, the order of hiding and callback, and the texts that
 * depend on settings or on data arriving later.
 */
#include <gtest/gtest.h>

#include "core/AppSettings.h"
#include "editor/account/AccountMenuComponent.h"
#include "support/FakeHub.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/BrandFonts.h"
#include "ui/Palette.h"

using namespace qx::test;

namespace
{
/** The editor's arrangement: an avatar in the header, a control in the content, and an overlay
    layer above both that holds the menu. */
struct MenuScene
{
    // The overlay layer is added last and therefore lies above the avatar and the button.
    MenuScene (int w = 560, int h = 540, juce::Rectangle<int> avatarBounds = { 482, 5, 56, 34 })
        : window (w, h)
    {
        window.root().addAndMakeVisible (avatar);
        window.root().addAndMakeVisible (underneath);
        window.root().addAndMakeVisible (overlayLayer);
        avatar.setBounds (avatarBounds);
        underneath.setBounds (22, 300, 200, 40);
        underneath.onClick = [this] { ++underneathClicks; };
        // The layer ignores clicks itself but lets its children have them. Otherwise it would
        // swallow clicks meant for the button below even while the menu is hidden.
        overlayLayer.setInterceptsMouseClicks (false, true);
        overlayLayer.setBounds (window.root().getLocalBounds());

        // Added without being made visible, so the menu starts closed.
        overlayLayer.addChildComponent (menu);
        menu.setBounds (overlayLayer.getLocalBounds());
        menu.setAnchor (&avatar);
    }

    void open()
    {
        menu.setVisible (true);
        menu.toFront (false);
        // The menu's size has not changed since construction, so JUCE would not call this by
        // itself. The direct call places the panel from the anchor as it is now, which matters
        // when a test has replaced it.
        menu.resized();
        window.pump();
    }

    // The menu fills the window from its top left corner, so these bounds serve as window
    // coordinates as well.
    juce::Rectangle<int> panel() { return findChild<AccountMenuComponent::Panel> (menu)->getBounds(); }
    juce::Point<int> inPanel (int x, int y) { return panel().getPosition() + juce::Point<int> (x, y); }

    // Declared first and so destroyed last, after the components placed in it.
    UiWindow window;
    juce::TextButton avatar { "Account" }, underneath { "Transcribe" };
    juce::Component overlayLayer;
    AccountMenuComponent menu;
    int underneathClicks = 0;
};
} // namespace

TEST (AccountMenuComponent, HangsThePanelUnderTheAvatarWithinTheWindow)
{
    struct Case
    {
        const char* name;
        int w, h;
        juce::Rectangle<int> avatar;
        juce::Point<int> panel;
    };
    // The panel is 230 by 238, its top 8 px under the avatar and its right edge on the avatar's:
    // 482 + 56 - 230 = 308 and 5 + 34 + 8 = 47. It keeps 8 px from the window's edges: an avatar
    // ending at 576 would give 346, which is held to 560 - 8 - 230 = 322. In the 200 px window the
    // panel cannot fit at all, and the top margin wins.
    const Case cases[] {
        { "right edges aligned", 560, 540, { 482, 5, 56, 34 }, { 308, 47 } },
        { "avatar near the right edge", 560, 540, { 520, 5, 56, 34 }, { 322, 47 } },
        { "avatar at the left", 560, 540, { 0, 5, 56, 34 }, { 8, 47 } },
        { "low window", 560, 200, { 482, 5, 56, 34 }, { 308, 8 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MenuScene scene (c.w, c.h, c.avatar);
        scene.open();
        EXPECT_EQ (scene.panel(), juce::Rectangle<int> (c.panel.x, c.panel.y, 230, 238));
        EXPECT_LE (scene.panel().getRight(), c.w - 8);
    }
}

TEST (AccountMenuComponent, WithoutAnAnchorSitsAtTheTopRight)
{
    MenuScene scene;
    scene.menu.setAnchor (nullptr);
    scene.open();
    EXPECT_EQ (scene.panel(), juce::Rectangle<int> (320, 16, 230, 238));
}

TEST (AccountMenuComponent, StacksItsItemsUnderTheHeader)
{
    MenuScene scene;
    scene.open();

    // Bounds are relative to the panel. The first three items follow each other every 34 px and
    // end at 167; the last starts at 198, leaving room for a separator, and ends 6 px above the
    // panel's bottom.
    const auto boundsOf = [&] (const juce::String& text) { return findButton (scene.menu, text)->getBounds(); };
    EXPECT_EQ (boundsOf ("My transcriptions"), juce::Rectangle<int> (6, 65, 218, 34));
    EXPECT_EQ (boundsOf ("Quick tour"), juce::Rectangle<int> (6, 99, 218, 34));
    EXPECT_EQ (boundsOf (juce::String (juce::CharPointer_UTF8 ("Export logs\xe2\x80\xa6"))), juce::Rectangle<int> (6, 133, 218, 34));
    EXPECT_EQ (boundsOf ("Log out"), juce::Rectangle<int> (6, 198, 218, 34));
}

TEST (AccountMenuComponent, APressOffThePanelClosesItAndReachesNothingUnderneath)
{
    MenuScene scene;
    scene.open();

    scene.window.click (scene.inPanel (100, 20));   // the header
    scene.window.click (scene.inPanel (100, 62));   // a separator
    EXPECT_TRUE (scene.menu.isVisible());

    // The menu covers the whole window, so this press lands on it and closes it. The second click
    // below finds the menu hidden and passes through the layer to the button.
    scene.window.click (scene.underneath);
    EXPECT_FALSE (scene.menu.isVisible());
    EXPECT_EQ (scene.underneathClicks, 0);

    scene.window.click (scene.underneath);
    EXPECT_EQ (scene.underneathClicks, 1);
}

TEST (AccountMenuComponent, EachItemHidesTheMenuBeforeItsCallback)
{
    struct Item
    {
        const char* text;
        // A pointer to member lets one loop set a different callback for each row.
        std::function<void()> AccountMenuComponent::*callback;
    };
    const Item items[] {
        { "My transcriptions", &AccountMenuComponent::onMyTranscriptions },
        { "Quick tour", &AccountMenuComponent::onQuickTour },
        { "Export logs\xe2\x80\xa6", &AccountMenuComponent::onExportLogs },
        { "Log out", &AccountMenuComponent::onLogOut },
    };

    for (const auto& item : items)
    {
        SCOPED_TRACE (item.text);
        MenuScene scene;
        int calls = 0;
        bool hiddenFirst = false;
        // The member access in item.callback binds first, so this assigns to the callback that the
        // row names.
        scene.menu.*item.callback = [&]
        {
            ++calls;
            // Visibility has to be read inside the callback; after the click the menu is hidden in
            // either order.
            hiddenFirst = ! scene.menu.isVisible();
        };
        scene.open();

        scene.window.click (*findButton (scene.menu, juce::String (juce::CharPointer_UTF8 (item.text))));
        EXPECT_EQ (calls, 1);
        EXPECT_TRUE (hiddenFirst);
    }
}

TEST (AccountMenuComponent, EscapeClosesItAndOtherKeysGoOn)
{
    MenuScene scene;
    scene.open();

    // An unused key is reported as not handled, so it can go on to others; Escape is consumed.
    EXPECT_FALSE (scene.window.key ('a'));
    EXPECT_TRUE (scene.menu.isVisible());
    EXPECT_TRUE (scene.window.key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (scene.menu.isVisible());
}

TEST (AccountMenuComponent, TheVersionLineNamesTheServiceOutsideProduction)
{
    FakeHub hub;
    struct Case
    {
        juce::String hubUrl, text;
    };
    // The address decides the suffix: both local addresses give the local build, the staging one
    // gives preprod, and an empty one leaves the version alone.
    const Case cases[] {
        { hub.baseUrl(), juce::String (juce::CharPointer_UTF8 ("Version 0.26.2 \xc2\xb7 Local build")) },
        { "http://localhost:3000/api", juce::String (juce::CharPointer_UTF8 ("Version 0.26.2 \xc2\xb7 Local build")) },
        { "https://staging.orvanel.example", juce::String (juce::CharPointer_UTF8 ("Version 0.26.2 \xc2\xb7 Preprod build")) },
        { "", "Version 0.26.2" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hubUrl);
        qx::configFile().getParentDirectory().createDirectory();
        // The address goes through the configuration file so that loadAppSettings supplies it. The
        // test creates the folder first, since it may not exist yet.
        qx::configFile().replaceWithText ("{\"hubUrl\": \"" + c.hubUrl + "\"}");

        MenuScene scene;
        scene.menu.setVersionText (AccountMenuComponent::versionText (qx::loadAppSettings()));
        scene.open();

        auto* version = findButton (scene.menu, c.text);
        ASSERT_NE (version, nullptr);
        // The version line is a disabled button, and clicking it counts as a click on the panel,
        // so the menu stays open.
        EXPECT_FALSE (version->isEnabled());

        scene.window.click (*version);
        EXPECT_TRUE (scene.menu.isVisible());
    }
    qx::configFile().deleteFile();
}

TEST (AccountMenuComponent, ShowsTheCountPillOnlyWithACount)
{
    MenuScene scene;
    scene.open();
    auto& item = *findButton (scene.menu, "My transcriptions");

    // The pill begins 10 px after the item's text, as the brand font measures it.
    const auto textEnd = 6 + 12 + 25 + getSansFont (14.0f, regular).getStringWidthFloat ("My transcriptions");
    // Two probes at half the row's height: this one 3 px inside the pill's left end, the next in
    // the gap 4 px after the text. Rounding up here and down there keeps both on the right side of
    // a fractional text width.
    const auto pillLeft = scene.inPanel ((int) std::ceil (textEnd) + 10 + 3, item.getY() + 17);
    const auto beforePill = scene.inPanel ((int) std::floor (textEnd) + 4, item.getY() + 17);
    // Takes a new snapshot on each call, so the same probe can be repeated after each change of
    // count.
    const auto panelColour = [&] (juce::Point<int> p) { return pixelNear (scene.window.snapshot(), p.x, p.y, Palette::panel, 1); };

    EXPECT_TRUE (panelColour (pillLeft));

    scene.menu.setTranscriptionCount (12);
    scene.window.pump();
    EXPECT_FALSE (panelColour (pillLeft));
    EXPECT_TRUE (panelColour (beforePill));

    // A negative count removes the pill again.
    scene.menu.setTranscriptionCount (-1);
    scene.window.pump();
    EXPECT_TRUE (panelColour (pillLeft));
}

TEST (AccountMenuComponent, TheAddressLineIsEmptyUntilTheEmailIsKnown)
{
    MenuScene scene;
    scene.open();
    const auto inkOnAddressLine = [&]
    {
        // The strip of the panel that holds the address, moved to window coordinates. Bright
        // pixels in it are text.
        const auto area = juce::Rectangle<int> (13, 34, 204, 18) + scene.panel().getPosition();
        return countPixels (scene.window.snapshot().getClippedImage (area), [] (juce::Colour c) { return c.getBrightness() > 0.5f; });
    };

    EXPECT_EQ (inkOnAddressLine(), 0);
    scene.menu.setEmail ("mia@example.com");
    EXPECT_GT (inkOnAddressLine(), 10);
}
