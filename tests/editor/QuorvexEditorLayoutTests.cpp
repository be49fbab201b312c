/*
 * Checks where the editor places its children, how it sizes and scales itself, and which layer
 * gets the keys, clicks and pixels when several lie over each other. EditorLayoutTest opens a
 * signed-in editor for each test, and EditorLayersTest adds a finished job and a history on top of
 * it. Screens are mostly reached through the fixture's enterState() and finishJob() and not by
 * running a job at the service. Cases in a table share one editor, so each round first puts back
 * the state and size it depends on, and the window is pumped after a change before bounds or
 * pixels are read.
 */
#include "EditorFixture.h"

#include "support/Pixels.h"
#include "ui/BrandFonts.h"

namespace
{
using qx::test::EditorFixture;
using qx::test::findChild;
using qx::test::findChildren;
using qx::test::runMessageLoopUntil;
using State = qx::TranscriptionSession::State;

struct EditorLayoutTest : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The name and the stored sign-in have to be in place before the editor opens, so that it
        // comes up on the input screen and not on the sign-in screen.
        processor->options.appName = "pianomorv";
        storeSignIn();
        openEditor();
    }

    // The input screens' minimum height includes the config panel, so the tests compute with the
    // panel's own figure instead of writing out a total.
    int panelHeight() { return ui().configPanel.getPreferredHeight(); }
};

// One row of the bounds table: stage brings the editor to a screen, child picks a component from
// the view, and expected is its place in the editor's coordinates.
struct BoundsCase
{
    const char* name;
    std::function<void (EditorFixture&)> stage;
    std::function<juce::Component& (QuorvexEditor::TestView&)> child;
    juce::Rectangle<int> expected;
};
} // namespace

