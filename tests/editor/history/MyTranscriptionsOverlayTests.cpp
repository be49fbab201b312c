/*
 * Drives a MyTranscriptionsOverlay in a test window with clicks, drags, wheel turns and keys, and
 * checks the texts, rows and hook calls that come of it. A test builds an OverlayScene, hands the
 * overlay a list or a state, and then looks its rows up with visibleRows. Files asked for by a
 * drag are held back as callbacks in pendingFiles, so the test decides when an answer arrives. A
 * Row pointer is good only until the list changes, a search runs or the view scrolls, so tests
 * look rows up again after these. What the overlay reads on its own tick, such as the playing job,
 * is awaited with runMessageLoopUntil.
 */
#include <gtest/gtest.h>

#include "HistoryFixtures.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "ui/Palette.h"

using namespace qx::test;
using Row = MyTranscriptionsOverlay::Row;

namespace
{
// juce::String's plain const char* constructor is meant for ASCII, so text with "…" or "⠿" has to
// go through fromUTF8. The u8 literals passed here are const char only up to C++17 or with char8_t
// switched off.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

const auto loadingText = utf8 (u8"Loading…");
const auto emptyText = utf8 (u8"No transcriptions yet — your finished jobs will show up here.");
const auto preparingText = utf8 (u8"Preparing…");
const auto dragOutText = utf8 (u8"⠿ Drag out");
const auto dragAgainText = utf8 (u8"⠿ Drag again");

/** The overlay over a window of the editor's size, with every hook recorded. */
struct OverlayScene
{
    // At the default 700 x 640 the panel gets its full 560 x 560 and the list is 442 px high; the
    // scrolling tests count on these numbers.
    explicit OverlayScene (int w = 700, int h = 640)
        : window (w, h)
    {
        window.root().addAndMakeVisible (overlay);
        overlay.setBounds (window.root().getLocalBounds());

        overlay.onClose = [this] { ++closes; };
        overlay.onPlay = [this] (const qx::ConversionHistoryItem& item) { played.add (item.id); };
        overlay.onDownload = [this] (const qx::ConversionHistoryItem& item) { downloaded.add (item.id); };
        // The callback is stored before any answer is given, so pendingFiles[n] belongs to
        // dragRequests[n]. With answerAtOnce left empty the request stays open until the test
        // calls the stored function; with a file set, the answer comes while the overlay is still
        // inside its own onDragOut call.
        overlay.onDragOut = [this] (const qx::ConversionHistoryItem& item, std::function<void (juce::File)> ready)
        {
            dragRequests.add (item.id);
            pendingFiles.push_back (std::move (ready));

            if (answerAtOnce != juce::File())
                pendingFiles.back() (answerAtOnce);
        };
        // Handed over as a getter: changing nowPlaying tells the overlay nothing by itself, the
        // new id counts from the next time it asks.
        overlay.getNowPlayingId = [this] { return nowPlaying; };
        window.pump();
    }

    // Three rows that differ in what they can show. The first two have a result and a date; the
    // third has no result, so its drag button reads "Unavailable", and a creation time of 0, so it
    // has no date. The numbers 1, 0 and 2 come out as "Arrangement", "Solo" and "Extraction".
    std::vector<qx::ConversionHistoryItem> threeItems()
    {
        return { historyItem ("conv-1", "Moonlight sonata", "pianomorv", true, 1, noonUtc (2025, 3, 5)),
                 historyItem ("conv-2", "Blues in E", "guitarmorv", true, 0, noonUtc (2025, 2, 14)),
                 historyItem ("conv-3", "Failed take", "bassmorv", false, 2, 0) };
    }

