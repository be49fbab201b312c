#include "EditorFixture.h"

#include "service/TokenStore.h"
#include "support/LogWatch.h"

namespace
{
using qx::test::EditorFixture;
using qx::test::FakeHub;
using qx::test::isVisibleInTree;
using qx::test::runMessageLoopFor;
using qx::test::runMessageLoopUntil;
using State = qx::TranscriptionSession::State;

// rfind with start position 0 can match only at the very beginning, which makes it a prefix test:
// "/signed/download/a" counts, "/api/signed/download/a" does not.
size_t downloadsOf (const FakeHub& hub)
{
    size_t count = 0;
    for (const auto& r : hub.received())
        if (r.path.rfind ("/signed/download/", 0) == 0)
            ++count;
    return count;
}

size_t versionChecksOf (const FakeHub& hub)
{
    return hub.receivedFor ("GET", "/api/desktop/app-version").size();
}

// Looks at the top level of the folder only. The folder is shared between tests, so a caller
// compares with a count taken beforehand and never expects zero.
juce::Array<juce::File> capturesOnDisk()
{
    return qx::CaptureEngine::capturesFolder().findChildFiles (juce::File::findFiles, false, "*.wav");
}

// True only when all six callbacks are unset. A callback that the editor newly installs on the
// processor has to be added here as well, or one left set after closing would go unnoticed.
bool everyProcessorCallbackEmpty (const QuorvexProcessor& p)
{
    return ! p.session.onStateChanged && ! p.capture.onCaptured && ! p.capture.onError && ! p.pendingInput.onChanged
           && ! p.onAppVersionResult && ! p.playback.onOutputUnavailable;
}

struct EditorLifecycleTest : EditorFixture
{
    void SetUp() override
    {
        // The base goes first, since the lines below already use the processor.
        EditorFixture::SetUp();
        processor->options.appName = "pianomorv";
        storeSignIn();
    }

    /** A whole job from a dropped file, through the footer. */
    void runJob()
    {
        dropFile();
        clickButton ("Continue");
        clickButton ("Transcribe the full track");
        // An ASSERT in a helper leaves only the helper. After a timeout the calling test carries
        // on, so it still has to assert on the result, as the note count does below.
        ASSERT_TRUE (waitForState (State::done));
        window->pump();
    }
};
} // namespace

TEST_F (EditorLifecycleTest, ClosingTheWindowEmptiesEveryCallbackAndThrowsAnArmedCaptureAway)
{
    // Takes of earlier tests in this process may still lie in the folder.
    const auto earlier = capturesOnDisk().size();
    openEditor();
    armCapture();
    ASSERT_EQ (capturesOnDisk().size(), earlier + 1);

    // The armed capture already owns a file on disk, hence earlier + 1 above. Closing has to undo
    // three things: the callbacks, the capture state and that file.
    closeEditor();

    EXPECT_TRUE (everyProcessorCallbackEmpty (*processor));
    EXPECT_EQ (processor->capture.state.load(), (int) qx::CaptureEngine::idle);
    // Polled, because the deletion may finish after closeEditor() has returned.
    EXPECT_TRUE (runMessageLoopUntil ([earlier] { return capturesOnDisk().size() == earlier; })) << "the recording was deleted";
}

