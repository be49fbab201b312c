#include "EditorFixture.h"

#include "core/TempFolder.h"
#include "editor/history/HistoryMidiFetch.h"
#include "history/HistoryFixtures.h"
#include "service/TranscriptionSession.h"
#include "support/FileTree.h"
#include "support/LogCapture.h"
#include "support/MidiFiles.h"

namespace
{
using qx::test::EditorFixture;
using qx::test::FakeHub;
using qx::test::filesUnder;
using qx::test::findChild;
using qx::test::isVisibleInTree;
using qx::test::runMessageLoopFor;
using qx::test::runMessageLoopUntil;
using qx::test::visibleRows;
using qx::test::visibleTexts;
using Row = MyTranscriptionsOverlay::Row;
using State = qx::TranscriptionSession::State;

// Decodes the bytes as UTF-8, because juce::String's plain constructor from const char* is meant
// for ASCII. A u8 literal converts to const char* only up to C++17; from C++20 on it is made of
// char8_t, and these calls would not compile.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Compared with a row's detail text as a whole, so the curly apostrophe matters. The list's own
// error text, "Couldn't load your transcriptions.", has a straight one.
const auto prepareFailedText = utf8 (u8"Couldn’t prepare the MIDI.");

/** A signed-in window over the stand-in's demo account, which has two finished jobs: piano
    (an arrangement, the newer) and guitar. A result of its own is in the player. */
struct HistoryTest : EditorFixture
{
    // The history and the sign-in are stored before the window opens, so that it comes up signed
    // in. The job is finished only then, and the length is read last, once the player holds that
    // job's result.
    void SetUp() override
    {
        EditorFixture::SetUp();
        hub->seedDemoHistory();
        storeSignIn();
        openEditor();
        ASSERT_TRUE (runMessageLoopUntil ([this] { return ui().signedIn; }, 10000));
        finishJob ("bassmorv");
        resultLength = processor->playback.getDurationSeconds();
        // A length of 0 would make the later comparisons worthless: an empty player would pass for
        // one that holds the result.
        ASSERT_GT (resultLength, 0.0);
    }

    MyTranscriptionsOverlay& overlay() { return ui().historyOverlay; }

    // Also serves as a reload: an open overlay is closed first, and each opening asks the service
    // for the list again. The close has its own effect, as it stops a past job that plays and puts
    // the window's own result back in the player.
    void openHistory()
    {
        if (overlay().isVisible())
            window->click (overlay().panel.closeButton);

        window->click (ui().avatarButton);
        clickButton ("My transcriptions");
    }

    // Counts the rows that show, so a search changes the number too. It returns false after 5 s
    // instead of failing, which is why callers put it in ASSERT_TRUE before they use row().
    bool waitForRows (size_t count)
    {
        return runMessageLoopUntil ([&] { return visibleRows (overlay()).size() == count; }, 5000);
    }

    // The row is looked up at each call, so a wait that calls row() in its condition sees the rows
    // of that moment. An index past the end makes at() throw, and so does a negative one, which
    // the cast turns into a huge number.
    Row& row (int index) { return *visibleRows (overlay()).at ((size_t) index); }

    // For lists whose length or order is not fixed. The title must match exactly, as in "Demo
    // guitarmorv"; the first match wins, and nullptr means that no visible row has it.
    Row* rowTitled (const juce::String& title)
    {
        for (auto* r : visibleRows (overlay()))
            if (r->item.title == title)
                return r;

        return nullptr;
    }

    // The press is at (200, 32) in the row's own coordinates and the pointer moves 40 to the right
    // and 6 down, which is enough for a row whose file is ready to start a drag.
    void dragRow (const Row& r)
    {
        const auto from = window->pointIn (r, { 200, 32 });
        window->drag (from, from + juce::Point<int> (40, 6));
    }

    // Returned by value, so the identifier stays usable after the list is loaded again and its
    // rows are replaced.
    juce::String conversionIdOf (int index) { return row (index).item.id; }

