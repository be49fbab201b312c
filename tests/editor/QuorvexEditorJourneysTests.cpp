#include "EditorFixture.h"

#include "core/AppSettings.h"
#include "editor/results/ResultTitleRowComponent.h"
#include "support/XTestPointer.h"

namespace
{
using qx::test::EditorFixture;
using qx::test::FakeHub;
using qx::test::findButton;
using qx::test::findChild;
using qx::test::isVisibleInTree;
using qx::test::runMessageLoopFor;
using qx::test::runMessageLoopUntil;
using State = qx::TranscriptionSession::State;

// Builds the expected side of a comparison with shown(). Both sort the names, so the order they
// are written in does not matter: "stepper", "footer" gives "footer stepper".
juce::String words (std::initializer_list<const char*> names)
{
    juce::StringArray list;
    for (auto* n : names)
        list.add (n);
    // The argument means ignoreCase, so case counts here. shown() has to sort with the same
    // setting, or equal sets could join into different strings.
    list.sort (false);
    return list.joinIntoString (" ");
}

/** A user's way through the product, from the sign-in screen on: the stand-in service takes a
    moment to transcribe, and the rights are confirmed on the first job. */
struct JourneyTest : EditorFixture
{
    JourneyTest()
    {
        // The first job has to meet the terms gate. Tests about something else set
        // ui().termsAccepted once the editor is open.
        termsAccepted = false;
        // Keeps the job in State::processing long enough for the message loop to see it; with an
        // instant answer, a wait for that state could miss it.
        hubOptions.transcriptionDelayMs = 400;
    }

    // Joins the names of all visible children into one sorted string, so a single comparison
    // proves both that the expected ones show and that no others do.
    juce::String shown() const
    {
        auto names = visibleChildren();
        // The status line is left out, so a test that cares about it has to check it separately.
        names.removeString ("statusLabel");
        names.sort (false);
        return names.joinIntoString (" ");
    }

    // Counts what has arrived so far, so a 0 says nothing about a request still on its way.
    size_t requestsTo (const std::string& method, const std::string& path) const { return hub->receivedFor (method, path).size(); }

    void pressTranscribe()
    {
        clickButton ("Transcribe the full track");
    }

    // Needs the gate to be showing already. Agree stays disabled until the box is ticked, so the
    // box comes first. A failed ASSERT leaves only this helper and the calling test goes on, which
    // is why J1 checks afterwards that the gate has closed.
    void agreeToTerms()
    {
        ASSERT_TRUE (isVisibleInTree (ui().termsGate));
        auto* box = findChild<TermsGateComponent::CheckBox> (ui().termsGate);
        ASSERT_NE (box, nullptr);
        window->click (*box);
        clickButton ("Agree");
    }

    // Clicks the middle of one half of the toggle: a toggle 120 px wide is hit at x = 30 for raw
    // and at x = 90 for quantized.
    void clickVariant (bool quantized)
    {
        auto& toggle = ui().variantToggle;
        window->click (window->pointIn (toggle, { quantized ? toggle.getWidth() * 3 / 4 : toggle.getWidth() / 4, toggle.getHeight() / 2 }));
        window->pump();
    }

    /** Arms a capture, plays the host's track until it records, stops it and waits for the take
        to become the input; returns the take's file. */
    juce::File captureTake()
    {
        // The checks below are EXPECT because ASSERT works only in functions that return void.
        // After a failed wait the method still goes on and returns whatever file the input holds,
        // so callers check that it exists.
        selectTab (qx::capture);

        // The card follows the engine on its own timer.
        EXPECT_TRUE (runMessageLoopUntil ([this] { return findButton (*editor, "Arm capture") != nullptr; }));
        clickButton ("Arm capture");
        // Arming alone records nothing; the capturing footer comes only after the engine has been
        // given blocks with the track playing.
        renderBlocks (300, 0.5f, true);
        EXPECT_TRUE (runMessageLoopUntil ([this] { return footerMode() == FooterMode::capturing; }));
        clickButton ("Stop capture");
        // The take becomes the input some time after the click. Reading the file before that would
        // return the previous input's file or none.
        EXPECT_TRUE (runMessageLoopUntil ([this] { return processor->pendingInput.hasInput; }));
        window->pump();
        return processor->pendingInput.input.file;
    }

