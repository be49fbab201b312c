#include "EditorFixture.h"

#include "core/AppSettings.h"

namespace
{
using qx::test::EditorFixture;
using qx::test::FakeHub;
using qx::test::findButton;
using qx::test::isVisibleInTree;
using qx::test::runMessageLoopFor;
using qx::test::runMessageLoopUntil;
using State = qx::TranscriptionSession::State;

/** A signed-in window for the piano, with the rights not yet confirmed. */
struct EditorActionsTest : EditorFixture
{
    EditorActionsTest() { termsAccepted = false; }

    void SetUp() override
    {
        EditorFixture::SetUp();
        processor->options.appName = "pianomorv";
        storeSignIn();
        openEditor();
    }
};
} // namespace

TEST_F (EditorActionsTest, ANewInputAlwaysStartsAtTheInstrumentStep)
{
    dropFile ("first.wav");
    clickButton ("Continue");
    ASSERT_EQ (ui().stepper.getStep(), ConfigStep::mode);

    ui().loadInput (writeAudio ("second.wav"), "second", qx::PendingInput::dropped);
    EXPECT_EQ (ui().stepper.getStep(), ConfigStep::instrument);
    EXPECT_EQ (footerMode(), FooterMode::instrumentStep);
    EXPECT_EQ (ui().loadedCard.getDisplayName(), "second");
}

