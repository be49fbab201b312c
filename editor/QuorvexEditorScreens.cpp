#include "editor/QuorvexEditor.h"

#include "core/AppSettings.h"
#include "core/Log.h"
#include "core/QuorvexProcessor.h"
#include "ui/seams/UiClock.h"

using State = qx::TranscriptionSession::State;

//==============================================================================
// The facts.

State QuorvexEditor::sessionState() const { return processor.session.state; }
bool QuorvexEditor::hasInput() const { return processor.pendingInput.hasInput; }
int QuorvexEditor::inputMode() const { return (int) processor.options.inputMode; }
int QuorvexEditor::captureState() const { return processor.capture.state.load(); }
bool QuorvexEditor::isBand() const { return processor.options.appName == "bandmorv"; }

bool QuorvexEditor::isBusyState (int state)
{
    return state == State::uploading || state == State::processing || state == State::downloading;
}

bool QuorvexEditor::isInputPending() const
{
    const auto state = sessionState();
    return hasInput() && (state == State::idle || state == State::failed);
}

bool QuorvexEditor::isInputPhase() const
{
    if (isInputPending())
        return true;

    return ! hasInput() && sessionState() == State::idle && captureState() == qx::CaptureEngine::idle;
}

bool QuorvexEditor::isResultShown() const
{
    const auto state = sessionState();
    return state == State::done || (state == State::failed && inputMode() != qx::capture && ! hasInput());
}

bool QuorvexEditor::isSourceChoice() const
{
    return signedIn && ! isInputPending() && ! isBusyState (sessionState()) && ! isResultShown();
}

ConfigStep QuorvexEditor::currentInputStep() const
{
    const auto state = sessionState();

    if (! hasInput() || (state != State::idle && state != State::failed) || captureState() != qx::CaptureEngine::idle)
        return ConfigStep::none;

    if (isBand())
        return ConfigStep::instrument;

    return showModeStep ? ConfigStep::mode : ConfigStep::instrument;
}

//==============================================================================
// The update functions: each reads the facts afresh, so calling one twice changes nothing.

void QuorvexEditor::updateInputArea()
{
    inputModeRow.setSelectedMode ((qx::InputMode) inputMode());

    // A newly loaded input starts at the instrument step; leaving the input phase forgets the mode step.
    const auto pendingNow = isInputPending();
    if (! (pendingNow && hadPendingInput))
        showModeStep = false;
    hadPendingInput = pendingNow;

    const auto step = currentInputStep();
    const auto panelStep = step == ConfigStep::mode ? ConfigStep::mode : ConfigStep::instrument;

    if (configPanel.getStep() != panelStep)
    {
        configPanel.setStep (panelStep);

        if (configPanel.onLayoutChanged)
            configPanel.onLayoutChanged();
    }

    configPanel.setVisible (signedIn && step != ConfigStep::none);

    stepper.setStep (step);
    stepper.setBand (isBand());
    stepper.setVisible (signedIn && isInputPhase());

    loadedCard.setCompact (step != ConfigStep::none);
    loadedCard.setVisible (signedIn && isInputPending());

    const auto sourceChoice = isSourceChoice();
    const auto mode = inputMode();
    const auto state = sessionState();
    inputModeRow.setVisible (sourceChoice);
    dropZone.setVisible (sourceChoice && mode != qx::capture && mode != qx::youtube);
    youtubeInput.setVisible (sourceChoice && mode == qx::youtube);
    captureCard.setVisible (sourceChoice && mode == qx::capture && (state == State::idle || state == State::failed));

    updateContentHeight();
}

void QuorvexEditor::updateProgressScreen()
{
    const auto state = sessionState();
    const auto busy = isBusyState (state);

    const auto youtubeJob = processor.session.youtubeUrl.isNotEmpty();
    progressScreen.youtubeJob = youtubeJob;

    if (progressScreen.sessionState != (int) state)
    {
        progressScreen.sessionState = (int) state;
        progressScreen.stateSinceMs = qx::uiNowMs();
    }

    progressScreen.repaint();
    progressScreen.setVisible (signedIn && busy);
    selectorsVeil.setVisible (signedIn && busy && configPanel.isVisible());

    if (busy)
    {
        pianoRoll.setVisible (false);
        transportBar.setVisible (false);
    }

    updatePanelEnablement();
}

