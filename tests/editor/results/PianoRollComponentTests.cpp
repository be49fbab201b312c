#include <gtest/gtest.h>

#include "ResultFiles.h"
#include "core/PlaybackEngine.h"
#include "editor/results/PianoRollComponent.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/SoundFontWriter.h"
#include "support/UiHarness.h"
#include "support/WindowPixels.h"
#include "ui/BrandFonts.h"
#include "ui/Palette.h"

#include <cmath>
#include <limits>

using namespace qx::test;

namespace
{
const juce::Colour darkField { 0xff0b0c13 };

/** Where the roll puts things, from its size and pitch range. */
struct RollGeometry
{
    int width, height, lo, hi;

    float noteX() const { return 30.0f; }
    float noteWidth() const { return (float) width - 30.0f; }
    float bottom() const { return (float) height; }
    float rowHeight() const { return ((float) height - 14.0f) / (float) std::max (hi - lo + 3, 12); }
    float rowTop (int pitch) const { return bottom() - (float) (pitch - lo + 2) * rowHeight(); }
    int rowMiddle (int pitch) const { return (int) (rowTop (pitch) + rowHeight() / 2.0f); }
};

juce::Colour noteMiddleColour (juce::Colour c)
{
    return c.interpolatedWith (c.brighter (0.12f), 0.5f);
}

bool isPlayheadLine (juce::Colour c)
{
    return c.getRed() > 250 && c.getGreen() > 250 && c.getBlue() > 250;
}

/** The columns of a row where the playhead's white line is, as its left and right edges. */
std::pair<int, int> playheadLine (const juce::Image& image, int y)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        if (isPlayheadLine (image.getPixelAt (x, y)))
        {
            if (first < 0)
                first = x;
            last = x;
        }
    return { first, last };
}

juce::MemoryBlock sineFont()
{
    SoundFontWriter writer;
    const auto sample = writer.addSample ("sine", SoundFontWriter::sine (4800, 48), 48000, 60, 0, 0, 4800);
    writer.addSimplePreset ("sine", 0, 0, sample, { SoundFontWriter::gen (SoundFontWriter::sampleModes, 1) });
    return writer.build();
}
/** A pane over the roll that draws nothing: the window moves and puts none of the roll's pixels,
    so what the ticks repaint is all that changes. */
struct Pane final : juce::Component
{
    void paint (juce::Graphics&) override {}
};

/** A roll following a playback position the test moves, on a window of 560×300, with a record
    of what it asks to repaint. */
struct FollowingRoll
{
    FollowingRoll (const juce::File& song, double from)
        : position (from)
    {
        roll.getPlaybackPosition = [this] { return position; };
        roll.isPlaybackPlaying = [] { return true; };
        roll.loadMidiFile (song);

        holder.addAndMakeVisible (roll);
        recorder = new RepaintRecorder (holder);
        holder.setCachedComponentImage (recorder);
        window = std::make_unique<UiWindow> (holder, 560, 300);
        roll.setBounds (holder.getLocalBounds());
    }

    double position;
    PianoRollComponent roll;
    juce::Component holder;
    RepaintRecorder* recorder = nullptr; // the holder's
    std::unique_ptr<UiWindow> window;
};

/** Where a repaint's clip cuts the roll's 1 px border, JUCE shades the pixel at the cut one step
    darker than an unclipped paint does: pictures count as alike within that step. */
int differentPixels (const juce::Image& a, const juce::Image& b)
{
    return countDifferentPixels (a, b, 1);
}
} // namespace

//==============================================================================
TEST (PianoRollComponent, ReadsEachNoteWithItsPitchTimesAndVelocity)
{
    ResultFolder files;
    PianoRollComponent roll;
    roll.loadMidiFile (files.song ("two.mid", { { 0.5, 1.0, 64, 127 }, { 2.0, 0.25, 52, 64 } }));

    ASSERT_EQ (roll.getNotes().size(), 2u);
    const auto& a = roll.getNotes()[0];
    const auto& b = roll.getNotes()[1];
    EXPECT_EQ (a.pitch, 64);
    EXPECT_NEAR (a.startSeconds, 0.5, 1e-3);
    EXPECT_NEAR (a.lengthSeconds, 1.0, 1e-3);
    EXPECT_FLOAT_EQ (a.velocity, 1.0f);
    EXPECT_EQ (b.pitch, 52);
    EXPECT_NEAR (b.velocity, 64.0f / 127.0f, 1e-6);
    EXPECT_NEAR (roll.getDurationSeconds(), 2.25, 1e-3);
    EXPECT_EQ (roll.getMinPitch(), 52);
    EXPECT_EQ (roll.getMaxPitch(), 64);
    EXPECT_EQ (roll.getTrackCount(), 1);
}