    // The path under which the hub both queues answers and records requests. The identifier "c7"
    // gives "/api/conversion/c7/dl-signed-url"; it goes in as it is, without escaping.
    std::string signedUrlPath (const juce::String& id) const { return ("/api/conversion/" + id + "/dl-signed-url").toStdString(); }

    /** Holds the next signed-address answer for a job, which would name its raw MIDI file. */
    void holdDownload (const juce::String& id, const juce::String& artifact = "midiNonQuantified")
    {
        FakeHub::Answer answer;
        // The request then counts in heldCount() until releaseHeld(). Tests wait for a count of 1
        // before they act, so the request is known to be under way and not still to come.
        answer.hold = true;
        answer.body = "{\"signedUrl\":\"" + hub->signUrl (("/signed/download/" + id + "/" + artifact).toStdString()).toStdString() + "\"}";
        hub->enqueue ("GET", signedUrlPath (id), answer);
    }

    // Takes the JSON array alone and wraps it as {"conversions":[...]}. The answer serves one list
    // request, so this must come before each openHistory() that is to show it.
    void scriptHistory (const juce::String& conversionsJson)
    {
        hub->enqueue ("GET", "/api/user-conversions", 200, ("{\"conversions\":" + conversionsJson + "}").toStdString());
    }

    // The -2 stands for a menu without that item, so a comparison with a real count fails instead
    // of reading through a null pointer.
    int menuCount()
    {
        auto* item = findChild<AccountMenuComponent::ItemButton> (ui().accountMenu, [] (auto& b) { return b.getButtonText() == "My transcriptions"; });
        return item != nullptr ? item->count : -2;
    }

    double positionSeconds() const
    {
        // The cast makes this a floating-point division: 66150 samples at a rate of 44100 are 1.5
        // s, not 1.
        return (double) processor->playback.positionSamples.load() / processor->playback.sampleRate.load();
    }

    /** After a sign-out: a new window over the stored sign-in, with the result in the player. */
    void signInAgain()
    {
        // The sign-in must be stored before the new window opens, since that is when it is read.
        // The same job is finished as in SetUp, so resultLength holds for the new window without
        // being measured again.
        storeSignIn();
        closeEditor();
        openEditor();
        ASSERT_TRUE (runMessageLoopUntil ([this] { return ui().signedIn; }, 10000));
        finishJob ("bassmorv");
    }

    double resultLength = 0.0;
};

/** The same, with a stand-in that takes its time to transcribe, so a job is still running. */
struct SlowHistoryTest : HistoryTest
{
    // Set in the constructor because GoogleTest runs it before SetUp, where the hub is already in
    // use. A minute is far longer than the steps between starting a job and the 401, so the job is
    // still processing when the answer comes.
    SlowHistoryTest() { hubOptions.transcriptionDelayMs = 60000; }
};
} // namespace

