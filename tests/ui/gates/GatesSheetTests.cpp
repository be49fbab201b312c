/*
 * Draws the account and gate components in their various states and collects the pictures, each
 * with a caption, on one sheet that is written to disk at the end. Two helpers do most of the
 * work: one lets a component fill a window over a drawn backdrop, the other places it at given
 * bounds on a plain background. Both take the picture after an optional mouse gesture and then
 * detach the component, so one object can serve several pictures and carries its state from one to
 * the next. The pictures are not compared with anything; the test expects just that the sheet
 * exists.
 */
#include <gtest/gtest.h>

#include "editor/account/AccountAvatarButton.h"
#include "editor/account/AccountMenuComponent.h"
#include "support/UiHarness.h"
#include "ui/gates/ErrorScreenComponent.h"
#include "ui/gates/HeaderLogoComponent.h"
#include "ui/gates/LaunchSplashComponent.h"
#include "ui/gates/OnboardingOverlayComponent.h"
#include "ui/gates/SelectorsVeilComponent.h"
#include "ui/gates/TermsGateComponent.h"
#include "ui/gates/UpdateBannerComponent.h"
#include "ui/gates/UpdateGateComponent.h"

using namespace qx::test;

namespace
{
/** A stand-in for the window beneath a cover: the editor's background with a few shapes, so that
    a scrim or veil shows what it dims. */
struct Backdrop : juce::Component
{
    explicit Backdrop (bool withShapes = true) : shapes (withShapes) {}

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff0f111b));
        // The plain variant stops after the background, so that small components are drawn on an
        // even colour.
        if (! shapes)
            return;

        g.setColour (juce::Colour (0xff171927));
        // Both shapes follow the window's size: at 560 by 540 the panel spans x 22 to 538 and y 60
        // to 210, and the button shape spans x 410 to 538 and y 480 to 520.
        g.fillRoundedRectangle (22.0f, 60.0f, (float) getWidth() - 44.0f, 150.0f, 14.0f);
        g.setColour (juce::Colour (0xff474c75));
        g.fillRoundedRectangle ((float) getWidth() - 150.0f, (float) getHeight() - 60.0f, 128.0f, 40.0f, 12.0f);
    }

    bool shapes;
};

/** Renders a cover that fills a real window over the busy backdrop, after an optional gesture. */
juce::Image over (juce::Component& cover, int w, int h, const std::function<void (UiWindow&)>& gesture = {})
{
    UiWindow window (w, h);
    Backdrop backdrop;
    // The backdrop is added first, since later children are painted in front of earlier ones.
    window.root().addAndMakeVisible (backdrop);
    backdrop.setBounds (window.root().getLocalBounds());
    window.root().addAndMakeVisible (cover);
    cover.setBounds (window.root().getLocalBounds());
    window.pump();
    // An empty function tests false, so callers without a gesture get the component as it first
    // appears.
    if (gesture)
        gesture (window);
    const auto image = window.snapshot();
    // The caller owns the cover and it outlives this window. Detaching it after the snapshot
    // leaves it without a parent, ready for the next window.
    window.root().removeChildComponent (&cover);
    return image;
}

/** Renders a component at given bounds in a real window on the plain background. */
juce::Image placed (juce::Component& c, int w, int h, juce::Rectangle<int> bounds, const std::function<void (UiWindow&)>& gesture = {})
{
    // Works as the helper above does, but the caller's bounds decide the size, for components that
    // take up just part of a window.
    UiWindow window (w, h);
    Backdrop backdrop (false);
    window.root().addAndMakeVisible (backdrop);
    backdrop.setBounds (window.root().getLocalBounds());
    window.root().addAndMakeVisible (c);
    c.setBounds (bounds);
    window.pump();
    if (gesture)
        gesture (window);
    const auto image = window.snapshot();
    window.root().removeChildComponent (&c);
    return image;
}
} // namespace