TEST (PianoRollComponent, KeepsOnlyNoteOnsWithTheirNoteOffAndEndsANoteAtTheNextOnOfItsKey)
{
    ResultFolder files;
    const auto file = files.file ("pairs.mid");
    ASSERT_TRUE (writeMidiFile (file, {
        juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100).withTimeStamp (0.0),
        juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100).withTimeStamp (1.0),
        juce::MidiMessage::noteOff (1, 60).withTimeStamp (1.5),
        juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100).withTimeStamp (0.5), // never released
    }));

    PianoRollComponent roll;
    roll.loadMidiFile (file);

    ASSERT_EQ (roll.getNotes().size(), 2u);
    EXPECT_NEAR (roll.getNotes()[0].lengthSeconds, 1.0, 1e-3);
    EXPECT_NEAR (roll.getNotes()[1].startSeconds, 1.0, 1e-3);
    EXPECT_NEAR (roll.getNotes()[1].lengthSeconds, 0.5, 1e-3);
    EXPECT_EQ (roll.getMaxPitch(), 60);
}

TEST (PianoRollComponent, NotesOfOnePitchSitOnTheSecondOfTwelveRows)
{
    ResultFolder files;
    PianoRollComponent roll;
    roll.loadMidiFile (files.song ("one-pitch.mid", { { 0.0, 2.0, 67 }, { 3.0, 2.0, 67 } }));

    UiWindow window (roll, 560, 254); // a note area 240 px high: 12 rows of 20 px
    const auto image = window.snapshot();
    const RollGeometry geometry { 560, 254, 67, 67 };
    ASSERT_FLOAT_EQ (geometry.rowHeight(), 20.0f);

    // The note spans x 30 … 170 and y 214 … 232 (second row from the bottom, 2 px shorter).
    EXPECT_FALSE (pixelNear (image, 100, 223, Palette::field, 60)) << "the note";
    EXPECT_TRUE (pixelNear (image, 120, 244, Palette::field, 1)) << "the empty row below";
    EXPECT_TRUE (pixelNear (image, 120, 204, Palette::field, 1)) << "the row above";
    EXPECT_TRUE (pixelNear (image, 200, 223, Palette::field, 1)) << "between the notes";

    // On a screen of twice the density the same places, in twice the pixels.
    const auto dense = window.snapshot (2.0f);
    EXPECT_TRUE (pixelNear (dense, 200, 446, image.getPixelAt (100, 223), 8)) << "the note";
    EXPECT_TRUE (pixelNear (dense, 240, 488, Palette::field, 1)) << "the empty row below";
    EXPECT_TRUE (pixelNear (dense, 400, 446, Palette::field, 1)) << "between the notes";
    EXPECT_TRUE (pixelNear (dense, 336, 446, image.getPixelAt (100, 223), 8)) << "near the note's end";
    EXPECT_TRUE (pixelNear (dense, 342, 446, Palette::field, 1)) << "just after the note";
}