TEST_F (HistoryTest, J4_PastTranscriptionsAreListedSearchedPlayedAndDragged)
{
    qx::test::LogCapture log;
    qx::test::ExternalDragRecorder drags;

    openHistory();
    EXPECT_FALSE (ui().accountMenu.isVisible());
    EXPECT_TRUE (isVisibleInTree (overlay()));
    ASSERT_TRUE (waitForRows (2));
    EXPECT_EQ (qx::test::rowTitles (overlay()), juce::StringArray ({ "Demo pianomorv", "Demo guitarmorv" }));
    EXPECT_EQ (menuCount(), 2);

    // Search: case and surrounding blanks do not matter.
    window->focus (overlay().panel.searchField);
    window->type ("  GUITAR ");
    ASSERT_TRUE (waitForRows (1));
    EXPECT_EQ (row (0).titleLabel.getText(), "Demo guitarmorv");
    // Selects the old text so that the next keys replace it. Without this the search would be for
    // "  GUITAR zzz", which finds nothing for the wrong reason.
    overlay().panel.searchField.selectAll();
    window->type ("zzz");
    ASSERT_TRUE (waitForRows (0));
    EXPECT_TRUE (visibleTexts (overlay()).contains ("No match for your search."));
    overlay().panel.searchField.selectAll();
    window->key (juce::KeyPress::backspaceKey);
    ASSERT_TRUE (waitForRows (2));

    // Play: the job's file is fetched, the engine plays it and the row shows pause within a tick.
    const auto piano = conversionIdOf (0), guitar = conversionIdOf (1);
    window->click (row (0).playButton);
    // The flag alone does not tell which job plays, and the identifier alone does not tell that it
    // plays, so both are awaited together.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return processor->playback.playing.load() && processor->player.getPastJob().id == piano; }));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return row (0).playButton.playing; }, 1000));
    EXPECT_TRUE (isVisibleInTree (overlay().panel.nowPlayingBar));
    EXPECT_EQ (overlay().panel.nowPlayingBar.title, "Demo pianomorv");
    EXPECT_TRUE (qx::historyMidiFileFor (row (0).item).existsAsFile());
    EXPECT_TRUE (log.contains ("history: play (conv " + piano + ")"));

    // The same row pauses; another row switches.
    window->click (row (0).playButton);
    // The engine stops within the click, so this is checked without a wait. The row's button
    // follows the engine on a later tick and is waited for below.
    EXPECT_FALSE (processor->playback.playing.load());
    EXPECT_TRUE (log.contains ("history: pause (conv " + piano + ")"));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! row (0).playButton.playing; }, 1000));

    window->click (row (1).playButton);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return processor->playback.playing.load() && processor->player.getPastJob().id == guitar; }));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return row (1).playButton.playing && ! row (0).playButton.playing; }, 1000));
    EXPECT_EQ (overlay().panel.nowPlayingBar.title, "Demo guitarmorv");

    // Back 10 s at 4 s goes to 0; forward past the end stops at the length.
    auto& bar = overlay().panel.nowPlayingBar;
    processor->playback.seek (4.0);
    window->click (bar.backButton);
    EXPECT_EQ (processor->playback.positionSamples.load(), 0);
    window->click (bar.forwardButton);
    window->click (bar.forwardButton);
    const auto length = processor->playback.getDurationSeconds();
    EXPECT_NEAR (positionSeconds(), length, 0.001);
    // Two clicks from 0 aim at 20 s. Only a song shorter than that shows the stop at its end.
    EXPECT_LT (length, 20.0);

    // The bar's play/pause goes through the engine.
    window->click (bar.playPauseButton);
    EXPECT_FALSE (processor->playback.playing.load());
    window->click (bar.playPauseButton);
    EXPECT_TRUE (processor->playback.playing.load());

    // Close: the current result is back in the player.
    window->click (overlay().panel.closeButton);
    EXPECT_FALSE (overlay().isVisible());
    EXPECT_FALSE (processor->playback.playing.load());
    EXPECT_EQ (processor->player.getPastJob().id, juce::String());
    EXPECT_DOUBLE_EQ (processor->playback.getDurationSeconds(), resultLength);

    // Drag: "Preparing…" while the file comes, then "Drag again", then the drag of that file.
    qx::jobFolderFor (piano).deleteRecursively();
    // The play above left the file in the job's folder, and a drag would start from it at once.
    // With the folder gone, the drag has to ask for the file and meets this held answer.
    holdDownload (piano, "separatedMidi");
    // Playing the job has already asked for this address, so the count is taken as a base and the
    // check below looks only at what the drags add.
    const auto downloadsBefore = hub->receivedFor ("GET", signedUrlPath (piano)).size();
    openHistory();
    ASSERT_TRUE (waitForRows (2));
    EXPECT_FALSE (isVisibleInTree (overlay().panel.nowPlayingBar)) << "the bar went with the close";
    dragRow (row (0));
    EXPECT_EQ (row (0).dragButton.getButtonText(), utf8 (u8"Preparing…"));
    dragRow (row (0));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return hub->heldCount() == 1; }));
    hub->releaseHeld();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return row (0).dragButton.getButtonText() == utf8 (u8"⠿ Drag again"); }));
    EXPECT_EQ (hub->receivedFor ("GET", signedUrlPath (piano)).size(), downloadsBefore + 1) << "two drags during one preparation, one download";
    // The file's arrival starts no drag by itself: the gesture that asked for it is over, so the
    // row asks for another one.
    EXPECT_EQ (drags.count(), 0);
    EXPECT_TRUE (log.contains ("history: drag-out (conv " + piano + ")"));

    dragRow (row (0));
    ASSERT_EQ (drags.count(), 1);
    EXPECT_EQ (drags.drag (0).file, qx::historyMidiFileFor (row (0).item));
    EXPECT_TRUE (drags.drag (0).file.existsAsFile());
    // The folder is named after the job's identifier and the file after its title and instrument.
    // In a URI the blank in the title has to be written as %20.
    EXPECT_TRUE (qx::fileUriFor (drags.drag (0).file).endsWith ("/" + piano + "/Demo%20pianomorv-piano.mid")) << "what the platform drag offers";
}