TEST_F (EditorLifecycleTest, AFinishedJobShowsAgainInANewWindowWithoutASecondDownload)
{
    openEditor();
    runJob();
    const auto notes = ui().pianoRoll.getNotes().size();
    ASSERT_GT (notes, 0u);
    ASSERT_EQ (downloadsOf (*hub), 1u);
    // The answer has to be cached before the checks are counted. With one still under way, the
    // second window would have nothing to reuse and the comparison would prove nothing.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return processor->cachedAppVersion.has_value(); }));
    const auto checks = versionChecksOf (*hub);

    // The player keeps playing while no window is open.
    window->focus (*editor);
    window->key (juce::KeyPress::spaceKey);
    ASSERT_TRUE (processor->playback.playing.load());
    closeEditor();
    EXPECT_TRUE (processor->playback.playing.load());

    openEditor();
    // Comparing the whole joined list catches an extra component as well as a missing one.
    EXPECT_EQ (visibleChildren().joinIntoString (" "),
               "headerLogo avatarButton resultTitleRow variantToggle pianoRoll footer transportBar dragOutCard");
    EXPECT_EQ (footerMode(), FooterMode::done);
    // The same number of notes with the download count still at 1 means that the new window drew
    // them from what the processor kept.
    EXPECT_EQ (ui().pianoRoll.getNotes().size(), notes);
    EXPECT_TRUE (ui().transportBar.getCaption().contains (juce::String ((int) notes) + " notes"));
    EXPECT_EQ (downloadsOf (*hub), 1u) << "no second download";
    EXPECT_EQ (versionChecksOf (*hub), checks) << "the cached version answer is reused";
}

namespace
{
/** A stand-in service whose transcription takes a while, so a window can come and go meanwhile. */
struct SlowJobTest : EditorLifecycleTest
{
    // Set in the constructor, which runs before SetUp(), so the delay is in place when the fixture
    // starts up.
    SlowJobTest() { hubOptions.transcriptionDelayMs = 1500; }
};
} // namespace

TEST_F (SlowJobTest, AWindowOpenedDuringAJobShowsItsProgressThenItsResult)
{
    openEditor();
    dropFile();
    clickButton ("Continue");
    clickButton ("Transcribe the full track");
    // The job must be under way before the window goes. Closing, reopening and the two checks that
    // follow then have to fit into the 1500 ms delay, or the new window would already show the
    // result.
    ASSERT_TRUE (waitForState (State::processing));
    closeEditor();

    openEditor();
    EXPECT_EQ (visibleChildren().joinIntoString (" "), "headerLogo avatarButton footer progressScreen");
    EXPECT_EQ (footerMode(), FooterMode::busy);

    ASSERT_TRUE (waitForState (State::done));
    window->pump();
    EXPECT_TRUE (isVisibleInTree (ui().pianoRoll));
    EXPECT_TRUE (isVisibleInTree (ui().dragOutCard));
    EXPECT_EQ (downloadsOf (*hub), 1u);
}

TEST_F (EditorLifecycleTest, ANewWindowOfASignedInProcessorDoesNotAskTheKeyringAgain)
{
    openEditor();
    ASSERT_TRUE (ui().signedIn);
    EXPECT_TRUE (runMessageLoopUntil ([this] { return ui().avatarButton.getButtonText() == "D"; })) << "the restored account's initial";
    closeEditor();

    // With the stored entry gone, only the processor's own sign-in can open the window signed in.
    qx::deleteToken (processor->appId);
    openEditor();
    EXPECT_TRUE (ui().signedIn);
    EXPECT_FALSE (isVisibleInTree (ui().login));
    // No cover either: the processor already knows the answer, so this window has nothing to wait
    // for.
    EXPECT_FALSE (ui().launchSplash.isVisible());
}

TEST_F (EditorLifecycleTest, AWindowShowsItsStartUpCoverUntilTheKeyringHasAnswered)
{
    // The order matters: the second pass removes the stored sign-in, which the first pass needs.
    // Signing out also resets the processor, which the first pass leaves signed in and which would
    // otherwise open the next window signed in.
    for (const auto stored : { true, false })
    {
        SCOPED_TRACE (stored ? "a stored sign-in" : "none stored");

        if (! stored)
            processor->auth.signOut(); // and the stored sign-in goes

        // The keyring is read off the message thread: until it answers, neither screen shows.
        editor = std::make_unique<QuorvexEditor> (*processor);
        // The message loop has not run since the editor was built, so this is the state before the
        // answer.
        EXPECT_TRUE (ui().launchSplash.isVisible());
        EXPECT_EQ (ui().launchSplash.statusText, QuorvexEditor::text ("Starting…"));
        EXPECT_FALSE (ui().login.isVisible());
        EXPECT_FALSE (ui().signedIn);

        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! ui().launchSplash.isVisible(); }, 10000));
        EXPECT_EQ (ui().signedIn, stored);
        EXPECT_EQ (ui().login.isVisible(), ! stored);
        editor.reset();
        // Lets messages left over from this pass run out before the next editor is built.
        runMessageLoopFor (10);
    }
}

