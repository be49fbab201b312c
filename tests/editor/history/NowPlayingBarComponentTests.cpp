/*
 * Tests the player bar at the foot of the overlay's panel, partly through the whole overlay and
 * partly alone in a window of its own. Through the overlay, clicks and seeks come out as hook
 * calls that PlayingScene records, while the player's state goes the other way: the overlay
 * fetches it on its tick and hands it to the bar. The bar stays hidden until setNowPlaying is
 * called, so the overlay tests call that before they touch it. The tests without an overlay call
 * setPlayerState directly and need no tick.
 */
#include <gtest/gtest.h>

#include "HistoryFixtures.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "ui/Palette.h"

using namespace qx::test;

namespace
{
/** The overlay with a job playing, its bar's hooks recorded. */
struct PlayingScene
{
    // Loads one job and connects the hooks, but starts nothing. A test has to call setNowPlaying
    // before the bar can be seen or clicked.
    PlayingScene()
        : window (700, 640)
    {
        window.root().addAndMakeVisible (overlay);
        overlay.setBounds (window.root().getLocalBounds());
        overlay.setItems ({ historyItem ("conv-1", "Moonlight sonata", "pianomorv", true, 1) });

        overlay.onTogglePlay = [this] { events.add ("toggle"); };
        overlay.onClosePlayer = [this] { events.add ("close player"); };
        overlay.onNudge = [this] (double s) { events.add ("nudge " + juce::String (s)); };
        overlay.onSeek = [this] (double f) { seeks.push_back (f); };
        // Returns a copy of state, so a test changes the player by assigning to it and then waits
        // for the overlay to ask again.
        overlay.getPlayerState = [this] { return state; };
        window.pump();
    }

    NowPlayingBarComponent& bar() { return overlay.panel.nowPlayingBar; }

    UiWindow window;
    MyTranscriptionsOverlay overlay;
    juce::StringArray events;
    std::vector<double> seeks;
    MyTranscriptionsOverlay::PlayerState state;
};
} // namespace

TEST (NowPlayingBarComponent, AppearsWithTheJobAndTakesItsHeightFromTheList)
{
    PlayingScene scene;
    // Taken while the bar is still hidden, as the reference both for the 90 px the list gives up
    // and for getting them back.
    const auto listHeight = scene.overlay.panel.viewport.getHeight();
    EXPECT_FALSE (isVisibleInTree (scene.bar()));

    scene.overlay.setNowPlaying (historyItem ("conv-1", "Moonlight sonata", "pianomorv", true, 1));
    scene.window.pump();

    EXPECT_TRUE (isVisibleInTree (scene.bar()));
    // In the panel's coordinates: the 114 px bar starts at 560 - 114 = 446 and spans the full
    // width. The list gives up only 90 px, 24 fewer than the bar is high.
    EXPECT_EQ (scene.bar().getBounds(), juce::Rectangle<int> (0, 560 - 114, 560, 114));
    EXPECT_EQ (scene.overlay.panel.viewport.getHeight(), listHeight - 90);
    EXPECT_EQ (scene.bar().title, "Moonlight sonata");
    EXPECT_EQ (scene.bar().subtitle, "piano - Arrangement");
    EXPECT_EQ (scene.bar().appName, "pianomorv");

    // Another job replaces the texts; hiding gives the height back and keeps them.
    scene.overlay.setNowPlaying (historyItem ("conv-2", "Blues", "guitarmorv"));
    EXPECT_EQ (scene.bar().title, "Blues");
    scene.overlay.hideNowPlaying();
    EXPECT_FALSE (isVisibleInTree (scene.bar()));
    EXPECT_EQ (scene.overlay.panel.viewport.getHeight(), listHeight);
    EXPECT_EQ (scene.bar().title, "Blues");
}