TEST (GatesSheet, ShowsEveryState)
{
    ScreenSheet sheet ("gates");

    {
        TermsGateComponent gate;
        gate.show();
        sheet.add ("terms gate, unticked (Agree disabled)", over (gate, 560, 540));
        sheet.add ("terms gate, ticked", over (gate, 560, 540, [&] (UiWindow& w) { w.click (*findChild<TermsGateComponent::CheckBox> (gate)); }));
        // The gate still has its box ticked from the previous picture; showing it again clears the
        // tick.
        gate.show();
        sheet.add ("terms gate, very low window", over (gate, 560, 140));
    }
    {
        UpdateGateComponent gate;
        sheet.add ("update gate", over (gate, 560, 540));
        sheet.add ("update gate, window lower than its card", over (gate, 560, 140));
    }
    {
        UpdateBannerComponent banner;
        // The strip spans x 22 to 538 and y 8 to 32. The hover points below lie at its middle
        // height, y 20: x 122 is 100 px from its left edge, and x 524 is 14 px from its right
        // edge.
        const juce::Rectangle<int> strip (22, 8, 516, 24);
        sheet.add ("update banner", placed (banner, 560, 40, strip));
        sheet.add ("update banner, link hovered", placed (banner, 560, 40, strip, [] (UiWindow& w) { w.move ({ 122, 20 }); }));
        sheet.add ("update banner, dismiss hovered", placed (banner, 560, 40, strip, [] (UiWindow& w) { w.move ({ 524, 20 }); }));
    }
    {
        OnboardingOverlayComponent tour;
        sheet.add ("onboarding", over (tour, 560, 540));
        sheet.add ("onboarding, very low window", over (tour, 560, 220));
    }
    {
        LaunchSplashComponent splash;
        // The bytes are the UTF-8 form of an ellipsis. They go through CharPointer_UTF8 because a
        // juce::String made from a plain char pointer expects ASCII.
        splash.statusText = juce::String (juce::CharPointer_UTF8 ("Starting\xe2\x80\xa6"));
        sheet.add ("launch splash", over (splash, 560, 540));
    }
    {
        HeaderLogoComponent logo;
        const auto drawable = logo.getLogo()->getDrawableBounds();
        // Scales the drawing's own proportions to a height of 24: a drawing of 100 by 20 would get
        // a width of 120. The embedded logo must have loaded, as its pointer is used unchecked.
        const auto logoWidth = juce::roundToInt (drawable.getWidth() * 24.0f / drawable.getHeight());
        sheet.add ("header logo", placed (logo, 240, 44, { 22, 10, logoWidth, 24 }));
        HeaderLogoComponent missing (nullptr, 0);
        sheet.add ("header logo, missing (still clickable)", placed (missing, 240, 44, { 22, 10, 24, 24 }));
    }
    {
        ErrorScreenComponent error;
        error.message = "The service could not read this file. Try another one, or try again later.";
        // Leaves 22 px at the sides and 8 px above and below: 22 + 516 + 22 = 560 and 8 + 225 + 8
        // = 241. The narrow picture keeps the same margins around a width of 300.
        sheet.add ("error screen", placed (error, 560, 241, { 22, 8, 516, 225 }));
        sheet.add ("error screen, narrow", placed (error, 344, 241, { 22, 8, 300, 225 }));
    }
    {
        // Built by hand because the cover helper would stretch the veil over the whole window, and
        // here it has to leave the rest of the backdrop bare.
        UiWindow window (560, 300);
        Backdrop backdrop;
        SelectorsVeilComponent veil;
        window.root().addAndMakeVisible (backdrop);
        window.root().addAndMakeVisible (veil);
        backdrop.setBounds (window.root().getLocalBounds());
        // Reaches 4 px past the backdrop's panel on each side: the panel starts at (22, 60) and
        // measures 516 by 150, so the veil starts at (18, 56) and measures 524 by 158.
        veil.setBounds (18, 56, 524, 158);
        sheet.add ("selectors veil over the options", window.snapshot());
    }
    {
        AccountAvatarButton avatar;
        // Centres the button in the 160 by 44 window, with 51 px free at either side and 5 px
        // above and below, so the hover at (110, 22) meets its exact middle.
        const juce::Rectangle<int> slot (82, 5, 56, 34);
        sheet.add ("avatar, no e-mail", placed (avatar, 160, 44, slot));
        // The text stays on the button, so the hovered picture shows this initial as well. The hex
        // escape ends before the "m" because that is not a hex digit.
        avatar.setButtonText (AccountAvatarButton::initialOf (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9milie@example.com"))));
        sheet.add (juce::String (juce::CharPointer_UTF8 ("avatar, initial of \xc3\xa9milie")), placed (avatar, 160, 44, slot));
        sheet.add ("avatar, hovered", placed (avatar, 160, 44, slot, [] (UiWindow& w) { w.move ({ 110, 22 }); }));
    }
    {
        // Builds a fresh window for each menu picture, so no e-mail, count or hover carries over.
        // The layers go backdrop, avatar, then the layer holding the menu. The set-up runs once
        // the menu has its bounds and anchor, and the gesture runs after the message pump, when
        // the menu's items can be found and pointed at.
        const auto menuScreen = [&] (const juce::String& caption, int w, int h, const std::function<void (AccountMenuComponent&)>& setUp,
                                     const std::function<void (UiWindow&, AccountMenuComponent&)>& gesture = {})
        {
            UiWindow window (w, h);
            Backdrop backdrop;
            AccountAvatarButton avatar;
            juce::Component layer;
            // Declared after the avatar and thus destroyed before it, so the menu does not outlive
            // the button it is anchored to.
            AccountMenuComponent menu;
            window.root().addAndMakeVisible (backdrop);
            window.root().addAndMakeVisible (avatar);
            window.root().addAndMakeVisible (layer);
            backdrop.setBounds (window.root().getLocalBounds());
            // Keeps the avatar's right edge 22 px from the window's: at a width of 560 it spans x
            // 482 to 538.
            avatar.setBounds (w - 78, 5, 56, 34);
            // The layer itself lets the mouse through while its children still receive it, so the
            // menu alone decides what happens to a click.
            layer.setInterceptsMouseClicks (false, true);
            layer.setBounds (window.root().getLocalBounds());
            layer.addAndMakeVisible (menu);
            menu.setBounds (layer.getLocalBounds());
            menu.setAnchor (&avatar);
            setUp (menu);
            avatar.setButtonText (AccountAvatarButton::initialOf ("mia@example.com"));
            window.pump();
            if (gesture)
                gesture (window, menu);
            sheet.add (caption, window.snapshot());
        };

        menuScreen ("account menu, before the e-mail is known", 560, 320, [] (AccountMenuComponent&) {});
        menuScreen ("account menu, local build, with count, item hovered", 560, 320,
                    [] (AccountMenuComponent& m)
                    {
                        m.setEmail ("mia.rodriguez-fernandez@example.com");
                        m.setTranscriptionCount (12);
                        m.setVersionText (juce::String (juce::CharPointer_UTF8 ("Version 0.26.2 \xc2\xb7 Local build")));
                    },
                    [] (UiWindow& w, AccountMenuComponent& m) { w.move (w.centreOf (*findButton (m, "Quick tour"))); });
        menuScreen ("account menu, low window", 560, 200, [] (AccountMenuComponent& m) { m.setEmail ("mia@example.com"); });
    }

    // Comes after the last picture has been added, as the sheet is written once.
    const auto file = sheet.write();
    EXPECT_TRUE (file.existsAsFile());
}
