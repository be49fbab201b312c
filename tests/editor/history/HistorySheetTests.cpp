/*
 * Leads one history overlay through its states and adds a captioned screenshot of each to a sheet
 * meant for the eye; the only check is that the sheet was written. The same overlay and window
 * serve throughout, so every step starts from what the previous one left, and the order matters.
 * The player is faked by local variables that the overlay reads through its callbacks. Where a
 * change shows only after a while, the test runs the message loop until it does, for at most a
 * second.
 */
#include <gtest/gtest.h>

#include "HistoryFixtures.h"
#include "support/MessageLoop.h"
#include "ui/DragHandCursor.h"

using namespace qx::test;

TEST (HistoryScreensSheet, ShowsEveryState)
{
    UiWindow window (700, 640);
    MyTranscriptionsOverlay overlay;
    window.root().addAndMakeVisible (overlay);
    overlay.setBounds (window.root().getLocalBounds());

    // Position and length in seconds, then whether it plays: 1:23 of 3:07. The callbacks below
    // capture by reference, so assigning to `state` or `playing` later is enough to change what
    // the overlay is told.
    MyTranscriptionsOverlay::PlayerState state { 83.0, 187.0, true };
    juce::String playing;
    std::vector<std::function<void (juce::File)>> pending;
    overlay.getNowPlayingId = [&] { return playing; };
    overlay.getPlayerState = [&] { return state; };
    // Keeps the callbacks instead of answering, so a dragged row stays in its preparing state
    // until the test hands over a file.
    overlay.onDragOut = [&] (const qx::ConversionHistoryItem&, std::function<void (juce::File)> ready) { pending.push_back (std::move (ready)); };

    // Chosen for variety: a title too long for its row, a job without a result (conv-4), one
    // without a date (conv-7), and enough rows to make the list scroll.
    const std::vector<qx::ConversionHistoryItem> items {
        historyItem ("conv-1", "Moonlight sonata (first movement)", "pianomorv", true, 1, noonUtc (2025, 3, 5)),
        historyItem ("conv-2", "Blues in E", "guitarmorv", true, 0, noonUtc (2025, 2, 14)),
        historyItem ("conv-3", "Band rehearsal with a title long enough to be cut short in its row", "bandmorv", true, 2, noonUtc (2025, 1, 30)),
        historyItem ("conv-4", "Failed take", "bassmorv", false, 0, noonUtc (2024, 12, 2)),
        historyItem ("conv-5", "Drum groove", "drummorv", true, 0, noonUtc (2024, 11, 20)),
        historyItem ("conv-6", "Violin etude", "violinmorv", true, 0, noonUtc (2024, 10, 1)),
        historyItem ("conv-7", "Vocal line", "vocalmorv", true, 0, 0),
        historyItem ("conv-8", "Sax solo", "saxmorv", true, 0, noonUtc (2024, 8, 8)),
    };

    ScreenSheet sheet ("history", 2200);
    const auto shoot = [&] (const juce::String& caption)
    {
        window.pump();
        sheet.add (caption, window.snapshot());
    };

    overlay.setLoading();
    shoot ("loading");
    overlay.setError ({});
    shoot ("list failed, Try again");
    overlay.setItems ({});
    shoot ("no transcriptions yet");

    overlay.setItems (items);
    shoot ("loaded, newest first, scrolls");

    // These pointers are used only before the search below empties the list; after it the rows are
    // looked up again.
    auto rows = visibleRows (overlay);
    const auto from = window.pointIn (*rows[0], { 200, 32 });
    window.drag (from, from + juce::Point<int> (30, 4));
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sheet.mid");
    file.replaceWithText ("MThd");
    const auto from2 = window.pointIn (*rows[1], { 200, 32 });
    window.drag (from2, from2 + juce::Point<int> (30, 4));
    // Answers the second drag only. The first row goes on preparing while this one has its file
    // and asks to be dragged again, so one picture shows both. The index relies on each drag
    // having called `onDragOut` once, in this order.
    pending[1] (file);
    window.move (window.centreOf (rows[2]->downloadButton));
    overlay.showRowFailure ("conv-5", juce::String::fromUTF8 (u8"Couldn’t prepare the MIDI."));
    shoot ("preparing, drag again, download hovered, a job's MIDI failed");

    window.focus (overlay.panel.searchField);
    window.type ("zzz");
    runMessageLoopUntil ([&] { return overlay.panel.rows.empty(); }, 1000);
    shoot ("search without a match");

    // With the old text selected, typing replaces it; otherwise the search would be for "zzzs".
    overlay.panel.searchField.selectAll();
    window.type ("s");
    runMessageLoopUntil ([&] { return ! overlay.panel.rows.empty(); }, 1000);
    playing = "conv-1";
    overlay.setNowPlaying (items[0]);
    // conv-1 is still the first row, as its title contains an s. Waiting for both buttons keeps
    // the bar and the row in step in the picture.
    runMessageLoopUntil ([&] { return overlay.panel.nowPlayingBar.playPauseButton.playing && visibleRows (overlay)[0]->playButton.playing; }, 1000);
    window.move (window.centreOf (overlay.panel.nowPlayingBar.forwardButton));
    shoot ("search, a job playing, forward hovered");
    const auto card = overlay.panel.getBounds();
    // The picture is twice as large, so position and size of the card are doubled to cut out the
    // same part.
    sheet.add ("the same card at twice the size", window.snapshot (2.0f).getClippedImage (card * 2));

    overlay.panel.searchField.selectAll();
    window.key (juce::KeyPress::backspaceKey);
    playing = {};
    state = { 0.0, 0.0, false };
    // Uses the job without a result, together with a length of 0, to show the bar when there is
    // nothing to measure progress against.
    overlay.setNowPlaying (items[3]);
    runMessageLoopUntil ([&] { return ! overlay.panel.nowPlayingBar.playPauseButton.playing; }, 1000);
    window.move (window.centreOf (overlay.panel.nowPlayingBar.playPauseButton));
    shoot ("paused, no length, play hovered");

    overlay.setBounds (0, 0, 420, 380);
    state = { 125.9, 187.0, false };
    // The position was 0 before, so a value above 100 shows that the bar has picked up the new
    // 125.9 seconds.
    runMessageLoopUntil ([&] { return overlay.panel.nowPlayingBar.positionSeconds > 100.0; }, 1000);
    window.pump();
    // Only the overlay shrank, not the window, so the picture is cut to its bounds.
    sheet.add ("small window with the bar", window.snapshot().getClippedImage (overlay.getBounds()));

    const auto cursor = dragHandCursorImage();
    // Doubling both sides gives four times the area. The low resampling quality keeps the pixels
    // sharp instead of blurring them.
    sheet.add ("a row's drag cursor, four times", cursor.rescaled (cursor.getWidth() * 2, cursor.getHeight() * 2, juce::Graphics::lowResamplingQuality));

    const auto written = sheet.write();
    EXPECT_TRUE (written.existsAsFile());
}