TEST (PianoRollComponent, ColoursNotesByTrackFromTwoNoteTracksAndByPitchFromOne)
{
    struct Case
    {
        const char* what;
        std::vector<TestTrack> tracks;
        std::vector<std::pair<int, juce::Colour>> expected; // note index and its colour
    };

    const auto pitchHigh = juce::Colour (0xff9b8cff); // the top of the pitch scale at full velocity
    const Case cases[] = {
        { "tempo track and two note tracks",
          { { "Keys", { { 0.0, 2.0, 60, 127 } } }, { "Bass", { { 2.5, 2.0, 72, 127 } } } },
          { { 0, Palette::trackColours[0] }, { 1, Palette::trackColours[1] } } },
        { "one note track",
          { { "Keys", { { 0.0, 2.0, 60, 127 }, { 2.5, 2.0, 72, 127 } } } },
          { { 1, pitchHigh } } },
        { "eight note tracks",
          [] {
              std::vector<TestTrack> t;
              for (int i = 0; i < 8; ++i)
                  t.push_back ({ {}, { { 0.6 * i, 0.5, 60 + i, 127 } } });
              return t;
          }(),
          { { 6, Palette::trackColours[6] }, { 7, Palette::trackColours[0] } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ResultFolder files;
        PianoRollComponent roll;
        roll.loadMidiFile (files.band ("band.mid", c.tracks));
        EXPECT_EQ (roll.getTrackCount(), c.tracks.size() == 1 ? 1 : (int) c.tracks.size());

        UiWindow window (roll, 560, 254);
        const auto image = window.snapshot();
        const RollGeometry geometry { 560, 254, roll.getMinPitch(), roll.getMaxPitch() };

        for (const auto& [index, colour] : c.expected)
        {
            const auto& n = roll.getNotes()[(size_t) index];
            const auto x = (int) (30.0 + (n.startSeconds + n.lengthSeconds / 2) * 70.0);
            EXPECT_TRUE (pixelNear (image, x, geometry.rowMiddle (n.pitch), noteMiddleColour (colour), 8)) << "note " << index;
        }
    }
}

TEST (PianoRollComponent, NotesKeepTheirColourInANarrowViewWithoutARulerLabel)
{
    ResultFolder files;
    PianoRollComponent roll;
    roll.loadMidiFile (files.band ("long.mid", { { "A", { { 0.0, 60.0, 60, 127 } } }, { "B", { { 0.0, 60.0, 64, 127 } } } }));

    // 100 px of notes show 1.4 s; scrolled to 6.0 … 7.4 s, no multiple of 5 s is in view.
    roll.playheadFraction = (float) ((6.0 * 70.0 + 30.0) / 70.0 / 60.0);
    UiWindow window (roll, 130, 254);
    const auto image = window.snapshot();
    const RollGeometry geometry { 130, 254, 60, 64 };
    EXPECT_TRUE (pixelNear (image, 100, geometry.rowMiddle (60), noteMiddleColour (Palette::trackColours[0]), 8));
}

TEST (PianoRollComponent, EmptyOrUnreadableFileDrawsTheEmptyGridWithZeroSeconds)
{
    ResultFolder files;
    PianoRollComponent fresh;
    UiWindow freshWindow (fresh, 560, 254);
    const auto expected = freshWindow.snapshot();

    // Twelve rows of 20 px: grid lines at y 34 … 234, whole-second lines every 70 px from x 100.
    const auto line = Palette::field.overlaidWith (Palette::hairlineFaint);
    EXPECT_TRUE (pixelNear (expected, 300, 34, line, 1));
    EXPECT_TRUE (pixelNear (expected, 300, 234, line, 1));
    EXPECT_TRUE (pixelNear (expected, 300, 44, Palette::field, 1));
    EXPECT_TRUE (pixelNear (expected, 100, 100, Palette::field.overlaidWith (juce::Colour (0x06ffffff)), 1));
    EXPECT_TRUE (pixelNear (expected, 15, 100, darkField, 1)) << "the key column without stripes";

    // "0:00" at the left of the ruler, exactly as the mono font draws it.
    juce::Image label (juce::Image::ARGB, 34, 14, true, juce::SoftwareImageType());
    {
        juce::Graphics g (label);
        g.fillAll (darkField);
        g.setColour (Palette::textMuted);
        g.setFont (getMonoFont (8.5f));
        g.drawText ("0:00", juce::Rectangle<float> (0.0f, 0.0f, 34.0f, 14.0f), juce::Justification::centredLeft, false);
    }
    const juce::Rectangle<int> inside (0, 1, 34, 12); // below the border, above the ruler's line
    EXPECT_EQ (countDifferentPixels (expected.getClippedImage (inside.translated (33, 0)), label.getClippedImage (inside), 4), 0);
    EXPECT_GT (countPixels (label.getClippedImage (inside), [] (juce::Colour c) { return c.getRed() > 0x30; }), 10);

    struct Case
    {
        const char* what;
        juce::File file;
    };

    const Case cases[] = {
        { "missing", files.file ("missing.mid") },
        { "empty", files.bytes ("empty.mid", {}) },
        { "not MIDI", files.bytes ("text.mid", juce::MemoryBlock ("MThd but not really", 19)) },
        { "tempo only", files.song ("tempo.mid", {}) },
    };

    for (const auto& c : cases)
    {
        PianoRollComponent roll;
        roll.loadMidiFile (files.song ("first.mid", { { 0.0, 1.0, 90 } })); // replaced by the load below
        roll.loadMidiFile (c.file);
        EXPECT_TRUE (roll.getNotes().empty()) << c.what;
        EXPECT_EQ (roll.getDurationSeconds(), 0.0) << c.what;

        UiWindow window (roll, 560, 254);
        EXPECT_EQ (countDifferentPixels (window.snapshot(), expected, 0), 0) << c.what;
    }
}

TEST (PianoRollComponent, StoppedPlayheadStandsAtItsFractionOfTheDuration)
{
    struct Case
    {
        float fraction;
        int lineLeft, lineRight; // the white line's columns; -1: no playhead
    };

    // A 60 s song 560 px wide: 530 px of notes, following from 159 px, scrolling up to 3670 px.
    const Case cases[] = {
        { -1.0f, -1, -1 },
        { 0.0f, 30, 30 },              // half the line lies under the key column
        { 1.0f / 30.0f, 169, 170 },    // 2 s: before the follow point
        { 0.5f, 188, 189 },            // 30 s: at the follow point, the notes scrolled
        { 1.0f, 559, 559 },            // the end: the view stops and the playhead reaches the edge
        { 1.5f, -1, -1 },
        { std::numeric_limits<float>::quiet_NaN(), -1, -1 },
    };

    ResultFolder files;
    PianoRollComponent roll;
    roll.loadMidiFile (files.song ("minute.mid", { { 0.0, 1.0, 60 }, { 59.0, 1.0, 72 } }));
    UiWindow window (roll, 560, 254);

    for (const auto& c : cases)
    {
        roll.playheadFraction = c.fraction;
        EXPECT_EQ (playheadLine (window.snapshot(), 100), std::make_pair (c.lineLeft, c.lineRight)) << c.fraction;
    }
}

TEST (PianoRollComponent, PlayheadAndViewFollowTheEnginePosition)
{
    ResultFolder files;
    const auto font = files.bytes ("sine.sf2", sineFont());
    const auto song = files.song ("minute.mid", notePerSecond (60)); // notes 0 … 59.5 s

    qx::PlaybackEngine engine;
    engine.prepare (48000.0, 512);
    engine.startSoundFontLoad (font.getFullPathName());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return engine.soundFontLoaded.load(); }, 10000));
    ASSERT_TRUE (engine.loadMidi (song, 0, false));

    PianoRollComponent roll;
    roll.getPlaybackPosition = [&] { return engine.sampleRate > 0.0 ? (double) engine.positionSamples / engine.sampleRate : 0.0; };
    roll.isPlaybackPlaying = [&] { return engine.playing.load(); };
    roll.loadMidiFile (song);
    UiWindow window (roll, 560, 540);
    const RollGeometry geometry { 560, 540, roll.getMinPitch(), roll.getMaxPitch() };

    engine.play();
    roll.updatePlayheadTimer();
    ASSERT_TRUE (roll.isTimerRunning());

    // The engine renders 4 s: the playhead has passed 30 % of the note area, so the view has
    // scrolled by 280 - 159 px and the note of second 5 starts 70 px after the playhead.
    juce::AudioBuffer<float> block (2, 512);
    for (int i = 0; i < 375; ++i)
    {
        block.clear();
        engine.process (block);
    }
    ASSERT_EQ (engine.positionSamples.load(), 4 * 48000);

    struct Step
    {
        double seconds;
        int lineLeft, noteAt, notePitch;
    };

    const Step steps[] = {
        { 4.0, 188, 189 + 70 + 17, 65 },
        { 2.0, 169, 30 + 3 * 70 + 17, 63 },   // before the follow point nothing scrolls
        { 20.0, 188, 189 + 70 + 17, 69 },
        { 58.0, 454, 560 - 18, 71 },          // the end in view: the playhead moves on
    };

    for (const auto& s : steps)
    {
        // The window's next frames: paints show the view a tick settled on, and a tick waits
        // while the window still has a paint on its way to the X server.
        if (s.seconds != 4.0)
            engine.seek (s.seconds);

        juce::Image image;
        runMessageLoopUntil ([&]
        {
            roll.timerCallback();
            image = window.snapshot();
            return playheadLine (image, 30).first == s.lineLeft;
        }, 5000);

        const auto [left, right] = playheadLine (image, 30);
        EXPECT_EQ (left, s.lineLeft) << s.seconds;
        EXPECT_EQ (right, s.lineLeft + 1) << s.seconds;
        EXPECT_FALSE (pixelNear (image, s.noteAt, geometry.rowMiddle (s.notePitch), Palette::field, 30)) << s.seconds;
    }

    // Paused elsewhere: the timer notices, stops and the roll draws its stopped state.
    engine.pause();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! roll.isTimerRunning(); }, 2000));
    EXPECT_EQ (playheadLine (window.snapshot(), 30).first, -1);
}

