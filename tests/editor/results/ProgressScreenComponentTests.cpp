/*
 * Checks the progress screen's stage estimate, easing, painted bar and spinner. The estimate and
 * bar tests put the screen straight into a session state through its fields, move a manual clock,
 * then either ask for the estimate at that time or render the screen and count pixels. The clock
 * is created before the state is entered, because entering records the current time as the state's
 * start. The spinner tests use no manual clock: one relies on a real window and the message loop,
 * the other calls the timer callback by hand.
 */
#include <gtest/gtest.h>

#include "TransportFixtures.h"

#include "editor/results/ProgressScreenComponent.h"
#include "service/TranscriptionSession.h"
#include "support/MessageLoop.h"
#include "support/UiHarness.h"
#include "ui/Palette.h"

using qx::test::ManualUiClock;
using State = qx::TranscriptionSession::State;

namespace
{
constexpr int width = 560, height = 400;


/** How many pixels of a stage segment's middle row carry the bar's blue-ended gradient. */
int filledPixelsOf (const juce::Image& image, int segment)
{
    // This repeats the screen's own layout arithmetic, so a change of layout there must be made
    // here too. At 560 by 400, top is 105, the sampled row is 275, and the 460-pixel bar starts at
    // x = 50 with segments 115 pixels wide.
    const auto top = std::max (height / 2 - 95, 8);
    const auto y = top + 168 + 2;
    const auto barWidth = std::min (width - 20, 460);
    const auto x0 = width / 2 - barWidth / 2 + segment * barWidth / 4;
    int filled = 0;

    for (int x = x0; x < x0 + barWidth / 4; ++x)
        if (image.getPixelAt (x, y).getBlue() > 200)
            ++filled;

    return filled;
}

// Stamps the state with the present time, so any later clock advance is exactly the time spent in
// that state. Call it after creating the manual clock and before advancing it.
void enter (ProgressScreenComponent& screen, int state, bool youtube = false)
{
    screen.sessionState = state;
    screen.youtubeJob = youtube;
    screen.stateSinceMs = qx::uiNowMs();
}
} // namespace

// Processing covers two stages, split at a third of the expected time: 55 / 3 = 18.33 s for a file
// and 70 / 3 = 23.33 s for YouTube. The cases at 18.3 and 18.34 s, and at 23.3 and 23.34 s, sit
// just either side of those limits.
TEST (ProgressScreenComponent, ShowsTheStageOfTheTimeSpentInTheSessionsState)
{
    struct Case
    {
        const char* what;
        int state;
        bool youtube;
        double seconds;
        int stage;
    };

    const Case cases[] {
        { "upload just begun", State::uploading, false, 0.0, 0 },
        { "file job entering processing", State::processing, false, 0.0, 1 },
        { "file job just before a third of 55 s", State::processing, false, 18.3, 1 },
        { "file job past a third of 55 s", State::processing, false, 18.34, 2 },
        { "YouTube job still analysing at 23.3 s", State::processing, true, 23.3, 1 },
        { "YouTube job past a third of 70 s", State::processing, true, 23.34, 2 },
        { "file job processing for an hour", State::processing, false, 3600.0, 2 },
        { "download", State::downloading, false, 2.0, 3 },
        { "done", State::done, false, 0.0, 3 },
        { "idle", State::idle, false, 10.0, 0 },
        { "failed", State::failed, false, 10.0, 0 },
    };

    for (const auto& c : cases)
    {
        // A new clock and screen for each case keep elapsed time from carrying over into the next
        // one.
        ManualUiClock clock;
        ProgressScreenComponent screen;
        enter (screen, c.state, c.youtube);
        clock.advance (c.seconds * 1000.0);

        EXPECT_EQ (screen.estimateAt (qx::uiNowMs()).stage, c.stage) << c.what;
    }
}

TEST (ProgressScreenComponent, FillRisesQuicklyAndNeverPassesNinetyFivePercent)
{
    // Expected fills follow from the share p of the stage that has passed. Four of eight upload
    // seconds give p = 0.5 and 1 − 0.25 = 0.75; one download second gives 0.4375, so p = 0.25 of a
    // four-second stage. Done is the one state that expects a full 1.0.
    struct Case
    {
        int state;
        bool youtube;
        double seconds;
        float fill;
    };

    // 1 − (1 − p)², at most 0.95; each stage restarts from an empty segment.
    const Case cases[] {
        { State::uploading, false, 0.0, 0.0f },
        { State::uploading, false, 4.0, 0.75f },
        { State::uploading, false, 8.0, 0.95f },
        { State::processing, false, 55.0 / 6.0, 0.75f },
        { State::processing, false, 55.0 / 3.0 + 0.001, 0.0f },
        { State::processing, true, 70.0 / 3.0 + 70.0 / 3.0, 0.75f },
        { State::processing, false, 1.0e7, 0.95f },
        { State::downloading, false, 1.0, 0.4375f },
        { State::downloading, false, -5.0, 0.0f }, // a clock behind the change counts as 0
        { State::done, false, 0.0, 1.0f },
        { State::idle, false, 100.0, 0.0f },
    };

    for (const auto& c : cases)
    {
        ManualUiClock clock;
        ProgressScreenComponent screen;
        enter (screen, c.state, c.youtube);
        clock.advance (c.seconds * 1000.0);

        EXPECT_NEAR (screen.estimateAt (qx::uiNowMs()).fill, c.fill, 1.0e-4f) << c.state << " at " << c.seconds << " s";
    }

    // A zero duration and an infinite elapsed time must both land on the cap instead of yielding
    // NaN or infinity.
    EXPECT_FLOAT_EQ (ProgressScreenComponent::ease (5.0, 0.0), 0.95f);
    EXPECT_FLOAT_EQ (ProgressScreenComponent::ease (std::numeric_limits<double>::infinity(), 8.0), 0.95f);
}

