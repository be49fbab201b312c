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

//==============================================================================
TEST_F (EditorActionsTest, ALateVideoAnswerCountsOnlyWhileItsLinkIsStillTheInput)
{
    const struct
    {
        const char* meanwhile;
        std::function<void (EditorFixture&)> act;
        bool applied;
    } cases[] = {
        { "a file dropped and its mode step shown", [] (EditorFixture& t)
          {
              t.selectTab (qx::drop);
              t.dropFile ("dropped.wav");
              t.clickButton ("Continue");
          },
          false },
        { "the capture tab chosen", [] (EditorFixture& t) { t.selectTab (qx::capture); }, false },
        { "another tab, then back to the link", [] (EditorFixture& t)
          {
              t.selectTab (qx::drop);
              t.selectTab (qx::youtube);
          },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.meanwhile);
        if (auto* remove = qx::test::findChild<LoadedCardComponent::ClearButton> (ui().loadedCard); remove->isShowing())
            window->click (*remove);
        ui().youtubeInput.reset();
        selectTab (qx::youtube);
        ASSERT_TRUE (isVisibleInTree (ui().youtubeInput));

        // The user submits a link; its check answers only once the user has moved on.
        hub->enqueue ("GET", "/api/youtube-video-info",
                      FakeHub::Answer { 200, R"({"found":true,"videoInfo":{"title":"Late video","duration":30}})", "application/json", 0, true });
        auto* field = qx::test::findChild<juce::TextEditor> (ui().youtubeInput);
        ASSERT_NE (field, nullptr);
        window->click (*field);
        window->type ("https://youtu.be/aaaaaaaaaaa");
        window->key (juce::KeyPress::returnKey);
        ASSERT_TRUE (runMessageLoopUntil ([this] { return hub->heldCount() == 1; }));

        c.act (*this);
        const auto before = processor->pendingInput.input;
        const auto modeBefore = processor->options.inputMode;
        const auto stepBefore = ui().stepper.getStep();

        hub->releaseHeld();
        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! ui().youtubeInput.isBusy(); }));
        window->pump();

        if (c.applied)
        {
            EXPECT_EQ (processor->pendingInput.input.source, qx::PendingInput::youtube);
            EXPECT_EQ (ui().loadedCard.getDisplayName(), "Late video");
            continue;
        }

        EXPECT_EQ (processor->pendingInput.hasInput, before.file != juce::File());
        EXPECT_EQ (processor->pendingInput.input.source, before.source);
        EXPECT_EQ (processor->pendingInput.input.file, before.file);
        EXPECT_EQ (processor->options.inputMode, modeBefore) << "the tab the user chose stays";
        EXPECT_EQ (ui().stepper.getStep(), stepBefore);
        EXPECT_NE (ui().loadedCard.getDisplayName(), "Late video");
    }
}

TEST_F (EditorActionsTest, AnEmailLookupThatFailedAtStartIsAskedAgainWhenTheAccountIsOpened)
{
    // A new window of a signed-in processor that does not know the address yet.
    closeEditor();
    processor->accountEmail.clear();
    const auto earlier = hub->receivedFor ("GET", "/api/user-find-one").size();
    const auto lookups = [&] { return hub->receivedFor ("GET", "/api/user-find-one").size() - earlier; };

    // The service fails the window's first two questions, then answers.
    for (int i = 0; i < 2; ++i)
        hub->enqueue ("GET", "/api/user-find-one", 503, R"({"message":"busy"})");

    openEditor();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return lookups() == 1; }));
    EXPECT_EQ (ui().avatarButton.getButtonText(), "?");

    // The account menu asks again: still failing, the menu names no one.
    window->click (ui().avatarButton);
    ASSERT_TRUE (ui().accountMenu.isVisible());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return lookups() == 2; })) << "the menu asks again";
    EXPECT_TRUE (ui().accountMenu.getEmail().isEmpty());

    // My transcriptions asks once more, and the answer reaches the avatar and the menu.
    clickButton ("My transcriptions");
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ui().avatarButton.getButtonText() == "D"; })) << "the history asks again";
    EXPECT_EQ (lookups(), 3u);
    EXPECT_EQ (ui().accountMenu.getEmail(), FakeHub::demoEmail);
}

namespace
{
/** The stand-in service takes a moment to transcribe, so the user can look elsewhere meanwhile. */
struct EditorResultFocusTest : EditorActionsTest
{
    EditorResultFocusTest() { hubOptions.transcriptionDelayMs = 1000; }
};
} // namespace