TEST (PianoRollComponent, FollowingPlaybackLeavesTheScreenAsAFreshPaintWouldDrawIt)
{
    ResultFolder files;
    const auto song = files.song ("minute.mid", pianoPiece (600)); // about 30 s

    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        double position = 0.0;
        bool playing = true;
        PianoRollComponent roll;
        roll.getPlaybackPosition = [&] { return position; };
        roll.isPlaybackPlaying = [&] { return playing; };
        roll.loadMidiFile (song);

        // What the ticks repaint is all that changes (moves are checked on the window's own
        // pixels below).
        Pane pane;

        juce::Component holder;
        holder.addAndMakeVisible (roll);
        holder.addAndMakeVisible (pane);
        auto* recorder = new RepaintRecorder (holder);
        holder.setCachedComponentImage (recorder);
        UiWindow window (holder, 560, 300);
        roll.setBounds (holder.getLocalBounds());
        pane.setBounds (holder.getLocalBounds());
        ASSERT_TRUE (roll.isTimerRunning());

        auto screen = window.snapshot (scale);
        recorder->asked.clear();

        // The playhead walks to the follow point, the view scrolls, a seek goes back, and the
        // end comes into view; each tick is one frame of the window.
        std::vector<double> positions;
        for (auto p = 0.0; p < 4.0; p += 0.016)
            positions.push_back (p);
        for (auto p = 12.0; p < 13.0; p += 0.016)
            positions.push_back (p);
        positions.push_back (1.0);
        for (auto p = 26.0; p < 31.0; p += 0.05)
            positions.push_back (p);

        for (const auto p : positions)
        {
            position = p;
            roll.timerCallback();
            recorder->update (screen, scale);
        }

        const auto fresh = window.snapshot (scale);
        EXPECT_EQ (differentPixels (screen, fresh), 0);

        // Each frame as well, at a few places on the way.
        for (const auto p : { 0.5, 0.516, 2.3, 2.316, 12.5, 1.2, 29.0 })
        {
            position = p;
            roll.timerCallback();
            recorder->update (screen, scale);
            EXPECT_EQ (differentPixels (screen, window.snapshot (scale)), 0) << p;
            recorder->asked.clear();
        }

        // Stopping draws the stopped state over all of it.
        playing = false;
        roll.playheadFraction = -1.0f;
        roll.timerCallback();
        recorder->update (screen, scale);
        EXPECT_EQ (differentPixels (screen, window.snapshot (scale)), 0);
    }
}

