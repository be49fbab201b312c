/*
 * Checks the terms gate's layout, its tick box, its two buttons and its link, by mouse and by
 * keyboard. The tests share a fixture that shows the gate in a window and counts its callbacks,
 * and they read the tick mostly through whether Agree is enabled. The last tests also cover the
 * terms page's address and the order in which Tab reaches the controls.
 */
#include <gtest/gtest.h>

#include "core/SystemBrowser.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/Palette.h"
#include "ui/gates/TermsGateComponent.h"

using namespace qx::test;

namespace
{
// A gate already shown in its own window, with a counter for each callback. The callbacks hold a
// pointer to this object, so it must stay where it was made. The accessors look the controls up on
// each call and expect them to exist.
struct ShownGate
{
    explicit ShownGate (int w = 560, int h = 540) : window (gate, w, h)
    {
        gate.onAgree = [this] { ++agreed; };
        gate.onDisagree = [this] { ++disagreed; };
        gate.onOpenTerms = [this] { ++termsOpened; };
        gate.show();
        window.pump();
    }

    juce::Component& box() { return *findChild<TermsGateComponent::CheckBox> (gate); }
    juce::Component& link() { return *findChild<TermsGateComponent::TermsLink> (gate); }
    juce::Button& agree() { return *findButton (gate, "Agree"); }
    juce::Button& disagree() { return *findButton (gate, "Disagree"); }

    // Must stay declared before the window, which is constructed with a reference to the gate and
    // is destroyed first.
    TermsGateComponent gate;
    UiWindow window;
    int agreed = 0, disagreed = 0, termsOpened = 0;
};
} // namespace

TEST (TermsGateComponent, PlacesTheCardAndItsControlsInA560By540Window)
{
    ShownGate shown;

    // The card is centred: (560 - 468) / 2 = 46 and (540 - 248) / 2 = 146. Its contents sit 24 px
    // inside, from x 70 to 490, so Agree ends at 394 + 96 = 490 and Disagree ends 8 px before it,
    // at 386.
    EXPECT_EQ (TermsGateComponent::cardGeometry (560, 540).card, juce::Rectangle<int> (46, 146, 468, 248));
    EXPECT_EQ (shown.box().getBounds(), juce::Rectangle<int> (70, 210, 22, 22));
    EXPECT_EQ (shown.link().getBounds(), juce::Rectangle<int> (70, 294, 420, 18));
    EXPECT_EQ (shown.agree().getBounds(), juce::Rectangle<int> (394, 330, 96, 40));
    EXPECT_EQ (shown.disagree().getBounds(), juce::Rectangle<int> (276, 330, 110, 40));

    const auto image = shown.window.snapshot();
    EXPECT_TRUE (pixelNear (image, 60, 300, Palette::surface));      // the card's left margin
    EXPECT_FALSE (pixelNear (image, 30, 300, Palette::surface, 8)); // the scrim beside it
}

TEST (TermsGateComponent, KeepsItsMarginsAndControlsInALowOrNarrowWindow)
{
    {
        ShownGate low (560, 100);
        // The height shrinks to 100 - 24 = 76 to keep 12 px above and below. Inside the 24 px
        // padding just 28 px remain, from y 36 to 64, so the buttons give up 12 of their 40 px and
        // the link gets no height.
        EXPECT_EQ (TermsGateComponent::cardGeometry (560, 100).card, juce::Rectangle<int> (46, 12, 468, 76));
        EXPECT_EQ (low.agree().getBounds(), juce::Rectangle<int> (394, 36, 96, 28));
        EXPECT_EQ (low.disagree().getBounds(), juce::Rectangle<int> (276, 36, 110, 28));
        EXPECT_EQ (low.link().getHeight(), 0);

        // Still usable: the box then Agree.
        low.window.click (low.box());
        low.window.click (low.agree());
        EXPECT_EQ (low.agreed, 1);
    }
    {
        ShownGate narrow (400, 540);
        const auto geometry = TermsGateComponent::cardGeometry (400, 540);
        // The width shrinks in the same way, to 400 - 24 = 376. The padding then leaves 376 - 48 =
        // 328 px from x 36, which puts Agree's right edge at 364.
        EXPECT_EQ (geometry.card, juce::Rectangle<int> (12, 146, 376, 248));
        EXPECT_EQ (geometry.inner, juce::Rectangle<int> (36, 170, 328, 200));
        EXPECT_EQ (narrow.agree().getRight(), 364);
        EXPECT_EQ (narrow.box().getX(), 36);
    }
}

TEST (TermsGateComponent, TheBoxTogglesOnlyOnALeftReleaseInsideIt)
{
    struct Gesture
    {
        const char* name;
        std::function<void (ShownGate&)> perform;
        bool toggles;
    };

    // The box covers x 70 to 92 and y 210 to 232. The point (300, 250) is therefore on the card
    // but outside the box, and (200, 225) is level with the box, to the right of it.
    const std::vector<Gesture> gestures {
        { "left click", [] (ShownGate& s) { s.window.click (s.box()); }, true },
        { "right click", [] (ShownGate& s) { s.window.click (s.window.centreOf (s.box()), juce::ModifierKeys::rightButtonModifier); }, false },
        { "middle click", [] (ShownGate& s) { s.window.click (s.window.centreOf (s.box()), juce::ModifierKeys::middleButtonModifier); }, false },
        { "press inside, release outside", [] (ShownGate& s) { s.window.drag (s.window.centreOf (s.box()), { 300, 250 }); }, false },
        { "press outside, release inside", [] (ShownGate& s) { s.window.drag ({ 300, 250 }, s.window.centreOf (s.box())); }, false },
        { "click on the rights text", [] (ShownGate& s) { s.window.click ({ 200, 225 }); }, false },
    };

    for (const auto& gesture : gestures)
    {
        SCOPED_TRACE (gesture.name);
        // A new gate for each gesture starts unticked, so Agree is enabled afterwards just when
        // that gesture toggled the box.
        ShownGate shown;
        gesture.perform (shown);
        EXPECT_EQ (shown.agree().isEnabled(), gesture.toggles);
    }
}

