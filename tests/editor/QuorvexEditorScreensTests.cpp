/*
 * Drives the whole editor into one situation after another and checks what a user would then see:
 * the visible children, the footer's mode and its back button. In the first test a table row
 * resets the shared processor, opens an editor, runs its stage function on it and compares names,
 * then takes everything down for the next row. The second test keeps one editor open and changes
 * the instrument through the picker's overlay, so the same loaded file has to move between two
 * flows.
 */
#include "EditorFixture.h"


namespace
{
using qx::test::EditorFixture;
using qx::test::findChild;
using qx::test::isVisibleInTree;
using qx::test::runMessageLoopUntil;
using State = qx::TranscriptionSession::State;

// Works on its own copy. Both sides of the comparison go through here, so neither the order of the
// editor's children nor the order of names in a table row matters. The false makes the sort
// case-sensitive.
juce::StringArray sorted (juce::StringArray names)
{
    names.sort (false);
    return names;
}

// Splits at each space with no quote characters. A doubled or trailing space would give an empty
// word and fail the comparison, so the tables keep single spaces between names.
juce::StringArray words (const char* spaceSeparated)
{
    return juce::StringArray::fromTokens (spaceSeparated, " ", {});
}

using ScreenRulesTest = EditorFixture;

// One row of the table. For a signed-in row, visible leaves out the header and footer names that
// the test adds itself; for a signed-out row it is the full list, and footer and back are not
// checked.
struct ScreenCase
{
    const char* name;
    const char* appName;
    bool signedIn;
    // Runs after the editor has opened, so it can click, drop and switch tabs like a user.
    std::function<void (EditorFixture&)> stage;
    const char* visible;
    FooterMode footer;
    bool back;
};
} // namespace