    // Replaces the query the way a user would, through focus and key presses, and returns once the
    // change has been reported. Selecting everything first makes the typed text replace the former
    // query instead of being added to it.
    void search (const juce::String& query)
    {
        struct ChangeSeen : juce::TextEditor::Listener
        {
            void textEditorTextChanged (juce::TextEditor&) override { seen = true; }
            bool seen = false;
        } change;

        auto& field = overlay.panel.searchField;
        window.focus (field);
        field.selectAll();
        field.getEditor()->addListener (&change);

        // Typing an empty string would press no key at all, so the selected text is deleted with
        // backspace instead.
        if (query.isEmpty())
            window.key (juce::KeyPress::backspaceKey);
        else
            window.type (query);

        // The field reports its changes through the message queue, listeners just before the
        // overlay's own callback.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return change.seen; }, 1000)) << query;
        // The listener lives on this function's stack and the editor keeps only a pointer to it,
        // so it must be removed before returning. The wait above is an EXPECT rather than an
        // ASSERT, so this line is reached after a timeout too.
        field.getEditor()->removeListener (&change);
        window.pump();
    }

    /** Wheels the list until a row with this title is wholly in view; null when none comes. */
    Row* scrollTo (const juce::String& title, float notches)
    {
        const auto& viewport = overlay.panel.viewport;

        // The rows are checked before the wheel turns, so a row already in view is returned
        // without scrolling. Negative notches move towards the end of the list, positive ones
        // towards its start. The limit of 400 turns ends the search for a title that never comes.
        for (int turn = 0; turn < 400; ++turn)
        {
            for (auto* row : visibleRows (overlay))
                if (row->titleLabel.getText() == title && row->getY() >= viewport.getViewPositionY()
                    && row->getBottom() <= viewport.getViewPositionY() + viewport.getViewHeight())
                    return row;

            window.wheel (window.pointIn (viewport, { 100, 100 }), notches);
        }

        return nullptr;
    }

    // Presses at half the height of a 64 px row and moves 40 px across and 6 px down. One call is
    // one whole gesture, with the button released at its end.
    void dragRow (const Row& row)
    {
        const auto from = window.pointIn (row, { 200, 32 });
        window.drag (from, from + juce::Point<int> (40, 6));
    }

    // The overlay is declared after the window it is added to, so it is destroyed first and takes
    // itself out of a parent that still exists.
    UiWindow window;
    MyTranscriptionsOverlay overlay;
    ExternalDragRecorder drags;
    int closes = 0;
    juce::StringArray played, downloaded, dragRequests;
    std::vector<std::function<void (juce::File)>> pendingFiles;
    juce::File answerAtOnce;
    juce::String nowPlaying;
};

// The content is no real MIDI, which is enough because the tests only compare the file's path. A
// second run overwrites the file of the same name.
juce::File writeMidiStandIn (const juce::String& name)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    file.replaceWithText ("MThd stand-in");
    return file;
}
} // namespace