TEST (NowPlayingBarComponent, ButtonsReachTheOverlaysHooks)
{
    PlayingScene scene;
    scene.overlay.setNowPlaying (historyItem ("conv-1", "Moonlight sonata"));
    scene.window.pump();

    for (const auto* name : { "Back 10s", "Play/Pause", "Forward 10s", "Close player" })
    {
        auto* button = findChild<juce::Button> (scene.bar(), [name] (juce::Button& b) { return b.getName() == name; });
        ASSERT_NE (button, nullptr) << name;
        EXPECT_TRUE (isVisibleInTree (*button)) << name;
        EXPECT_EQ (button->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor)) << name;
        scene.window.click (*button);
    }

    // Comparing the whole array checks the order and also that no click set off a second hook.
    // Back and forward share onNudge and differ only in the sign of the seconds.
    EXPECT_EQ (scene.events, juce::StringArray ({ "nudge -10", "toggle", "nudge 10", "close player" }));
}

TEST (NowPlayingBarComponent, SeeksFromPressesOnTheTrackAndJustAboveOrBelowIt)
{
    PlayingScene scene;
    scene.overlay.setNowPlaying (historyItem ("conv-1", "Moonlight sonata"));
    scene.window.pump();

    const auto area = scene.bar().seekArea.toNearestInt();
    EXPECT_EQ (area, juce::Rectangle<int> (72, 74, 560 - 56 - 88, 14));

    struct Case
    {
        const char* name;
        juce::Point<int> local;
        double fraction; // negative: no seek
    };

    // The area spans x 72 to 488 and y 74 to 88. The fraction is the distance from its left edge
    // over its width: a quarter of 416 is 104, so x = 176 gives 104 / 416 = 0.25. Above and below,
    // presses 7 px away still count and one 9 px above does not. Sideways there is no such margin,
    // and the right edge at 488 is already outside.
    const Case cases[] = {
        { "the middle", { area.getCentreX(), area.getCentreY() }, 0.5 },
        { "the left edge", { area.getX(), area.getCentreY() }, 0.0 },
        { "7 px above", { area.getX() + area.getWidth() / 4, area.getY() - 7 }, 0.25 },
        { "7 px below", { area.getX() + area.getWidth() / 4, area.getBottom() + 7 }, 0.25 },
        { "9 px above", { area.getCentreX(), area.getY() - 9 }, -1.0 },
        { "left of the track", { area.getX() - 2, area.getCentreY() }, -1.0 },
        { "the right edge", { area.getRight(), area.getCentreY() }, -1.0 },
    };

    for (const auto& c : cases)
    {
        scene.seeks.clear();
        scene.window.click (scene.window.pointIn (scene.bar(), c.local));

        if (c.fraction < 0.0)
        {
            EXPECT_TRUE (scene.seeks.empty()) << c.name;
        }
        else
        {
            ASSERT_EQ (scene.seeks.size(), 1u) << c.name;
            EXPECT_NEAR (scene.seeks[0], c.fraction, 0.01) << c.name;
        }
    }

    // A drag along the track keeps seeking.
    scene.seeks.clear();
    scene.window.drag (scene.window.pointIn (scene.bar(), { area.getX() + 10, area.getCentreY() }),
                       scene.window.pointIn (scene.bar(), { area.getRight() - 10, area.getCentreY() }));
    // More than a press and a release can account for, so the moves in between must seek as well.
    // The fractions run from about 10 / 416 = 0.02 to 406 / 416 = 0.98.
    ASSERT_GE (scene.seeks.size(), 3u);
    EXPECT_LT (scene.seeks.front(), scene.seeks.back());
}