TEST_F (HistoryTest, ARowsDownloadOpensTheFormatMenuCentredOverTheOverlay)
{
    qx::test::LogCapture log;
    openHistory();
    ASSERT_TRUE (waitForRows (2));
    const auto id = conversionIdOf (1);

    window->click (row (1).downloadButton);
    window->pump();

    ASSERT_TRUE (isVisibleInTree (ui().formatMenu));
    EXPECT_TRUE (overlay().isVisible());
    // The panel's rectangle is relative to the menu, so the menu's position is added before it is
    // compared with the editor. The tolerance of 1 allows for halves lost in integer division, as
    // in 801 / 2 = 400.
    const auto panel = ui().formatMenu.getPanel() + ui().formatMenu.getPosition();
    EXPECT_NEAR (panel.getCentreX(), editor->getWidth() / 2, 1);
    EXPECT_NEAR (panel.getCentreY(), editor->getHeight() / 2, 1);
    EXPECT_TRUE (log.contains ("history: format menu (conv " + id + ")"));

    // The menu lies over the overlay: a press on its panel reaches the menu.
    auto* hit = window->componentAt (window->pointIn (*editor, panel.getCentre()));
    EXPECT_TRUE (hit == &ui().formatMenu || ui().formatMenu.isParentOf (hit));
}

TEST_F (HistoryTest, IdentifiersThatAreNoPlainNamesWriteNothingAndSayItOnTheirRow)
{
    // One level above the private folder, so that a file written through "../" would show up in
    // the comparison as well.
    const auto around = qx::privateTempFolder().getParentDirectory();
    const auto before = filesUnder (around);

    // Four rounds, each of the two rows played and dragged. The list is scripted anew in each,
    // because one queued answer serves one opening.
    for (int index : { 0, 1 })
    {
        for (const auto drag : { false, true })
        {
            scriptHistory (R"([{"id":"../evil","title":"evil","app_name":"pianomorv","keyObject":"k"},
                               {"id":"a/b","title":"evil","app_name":"guitarmorv","keyObject":"k"}])");
            openHistory();
            ASSERT_TRUE (waitForRows (2));

            if (drag)
                dragRow (row (index));
            else
                window->click (row (index).playButton);

            // One pump is enough: the identifier is refused before anything is requested, so there
            // is no answer to wait for.
            window->pump();
            ASSERT_TRUE (waitForRows (2)) << "the list stays";
            EXPECT_EQ (row (index).detailLabel.getText(), prepareFailedText) << index << drag;
            // With two rows, 1 - index is the other one: the message must stay on the row that was
            // used.
            EXPECT_NE (row (1 - index).detailLabel.getText(), prepareFailedText);
            EXPECT_NE (row (index).dragButton.getButtonText(), utf8 (u8"Preparing…"));
            EXPECT_FALSE (processor->playback.playing.load());
        }
    }

    // Something that must not happen cannot be waited for, so a stray request or write gets 100 ms
    // to show itself before the checks.
    runMessageLoopFor (100);
    EXPECT_TRUE (hub->receivedFor ("GET", "/api/conversion/../evil/dl-signed-url").empty());
    EXPECT_EQ (filesUnder (around), before);
    EXPECT_FALSE (juce::File ("/evil-piano.mid").exists());
    EXPECT_DOUBLE_EQ (processor->playback.getDurationSeconds(), resultLength);
}

