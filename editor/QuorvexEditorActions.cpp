/*
 * Carries out the editor's actions: an input becomes pending, is handed to the session as a job,
 * and its MIDI result ends up in the piano roll, the player and the transport bar. The pending
 * input, the session and the player live on the processor, so these methods change that state
 * first and then refresh the cards from it. Server answers arrive later through callbacks that
 * hold a weak reference and a wait ticket, and they do nothing once the editor is gone or the wait
 * is over. The status line is shared between short texts that expire and one held warning that
 * returns after them.
 */
#include "editor/QuorvexEditor.h"

#include "core/QuorvexProcessor.h"
#include "ui/VersionComparison.h"
#include "ui/seams/UiClock.h"

#include <algorithm>

using State = qx::TranscriptionSession::State;

namespace
{
// Also serves as a marker: the link check compares the card's message with this text before
// clearing it, so the message has to be set from this same constant.
const auto checkingVideoText = QuorvexEditor::text ("Checking the video…");
const auto videoUnavailableText = QuorvexEditor::text ("We couldn’t fetch this video — it may be private, restricted, or unavailable.");

// The order matters: juce::File expects an absolute path, so empty and relative strings are turned
// away before a File is built from them.
bool namesExistingFile (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}
} // namespace

//==============================================================================
void QuorvexEditor::loadInput (const juce::File& file, const juce::String& title, qx::PendingInput::Source source)
{
    // Comes before the busy check, so a running capture is cancelled even when the new input is
    // then refused.
    cancelCaptureIfActive();

    // A job owns its input until it ends; the drop zone refuses files earlier.
    if (isBusyState (sessionState()))
        return;

    // A finished or failed session is cancelled first, so the new input does not sit beside the
    // old result.
    if (sessionState() == State::done || sessionState() == State::failed)
        cancelSession();

    // A new input starts at the instrument step, even when it replaces one that had moved on.
    showModeStep = false;
    // Set before the card and the layout are refreshed, because the card is filled from the
    // processor's copy and not from the arguments.
    processor.pendingInput.set (file, title, source);
    loadedCard.setInput (processor.pendingInput.input);
    updateInputArea();
    updateFooter();
}

void QuorvexEditor::startTranscription()
{
    if (! isInputPending())
        return;

    // The input stays pending while the gate is shown, so nothing has to be loaded again; this
    // call ends here without starting a job.
    if (! termsAccepted)
    {
        termsGate.show();
        return;
    }

    // Input and options are local copies: setting the input mode below changes this job's options
    // and not the panel's.
    const auto input = processor.pendingInput.input;
    auto options = configPanel.getOptions();

    if (input.source == qx::PendingInput::youtube)
    {
        options.inputMode = qx::youtube;
        processor.session.startFromYouTube (input.youtubeUrl, input.title, options, input.durationSeconds);
    }
    else
    {
        processor.session.start (input.file, input.title, options);
    }
}

void QuorvexEditor::retryLastInput()
{
    // A failed download is resumed inside the session, which still has its link. Any other retry
    // goes back to a pending input, and the user starts it again.
    if (sessionState() == State::failed && processor.session.downloadFailed)
    {
        processor.session.retryDownload();
        return;
    }

    // Copied before cancelSession, so the audio can be offered again whatever the cancel does to
    // the session's own fields.
    const auto audio = processor.session.audioFile;
    const auto title = processor.session.title;

    if (sessionState() != State::idle)
        cancelSession();

    // With the audio gone from disk no new input is set, and the refreshes below just show the
    // state after the cancel.
    if (audio.existsAsFile())
    {
        processor.pendingInput.set (audio, title.isNotEmpty() ? title : titleForFile (audio), qx::PendingInput::dropped);
        loadedCard.setInput (processor.pendingInput.input);
    }

    updateInputArea();
    updateResultCards();
    updateFooter();
    resized();
}

//==============================================================================
void QuorvexEditor::handleSignedIn()
{
    // Raised before the new lookup, which captures it: with the epoch going from 3 to 4, an answer
    // still carrying 3 is dropped and cannot name the wrong account.
    ++authEpoch;
    cancelAllRequests();
    processor.player.clear();
    processor.accountEmail.clear();
    // Has to follow cancelAllRequests, so that the new lookup is not among the requests being
    // cancelled.
    refreshAccountEmail();
    showSignedInUi();
}

