#include "ui/input/CaptureCardComponent.h"

#include "support/MessageLoop.h"
#include "support/UiHarness.h"
#include "ui/BrandFonts.h"
#include "ui/Palette.h"

#include <gmock/gmock.h>

#include <limits>

using Engine = qx::CaptureEngine;
using qx::test::runMessageLoopUntil;
using qx::test::UiWindow;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int width = 516, height = 300;

/** A capture card on a real window over a real capture engine, with blocks fed as a host would. */
struct CaptureCardTest : ::testing::Test
{
    CaptureCardTest()
    {
        Engine::capturesFolder().deleteRecursively();
        engine.prepare (rate, block);
        card.onArm = [this] { engine.arm(); };
        card.onStateChanged = [this] { seen.push_back (engine.state.load()); };
    }

    ~CaptureCardTest() override
    {
        engine.cancel();
        Engine::capturesFolder().deleteRecursively();
    }

    void feed (juce::int64 numSamples, float level, bool playing = true)
    {
        juce::AudioBuffer<float> buffer (2, block);

        while (numSamples > 0)
        {
            const auto n = (int) juce::jmin ((juce::int64) block, numSamples);
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, level * std::sin (0.05f * (float) i)); // a tone
            buffer.setSample (0, 0, level); // its peak, exactly
            engine.process (buffer, playing);
            numSamples -= n;
        }
    }

    /** The card's button, shown or not. */
    juce::Button& armButton()
    {
        auto* button = qx::test::findChild<juce::Button> (card, [] (juce::Button& b) { return b.getButtonText() == "Arm capture"; });
        EXPECT_NE (button, nullptr);
        return *button;
    }

    void armThroughTheButton()
    {
        ASSERT_NE (qx::test::findButton (window.root(), "Arm capture"), nullptr);
        window.click (armButton());
        ASSERT_EQ (engine.state.load(), Engine::armed);
    }

    void startCapturing (float level = 1.0f)
    {
        armThroughTheButton();
        feed (block, level);
        ASSERT_EQ (engine.state.load(), Engine::capturing);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return seen.size() >= 2; }, 2000));
    }

    /** The middle of meter bar i, 18 px above the bars' centre line: lit only by a loud bar. */
    bool barIsTall (const juce::Image& image, int i) const
    {
        const auto cw = (float) (width - 40);
        const auto mw = juce::jmin (cw, 520.0f);
        const auto step = mw / 96.0f;
        const auto x = (cw - mw) / 2.0f + 20.0f + (float) i * step + juce::jmax (step - 1.0f, 1.0f) / 2.0f;
        const auto m = (float) (height - 32) / 2.0f + 16.0f;
        return image.getPixelAt ((int) x, (int) (m + 3.0f - 18.0f)).getRed() > 150;
    }

    int tallBars (const juce::Image& image) const
    {
        auto n = 0;
        for (int i = 0; i < 96; ++i)
            n += barIsTall (image, i) ? 1 : 0;
        return n;
    }

    // What the callbacks write to outlives the card, whose timer may still tick while the window goes.
    std::vector<int> seen;
    Engine engine;
    CaptureCardComponent card { engine };
    UiWindow window { card, width, height };
};
} // namespace

TEST_F (CaptureCardTest, FollowsARealEngineWithOneStateChangePerState)
{
    EXPECT_TRUE (qx::test::isVisibleInTree (armButton()));

    card.setStatusText ("Nothing captured");
    armThroughTheButton();
    EXPECT_EQ (card.getStatusText(), ""); // arming clears the last message
    EXPECT_FALSE (armButton().isVisible());
    EXPECT_EQ (card.getLiveText(), juce::String::fromUTF8 (u8"Press play in your DAW — capture starts automatically"));

    // Ticks that see no change report nothing.
    qx::test::runMessageLoopFor (700);
    EXPECT_THAT (seen, ::testing::ElementsAre (Engine::armed));

    feed (block, 0.5f, false); // transport stopped: still waiting
    feed (block, 0.0005f); // below the threshold
    qx::test::runMessageLoopFor (300);
    EXPECT_THAT (seen, ::testing::ElementsAre (Engine::armed));

    feed ((juce::int64) (7.5 * rate), 0.5f);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return seen.size() == 2; }, 2000));
    EXPECT_THAT (seen, ::testing::ElementsAre (Engine::armed, Engine::capturing));
    EXPECT_EQ (card.getLiveText(), juce::String::fromUTF8 (u8"Capturing… 0:07"));
    qx::test::runMessageLoopFor (600);
    EXPECT_EQ (seen.size(), 2u);

    feed (block, 0.5f, false); // the transport stops: the engine finishes the file
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seen.empty() && seen.back() == Engine::idle; }, 5000));
    qx::test::runMessageLoopFor (600);

    // The short stopping state may fall between two refreshes; every change shows once.
    const std::vector<int> withStopping { Engine::armed, Engine::capturing, Engine::stopping, Engine::idle };
    const std::vector<int> withoutStopping { Engine::armed, Engine::capturing, Engine::idle };
    EXPECT_TRUE (seen == withStopping || seen == withoutStopping) << ::testing::PrintToString (seen);
    EXPECT_TRUE (qx::test::isVisibleInTree (armButton()));
    EXPECT_EQ (card.getLiveText(), "");
}

