/*
 * Drives the transport bar against a real playback engine and reads the results from the engine's
 * sample position, the bar's texts, the reported progress and the painted pixels. The fixture
 * keeps a temporary folder, the engine, the bar and a list of the fractions the bar reported. A
 * test loads the song and font it needs, makes the bar and puts it on a window, where mouse events
 * and the timer reach it. Changes made directly on the engine show up after a refresh or a timer
 * tick. Further tests cover clock text, captions, instrument labels and the glyphs that the result
 * views draw.
 */
#include <gtest/gtest.h>

#include "TransportFixtures.h"

#include "core/PlaybackEngine.h"
#include "editor/results/TransportBarComponent.h"
#include "support/MessageLoop.h"
#include "support/MidiFiles.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/BrandFonts.h"
#include "ui/BrandTypeface.h"
#include "ui/Palette.h"

using qx::test::runMessageLoopUntil;
using qx::test::UiWindow;

namespace
{
constexpr double rate = 48000.0;
constexpr int width = 560, height = 64;

// The progress area spans x 18 … 542 along the top 20 px.
constexpr int areaLeft = 18, areaWidth = width - 36, areaMiddleY = 10;

juce::Point<int> inArea (double fraction)
{
    // Half the area is 18 + 262 = 280 exactly, so a press there maps back to 0.5 without a
    // rounding error. Other fractions may land up to half a pixel off: 0.2 gives 104.8, rounded to
    // 105, so x 123.
    return { areaLeft + (int) std::lround (fraction * areaWidth), areaMiddleY };
}

// Shared setup for the bar tests. The bar is not made in SetUp, so a test can choose whether a
// song or font is loaded before the bar first reads the engine.
struct TransportTest : ::testing::Test
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qx-transport", "", false);
    qx::PlaybackEngine engine;
    std::unique_ptr<TransportBarComponent> bar;
    // Fractions in the order the bar sent them, with -1 when there is no song. Tests clear the
    // list before the step they want to observe.
    std::vector<float> reported;

    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        engine.prepare (rate, 512);
    }

    void TearDown() override
    {
        // The bar must go first: its callback writes to the list of reports, which is declared
        // after the bar and would otherwise be destroyed before it.
        bar.reset();
        folder.deleteRecursively();
    }

    void makeBar()
    {
        bar = std::make_unique<TransportBarComponent> (engine);
        // Set after construction, so whatever the constructor does is not recorded; the first
        // entries come from showing the bar or from a refresh.
        bar->onProgress = [this] (float f) { reported.push_back (f); };
    }

    /** A song whose last note ends at 4 s. */
    void loadSong()
    {
        const auto file = folder.getChildFile ("song.mid");
        ASSERT_TRUE (qx::test::writeMidiFile (file, std::vector<qx::test::TestNote> { { 0.0, 1.0, 60 }, { 1.5, 2.5, 64 } }));
        ASSERT_TRUE (engine.loadMidi (file, 0, false));
        ASSERT_DOUBLE_EQ (engine.getDurationSeconds(), 4.0);
    }

    // Writes a small font and waits until the engine has it. Loading finishes in the background,
    // so the message loop has to run meanwhile; after 10 s the test fails.
    void loadFont()
    {
        const auto font = folder.getChildFile ("sine.sf2");
        ASSERT_TRUE (qx::test::writeSineFont (font));
        engine.startSoundFontLoad (font.getFullPathName());
        ASSERT_TRUE (runMessageLoopUntil ([this] { return engine.soundFontLoaded.load(); }, 10000));
    }

    double positionSeconds() const
    {
        // The engine counts in samples at the rate given to prepare, so 96,000 samples read as 2
        // s.
        return (double) engine.positionSamples.load() / rate;
    }
};