TEST_F (EditorResultFocusTest, AResultTakesTheKeysWhenItsWindowHasThem)
{
    ui().termsAccepted = true;
    hub->seedDemoHistory();

    // A control of the window outside the editor, as the standalone program's title bar has: the
    // framework hands it the focus when the window regains it and the focused control has gone.
    juce::TextButton wrapperButton ("Options");
    window->root().addAndMakeVisible (wrapperButton);
    wrapperButton.setBounds (0, 0, 8, 8);

    // Another window, and a field of the window's own.
    qx::test::UiWindow other (200, 80);
    juce::TextEditor otherField;
    other.root().addAndMakeVisible (otherField);
    otherField.setBounds (10, 10, 180, 30);

    const struct
    {
        const char* keysMeanwhile;
        std::function<juce::Component&()> focus;
        bool resultTakesThem;
    } cases[] = {
        { "the window's own control outside the editor", [&]() -> juce::Component& { return wrapperButton; }, true },
        { "the footer's Cancel, which goes with the progress screen", [this]() -> juce::Component& { return *findButton (ui().footer, "Cancel"); }, true },
        { "the search field of My transcriptions", [this]() -> juce::Component& {
              window->click (ui().avatarButton);
              clickButton ("My transcriptions");
              // The search field is there once the list has loaded.
              auto& search = ui().historyOverlay.panel.searchField;
              EXPECT_TRUE (runMessageLoopUntil ([&search] { return search.getEditor() != nullptr && search.isShowing(); })) << "the list loads";
              return search;
          }, false },
        { "another window's field", [&]() -> juce::Component& { return otherField; }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.keysMeanwhile);
        dropFile();
        clickButton ("Continue");
        clickButton ("Transcribe the full track");
        ASSERT_TRUE (waitForState (State::processing));

        auto& focused = c.focus();
        (focused.getPeer() == other.root().getPeer() ? other : *window).focus (focused);
        ASSERT_TRUE (focused.hasKeyboardFocus (true));

        ASSERT_TRUE (waitForState (State::done));
        window->pump();

        if (c.resultTakesThem)
        {
            EXPECT_TRUE (editor->hasKeyboardFocus (false)) << "the result holds the keys, not a button beside it";
            EXPECT_TRUE (window->key (juce::KeyPress::spaceKey)) << "Space reaches the result";
            EXPECT_TRUE (processor->playback.playing.load());
            processor->player.stop();
        }
        else
        {
            EXPECT_TRUE (focused.hasKeyboardFocus (true)) << "the result took the keys";
            EXPECT_EQ (editor->getPeer()->isFocused(), focused.getPeer() == editor->getPeer());
        }

        if (ui().historyOverlay.isVisible())
            window->key (juce::KeyPress::escapeKey);

        clickButton ("New transcription");
    }
}

TEST_F (EditorActionsTest, ACaptureOverrunIsSaidWhereTheTakeIsUntilTheUserActsOnIt)
{
    qx::test::ManualUiClock clock;
    ui().termsAccepted = true;
    const auto warning = QuorvexEditor::text ("Capture may have glitches — the system was overloaded");
    const auto status = [this]() -> const juce::Label& { return ui().statusLabel; };

    const auto captureWithOverrun = [this]
    {
        // The card follows the engine on its own timer.
        selectTab (qx::capture);
        ASSERT_TRUE (runMessageLoopUntil ([this] { return findButton (*editor, "Arm capture") != nullptr; }));
        armCapture();
        renderBlocks (50, 0.5f, true);
        ASSERT_TRUE (runMessageLoopUntil ([this] { return footerMode() == FooterMode::capturing; }));

        // One block longer than the capture's whole ring: the system fell behind.
        juce::AudioBuffer<float> huge (2, 2000000);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (huge.getWritePointer (ch), 0.5f, huge.getNumSamples());
        juce::MidiBuffer midi;
        processor->processBlock (huge, midi);

        clickButton ("Stop capture");
        ASSERT_TRUE (runMessageLoopUntil ([this] { return processor->pendingInput.hasInput; }));
        window->pump();
    };

    const struct
    {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        { "Remove file", [this] { window->click (*qx::test::findChild<LoadedCardComponent::ClearButton> (ui().loadedCard)); } },
        { "Transcribe", [this] { clickButton ("Transcribe the full track"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        captureWithOverrun();
        ASSERT_EQ (processor->pendingInput.input.source, qx::PendingInput::capture);
        EXPECT_TRUE (status().isShowing()) << "said on the screen of the loaded take";
        EXPECT_EQ (status().getText(), warning);

        // A window opened again while the take waits says it again.
        closeEditor();
        openEditor();
        ui().termsAccepted = true;
        window->pump();
        EXPECT_TRUE (status().isShowing()) << "said again in the next window";
        EXPECT_EQ (status().getText(), warning);

        // A short-lived text goes by; the warning stays past its four seconds, and on the next step.
        ui().showTransientStatus ("Logs saved");
        clock.advance (4001.0);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return status().getText() == warning; }));
        EXPECT_TRUE (status().isShowing());
        clickButton ("Continue");
        clock.advance (10000.0);
        window->pump();
        EXPECT_TRUE (status().isShowing());
        EXPECT_EQ (status().getText(), warning);

        const auto take = processor->pendingInput.input.file;
        c.act();
        window->pump();
        EXPECT_FALSE (status().isVisible()) << "the user acted on the take";

        // The recordings folder is every test's: the job's take goes with the job.
        processor->session.cancel();
        take.deleteFile();
    }
}

TEST_F (EditorActionsTest, AStatusTextHidesFourSecondsAfterTheEarliestStillShowing)
{
    qx::test::ManualUiClock clock;
    const auto& status = ui().statusLabel;

    ui().showTransientStatus ("First");
    clock.advance (2000.0);
    ui().showTransientStatus ("Second");
    clock.advance (1999.0);
    window->pump();
    EXPECT_TRUE (status.isVisible());

    // The first text's delay ends: the second goes with it.
    clock.advance (2.0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! status.isVisible(); }));
    EXPECT_EQ (status.getText(), "Second");
}