TEST (MyTranscriptionsOverlay, EachListStateShowsItsTextAndOnlyALoadedListIsSearchable)
{
    struct Case
    {
        const char* name;
        std::function<void (MyTranscriptionsOverlay&)> set;
        juce::String text; // empty: no state text
        bool searchable;
        int rows;
    };

    const Case cases[] = {
        { "loading", [] (auto& o) { o.setLoading(); }, loadingText, false, 0 },
        { "error without a message", [] (auto& o) { o.setError ({}); }, "Couldn't load your transcriptions.", false, 0 },
        { "error with the fetch's message", [] (auto& o) { o.setError (utf8 (u8"Couldn’t prepare the MIDI.")); }, utf8 (u8"Couldn’t prepare the MIDI."), false, 0 },
        { "empty", [] (auto& o) { o.setItems ({}); }, emptyText, false, 0 },
        { "loaded", [] (auto& o) { o.setItems ({ historyItem ("a", "One"), historyItem ("b", "Two") }); }, {}, true, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new scene for each case, so a text left over from one state cannot satisfy the check
        // of the next.
        OverlayScene scene;
        scene.overlay.setItems (scene.threeItems()); // every state replaces what was there
        c.set (scene.overlay);
        scene.window.pump();

        const auto texts = visibleTexts (scene.overlay);
        EXPECT_TRUE (texts.contains ("My transcriptions"));

        // At most one of these four texts may show. For "loaded" c.text is empty, so all four must
        // be missing. For the error with its own message all four must be missing as well, the
        // default error text included, and the check after the loop looks for the message itself.
        for (const auto& stateText : { loadingText, juce::String ("Couldn't load your transcriptions."), emptyText, juce::String ("No match for your search.") })
        {
            EXPECT_EQ (texts.contains (stateText), stateText == c.text) << stateText;
        }

        EXPECT_TRUE (c.text.isEmpty() || texts.contains (c.text));

        EXPECT_EQ (isVisibleInTree (scene.overlay.panel.searchField), c.searchable);
        EXPECT_EQ ((int) visibleRows (scene.overlay).size(), c.rows);
    }
}

TEST (MyTranscriptionsOverlay, SearchMatchesTitlesIgnoringCaseAndSurroundingBlanks)
{
    OverlayScene scene;
    scene.overlay.setItems (scene.threeItems());
    EXPECT_EQ (rowTitles (scene.overlay), juce::StringArray ({ "Moonlight sonata", "Blues in E", "Failed take" }));

    struct Case
    {
        const char* query;
        juce::StringArray titles;
    };

    // The cases run one after another in the same scene, each replacing the query before it. "I"
    // finds all three because each title has an i in either case; "guitar" and "Mar" occur only in
    // the app name and the date of a job, so they find nothing. The empty query at the end brings
    // the whole list back.
    const Case cases[] = {
        { "SONATA", { "Moonlight sonata" } },
        { "  blues ", { "Blues in E" } },
        { "I", { "Moonlight sonata", "Blues in E", "Failed take" } },
        { "guitar", {} }, // the app is not searched
        { "Mar", {} }, // nor the date
        { "", { "Moonlight sonata", "Blues in E", "Failed take" } },
    };

    for (const auto& c : cases)
    {
        scene.search (c.query);
        EXPECT_EQ (rowTitles (scene.overlay), c.titles) << c.query;
        EXPECT_EQ (visibleTexts (scene.overlay).contains ("No match for your search."), c.titles.isEmpty()) << c.query;
    }

    // A list that comes again after an error starts unfiltered.
    scene.search ("blues");
    scene.overlay.setError ({});
    scene.overlay.setItems (scene.threeItems());
    EXPECT_EQ (scene.overlay.panel.searchField.getText(), juce::String());
    EXPECT_EQ (rowTitles (scene.overlay).size(), 3);
}

TEST (MyTranscriptionsOverlay, RowsShowTheirDetailsAndOfferWhatTheirJobHas)
{
    OverlayScene scene;
    scene.overlay.setItems (scene.threeItems());
    const auto rows = visibleRows (scene.overlay);
    // An ASSERT, because the lines below index rows 0 to 2 and must not run on a shorter list.
    ASSERT_EQ (rows.size(), 3u);

    EXPECT_EQ (rows[0]->detailLabel.getText(), utf8 (u8"piano - Arrangement  ·  5 Mar 2025"));
    EXPECT_EQ (rows[1]->detailLabel.getText(), utf8 (u8"guitar - Solo  ·  14 Feb 2025"));
    EXPECT_EQ (rows[2]->detailLabel.getText(), "bass - Extraction") << "no date without a creation time";

    for (auto* row : { rows[0], rows[1] })
    {
        EXPECT_EQ (row->dragButton.getButtonText(), dragOutText);
        EXPECT_TRUE (row->dragButton.isEnabled());
        EXPECT_TRUE (isVisibleInTree (row->downloadButton));
        EXPECT_EQ (row->downloadButton.getTooltip(), utf8 (u8"Download…"));
    }

    EXPECT_EQ (rows[2]->dragButton.getButtonText(), "Unavailable");
    EXPECT_FALSE (rows[2]->dragButton.isEnabled());
    EXPECT_FALSE (isVisibleInTree (rows[2]->downloadButton));
    EXPECT_TRUE (isVisibleInTree (rows[2]->playButton)) << "play is still offered";

    // The clicks go to different rows out of list order, so the recorded ids show that each button
    // passes on the item of its own row. The row without a result still reports its play click as
    // "conv-3".
    scene.window.click (rows[1]->playButton);
    scene.window.click (rows[2]->playButton);
    scene.window.click (rows[0]->downloadButton);
    EXPECT_EQ (scene.played, juce::StringArray ({ "conv-2", "conv-3" }));
    EXPECT_EQ (scene.downloaded, juce::StringArray ({ "conv-1" }));
}

TEST (MyTranscriptionsOverlay, DatesAreDayEnglishMonthAndYear)
{
    // Single-digit days have no leading zero. 1 Jan and 31 Dec lie at the edge of a year, so a
    // date that slipped back or forward by one day would show the wrong year too.
    const std::pair<juce::int64, const char*> cases[] = {
        { noonUtc (2025, 3, 5), "5 Mar 2025" },
        { noonUtc (2024, 1, 1), "1 Jan 2024" },
        { noonUtc (1999, 12, 31), "31 Dec 1999" },
        { noonUtc (2030, 9, 19), "19 Sep 2030" },
    };

    for (const auto& [ms, expected] : cases)
        EXPECT_EQ (MyTranscriptionsOverlay::dateText (ms), juce::String (expected));
}

TEST (MyTranscriptionsOverlay, PanelIsCentredAndAtMost560Square)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> panel;
    };

    // The panel leaves 24 px on each side until it reaches 560. At 400 x 300 that gives 400 - 48 =
    // 352 by 300 - 48 = 252. At a height of 40 the result would be 40 - 48 = -8, which is held at
    // 0 and centred at y = 20. At 700 wide, (700 - 560) / 2 = 70 is left over on each side.
    const Case cases[] = {
        { 700, 640, { 70, 40, 560, 560 } },
        { 400, 300, { 24, 24, 352, 252 } },
        { 48, 700, { 24, 70, 0, 560 } },
        { 900, 40, { 170, 20, 560, 0 } },
    };

    for (const auto& c : cases)
    {
        OverlayScene scene (c.w, c.h);
        EXPECT_EQ (scene.overlay.panel.getBounds(), c.panel) << c.w << " x " << c.h;
    }
}