    // Takes the user's way through the account menu and checks for the sign-in screen before
    // returning, because callers look at what the sign-out cleaned up straight afterwards.
    void logOut()
    {
        window->click (ui().avatarButton);
        ASSERT_TRUE (isVisibleInTree (ui().accountMenu)) << "the account menu opens";
        clickButton ("Log out");
        ASSERT_TRUE (isVisibleInTree (ui().login)) << "Log out signs out";
    }
};

const int standInPhrase[] = { 60, 64, 67, 72, 67, 64, 62, 65, 69, 67, 65, 62, 60 };
} // namespace

// One long walk in which every stage starts from the state the previous one left. The ASSERTs mark
// the points where going on would only produce follow-up failures.
TEST_F (JourneyTest, J1_AFileBecomesAPlayingResult)
{
    // The same name is expected again further down in the result heading, in the create request
    // and, as a slug, in the saved settings.
    processor->options.appName = "pianomorv";
    openEditor();
    EXPECT_EQ (shown(), "login");

    signInThroughForm();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ui().avatarButton.getButtonText() == "D"; })) << "the account's initial";
    EXPECT_EQ (shown(), words ({ "headerLogo", "avatarButton", "inputModeRow", "dropZone", "stepper", "footer" }));

    // The file, then the instrument step.
    dropFile ("Morning take.wav");
    // The card drops the file's extension, and this shortened name is what the service later gets
    // as the job's title.
    EXPECT_EQ (ui().loadedCard.getDisplayName(), "Morning take");
    EXPECT_EQ (shown(), words ({ "headerLogo", "avatarButton", "stepper", "loadedCard", "configPanel", "footer" }));
    EXPECT_EQ (footerMode(), FooterMode::instrumentStep);
    EXPECT_EQ (ui().stepper.getStep(), ConfigStep::instrument);

    // The mode step, then the rights on the first job.
    clickButton ("Continue");
    EXPECT_EQ (footerMode(), FooterMode::readyToTranscribe);
    EXPECT_EQ (ui().stepper.getStep(), ConfigStep::mode);
    EXPECT_NE (findButton (*editor, "Back"), nullptr);

    pressTranscribe();
    // Asking for a job opens the gate instead of starting it: no create request may have left
    // before the user agrees.
    ASSERT_TRUE (isVisibleInTree (ui().termsGate));
    EXPECT_FALSE (findButton (ui().termsGate, "Agree")->isEnabled());
    EXPECT_EQ (requestsTo ("POST", "/api/conversion-app-create"), 0u);
    // Agreeing also carries on with the job that was asked for, so Transcribe is not pressed a
    // second time.
    agreeToTerms();
    EXPECT_FALSE (ui().termsGate.isVisible());

    // The job runs behind the progress screen.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return processor->session.state == State::processing; }));
    // The session's state can change before the window has been laid out for it, so the window is
    // pumped before its children are read.
    window->pump();
    EXPECT_EQ (shown(), words ({ "headerLogo", "avatarButton", "progressScreen", "footer" }));
    EXPECT_EQ (footerMode(), FooterMode::busy);
    EXPECT_FALSE (ui().configPanel.isEnabled());

    ASSERT_TRUE (waitForState (State::done));
    window->pump();
    EXPECT_EQ (shown(), words ({ "headerLogo", "avatarButton", "resultTitleRow", "variantToggle", "pianoRoll", "transportBar", "dragOutCard", "footer" }));
    EXPECT_EQ (footerMode(), FooterMode::done);
    EXPECT_EQ (ui().resultTitleRow.text, resultHeadingFor ("pianomorv"));

    // Exactly the stand-in's notes, counted alike in the caption, offered for the drag.
    const auto& notes = ui().pianoRoll.getNotes();
    // An ASSERT, because the loop indexes standInPhrase by the number of notes and would read past
    // its end if there were more than 13.
    ASSERT_EQ (notes.size(), std::size (standInPhrase));
    for (size_t i = 0; i < notes.size(); ++i)
        EXPECT_EQ (notes[i].pitch, standInPhrase[i]);
    EXPECT_TRUE (ui().transportBar.getCaption().contains ("13 notes")) << ui().transportBar.getCaption();
    // The drag starts with the raw result; after the switch to quantized below, the card has to
    // offer the session's cached quantized file instead.
    EXPECT_EQ (ui().dragOutCard.getMidiFile().getFullPathName(), processor->session.getResultMidiPath());

    // What the service was asked.
    const auto created = hub->receivedFor ("POST", "/api/conversion-app-create");
    ASSERT_EQ (created.size(), 1u);
    EXPECT_EQ (created[0].json()["app_name"].toString(), "pianomorv");
    EXPECT_EQ (created[0].json()["title"].toString(), "Morning take");
    EXPECT_EQ (qx::loadAppSettings().lastInstrumentSlug, qx::slugForApp ("pianomorv"));

    // Space plays and the playhead moves with the audio.
    window->focus (*editor);
    ASSERT_TRUE (window->key (juce::KeyPress::spaceKey));
    ASSERT_TRUE (processor->playback.playing.load());
    // The playhead moves only with rendered blocks. These 200 take it past two seconds, hence the
    // "0:02" awaited below, and it then rests there, so the position can be compared again after
    // the switch.
    renderBlocks (200);
    const auto position = processor->playback.positionSamples.load();
    EXPECT_GT (position, 0);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ui().transportBar.getTimeText().startsWith ("0:02"); }, 3000))
        << ui().transportBar.getTimeText();

    // Quantized keeps the place and the play state.
    clickVariant (true);
    // Waits for the switch to finish and not just to begin: the busy flag has to clear before
    // playback and the drag card are compared.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ui().variantToggle.quantized && ! ui().variantToggle.busy; }));
    EXPECT_TRUE (processor->playback.playing.load());
    // The swap may shift the place by a twentieth of a second, which at 44100 Hz would be 2205
    // samples.
    EXPECT_NEAR ((double) processor->playback.positionSamples.load(), (double) position, sampleRate * 0.05);
    EXPECT_TRUE (ui().dragOutCard.quantized);
    EXPECT_EQ (ui().dragOutCard.getMidiFile().getFullPathName(), processor->session.getCachedQuantizedMidiPath());
}