TEST_F (HistoryTest, OtherListFailuresShowTheErrorStateAndTryAgainLoadsTheList)
{
    hub->enqueue ("GET", "/api/user-conversions", 500, "{}");
    openHistory();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return visibleTexts (overlay()).contains ("Couldn't load your transcriptions."); }));
    EXPECT_TRUE (ui().signedIn);

    // Counted after the failed load, so the + 1 below means that the button sends exactly one new
    // request. The queued 500 is used up by then, and the retry gets the seeded list.
    const auto asked = hub->receivedFor ("GET", "/api/user-conversions").size();
    clickButton ("Try again");
    ASSERT_TRUE (waitForRows (2));
    EXPECT_EQ (hub->receivedFor ("GET", "/api/user-conversions").size(), asked + 1);
    EXPECT_FALSE (visibleTexts (overlay()).contains ("Couldn't load your transcriptions."));
}

TEST_F (HistoryTest, APastJobWhoseMidiCannotBeFetchedSaysSoOnItsRowAndPlaysOnTheNextTry)
{
    openHistory();
    ASSERT_TRUE (waitForRows (2));
    const auto id = conversionIdOf (1);
    // A file already in the job's folder would be played without a request, and the queued 500
    // would never be met.
    qx::jobFolderFor (id).deleteRecursively();
    hub->enqueue ("GET", signedUrlPath (id), 500, "{}");

    window->click (row (1).playButton);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return row (1).detailLabel.getText() == prepareFailedText; }));
    EXPECT_EQ (visibleRows (overlay()).size(), 2u);
    EXPECT_NE (row (0).detailLabel.getText(), prepareFailedText);
    EXPECT_FALSE (processor->playback.playing.load());
    EXPECT_FALSE (isVisibleInTree (overlay().panel.nowPlayingBar));
    // The failed fetch has not touched the engine, which still holds the result from SetUp.
    EXPECT_DOUBLE_EQ (processor->playback.getDurationSeconds(), resultLength);

    window->click (row (1).playButton);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return processor->playback.playing.load() && processor->player.getPastJob().id == id; }));
    EXPECT_NE (row (1).detailLabel.getText(), prepareFailedText);
}

TEST_F (HistoryTest, AServiceIdentifierHoldingLineBreaksStaysInItsOwnLogLine)
{
    qx::test::LogCapture log;
    // The identifier is no plain name: play and drag fail, after their log lines.
    const std::function<void (Row&)> actions[] = { [this] (Row& r) { window->click (r.playButton); },
                                                   [this] (Row& r) { dragRow (r); },
                                                   [this] (Row& r) { window->click (r.downloadButton); } };

    for (const auto& act : actions)
    {
        // In the raw string \r and \n are still two characters each; the JSON parser turns them
        // into real line breaks. The ASSERT below makes sure that they reached the row's
        // identifier.
        scriptHistory (R"([{"id":"c9\r\napp: forged\rline","title":"Odd","app_name":"pianomorv","keyObject":"k"}])");
        openHistory();
        ASSERT_TRUE (waitForRows (1));
        ASSERT_TRUE (row (0).item.id.containsAnyOf ("\r\n"));
        act (row (0));
        window->pump();
    }

    for (const auto* what : { "play", "drag-out", "format menu" })
    {
        const auto prefix = juce::String ("history: ") + what + " (conv c9";
        const auto lines = log.linesStartingWith (prefix);
        ASSERT_EQ (lines.size(), 1) << what;
        // Each line-break character becomes one blank: "c9\r\napp: forged\rline" is logged as "c9
        // app: forged line", with two blanks for \r\n and one for \r. The last bracket belongs to
        // the log text.
        EXPECT_TRUE (lines[0].endsWith ("c9  app: forged line)")) << lines[0];
    }

    // Each line of the file begins with its time stamp, which the capture takes off: a forged
    // line would lose its first word and no longer begin "history: ".
    for (const auto& line : log.lines())
        EXPECT_TRUE (! line.contains ("forged") || line.startsWith ("history: ")) << line;
}

