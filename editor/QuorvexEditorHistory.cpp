#include "editor/QuorvexEditor.h"

#include "core/Log.h"
#include "core/QuorvexProcessor.h"
#include "editor/history/HistoryMidiFetch.h"

// The history overlay's side of the window: the list, a past job's MIDI file, and the player it
// borrows from the current result.

void QuorvexEditor::installHistoryCallbacks()
{
    accountMenu.onMyTranscriptions = [this] { openMyTranscriptions(); };

    historyOverlay.onClose = [this]
    {
        ++historyListGeneration;
        historyOverlay.setVisible (false);
        stopHistoryPlayback();
        historyOverlay.hideNowPlaying();
        resized();
    };

    historyOverlay.onDownload = [this] (const qx::ConversionHistoryItem& item)
    {
        qx::logLine ("history: format menu (conv " + qx::sanitiseForLog (item.id) + ")");
        // No anchor: the menu opens centred over the overlay.
        openFormatMenu (item.id, item.appName, item.title, {});
    };

    historyOverlay.onDragOut = [this] (const qx::ConversionHistoryItem& item, std::function<void (juce::File)> ready)
    {
        qx::logLine ("history: drag-out (conv " + qx::sanitiseForLog (item.id) + ")");
        fetchHistoryMidi (item, std::move (ready));
    };

    historyOverlay.onPlay = [this] (const qx::ConversionHistoryItem& item) { toggleHistoryPlayback (item); };

    historyOverlay.getNowPlayingId = [this]
    {
        const auto& player = processor.player;
        return player.isPlaying() ? player.getPastJob().id : juce::String();
    };

    historyOverlay.getPlayerState = [this]
    {
        const auto& playback = processor.playback;
        const auto rate = playback.sampleRate.load();
        MyTranscriptionsOverlay::PlayerState state;
        state.positionSeconds = rate > 0.0 ? (double) playback.positionSamples.load() / rate : 0.0;
        state.lengthSeconds = playback.getDurationSeconds();
        state.playing = playback.playing.load();
        return state;
    };

    historyOverlay.onTogglePlay = [this]
    {
        auto& player = processor.player;

        // The engine's own play: it checks the SoundFont and the song, and opens its own output
        // device in the plug-in build.
        if (player.isPlaying())
            player.pause();
        else
            player.play();
    };

    historyOverlay.onNudge = [this] (double seconds)
    {
        auto& playback = processor.playback;
        const auto rate = playback.sampleRate.load();

        if (rate > 0.0)
            playback.seek ((double) playback.positionSamples.load() / rate + seconds);
    };

    historyOverlay.onSeek = [this] (double fraction)
    {
        auto& playback = processor.playback;

        if (playback.sampleRate.load() > 0.0)
            playback.seek (fraction * playback.getDurationSeconds());
    };

    historyOverlay.onClosePlayer = [this]
    {
        stopHistoryPlayback();
        historyOverlay.hideNowPlaying();
    };

    historyOverlay.onRetry = [this] { openMyTranscriptions(); };
}

void QuorvexEditor::openMyTranscriptions()
{
    askForEmailIfUnknown();
    historyOverlay.setLoading();
    historyOverlay.setVisible (true);
    historyOverlay.toFront (true);
    layers.restack();
    accountMenu.setVisible (false);
    resized();

    const auto generation = ++historyListGeneration;
    const auto ticket = processor.requestWaits.begin (this, [this, generation]
    {
        if (historyListGeneration == generation)
            historyOverlay.setError ("Couldn't load your transcriptions.");
    });

    processor.api.fetchUserConversions ([editor = juce::Component::SafePointer<QuorvexEditor> (this), epoch = authEpoch, generation, ticket] (qx::ApiClient::UserConversionsResult result)
                                        {
                                            auto* e = editor.getComponent();

                                            // An answer for an account that has since signed out, or for a
                                            // list asked for before the one on screen, is not this one's.
                                            if (e == nullptr || ! e->processor.requestWaits.end (ticket) || e->authEpoch != epoch)
                                                return;

                                            if (result.status == 401)
                                            {
                                                e->forceSignOut();
                                                return;
                                            }

                                            if (e->historyListGeneration != generation)
                                                return;

                                            if (result.ok)
                                            {
                                                e->accountMenu.setTranscriptionCount ((int) result.items.size());
                                                e->historyOverlay.setItems (std::move (result.items));
                                                return;
                                            }

                                            e->historyOverlay.setError ("Couldn't load your transcriptions.");
                                        });
}