TEST (PianoRollComponent, PlayheadMovingWithoutScrollRepaintsOnlyItsOwnStripAndStandingStillNothing)
{
    ResultFolder files;
    FollowingRoll following (files.song ("minute.mid", notePerSecond (60)), 1.0);
    auto& [position, roll, holder, recorder, window] = following;

    // Else, once a paint has made the notes' picture, the roll puts the column itself.
    Pane pane;
    holder.addAndMakeVisible (pane);
    pane.setBounds (holder.getLocalBounds());
    roll.timerCallback();
    window->snapshot();
    recorder->asked.clear();

    // A hundredth of a pixel is no move; 16 ms is about a pixel, repainted as a narrow column.
    position += 0.0001;
    roll.timerCallback();
    EXPECT_TRUE (recorder->asked.isEmpty());

    position += 0.016;
    roll.timerCallback();
    const auto asked = recorder->asked.getBounds();
    EXPECT_FALSE (asked.isEmpty());
    EXPECT_LE (asked.getWidth(), 20);
    EXPECT_LE (asked.getX(), 30 + 70);
    EXPECT_GE (asked.getRight(), 30 + 70 + 2);
}

TEST (PianoRollComponent, AViewReachedByScrollingLooksAsOneDrawnThereAtOnce)
{
    // About a minute, with notes held longer than any view, so that the views' edges cut them.
    ResultFolder files;
    auto notes = pianoPiece (1200);
    notes.push_back ({ 0.5, 50.0, 40, 90 });
    notes.push_back ({ 6.0, 4.7, 42, 60 });
    notes.push_back ({ 12.25, 9.3, 44, 110 });
    const auto song = files.song ("piece.mid", notes);

    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        for (const auto target : { 7.3, 9.01, 20.77 })
        {
            SCOPED_TRACE (juce::String (scale) + " " + juce::String (target));

            // One roll scrolls there through many frames, the other starts there.
            PianoRollComponent walker, direct;
            walker.loadMidiFile (song);
            direct.loadMidiFile (song);
            walker.setSize (560, 300);
            direct.setSize (560, 300);
            const auto duration = direct.getDurationSeconds();
            const auto picture = [scale] (PianoRollComponent& r) { return r.createComponentSnapshot (r.getLocalBounds(), true, scale); };

            for (auto t = 4.0; t < target; t += 0.05)
            {
                walker.playheadFraction = (float) (t / duration);
                picture (walker);
            }

            // The walker copies its view from a picture made some frames before; the other's first
            // picture is drawn afresh and its second copied from a picture made there.
            walker.playheadFraction = direct.playheadFraction = (float) (target / duration);
            EXPECT_EQ (differentPixels (picture (walker), picture (direct)), 0);
            EXPECT_EQ (differentPixels (picture (walker), picture (direct)), 0);
        }
    }
}

