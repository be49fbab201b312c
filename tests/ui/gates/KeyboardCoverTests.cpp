#include <gtest/gtest.h>

#include "editor/account/AccountMenuComponent.h"
#include "editor/history/MyTranscriptionsOverlay.h"
#include "support/MessageLoop.h"
#include "support/UiHarness.h"
#include "support/XTestPointer.h"
#include "ui/gates/LaunchSplashComponent.h"
#include "ui/gates/OnboardingOverlayComponent.h"
#include "ui/gates/SelectorsVeilComponent.h"
#include "ui/gates/TermsGateComponent.h"
#include "ui/gates/UpdateGateComponent.h"

#include <memory>

using namespace qx::test;

namespace
{
/** A window with a focused button beneath a hidden cover, as the editor lays out its Transcribe
    button and the gates above it. */
struct ButtonBeneathCover
{
    explicit ButtonBeneathCover (std::unique_ptr<juce::Component> c, bool coversOnlyTheButton = false)
        : window (560, 540), cover (std::move (c))
    {
        button.onClick = [this] { ++clicks; };
        window.root().addAndMakeVisible (button);
        button.setBounds (300, 470, 120, 40);

        window.root().addChildComponent (*cover);
        cover->setBounds (coversOnlyTheButton ? button.getBounds().expanded (4) : window.root().getLocalBounds());

        window.focus (button);
    }

    void showCover()
    {
        if (auto* gate = dynamic_cast<TermsGateComponent*> (cover.get()))
            gate->show();
        else
            cover->setVisible (true);
        window.pump();
    }

    UiWindow window;
    juce::TextButton button { "Transcribe" };
    std::unique_ptr<juce::Component> cover;
    int clicks = 0;
};

struct CoverKind
{
    const char* name;
    std::function<std::unique_ptr<juce::Component>()> make;
    bool coversOnlyTheButton = false;
};

const std::vector<CoverKind> coverKinds {
    { "terms gate", [] { return std::make_unique<TermsGateComponent>(); } },
    { "update gate", [] { return std::make_unique<UpdateGateComponent>(); } },
    { "onboarding", [] { return std::make_unique<OnboardingOverlayComponent>(); } },
    { "splash", [] { return std::make_unique<LaunchSplashComponent>(); } },
    { "account menu", [] { return std::make_unique<AccountMenuComponent>(); } },
    { "history overlay", [] { return std::make_unique<MyTranscriptionsOverlay>(); } },
    { "selectors veil", [] { return std::make_unique<SelectorsVeilComponent>(); }, true },
};

/** Another program's text field on the same display, in a process of its own, which takes the
    keyboard focus as a window manager gives it to a window the user clicks. */
struct OtherProgramsTextField
{
    OtherProgramsTextField()
    {
        started = process.start (juce::StringArray { QX_X_TEXT_FIELD, log.getFile().getFullPathName(), "1800", "1200",
                                                     "300", "80", "60" },
                                 0);
    }

    ~OtherProgramsTextField() { process.kill(); }

    juce::StringArray lines() const
    {
        juce::StringArray l;
        l.addLines (log.getFile().loadFileAsString());
        l.removeEmptyStrings();
        return l;
    }

    juce::String text() const
    {
        const auto l = lines();
        for (int i = l.size(); --i >= 0;)
            if (l[i].startsWith ("text "))
                return l[i].fromFirstOccurrenceOf ("text ", false, false);
        return {};
    }

    juce::TemporaryFile log { ".log" };
    juce::ChildProcess process;
    bool started = false;
};

/** Hears the framework say that nothing has the keyboard focus, as it does when its window loses it. */
struct FocusLossWatch final : juce::FocusChangeListener
{
    FocusLossWatch() { juce::Desktop::getInstance().addFocusChangeListener (this); }
    ~FocusLossWatch() override { juce::Desktop::getInstance().removeFocusChangeListener (this); }
    void globalFocusChanged (juce::Component* focused) override { heard = heard || focused == nullptr; }
    bool heard = false;
};
} // namespace