void QuorvexEditor::fetchHistoryMidi (const qx::ConversionHistoryItem& item, std::function<void (juce::File)> onReady,
                                      std::function<bool()> stillWanted)
{
    // A cancelled preparation ends as one that brought no file: the row stops saying "Preparing…".
    const auto ticket = processor.requestWaits.begin (this, [onReady]
    {
        if (onReady != nullptr)
            onReady ({});
    });

    const auto generation = historyListGeneration;

    qx::fetchHistoryMidi (processor.api, item, [editor = juce::Component::SafePointer<QuorvexEditor> (this), id = item.id, onReady, stillWanted, ticket, generation] (qx::HistoryMidiFetchResult result)
                          {
                              auto* e = editor.getComponent();

                              if (e == nullptr || ! e->processor.requestWaits.end (ticket))
                                  return;

                              switch (result.outcome)
                              {
                                  case qx::HistoryMidiFetchResult::ready:
                                      if (onReady != nullptr)
                                          onReady (result.file);
                                      break;
                                  case qx::HistoryMidiFetchResult::sessionExpired:
                                      e->forceSignOut();
                                      break;
                                  case qx::HistoryMidiFetchResult::failed:
                                      // A failure for a list no longer on screen, or for a press that
                                      // another one replaced, must not replace what is shown now.
                                      if (e->historyListGeneration == generation && e->historyOverlay.isVisible()
                                          && (stillWanted == nullptr || stillWanted()))
                                          e->historyOverlay.showRowFailure (id, text ("Couldn’t prepare the MIDI."));
                                      break;
                              }
                          });
}

void QuorvexEditor::toggleHistoryPlayback (const qx::ConversionHistoryItem& item)
{
    auto& player = processor.player;

    if (player.getPastJob().id == item.id && player.isPlaying())
    {
        qx::logLine ("history: pause (conv " + qx::sanitiseForLog (item.id) + ")");
        player.pause();
        return;
    }

    qx::logLine ("history: play (conv " + qx::sanitiseForLog (item.id) + ")");

    // Only the latest press may start playing, and none once the overlay or the player closed
    // or the user signed out: a late file must not replace the current result.
    const auto request = ++historyPlayRequest;

    const juce::Component::SafePointer<QuorvexEditor> self (this);
    const auto stillWanted = [self, request] { return self != nullptr && request == self->historyPlayRequest; };

    fetchHistoryMidi (item, [self, item, stillWanted] (juce::File file)
                      {
                          auto* e = self.getComponent();

                          if (e == nullptr || ! stillWanted() || ! e->historyOverlay.isVisible() || ! file.existsAsFile())
                              return;

                          // A file the engine cannot read leaves what played before under its own name.
                          if (! e->processor.player.loadPastJob (file, item))
                          {
                              e->historyOverlay.showRowFailure (item.id, text ("Couldn’t prepare the MIDI."));
                              return;
                          }

                          e->processor.player.play();
                      },
                      stillWanted);
}

void QuorvexEditor::stopHistoryPlayback()
{
    // Whatever the history has still on its way is not to play any more.
    ++historyPlayRequest;

    if (processor.player.getHolding() != qx::ResultPlayer::Holding::pastJob)
        return;

    processor.player.stop();

    if (const auto file = currentResultMidiFile(); file != juce::File() && file.existsAsFile())
        loadIntoPlayer (file);
    else
        processor.player.clear();
}

void QuorvexEditor::showWhatPlays()
{
    const auto& player = processor.player;

    // The bar names what the engine holds: a past job, or nothing once the result came back.
    if (player.getHolding() == qx::ResultPlayer::Holding::pastJob)
        historyOverlay.setNowPlaying (player.getPastJob());
    else
        historyOverlay.hideNowPlaying();

    // A result the engine refused has nothing to play: its controls say so by fading.
    const auto playable = player.getHolding() != qx::ResultPlayer::Holding::refused;
    transportBar.setEnabled (playable);
    transportBar.setAlpha (playable ? 1.0f : 0.45f);
}