TEST (MyTranscriptionsOverlay, EscapeTheCloseButtonAndAPressBesideTheCardClose)
{
    OverlayScene scene;
    scene.overlay.setItems (scene.threeItems());
    // Hiding and showing again makes the overlay go through a change of visibility with its list
    // already loaded; that is the moment at which it takes the focus.
    scene.overlay.setVisible (false);
    scene.overlay.setVisible (true);
    scene.window.pump();

    EXPECT_TRUE (scene.overlay.hasKeyboardFocus (true)) << "showing takes the focus";

    scene.window.click (scene.window.pointIn (scene.overlay.panel, { 200, 30 })); // the card's title
    EXPECT_EQ (scene.closes, 0);

    // The panel starts at (70, 40) in this window, so (10, 10) lies beside it. The onClose hook
    // only counts and does not hide the overlay, which is why one scene can try all the ways to
    // close it in turn.
    scene.window.click ({ 10, 10 });
    EXPECT_EQ (scene.closes, 1);

    scene.window.click (scene.overlay.panel.closeButton);
    EXPECT_EQ (scene.closes, 2);

    scene.window.focus (scene.overlay);
    EXPECT_TRUE (scene.window.key (juce::KeyPress::escapeKey));
    EXPECT_EQ (scene.closes, 3);
    // A key the overlay has no use for must be reported as not handled; returning true here would
    // swallow it.
    EXPECT_FALSE (scene.window.key (juce::KeyPress ('x')));

    scene.window.focus (scene.overlay.panel.searchField);
    scene.window.key (juce::KeyPress::escapeKey);
    EXPECT_EQ (scene.closes, 4) << "Escape in the search field closes too";
}