void QuorvexEditor::askForEmailIfUnknown()
{
    // A lookup that failed (the service away at start) leaves the account unnamed until asked again.
    if (signedIn && processor.accountEmail.isEmpty())
        refreshAccountEmail();
}

void QuorvexEditor::refreshAccountEmail()
{
    const auto epoch = authEpoch;
    const auto ticket = processor.requestWaits.begin (this, {});
    juce::WeakReference<QuorvexEditor> weak (this);

    processor.api.fetchAccountEmail ([weak, epoch, ticket] (juce::String email)
                                     {
                                         auto* editor = weak.get();

                                         // The null check must come first, and the ticket is ended
                                         // before the email is looked at, so an empty answer
                                         // closes its wait too. An empty email leaves the account
                                         // unnamed, which askForEmailIfUnknown can pick up later.
                                         if (editor == nullptr || ! editor->processor.requestWaits.end (ticket) || email.isEmpty()
                                             || editor->authEpoch != epoch || ! editor->processor.auth.isSignedIn)
                                             return;

                                         editor->processor.accountEmail = email;
                                         editor->updateAccountUi();
                                     });
}

void QuorvexEditor::updateAccountUi()
{
    const auto& email = processor.accountEmail;
    avatarButton.setButtonText (AccountAvatarButton::initialOf (email));
    avatarButton.repaint();
    accountMenu.setEmail (email);
}

//==============================================================================
void QuorvexEditor::checkYoutubeLink (const juce::String& videoId, const juce::String& link)
{
    youtubeInput.setBusy (true);
    youtubeInput.setMessage (checkingVideoText, false);

    // Runs if the wait ends without an answer: the card becomes usable again, and only the
    // checking text is removed, so another message on the card survives.
    const auto ticket = processor.requestWaits.begin (this, [this]
    {
        youtubeInput.setBusy (false);

        if (youtubeInput.getMessage() == checkingVideoText)
            youtubeInput.setMessage ({}, false);
    });

    juce::WeakReference<QuorvexEditor> weak (this);

    processor.api.fetchYoutubeInfo (videoId, [weak, link, ticket] (qx::YoutubeInfoResult result)
                                    {
                                        auto* editor = weak.get();

                                        if (editor == nullptr || ! editor->processor.requestWaits.end (ticket))
                                            return;

                                        auto& card = editor->youtubeInput;
                                        // Released ahead of all the outcomes below, so no early
                                        // return can leave the card busy.
                                        card.setBusy (false);

                                        // The user moved on meanwhile (another tab, a file dropped): the
                                        // answer is no longer about the input.
                                        if (! editor->isLinkCardTheInput())
                                        {
                                            if (card.getMessage() == checkingVideoText)
                                                card.setMessage ({}, false);
                                            return;
                                        }

                                        if (result.sessionExpired)
                                        {
                                            card.setMessage ("Please sign in first.", true);
                                            return;
                                        }

                                        if (result.ok && result.found)
                                        {
                                            auto& p = editor->processor;
                                            const auto title = result.title.isNotEmpty() ? result.title : juce::String ("YouTube video");
                                            p.options.inputMode = qx::youtube;
                                            editor->showModeStep = false;
                                            p.pendingInput.setYoutube (link, title, (double) result.duration);
                                            editor->loadedCard.setInput (p.pendingInput.input);
                                            card.setMessage ({}, false);
                                            editor->updateInputArea();
                                            editor->updateFooter();
                                            editor->resized();
                                            return;
                                        }

                                        card.setMessage (result.error.isNotEmpty() ? result.error : videoUnavailableText, true);
                                    });
}

bool QuorvexEditor::isLinkCardTheInput() const
{
    // The card keeps its link, disabled, while the check runs: it is the input while it shows.
    return screenPlan().youtubeInput;
}