TEST (TermsGateComponent, AgreeWorksOnlyWhileTheBoxIsTicked)
{
    ShownGate shown;
    // Samples 4 px from the box's left edge at half its height, to the side of its centre, and
    // takes a new snapshot on each call so that it sees the current state.
    const auto boxIsViolet = [&]
    { return pixelNear (shown.window.snapshot(), shown.box().getX() + 4, shown.box().getY() + 11, Palette::violet); };

    EXPECT_FALSE (shown.agree().isEnabled());
    shown.window.click (shown.agree());
    EXPECT_EQ (shown.agreed, 0);

    shown.window.click (shown.box());
    EXPECT_TRUE (shown.agree().isEnabled());
    EXPECT_TRUE (boxIsViolet());
    shown.window.click (shown.agree());
    EXPECT_EQ (shown.agreed, 1);

    // A second click takes the tick away again, and Agree must stop working with it; the count
    // stays at 1.
    shown.window.click (shown.box());
    EXPECT_FALSE (shown.agree().isEnabled());
    EXPECT_FALSE (boxIsViolet());
    shown.window.click (shown.agree());
    EXPECT_EQ (shown.agreed, 1);

    // Disagree is pressed while the box is unticked, since it does not depend on the tick.
    shown.window.click (shown.disagree());
    EXPECT_EQ (shown.disagreed, 1);
    EXPECT_EQ (shown.agreed, 1);
}

TEST (TermsGateComponent, EveryShowingStartsUnticked)
{
    ShownGate shown;
    shown.window.click (shown.box());
    ASSERT_TRUE (shown.agree().isEnabled());

    // Hides the gate while it is ticked, so that a tick kept from the earlier showing would leave
    // Agree enabled below.
    shown.gate.setVisible (false);
    shown.gate.show();
    shown.window.pump();

    EXPECT_TRUE (shown.gate.isVisible());
    EXPECT_FALSE (shown.agree().isEnabled());
    shown.window.click (shown.agree());
    EXPECT_EQ (shown.agreed, 0);
}

TEST (TermsGateComponent, TheLinkOpensTheTermsOnALeftReleaseOverIt)
{
    ShownGate shown;

    shown.window.click (shown.window.centreOf (shown.link()), juce::ModifierKeys::rightButtonModifier);
    // Presses on the link at (280, 303) and releases at (300, 200), well above it, so the press
    // alone must not open anything.
    shown.window.drag (shown.window.centreOf (shown.link()), { 300, 200 });
    EXPECT_EQ (shown.termsOpened, 0);

    // Aims 10 px from the link's left end at half its height of 18.
    shown.window.click (shown.window.pointIn (shown.link(), { 10, 9 }));
    EXPECT_EQ (shown.termsOpened, 1);

    // Without a callback a click does nothing at all.
    shown.gate.onOpenTerms = nullptr;
    // Calling an empty std::function throws, so the gate has to check for one before it reports
    // the click.
    shown.window.click (shown.link());
    EXPECT_EQ (shown.termsOpened, 1);
}

TEST (TermsGateComponent, TheTermsPageOpensOnlyThroughTheSystemBrowser)
{
    const BrowserRecorder browser;
    EXPECT_TRUE (qx::openTermsPage());

    // Stops the test here when nothing was recorded, before the first entry is read.
    ASSERT_EQ (browser.addresses().size(), 1);
    EXPECT_TRUE (browser.addresses()[0].startsWith ("https://"));
    EXPECT_TRUE (browser.addresses()[0].endsWith ("/en/legal/terms-and-conditions/"));
}

TEST (TermsGateComponent, TheKeyboardReachesTicksAndUnticksTheBoxAndOpensTheTerms)
{
    ShownGate shown;
    // The accessor returns a plain component. The cast is valid because the lookup found it as a
    // CheckBox, and it is needed to read the tick directly.
    auto& box = static_cast<TermsGateComponent::CheckBox&> (shown.box());

    // Tab goes first to the box, at the top of the card.
    EXPECT_TRUE (shown.window.key (juce::KeyPress::tabKey));
    ASSERT_TRUE (box.hasKeyboardFocus (false));

    EXPECT_TRUE (shown.window.key (juce::KeyPress::spaceKey));
    EXPECT_TRUE (box.ticked);
    EXPECT_TRUE (shown.agree().isEnabled());

    // Return toggles just as Space does, so this second key takes the tick away.
    EXPECT_TRUE (shown.window.key (juce::KeyPress::returnKey));
    EXPECT_FALSE (box.ticked);
    EXPECT_FALSE (shown.agree().isEnabled());

    // With the box unticked, the next stop after it is the link.
    EXPECT_TRUE (shown.window.key (juce::KeyPress::tabKey));
    ASSERT_TRUE (shown.link().hasKeyboardFocus (false));
    EXPECT_TRUE (shown.window.key (juce::KeyPress::spaceKey));
    EXPECT_EQ (shown.termsOpened, 1);
    // None of the keys pressed on the box or the link may count as agreeing.
    EXPECT_EQ (shown.agreed, 0);
}