TEST_F (EditorActionsTest, FileTitlesDropOnlyTheLastExtension)
{
    const struct
    {
        const char* fileName;
        const char* title;
    } cases[] = { { "my.song.wav", "my.song" }, { "plain", "plain" }, { "take two.flac", "take two" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        EXPECT_EQ (QuorvexEditor::titleForFile (workFolder.getChildFile (c.fileName)), c.title);
    }

    dropFile ("my.song.wav");
    EXPECT_EQ (processor->pendingInput.input.title, "my.song");
}

TEST_F (EditorActionsTest, TheTermsGateComesBeforeTheFirstJobOnly)
{
    dropFile();
    clickButton ("Continue");
    clickButton ("Transcribe the full track");
    ASSERT_TRUE (isVisibleInTree (ui().termsGate));
    EXPECT_FALSE (findButton (ui().termsGate, "Agree")->isEnabled());

    clickButton ("Disagree");
    EXPECT_FALSE (ui().termsGate.isVisible());
    EXPECT_TRUE (processor->pendingInput.hasInput) << "the input stays";
    EXPECT_EQ (processor->session.state, State::idle);
    EXPECT_FALSE (qx::loadAppSettings().termsAccepted);
}

TEST_F (EditorActionsTest, AnInputIsIgnoredWhileAJobRunsAndCancelsAFinishedOne)
{
    dropFile();
    enterState (State::uploading);
    ui().loadInput (writeAudio ("late.wav"), "late", qx::PendingInput::dropped);
    EXPECT_FALSE (processor->pendingInput.hasInput);
    EXPECT_EQ (footerMode(), FooterMode::busy);

    finishJob ("pianomorv");
    window->focus (*editor);
    window->key (juce::KeyPress::spaceKey);
    ASSERT_TRUE (processor->playback.playing.load());

    ui().loadInput (writeAudio ("next.wav"), "next", qx::PendingInput::dropped);
    EXPECT_EQ (processor->session.state, State::idle);
    EXPECT_FALSE (ui().pianoRoll.isVisible());
    EXPECT_FALSE (processor->playback.playing.load());
    EXPECT_EQ (footerMode(), FooterMode::instrumentStep);
}

TEST_F (EditorActionsTest, FailuresGetTheirTitlesAndTryAgainLoadsTheSameFile)
{
    const struct
    {
        const char* text;
        const char* title;
    } cases[] = {
        { "No internet connection — check your network and try again", "Connection lost" },
        { "Transcription failed on the server", "Transcription failed" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        enterState (State::failed, QuorvexEditor::text (c.text));
        EXPECT_TRUE (isVisibleInTree (ui().errorScreen));
        EXPECT_EQ (ui().errorScreen.title, c.title);
        EXPECT_EQ (ui().errorScreen.message, QuorvexEditor::text (c.text));
        EXPECT_EQ (footerMode(), FooterMode::failed);
    }

    processor->session.audioFile = writeAudio ("job.wav");
    processor->session.title = "The job's title";
    clickButton ("Try again");
    EXPECT_EQ (processor->session.state, State::idle);
    EXPECT_EQ (processor->pendingInput.input.title, "The job's title");
    EXPECT_EQ (processor->pendingInput.input.source, qx::PendingInput::dropped);
    EXPECT_EQ (footerMode(), FooterMode::instrumentStep);
}

TEST_F (EditorActionsTest, AFailedDownloadSaysSoAndTryAgainFetchesTheFinishedResult)
{
    ui().termsAccepted = true;
    hub->enqueue ("GET", "/signed/download/conv-1/separatedMidi", FakeHub::Answer { 200, "<html>busy</html>", "text/html" });

    dropFile ("job.wav");
    clickButton ("Continue");
    clickButton ("Transcribe the full track");
    ASSERT_TRUE (waitForState (State::failed));
    window->pump();

    EXPECT_TRUE (isVisibleInTree (ui().errorScreen));
    EXPECT_EQ (ui().errorScreen.title, "Download failed");
    EXPECT_EQ (ui().errorScreen.message, "Invalid download (status 200)");
    EXPECT_EQ (footerMode(), FooterMode::failed);

    clickButton ("Try again");
    ASSERT_TRUE (waitForState (State::done));
    window->pump();
    EXPECT_TRUE (isVisibleInTree (ui().pianoRoll));
    EXPECT_TRUE (isVisibleInTree (ui().dragOutCard));
    EXPECT_EQ (hub->receivedFor ("POST", "/api/conversion-app-create").size(), 1u) << "no second conversion";
    EXPECT_EQ (hub->receivedFor ("GET", "/api/upload-signed-url").size(), 1u) << "no second upload";
}

TEST_F (EditorActionsTest, TheCaptureCardMessageSurvivesOnlyAFailure)
{
    selectTab (qx::capture);

    const struct
    {
        State state;
        bool kept;
    } cases[] = { { State::failed, true }, { State::idle, false }, { State::uploading, false }, { State::done, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (qx::TranscriptionSession::stateName (c.state));
        ui().captureCard.setStatusText ("Earlier message");
        enterState (c.state);
        EXPECT_EQ (ui().captureCard.getStatusText().isNotEmpty(), c.kept);
    }
}

TEST_F (EditorActionsTest, EveryCancelEndsTheWindowsWaitsForAnswers)
{
    selectTab (qx::youtube);
    hub->enqueue ("GET", "/api/youtube-video-info", FakeHub::Answer { 200, R"({"found":true})", "application/json", 0, true });
    ui().checkYoutubeLink ("aaaaaaaaaaa", "https://youtu.be/aaaaaaaaaaa");
    ASSERT_TRUE (ui().youtubeInput.isBusy());
    ASSERT_TRUE (runMessageLoopUntil ([this] { return hub->heldCount() == 1; }));

    // A sign-in cancels every request: the card must not wait for an answer that never comes.
    ui().handleSignedIn();
    EXPECT_FALSE (ui().youtubeInput.isBusy());
    EXPECT_TRUE (ui().youtubeInput.getMessage().isEmpty());
    hub->releaseHeld();

    // The next check goes out and answers.
    ui().checkYoutubeLink ("bbbbbbbbbbb", "https://youtu.be/bbbbbbbbbbb");
    ASSERT_TRUE (runMessageLoopUntil ([this] { return processor->pendingInput.hasInput; }));
    EXPECT_EQ (ui().loadedCard.getDisplayName(), "Stand-in video bbbbbbbbbbb");
}

TEST_F (EditorActionsTest, ACancelledQuantizedFetchLeavesTheToggleOnRaw)
{
    processor->session.conversionId = hub->addConversion ("pianomorv");
    finishJob ("pianomorv");
    hub->enqueue ("GET", "/api/conversion/" + processor->session.conversionId.toStdString() + "/dl-signed-url",
                  FakeHub::Answer { 200, "{}", "application/json", 0, true });

    ui().selectMidiVariant (true);
    ASSERT_TRUE (ui().variantToggle.busy);
    EXPECT_TRUE (ui().variantToggle.isTimerRunning()) << "the spinner turns";
    ASSERT_TRUE (runMessageLoopUntil ([this] { return hub->heldCount() == 1; }));

    ui().cancelAllRequests();
    EXPECT_FALSE (ui().variantToggle.busy);
    EXPECT_FALSE (ui().variantToggle.isTimerRunning());
    EXPECT_FALSE (ui().variantToggle.quantized);
    hub->releaseHeld();
}

TEST_F (EditorActionsTest, AnUnavailableQuantizedFileFallsBackToRaw)
{
    processor->session.conversionId = hub->addConversion ("pianomorv");
    finishJob ("pianomorv");
    hub->enqueue ("GET", "/api/conversion/" + processor->session.conversionId.toStdString() + "/dl-signed-url", 500, R"({"message":"none"})");

    ui().selectMidiVariant (true);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! ui().variantToggle.busy; }));
    EXPECT_FALSE (ui().variantToggle.quantized);
    EXPECT_TRUE (isVisibleInTree (ui().statusLabel));
    EXPECT_EQ (ui().statusLabel.getText(), QuorvexEditor::text ("Quantized MIDI not available — showing raw"));
}