//==============================================================================
void QuorvexEditor::selectMidiVariant (bool quantized)
{
    // Sets the variant together with the toggle. It must run before reloadResultMidi, which picks
    // its file by midiVariant.
    const auto showVariant = [this] (bool q)
    {
        midiVariant = q ? 1 : 0;

        if (variantToggle.quantized != q)
        {
            variantToggle.quantized = q;
            variantToggle.repaint();
        }
    };

    // Returns early when nothing changes, so the spinner timer is not restarted by a repeated
    // call.
    const auto setBusy = [this] (bool busy)
    {
        if (variantToggle.busy == busy)
            return;

        variantToggle.busy = busy;

        if (busy)
            variantToggle.startTimer (MidiVariantToggleComponent::spinnerIntervalMs);
        else
            variantToggle.stopTimer();

        variantToggle.repaint();
    };

    if (! quantized)
    {
        showVariant (false);
        reloadResultMidi();
        return;
    }

    // A quantized file already on disk is shown at once, with no request and no spinner. A cached
    // path whose file has been deleted leads to a new fetch.
    if (namesExistingFile (processor.session.getCachedQuantizedMidiPath()))
    {
        showVariant (true);
        reloadResultMidi();
        return;
    }

    setBusy (true);
    const auto ticket = processor.requestWaits.begin (this, [setBusy] { setBusy (false); });
    juce::WeakReference<QuorvexEditor> weak (this);

    processor.session.fetchQuantizedMidi ([weak, showVariant, setBusy, ticket] (bool ok, juce::File)
                                          {
                                              auto* editor = weak.get();

                                              if (editor == nullptr || ! editor->processor.requestWaits.end (ticket))
                                                  return;

                                              // setBusy and showVariant hold a plain pointer to
                                              // the editor, so they may only be called after the
                                              // weak reference has been checked.
                                              setBusy (false);
                                              showVariant (ok);

                                              if (ok)
                                                  editor->reloadResultMidi();
                                              else
                                                  editor->showTransientStatus (text ("Quantized MIDI not available — showing raw"));
                                          });
}

// Gives the quantized file when it is chosen and exists, else the raw result of a finished
// session, else an empty File. The raw path is not checked on disk here, so callers do that
// themselves.
juce::File QuorvexEditor::currentResultMidiFile() const
{
    const auto cached = processor.session.getCachedQuantizedMidiPath();

    if (midiVariant == 1 && namesExistingFile (cached))
        return juce::File (cached);

    if (sessionState() == State::done && juce::File::isAbsolutePath (processor.session.getResultMidiPath()))
        return juce::File (processor.session.getResultMidiPath());

    return {};
}

// Turns the engine's sample position into seconds: 96000 samples at 48000 Hz give 2.0. A rate of
// zero gives 0.0 instead of a division by zero.
double QuorvexEditor::playbackSeconds() const
{
    const auto rate = processor.playback.sampleRate.load();
    return rate > 0.0 ? (double) processor.playback.positionSamples.load() / rate : 0.0;
}

void QuorvexEditor::reloadResultMidi()
{
    const auto file = currentResultMidiFile();

    if (sessionState() != State::done || ! file.existsAsFile())
        return;

    // Position and play state are read before the load, so switching variants at 12.5 s can carry
    // on from 12.5 s whatever the load does to the engine.
    const auto position = playbackSeconds();
    const auto wasPlaying = processor.playback.playing.load();

    // The roll is loaded ahead of the player, because loadIntoPlayer takes the note count for the
    // transport bar from it.
    pianoRoll.loadMidiFile (file);

    // A quantized file the engine refuses is not shown as playing: the raw one comes back.
    if (! loadIntoPlayer (file) && midiVariant == 1)
    {
        // Setting the variant to 0 first is what ends the recursion: the second pass picks the raw
        // file and cannot enter this branch again.
        midiVariant = 0;
        showTransientStatus (text ("Quantized MIDI not available — showing raw"));
        reloadResultMidi();
        return;
    }

    if (position > 0.0)
        processor.playback.seek (position);

    if (wasPlaying)
        processor.player.play();

    const auto quantized = midiVariant == 1;
    if (variantToggle.quantized != quantized)
    {
        variantToggle.quantized = quantized;
        variantToggle.repaint();
    }

    updateResultCards();
}

// Returns false when the engine refuses the file; the transport bar is updated either way. The
// piano roll must already hold this result, since its notes are counted here.
bool QuorvexEditor::loadIntoPlayer (const juce::File& file)
{
    const auto& app = processor.options.appName;
    const auto loaded = processor.player.loadResult (file, app, midiVariant == 1);
    transportBar.setInfo (instrumentLabelFor (app), (int) pianoRoll.getNotes().size());
    return loaded;
}

void QuorvexEditor::togglePlayback()
{
    auto& player = processor.player;

    // Pausing is tried first, so it works whatever the output state. A player with nothing to play
    // is ignored silently; a missing output is reported, because the user can act on it.
    if (player.isPlaying())
        player.pause();
    else if (! player.canPlay())
        return;
    else if (processor.playback.useOwnOutputDevice || processor.sampleRate > 0.0)
        player.play();
    else
        showTransientStatus (text ("No audio output — check your audio settings"));
}