TEST_F (EditorLifecycleTest, TheVersionItemNamesALocalBuild)
{
    openEditor();
    window->click (ui().avatarButton);
    EXPECT_TRUE (texts().contains (QuorvexEditor::text ("Version 0.26.2 · Local build")));
}

TEST_F (EditorLifecycleTest, ADismissedBannerStaysHiddenAndARequiredUpdateBlocksAtOnce)
{
    // The two versions are the oldest supported and the latest. This build is 0.26.2: above
    // 0.20.0, so it may run, and below 0.26.3, so the banner is offered. The leading "v" must not
    // disturb the comparison.
    processor->cachedAppVersion = qx::AppVersionResult { true, "0.20.0", "v0.26.3", "https://orvanel.example/dl" };
    openEditor();
    ASSERT_TRUE (ui().updateBanner.isVisible());
    clickButton ("Dismiss");
    EXPECT_FALSE (ui().updateBanner.isVisible());
    closeEditor();

    openEditor();
    EXPECT_FALSE (ui().updateBanner.isVisible());
    closeEditor();

    // Now the minimum is 0.27, above 0.26.2, so the gate closes as soon as the window opens,
    // without waiting for a request.
    processor->cachedAppVersion = qx::AppVersionResult { true, "0.27", "0.27", "https://orvanel.example/dl" };
    openEditor();
    EXPECT_TRUE (ui().updateGate.isVisible());
    EXPECT_FALSE (ui().dropZone.isEnabled());
    EXPECT_FALSE (ui().configPanel.isEnabled());

    // A later answer that this version meets lifts the gate.
    processor->cachedAppVersion = qx::AppVersionResult { true, "0.26.2", "0.27", "https://orvanel.example/dl" };
    // Called by hand, as assigning the cached value tells the window nothing. A minimum equal to
    // this version, 0.26.2, counts as met.
    ui().handleVersionCheckResult();
    EXPECT_FALSE (ui().updateGate.isVisible());
    EXPECT_TRUE (ui().dropZone.isEnabled());
    EXPECT_TRUE (ui().configPanel.isEnabled());
}

TEST_F (EditorLifecycleTest, AWindowClosedWhileAnswersAreHeldIsNeverCalledBack)
{
    openEditor();
    runJob();

    // The quantized variant, the YouTube check and the e-mail wait for their answers.
    hub->enqueue ("GET", "/api/youtube-video-info", FakeHub::Answer { 200, R"({"found":true,"videoInfo":{"title":"Held","duration":3}})", "application/json", 0, true });
    hub->enqueue ("GET", "/api/conversion/conv-1/dl-signed-url", FakeHub::Answer { 200, "{}", "application/json", 0, true });
    ui().selectMidiVariant (true);
    ui().checkYoutubeLink ("dQw4w9WgXcQ", "https://youtu.be/dQw4w9WgXcQ");
    hub->enqueue ("GET", "/api/user-find-one", FakeHub::Answer { 200, R"({"email":"late@orvanel.example"})", "application/json", 0, true });
    // Emptied so that a late answer would show at the end as a filled-in address.
    processor->accountEmail.clear();
    ui().refreshAccountEmail();
    // At least two answers must be waiting at the hub, or the window would close with nothing in
    // flight.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return hub->heldCount() >= 2; }));

    closeEditor();
    EXPECT_TRUE (everyProcessorCallbackEmpty (*processor));

    hub->releaseHeld();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return hub->receivedFor ("GET", "/api/user-find-one").size() >= 2; }));
    // Nothing signals a callback that must not come, so the loop runs on for a while to give a
    // wrong one time to show.
    runMessageLoopFor (300);
    EXPECT_FALSE (processor->pendingInput.hasInput) << "the YouTube answer found no window";
    EXPECT_TRUE (processor->accountEmail.isEmpty()) << "the e-mail answer found no window";
    EXPECT_TRUE (everyProcessorCallbackEmpty (*processor));
}

