#include "EditorFixture.h"

namespace
{
using qx::test::EditorFixture;
using qx::test::FakeHub;
using qx::test::runMessageLoopUntil;
using qx::test::ScreenSheet;
using State = qx::TranscriptionSession::State;

using EditorScreensSheet = EditorFixture;

struct SheetCase
{
    const char* caption;
    const char* appName;
    bool signedIn;
    std::function<void (EditorFixture&)> stage;
};
} // namespace

TEST_F (EditorScreensSheet, ShowsTheWholeWindowInEveryScreenMode)
{
    const SheetCase cases[] = {
        { "sign-in", "bandmorv", false, [] (EditorFixture&) {} },
        { "source choice: file", "bandmorv", true, [] (EditorFixture&) {} },
        { "source choice: YouTube", "bandmorv", true, [] (EditorFixture& t) { t.selectTab (qx::youtube); } },
        { "source choice: capture", "bandmorv", true, [] (EditorFixture& t) { t.selectTab (qx::capture); } },
        { "capture armed", "bandmorv", true, [] (EditorFixture& t) { t.armCapture(); } },
        { "instrument step", "pianomorv", true, [] (EditorFixture& t) { t.dropFile ("Morning take.wav"); } },
        { "mode step", "pianomorv", true, [] (EditorFixture& t)
          {
              t.dropFile ("Morning take.wav");
              t.clickButton ("Continue");
          } },
        { "band: instrument step, no mode step", "bandmorv", true, [] (EditorFixture& t) { t.dropFile ("Band rehearsal.wav"); } },
        { "busy", "pianomorv", true, [] (EditorFixture& t)
          {
              t.dropFile();
              t.enterState (State::uploading);
              t.enterState (State::processing);
          } },
        { "result", "pianomorv", true, [] (EditorFixture& t) { t.finishJob ("pianomorv"); } },
        { "band result with five tracks", "bandmorv", true, [] (EditorFixture& t) { t.finishJob ("bandmorv", 5); } },
        { "failure", "pianomorv", true, [] (EditorFixture& t) { t.enterState (State::failed, "Transcription failed on the server"); } },
        { "connection lost", "pianomorv", true, [] (EditorFixture& t)
          {
              t.enterState (State::failed, QuorvexEditor::text ("No internet connection — check your network and try again"));
          } },
        { "account menu", "bandmorv", true, [] (EditorFixture& t)
          {
              t.window->click (t.ui().avatarButton);
          } },
        { "terms gate", "bandmorv", true, [] (EditorFixture& t)
          {
              t.dropFile();
              t.ui().termsAccepted = false;
              t.clickButton ("Transcribe the full track");
          } },
        { "update banner", "bandmorv", true, [] (EditorFixture& t)
          {
              t.processor->cachedAppVersion = qx::AppVersionResult { true, "0.20.0", "0.27.0", "https://orvanel.example/download" };
              t.ui().handleVersionCheckResult();
              t.ui().updateInputArea();
          } },
        { "update gate", "bandmorv", true, [] (EditorFixture& t)
          {
              t.processor->cachedAppVersion = qx::AppVersionResult { true, "0.27.0", "0.27.0", "https://orvanel.example/download" };
              t.ui().handleVersionCheckResult();
          } },
        { "first run tour", "bandmorv", true, [] (EditorFixture& t) { t.ui().onboarding.setVisible (true); } },
        { "status line", "bandmorv", true, [] (EditorFixture& t)
          {
              t.ui().showTransientStatus (QuorvexEditor::text ("No audio output — check your audio settings"));
          } },
        { "status line over a result", "pianomorv", true, [] (EditorFixture& t)
          {
              t.finishJob ("pianomorv");
              t.ui().showTransientStatus (QuorvexEditor::text ("Quantized MIDI not available — showing raw"));
          } },
        { "status line over a failure", "pianomorv", true, [] (EditorFixture& t)
          {
              t.enterState (State::failed, "Transcription failed on the server");
              t.ui().showTransientStatus ("Logs saved to the desktop");
          } },
        { "a take captured with glitches", "pianomorv", true, [] (EditorFixture& t)
          {
              t.selectTab (qx::capture);
              runMessageLoopUntil ([&t] { return qx::test::findButton (*t.editor, "Arm capture") != nullptr; });
              t.armCapture();
              t.renderBlocks (50, 0.5f, true);
              runMessageLoopUntil ([&t] { return t.footerMode() == FooterMode::capturing; });

              // One block longer than the capture's ring: the system fell behind.
              juce::AudioBuffer<float> huge (2, 2000000);
              huge.clear();
              juce::MidiBuffer midi;
              t.processor->processBlock (huge, midi);
              t.clickButton ("Stop capture");
              runMessageLoopUntil ([&t] { return t.processor->pendingInput.hasInput; });
          } },
    };

    ScreenSheet sheet ("editor", 2400);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.caption);
        processor->options = {};
        processor->options.appName = c.appName;
        processor->session.state = State::idle;
        processor->pendingInput.clear();
        processor->cachedAppVersion.reset();

        if (c.signedIn)
        {
            storeSignIn();
            processor->accountEmail = FakeHub::demoEmail;
        }

        openEditor();
        // The window's own version check answers first, so a staged answer is not replaced.
        qx::test::runMessageLoopUntil ([&] { return processor->cachedAppVersion.has_value(); }, 3000);
        c.stage (*this);
        window->pump();
        qx::test::runMessageLoopFor (50);

        sheet.add (c.caption, window->snapshot());

        processor->capture.cancel();
        if (processor->pendingInput.hasInput && processor->pendingInput.input.source == qx::PendingInput::capture)
            processor->pendingInput.input.file.deleteFile();
        processor->auth.signOut();
        processor->accountEmail.clear();
        closeEditor();
    }

    EXPECT_TRUE (sheet.write().existsAsFile());
}
