/*
 * Decides which screens show from the sign-in, session, input and capture facts. planScreens keeps
 * no state, so equal facts give equal plans, and operator== tells whether two plans differ. Its
 * order matters: the phase flags and the wizard's step come first, because the visibility flags,
 * the footer and Back are read from them.
 */
#include "editor/ScreenPlan.h"

#include <tuple>

using State = qx::TranscriptionSession::State;

bool isBusySessionState (int state)
{
    return state == State::uploading || state == State::processing || state == State::downloading;
}

bool ScreenPlan::operator== (const ScreenPlan& o) const
{
    // A field added to ScreenPlan must be added here too, or plans that differ only in it compare
    // equal.
    const auto tie = [] (const ScreenPlan& p)
    {
        return std::tie (p.step, p.panelStep, p.footer, p.back, p.inputPending, p.inputPhase, p.resultShown, p.configPanel, p.stepper,
                         p.loadedCard, p.loadedCardCompact, p.inputModeRow, p.dropZone, p.youtubeInput, p.captureCard,
                         p.progressScreen, p.errorScreen, p.footerBar);
    };

    return tie (*this) == tie (o);
}

ScreenPlan planScreens (const ScreenFacts& f)
{
    ScreenPlan p;
    const auto state = f.session;
    const auto idleOrFailed = state == State::idle || state == State::failed;
    const auto busy = isBusySessionState (state);
    const auto captureIdle = f.capture == qx::CaptureEngine::idle;

    p.inputPending = f.hasInput && idleOrFailed;
    p.inputPhase = p.inputPending || (! f.hasInput && state == State::idle && captureIdle);
    // A failure counts as a result only outside capture mode and with no input left; with input
    // still loaded, it is the pending phase above.
    p.resultShown = state == State::done || (state == State::failed && f.inputMode != qx::capture && ! f.hasInput);

    // The wizard: the instrument, then for every instrument but the band the mode.
    if (f.hasInput && idleOrFailed && captureIdle)
        p.step = ! f.band && f.modeStepChosen ? ConfigStep::mode : ConfigStep::instrument;

    p.panelStep = p.step == ConfigStep::mode ? ConfigStep::mode : ConfigStep::instrument;

    const auto in = f.signedIn;
    p.configPanel = in && p.step != ConfigStep::none;
    p.stepper = in && p.inputPhase;
    p.loadedCard = in && p.inputPending;
    p.loadedCardCompact = p.step != ConfigStep::none;

    // Pending input, a running job or a shown result each take the place of the source choice.
    const auto sourceChoice = in && ! p.inputPending && ! busy && ! p.resultShown;
    p.inputModeRow = sourceChoice;
    p.dropZone = sourceChoice && f.inputMode != qx::capture && f.inputMode != qx::youtube;
    p.youtubeInput = sourceChoice && f.inputMode == qx::youtube;
    // After a failure in capture mode without input, resultShown is false, so this card returns
    // and the error screen stays hidden.
    p.captureCard = sourceChoice && f.inputMode == qx::capture && idleOrFailed;

    p.progressScreen = in && busy;
    p.errorScreen = in && state == State::failed && f.inputMode != qx::capture && ! f.hasInput;

    // The first match wins: a running job outranks everything, and done outranks input that is
    // still loaded.
    p.footer = [&]
    {
        if (busy)
            return FooterMode::busy;
        if (state == State::done)
            return FooterMode::done;
        // The band skips the mode step, so it is ready already on the instrument step.
        if (f.hasInput)
            return p.step == ConfigStep::instrument && ! f.band ? FooterMode::instrumentStep : FooterMode::readyToTranscribe;
        if (f.inputMode == qx::capture)
        {
            if (f.capture == qx::CaptureEngine::armed)
                return FooterMode::captureArmed;
            if (f.capture == qx::CaptureEngine::capturing || f.capture == qx::CaptureEngine::stopping)
                return FooterMode::capturing;
            return FooterMode::idle;
        }
        if (state == State::failed)
            return FooterMode::failed;
        return FooterMode::idle;
    }();

    p.back = p.step == ConfigStep::mode && ! f.band;
    p.footerBar = in;
    return p;
}