/** Whether the Play button's centre is lit by the play triangle (the pause bars leave it dark). */
bool showsPlayTriangle (UiWindow& window, juce::Component& playButton)
{
    const auto centre = window.centreOf (playButton);
    // The two pause bars have a gap in the middle, and the centre pixel falls into it; the
    // triangle covers that point.
    return window.snapshot().getPixelAt (centre.x, centre.y).getBrightness() > 0.9f;
}

// Counts bright, nearly colourless pixels in the progress area, which is how the tests tell
// whether the knob is drawn. The clip ends at y 20, so the bright elapsed time below it is left
// out.
int knobPixels (const juce::Image& image)
{
    return qx::test::countPixels (image.getClippedImage ({ 0, 0, width, 20 }),
                                  [] (juce::Colour c) { return c.getBrightness() > 0.8f && c.getSaturation() < 0.1f; });
}
} // namespace

TEST_F (TransportTest, WithoutASongReadsZeroAndIgnoresPressesInTheProgressArea)
{
    makeBar();
    UiWindow window (*bar, width, height);

    EXPECT_EQ (bar->getTimeText(), "0:00 / 0:00");
    ASSERT_FALSE (reported.empty());
    EXPECT_EQ (reported.back(), -1.0f);

    // The elapsed time is drawn brighter than the total after it; both are there.
    const auto time = window.snapshot().getClippedImage ({ 115, 20, 130, 44 });
    const auto elapsedInk = [] (juce::Colour c) { return c.getBrightness() > 0.7f; };
    // The two brightness ranges don't meet, so the bright elapsed digits can't pass for the total.
    // Clip coordinates count from the time area: the first 40 px hold the elapsed time, the next
    // 90 the rest.
    const auto totalInk = [] (juce::Colour c) { return c.getBrightness() > 0.4f && c.getBrightness() < 0.6f && c.getSaturation() > 0.2f; };
    EXPECT_GT (qx::test::countPixels (time.getClippedImage ({ 0, 0, 40, 44 }), elapsedInk), 20);
    EXPECT_GT (qx::test::countPixels (time.getClippedImage ({ 40, 0, 90, 44 }), totalInk), 20);

    reported.clear();
    window.click (inArea (0.5));
    window.drag (inArea (0.2), inArea (0.8));

    EXPECT_EQ (engine.positionSamples.load(), 0);
    // Passes with no reports or with any number of them, as long as each still says there is no
    // song.
    for (auto f : reported)
        EXPECT_EQ (f, -1.0f);
    EXPECT_EQ (bar->getProgressFraction(), -1.0f);
    EXPECT_EQ (knobPixels (window.snapshot()), 0) << "no filled part and no knob";
}

TEST_F (TransportTest, PressAtHalfTheAreaSeeksToHalfTheSong)
{
    loadSong();
    makeBar();
    UiWindow window (*bar, width, height);
    EXPECT_EQ (bar->getTimeText(), "0:00 / 0:04");

    reported.clear();
    window.press (inArea (0.5));

    // 262 of 524 px is 0.5, and half of the 4 s song is 2 s.
    EXPECT_DOUBLE_EQ (positionSeconds(), 2.0);
    ASSERT_FALSE (reported.empty());
    // The first report after the press is the one that counts; timer ticks may add more behind it.
    EXPECT_FLOAT_EQ (reported.front(), 0.5f);
    EXPECT_EQ (bar->getTimeText(), "0:02 / 0:04");
    EXPECT_GT (knobPixels (window.snapshot()), 20);

    // Dragging past either end keeps seeking, clamped to the song.
    window.dragTo ({ width + 200, 40 });
    EXPECT_DOUBLE_EQ (positionSeconds(), 4.0);
    EXPECT_FLOAT_EQ (bar->getProgressFraction(), 1.0f);
    window.dragTo ({ -100, 40 });
    EXPECT_DOUBLE_EQ (positionSeconds(), 0.0);
    window.release ({ -100, 40 });

    // A press below the area (beside the time and caption) never seeks.
    window.click ({ 400, 42 });
    EXPECT_DOUBLE_EQ (positionSeconds(), 0.0);
}