TEST (Covers, TheFocusedButtonBeneathAnswersReturnOnlyWhileUncovered)
{
    for (const auto& kind : coverKinds)
    {
        SCOPED_TRACE (kind.name);
        ButtonBeneathCover scene (kind.make(), kind.coversOnlyTheButton);

        scene.window.key (juce::KeyPress::returnKey);
        ASSERT_EQ (scene.clicks, 1); // the framework's own behaviour, which the covers must stop

        scene.showCover();
        EXPECT_TRUE (scene.cover->hasKeyboardFocus (true));

        scene.window.key (juce::KeyPress::returnKey);
        scene.window.key (juce::KeyPress::spaceKey);
        scene.window.key (juce::KeyPress::tabKey);
        EXPECT_EQ (scene.clicks, 1);
        EXPECT_TRUE (scene.cover->hasKeyboardFocus (true));
    }
}

TEST (Covers, LeaveTheKeysTheyDoNotUseUnused)
{
    for (const auto& kind : coverKinds)
    {
        SCOPED_TRACE (kind.name);
        ButtonBeneathCover scene (kind.make(), kind.coversOnlyTheButton);
        scene.showCover();
        scene.cover->grabKeyboardFocus();

        // Unused, the window hands them back to the host: its transport, its shortcuts.
        for (const auto& key : { juce::KeyPress (juce::KeyPress::spaceKey), juce::KeyPress (juce::KeyPress::returnKey),
                                 juce::KeyPress ('a', {}, 'a'), juce::KeyPress (juce::KeyPress::F5Key) })
            EXPECT_FALSE (scene.window.key (key)) << key.getTextDescription();

        EXPECT_TRUE (scene.window.key (juce::KeyPress::tabKey)); // moves among the cover's own controls
        EXPECT_EQ (scene.clicks, 0);
    }
}

TEST (Covers, TakeBackTheFocusWhenItLandsBeneathThem)
{
    for (const auto& kind : coverKinds)
    {
        SCOPED_TRACE (kind.name);
        ButtonBeneathCover scene (kind.make(), kind.coversOnlyTheButton);
        scene.showCover();

        // As when the window gets its focus back and hands it to the component that had it.
        scene.button.grabKeyboardFocus();
        scene.window.pump();

        EXPECT_TRUE (scene.cover->hasKeyboardFocus (true));
        scene.window.key (juce::KeyPress::returnKey);
        EXPECT_EQ (scene.clicks, 0);
    }
}

TEST (Covers, AClickOnACoverReachesNothingBeneath)
{
    for (const auto& kind : coverKinds)
    {
        SCOPED_TRACE (kind.name);
        ButtonBeneathCover scene (kind.make(), kind.coversOnlyTheButton);
        scene.showCover();

        scene.window.click (scene.button);
        EXPECT_EQ (scene.clicks, 0);
    }
}

TEST (Covers, GiveTheKeysBackOnceHidden)
{
    ButtonBeneathCover scene (std::make_unique<TermsGateComponent>());
    scene.showCover();
    scene.cover->setVisible (false);

    scene.window.focus (scene.button);
    scene.window.key (juce::KeyPress::returnKey);
    EXPECT_EQ (scene.clicks, 1);
}

TEST (Covers, TabMovesOnlyAmongTheGatesOwnButtons)
{
    ButtonBeneathCover scene (std::make_unique<TermsGateComponent>());
    scene.showCover();

    auto& disagree = *findButton (*scene.cover, "Disagree");
    int disagreed = 0;
    static_cast<TermsGateComponent&> (*scene.cover).onDisagree = [&] { ++disagreed; };

    for (int i = 0; i < 4; ++i)
    {
        scene.window.key (juce::KeyPress::tabKey);
        EXPECT_TRUE (scene.cover->hasKeyboardFocus (true));
    }

    // Return on the gate's own focused button is the gate's business.
    scene.window.focus (disagree);
    scene.window.key (juce::KeyPress::returnKey);
    EXPECT_EQ (disagreed, 1);
    EXPECT_EQ (scene.clicks, 0);
}