void QuorvexEditor::updateResultCards()
{
    const juce::File result (processor.session.getResultMidiPath());
    const auto showDragOut = signedIn && sessionState() == State::done && result.existsAsFile();

    if (showDragOut)
    {
        dragOutCard.setMidiFile (currentResultMidiFile(), processor.session.options.appName);
        const auto quantized = midiVariant == 1;

        if (dragOutCard.quantized != quantized)
        {
            dragOutCard.quantized = quantized;
            dragOutCard.repaint();
        }
    }

    dragOutCard.setVisible (showDragOut);

    const auto showError = sessionState() == State::failed && inputMode() != qx::capture && ! hasInput();
    const auto& text = processor.session.statusText;

    // A job finished by the service but not brought home says so: Try again only fetches it.
    const juce::String title = text.startsWith ("No internet connection") ? "Connection lost"
                             : processor.session.downloadFailed          ? "Download failed"
                                                                         : "Transcription failed";

    if (showError && (errorScreen.message != text || errorScreen.title != title))
    {
        errorScreen.message = text;
        errorScreen.title = title;
        errorScreen.repaint();
    }

    errorScreen.setVisible (signedIn && showError);
    updateResultTitle();
}

void QuorvexEditor::updateResultTitle()
{
    const auto shown = pianoRoll.isVisible();

    if (shown)
    {
        const auto heading = resultHeadingFor (processor.session.options.appName);

        if (resultTitleRow.text != heading)
        {
            resultTitleRow.text = heading;
            resultTitleRow.repaint();
        }
    }

    resultTitleRow.setVisible (shown);
    variantToggle.setVisible (shown);
}

void QuorvexEditor::updateFooter()
{
    const auto step = currentInputStep();
    const auto state = sessionState();
    const auto capture = captureState();

    const auto mode = [&]
    {
        if (isBusyState (state))
            return FooterMode::busy;
        if (state == State::done)
            return FooterMode::done;
        if (hasInput())
            return step == ConfigStep::instrument && ! isBand() ? FooterMode::instrumentStep : FooterMode::readyToTranscribe;
        if (inputMode() == qx::capture)
        {
            if (capture == qx::CaptureEngine::armed)
                return FooterMode::captureArmed;
            if (capture == qx::CaptureEngine::capturing || capture == qx::CaptureEngine::stopping)
                return FooterMode::capturing;
            return FooterMode::idle;
        }
        if (state == State::failed)
            return FooterMode::failed;
        return FooterMode::idle;
    }();

    // Both setters lay the bar out again only when their value changes.
    footer.setMode (mode);
    footer.setShowBack (step == ConfigStep::mode && ! isBand());
    footer.setVisible (signedIn);
    resized();
}

//==============================================================================
void QuorvexEditor::handleSessionState (State state, const juce::String& message)
{
    switch (state)
    {
        case State::failed:
            if (processor.session.sessionExpired)
            {
                processor.session.sessionExpired = false;
                forceSignOut();
                return;
            }
            break;

        case State::idle:
            pianoRoll.setVisible (false);
            transportBar.setVisible (false);
            processor.playback.stop();
            break;

        case State::uploading:
            processor.pendingInput.clear();
            processor.playback.stop();
            qx::saveLastInstrumentSlug (qx::slugForApp (processor.options.appName));
            break;

        case State::done:
        {
            midiVariant = 0;

            if (variantToggle.quantized || variantToggle.busy)
            {
                variantToggle.quantized = false;
                variantToggle.busy = false;
                variantToggle.stopTimer();
                variantToggle.repaint();
            }

            const juce::File result (processor.session.getResultMidiPath());
            pianoRoll.loadMidiFile (result);
            pianoRoll.setVisible (signedIn);
            transportBar.setVisible (pianoRoll.isVisible());
            loadIntoPlayer (result);
            break;
        }

        case State::processing:
        case State::downloading:
            break;
    }

    // A cancel (ours or the session's own) and a failure from the server cut off every request,
    // so nothing the window waits for will answer.
    if (state == State::idle || state == State::failed)
        endRequestWaits();

    if (state == State::idle || state == State::uploading || state == State::done)
        captureCard.setStatusText ({});

    if (state == State::failed && inputMode() == qx::capture && message.isNotEmpty())
        captureCard.setStatusText (message);

    updateInputArea();

    if (state != State::idle && state != State::failed)
        cancelCaptureIfActive();

    updatePanelEnablement();
    updateProgressScreen();
    updateResultCards();
    updateFooter();
    resized();
}

void QuorvexEditor::showSignedInUi()
{
    signedIn = true;
    login.setVisible (false);
    headerLogo.setVisible (true);
    avatarButton.setVisible (true);

    updateAccountUi();

    pianoRoll.setVisible (sessionState() == State::done);
    transportBar.setVisible (pianoRoll.isVisible());

    updateInputArea();
    updateProgressScreen();
    updateResultCards();
    updateFooter();
    resized();
}