TEST (ProgressScreenComponent, BarShowsFinishedStagesFullAndTheCurrentOneNeverFull)
{
    ManualUiClock clock;
    ProgressScreenComponent screen;
    screen.setSize (width, height);
    // Must match the segment width used by the pixel counter, here 460 / 4 = 115. The slack of a
    // few pixels in the checks below allows for rounded ends.
    const auto segment = std::min (width - 20, 460) / 4;

    enter (screen, State::processing);
    auto image = qx::test::renderOnBackground (screen);
    EXPECT_GE (filledPixelsOf (image, 0), segment - 3) << "Upload is behind: full";
    EXPECT_LE (filledPixelsOf (image, 1), 4) << "Analyze has just begun: no more than the rounded stub";
    EXPECT_EQ (filledPixelsOf (image, 2), 0);

    clock.advance (1.0e9); // a job that never ends
    image = qx::test::renderOnBackground (screen);
    EXPECT_GE (filledPixelsOf (image, 1), segment - 3);
    // With 115-pixel segments the cap lies at 109.25 pixels, so these two bounds accept 106 to 111
    // filled pixels.
    EXPECT_LE (filledPixelsOf (image, 2), (int) std::ceil (0.95 * segment) + 1);
    EXPECT_GE (filledPixelsOf (image, 2), (int) (0.95 * segment) - 3);
    EXPECT_EQ (filledPixelsOf (image, 3), 0);

    // A repaint without a change of state keeps the running estimate; a new state starts again.
    enter (screen, State::downloading);
    image = qx::test::renderOnBackground (screen);
    EXPECT_GE (filledPixelsOf (image, 2), segment - 3);
    EXPECT_LE (filledPixelsOf (image, 3), 4);
}

TEST (ProgressScreenComponent, SpinnerTimerRunsExactlyWhileTheScreenShows)
{
    // Declared outside the window's block so that the screen outlives the window it is shown in.
    ProgressScreenComponent screen;
    screen.setVisible (true);
    EXPECT_FALSE (screen.isTimerRunning()) << "not on a window";

    {
        qx::test::UiWindow window (screen, width, height);
        EXPECT_TRUE (screen.isTimerRunning());
        EXPECT_EQ (screen.getTimerInterval(), 16);

        const auto before = screen.getSpinnerAngle();
        // Timer callbacks arrive through the message loop, so the angle cannot change until the
        // loop is run.
        EXPECT_TRUE (qx::test::runMessageLoopUntil ([&] { return screen.getSpinnerAngle() != before; }, 2000));

        screen.setVisible (false);
        EXPECT_FALSE (screen.isTimerRunning());

        screen.setVisible (true);
        EXPECT_TRUE (screen.isTimerRunning());

        window.root().setVisible (false); // an ancestor hidden
        EXPECT_FALSE (screen.isTimerRunning());
        window.root().setVisible (true);
        EXPECT_TRUE (screen.isTimerRunning());

        window.root().removeChildComponent (&screen);
        EXPECT_FALSE (screen.isTimerRunning());
    }

    EXPECT_FALSE (screen.isTimerRunning());
}

TEST (ProgressScreenComponent, SpinnerTurnsSixDegreesATickAndWrapsAtAFullTurn)
{
    ProgressScreenComponent screen;

    // One turn is 60 ticks of 2π / 60, so 200 ticks cross the wrap three times and the range is
    // checked after each tick.
    for (int i = 0; i < 200; ++i)
    {
        screen.timerCallback();
        ASSERT_GE (screen.getSpinnerAngle(), 0.0f);
        ASSERT_LE (screen.getSpinnerAngle(), juce::MathConstants<float>::twoPi);
    }

    // 200 ticks are three full turns and 20 ticks.
    EXPECT_NEAR (screen.getSpinnerAngle(), 20.0f * 0.10471976f, 1.0e-3f);
}

TEST (ProgressScreenComponent, ContentNeverStartsAboveEightPixelsInALowWindow)
{
    ManualUiClock clock;
    ProgressScreenComponent screen;
    enter (screen, State::uploading);
    // Half of 60 minus 95 is −65, which forces the content's top onto the lower limit of 8.
    screen.setSize (400, 60);
    const auto image = qx::test::renderOnBackground (screen);

    // The ring's top edge stands at 8 + 35 − 33 − 2 = 8: nothing above row 7 is drawn.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y), Palette::background) << x << "," << y;

    // Guards against an empty image passing the loop above: x = 200 is the middle of the width,
    // where the ring's top edge is drawn.
    EXPECT_NE (image.getPixelAt (200, 9), Palette::background);
}