TEST (PianoRollComponent, RepaintTimerRunsOnlyWhileShownAndPlaying)
{
    bool playing = true;
    PianoRollComponent roll;

    roll.updatePlayheadTimer();
    EXPECT_FALSE (roll.isTimerRunning()) << "no playback reader";

    roll.isPlaybackPlaying = [&] { return playing; };
    roll.updatePlayheadTimer();
    EXPECT_FALSE (roll.isTimerRunning()) << "not on screen";

    {
        UiWindow window (roll, 400, 200);
        EXPECT_TRUE (roll.isTimerRunning()) << "shown while playing";

        roll.setVisible (false);
        EXPECT_FALSE (roll.isTimerRunning()) << "hidden";
        roll.setVisible (true);
        EXPECT_TRUE (roll.isTimerRunning()) << "shown again";

        playing = false;
        EXPECT_TRUE (runMessageLoopUntil ([&] { return ! roll.isTimerRunning(); }, 2000)) << "playback stopped";

        roll.updatePlayheadTimer();
        EXPECT_FALSE (roll.isTimerRunning());
        playing = true;
        roll.updatePlayheadTimer();
        EXPECT_TRUE (roll.isTimerRunning());
    }

    EXPECT_FALSE (roll.isTimerRunning()) << "taken off the window";
}

TEST (PianoRollComponent, HostileFileWithHugeDurationsPaintsWithinTheClampedRange)
{
    // SMPTE time with no ticks a frame turns every time into a division by zero.
    juce::MemoryOutputStream smpte;
    {
        const juce::uint8 track[] = { 0x00, 0x90, 0x3c, 0x64, 0x60, 0x80, 0x3c, 0x00, 0x00, 0xff, 0x2f, 0x00 };
        smpte.write ("MThd", 4);
        smpte.writeIntBigEndian (6);
        smpte.writeShortBigEndian (0);
        smpte.writeShortBigEndian (1);
        smpte.writeShortBigEndian ((short) 0xe700);
        smpte.write ("MTrk", 4);
        smpte.writeIntBigEndian ((int) sizeof (track));
        smpte.write (track, sizeof (track));
    }

    ResultFolder files;
    const juce::File hostile[] = { files.bytes ("huge.mid", hugeDurationMidiBytes()),
                                   files.bytes ("smpte.mid", smpte.getMemoryBlock()) };

    for (const auto& file : hostile)
    {
        SCOPED_TRACE (file.getFileName());
        PianoRollComponent roll;
        roll.loadMidiFile (file);
        EXPECT_TRUE (std::isfinite (roll.getDurationSeconds()));
        EXPECT_LE (roll.getDurationSeconds(), PianoRollComponent::maxSeconds);
        for (const auto& n : roll.getNotes())
            EXPECT_LE (n.startSeconds + n.lengthSeconds, PianoRollComponent::maxSeconds);

        UiWindow window (roll, 560, 254);
        for (const auto fraction : { 0.0f, 0.5f, 0.999f, 1.0f })
        {
            roll.playheadFraction = fraction;
            window.snapshot();
        }

        // Following playback whatever position the engine reports.
        double position = 0.0;
        roll.getPlaybackPosition = [&] { return position; };
        roll.isPlaybackPlaying = [] { return true; };
        roll.updatePlayheadTimer();
        ASSERT_TRUE (roll.isTimerRunning());

        for (const auto p : { 1.0e300, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), 4.5e9, 359999.0 })
        {
            position = p;
            window.snapshot();
        }
    }

    // The first note of the huge file fills the view in the middle of its clamped length.
    PianoRollComponent roll;
    roll.loadMidiFile (hostile[0]);
    ASSERT_EQ (roll.getNotes().size(), 2u);
    EXPECT_EQ (roll.getDurationSeconds(), PianoRollComponent::maxSeconds);
    roll.playheadFraction = 0.5f;
    UiWindow window (roll, 560, 254);
    const auto image = window.snapshot();
    const RollGeometry geometry { 560, 254, 60, 64 };
    for (const auto x : { 40, 300, 550 })
        EXPECT_FALSE (pixelNear (image, x, geometry.rowMiddle (60), Palette::field, 30)) << x;
}