// Clicks through the X server instead of the fixture's window->click() where it matters, because
// the case lies in how a click event travels from the server through Xlib to the message loop.
TEST_F (JourneyTest, J1_TheFirstClickAfterTheFileDialogClosedIsAnswered)
{
    namespace xtest = qx::test::xtest;
    ASSERT_TRUE (xtest::isAvailable());
    storeSignIn();
    openEditor();
    const auto song = writeAudio ("Morning take.wav");

    // Takes screen coordinates. The pointer moves first, since the button events carry no position
    // and land wherever the pointer is.
    const auto clickOnScreen = [] (juce::Point<int> p)
    {
        xtest::movePointer (p.x, p.y);
        xtest::setButton (1, true);
        xtest::setButton (1, false);
        xtest::sync();
    };

    // The framework's own file dialog (no desktop chooser here): the path in its file name field, then Open.
    window->click (ui().dropZone);
    // Lives outside the lambda so that a dialog found in one round is kept; later rounds skip the
    // search and only check that it shows and has the focus.
    juce::FileChooserDialogBox* dialog = nullptr;
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          auto& desktop = juce::Desktop::getInstance();
                                          for (int i = 0; i < desktop.getNumComponents() && dialog == nullptr; ++i)
                                              dialog = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i));
                                          // isShowing() is asked before getPeer(), which returns
                                          // null for a component that is not on a window.
                                          return dialog != nullptr && dialog->isShowing() && dialog->getPeer()->isFocused();
                                      }))
        << "the file dialog never opened";
    auto* browser = findChild<juce::FileBrowserComponent> (*dialog);
    auto* open = findButton (*dialog, "Open");
    ASSERT_NE (browser, nullptr);
    ASSERT_NE (open, nullptr);
    browser->setFileName (song.getFullPathName());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return open->isEnabled(); }));
    clickOnScreen (open->getScreenBounds().getCentre());
    ASSERT_TRUE (runMessageLoopUntil ([this] { return processor->pendingInput.input.probeOk; })) << "the chosen file never became the input";
    ASSERT_EQ (footerMode(), FooterMode::readyToTranscribe);
    // Drawn now, so no word of a finished drawing comes from the server later to wake the window.
    window->peer().performAnyPendingRepaintsNow();
    window->pump();

    // Transcribe, clicked while the window's tooltip timer asks the X server where the pointer is,
    // as it does several times a second: the answer comes after the click, which Xlib takes in
    // with it. The click is answered, there and then, with no other event to wake the window.
    auto* transcribe = findButton (*editor, "Transcribe the full track");
    ASSERT_NE (transcribe, nullptr);
    clickOnScreen (transcribe->getScreenBounds().getCentre());
    // The position is not used; the call is made for its round trip to the server.
    juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    EXPECT_TRUE (runMessageLoopUntil ([this] { return isVisibleInTree (ui().termsGate); }, 5000)) << "the click on Transcribe went unanswered";
}