// The rectangles are written as sums so that each part can be traced. The drop zone starts at 44 +
// 26 + 14 + 56 = 140 and is 498 - 18 - 140 = 340 high, so it ends at 480, 18 px above the idle
// footer. Under a single-track result the card starts at 466 - 18 - 74 = 374, the transport 12 +
// 80 px higher at 282, and the piano roll fills 83 to 282, which is 199 px. The title row gives up
// 10 px and the toggle's width, which follows from its two labels plus 50.
TEST_F (EditorLayoutTest, PlacesEachScreensMainChildInTheContentArea)
{
    // At 560 × 540 the content area runs from x 22 to 538 and from y 44 to the footer's top:
    // 498 under the 42-px footer, 466 under the 74-px one. The status line's 18 px above the
    // footer are its own: the drop zone, the cards and the drag-out card end above them.
    const BoundsCase cases[] = {
        { "avatar in the header", [] (EditorFixture&) {}, [] (QuorvexEditor::TestView& e) -> juce::Component& { return e.avatarButton; }, { 482, 5, 56, 34 } },
        { "footer, idle", [] (EditorFixture&) {}, [] (QuorvexEditor::TestView& e) -> juce::Component& { return e.footer; }, { 0, 498, 560, 42 } },
        { "drop zone under the stepper and the tabs", [] (EditorFixture&) {}, [] (QuorvexEditor::TestView& e) -> juce::Component& { return e.dropZone; },
          { 22, 44 + 26 + 14 + 56, 516, 498 - 18 - 140 } },
        { "progress screen while busy", [] (EditorFixture& t) { t.enterState (State::processing); },
          [] (QuorvexEditor::TestView& e) -> juce::Component& { return e.progressScreen; }, { 22, 44, 516, 466 - 44 } },
        { "footer while busy", [] (EditorFixture& t) { t.enterState (State::processing); },
          [] (QuorvexEditor::TestView& e) -> juce::Component& { return e.footer; }, { 0, 466, 560, 74 } },
        { "error screen", [] (EditorFixture& t) { t.enterState (State::failed, "Transcription failed on the server"); },
          [] (QuorvexEditor::TestView& e) -> juce::Component& { return e.errorScreen; }, { 22, 52, 516, 466 - 18 - 52 } },
        { "drag-out card of a single-track result", [] (EditorFixture& t) { t.finishJob ("pianomorv"); },
          [] (QuorvexEditor::TestView& e) -> juce::Component& { return e.dragOutCard; }, { 22, 466 - 18 - 74, 516, 74 } },
        { "drag-out card of a band result with five tracks", [] (EditorFixture& t) { t.finishJob ("bandmorv", 5); },
          [] (QuorvexEditor::TestView& e) -> juce::Component& { return e.dragOutCard; }, { 22, 466 - 18 - 245, 516, 245 } },
        { "transport at the bottom of the result region", [] (EditorFixture& t) { t.finishJob ("pianomorv"); },
          [] (QuorvexEditor::TestView& e) -> juce::Component& { return e.transportBar; }, { 22, 466 - 18 - 74 - 12 - 80, 516, 80 } },
        { "result title row left of the toggle", [] (EditorFixture& t) { t.finishJob ("pianomorv"); },
          [] (QuorvexEditor::TestView& e) -> juce::Component& { return e.resultTitleRow; },
          { 22, 48, 516 - 10 - juce::jmin (516, (int) std::ceil (getSansFont (12.0f, semiBold).getStringWidthFloat ("Raw")) + (int) std::ceil (getSansFont (12.0f, semiBold).getStringWidthFloat ("Quantized")) + 50), 22 } },
        { "piano roll between the title row and the transport", [] (EditorFixture& t) { t.finishJob ("pianomorv"); },
          [] (QuorvexEditor::TestView& e) -> juce::Component& { return e.pianoRoll; }, { 22, 48 + 22 + 13, 516, 466 - 18 - 74 - 12 - 80 - 83 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one editor, so each starts again from idle. The session's field and the
        // editor's handler both get the state, so that the two agree before the stage runs.
        processor->session.state = State::idle;
        ui().handleSessionState (State::idle, {});
        editor->setSize (560, 540);
        c.stage (*this);
        window->pump();
        // The table holds for a height of 540 only. A stage that made the window grow would move
        // everything placed from the footer upwards, and this tells such a failure from a wrong
        // layout.
        ASSERT_EQ (editor->getHeight(), 540);
        // The view is taken after the stage has run and kept in a variable, because child needs a
        // non-const reference to it.
        auto view = ui();
        EXPECT_EQ (c.child (view).getBounds(), c.expected);
    }
}

// Checks the rule twice, by bounds and by pixels. The pixel comparison would also catch the line
// drawing outside its own bounds.
TEST_F (EditorLayoutTest, TheStatusLineLiesClearOfTheScreenBeneath)
{
    const struct
    {
        const char* screen;
        std::function<void (EditorFixture&)> stage;
        std::function<juce::Component& (QuorvexEditor::TestView&)> child;
    } cases[] = {
        { "drop zone", [] (EditorFixture&) {}, [] (QuorvexEditor::TestView& e) -> juce::Component& { return e.dropZone; } },
        { "capture card", [] (EditorFixture& t) { t.selectTab (qx::capture); }, [] (QuorvexEditor::TestView& e) -> juce::Component& { return e.captureCard; } },
        { "error screen", [] (EditorFixture& t) { t.enterState (State::failed, "Transcription failed on the server"); },
          [] (QuorvexEditor::TestView& e) -> juce::Component& { return e.errorScreen; } },
        { "drag-out card of a result", [] (EditorFixture& t) { t.finishJob ("pianomorv"); },
          [] (QuorvexEditor::TestView& e) -> juce::Component& { return e.dragOutCard; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.screen);
        processor->session.state = State::idle;
        ui().handleSessionState (State::idle, {});
        // The capture case leaves its tab selected, so the next round has to go back to the drop
        // tab.
        selectTab (qx::drop);
        editor->setSize (560, 540);
        c.stage (*this);
        window->pump();
        auto view = ui();
        auto& child = c.child (view);
        // A hidden child would pass both comparisons without proving anything.
        ASSERT_TRUE (child.isShowing());

        ui().showTransientStatus (QuorvexEditor::text ("Quantized MIDI not available — showing raw"));
        window->pump();
        EXPECT_FALSE (ui().statusLabel.getBounds().intersects (child.getBounds()));

        // Nothing the status line draws lands on the screen's own pixels.
        const auto shown = window->snapshot().getClippedImage (child.getBounds());
        ui().statusLabel.setVisible (false);
        window->pump();
        const auto hidden = window->snapshot().getClippedImage (child.getBounds());
        // The tolerance is 0, since both pictures show the same window with only the label
        // switched off; a single changed pixel fails.
        EXPECT_EQ (qx::test::countDifferentPixels (shown, hidden, 0), 0);
    }
}

TEST_F (EditorLayoutTest, TheLogoKeepsItsAspectRatioAtTwentyFourPixelsHigh)
{
    const auto* logo = ui().headerLogo.getLogo();
    ASSERT_NE (logo, nullptr);
    const auto drawable = logo->getDrawableBounds();
    // The width follows the drawing's proportions: a drawing of 100 × 20 comes out 100 * 24 / 20 =
    // 120 px wide.
    const auto width = juce::roundToInt (drawable.getWidth() * 24.0f / drawable.getHeight());
    EXPECT_EQ (ui().headerLogo.getBounds(), juce::Rectangle<int> (22, 10, width, 24));
}

TEST_F (EditorLayoutTest, InputScreensSetTheMinimumHeightAndGrowTheWindowOnly)
{
    // The screen needs 364 px plus the config panel, but never less than 420: a panel of 100 gives
    // 464, while one of 40 would give 404 and is raised to 420.
    const auto dropScreen = juce::jmax (420, 364 + panelHeight());
    EXPECT_EQ (ui().contentHeight, dropScreen);
    EXPECT_EQ (editor->getConstrainer()->getMinimumHeight(), dropScreen);

    // A low window grows to fit; a tall one keeps its height.
    editor->setSize (560, 300);
    ui().updateInputArea();
    EXPECT_EQ (editor->getHeight(), dropScreen);
    editor->setSize (560, 900);
    ui().updateInputArea();
    EXPECT_EQ (editor->getHeight(), 900);

    // The YouTube card is 257 px taller than the tab row's share alone, the drop zone 188.
    selectTab (qx::youtube);
    // 433 is the drop screen's 364 plus the 69 px by which the YouTube card is taller (257 - 188).
    // A panel of 100 gives 533, and the result is kept between 420 and 1200.
    EXPECT_EQ (ui().contentHeight, juce::jlimit (420, 1200, 433 + panelHeight()));

    // Outside the input phase the minimum falls back while the window keeps its height.
    editor->setSize (560, 700);
    finishJob ("pianomorv");
    EXPECT_EQ (ui().contentHeight, 420);
    EXPECT_EQ (editor->getConstrainer()->getMinimumHeight(), 420);
    EXPECT_EQ (editor->getHeight(), 700);
}

TEST_F (EditorLayoutTest, ResizeLimitsHoldInLogicalPixelsAtEveryScale)
{
    // Lays the window out at a size and scale and reads every child's place.
    const auto layoutAt = [this] (float scale)
    {
        // The root gets the scaled size and the editor its logical one. At scale 2 the root is
        // 1120 × 1080, while the editor still lays itself out in 560 × 540.
        editor->setScaleFactor (scale);
        window->root().setSize (juce::roundToInt (560 * scale), juce::roundToInt (540 * scale));
        editor->setSize (560, 540);
        window->pump();

        // Keyed by name, so two layouts compare child by child. Children for which nameOf() gives
        // no name are left out.
        std::map<juce::String, juce::Rectangle<int>> places;
        for (auto* child : editor->getChildren())
            if (const auto name = nameOf (child); name.isNotEmpty())
                places[name] = child->getBounds();
        return places;
    };

    const auto atOne = layoutAt (1.0f);
    // Taken before the next call, which changes the scale of this same window.
    const auto imageAtOne = window->snapshot();
    const auto atTwo = layoutAt (2.0f);

    EXPECT_EQ (atOne, atTwo) << "the same layout in the window's own pixels";
    EXPECT_EQ (editor->getBoundsInParent(), juce::Rectangle<int> (0, 0, 1120, 1080)) << "twice the size in the host's pixels";

    // The host asks for sizes in its pixels; the limits apply to the window's own.
    auto* constrainer = editor->getConstrainer();
    // Read while the scale is still 2: a minimum kept in the host's pixels would be 920 here and
    // not 460.
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 460);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1600);
    EXPECT_EQ (constrainer->getMinimumHeight(), ui().contentHeight);

    // Drawn at twice the resolution, the window shows the same picture in finer pixels.
    const auto imageAtTwo = window->snapshot();
    ASSERT_EQ (imageAtTwo.getWidth(), 1120);
    const auto reduced = imageAtTwo.rescaled (560, 540, juce::Graphics::highResamplingQuality);
    const auto differing = qx::test::countDifferentPixels (reduced, imageAtOne, 40);
    // 560 × 540 is 302400 pixels, so up to 6047 of them may differ by more than the tolerance of
    // 40. That leaves room for edges softened by the reduction.
    EXPECT_LT (differing, 560 * 540 / 50) << "at most 2% of the pixels differ beyond edge smoothing";
}

//==============================================================================
TEST_F (EditorLayoutTest, EscapeClosesTheAccountMenuThenTheInstrumentList)
{
    // key() reports whether the window took the key. With nothing open, Escape has to stay free
    // for the host.
    EXPECT_FALSE (window->key (juce::KeyPress::escapeKey)) << "nothing to close";

    window->click (ui().avatarButton);
    ASSERT_TRUE (ui().accountMenu.isVisible());
    window->key (juce::KeyPress::escapeKey);
    EXPECT_FALSE (ui().accountMenu.isVisible());

    dropFile();
    window->click (ui().configPanel.getPicker());
    ASSERT_TRUE (ui().configPanel.getPicker().isOverlayOpen());
    // The editor gets the focus, so it is the editor that has to close the list when the key does
    // not go to the picker first.
    window->focus (*editor);
    EXPECT_TRUE (window->key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (ui().configPanel.getPicker().isOverlayOpen());
}

// Follows Space through its three meanings: a character while a name is being typed, a key left
// alone while no result shows, and play or stop once there is one.
TEST_F (EditorLayoutTest, SpacePlaysTheResultButNotWhileTypingOrWithoutOne)
{
    dropFile();
    ui().loadedCard.beginRename();
    window->pump();
    // Only a visible field will do, since a hidden one could not take the focus and the typed text
    // would go elsewhere.
    auto* field = findChild<juce::TextEditor> (ui().loadedCard, [] (juce::TextEditor& t) { return t.isVisible(); });
    ASSERT_NE (field, nullptr);
    window->focus (*field);
    window->type (" x");
    EXPECT_TRUE (field->getText().endsWith (" x")) << "the space went into the field";
    EXPECT_FALSE (processor->playback.playing.load());
    ui().loadedCard.endRename();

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
    // Without a result Space would not play anyway, and the checks below would pass without
    // proving anything.
    finishJob ("pianomorv");
    ASSERT_TRUE (ui().transportBar.isVisible());

    struct Cover
    {
        const char* name;
        std::function<juce::Component&()> show;
    };

    const Cover covers[] = {
        { "tour", [this]() -> juce::Component& { ui().accountMenu.onQuickTour(); return ui().onboarding; } },
        { "terms gate", [this]() -> juce::Component& { ui().termsGate.show(); return ui().termsGate; } },
    };

    for (const auto& cover : covers)
    {
        SCOPED_TRACE (cover.name);
        auto& shown = cover.show();
        window->pump();
        // The cover itself takes the focus and none of its buttons; the false in the next line
        // rules those out. A focused button would take Space as a press, which is the next test's
        // subject.
        shown.grabKeyboardFocus();
        ASSERT_TRUE (shown.hasKeyboardFocus (false));

        // Space starts the host's transport, Escape and letters are the host's too.
        for (const auto& key : { juce::KeyPress (juce::KeyPress::spaceKey), juce::KeyPress (juce::KeyPress::escapeKey),
                                 juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 's') })
            EXPECT_FALSE (window->key (key)) << key.getTextDescription();

        EXPECT_FALSE (processor->playback.playing.load());
        EXPECT_TRUE (qx::test::isVisibleInTree (shown));
        // Put away by hand, because Escape is not supposed to close it, so that the next cover is
        // shown alone.
        shown.setVisible (false);
        window->pump();
    }
}

TEST_F (EditorLayoutTest, SpaceAndReturnPressTheFocusedButtonRatherThanPlay)
{
    finishJob ("pianomorv");
    ASSERT_TRUE (ui().transportBar.isVisible());

    for (const auto key : { juce::KeyPress::spaceKey, juce::KeyPress::returnKey })
    {
        // Pressing the button closes the tour, so it is opened and its button looked up again for
        // each key.
        ui().accountMenu.onQuickTour();
        window->pump();
        auto* getStarted = qx::test::findButton (ui().onboarding, "Get started");
        ASSERT_NE (getStarted, nullptr);
        window->focus (*getStarted);

        EXPECT_TRUE (window->key (key));
        EXPECT_FALSE (ui().onboarding.isVisible());
        EXPECT_FALSE (processor->playback.playing.load());
    }
}

TEST_F (EditorLayoutTest, EveryControlThatTakesTheFocusShowsIt)
{
    // The input screen with a file, the terms gate over it (only its own controls can be
    // reached), and the sign-in screen.
    const std::function<juce::Component&()> screens[] = {
        [this]() -> juce::Component& { dropFile(); return *editor; },
        [this]() -> juce::Component& { ui().termsGate.show(); return ui().termsGate; },
        [this]() -> juce::Component& { ui().termsGate.setVisible (false); ui().accountMenu.onLogOut(); return *editor; },
    };

    // One ring serves the whole editor and marks whichever control has the focus, so it is looked
    // up once and used for every screen.
    auto* ring = findChild<FocusRingComponent> (*editor);
    ASSERT_NE (ring, nullptr);

    // The order matters, as each screen builds on the one before: a file is dropped, the gate
    // opens over it, then the gate is hidden and the user signed out.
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

        // Without this, a screen on which no control was found would pass with nothing checked.
        EXPECT_GE (controls, 2) << "the screen's controls were reached";
    }
}