TEST (MyTranscriptionsOverlay, DragAsksForTheFileOnceThenTheNextDragExportsIt)
{
    OverlayScene scene;
    scene.overlay.setItems (scene.threeItems());
    auto* row = visibleRows (scene.overlay)[0];

    // The button's text follows the job: "Drag out" at first, "Preparing…" while the request is
    // open, "Drag again" once a file is there. Only in the last state does a gesture start an
    // external drag.
    scene.dragRow (*row);
    EXPECT_EQ (scene.dragRequests, juce::StringArray ({ "conv-1" }));
    EXPECT_EQ (row->dragButton.getButtonText(), preparingText);

    scene.dragRow (*row);
    EXPECT_EQ (scene.dragRequests.size(), 1) << "two drags during one preparation ask once";
    EXPECT_EQ (scene.drags.count(), 0);

    const auto midi = writeMidiStandIn ("Moonlight sonata-piano.mid");
    scene.pendingFiles[0] (midi);
    EXPECT_EQ (row->dragButton.getButtonText(), dragAgainText);
    EXPECT_EQ (scene.drags.count(), 0) << "the answer itself starts no drag";

    scene.dragRow (*row);
    ASSERT_EQ (scene.drags.count(), 1);
    EXPECT_EQ (scene.drags.drag (0).file, midi);
    // The drag is started with the row itself as its source component, not with the button inside
    // it.
    EXPECT_EQ (scene.drags.drag (0).source.getComponent(), row);
    EXPECT_EQ (scene.dragRequests.size(), 1) << "the prepared file is reused";
}

TEST (MyTranscriptionsOverlay, FileAtHandTurnsTheRowToDragAgainWithoutDraggingInTheSameGesture)
{
    OverlayScene scene;
    // The hook now answers before it returns, so the row gets its file in the middle of the
    // gesture that asked for it. That gesture must still start no drag; the second one does.
    scene.answerAtOnce = writeMidiStandIn ("cached.mid");
    scene.overlay.setItems (scene.threeItems());
    auto* row = visibleRows (scene.overlay)[1];

    scene.dragRow (*row);
    EXPECT_EQ (row->dragButton.getButtonText(), dragAgainText);
    EXPECT_EQ (scene.drags.count(), 0);

    scene.dragRow (*row);
    EXPECT_EQ (scene.drags.count(), 1);
}

TEST (MyTranscriptionsOverlay, FailedPreparationsAndRowsWithoutAResultStartNoDrag)
{
    OverlayScene scene;
    scene.overlay.setItems (scene.threeItems());
    auto rows = visibleRows (scene.overlay);

    scene.dragRow (*rows[2]);
    EXPECT_EQ (scene.dragRequests.size(), 0) << "a row without a result";

    scene.dragRow (*rows[0]);
    // An empty File is the answer for a preparation that failed. The row goes back to "Drag out"
    // rather than staying on "Preparing…", so it can be tried again.
    scene.pendingFiles[0] (juce::File());
    EXPECT_EQ (rows[0]->dragButton.getButtonText(), dragOutText);
    EXPECT_EQ (scene.drags.count(), 0);

    scene.dragRow (*rows[0]);
    EXPECT_EQ (scene.dragRequests.size(), 2) << "the next drag asks again";

    // Rows are rebuilt by every list change: an answer for a row that is gone is dropped.
    scene.overlay.setItems (scene.threeItems());
    // This answers the second request, made by a row that the setItems call has just replaced. The
    // new first row has the same id, "conv-1", and must still not take the file over. The old
    // pointers in rows no longer count here, so the row is looked up again.
    scene.pendingFiles[1] (writeMidiStandIn ("late.mid"));
    EXPECT_EQ (visibleRows (scene.overlay)[0]->dragButton.getButtonText(), dragOutText);
}