TEST_F (ScreenRulesTest, EachScreenShowsItsChildrenAndFooterMode)
{
    // The trailing space separates these names from the row's own when the two strings are joined.
    const auto signedInChrome = juce::String ("headerLogo avatarButton footer ");

    const ScreenCase cases[] = {
        { "signed out", "bandmorv", false, [] (EditorFixture&) {}, "login", FooterMode::idle, false },
        { "source choice, file", "bandmorv", true, [] (EditorFixture&) {}, "inputModeRow dropZone stepper", FooterMode::idle, false },
        { "source choice, YouTube", "bandmorv", true, [] (EditorFixture& t) { t.selectTab (qx::youtube); },
          "inputModeRow youtubeInput stepper", FooterMode::idle, false },
        { "source choice, capture", "bandmorv", true, [] (EditorFixture& t) { t.selectTab (qx::capture); },
          "inputModeRow captureCard stepper", FooterMode::idle, false },
        { "capture armed", "bandmorv", true, [] (EditorFixture& t) { t.armCapture(); },
          "inputModeRow captureCard", FooterMode::captureArmed, false },
        { "capturing", "bandmorv", true, [] (EditorFixture& t)
          {
              t.armCapture();
              t.renderBlocks (4, 0.5f);
              // The footer follows the audio through the message loop, so the stage waits for it.
              // A failed ASSERT in a lambda returns from the lambda alone; the row's own checks
              // still run afterwards.
              ASSERT_TRUE (runMessageLoopUntil ([&t] { return t.footerMode() == FooterMode::capturing; }));
          },
          "inputModeRow captureCard", FooterMode::capturing, false },
        { "instrument step", "pianomorv", true, [] (EditorFixture& t) { t.dropFile(); },
          "stepper loadedCard configPanel", FooterMode::instrumentStep, false },
        { "mode step", "pianomorv", true, [] (EditorFixture& t)
          {
              t.dropFile();
              t.clickButton ("Continue");
          },
          "stepper loadedCard configPanel", FooterMode::readyToTranscribe, true },
        { "band has no mode step", "bandmorv", true, [] (EditorFixture& t) { t.dropFile(); },
          "stepper loadedCard configPanel", FooterMode::readyToTranscribe, false },
        { "busy", "pianomorv", true, [] (EditorFixture& t)
          {
              t.dropFile();
              t.enterState (State::uploading);
          },
          "progressScreen", FooterMode::busy, false },
        { "result", "pianomorv", true, [] (EditorFixture& t) { t.finishJob ("pianomorv"); },
          "resultTitleRow variantToggle pianoRoll transportBar dragOutCard", FooterMode::done, false },
        { "failure of a file job", "pianomorv", true, [] (EditorFixture& t) { t.enterState (State::failed, "Transcription failed on the server"); },
          "errorScreen", FooterMode::failed, false },
        { "failure with another input loaded", "pianomorv", true, [] (EditorFixture& t)
          {
              // The pending input is set before the session fails. With an input to configure, the
              // editor shows the instrument step again in place of the error screen.
              t.processor->pendingInput.set (t.writeAudio ("other.wav"), "other", qx::PendingInput::dropped);
              t.enterState (State::failed, "Transcription failed on the server");
          },
          "stepper loadedCard configPanel", FooterMode::instrumentStep, false },
        { "failure in capture mode", "pianomorv", true, [] (EditorFixture& t)
          {
              t.selectTab (qx::capture);
              t.enterState (State::failed, "Transcription failed on the server");
          },
          "inputModeRow captureCard", FooterMode::idle, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The rows share one processor, so options, session state and pending input go back to a
        // known start before the editor opens and reads them.
        processor->options = {};
        processor->options.appName = c.appName;
        processor->session.state = State::idle;
        processor->pendingInput.clear();

        if (c.signedIn)
            storeSignIn();

        openEditor();
        c.stage (*this);
        window->pump();

        const auto expected = c.signedIn ? signedInChrome + c.visible : juce::String (c.visible);
        // Joined into one string each, so a failure prints both complete lists rather than a
        // single differing name.
        EXPECT_EQ (sorted (visibleChildren()).joinIntoString (" "), sorted (words (expected.toRawUTF8())).joinIntoString (" "));

        if (c.signedIn)
        {
            EXPECT_EQ (footerMode(), c.footer);
            EXPECT_EQ (ui().footer.isBackShown(), c.back);
        }

        // A capture left armed or a sign-in left stored would carry over into the next row, which
        // may expect the login screen.
        processor->capture.cancel();
        processor->auth.signOut();
        closeEditor();
    }
}

TEST_F (ScreenRulesTest, AnotherInstrumentAfterTheFileBringsItsOwnFlow)
{
    processor->options.appName = "bandmorv";
    storeSignIn();
    openEditor();
    dropFile();
    ASSERT_EQ (footerMode(), FooterMode::readyToTranscribe);
    ASSERT_TRUE (ui().stepper.isBandInstrument());

    // Chooses an instrument as a user does: opens the overlay, finds the row by its text, clicks
    // it and lets the editor react. The assertions inside end this lambda, not the test.
    const auto pick = [this] (const juce::String& name)
    {
        auto& picker = ui().configPanel.getPicker();
        window->click (picker);
        ASSERT_TRUE (picker.isOverlayOpen());
        auto* row = qx::test::findButton (*picker.getOverlay(), name);
        ASSERT_NE (row, nullptr) << name;
        // A row further down the list may lie outside the visible part of the viewport, where a
        // click would miss it. Scrolling by the row's own y brings it into view first.
        findChild<juce::Viewport> (*picker.getOverlay())->setViewPosition (0, row->getY());
        window->click (*row);
        window->pump();
    };

    // The band's two steps and "Transcribe the full track" give way to the piano's three and Continue.
    pick ("Piano");
    // The choice has to reach the processor's options, not just the picker; the checks below
    // depend on it.
    ASSERT_EQ (processor->options.appName, "pianomorv");
    EXPECT_EQ (footerMode(), FooterMode::instrumentStep);
    EXPECT_FALSE (ui().stepper.isBandInstrument());
    EXPECT_NE (qx::test::findButton (*editor, "Continue"), nullptr);

    // And back from the guitar to the band.
    pick ("Guitar");
    EXPECT_EQ (footerMode(), FooterMode::instrumentStep);
    pick ("Full band (multi-instrument)");
    EXPECT_EQ (footerMode(), FooterMode::readyToTranscribe);
    EXPECT_TRUE (ui().stepper.isBandInstrument());
    EXPECT_EQ (qx::test::findButton (*editor, "Continue"), nullptr);
    EXPECT_FALSE (ui().footer.isBackShown());
}
