/*
 * Draws the piano roll and the drag-out card in many states and collects the pictures, each with a
 * caption, on one sheet. Two local helpers build a fresh component for a cell, load a file, set
 * its state and size, and hand it to the sheet. States that need a window, such as following
 * playback or the mouse over the card, are set up in blocks of their own and added as snapshots.
 * The one check is that the sheet's file exists after the final write, so the look itself is left
 * to the viewer.
 */
#include <gtest/gtest.h>

#include "ResultFiles.h"
#include "editor/results/DragOutCardComponent.h"
#include "editor/results/PianoRollComponent.h"
#include "support/UiHarness.h"

using namespace qx::test;

// Every state of the piano roll and the drag-out card on one sheet, for a person to look at.
TEST (ResultsRollSheet, ShowsEveryState)
{
    ResultFolder files;
    ScreenSheet sheet ("results-roll");

    const auto piece = files.song ("piece.mid", pianoPiece (1200));
    std::vector<TestTrack> bandTracks;
    for (int i = 0; i < 4; ++i)
    {
        TestTrack t { {}, {} };
        // Tracks start an eighth of a second apart, and each stays within nine pitches from 36 +
        // 10 * i, so their ranges don't overlap: track 0 uses 36 to 44 and track 3 uses 66 to 74.
        // Lengths cycle through 0.4, 0.6 and 0.8 s, so some notes run on past the next start half
        // a second later.
        for (int n = 0; n < 60; ++n)
            t.notes.push_back ({ n * 0.5 + i * 0.125, 0.4 + 0.2 * (n % 3), 36 + i * 10 + (n * (i + 2)) % 9, 100 });
        bandTracks.push_back (t);
    }
    const auto bandSong = files.band ("band-song.mid", bandTracks);

    const auto roll = [&] (const juce::String& caption, const juce::File& file, int w, int h, float fraction)
    {
        PianoRollComponent r;
        // A default File stands for the empty state: nothing is loaded at all.
        if (file != juce::File())
            r.loadMidiFile (file);
        r.playheadFraction = fraction;
        r.setSize (w, h);
        sheet.add (caption, r);
    };

    roll ("roll: empty or unreadable file", {}, 560, 300, -1.0f);
    roll ("roll: one track by pitch and velocity, no playhead", piece, 560, 300, -1.0f);
    // The fraction is seconds over song length, so 63.2 has to follow the length of the piece or
    // the caption's 4 s is no longer true.
    roll ("roll: stopped at 4 s (before the follow point)", piece, 560, 300, 4.0f / 63.2f);
    roll ("roll: stopped mid-song, notes scrolled under the playhead", piece, 560, 300, 0.5f);
    roll ("roll: the end, the view stops and the playhead moves on", piece, 560, 300, 0.985f);
    roll ("roll: band of four tracks coloured by track", bandSong, 560, 300, 0.2f);
    {
        // Following playback: the timer runs and the position comes from the engine.
        PianoRollComponent r;
        r.loadMidiFile (piece);
        r.getPlaybackPosition = [] { return 21.5; };
        r.isPlaybackPlaying = [] { return true; };
        // Both callbacks are in place before the window shows the roll. The window is also
        // declared after the roll, so it is destroyed first.
        UiWindow window (r, 560, 300);
        sheet.add ("roll: following playback at 0:21", window.snapshot());
    }
    {
        std::vector<TestNote> wide;
        // Steps of 3 from 21 land exactly on 108, so the lowest and the highest piano key are both
        // in the file.
        for (int p = 21; p <= 108; p += 3)
            wide.push_back ({ (p - 21) * 0.08, 0.6, p, 40 + p });
        roll ("roll: 88 keys in 200 px, no octave labels", files.song ("wide.mid", wide), 560, 200, 0.1f);
    }
    roll ("roll: a file of notes 2^31 s long, clamped", files.bytes ("huge.mid", hugeDurationMidiBytes()), 560, 200, 0.5f);
    roll ("roll: 10,000 notes at 900 x 540", files.song ("dense.mid", pianoPiece (10000)), 900, 540, 0.3f);
    {
        // Two slivers in one cell: 30 px wide (only keys) and 14 px high (only the ruler).
        juce::Image both (juce::Image::ARGB, 460, 200, true);
        juce::Graphics g (both);
        // The second picture starts at x 60 and is 400 px wide, which fills the 460 px image and
        // leaves a 30 px gap after the first.
        for (const auto& [w, h, x] : { std::tuple { 30, 200, 0 }, std::tuple { 400, 14, 60 } })
        {
            PianoRollComponent r;
            r.loadMidiFile (piece);
            r.playheadFraction = 0.5f;
            r.setSize (w, h);
            g.drawImageAt (r.createComponentSnapshot (r.getLocalBounds()), x, 0);
        }
        sheet.add ("roll: 30 px wide, and 14 px high", both);
    }

    const auto card = [&] (const juce::String& caption, const juce::File& file, const juce::String& app, bool quantized, int w, int h)
    {
        DragOutCardComponent c;
        c.setMidiFile (file, app);
        c.quantized = quantized;
        c.setSize (w, h);
        sheet.add (caption, c);
    };

    const auto eight = files.band ("eight.mid", bandOf (8));
    card ("card: piano, raw", piece, "pianomorv", false, 560, 74);
    card ("card: guitar, quantized", piece, "guitarmorv", true, 560, 74);
    {
        DragOutCardComponent c;
        c.setMidiFile (piece, "violinmorv");
        UiWindow window (c, 560, 74);
        // The pointer has to be over the card before the snapshot, or the outline shows its normal
        // state.
        window.move (window.centreOf (c));
        sheet.add ("card: violin, mouse over (brighter outline)", window.snapshot());
    }
    card ("card: band of eight, every row", eight, "bandmorv", false, 560, 345);
    card ("card: band of one (singular)", files.band ("one.mid", bandOf (1)), "bandmorv", false, 560, 120);
    card ("card: band, quantized, 200 px: the rows that fit", eight, "bandmorv", true, 560, 200);
    card ("card: band, 74 px: no list", eight, "bandmorv", false, 560, 74);
    // Four bytes without a MIDI header, so there is no song to read.
    card ("card: band, unreadable file", files.bytes ("junk.mid", juce::MemoryBlock ("junk", 4)), "bandmorv", false, 560, 74);
    card ("card: narrow, texts shortened", piece, "saxmorv", false, 320, 74);
    card ("card: band, narrow", eight, "bandmorv", false, 320, 200);

    const auto written = sheet.write();
    EXPECT_TRUE (written.existsAsFile());
}