TEST_F (EditorLayoutTest, TheRenameTooltipShowsUnderThePointerAndItsWindowLivesOnlyThere)
{
    dropFile();
    auto* rename = findChild<juce::Button> (ui().loadedCard, [] (juce::Button& b) { return b.getName() == "Rename" || b.getTooltip().isNotEmpty(); });
    ASSERT_NE (rename, nullptr);

    // A tooltip window asks where the pointer is several times a second for as long as it lives.
    window->move (window->centreOf (ui().configPanel));
    EXPECT_EQ (findChild<juce::TooltipWindow> (*editor), nullptr) << "over a control with no tip";

    window->move (window->centreOf (*rename));
    auto* tips = findChild<juce::TooltipWindow> (*editor);
    ASSERT_NE (tips, nullptr);
    EXPECT_EQ (tips->getTipFor (*rename), juce::String::fromUTF8 (u8"Rename — easier to find later"));
    // JUCE shows a tip only after the pointer has rested for a while, so the window exists before
    // it can be seen.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return tips->isShowing(); }, 5000));

    // This move is expected to take the tooltip window away, so the pointer in tips must not be
    // used from here on.
    window->move (window->centreOf (ui().configPanel));
    EXPECT_EQ (findChild<juce::TooltipWindow> (*editor), nullptr) << "the pointer left the tip's control";

    window->move (window->centreOf (*rename));
    EXPECT_NE (findChild<juce::TooltipWindow> (*editor), nullptr) << "back on it";

    // 40 px past the right edge, so the pointer is over no part of the editor at all.
    window->move (juce::Point<int> (editor->getWidth() + 40, editor->getHeight() / 2));
    EXPECT_EQ (findChild<juce::TooltipWindow> (*editor), nullptr) << "the pointer left the window";
}