TEST (PianoRollComponent, LongNotesPaintAtAnyDesktopScale)
{
    // At a large scale a long note's rounded ends are wider than the picture its middle is
    // copied from; the note must still be drawn, and the paint must end.
    ResultFolder files;
    PianoRollComponent roll;
    roll.loadMidiFile (files.song ("held.mid", { { 0.2, 30.0, 60, 127 } }));
    roll.setSize (120, 130);
    const RollGeometry geometry { 120, 130, 60, 60 };

    for (const auto scale : { 3.0f, 12.0f })
    {
        const auto image = roll.createComponentSnapshot (roll.getLocalBounds(), true, scale);
        for (const auto x : { 45, 80, 115 })
            EXPECT_FALSE (pixelNear (image, (int) ((float) x * scale), (int) ((float) geometry.rowMiddle (60) * scale), Palette::field, 30))
                << scale << " " << x;
    }
}

TEST (PianoRollComponent, FormatSecondsShowsMinutesAndTwoDigitSeconds)
{
    const std::pair<double, const char*> cases[] = {
        { 0.0, "0:00" },
        { 9.99, "0:09" },
        { 65.4, "1:05" },
        { 750.0, "12:30" },
        { 3700.0, "61:40" },
        { -3.0, "0:00" },
        { std::numeric_limits<double>::quiet_NaN(), "0:00" },
        { 1.0e12, "6000:00" },
        { std::numeric_limits<double>::infinity(), "6000:00" },
    };

    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (PianoRollComponent::formatSeconds (seconds), text) << seconds;
}

TEST (PianoRollComponent, KeyColumnOrRulerTakesAllOfASmallRoll)
{
    ResultFolder files;
    PianoRollComponent roll;
    roll.loadMidiFile (files.song ("c.mid", { { 0.0, 1.0, 60 } }));

    struct Case
    {
        int width, height;
        juce::Point<int> probe;
        juce::Colour expected;
    };

    const Case cases[] = {
        { 30, 200, { 20, 100 }, darkField },  // key column only (a white-key stripe of C4 aside)
        { 20, 200, { 10, 150 }, darkField },
        { 300, 14, { 200, 7 }, darkField },   // ruler only
        { 300, 10, { 200, 5 }, darkField },
    };

    for (const auto& c : cases)
    {
        UiWindow window (roll, c.width, c.height);
        const auto image = window.snapshot();
        EXPECT_TRUE (pixelNear (image, c.probe.x, c.probe.y, c.expected, 30)) << c.width << "x" << c.height;
    }
}

