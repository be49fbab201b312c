#include "EditorFixture.h"

#include "support/Pixels.h"
#include "ui/BrandFonts.h"

namespace
{
using qx::test::EditorFixture;
using qx::test::findChild;
using qx::test::runMessageLoopUntil;
using State = qx::TranscriptionSession::State;

struct EditorLayoutTest : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        processor->options.appName = "pianomorv";
        storeSignIn();
        openEditor();
    }

    int panelHeight() { return editor->configPanel.getPreferredHeight(); }
};

struct BoundsCase
{
    const char* name;
    std::function<void (EditorFixture&)> stage;
    std::function<juce::Component& (QuorvexEditor&)> child;
    juce::Rectangle<int> expected;
};
} // namespace

TEST_F (EditorLayoutTest, PlacesEachScreensMainChildInTheContentArea)
{
    // At 560 × 540 the content area runs from x 22 to 538 and from y 44 to the footer's top:
    // 498 under the 42-px footer, 466 under the 74-px one.
    const BoundsCase cases[] = {
        { "avatar in the header", [] (EditorFixture&) {}, [] (QuorvexEditor& e) -> juce::Component& { return e.avatarButton; }, { 482, 5, 56, 34 } },
        { "footer, idle", [] (EditorFixture&) {}, [] (QuorvexEditor& e) -> juce::Component& { return e.footer; }, { 0, 498, 560, 42 } },
        { "drop zone under the stepper and the tabs", [] (EditorFixture&) {}, [] (QuorvexEditor& e) -> juce::Component& { return e.dropZone; },
          { 22, 44 + 26 + 14 + 56, 516, 498 - 140 } },
        { "progress screen while busy", [] (EditorFixture& t) { t.enterState (State::processing); },
          [] (QuorvexEditor& e) -> juce::Component& { return e.progressScreen; }, { 22, 44, 516, 466 - 44 } },
        { "footer while busy", [] (EditorFixture& t) { t.enterState (State::processing); },
          [] (QuorvexEditor& e) -> juce::Component& { return e.footer; }, { 0, 466, 560, 74 } },
        { "error screen", [] (EditorFixture& t) { t.enterState (State::failed, "Transcription failed on the server"); },
          [] (QuorvexEditor& e) -> juce::Component& { return e.errorScreen; }, { 22, 52, 516, 466 - 44 - 16 } },
        { "drag-out card of a single-track result", [] (EditorFixture& t) { t.finishJob ("pianomorv"); },
          [] (QuorvexEditor& e) -> juce::Component& { return e.dragOutCard; }, { 22, 466 - 86, 516, 74 } },
        { "drag-out card of a band result with five tracks", [] (EditorFixture& t) { t.finishJob ("bandmorv", 5); },
          [] (QuorvexEditor& e) -> juce::Component& { return e.dragOutCard; }, { 22, 466 - 257, 516, 245 } },
        { "transport at the bottom of the result region", [] (EditorFixture& t) { t.finishJob ("pianomorv"); },
          [] (QuorvexEditor& e) -> juce::Component& { return e.transportBar; }, { 22, 466 - 86 - 12 - 80, 516, 80 } },
        { "result title row left of the toggle", [] (EditorFixture& t) { t.finishJob ("pianomorv"); },
          [] (QuorvexEditor& e) -> juce::Component& { return e.resultTitleRow; },
          { 22, 48, 516 - 10 - juce::jmin (516, (int) std::ceil (getSansFont (12.0f, semiBold).getStringWidthFloat ("Raw")) + (int) std::ceil (getSansFont (12.0f, semiBold).getStringWidthFloat ("Quantized")) + 50), 22 } },
        { "piano roll between the title row and the transport", [] (EditorFixture& t) { t.finishJob ("pianomorv"); },
          [] (QuorvexEditor& e) -> juce::Component& { return e.pianoRoll; }, { 22, 48 + 22 + 13, 516, 466 - 86 - 12 - 80 - 83 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor->session.state = State::idle;
        editor->handleSessionState (State::idle, {});
        editor->setSize (560, 540);
        c.stage (*this);
        window->pump();
        ASSERT_EQ (editor->getHeight(), 540);
        EXPECT_EQ (c.child (*editor).getBounds(), c.expected);
    }
}

TEST_F (EditorLayoutTest, TheLogoKeepsItsAspectRatioAtTwentyFourPixelsHigh)
{
    const auto* logo = editor->headerLogo.getLogo();
    ASSERT_NE (logo, nullptr);
    const auto drawable = logo->getDrawableBounds();
    const auto width = juce::roundToInt (drawable.getWidth() * 24.0f / drawable.getHeight());
    EXPECT_EQ (editor->headerLogo.getBounds(), juce::Rectangle<int> (22, 10, width, 24));
}

TEST_F (EditorLayoutTest, InputScreensSetTheMinimumHeightAndGrowTheWindowOnly)
{
    const auto dropScreen = juce::jmax (420, 364 + panelHeight());
    EXPECT_EQ (editor->contentHeight, dropScreen);
    EXPECT_EQ (editor->getConstrainer()->getMinimumHeight(), dropScreen);

    // A low window grows to fit; a tall one keeps its height.
    editor->setSize (560, 300);
    editor->updateInputArea();
    EXPECT_EQ (editor->getHeight(), dropScreen);
    editor->setSize (560, 900);
    editor->updateInputArea();
    EXPECT_EQ (editor->getHeight(), 900);

    // The YouTube card is 257 px taller than the tab row's share alone, the drop zone 188.
    selectTab (qx::youtube);
    EXPECT_EQ (editor->contentHeight, juce::jlimit (420, 1200, 433 + panelHeight()));

    // Outside the input phase the minimum falls back while the window keeps its height.
    editor->setSize (560, 700);
    finishJob ("pianomorv");
    EXPECT_EQ (editor->contentHeight, 420);
    EXPECT_EQ (editor->getConstrainer()->getMinimumHeight(), 420);
    EXPECT_EQ (editor->getHeight(), 700);
}

TEST_F (EditorLayoutTest, ResizeLimitsHoldInLogicalPixelsAtEveryScale)
{
    // Lays the window out at a size and scale and reads every child's place.
    const auto layoutAt = [this] (float scale)
    {
        editor->setScaleFactor (scale);
        window->root().setSize (juce::roundToInt (560 * scale), juce::roundToInt (540 * scale));
        editor->setSize (560, 540);
        window->pump();

        std::map<juce::String, juce::Rectangle<int>> places;
        for (auto* child : editor->getChildren())
            if (const auto name = nameOf (child); name.isNotEmpty())
                places[name] = child->getBounds();
        return places;
    };

    const auto atOne = layoutAt (1.0f);
    const auto imageAtOne = window->snapshot();
    const auto atTwo = layoutAt (2.0f);

    EXPECT_EQ (atOne, atTwo) << "the same layout in the window's own pixels";
    EXPECT_EQ (editor->getBoundsInParent(), juce::Rectangle<int> (0, 0, 1120, 1080)) << "twice the size in the host's pixels";

    // The host asks for sizes in its pixels; the limits apply to the window's own.
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 460);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1600);
    EXPECT_EQ (constrainer->getMinimumHeight(), editor->contentHeight);

    // Drawn at twice the resolution, the window shows the same picture in finer pixels.
    const auto imageAtTwo = window->snapshot();
    ASSERT_EQ (imageAtTwo.getWidth(), 1120);
    const auto reduced = imageAtTwo.rescaled (560, 540, juce::Graphics::highResamplingQuality);
    const auto differing = qx::test::countDifferentPixels (reduced, imageAtOne, 40);
    EXPECT_LT (differing, 560 * 540 / 50) << "at most 2% of the pixels differ beyond edge smoothing";
}