TEST_F (EditorLayoutTest, HidingTheWindowClosesTheInstrumentList)
{
    dropFile();
    window->click (ui().configPanel.getPicker());
    ASSERT_TRUE (ui().configPanel.getPicker().isOverlayOpen());

    editor->setVisible (false);
    EXPECT_FALSE (ui().configPanel.getPicker().isOverlayOpen());
    // Showing the editor again must not bring the list back: hiding has to close it and not merely
    // take it out of sight.
    editor->setVisible (true);
    EXPECT_FALSE (ui().configPanel.getPicker().isOverlayOpen());
}

//==============================================================================
// What lies above the screens.

namespace
{
/** A signed-in window with the result of a finished job, whose download menu can open. */
struct EditorLayersTest : EditorLayoutTest
{
    void SetUp() override
    {
        EditorLayoutTest::SetUp();
        hub->seedDemoHistory();
        // The session gets the id of a conversion the hub knows, so that a download has something
        // to refer to, and gets it before finishJob() brings up the result.
        processor->session.conversionId = hub->addConversion ("pianomorv");
        finishJob ("pianomorv");
    }

    // Opening the overlay does not mean its list is there. A showing Download button does, so
    // callers can click one as soon as this returns.
    void openHistory()
    {
        window->click (ui().avatarButton);
        clickButton ("My transcriptions");
        ASSERT_TRUE (runMessageLoopUntil ([this] { return findButton (ui().historyOverlay, "Download") != nullptr; }, 5000));
    }