void QuorvexEditor::showSignedOutUi()
{
    ++authEpoch;
    signedIn = false;

    for (auto* c : std::initializer_list<juce::Component*> { &dropZone, &inputModeRow, &youtubeInput, &stepper, &configPanel,
                                                             &loadedCard, &headerLogo, &avatarButton, &accountMenu, &historyOverlay })
        c->setVisible (false);

    stopHistoryPlayback();

    accountMenu.setTranscriptionCount (-1);

    processor.accountEmail.clear();
    updateAccountUi();

    deletePendingCapture();
    processor.pendingInput.clear();

    youtubeInput.reset();
    loadedCard.setVisible (false);
    footer.setVisible (false);

    for (auto* c : std::initializer_list<juce::Component*> { &pianoRoll, &resultTitleRow, &variantToggle, &transportBar,
                                                             &progressScreen, &selectorsVeil, &dragOutCard, &errorScreen })
        c->setVisible (false);

    processor.playback.stop();
    captureCard.setVisible (false);
    configPanel.setVisible (false);

    login.emailField.setText ({}, false);
    login.passwordField.setText ({}, false);
    login.errorLabel.setText ({}, juce::dontSendNotification);
    login.signInButton.setEnabled (true);
    login.setBusy (false);
    login.setVisible (true);

    resized();
}

void QuorvexEditor::syncAuthUi()
{
    launchSplash.setVisible (false);

    // Already signed in (an earlier window restored it): the keyring is not asked again.
    if (processor.auth.isSignedIn || processor.auth.restoreSession())
        showSignedInUi();
    else
        login.setVisible (true);

    // A job refused as expired while no window was open: the capture engine is left alone, but
    // the failed job goes too, so that signing in again starts from a clean screen.
    if (processor.session.sessionExpired)
    {
        processor.session.sessionExpired = false;

        if (sessionState() != State::idle)
            cancelSession();

        qx::logLine ("auth: session expired, signed out");
        cancelAllRequests();
        processor.auth.signOut();
        showSignedOutUi();
        login.setSignedOutNotice (qx::sessionExpiredText());
    }

    if (processor.auth.isSignedIn && processor.accountEmail.isEmpty())
        refreshAccountEmail();

    resized();
}

//==============================================================================
// Cancelling.

void QuorvexEditor::cancelCaptureIfActive()
{
    if (processor.capture.state.load() != qx::CaptureEngine::idle)
        processor.capture.cancel();
}

void QuorvexEditor::cancelSession()
{
    // The session's cancel cancels every request of the client too.
    processor.session.cancel();
    endRequestWaits();
}

void QuorvexEditor::cancelAllRequests()
{
    processor.api.cancelAll();
    endRequestWaits();
}

void QuorvexEditor::endRequestWaits()
{
    endArtifactDownload();

    if (youtubeInput.isBusy())
    {
        youtubeInput.setBusy (false);

        if (youtubeInput.getMessage() == text ("Checking the video…"))
            youtubeInput.setMessage ({}, false);
    }

    if (variantToggle.busy)
    {
        variantToggle.busy = false;
        variantToggle.stopTimer();
        variantToggle.repaint();
    }
}

void QuorvexEditor::forceSignOut (bool sessionExpired)
{
    qx::logLine (sessionExpired ? "auth: session expired, signed out" : "auth: log out");
    cancelCaptureIfActive();

    // A job caught uploading or downloading would otherwise come back stuck after the next sign-in.
    if (sessionState() != State::idle)
        cancelSession();

    cancelAllRequests();
    processor.auth.signOut();

    accountMenu.setVisible (false);
    formatMenu.close();
    termsGate.setVisible (false);

    showSignedOutUi();

    if (sessionExpired)
        login.setSignedOutNotice (qx::sessionExpiredText());
}

void QuorvexEditor::updatePanelEnablement()
{
    const auto state = sessionState();

    // The veil only stops the mouse; a disabled panel takes no keys either.
    configPanel.setEnabled (! updateGate.isVisible() && ! isBusyState (state) && ! selectorsVeil.isVisible());
    configPanel.setHighlighted (state == State::idle);

    if (selectorsVeil.isVisible())
        closeInstrumentList();
}

void QuorvexEditor::closeInstrumentList()
{
    configPanel.getPicker().hideOverlay();
}

void QuorvexEditor::deletePendingCapture()
{
    if (isInputPending() && processor.pendingInput.input.source == qx::PendingInput::capture)
        processor.pendingInput.input.file.deleteFile();
}