TEST (MyTranscriptionsOverlay, TickMarksTheRowThatPlays)
{
    OverlayScene scene;
    scene.overlay.setItems (scene.threeItems());
    auto rows = visibleRows (scene.overlay);

    scene.nowPlaying = "conv-2";
    EXPECT_TRUE (runMessageLoopUntil ([&] { return rows[1]->playButton.playing; }, 1000));
    EXPECT_FALSE (rows[0]->playButton.playing);

    scene.nowPlaying = "conv-1";
    // Both conditions are awaited together, because the mark has to leave the old row as well as
    // reach the new one.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return rows[0]->playButton.playing && ! rows[1]->playButton.playing; }, 1000));

    // A search rebuilds the rows and marks the one that plays straight away.
    scene.search ("moon");
    ASSERT_EQ (visibleRows (scene.overlay).size(), 1u);
    EXPECT_TRUE (visibleRows (scene.overlay)[0]->playButton.playing);

    scene.nowPlaying = {};
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! visibleRows (scene.overlay)[0]->playButton.playing; }, 1000));

    // Hidden, the overlay does not tick.
    scene.overlay.setVisible (false);
    scene.nowPlaying = "conv-1";
    // There is no event to wait for when nothing should happen, so the loop runs for a fixed time.
    // The row is then read from panel.rows, as the overlay is hidden.
    runMessageLoopFor (400);
    ASSERT_EQ (scene.overlay.panel.rows.size(), 1u);
    EXPECT_FALSE (scene.overlay.panel.rows[0]->playButton.playing);
}

TEST (MyTranscriptionsOverlay, ARowTitleAndASearchInAnotherScriptDrawNoMissingGlyphBox)
{
    OverlayScene scene;
    const auto title = mixedScriptTitle();
    const auto firstJapanese = title.indexOf (juce::String::fromUTF8 (u8"春"));
    const auto showRow = [&] (const juce::String& t) { scene.overlay.setItems ({ historyItem ("conv-1", t) }); };
    const auto showSearch = [&] (const juce::String& t) { scene.overlay.panel.searchField.setText (t, false); };

    // 春, の and 歌 each draw something other than the box, in the row and in the search field.
    for (const auto changed : pixelsChangedByBoxing (scene.window, showRow, title, firstJapanese))
        EXPECT_GT (changed, 20) << "row";

    ASSERT_EQ (rowTitles (scene.overlay), juce::StringArray (title));

    const auto& field = scene.overlay.panel.searchField;
    // The field's bounds are turned into coordinates of the window's root, so that the comparison
    // can be given the area of the search field alone.
    const auto fieldArea = scene.window.root().getLocalArea (&field, field.getLocalBounds());

    for (const auto changed : pixelsChangedByBoxing (scene.window, showSearch, title, firstJapanese, fieldArea))
        EXPECT_GT (changed, 20) << "search field";
}

TEST (MyTranscriptionsOverlay, ALongListHoldsOnlyTheRowsInViewAndScrollsThroughEveryJob)
{
    OverlayScene scene;
    scene.overlay.setItems (numberedItems (300));

    // 442 px of list: seven rows of 64 px, the last one cut by the edge.
    const auto& container = scene.overlay.panel.rowContainer;
    // The container has the height of the whole list, 300 * 64 = 19200 px, so the scroll range is
    // right although just seven row components exist.
    EXPECT_EQ (container.getHeight(), 300 * 64);
    EXPECT_EQ (rowTitles (scene.overlay), juce::StringArray ({ "Job 0000", "Job 0001", "Job 0002", "Job 0003", "Job 0004", "Job 0005", "Job 0006" }));
    EXPECT_EQ (container.getNumChildComponents(), 7);

    // Down to the last job and back: every row in view shows its own job, in list order.
    auto* last = scene.scrollTo ("Job 0299", -3.0f);
    ASSERT_NE (last, nullptr);
    EXPECT_EQ (last->item.id, "conv-299");
    // A view that does not start on a row edge can touch one row more. Scrolled by 7 px, the 442
    // px reach from 7 to 449 and so into the eighth row, which begins at 448.
    EXPECT_LE (container.getNumChildComponents(), 8);

    // A row's y in the container gives its place in the list: the last one lies at 299 * 64 =
    // 19136, and 19136 / 64 = 299 is "Job 0299". A row showing another job's title after scrolling
    // would fail here.
    for (auto* row : visibleRows (scene.overlay))
        EXPECT_EQ (row->titleLabel.getText(), "Job " + juce::String (row->getY() / 64).paddedLeft ('0', 4));

    scene.window.click (last->playButton);
    EXPECT_EQ (scene.played, juce::StringArray ({ "conv-299" }));

    ASSERT_NE (scene.scrollTo ("Job 0000", 3.0f), nullptr);

    // A search filters the whole list, not only the rows that exist.
    scene.search ("job 02");
    EXPECT_EQ (container.getHeight(), 100 * 64);
    EXPECT_EQ (rowTitles (scene.overlay).size(), 7);
    EXPECT_EQ (rowTitles (scene.overlay)[0], "Job 0200");
    scene.search ("0299");
    EXPECT_EQ (rowTitles (scene.overlay), juce::StringArray ({ "Job 0299" }));
}