TEST_F (JourneyTest, J2_ACaptureOfTheTrackIsTitledAndTranscribed)
{
    storeSignIn();
    termsAccepted = true;
    openEditor();
    // With the terms accepted beforehand, pressTranscribe() starts the job at once instead of
    // opening the gate.
    ui().termsAccepted = true;

    selectTab (qx::capture);
    EXPECT_EQ (shown(), words ({ "headerLogo", "avatarButton", "inputModeRow", "captureCard", "stepper", "footer" }));
    clickButton ("Arm capture");
    ASSERT_TRUE (runMessageLoopUntil ([this] { return footerMode() == FooterMode::captureArmed; }));
    // The set is the one from before arming without the stepper.
    EXPECT_EQ (shown(), words ({ "headerLogo", "avatarButton", "inputModeRow", "captureCard", "footer" }));

    // The host plays; the capture starts on the first sound.
    renderBlocks (300, 0.5f, true);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return footerMode() == FooterMode::capturing; }));
    clickButton ("Stop capture");
    ASSERT_TRUE (runMessageLoopUntil ([this] { return processor->pendingInput.hasInput; }));
    window->pump();

    // The title carries the minute of the capture, and the clock may move on before this line
    // runs. A take stamped 12.04 and checked at 12.05 therefore still passes.
    const auto now = juce::Time::getCurrentTime();
    const auto title = ui().loadedCard.getDisplayName();
    EXPECT_TRUE (title == QuorvexEditor::text ("Track capture — ") + now.formatted ("%Y-%m-%d %H.%M")
                 || title == QuorvexEditor::text ("Track capture — ") + (now - juce::RelativeTime::minutes (1)).formatted ("%Y-%m-%d %H.%M"))
        << title;
    EXPECT_EQ (shown(), words ({ "headerLogo", "avatarButton", "stepper", "loadedCard", "configPanel", "footer" }));
    const auto recording = processor->pendingInput.input.file;
    EXPECT_TRUE (recording.existsAsFile());

    pressTranscribe();
    ASSERT_TRUE (waitForState (State::done));
    // A plain WAV header takes 44 bytes, so a larger upload carries audio as well.
    EXPECT_GT (hub->uploadedAudio ("conv-1").getSize(), 44u) << "the recording reached the service";
}

TEST_F (JourneyTest, J2_AFailedCaptureJobShowsItsMessageOnTheCaptureCard)
{
    storeSignIn();
    openEditor();
    ui().termsAccepted = true;

    ASSERT_TRUE (captureTake().existsAsFile());

    // Queued before Transcribe is pressed, so that it answers the job's create request and the job
    // fails there.
    hub->enqueue ("POST", "/api/conversion-app-create", 500, R"({"message":"The service is down"})");
    pressTranscribe();
    ASSERT_TRUE (waitForState (State::failed));
    window->pump();

    // A failed capture returns to the capture card: the set holds neither the error screen nor the
    // loaded card.
    EXPECT_EQ (shown(), words ({ "headerLogo", "avatarButton", "inputModeRow", "captureCard", "footer" }));
    EXPECT_EQ (footerMode(), FooterMode::idle) << "no Try again in capture mode";
    // Checked by itself, because two empty texts would also pass the comparison below.
    EXPECT_TRUE (ui().captureCard.getStatusText().isNotEmpty());
    EXPECT_EQ (ui().captureCard.getStatusText(), processor->session.statusText);
}