TEST (CaptureCardComponent, RunningTimeIsWholeSecondsOfTheSampleCount)
{
    struct Case
    {
        juce::int64 samples;
        double sampleRate;
        const char* expected;
    };

    const Case cases[] = {
        { 360000, 48000.0, "0:07" },
        { 75 * 44100, 44100.0, "1:15" },
        { 44099, 44100.0, "0:00" },
        { 3000000000LL, 48000.0, "1041:40" }, // past 32 bits of samples
        { 48000, 48000.9, "0:01" }, // the rate's whole part
        { 48000, 0.0, "0:00" },
        { 48000, 0.5, "0:00" },
        { 48000, std::numeric_limits<double>::quiet_NaN(), "0:00" },
        { 48000, std::numeric_limits<double>::infinity(), "0:00" },
        { 48000, 1.0e300, "0:00" },
        { -5, 48000.0, "0:00" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (CaptureCardComponent::formatElapsed (c.samples, c.sampleRate), c.expected) << c.samples << " at " << c.sampleRate;
}

TEST_F (CaptureCardTest, MeterRunsOnlyWhileTheCardShowsAndRestartsFromSilence)
{
    startCapturing (1.0f);

    // Levels arrive from the right until most of the history is loud.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return barIsTall (window.snapshot(), 30); }, 15000));
    EXPECT_GT (tallBars (window.snapshot()), 60);

    card.setVisible (false);
    qx::test::runMessageLoopFor (700);
    card.setVisible (true);

    // Shown again, the meter starts over from 96 silent bars (a meter that ran on while hidden,
    // or kept its old history, would show the loud ones).
    juce::Image image;
    ASSERT_TRUE (runMessageLoopUntil ([&] { image = window.snapshot(); return tallBars (image) < 12; }, 5000));
    EXPECT_FALSE (barIsTall (image, 0));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return barIsTall (window.snapshot(), 95); }, 5000));
}

TEST_F (CaptureCardTest, LevelsThatAreNoNumberOrNegativeShowSilence)
{
    startCapturing (0.0f + 1.0e-2f);
    auto& level = engine.peakLevel;

    struct Case
    {
        const char* what;
        float value;
        bool tall;
    };

    const Case cases[] = {
        { "full scale", 1.0f, true },
        { "NaN", std::numeric_limits<float>::quiet_NaN(), false },
        { "over full scale", 7.0f, true },
        { "minus one", -1.0f, false },
        { "infinity", std::numeric_limits<float>::infinity(), true },
        { "minus infinity", -std::numeric_limits<float>::infinity(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        level.store (c.value); // as the audio thread writes it

        // Once the value has filled a few slots at the right, the newest bars show it (each case
        // differs from the one before, so this waits for a real change).
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          {
                                              const auto image = window.snapshot();
                                              return barIsTall (image, 95) == c.tall && barIsTall (image, 94) == c.tall;
                                          },
                                          5000));
    }

    for (const auto& [value, expected] : std::vector<std::pair<float, float>> { { std::numeric_limits<float>::quiet_NaN(), 0.0f },
                                                                               { -0.0f, 0.0f },
                                                                               { 0.5f, 0.5f },
                                                                               { 2.0f, 1.0f },
                                                                               { std::numeric_limits<float>::infinity(), 1.0f } })
        EXPECT_EQ (CaptureCardComponent::meterLevel (value), expected) << value;
}

TEST_F (CaptureCardTest, ArmedFaceBlinks)
{
    armThroughTheButton();
    window.pump();

    // The dot of the badge: opaque while the blink is on, faint while off.
    const auto m = (float) (height - 32) / 2.0f + 16.0f;
    const auto tw = getSansFont (12.0f, semiBold).getStringWidthFloat ("ARMED");
    const juce::Point<int> dot ((int) ((float) width / 2.0f - (tw + 20.0f) / 2.0f + 5.5f), (int) (m - 44.0f + 5.5f));
    auto dotRed = [&] (const juce::Image& image) { return (int) image.getPixelAt (dot.x, dot.y).getRed(); };

    const auto on = dotRed (window.snapshot());
    EXPECT_GT (on, 230);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return dotRed (window.snapshot()) < 120; }, 1500));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return dotRed (window.snapshot()) > 230; }, 1500));
}

TEST (CaptureCardComponentLayout, ButtonSitsBelowTheContentBlockThatIsCentredAndNeverTooHigh)
{
    Engine engine;

    struct Case
    {
        int height;
        float contentTop;
        juce::Rectangle<int> button;
    };

    const Case cases[] = {
        { 300, 60.0f, { 193, 202, 130, 38 } }, // with the icon tile: a 180-px block
        { 199, 42.0f, { 193, 119, 130, 38 } },
        { 150, 17.5f, { 193, 94, 130, 38 } },
        { 120, 16.0f, { 193, 93, 130, 38 } }, // never closer than 16 px to the top
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        CaptureCardComponent card (engine);
        card.setSize (516, c.height);
        EXPECT_FLOAT_EQ (card.contentTop(), c.contentTop);
        const auto* button = qx::test::findButton (card, "Arm capture");
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getBounds(), c.button);
    }
}
