/*
 * Checks the rules that turn a set of facts about the session, input and capture into a plan of
 * visible children, configuration step, footer mode and back button. No editor or window is
 * involved: a table row builds its facts from small helpers, planScreens works out the plan, and
 * the plan's flags are condensed into one line of names for comparison.
 */
#include <gtest/gtest.h>

#include "editor/ScreenPlan.h"

namespace
{
using State = qx::TranscriptionSession::State;
using Capture = qx::CaptureEngine;

/** The children a plan shows, by name, in one line. */
juce::String shown (const ScreenPlan& p)
{
    juce::StringArray names;
    // The names come out in this order, not sorted, so a table row must list them the same way,
    // with footer last. The loaded card is one entry whose label changes, which lets a row check
    // its compact form too.
    const std::pair<bool, const char*> children[] = {
        { p.inputModeRow, "inputModeRow" }, { p.dropZone, "dropZone" }, { p.youtubeInput, "youtubeInput" },
        { p.captureCard, "captureCard" }, { p.loadedCard, p.loadedCardCompact ? "loadedCard(compact)" : "loadedCard" },
        { p.stepper, "stepper" }, { p.configPanel, "configPanel" }, { p.progressScreen, "progressScreen" },
        { p.errorScreen, "errorScreen" }, { p.footerBar, "footer" },
    };

    for (const auto& [visible, name] : children)
        if (visible)
            names.add (name);

    return names.joinIntoString (" ");
}

// The default facts plus a sign-in, which by the table below already means the source choice with
// a file drop zone.
ScreenFacts signedIn()
{
    ScreenFacts f;
    f.signedIn = true;
    return f;
}

// Changes a copy and returns it, so a row can state its difference from a base in one expression,
// and calls can be nested as the last row does.
ScreenFacts with (ScreenFacts f, const std::function<void (ScreenFacts&)>& change)
{
    change (f);
    return f;
}
} // namespace

TEST (ScreenPlan, FollowsTheFactsAlone)
{
    struct Case
    {
        const char* what;
        ScreenFacts facts;
        const char* children;
        ConfigStep step;
        FooterMode footer;
        bool back;
    };

    // Facts with an input loaded. The two flags are independent, so the table can also ask for the
    // mode step with the band, a pair that arises when the band is picked on that step.
    const auto input = [] (bool band, bool modeStep)
    {
        return with (signedIn(), [=] (ScreenFacts& f) { f.hasInput = true; f.band = band; f.modeStepChosen = modeStep; });
    };

    // The rows also fix which fact wins. With an input loaded, band beats modeStepChosen: (true,
    // true) gives the instrument step and no back button, where (false, true) gives the mode step
    // with one. A failed session shows the error screen only when no input is loaded and the mode
    // is not capture; otherwise the configuration or the capture card returns. An engine that is
    // stopping still has the capturing footer.
    const Case cases[] = {
        { "signed out", ScreenFacts {}, "", ConfigStep::none, FooterMode::idle, false },
        { "source choice, file", signedIn(), "inputModeRow dropZone stepper footer", ConfigStep::none, FooterMode::idle, false },
        { "source choice, YouTube", with (signedIn(), [] (auto& f) { f.inputMode = qx::youtube; }),
          "inputModeRow youtubeInput stepper footer", ConfigStep::none, FooterMode::idle, false },
        { "source choice, capture", with (signedIn(), [] (auto& f) { f.inputMode = qx::capture; }),
          "inputModeRow captureCard stepper footer", ConfigStep::none, FooterMode::idle, false },
        { "capture armed", with (signedIn(), [] (auto& f) { f.inputMode = qx::capture; f.capture = Capture::armed; }),
          "inputModeRow captureCard footer", ConfigStep::none, FooterMode::captureArmed, false },
        { "capturing", with (signedIn(), [] (auto& f) { f.inputMode = qx::capture; f.capture = Capture::stopping; }),
          "inputModeRow captureCard footer", ConfigStep::none, FooterMode::capturing, false },
        { "a file for one instrument", input (false, false),
          "loadedCard(compact) stepper configPanel footer", ConfigStep::instrument, FooterMode::instrumentStep, false },
        { "its mode step", input (false, true),
          "loadedCard(compact) stepper configPanel footer", ConfigStep::mode, FooterMode::readyToTranscribe, true },
        { "a file for the band", input (true, false),
          "loadedCard(compact) stepper configPanel footer", ConfigStep::instrument, FooterMode::readyToTranscribe, false },
        { "the band chosen on the mode step", input (true, true),
          "loadedCard(compact) stepper configPanel footer", ConfigStep::instrument, FooterMode::readyToTranscribe, false },
        { "a job running", with (signedIn(), [] (auto& f) { f.session = State::processing; }),
          "progressScreen footer", ConfigStep::none, FooterMode::busy, false },
        { "a result", with (signedIn(), [] (auto& f) { f.session = State::done; }), "footer", ConfigStep::none, FooterMode::done, false },
        { "a failed file job", with (signedIn(), [] (auto& f) { f.session = State::failed; }),
          "errorScreen footer", ConfigStep::none, FooterMode::failed, false },
        { "a failed capture job", with (signedIn(), [] (auto& f) { f.session = State::failed; f.inputMode = qx::capture; }),
          "inputModeRow captureCard footer", ConfigStep::none, FooterMode::idle, false },
        { "a failed job's input loaded again", with (input (false, false), [] (auto& f) { f.session = State::failed; }),
          "loadedCard(compact) stepper configPanel footer", ConfigStep::instrument, FooterMode::instrumentStep, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto plan = planScreens (c.facts);
        // Signed out, the plan sets none of the listed flags, so the line is empty.
        EXPECT_EQ (shown (plan), juce::String (c.children));
        EXPECT_EQ (plan.step, c.step);
        EXPECT_EQ (plan.footer, c.footer);
        EXPECT_EQ (plan.back, c.back);
        // Planning twice from equal facts would expose a result that depends on an earlier call.
        EXPECT_TRUE (planScreens (c.facts) == plan) << "the same facts, the same plan";
    }
}