TEST (Covers, TheVeilLeavesTheFocusOfAControlBesideIt)
{
    UiWindow window (560, 540);
    juce::TextButton beneath ("Electric"), beside ("Cancel");
    int besideClicks = 0;
    beside.onClick = [&] { ++besideClicks; };
    SelectorsVeilComponent veil;

    window.root().addAndMakeVisible (beneath);
    window.root().addAndMakeVisible (beside);
    window.root().addChildComponent (veil);
    beneath.setBounds (22, 100, 200, 40);
    beside.setBounds (300, 480, 100, 40);
    veil.setBounds (beneath.getBounds().expanded (4));

    window.focus (beside);
    veil.setVisible (true);
    window.pump();

    EXPECT_TRUE (beside.hasKeyboardFocus (false));
    window.key (juce::KeyPress::returnKey);
    EXPECT_EQ (besideClicks, 1);
}

TEST (Covers, AGateAboveAnotherKeepsTheFocus)
{
    UiWindow window (560, 540);
    TermsGateComponent terms;
    UpdateGateComponent update;
    window.root().addChildComponent (terms);
    window.root().addChildComponent (update);
    terms.setBounds (window.root().getLocalBounds());
    update.setBounds (window.root().getLocalBounds());

    terms.show();
    update.setVisible (true);
    window.pump();
    EXPECT_TRUE (update.hasKeyboardFocus (true));

    update.setVisible (false);
    window.pump();
    EXPECT_TRUE (terms.hasKeyboardFocus (true));
}

TEST (Covers, LeaveTheKeyboardToAnotherProgramsWindow)
{
    ASSERT_TRUE (xtest::isAvailable());

    for (const auto& kind : coverKinds)
    {
        SCOPED_TRACE (kind.name);
        ButtonBeneathCover scene (kind.make(), kind.coversOnlyTheButton);
        scene.showCover();
        ASSERT_TRUE (scene.cover->hasKeyboardFocus (true));

        // Our window holds the X focus first, so that the other program has it to take.
        scene.window.peer().grabFocus();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return scene.window.peer().isFocused(); }, 15000));

        // The pointer passing over the window has the framework read the focus events it got;
        // the window may lose the focus as soon as the pointer leaves it.
        FocusLossWatch focusLoss;
        scene.window.move ({ 2, 2 });
        scene.window.move ({ -20, -20 });

        // The user clicks another program's text field while the cover shows, and types there.
        OtherProgramsTextField field;
        ASSERT_TRUE (field.started);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return field.lines().contains ("ready"); }, 10000));
        // The X server has moved the focus; the framework then tells its listeners, when it noticed
        // that its focused component lost it (with nothing of ours focused, it has nothing to say).
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! scene.window.peer().isFocused(); }, 15000));
        runMessageLoopUntil ([&] { return focusLoss.heard; }, 3000);

        xtest::typeText ("hello");
        xtest::sync();
        EXPECT_TRUE (runMessageLoopUntil ([&] { return field.text() == "hello"; }, 5000)) << field.lines().joinIntoString ("\n");
        EXPECT_FALSE (field.lines().contains ("focus-out"));
        EXPECT_EQ (scene.clicks, 0);

        // Back in our window (as a window manager gives the focus back), the cover has it again.
        scene.window.peer().grabFocus();
        scene.window.move ({ 2, 2 });
        EXPECT_TRUE (runMessageLoopUntil ([&] { return scene.cover->hasKeyboardFocus (true); }, 5000));
        scene.window.key (juce::KeyPress::returnKey);
        EXPECT_EQ (scene.clicks, 0);
    }
}