TEST_F (EditorLifecycleTest, AJobRefusedAsExpiredWhileNoWindowWasOpenSignsOutOnOpening)
{
    // Sets by hand what a refused job leaves in the session when no window is there to react.
    processor->session.state = State::failed;
    processor->session.statusText = QuorvexEditor::text ("Session expired — please sign in again");
    processor->session.sessionExpired = true;

    openEditor();
    EXPECT_EQ (visibleChildren().joinIntoString (" "), "login");
    EXPECT_FALSE (processor->auth.isSignedIn);
    EXPECT_FALSE (tokenStored());
    // The flag is used up by the sign-out; left set, it would sign the user out again.
    EXPECT_FALSE (processor->session.sessionExpired);

    signInThroughForm();
    EXPECT_FALSE (ui().errorScreen.isVisible()) << "a clean screen after signing in again";
    EXPECT_TRUE (ui().dropZone.isVisible());
}

TEST_F (EditorFixture, ASignInDuringTheVersionCheckStillBringsTheUpdateBanner)
{
    const std::string newer = R"({"minSupported":"0.20.0","latest":"0.27.0","downloadUrl":"https://orvanel.example/dl"})";
    // Answers for one path are used in order: the first check is held, the repeated one gets the
    // immediate answer. That makes two requests in all, and 0.27.0 is newer than this build, so
    // the banner is due.
    hub->enqueue ("GET", "/api/desktop/app-version", FakeHub::Answer { 200, newer, "application/json", 0, true });
    hub->enqueue ("GET", "/api/desktop/app-version", 200, newer);

    openEditor();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return hub->heldCount() == 1; }));

    // The sign-in cancels every request; the check goes out again and answers.
    signInThroughForm();
    hub->releaseHeld();
    EXPECT_TRUE (runMessageLoopUntil ([this] { return isVisibleInTree (ui().updateBanner); }, 5000));
    EXPECT_EQ (versionChecksOf (*hub), 2u);
}

TEST_F (EditorLifecycleTest, EverySignOutIsLoggedAndAnExpiredOneSaysWhyUntilTheNextSignIn)
{
    const auto expired = QuorvexEditor::text ("Session expired — please sign in again");
    const auto noticeShown = [this, expired] { return isVisibleInTree (ui().login) && qx::test::visibleTexts (ui().login).contains (expired); };

    // Refused while no window was open.
    processor->session.state = State::failed;
    processor->session.sessionExpired = true;
    {
        // A fresh watch in each block keeps the lines of one sign-out from satisfying, or
        // spoiling, the checks on the next.
        const qx::test::LogWatch log;
        openEditor();
        EXPECT_TRUE (noticeShown());
        EXPECT_TRUE (log.has ("auth: session expired, signed out")) << log.text();
    }

    signInThroughForm();

    // Refused on a job's status poll, with the window open.
    {
        const qx::test::LogWatch log;
        // The flag goes first, because the state change is what makes the window look at it.
        processor->session.sessionExpired = true;
        enterState (State::failed, expired);
        EXPECT_TRUE (noticeShown());
        EXPECT_TRUE (log.has ("auth: session expired, signed out")) << log.text();
        EXPECT_FALSE (log.has ("auth: log out"));
    }

    // Signed in again, then out by the user's own choice: no notice.
    signInThroughForm();
    EXPECT_TRUE (ui().login.errorLabel.getText().isEmpty());
    {
        const qx::test::LogWatch log;
        window->click (ui().avatarButton);
        clickButton ("Log out");
        ASSERT_TRUE (isVisibleInTree (ui().login));
        EXPECT_FALSE (noticeShown());
        EXPECT_TRUE (log.has ("auth: log out")) << log.text();
        EXPECT_FALSE (log.has ("session expired"));
        EXPECT_FALSE (log.has (FakeHub::demoEmail));
    }
}