    /** The window's pixels where the status line lies, with the line shown and with it hidden. */
    bool statusLineIsSeen()
    {
        // A line covered by another layer leaves both pictures equal, so false means that it
        // cannot be seen. The method leaves the line hidden and can be called again for the next
        // layer.
        ui().showTransientStatus ("Download failed");
        window->pump();
        // Read while the line is shown and used for both pictures, so that they cover the same
        // pixels.
        const auto area = ui().statusLabel.getBounds();
        const auto shown = window->snapshot().getClippedImage (area);
        ui().statusLabel.setVisible (false);
        window->pump();
        const auto hidden = window->snapshot().getClippedImage (area);

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                if (shown.getPixelAt (x, y) != hidden.getPixelAt (x, y))
                    return true;

        return false;
    }

    // Within this fixture the name findButton means this method. It accepts only buttons that are
    // showing, so one in a closed layer is not found, and the result is then null.
    static juce::Button* findButton (const juce::Component& root, const juce::String& name)
    {
        return findChild<juce::Button> (root, [&] (juce::Button& b) { return b.getName() == name && b.isShowing(); });
    }
};
} // namespace

TEST_F (EditorLayersTest, EscapeClosesTheFormatMenuBeforeWhatLiesBeneath)
{
    // Over a result.
    window->click (ui().footer.getDownloadButton());
    ASSERT_TRUE (ui().formatMenu.isVisible());
    EXPECT_TRUE (window->key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (ui().formatMenu.isVisible());

    // Over My transcriptions: the menu first, then the overlay.
    openHistory();
    window->click (*findButton (ui().historyOverlay, "Download"));
    ASSERT_TRUE (ui().formatMenu.isVisible());
    EXPECT_TRUE (window->key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (ui().formatMenu.isVisible());
    EXPECT_TRUE (ui().historyOverlay.isVisible()) << "the overlay stays under a closed menu";
    // One press closes one layer, so the overlay needs an Escape of its own.
    EXPECT_TRUE (window->key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (ui().historyOverlay.isVisible());
}

TEST_F (EditorLayersTest, WhileAResultIsWatchedNoTextEditorListensToTheDesktopsMouse)
{
    // Each of the framework's text editors has the desktop ask the X server where the pointer
    // is 10 to 50 times a second for as long as it exists.
    const auto editors = [this]
    {
        window->pump();
        return findChildren<juce::TextEditor> (*editor);
    };
    EXPECT_TRUE (editors().empty()) << "on the result";

    openHistory();
    const auto inHistory = editors();
    // The one editor is the search field, which has to exist only as long as the overlay does.
    ASSERT_EQ (inHistory.size(), 1u);
    EXPECT_EQ (inHistory.front()->getTextToShowWhenEmpty(), juce::String::fromUTF8 (u8"Search…"));
    window->focus (ui().historyOverlay.panel.searchField);
    window->type ("piano");
    // A single Escape closes the overlay even with text in the search field. The field may go a
    // little later, hence the wait.
    EXPECT_TRUE (window->key (juce::KeyPress::escapeKey));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return editors().empty(); }, 2000)) << "the overlay closed";

    openHistory();
    ASSERT_EQ (editors().size(), 1u);
    EXPECT_EQ (ui().historyOverlay.panel.searchField.getText(), juce::String()) << "a new list starts unfiltered";
}