TEST (MyTranscriptionsOverlay, ARowKeepsWhatItsJobIsDoingWhileScrolledAway)
{
    OverlayScene scene;
    scene.overlay.setItems (numberedItems (60));

    scene.dragRow (*visibleRows (scene.overlay)[1]);
    ASSERT_EQ (scene.dragRequests, juce::StringArray ({ "conv-1" }));

    ASSERT_NE (scene.scrollTo ("Job 0059", -3.0f), nullptr);
    // The preparation under way belongs to the job, not to the row component: none of the rows now
    // in view may show "Preparing…" on behalf of Job 0001.
    for (auto* row : visibleRows (scene.overlay))
        EXPECT_EQ (row->dragButton.getButtonText(), dragOutText) << row->titleLabel.getText();

    // The file comes while its row is out of view; back in view the row offers the drag.
    const auto midi = writeMidiStandIn ("Job 0001-piano.mid");
    // Unlike an answer that comes after a new setItems, this one must be kept: the list is still
    // the same and its row is only out of view.
    scene.pendingFiles[0] (midi);
    auto* row = scene.scrollTo ("Job 0001", 3.0f);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->dragButton.getButtonText(), dragAgainText);
    scene.dragRow (*row);
    ASSERT_EQ (scene.drags.count(), 1);
    EXPECT_EQ (scene.drags.drag (0).file, midi);
}

TEST (MyTranscriptionsOverlay, AJobThatFailedSaysSoOnItsRowAndTheListStays)
{
    const auto failedText = utf8 (u8"Couldn’t prepare the MIDI.");
    OverlayScene scene;
    scene.overlay.setItems (scene.threeItems());

    auto rows = visibleRows (scene.overlay);
    scene.dragRow (*rows[0]);
    ASSERT_EQ (rows[0]->dragButton.getButtonText(), preparingText);

    // The failure is addressed by job id and also ends the preparation that the drag began,
    // although pendingFiles[0] is never called.
    scene.overlay.showRowFailure ("conv-1", failedText);
    scene.window.pump();

    rows = visibleRows (scene.overlay);
    ASSERT_EQ (rows.size(), 3u) << "the list stays";
    EXPECT_EQ (rows[0]->detailLabel.getText(), failedText);
    EXPECT_EQ (rows[0]->detailLabel.findColour (juce::Label::textColourId), Palette::errorText);
    EXPECT_EQ (rows[0]->dragButton.getButtonText(), dragOutText) << "no longer preparing";
    EXPECT_EQ (rows[1]->detailLabel.getText(), utf8 (u8"guitar - Solo  ·  14 Feb 2025"));
    const auto texts = visibleTexts (scene.overlay);
    EXPECT_EQ (std::count (texts.begin(), texts.end(), failedText), 1) << "on that row only";

    // The next try on that row takes the failure away; the user may drag again.
    scene.window.click (rows[0]->playButton);
    EXPECT_EQ (scene.played, juce::StringArray ({ "conv-1" }));
    EXPECT_EQ (rows[0]->detailLabel.getText(), utf8 (u8"piano - Arrangement  ·  5 Mar 2025"));

    scene.overlay.showRowFailure ("conv-1", failedText);
    scene.dragRow (*rows[0]);
    // A second request is possible only because the failure ended the first preparation; while one
    // is running, further drags on the row ask for nothing.
    EXPECT_EQ (scene.dragRequests.size(), 2);
    EXPECT_EQ (rows[0]->dragButton.getButtonText(), preparingText);
    EXPECT_FALSE (visibleTexts (scene.overlay).contains (failedText));
}