TEST_F (SlowHistoryTest, J6_A401OnTheListOrOnAPastJobsMidiSignsOutAtOnce)
{
    for (const auto onTheList : { true, false })
    {
        SCOPED_TRACE (onTheList ? "the list" : "the MIDI file");

        // The first round ends signed out, so the second needs a new sign-in and a new window.
        if (! ui().signedIn)
            signInAgain();

        // A job is running when the answer comes.
        processor->session.start (writeAudio ("take.wav"), "take", processor->options);
        ASSERT_TRUE (runMessageLoopUntil ([this] { return processor->session.state == State::processing; }));

        if (onTheList)
        {
            hub->enqueue ("GET", "/api/user-conversions", 401, "{}");
            openHistory();
        }
        else
        {
            // The list also holds the jobs this test started.
            openHistory();
            // The jobs started here add rows to the list, so neither a count nor an index would be
            // reliable; the title is.
            ASSERT_TRUE (runMessageLoopUntil ([this] { return rowTitled ("Demo guitarmorv") != nullptr; }));
            auto& guitar = *rowTitled ("Demo guitarmorv");
            qx::jobFolderFor (guitar.item.id).deleteRecursively();
            hub->enqueue ("GET", signedUrlPath (guitar.item.id), 401, "{}");
            window->click (guitar.playButton);
        }

        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! ui().signedIn; }));
        window->pump();
        EXPECT_TRUE (isVisibleInTree (ui().login));
        EXPECT_FALSE (overlay().isVisible());
        EXPECT_FALSE (ui().accountMenu.isVisible());
        EXPECT_FALSE (tokenStored());
        // The job would have run for a minute, so an idle state this early comes from the sign-out
        // and not from the job's end.
        EXPECT_EQ (processor->session.state, State::idle) << "the running job is cancelled";
        EXPECT_FALSE (processor->playback.playing.load());
    }
}

TEST_F (HistoryTest, AnAnswerHeldUntilTheOverlayClosedOrTheUserSignedOutPlaysNothing)
{
    for (const auto how : { "closing the overlay", "closing the player", "signing out" })
    {
        SCOPED_TRACE (how);

        if (! ui().signedIn)
            signInAgain();

        openHistory();
        ASSERT_TRUE (waitForRows (2));
        const juce::String way (how);

        if (way == "closing the player")
        {
            // Another job plays, so the bar is there to close.
            window->click (row (0).playButton);
            ASSERT_TRUE (runMessageLoopUntil ([&] { return processor->playback.playing.load(); }));
        }

        const auto id = conversionIdOf (1);
        qx::jobFolderFor (id).deleteRecursively();
        holdDownload (id);
        window->click (row (1).playButton);
        // The request must have reached the hub before the overlay is closed; otherwise the test
        // would cover a request never sent and not an answer that comes too late.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return hub->heldCount() == 1; }));

        if (way == "closing the overlay")
        {
            window->click (overlay().panel.closeButton);
        }
        else if (way == "closing the player")
        {
            window->click (overlay().panel.nowPlayingBar.closeButton);
            EXPECT_FALSE (isVisibleInTree (overlay().panel.nowPlayingBar));
        }
        else
        {
            window->click (ui().avatarButton);
            clickButton ("Log out");
        }

        hub->releaseHeld();
        // Gives the released answer time to arrive and, if it were still wanted, to start playing.
        // There is no event to wait for, as the right outcome is that nothing happens.
        runMessageLoopFor (300);
        EXPECT_FALSE (processor->playback.playing.load());
        EXPECT_EQ (processor->player.getPastJob().id, juce::String());

        EXPECT_TRUE (! ui().signedIn || processor->playback.getDurationSeconds() == resultLength) << "the current result stays in the player";

        // Closing only the player leaves the overlay open, so it is closed here for the next
        // round.
        if (overlay().isVisible())
            window->click (overlay().panel.closeButton);
    }
}