TEST_F (EditorLayersTest, TheFormatMenuTakesTheKeys)
{
    window->click (ui().footer.getDownloadButton());
    ASSERT_TRUE (ui().formatMenu.isVisible());
    // -1 means that no row is highlighted, so the first Down leads to row 0, the second to row 1,
    // and Up back to row 0.
    EXPECT_EQ (ui().formatMenu.getHoverRow(), -1);

    EXPECT_TRUE (window->key (juce::KeyPress::downKey));
    EXPECT_TRUE (window->key (juce::KeyPress::downKey));
    EXPECT_EQ (ui().formatMenu.getHoverRow(), 1);
    EXPECT_TRUE (window->key (juce::KeyPress::upKey));
    EXPECT_EQ (ui().formatMenu.getHoverRow(), 0);

    // Return downloads the highlighted format, as a click on its row would.
    EXPECT_TRUE (window->key (juce::KeyPress::returnKey));
    // Depending on how fast the download ends, the first row is still busy or the menu has already
    // closed. Either one shows that Return started it.
    EXPECT_TRUE (ui().formatMenu.getRows().front().busy || ! ui().formatMenu.isVisible());
}

// Repeats the same check over three layers, since the line could be seen over the result and still
// lie beneath the menu or the overlay.
TEST_F (EditorLayersTest, TheStatusLineIsSeenAboveTheFormatMenuAndMyTranscriptions)
{
    EXPECT_TRUE (statusLineIsSeen()) << "over the result";

    window->click (ui().footer.getDownloadButton());
    EXPECT_TRUE (statusLineIsSeen()) << "over the format menu";
    window->key (juce::KeyPress::escapeKey);

    openHistory();
    EXPECT_TRUE (statusLineIsSeen()) << "over My transcriptions";
}