TEST_F (TransportTest, PositionPastTheEndReadsAsTheLength)
{
    loadSong();
    makeBar();
    engine.positionSamples.store ((juce::int64) (9.0 * rate)); // the engine plays a tail past the last note
    bar->refresh();

    // Unclamped, 9 s would read 0:09 and give a fraction of 2.25.
    EXPECT_EQ (bar->getTimeText(), "0:04 / 0:04");
    EXPECT_EQ (reported.back(), 1.0f);
}

TEST_F (TransportTest, PlayIconFollowsAPlayStateChangedElsewhere)
{
    loadFont();
    loadSong();
    makeBar();
    UiWindow window (*bar, width, height);
    auto* playButton = qx::test::findButton (window.root(), "Play");
    ASSERT_NE (playButton, nullptr);
    EXPECT_TRUE (showsPlayTriangle (window, *playButton));

    engine.play(); // as the editor's Space key would
    ASSERT_TRUE (engine.playing.load());
    // The engine was changed behind the bar's back, so the icon can turn only once a timer tick
    // rereads the state; the loop lets those ticks happen.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! showsPlayTriangle (window, *playButton); }, 2000));

    engine.stop(); // as the end of the song would
    EXPECT_TRUE (runMessageLoopUntil ([&] { return showsPlayTriangle (window, *playButton); }, 2000));
}

TEST_F (TransportTest, ButtonsReportToTheEditorAndTheBarRereadsTheEngine)
{
    loadFont();
    loadSong();
    makeBar();
    UiWindow window (*bar, width, height);
    int stops = 0;
    // The bar leaves starting and pausing to these callbacks and afterwards reads the engine again
    // to choose its icon.
    bar->onPlayPause = [this] { engine.playing.load() ? engine.pause() : engine.play(); };
    bar->onStop = [&] { ++stops; engine.stop(); };

    auto* playButton = qx::test::findButton (window.root(), "Play");
    auto* stopButton = qx::test::findButton (window.root(), "Stop");
    ASSERT_NE (playButton, nullptr);
    ASSERT_NE (stopButton, nullptr);

    window.click (*playButton);
    EXPECT_TRUE (engine.playing.load());
    // There is no wait between the click and this check, so the bar has to reread the engine right
    // after the callback.
    EXPECT_FALSE (showsPlayTriangle (window, *playButton)) << "the icon turned at once, not at the next tick";

    window.click (*stopButton);
    EXPECT_EQ (stops, 1);
    EXPECT_FALSE (engine.playing.load());
    EXPECT_TRUE (showsPlayTriangle (window, *playButton));

    // Without callbacks the buttons do nothing at all.
    bar->onPlayPause = nullptr;
    bar->onStop = nullptr;
    window.click (*playButton);
    window.click (*stopButton);
    // Playback was stopped before, so a Play button that reached the engine by itself would show
    // up here.
    EXPECT_FALSE (engine.playing.load());
}

TEST_F (TransportTest, TimerRunsOnlyWhileShownAtSeventeenMsPlayingAndAHundredOtherwise)
{
    loadFont();
    loadSong();
    makeBar();
    EXPECT_FALSE (bar->isTimerRunning()) << "not on a window";

    UiWindow window (*bar, width, height);
    EXPECT_TRUE (bar->isTimerRunning());
    EXPECT_EQ (bar->getTimerInterval(), TransportBarComponent::idleIntervalMs);

    engine.play();
    // The change of interval comes with the next idle tick, after about 100 ms; the 2 s limit is
    // only slack.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return bar->getTimerInterval() == TransportBarComponent::playingIntervalMs; }, 2000));

    engine.pause();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return bar->getTimerInterval() == TransportBarComponent::idleIntervalMs; }, 2000));

    bar->setVisible (false);
    EXPECT_FALSE (bar->isTimerRunning());

    // Playback starts while the timer is off, so no tick can notice it. Showing the bar must
    // therefore choose the interval from the engine's state at that moment.
    engine.play();
    bar->setVisible (true);
    EXPECT_TRUE (bar->isTimerRunning());
    EXPECT_EQ (bar->getTimerInterval(), TransportBarComponent::playingIntervalMs) << "shown again while playing";

    // Leaving the window has to stop the timer just as hiding does, although the bar itself is
    // still marked visible. The fixture goes on owning the bar.
    window.root().removeChildComponent (bar.get());
    EXPECT_FALSE (bar->isTimerRunning());
}