//==============================================================================
TEST_F (EditorLayoutTest, EscapeClosesTheAccountMenuThenTheInstrumentList)
{
    EXPECT_FALSE (window->key (juce::KeyPress::escapeKey)) << "nothing to close";

    window->click (editor->avatarButton);
    ASSERT_TRUE (editor->accountMenu.isVisible());
    window->key (juce::KeyPress::escapeKey);
    EXPECT_FALSE (editor->accountMenu.isVisible());

    dropFile();
    window->click (editor->configPanel.getPicker());
    ASSERT_TRUE (editor->configPanel.getPicker().isOverlayOpen());
    window->focus (*editor);
    EXPECT_TRUE (window->key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (editor->configPanel.getPicker().isOverlayOpen());
}

TEST_F (EditorLayoutTest, SpacePlaysTheResultButNotWhileTypingOrWithoutOne)
{
    dropFile();
    editor->loadedCard.beginRename();
    window->pump();
    auto* field = findChild<juce::TextEditor> (editor->loadedCard, [] (juce::TextEditor& t) { return t.isVisible(); });
    ASSERT_NE (field, nullptr);
    window->focus (*field);
    window->type (" x");
    EXPECT_TRUE (field->getText().endsWith (" x")) << "the space went into the field";
    EXPECT_FALSE (processor->playback.playing.load());
    editor->loadedCard.endRename();

    window->focus (*editor);
    EXPECT_FALSE (window->key (juce::KeyPress::spaceKey)) << "no result shown";

    finishJob ("pianomorv");
    window->focus (*editor);
    EXPECT_TRUE (window->key (juce::KeyPress::spaceKey));
    EXPECT_TRUE (processor->playback.playing.load());
    EXPECT_TRUE (window->key (juce::KeyPress::spaceKey));
    EXPECT_FALSE (processor->playback.playing.load());
}

TEST_F (EditorLayoutTest, KeysTheTourAndTheGatesLeaveGoBackToTheHostNotToThePlayer)
{
    finishJob ("pianomorv");
    ASSERT_TRUE (editor->transportBar.isVisible());

    struct Cover
    {
        const char* name;
        std::function<juce::Component&()> show;
    };

    const Cover covers[] = {
        { "tour", [this]() -> juce::Component& { editor->accountMenu.onQuickTour(); return editor->onboarding; } },
        { "terms gate", [this]() -> juce::Component& { editor->termsGate.show(); return editor->termsGate; } },
    };

    for (const auto& cover : covers)
    {
        SCOPED_TRACE (cover.name);
        auto& shown = cover.show();
        window->pump();
        shown.grabKeyboardFocus();
        ASSERT_TRUE (shown.hasKeyboardFocus (false));

        // Space starts the host's transport, Escape and letters are the host's too.
        for (const auto& key : { juce::KeyPress (juce::KeyPress::spaceKey), juce::KeyPress (juce::KeyPress::escapeKey),
                                 juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 's') })
            EXPECT_FALSE (window->key (key)) << key.getTextDescription();

        EXPECT_FALSE (processor->playback.playing.load());
        EXPECT_TRUE (qx::test::isVisibleInTree (shown));
        shown.setVisible (false);
        window->pump();
    }
}