TEST (MyTranscriptionsOverlay, AListThatFailedToLoadOffersToLoadItAgain)
{
    OverlayScene scene;
    int retries = 0;
    scene.overlay.onRetry = [&] { ++retries; };

    // Any state other than an error must be without the button. The scene is reused, so each state
    // also has to clear away what the one before it showed.
    for (const auto& state : { "loading", "empty", "loaded" })
    {
        if (juce::String (state) == "loading")
            scene.overlay.setLoading();
        else
            scene.overlay.setItems (juce::String (state) == "empty" ? std::vector<qx::ConversionHistoryItem>() : scene.threeItems());

        scene.window.pump();
        EXPECT_EQ (findButton (scene.overlay, "Try again"), nullptr) << state;
    }

    scene.overlay.setError ({});
    scene.window.pump();
    auto* retry = findButton (scene.overlay, "Try again");
    ASSERT_NE (retry, nullptr);

    // Under the error text, apart from it.
    auto* text = findLabel (scene.overlay, "Couldn't load your transcriptions.");
    ASSERT_NE (text, nullptr);
    // The label and the button need not share a parent, so both boxes are converted to the
    // overlay's coordinates before they are compared.
    const auto textBox = scene.overlay.getLocalArea (text, text->getLocalBounds());
    const auto buttonBox = scene.overlay.getLocalArea (retry, retry->getLocalBounds());
    EXPECT_FALSE (textBox.intersects (buttonBox));
    EXPECT_GT (buttonBox.getY(), textBox.getY());

    scene.window.click (*retry);
    EXPECT_EQ (retries, 1);
}

TEST (MyTranscriptionsOverlay, TheRowThatStartsPlayingIsScrolledIntoViewAboveTheBar)
{
    OverlayScene scene;
    scene.overlay.setItems (numberedItems (12));
    // Replaces the recording hook of the scene, so played stays empty in this test. The bar is
    // opened from within the click on the row's own button, while that row is still handling it.
    scene.overlay.onPlay = [&] (const qx::ConversionHistoryItem& item)
    {
        scene.nowPlaying = item.id;
        scene.overlay.setNowPlaying (item);
    };

    const auto rowTitled = [&] (const juce::String& title) -> Row*
    {
        for (auto* row : visibleRows (scene.overlay))
            if (row->titleLabel.getText() == title)
                return row;
        return nullptr;
    };

    // Asks which component lies at the button's centre, so a button that is covered by the bar or
    // scrolled out of view does not count as reachable.
    const auto reachable = [&] (const juce::Button& button) { return scene.window.componentAt (scene.window.centreOf (button)) == &button; };

    // The last row, at the foot of the list: the bar takes 90 px of the list as it appears.
    auto* last = scene.scrollTo ("Job 0011", -3.0f);
    ASSERT_NE (last, nullptr);
    scene.window.click (last->playButton);
    scene.window.pump();
    ASSERT_TRUE (isVisibleInTree (scene.overlay.panel.nowPlayingBar));

    // The list shrinks from 442 to 352 px. Without scrolling, the 64 px row at its foot would be
    // wholly inside the 90 px that were lost. The row is looked up again because scrolling may
    // have replaced its component.
    last = rowTitled ("Job 0011");
    ASSERT_NE (last, nullptr);
    EXPECT_TRUE (reachable (last->playButton));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return last->playButton.playing; }, 1000));

    // Another row in view starts playing where it is.
    const auto view = scene.overlay.panel.viewport.getViewPosition();
    auto* other = rowTitled ("Job 0008");
    ASSERT_NE (other, nullptr);
    ASSERT_TRUE (reachable (other->playButton));
    scene.window.click (other->playButton);
    EXPECT_EQ (scene.overlay.panel.viewport.getViewPosition(), view);
}