TEST_F (TransportTest, TimeAndProgressFollowTheEnginesPosition)
{
    loadSong();
    makeBar();
    UiWindow window (*bar, width, height);

    engine.positionSamples.store ((juce::int64) (3.7 * rate));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return bar->getTimeText() == "0:03 / 0:04"; }, 2000));
    // 3.7 s of 4 s is 0.925, while the clock drops the fraction and reads 0:03. The tolerance
    // absorbs the cut to whole samples and the float.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! reported.empty() && std::abs (reported.back() - 0.925f) < 1.0e-4f; }, 2000));
}

TEST_F (TransportTest, FollowingPlaybackLeavesTheBarAsAFreshPaintWouldDrawItAndRepaintsOnlyWhatMoved)
{
    loadSong();
    makeBar();
    // The bar sits in a holder so that the recorder, attached to the holder, sees the repaints the
    // bar asks for.
    juce::Component holder;
    holder.addAndMakeVisible (*bar);
    auto* recorder = new qx::test::RepaintRecorder (holder);
    // The holder takes ownership of the recorder, so it is not deleted here, and the pointer is
    // good only while the holder keeps it.
    holder.setCachedComponentImage (recorder);
    UiWindow window (holder, width, height);
    bar->setBounds (holder.getLocalBounds());

    auto screen = window.snapshot();
    // Painting the first snapshot and the layout may have asked for repaints; the list starts
    // empty for the frames.
    recorder->asked.clear();

    // Frames of 17 ms through the song, then a jump back to its start.
    for (double t = 0.0; t < 4.2; t += 0.017)
    {
        engine.positionSamples.store ((juce::int64) (t * rate));
        bar->refresh();
        // The picture is carried from frame to frame and brought up to date from the requested
        // areas, so a stretch the bar forgot to ask for stays stale and shows up in the comparison
        // below.
        recorder->update (screen);
    }
    engine.positionSamples.store (0);
    bar->refresh();
    recorder->update (screen);

    // Where a repaint's clip cuts a shape, JUCE shades the column at the cut a step darker than
    // an unclipped paint does; the hairline over the border there makes it two.
    EXPECT_EQ (qx::test::countDifferentPixels (screen, window.snapshot(), 2), 0);

    // A tenth of a pixel is no move; a few pixels repaint the stretch the knob crossed.
    recorder->asked.clear();
    // 0.5 ms is 24 samples, or about 0.07 px at 131 px a second.
    engine.positionSamples.store ((juce::int64) (0.0005 * rate));
    bar->refresh();
    EXPECT_TRUE (recorder->asked.isEmpty());

    // 30 ms is about 3.9 px. The clock still reads 0:00, so the request must stay within the 20 px
    // progress area and not reach the time text.
    engine.positionSamples.store ((juce::int64) (0.03 * rate));
    bar->refresh();
    const auto asked = recorder->asked.getBounds();
    EXPECT_FALSE (asked.isEmpty());
    EXPECT_LE (asked.getWidth(), 30);
    EXPECT_LE (asked.getBottom(), 20);
}