TEST_F (EditorLayersTest, TheUpdateBannerLiesBeneathTheAccountMenu)
{
    // The version result is filled in by hand and passed to the editor, so the banner shows
    // without waiting for a check.
    processor->cachedAppVersion = qx::AppVersionResult { true, "0.20.0", "0.27.0", "https://orvanel.example/dl" };
    ui().handleVersionCheckResult();
    ASSERT_TRUE (ui().updateBanner.isVisible());

    window->click (ui().avatarButton);
    ASSERT_TRUE (ui().accountMenu.isVisible());

    // Every point of the banner that the menu's panel covers belongs to the menu.
    auto* panel = ui().accountMenu.getChildComponent (0);
    ASSERT_NE (panel, nullptr);
    // The panel's bounds are relative to its parent and the banner's to the editor, so the panel's
    // are converted before the two are intersected.
    const auto panelArea = editor->getLocalArea (panel->getParentComponent(), panel->getBounds());
    const auto overlap = panelArea.getIntersection (ui().updateBanner.getBounds());
    // Without an overlap the points below would say nothing about which of the two lies on top.
    ASSERT_FALSE (overlap.isEmpty());

    // getBottomRight() lies just outside the rectangle: one starting at 10 with a width of 5 gives
    // 15, while its last pixel is 14. Taking 1 off each way keeps the point inside.
    for (const auto p : { overlap.getTopLeft(), overlap.getCentre(), overlap.getBottomRight() - juce::Point<int> (1, 1) })
    {
        auto* hit = window->componentAt (p);
        EXPECT_TRUE (hit == &ui().accountMenu || ui().accountMenu.isParentOf (hit)) << "at " << p.toString();
    }
}