// Covers three ways to give up a recording: clearing the loaded card, signing out with a take
// loaded, and signing out while armed, when the file has not yet become the input.
TEST_F (JourneyTest, J2_ClearingOrSigningOutDeletesTheRecording)
{
    storeSignIn();
    openEditor();

    const auto first = captureTake();
    ASSERT_TRUE (first.existsAsFile());
    auto* clear = findChild<LoadedCardComponent::ClearButton> (ui().loadedCard);
    ASSERT_NE (clear, nullptr);
    window->click (*clear);
    window->pump();
    EXPECT_FALSE (first.existsAsFile());
    EXPECT_FALSE (processor->pendingInput.hasInput);

    const auto second = captureTake();
    ASSERT_TRUE (second.existsAsFile());
    logOut();
    EXPECT_FALSE (second.existsAsFile());
    EXPECT_TRUE (isVisibleInTree (ui().login));

    // Signed out while armed: the engine drops its file.
    signInThroughForm();
    selectTab (qx::capture);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return findButton (*editor, "Arm capture") != nullptr; }));
    // The folder is counted and compared with the count from before, so recordings already lying
    // there do not disturb the result.
    const auto recordings = [] { return qx::CaptureEngine::capturesFolder().findChildFiles (juce::File::findFiles, false, "*.wav").size(); };
    const auto before = recordings();
    clickButton ("Arm capture");
    ASSERT_TRUE (runMessageLoopUntil ([this] { return processor->capture.state.load() == qx::CaptureEngine::armed; }));
    // Arming creates the file before any sound has come in, so a sign-out at this point has
    // something to delete.
    ASSERT_EQ (recordings(), before + 1);
    logOut();
    EXPECT_EQ (processor->capture.state.load(), (int) qx::CaptureEngine::idle);
    // The engine has to be idle as soon as the sign-out returns, while the file is given time to
    // disappear.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return recordings() == before; })) << "the armed recording was deleted";
}

TEST_F (JourneyTest, J3_AYoutubeLinkIsCheckedThenTranscribed)
{
    storeSignIn();
    openEditor();
    ui().termsAccepted = true;

    selectTab (qx::youtube);
    // The hub holds this answer until releaseHeld(), which keeps the check under way while its
    // message is read.
    hub->enqueue ("GET", "/api/youtube-video-info",
                  FakeHub::Answer { 200, R"({"found":true,"videoInfo":{"title":"Live at the hall","duration":212}})", "application/json", 0, true });
    window->click (ui().youtubeInput.linkField);
    window->type ("https://youtu.be/dQw4w9WgXcQ");
    window->pump();
    clickButton ("Fetch");

    EXPECT_EQ (ui().youtubeInput.getMessage(), QuorvexEditor::text ("Checking the video…"));
    EXPECT_FALSE (ui().youtubeInput.isMessageAnError());
    // Once an answer is held the request has been recorded, so index 0 below exists. Only the id
    // from the short link is sent here, while the job further down is created with the whole link.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return hub->heldCount() == 1; }));
    EXPECT_EQ (hub->receivedFor ("GET", "/api/youtube-video-info")[0].param ("videoId"), "dQw4w9WgXcQ");
    hub->releaseHeld();

    ASSERT_TRUE (runMessageLoopUntil ([this] { return processor->pendingInput.hasInput; }));
    window->pump();
    EXPECT_EQ (ui().loadedCard.getDisplayName(), "Live at the hall");
    EXPECT_EQ (shown(), words ({ "headerLogo", "avatarButton", "stepper", "loadedCard", "configPanel", "footer" }));

    pressTranscribe();
    ASSERT_TRUE (waitForState (State::done, 15000));
    EXPECT_EQ (processor->session.options.inputMode, qx::youtube);
    const auto created = hub->receivedFor ("POST", "/api/conversion-app-create");
    ASSERT_EQ (created.size(), 1u);
    EXPECT_EQ (created[0].json()["youtubeUrl"].toString(), "https://youtu.be/dQw4w9WgXcQ");
    EXPECT_EQ (requestsTo ("POST", "/api/convert-yt-to-mp3"), 1u);
}