TEST_F (EditorActionsTest, AQuantizedFileThePlayerRefusesIsNotShownAsPlaying)
{
    processor->session.conversionId = hub->addConversion ("pianomorv");
    finishJob ("pianomorv");
    const auto rawLength = processor->playback.getDurationSeconds();
    // The quantized file is there, but no player can read it.
    const auto quantized = qx::jobMidiFile (processor->session.conversionId, "transcription", "pianomorv", "-quantized.mid");
    ASSERT_TRUE (quantized.getParentDirectory().createDirectory());
    ASSERT_TRUE (quantized.replaceWithText ("MThd but no tracks"));
    ASSERT_EQ (processor->session.getCachedQuantizedMidiPath(), quantized.getFullPathName());

    ui().selectMidiVariant (true);
    EXPECT_FALSE (ui().variantToggle.quantized) << "the raw file is what plays";
    EXPECT_EQ (ui().statusLabel.getText(), QuorvexEditor::text ("Quantized MIDI not available — showing raw"));
    EXPECT_EQ (processor->playback.getDurationSeconds(), rawLength);
    EXPECT_EQ (ui().pianoRoll.getNotes().size(), 2u);

    ui().togglePlayback();
    EXPECT_TRUE (processor->playback.playing.load()) << "the raw file still plays";
}

TEST_F (EditorActionsTest, TheAvatarShowsTheWholeFirstCharacterInUpperCase)
{
    const struct
    {
        const char* email;
        const char* initial;
    } cases[] = { { "demo@orvanel.example", "D" }, { "\xc3\xa9lise@orvanel.example", "\xc3\x89" }, { "", "?" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.email);
        processor->accountEmail = juce::String::fromUTF8 (c.email);
        ui().updateAccountUi();
        EXPECT_EQ (ui().avatarButton.getButtonText(), juce::String::fromUTF8 (c.initial));
    }
}

TEST_F (EditorActionsTest, AnEmailAnswerFromAnEarlierSignInIsDropped)
{
    // The window's own first question is answered first.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return processor->accountEmail == FakeHub::demoEmail; }));

    hub->enqueue ("GET", "/api/user-find-one", FakeHub::Answer { 200, R"({"email":"old@orvanel.example"})", "application/json", 0, true });
    processor->accountEmail.clear();
    ui().updateAccountUi();
    ui().refreshAccountEmail();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return hub->heldCount() == 1; }));

    // Signed out and in again meanwhile.
    ++ui().authEpoch;
    hub->releaseHeld();
    runMessageLoopFor (300);
    EXPECT_TRUE (processor->accountEmail.isEmpty());
    EXPECT_EQ (ui().avatarButton.getButtonText(), "?");
}

TEST_F (EditorActionsTest, NoAudioOutputIsSaidOnTheStatusLine)
{
    finishJob ("pianomorv");
    processor->sampleRate = 0.0;
    ui().togglePlayback();
    EXPECT_FALSE (processor->playback.playing.load());
    EXPECT_TRUE (isVisibleInTree (ui().statusLabel));
    EXPECT_EQ (ui().statusLabel.getText(), QuorvexEditor::text ("No audio output — check your audio settings"));
    EXPECT_EQ (ui().statusLabel.getBottom(), ui().footer.getY());
}

TEST_F (EditorActionsTest, SavedFilesGoToTheDesktopOrHome)
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // Only ever the private home's own empty folder is removed.
    ASSERT_TRUE (desktop.isAChildOf (home));
    ASSERT_EQ (desktop.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    desktop.deleteFile();
    EXPECT_EQ (QuorvexEditor::defaultSaveFolder(), home);
    ASSERT_TRUE (desktop.createDirectory());
    EXPECT_EQ (QuorvexEditor::defaultSaveFolder(), desktop);
}

namespace
{
/** The window of the standalone program: no host, so no track to capture. */
struct StandaloneEditorTest : EditorFixture
{
    void SetUp() override
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        EditorFixture::SetUp();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        storeSignIn();
        openEditor();
    }
};
} // namespace

TEST_F (StandaloneEditorTest, TheCaptureTabSaysCaptureIsForUseInADawAndCannotBeArmed)
{
    ASSERT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    selectTab (qx::capture);
    ASSERT_TRUE (isVisibleInTree (ui().captureCard));

    auto* arm = findButton (*editor, "Arm capture");
    ASSERT_NE (arm, nullptr);
    EXPECT_FALSE (arm->isEnabled());
    EXPECT_EQ (ui().captureCard.getUnavailableReason(),
               QuorvexEditor::text ("Capture records a track of your DAW — open Orvanel in your DAW as a plug-in to use it."));

    window->click (*arm);
    renderBlocks (20, 0.5f);
    runMessageLoopFor (300); // more than the card's own 250-ms refresh
    EXPECT_EQ (processor->capture.state.load(), qx::CaptureEngine::idle);
    EXPECT_EQ (footerMode(), FooterMode::idle);
    EXPECT_TRUE (findButton (*editor, "Arm capture") != nullptr) << "never waiting for a DAW";

    // The other ways in still work.
    selectTab (qx::drop);
    dropFile ("take.wav");
    EXPECT_TRUE (isVisibleInTree (ui().loadedCard));
}