TEST (NowPlayingBarComponent, TickCopiesThePlayerStateIntoTheBar)
{
    PlayingScene scene;
    scene.overlay.setNowPlaying (historyItem ("conv-1", "Moonlight sonata"));
    scene.state = { 125.9, 200.0, true };

    // The play button's flag serves as the sign that a tick has come through; the position and
    // length are read after it and must have arrived with the same tick.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return scene.bar().playPauseButton.playing; }, 1000));
    EXPECT_DOUBLE_EQ (scene.bar().positionSeconds, 125.9);
    EXPECT_DOUBLE_EQ (scene.bar().lengthSeconds, 200.0);

    // Negative times from the player are held at 0 in the bar.
    scene.state = { -3.0, -1.0, false };
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! scene.bar().playPauseButton.playing; }, 1000));
    EXPECT_EQ (scene.bar().positionSeconds, 0.0);
    EXPECT_EQ (scene.bar().lengthSeconds, 0.0);
}

TEST (NowPlayingBarComponent, ProgressFillFollowsThePositionAndIsEmptyWithoutALength)
{
    NowPlayingBarComponent bar;
    UiWindow window (bar, 560, 114);
    bar.setTrack ("pianomorv", "Song", "piano - Solo");
    // The drawn line is taken to be 4 px high, 5 px below the top of the seek area; if its
    // painting moves, these numbers must move with it. With the area at (72, 74) and 416 px wide,
    // the quarter is probed at x = 176 and y = 81.
    const auto track = bar.seekArea.withTrimmedTop (5.0f).withHeight (4.0f);
    const auto y = (int) track.getCentreY();
    const auto quarter = (int) (track.getX() + track.getWidth() * 0.25f);

    const auto isFill = [] (juce::Colour c) { return c.getBrightness() > 0.85f; };

    // 100 of 200 seconds fills the line up to its middle at x = 280, so the probe at 176 is bright
    // and the one at three quarters, 384, is not.
    bar.setPlayerState (100.0, 200.0, true);
    auto image = window.snapshot();
    EXPECT_TRUE (isFill (image.getPixelAt (quarter, y))) << "half played: the first quarter is filled";
    EXPECT_FALSE (isFill (image.getPixelAt ((int) (track.getX() + track.getWidth() * 0.75f), y)));

    // A length of 0 gives no fraction to draw: the fill must be gone and the knob must sit at the
    // left end, whatever the position says.
    bar.setPlayerState (30.0, 0.0, false);
    image = window.snapshot();
    EXPECT_FALSE (isFill (image.getPixelAt (quarter, y))) << "no length, no fill";
    EXPECT_TRUE (isFill (image.getPixelAt ((int) track.getX() + 1, y))) << "the knob at the start";
}

TEST (NowPlayingBarComponent, ATitleInAnotherScriptDrawsNoMissingGlyphBox)
{
    PlayingScene scene;
    const auto title = mixedScriptTitle();
    // Goes through setNowPlaying, so the title takes the same way into the bar as that of a job
    // the user plays.
    const auto show = [&] (const juce::String& t) { scene.overlay.setNowPlaying (historyItem ("conv-1", t)); };

    // The list's own row keeps the first title; only the bar changes.
    for (const auto changed : pixelsChangedByBoxing (scene.window, show, title, title.indexOf (juce::String::fromUTF8 (u8"春"))))
        EXPECT_GT (changed, 20);

    EXPECT_EQ (scene.bar().title, title);
}

TEST (NowPlayingBarComponent, ThePositionNeverReadsPastTheLength)
{
    struct Case
    {
        double position, length, shown;
    };

    // The engine's position runs on through the song's tail: "1:04 / 1:03" is not to be read.
    const Case cases[] = { { 64.4, 63.9, 63.9 }, { 30.0, 0.0, 0.0 }, { -3.0, 10.0, 0.0 }, { 5.0, 10.0, 5.0 } };

    NowPlayingBarComponent bar;
    UiWindow window (bar, 560, 114);

    for (const auto& c : cases)
    {
        bar.setPlayerState (c.position, c.length, true);
        EXPECT_DOUBLE_EQ (bar.positionSeconds, c.shown) << c.position << " of " << c.length;
        EXPECT_LE (bar.positionSeconds, bar.lengthSeconds);
    }
}