// The two answers fail in different ways: a 200 whose body says that nothing was found, and a 401.
// Both have to end as an error text on the card, with no input and the user still signed in.
TEST_F (JourneyTest, J3_APrivateVideoAndAnExpiredSessionGetTheirTexts)
{
    storeSignIn();
    openEditor();
    selectTab (qx::youtube);

    struct Case
    {
        const char* name;
        int status;
        const char* body;
        juce::String message;
    };

    const Case cases[] = {
        { "private video", 200, R"({"found":false})",
          QuorvexEditor::text ("We couldn’t fetch this video — it may be private, restricted, or unavailable.") },
        { "expired session", 401, R"({"message":"Unauthorized"})", "Please sign in first." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        hub->enqueue ("GET", "/api/youtube-video-info", c.status, c.body);
        // Both cases share one card, so it starts afresh; otherwise the second link would be typed
        // after the first.
        ui().youtubeInput.reset();
        window->click (ui().youtubeInput.linkField);
        window->type ("https://www.youtube.com/watch?v=aaaaaaaaaaa");
        window->pump();
        clickButton ("Fetch");
        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! ui().youtubeInput.isBusy(); }));
        EXPECT_EQ (ui().youtubeInput.getMessage(), c.message);
        EXPECT_TRUE (ui().youtubeInput.isMessageAnError());
        EXPECT_FALSE (processor->pendingInput.hasInput);
        EXPECT_TRUE (ui().signedIn) << "the check alone signs nobody out";
    }
}

namespace
{
struct LongJobJourney : JourneyTest
{
    // Runs after JourneyTest's constructor and replaces its 400 ms, so that the job outlasts the
    // interruption the tests make.
    LongJobJourney() { hubOptions.transcriptionDelayMs = 3000; }

    // Needs ui().termsAccepted to be set, or the gate would stop the click and the wait for
    // processing would run out.
    void startJob()
    {
        dropFile();
        clickButton ("Transcribe the full track");
        ASSERT_TRUE (runMessageLoopUntil ([this] { return processor->session.state == State::processing; }));
        window->pump();
    }

    /** After the sign-out: nothing runs, nothing waits, and signing in again starts clean. */
    void expectCleanSignOut()
    {
        window->pump();
        EXPECT_EQ (shown(), "login");
        EXPECT_EQ (processor->session.state, State::idle);
        EXPECT_FALSE (processor->auth.isSignedIn);
        EXPECT_FALSE (tokenStored()) << "the token left the keyring";
        EXPECT_TRUE (ui().login.emailField.isEmpty());

        // The count is taken after the sign-out and again after 600 ms of message loop; a status
        // poll left on its timer would show up as an extra request.
        const auto requests = hub->receivedCount();
        runMessageLoopFor (600);
        EXPECT_EQ (hub->receivedCount(), requests) << "nothing asks the service any more";

        signInThroughForm();
        // The same set as after a first sign-in: no loaded card, progress screen or result is left
        // of the interrupted job.
        EXPECT_EQ (shown(), words ({ "headerLogo", "avatarButton", "inputModeRow", "dropZone", "stepper", "footer" }));
        EXPECT_EQ (footerMode(), FooterMode::idle);
    }
};
} // namespace

TEST_F (LongJobJourney, J5_SigningOutDuringAJobLeavesNothingRunning)
{
    storeSignIn();
    openEditor();
    ui().termsAccepted = true;
    startJob();
    ASSERT_TRUE (isVisibleInTree (ui().progressScreen));

    logOut();
    expectCleanSignOut();
}

// Unlike the YouTube check, where a 401 only shows a text, a 401 on the status poll has to end the
// session.
TEST_F (LongJobJourney, J6_ASessionExpiredOnTheStatusPollSignsTheUserOut)
{
    storeSignIn();
    openEditor();
    ui().termsAccepted = true;
    startJob();

    // Queued for this conversion's own status path. pollNow() then asks at once instead of leaving
    // it to the next regular poll, so the 401 is met while the job still runs.
    hub->enqueue ("GET", "/api/conversion/" + processor->session.conversionId.toStdString(), 401, R"({"message":"Unauthorized"})");
    processor->session.pollNow();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return isVisibleInTree (ui().login); }));

    expectCleanSignOut();
}