//==============================================================================
void QuorvexEditor::handleCaptureFinished (const juce::File& file, double, bool hadOverruns)
{
    const auto title = text ("Track capture — ") + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H.%M");
    loadInput (file, title, qx::PendingInput::capture);

    // The capture card is gone once the take is loaded: the warning goes where the take is
    // decided on, and stays until the take is transcribed, removed or replaced.
    if (hadOverruns && isPendingTake (file))
        holdOverrunWarningFor (file);
}

juce::String QuorvexEditor::captureOverrunWarning()
{
    return text ("Capture may have glitches — the system was overloaded");
}

void QuorvexEditor::handleVersionCheckResult()
{
    // Without a good answer the gate and the banner stay as they are, so a failed check does not
    // lock anyone out.
    if (! processor.cachedAppVersion.has_value() || ! processor.cachedAppVersion->ok)
        return;

    const auto& answer = *processor.cachedAppVersion;
    const auto belowMinimum = qx::compareVersions (runningVersion, answer.minSupported) < 0;

    // The children are switched only when the gate changes state. Running 1.2.0 against a minimum
    // of 1.3.0 compares below zero and disables everything but the gate.
    if (updateGate.isVisible() != belowMinimum)
    {
        updateGate.setVisible (belowMinimum);

        for (auto* child : getChildren())
            if (child != &updateGate)
                child->setEnabled (! belowMinimum);

        // The loop gives each child the same state, so the panel's own rules are applied again
        // afterwards.
        updatePanelEnablement();
    }

    if (belowMinimum)
    {
        updateGate.toFront (true);
        layers.restack();
    }
    else if (qx::compareVersions (runningVersion, answer.latest) < 0 && ! processor.updateBannerDismissed)
    {
        updateBanner.setVisible (true);
    }

    resized();
}

void QuorvexEditor::showTransientStatus (const juce::String& text)
{
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setVisible (true);

    // Every text schedules its own hide and none is cancelled.
    statusHideTimesMs.push_back (qx::uiNowMs() + 4000.0);

    if (! statusTimer.isTimerRunning())
        statusTimer.startTimer (100);
}

void QuorvexEditor::expireStatusTexts()
{
    // Read once, so the count and the removal agree on what is due. With hide times 5000 and 6500
    // at 5050, one is due, one stays and the timer keeps running.
    const auto now = qx::uiNowMs();
    const auto due = std::count_if (statusHideTimesMs.begin(), statusHideTimesMs.end(), [now] (double t) { return t <= now; });
    statusHideTimesMs.erase (std::remove_if (statusHideTimesMs.begin(), statusHideTimesMs.end(), [now] (double t) { return t <= now; }),
                             statusHideTimesMs.end());

    if (due > 0)
    {
        // A held warning takes the label back when a short text ends; without one the label is
        // hidden.
        if (heldStatus.isNotEmpty())
            statusLabel.setText (heldStatus, juce::dontSendNotification);
        else
            statusLabel.setVisible (false);
    }

    if (statusHideTimesMs.empty())
        statusTimer.stopTimer();
}

bool QuorvexEditor::isPendingTake (const juce::File& take) const
{
    // The empty File stands for no take, and without the first test it would match a pending input
    // that has no file.
    return take != juce::File() && isInputPending() && processor.pendingInput.input.file == take;
}

void QuorvexEditor::holdOverrunWarningFor (const juce::File& take)
{
    // No hide time is added here, so the warning does not expire by itself;
    // releaseHeldStatusUnlessTakePending ends it.
    processor.takeCapturedWithOverruns = take;
    heldStatus = captureOverrunWarning();
    statusLabel.setText (heldStatus, juce::dontSendNotification);
    statusLabel.setVisible (true);
}

void QuorvexEditor::releaseHeldStatusUnlessTakePending()
{
    if (heldStatus.isEmpty() || isPendingTake (processor.takeCapturedWithOverruns))
        return;

    // A short-lived text shown over the warning keeps its own time.
    if (statusLabel.getText() == heldStatus)
        statusLabel.setVisible (false);

    // Cleared after the comparison above, which needs the text. From here on an expiring status
    // hides the label instead of bringing the warning back.
    heldStatus.clear();
    processor.takeCapturedWithOverruns = juce::File();
}