TEST_F (HistoryTest, EscapeAndAPressBesideTheCardCloseTheOverlayAndGiveThePlayerBack)
{
    for (const auto byKey : { true, false })
    {
        SCOPED_TRACE (byKey ? "Escape" : "a press beside the card");
        openHistory();
        ASSERT_TRUE (waitForRows (2));
        window->click (row (0).playButton);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return processor->playback.playing.load(); }));
        // Shows that the past job really replaced the result; without this the equal lengths at
        // the end would prove nothing.
        EXPECT_NE (processor->playback.getDurationSeconds(), resultLength);

        if (byKey)
            EXPECT_TRUE (window->key (juce::KeyPress::escapeKey));
        else
            window->click ({ 4, editor->getHeight() / 2 });

        EXPECT_FALSE (overlay().isVisible());
        EXPECT_FALSE (processor->playback.playing.load());
        EXPECT_EQ (processor->player.getPastJob().id, juce::String());
        EXPECT_DOUBLE_EQ (processor->playback.getDurationSeconds(), resultLength);
    }
}

//==============================================================================
// What plays has one owner, outside the window.

namespace
{
struct PlayingPastJobTest : HistoryTest
{
    // The base set-up comes first, as it makes the window that openHistory() clicks in. Each test
    // then starts with the piano job playing, the overlay open and the bar showing.
    void SetUp() override
    {
        HistoryTest::SetUp();
        openHistory();
        ASSERT_TRUE (waitForRows (2));
        pianoId = conversionIdOf (0);
        window->click (row (0).playButton);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return processor->player.isPlaying() && processor->player.getPastJob().id == pianoId; }));
        ASSERT_TRUE (isVisibleInTree (bar()));
    }

    // Looked up at each call because tests replace the window: a reference kept from before
    // closeEditor() would point into the old one.
    NowPlayingBarComponent& bar() { return overlay().panel.nowPlayingBar; }

    juce::String pianoId;
};
} // namespace

TEST_F (PlayingPastJobTest, AWindowOpenedAgainShowsThePastJobThatPlaysAndCanStopIt)
{
    closeEditor();
    ASSERT_TRUE (processor->playback.playing.load()) << "the preview outlives the window";

    openEditor();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ui().signedIn; }, 10000));
    // The test does not open the overlay itself. The bar can only be seen inside it, so the new
    // window has to bring the overlay up because a past job plays.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return isVisibleInTree (bar()); }, 5000)) << "what plays is shown";
    EXPECT_EQ (bar().title, "Demo pianomorv");
    EXPECT_TRUE (processor->playback.playing.load());

    window->click (bar().playPauseButton);
    EXPECT_FALSE (processor->playback.playing.load());
}

TEST_F (PlayingPastJobTest, AJobThatEndsMeanwhileTakesThePlayerAndTheBarGoes)
{
    // The same job as in SetUp, so its result has the length resultLength, which tells it from the
    // piano job that was playing.
    finishJob ("bassmorv");

    EXPECT_DOUBLE_EQ (processor->playback.getDurationSeconds(), resultLength);
    EXPECT_FALSE (isVisibleInTree (bar())) << "the bar no longer names what the engine holds";
    EXPECT_TRUE (overlay().getNowPlayingId().isEmpty());
}

TEST_F (PlayingPastJobTest, ASignOutTakesThePastJobOutOfThePlayerForTheNextAccount)
{
    window->click (overlay().panel.closeButton);
    openHistory();
    ASSERT_TRUE (waitForRows (2));
    window->click (row (0).playButton);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return processor->player.isPlaying(); }));

    // A 401 on the list signs out at once, the overlay still open.
    hub->enqueue ("GET", "/api/user-conversions", 401, "{}");
    openHistory();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! ui().signedIn; }));
    EXPECT_FALSE (processor->playback.playing.load());

    // The sign-out's removal reaches the keyring first; then the demo account is stored again.
    ASSERT_FALSE (tokenStored());
    storeSignIn();
    closeEditor();
    openEditor();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ui().signedIn; }, 10000));
    openHistory();
    ASSERT_TRUE (waitForRows (2));
    EXPECT_FALSE (isVisibleInTree (bar())) << "no bar from the account before";

    // Nothing of the account before plays from the window either.
    window->click (bar().playPauseButton);
    window->click (overlay().panel.closeButton);
    ui().togglePlayback();
    EXPECT_FALSE (processor->playback.playing.load());
}