TEST (TransportBarComponent, ClockShowsMinutesAndTwoDigitSeconds)
{
    struct Case
    {
        double seconds;
        const char* text;
    };

    const Case cases[] {
        { 0.0, "0:00" },
        { 59.999, "0:59" },
        { 187.0, "3:07" },
        { 3700.0, "61:40" },
        { -3.0, "0:00" },
        { std::nan (""), "0:00" },
        { 4294967296.0, "71582788:16" }, // 2^32 s: past any int
        { 1.0e300, "16666666666666:40" },
        { std::numeric_limits<double>::infinity(), "16666666666666:40" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TransportBarComponent::formatClock (c.seconds), c.text) << c.seconds;
}

/** A song as a hostile service could send it: one tick a beat at the slowest tempo (16.8 s a
    beat), a note held through a number of the longest deltas (2^28 ticks each). */
juce::MemoryBlock hostileSong (int longDeltas)
{
    // The track is built in its own stream first, because its byte length has to be written ahead
    // of it.
    juce::MemoryOutputStream track;
    const auto write = [&track] (std::initializer_list<int> bytes)
    {
        for (auto b : bytes)
            track.writeByte ((char) b);
    };

    // A tempo event with the largest 24-bit value, 16,777,215 microseconds a beat.
    write ({ 0x00, 0xff, 0x51, 0x03, 0xff, 0xff, 0xff });
    // Note on for pitch 60; the matching note off comes after the last long delta.
    write ({ 0x00, 0x90, 60, 100 });

    // Starts at 1 because the note off below brings a long delta itself, so the total is exactly
    // the number asked for. The controller events between only carry time: one delta can't go past
    // four bytes, or 2^28 - 1 ticks.
    for (int i = 1; i < longDeltas; ++i)
        write ({ 0xff, 0xff, 0xff, 0x7f, 0xb0, 7, 100 });

    write ({ 0xff, 0xff, 0xff, 0x7f, 0x80, 60, 0 });
    // End of track, which has to be the last event.
    write ({ 0x00, 0xff, 0x2f, 0x00 });

    juce::MemoryOutputStream file;
    file.write ("MThd", 4);
    file.writeIntBigEndian (6);
    // Format 0, one track, one tick a beat, in the order the header wants them.
    file.writeShortBigEndian (0);
    file.writeShortBigEndian (1);
    file.writeShortBigEndian (1);
    file.write ("MTrk", 4);
    file.writeIntBigEndian ((int) track.getDataSize());
    file << track.getMemoryBlock();
    return file.getMemoryBlock();
}

TEST_F (TransportTest, HostileSongLongerThanAnyIntReadsAndSeeksSafely)
{
    const auto bytes = hostileSong (1);
    const auto file = folder.getChildFile ("hostile.mid");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_TRUE (engine.loadMidi (file, 0, false));
    const auto length = engine.getDurationSeconds();
    // 2^28 ticks of 16.78 s are about 4.5 * 10^9 s, more than twice the largest 32-bit int.
    ASSERT_GT (length, 2147483648.0);

    makeBar();
    UiWindow window (*bar, width, height);
    EXPECT_EQ (bar->getTimeText(), "0:00 / " + TransportBarComponent::formatClock (length));
    // A minus sign would show that the seconds had overflowed an int on the way to the text.
    EXPECT_FALSE (bar->getTimeText().contains ("-"));

    // The drag ends 50 px beyond the bar's right edge, so the seek is held at the song's end.
    window.drag (inArea (0.5), { width + 50, areaMiddleY });
    // The tolerance is relative, about 4.5 s here, since the position passes through doubles and
    // whole samples.
    EXPECT_NEAR (positionSeconds(), length, length * 1.0e-9);
    EXPECT_EQ (bar->getTimeText(), TransportBarComponent::formatClock (length) + " / " + TransportBarComponent::formatClock (length));
}

TEST_F (TransportTest, SeekIntoASongLongerThanAnySampleCountStaysInsideIt)
{
    // 45,000 longest deltas: about 2 * 10^14 s, whose sample count at 48 kHz is past 2^63.
    const auto bytes = hostileSong (45000);
    const auto file = folder.getChildFile ("endless.mid");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_TRUE (engine.loadMidi (file, 0, false));
    // 9.3 * 10^18 is just above 2^63, about 9.22 * 10^18, so the end of this song has no 64-bit
    // sample position.
    ASSERT_GT (engine.getDurationSeconds() * rate, 9.3e18);

    makeBar();
    UiWindow window (*bar, width, height);
    window.drag (inArea (0.5), { width + 50, areaMiddleY });

    // The cast applies before the shift, so 2^60 is computed in 64 bits. A position that wrapped
    // would be negative or far too small; one held at the top of the range passes.
    EXPECT_GT (engine.positionSamples.load(), (juce::int64) 1 << 60) << "the seek wrapped round";
    EXPECT_FALSE (bar->getTimeText().startsWith ("0:00")) << bar->getTimeText();
}

TEST (TransportBarComponent, CaptionNamesTheSoundAndTheNoteCount)
{
    qx::PlaybackEngine engine;
    TransportBarComponent bar (engine);

    bar.setInfo (instrumentLabelFor ("pianomorv"), 523);
    EXPECT_EQ (bar.getCaption(), juce::String::fromUTF8 ("\xf0\x9f\x94\x8a Grand Piano \xc2\xb7 523 notes"));

    // Without a label there is no caption at all, even though a note count is given.
    bar.setInfo ({}, 12);
    EXPECT_TRUE (bar.getCaption().isEmpty());

    // The last two rows pin the fallback: an id without a label of its own, and an empty id, both
    // get the piano.
    const std::pair<const char*, const char*> labels[] {
        { "pianomorv", "Grand Piano" }, { "guitarmorv", "Steel Guitar" }, { "bassmorv", "Electric Bass" },
        { "drummorv", "Drum Kit" }, { "violinmorv", "Violin" }, { "saxmorv", "Alto Sax" },
        { "singmorv", "Choir Aahs" }, { "flutemorv", "Flute" }, { "trumpetmorv", "Trumpet" },
        { "organmorv", "Church Organ" }, { "bandmorv", "Multi-instrument" }, { "kazoomorv", "Grand Piano" },
        { "", "Grand Piano" },
    };

    for (const auto& [app, label] : labels)
        EXPECT_EQ (instrumentLabelFor (app), label) << app;
}

TEST (TransportBarComponent, EverySymbolTheResultViewsDrawComesFromTheBrandFaces)
{
    // No fallback font here: a character the brand faces lack would draw the missing-glyph box.
    struct Case
    {
        juce::Font font;
        const char* text;
    };

    const Case cases[] {
        { getMonoFont (12.5f), "\xf0\x9f\x94\x8a \xc2\xb7" },     // the transport caption
        { getSansFont (12.0f, bold), "\xe2\x9c\x93" },            // the title row's check mark
        { getSansFont (15.5f, bold), "\xe2\x80\x94" },            // headings
        { getSansFont (18.0f, bold), "\xe2\x80\xa6" },            // progress titles
    };

    for (const auto& c : cases)
    {
        // A null here means that the font did not come from the brand typeface class, and then the
        // source of its glyphs can't be asked for.
        auto* brand = dynamic_cast<BrandTypeface*> (c.font.getTypefacePtr().get());
        ASSERT_NE (brand, nullptr);
        const auto text = juce::String::fromUTF8 (c.text);

        // The pointer steps by whole characters, not bytes, so the four-byte speaker sign is
        // looked up once; the space in the caption is checked as well.
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            // A glyph may come from the face itself or be a mark drawn for it; any other source
            // fails, and the message gives the code point in hex.
            const auto source = brand->getSourceOf (*p);
            EXPECT_TRUE (source == BrandTypeface::Source::face || source == BrandTypeface::Source::drawnMark)
                << "U+" << juce::String::toHexString ((int) *p).toUpperCase();
        }
    }
}
