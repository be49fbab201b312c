#include "editor/QuorvexEditor.h"

#include "core/AppSettings.h"
#include "core/Log.h"
#include "core/QuorvexProcessor.h"
#include "ui/seams/UiClock.h"

using State = qx::TranscriptionSession::State;

//==============================================================================
// The facts, and the plan made of them.

State QuorvexEditor::sessionState() const { return processor.session.state; }
bool QuorvexEditor::hasInput() const { return processor.pendingInput.hasInput; }
int QuorvexEditor::inputMode() const { return (int) processor.options.inputMode; }
int QuorvexEditor::captureState() const { return processor.capture.state.load(); }
bool QuorvexEditor::isBand() const { return processor.options.appName == "bandmorv"; }

bool QuorvexEditor::isBusyState (int state)
{
    return isBusySessionState (state);
}

ScreenFacts QuorvexEditor::screenFacts() const
{
    ScreenFacts facts;
    facts.signedIn = signedIn;
    facts.session = sessionState();
    facts.hasInput = hasInput();
    facts.inputMode = (qx::InputMode) inputMode();
    facts.capture = (qx::CaptureEngine::State) captureState();
    facts.band = isBand();
    facts.modeStepChosen = showModeStep;
    return facts;
}

ScreenPlan QuorvexEditor::screenPlan() const
{
    return planScreens (screenFacts());
}

bool QuorvexEditor::isInputPending() const { return screenPlan().inputPending; }
bool QuorvexEditor::isInputPhase() const { return screenPlan().inputPhase; }
bool QuorvexEditor::isResultShown() const { return screenPlan().resultShown; }
ConfigStep QuorvexEditor::currentInputStep() const { return screenPlan().step; }

//==============================================================================
// The update functions apply the plan: each asks for it afresh, so calling one twice changes nothing.

void QuorvexEditor::updateInputArea()
{
    inputModeRow.setSelectedMode ((qx::InputMode) inputMode());

    // A newly loaded input starts at the instrument step; leaving the input phase forgets the mode step.
    const auto pendingNow = isInputPending();
    if (! (pendingNow && hadPendingInput))
        showModeStep = false;
    hadPendingInput = pendingNow;

    const auto plan = screenPlan();

    if (configPanel.getStep() != plan.panelStep)
    {
        configPanel.setStep (plan.panelStep);

        if (configPanel.onLayoutChanged)
            configPanel.onLayoutChanged();
    }

    configPanel.setVisible (plan.configPanel);

    stepper.setStep (plan.step);
    stepper.setBand (isBand());
    stepper.setVisible (plan.stepper);

    loadedCard.setCompact (plan.loadedCardCompact);
    loadedCard.setVisible (plan.loadedCard);

    inputModeRow.setVisible (plan.inputModeRow);
    dropZone.setVisible (plan.dropZone);
    youtubeInput.setVisible (plan.youtubeInput);
    captureCard.setVisible (plan.captureCard);

    releaseHeldStatusUnlessTakePending();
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

    const auto plan = screenPlan();
    progressScreen.repaint();
    progressScreen.setVisible (plan.progressScreen);
    selectorsVeil.setVisible (plan.progressScreen && plan.configPanel);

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

    const auto showError = screenPlan().errorScreen;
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

    errorScreen.setVisible (showError);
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
    const auto plan = screenPlan();

    // Both setters lay the bar out again only when their value changes.
    footer.setMode (plan.footer);
    footer.setShowBack (plan.back);
    footer.setVisible (plan.footerBar);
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

            // The result is gone from the screen, and so from the player; a past job only stops.
            if (processor.player.getHolding() == qx::ResultPlayer::Holding::pastJob)
                processor.player.stop();
            else
                processor.player.clear();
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
        processor.requestWaits.endAll();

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

    if (state == State::done && isResultShown())
        takeKeysForResult();
}

void QuorvexEditor::takeKeysForResult()
{
    // Never from another window: only a window that has the keys hands them to its result.
    auto* peer = getPeer();
    if (peer == nullptr || ! peer->isFocused() || ! isShowing())
        return;

    // A field, or what lies above the screens (the history and its search, a menu, a gate),
    // keeps them. Anything else (a footer button that came with the result, one that went with
    // the progress screen, the wrapper's own) leaves Space to the result.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    const auto keepsKeys = [this, focused]
    {
        if (focused == nullptr || ! focused->isShowing() || ! (focused == this || isParentOf (focused)))
            return false;

        if (dynamic_cast<juce::TextEditor*> (focused) != nullptr)
            return true;

        for (auto* layer : std::initializer_list<juce::Component*> { &historyOverlay, &overlayLayer, &formatMenu, &onboarding, &termsGate, &updateGate })
            if (layer == focused || layer->isParentOf (focused))
                return true;

        return false;
    };

    if (focused != this && ! keepsKeys())
        grabKeyboardFocus();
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

    // Nothing of this account may play, or be offered to play, for the next one.
    ++historyPlayRequest;
    processor.player.clear();

    accountMenu.setTranscriptionCount (-1);

    processor.accountEmail.clear();
    updateAccountUi();

    deletePendingCapture();
    processor.pendingInput.clear();
    releaseHeldStatusUnlessTakePending();

    youtubeInput.reset();
    loadedCard.setVisible (false);
    footer.setVisible (false);

    for (auto* c : std::initializer_list<juce::Component*> { &pianoRoll, &resultTitleRow, &variantToggle, &transportBar,
                                                             &progressScreen, &selectorsVeil, &dragOutCard, &errorScreen })
        c->setVisible (false);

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
    // Already signed in (an earlier window restored it): the keyring is not asked again.
    if (processor.auth.isSignedIn)
    {
        applyAuthState();
        return;
    }

    // The keyring is read off the message thread, since it may prompt for seconds: the start-up
    // cover stays until it answers, so no sign-in screen shows for a moment before the account.
    launchSplash.setVisible (true);
    juce::WeakReference<QuorvexEditor> weak (this);

    processor.auth.restoreSession ([weak] (bool)
                                   {
                                       if (auto* editor = weak.get())
                                       {
                                           editor->applyAuthState();
                                           editor->updateAccountUi();
                                           editor->resyncWithProcessor();
                                       }
                                   });
}

void QuorvexEditor::applyAuthState()
{
    launchSplash.setVisible (false);

    if (processor.auth.isSignedIn)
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
    processor.requestWaits.endAll();
}

void QuorvexEditor::cancelAllRequests()
{
    processor.cancelAllRequests();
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