TEST_F (HistoryTest, AResultTheEngineRefusesDoesNotPlayThePreviousSong)
{
    // A transcription with no notes follows the result of SetUp.
    const auto empty = workFolder.getChildFile ("empty.mid");
    ASSERT_TRUE (qx::test::writeMidiFile (empty, std::vector<juce::MidiMessage> { juce::MidiMessage::controllerEvent (1, 7, 100) }));
    // The path is set before the state changes, because entering the done state is what makes the
    // window take up the result.
    processor->session.resultMidiPath = empty.getFullPathName();
    enterState (State::done);
    ASSERT_TRUE (isVisibleInTree (ui().transportBar));

    // This plays whatever the engine holds. Had the song from SetUp stayed there when the file
    // without notes was refused, it would start now.
    ui().togglePlayback();
    EXPECT_FALSE (processor->playback.playing.load()) << "the previous job is not played under the new one";
}

TEST_F (HistoryTest, ACancelOfEveryRequestEndsTheListsAndTheRowsWaits)
{
    // The list, held: "Loading…" until the cancel.
    hub->enqueue ("GET", "/api/user-conversions", FakeHub::Answer { 200, R"({"conversions":[]})", "application/json", 0, true });
    openHistory();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return hub->heldCount() == 1; }));
    ASSERT_TRUE (visibleTexts (overlay()).contains (utf8 (u8"Loading…")));

    // The cancel comes before the release, and the check follows without a wait: the cancel itself
    // has to end the "Loading…", not the answer that arrives afterwards.
    ui().cancelAllRequests();
    hub->releaseHeld();
    EXPECT_FALSE (visibleTexts (overlay()).contains (utf8 (u8"Loading…")));

    // A row's MIDI, held: "Preparing…" until the cancel.
    openHistory();
    // The list loads normally again, so the cancel ended the requests that were open and did not
    // block new ones.
    ASSERT_TRUE (waitForRows (2));
    const auto piano = conversionIdOf (0);
    qx::jobFolderFor (piano).deleteRecursively();
    holdDownload (piano, "separatedMidi");
    dragRow (row (0));
    ASSERT_TRUE (runMessageLoopUntil ([this] { return hub->heldCount() == 1; }));
    ASSERT_EQ (row (0).dragButton.getButtonText(), utf8 (u8"Preparing…"));

    ui().cancelAllRequests();
    hub->releaseHeld();
    // A cancel is no failure: the row returns to its resting caption, ready for another drag, and
    // the list stays loaded.
    EXPECT_EQ (row (0).dragButton.getButtonText(), utf8 (u8"⠿ Drag out"));
    EXPECT_EQ (visibleRows (overlay()).size(), 2u);
}

TEST_F (HistoryTest, AFailureThatArrivesLateLeavesTheListLoadedMeanwhile)
{
    qx::test::LogCapture log;
    openHistory();
    ASSERT_TRUE (waitForRows (2));
    const auto piano = conversionIdOf (0);
    qx::jobFolderFor (piano).deleteRecursively();

    // The job's MIDI fails, but only once the overlay was closed and its list loaded again.
    hub->enqueue ("GET", signedUrlPath (piano), FakeHub::Answer { 500, R"({"message":"gone"})", "application/json", 0, true });
    window->click (row (0).playButton);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return hub->heldCount() == 1; }));

    openHistory();
    ASSERT_TRUE (waitForRows (2));
    hub->releaseHeld();
    // The window is expected to show nothing, so the log line is the sign that the failure has
    // arrived. The pump after it lets anything that was still posted to the window run before the
    // checks.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return log.contains ("api: download prepare failed"); }));
    window->pump();

    EXPECT_EQ (visibleRows (overlay()).size(), 2u);
    // The new list has a row for the same job, so a late failure matched by identifier or index
    // alone would put its text there.
    EXPECT_FALSE (visibleTexts (overlay()).contains (prepareFailedText));
}
