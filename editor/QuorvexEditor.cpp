/*
 * Builds the window and ties its views to the processor, mostly through callbacks. The constructor
 * adds the children, sets up the layers, installs the callbacks, then reads back what the
 * processor already holds, since the processor outlives the window. User actions run from a view's
 * callback into the processor, and are usually followed by updateInputArea and updateFooter to
 * bring the screen in line. Results, errors and state changes come back through handlers set on
 * the processor's members, which capture this and are cleared in the destructor.
 */
#include "editor/QuorvexEditor.h"

#include "core/AppSettings.h"
#include "core/QuorvexProcessor.h"
#include "ui/BrandFonts.h"
#include "ui/Palette.h"
#include "ui/seams/HostXErrors.h"

QuorvexEditor::QuorvexEditor (QuorvexProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      login (p.auth),
      dropZone (p.session),
      captureCard (p.capture),
      transportBar (p.playback),
      logExport ([this] { return buildSupportReport(); }, [this] (const juce::String& status) { showTransientStatus (status); }),
      downloads (p.api, p.requestWaits, formatMenu,
                 { [this] (const juce::String& status) { showTransientStatus (status); },
                   [this] { forceSignOut(); },
                   [] { return defaultSaveFolder(); } })
{
    qx::keepFrameworkXErrorsFromTheHost();

    launchSplash.statusText = text ("Starting…");
    // These two only display, so clicks on them fall through to whatever lies behind.
    resultTitleRow.setInterceptsMouseClicks (false, false);
    stepper.setInterceptsMouseClicks (false, false);
   #if JUCE_LINUX
    // JUCE 7 builds its X11 dragging hand from an embedded GIF whose decoder reads outside its
    // table; the move cursor says the same without it.
    dragOutCard.setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
   #else
    dragOutCard.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
   #endif

    // The background covers the whole window, so the window behind need not be painted first.
    setOpaque (true);

    if (&getLookAndFeel() != &lookAndFeel)
        setLookAndFeel (&lookAndFeel);

    // addChildComponent leaves visibility alone, so these children start hidden until a screen
    // rule shows them.
    for (auto* child : std::initializer_list<juce::Component*> {
             &login, &launchSplash, &dropZone, &headerLogo, &avatarButton, &resultTitleRow, &variantToggle,
             &pianoRoll, &configPanel, &inputModeRow, &youtubeInput, &captureCard, &loadedCard, &footer,
             &transportBar, &stepper, &dragOutCard, &errorScreen, &progressScreen, &selectorsVeil, &statusLabel })
        addChildComponent (child);

    // The layer lies over the whole window for the account menu and the instrument list, and
    // lets every click through where neither is.
    addAndMakeVisible (overlayLayer);
    overlayLayer.setInterceptsMouseClicks (false, true);
    configPanel.getPicker().setOverlayHost (&overlayLayer);
    overlayLayer.addChildComponent (accountMenu);
    accountMenu.setAnchor (&avatarButton);
    addChildComponent (formatMenu);

    accountMenu.onQuickTour = [this]
    {
        // The tour stays shut while the update gate is up.
        if (! updateGate.isVisible())
            onboarding.setVisible (true);
    };
    // The false says that the user asked for it, so this is not treated as an expired session.
    accountMenu.onLogOut = [this] { forceSignOut (false); };
    accountMenu.onExportLogs = [this] { logExport.begin (defaultSaveFolder()); };
    accountMenu.setVersionText (AccountMenuComponent::versionText (qx::loadAppSettings()));

    addChildComponent (updateBanner);
    addChildComponent (onboarding);
    addChildComponent (historyOverlay);

    login.signupUrl = qx::loadAppSettings().hubUrl + "/auth/signup";

    // The standalone program has no host track to record, nor a transport to start it.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        captureCard.setUnavailableReason (text ("Capture records a track of your DAW — open Orvanel in your DAW as a plug-in to use it."));

    addChildComponent (termsGate);
    addChildComponent (updateGate);
    // Every layered component must have its parent by now: restack uses toFront, which reorders a
    // child among its siblings.
    installLayers();

    statusLabel.setColour (juce::Label::textColourId, Palette::textSecondary);
    statusLabel.setFont (getSansFont (12.0f, regular));
    statusLabel.setJustificationType (juce::Justification::centredRight);
    statusTimer.onTick = [this] { expireStatusTexts(); };

    installCallbacks();
    installHistoryCallbacks();

    configPanel.setOptions (processor.options);
    updatePanelEnablement();

    // The sign-in state is settled before the resync, which tests signedIn, false in a new window,
    // before it shows a finished result or the history.
    syncAuthUi();
    updateAccountUi();
    resyncWithProcessor();

    installGateCallbacks();
    // The handler is in place before the check starts, so an answer finds it. The direct call
    // afterwards deals with an answer the processor may already hold from before this window.
    processor.onAppVersionResult = [this] { handleVersionCheckResult(); };
    processor.startVersionCheck();
    handleVersionCheckResult();

    const auto settings = qx::loadAppSettings();
    if (! settings.onboardingSeen)
        onboarding.setVisible (true);
    termsAccepted = settings.termsAccepted;

    // The limits keep the minimum height the input screen already asked for, and a screen taller
    // than the first size grows the window at once.
    setResizable (true, true);
    // jmax keeps the maximum height from falling below the minimum: a content height of 420 gives
    // limits of 420 to 1200, one of 1300 gives 1300 to 1300.
    setResizeLimits (460, contentHeight, 1600, juce::jmax (contentHeight, 1200));
    setWantsKeyboardFocus (true);
    setSize (560, 540);
    updateContentHeight();
}

QuorvexEditor::~QuorvexEditor()
{
    // The look-and-feel is a member and is destroyed before the Component base, which must not be
    // left pointing at it.
    if (&getLookAndFeel() == &lookAndFeel)
        setLookAndFeel (nullptr);

    cancelCaptureIfActive();

    // The processor lives on, and its handlers hold a pointer to this window. A handler newly set
    // on the processor or its members must be cleared here as well, or a later event would call
    // into a destroyed window.
    processor.session.onStateChanged = nullptr;
    processor.capture.onCaptured = nullptr;
    processor.capture.onError = nullptr;
    processor.pendingInput.onChanged = nullptr;
    processor.onAppVersionResult = nullptr;
    processor.playback.onOutputUnavailable = nullptr;
    processor.player.onChanged = nullptr;
    processor.requestWaits.forget (this);
}

//==============================================================================
void QuorvexEditor::installLayers()
{
    using Escape = LayerStack::Escape;
    auto& picker = configPanel.getPicker();

    // The status line ignores the mouse: it is read above whatever the user looks at.
    statusLabel.setInterceptsMouseClicks (false, false);

    // The order of these calls is the rule: it is the stacking order from the bottom up, and
    // Escape searches it from the top down. A new layer belongs at the place where it should be
    // drawn and closed.
    layers.add (&updateBanner, Escape::passes);
    // Escape takes the same way out as the overlay's own close, so whatever onClose does happens
    // in both cases.
    layers.add (&historyOverlay, Escape::closes, [this] { if (historyOverlay.onClose != nullptr) historyOverlay.onClose(); });
    // The layer itself stays visible all the time, so its visibility says nothing about the list;
    // the picker is asked instead.
    layers.add (&overlayLayer, Escape::closes, [&picker] { picker.hideOverlay(); }, [&picker] { return picker.isOverlayOpen(); });
    // No component, because the menu is a child of overlayLayer, which is already in the stack.
    // Standing after the list, it is the first of the two that Escape closes.
    layers.add (nullptr, Escape::closes, [this] { accountMenu.setVisible (false); }, [this] { return accountMenu.isVisible(); });
    layers.add (&formatMenu, Escape::closes, [this] { formatMenu.close(); });
    // While one of these is open, closeTopmost returns false on reaching it, so an open menu
    // beneath stays as it is.
    layers.add (&onboarding, Escape::stops);
    layers.add (&termsGate, Escape::stops);
    layers.add (&updateGate, Escape::stops);
    layers.add (&statusLabel, Escape::passes);
    layers.restack();
}

void QuorvexEditor::installCallbacks()
{
    installInputCallbacks();
    installResultCallbacks();

    avatarButton.onClick = [this]
    {
        // The button is a toggle: a second click closes the menu and asks for nothing.
        if (accountMenu.isVisible())
        {
            accountMenu.setVisible (false);
            return;
        }

        askForEmailIfUnknown();
        accountMenu.setVisible (true);
        accountMenu.toFront (false);
        // Showing a component does not lay it out, so the layout is asked for by hand.
        accountMenu.resized();

        // JUCE lets only a component that is really on screen take the keyboard focus; inside a
        // hidden parent, visible is not enough.
        if (accountMenu.isShowing())
            accountMenu.grabKeyboardFocus();
    };

    headerLogo.onClick = [] { qx::openMakerPage(); };

    configPanel.onOptionsChanged = [this]
    {
        // The panel's options replace the whole set, but the input mode is chosen in inputModeRow.
        // Without this copy, a change of instrument could overwrite the mode.
        const auto keptMode = processor.options.inputMode;
        processor.options = configPanel.getOptions();
        processor.options.inputMode = keptMode;

        // Another instrument may have another flow: the band has no mode step.
        updateInputArea();
        updateFooter();
    };

    configPanel.onLayoutChanged = [this]
    {
        updateContentHeight();
        resized();
    };

    login.onSignedIn = [this] { handleSignedIn(); };

    processor.session.onStateChanged = [this] (qx::TranscriptionSession::State state, juce::String message)
    {
        handleSessionState (state, message);
    };
}

void QuorvexEditor::installInputCallbacks()
{
    captureCard.onArm = [this]
    {
        processor.playback.stop();
        processor.capture.arm();
    };

    captureCard.onStateChanged = [this]
    {
        updateInputArea();
        updateFooter();
    };

    processor.capture.onCaptured = [this] (juce::File file, double seconds, bool hadOverruns)
    {
        handleCaptureFinished (file, seconds, hadOverruns);
    };

    processor.capture.onError = [this] (juce::String text) { captureCard.setStatusText (text); };

    dropZone.onFileChosen = [this] (juce::File file)
    {
        loadInput (file, titleForFile (file), qx::PendingInput::dropped);
    };

    dropZone.onError = [this] (juce::String text) { showTransientStatus (text); };

    loadedCard.onClear = [this]
    {
        // The take is deleted while pendingInput still describes it; clearing first would lose the
        // link to its file.
        deletePendingCapture();
        processor.pendingInput.clear();
        updateInputArea();
        updateFooter();
    };

    loadedCard.onRename = [this] (juce::String name)
    {
        // An empty name is ignored and the old title stays. Once the input is no longer pending, a
        // rename changes nothing here.
        if (isInputPending() && name.isNotEmpty())
            processor.pendingInput.input.title = name;
    };

    processor.pendingInput.onChanged = [this]
    {
        if (isInputPending())
            loadedCard.setInput (processor.pendingInput.input);
    };

    inputModeRow.onModeChanged = [this]
    {
        processor.options.inputMode = inputModeRow.selectedMode;

        // Entering capture mode brings back the reason of a failed session on the card; any other
        // mode cancels a capture still under way, whose card is no longer the chosen input.
        if (inputModeRow.selectedMode == qx::capture)
        {
            if (sessionState() == qx::TranscriptionSession::failed)
                captureCard.setStatusText (processor.session.statusText);
        }
        else
        {
            cancelCaptureIfActive();
        }

        updateInputArea();
        updateFooter();
        resized();
    };

    youtubeInput.onSubmit = [this] (const juce::String& videoId, const juce::String& link)
    {
        checkYoutubeLink (videoId, link);
    };

    footer.onCancelCapture = [this]
    {
        processor.capture.cancel();
        updateFooter();
    };

    footer.onStopCapture = [this]
    {
        processor.capture.requestStop();
        updateFooter();
    };

    footer.onCancelTranscription = [this] { cancelSession(); };
    footer.onTranscribe = [this] { startTranscription(); };

    footer.onNewTranscription = [this]
    {
        // Any state but idle is cancelled, so a finished or failed session is cleared as well as a
        // running one. The link field is reset in every case.
        if (sessionState() != qx::TranscriptionSession::idle)
            cancelSession();

        youtubeInput.reset();
    };

    footer.onContinue = [this]
    {
        // Continue and Back only flip this flag; the input itself is kept, so the user can go back
        // and forth without loading it again.
        showModeStep = true;
        updateInputArea();
        updateFooter();
    };

    footer.onBack = [this]
    {
        showModeStep = false;
        updateInputArea();
        updateFooter();
    };

    footer.onTryAgain = [this] { retryLastInput(); };
    footer.onDownload = [this]
    {
        // Options and title come from the session, not from processor.options, which the panel may
        // have changed since the job began. The button's bounds are relative to the footer, so
        // getLocalArea converts them to window coordinates for the menu.
        const auto& session = processor.session;
        openFormatMenu (session.conversionId, session.options.appName, session.title,
                        getLocalArea (&footer, footer.getDownloadButton().getBounds()));
    };
}

void QuorvexEditor::installResultCallbacks()
{
    transportBar.onPlayPause = [this] { togglePlayback(); };
    transportBar.onStop = [this] { processor.player.stop(); };
    processor.player.onChanged = [this] { showWhatPlays(); };

    processor.playback.onOutputUnavailable = [this]
    {
        showTransientStatus (text ("No audio output — check your audio settings"));
    };

    transportBar.onProgress = [this] (float fraction)
    {
        // Compared before the new value is stored. A repaint is asked for here only when the
        // roll's own timer is idle: a move from 0.25 to 0 then repaints once, and a repeated 0 not
        // at all.
        const auto changed = std::abs (pianoRoll.playheadFraction - fraction) > 1.0e-6f;
        pianoRoll.playheadFraction = fraction;
        pianoRoll.updatePlayheadTimer();

        if (changed && ! pianoRoll.isTimerRunning())
            pianoRoll.repaint();
    };

    variantToggle.onChange = [this] (bool quantized) { selectMidiVariant (quantized); };

    // The roll asks for the position whenever it needs it, instead of keeping a copy that could go
    // stale.
    pianoRoll.getPlaybackPosition = [this] { return playbackSeconds(); };
    pianoRoll.isPlaybackPlaying = [this] { return processor.playback.playing.load(); };
}

void QuorvexEditor::installGateCallbacks()
{
    const auto openDownload = [this]
    {
        // Banner and gate share this handler; until a version answer is cached, a click does
        // nothing.
        if (processor.cachedAppVersion.has_value())
            qx::openUpdateDownload (processor.cachedAppVersion->downloadUrl);
    };

    updateBanner.onDownload = openDownload;
    updateGate.onDownload = openDownload;

    updateBanner.onDismiss = [this]
    {
        // Kept in the processor, so the dismissal outlasts this window.
        processor.updateBannerDismissed = true;
        updateBanner.setVisible (false);
        resized();
    };

    onboarding.onGetStarted = [this]
    {
        // Saved on this button and not when the tour opens, so closing the window halfway through
        // does not count as having seen it.
        qx::saveOnboardingSeen();
        onboarding.setVisible (false);
    };

    termsGate.onOpenTerms = [] { qx::openTermsPage(); };
    // Only hides the gate: nothing is saved and no transcription starts.
    termsGate.onDisagree = [this] { termsGate.setVisible (false); };

    termsGate.onAgree = [this]
    {
        qx::saveTermsAccepted();
        // Set before startTranscription, so that the start finds the terms accepted; the saved
        // setting is read only when a window is built.
        termsAccepted = true;
        termsGate.setVisible (false);
        startTranscription();
    };
}

void QuorvexEditor::resyncWithProcessor()
{
    if (processor.pendingInput.hasInput)
    {
        loadedCard.setInput (processor.pendingInput.input);
        updateInputArea();
        updateFooter();

        // The overrun warning belongs to one take, so it returns only if that very take is still
        // the pending input.
        if (isPendingTake (processor.takeCapturedWithOverruns))
            holdOverrunWarningFor (processor.takeCapturedWithOverruns);
    }

    const auto state = sessionState();

    if (state == qx::TranscriptionSession::failed && inputMode() == qx::capture)
        captureCard.setStatusText (processor.session.statusText);

    // With no result the path names no existing file, and the existsAsFile test below skips the
    // block.
    const juce::File result (processor.session.getResultMidiPath());

    const auto pastJobHeld = processor.player.getHolding() == qx::ResultPlayer::Holding::pastJob;

    // A job that finished while no window was open shows again from its file, with no download;
    // a past job still in the player stays there.
    if (state == qx::TranscriptionSession::done && result.existsAsFile() && signedIn)
    {
        pianoRoll.loadMidiFile (result);
        pianoRoll.setVisible (true);
        transportBar.setVisible (true);

        // The roll shows the finished job either way, but loading it into the player would push
        // out the past job that may be playing.
        if (! pastJobHeld)
            loadIntoPlayer (result);

        transportBar.setInfo (instrumentLabelFor (processor.options.appName), (int) pianoRoll.getNotes().size());
        updateResultTitle();
    }

    // What the history left playing shows where it was started, so that it can be stopped.
    if (pastJobHeld && signedIn)
        openMyTranscriptions();

    // Last, once the player and the history overlay have their final contents, so the play state
    // shown matches them.
    showWhatPlays();
}

//==============================================================================
juce::String QuorvexEditor::titleForFile (const juce::File& file)
{
    // Only the last extension goes: "take.v2.wav" gives "take.v2".
    return file.getFileNameWithoutExtension();
}

juce::File QuorvexEditor::defaultSaveFolder()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);

    if (desktop.isDirectory())
        return desktop;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