TEST (PianoRollComponent, AViewFollowingPlaybackMovesItsPixelsOnTheWindowAndShowsWhatAFreshPaintShows)
{
    ResultFolder files;
    const auto song = files.song ("piece.mid", pianoPiece (3000));

    for (const auto scale : { 1, 2 })
    {
        juce::Desktop::getInstance().setGlobalScaleFactor ((float) scale);
        {
            FollowingRoll following (song, 60.0);
            auto& [position, roll, holder, recorder, window] = following;
            auto& peer = window->peer();
            ASSERT_TRUE (roll.isTimerRunning());

            const auto tick = [&] (double seconds)
            {
                recorder->asked.clear();
                position += seconds;
                waitForWindowImageRead (peer);
                roll.timerCallback();
                drawWindowNow (peer);
            };
            tick (0.0);

            // A tick that scrolls the view by 10 px asks for the strip that came into view, the
            // playhead and the ruler, not for the notes: those move on the window. (On a loaded
            // machine the server may not show the new window whole yet, and what it cannot
            // copy is repainted: ticks are allowed until it does.)
            const auto notes = juce::Rectangle<int> (30, 14, 530, 286);
            const auto askedOfNotes = [&]
            {
                int area = 0;
                for (const auto& r : recorder->asked)
                    area += r.getIntersection (notes).getWidth() * r.getIntersection (notes).getHeight();
                return area;
            };
            auto asked = 0;
            runMessageLoopUntil ([&]
                                 {
                                     tick (10.0 / 70.0);
                                     asked = askedOfNotes();
                                     return asked < notes.getWidth() * notes.getHeight() / 4;
                                 },
                                 20000);
            EXPECT_LT (asked, notes.getWidth() * notes.getHeight() / 4) << "scale " << scale;

            // The window against a fresh paint, border included, away from the rounded corners
            // (where the window shows what lies behind the roll).
            const auto differences = [&]
            {
                const auto shown = pixelsOnScreen (roll, scale);
                const auto fresh = roll.createComponentSnapshot (roll.getLocalBounds(), true, (float) scale).convertedToFormat (juce::Image::RGB);
                int different = 0;
                for (const auto& part : { roll.getLocalBounds().withTrimmedTop (16), roll.getLocalBounds().reduced (16, 0).withHeight (16) })
                    different += differentPixels (shown.getClippedImage (part * scale), fresh.getClippedImage (part * scale));
                return different;
            };

            // Ticks of every size a frame brings; then long enough for a ruler label to leave at
            // the left edge, looked at each tick.
            for (const auto seconds : { 1.0 / 60.0, 1.0 / 60.0, 2.0 / 60.0, 0.0, 1.0 / 70.0, 3.0 / 70.0, 1.0 / 140.0, 0.5, 1.0 / 60.0 })
                tick (seconds);
            EXPECT_EQ (differences(), 0) << "scale " << scale;

            // The rounded corners show what lies behind the roll, so they are held against the
            // window's own repaint of the roll: a tick leaves what the move did not touch alone
            // wherever the song is alike there, and it must be.
            const auto cornersAgainstARepaint = [&]
            {
                const auto corners = { juce::Rectangle<int> (0, 0, 16, 16), juce::Rectangle<int> (roll.getWidth() - 16, 0, 16, 16) };
                const auto shown = pixelsOnScreen (roll, scale);
                roll.repaint();
                drawWindowNow (peer);
                const auto repainted = pixelsOnScreen (roll, scale);
                int different = 0;
                for (const auto& part : corners)
                    different += differentPixels (shown.getClippedImage (part * scale), repainted.getClippedImage (part * scale));
                return different;
            };

            for (int i = 0; i < 48; ++i)
            {
                tick (0.13);
                const auto different = differences() + (i % 4 == 3 ? cornersAgainstARepaint() : 0);
                if (different != 0)
                {
                    ADD_FAILURE() << "scale " << scale << ", at " << position << " s: " << different << " pixels";
                    break;
                }
            }

            // Back at the start the view stands and the playhead walks over the notes: the
            // notes' columns it crosses are made without the renderer (nothing of them is asked
            // for below the border's rounded top), and look as a fresh paint does; so does the
            // end, where the playhead reaches the border.
            const auto belowTheCorners = notes.withTrimmedTop (4);
            for (const auto& [from, ticks] : { std::pair { 1.0, 30 }, std::pair { roll.getDurationSeconds() - 1.0, 45 } })
            {
                position = from;
                tick (0.0);
                for (int i = 1; i <= ticks; ++i)
                {
                    tick (i % 3 == 0 ? 1.0 / 60.0 : i % 3 == 1 ? 1.0 / 140.0 : 3.0 / 70.0);
                    const auto askedBelow = recorder->asked.getBounds().getIntersection (belowTheCorners);
                    const auto different = i % 3 == 0 ? differences() : 0;
                    if (different != 0 || ! askedBelow.isEmpty())
                    {
                        ADD_FAILURE() << "scale " << scale << ", at " << position << " s: " << different << " pixels, "
                                      << askedBelow.toString() << " asked";
                        break;
                    }
                }
            }
        }
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }
}