TEST_F (EditorLayoutTest, SpaceAndReturnPressTheFocusedButtonRatherThanPlay)
{
    finishJob ("pianomorv");
    ASSERT_TRUE (editor->transportBar.isVisible());

    for (const auto key : { juce::KeyPress::spaceKey, juce::KeyPress::returnKey })
    {
        editor->accountMenu.onQuickTour();
        window->pump();
        auto* getStarted = qx::test::findButton (editor->onboarding, "Get started");
        ASSERT_NE (getStarted, nullptr);
        window->focus (*getStarted);

        EXPECT_TRUE (window->key (key));
        EXPECT_FALSE (editor->onboarding.isVisible());
        EXPECT_FALSE (processor->playback.playing.load());
    }
}

TEST_F (EditorLayoutTest, EveryControlThatTakesTheFocusShowsIt)
{
    // The input screen with a file, the terms gate over it (only its own controls can be
    // reached), and the sign-in screen.
    const std::function<juce::Component&()> screens[] = {
        [this]() -> juce::Component& { dropFile(); return *editor; },
        [this]() -> juce::Component& { editor->termsGate.show(); return editor->termsGate; },
        [this]() -> juce::Component& { editor->termsGate.setVisible (false); editor->accountMenu.onLogOut(); return *editor; },
    };

    auto* ring = findChild<FocusRingComponent> (*editor);
    ASSERT_NE (ring, nullptr);

    for (const auto& show : screens)
    {
        auto& shown = show();
        window->pump();
        int controls = 0;

        for (auto* c : juce::KeyboardFocusTraverser().getAllComponents (&shown))
        {
            // Fields show their outline and caret; the screens that hold controls are not controls.
            if (dynamic_cast<juce::TextEditor*> (c) != nullptr || ! juce::KeyboardFocusTraverser().getAllComponents (c).empty())
                continue;

            window->focus (*c);
            EXPECT_EQ (ring->getRingedControl(), c) << c->getName() << " " << typeid (*c).name();
            ++controls;
        }

        EXPECT_GE (controls, 2) << "the screen's controls were reached";
    }
}

TEST_F (EditorLayoutTest, TheRenameTooltipShowsUnderThePointer)
{
    dropFile();
    auto* tooltips = findChild<juce::TooltipWindow> (*editor);
    ASSERT_NE (tooltips, nullptr);

    auto* rename = findChild<juce::Button> (editor->loadedCard, [] (juce::Button& b) { return b.getName() == "Rename" || b.getTooltip().isNotEmpty(); });
    ASSERT_NE (rename, nullptr);
    EXPECT_EQ (tooltips->getTipFor (*rename), juce::String::fromUTF8 (u8"Rename — easier to find later"));

    window->move (window->centreOf (*rename));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return tooltips->isShowing(); }, 5000));
}

TEST_F (EditorLayoutTest, HidingTheWindowClosesTheInstrumentList)
{
    dropFile();
    window->click (editor->configPanel.getPicker());
    ASSERT_TRUE (editor->configPanel.getPicker().isOverlayOpen());

    editor->setVisible (false);
    EXPECT_FALSE (editor->configPanel.getPicker().isOverlayOpen());
    editor->setVisible (true);
    EXPECT_FALSE (editor->configPanel.getPicker().isOverlayOpen());
}
