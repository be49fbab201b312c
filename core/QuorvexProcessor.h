#pragma once

#include <functional>

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/CaptureEngine.h"
#include "core/ConversionOptions.h"
#include "service/ApiClient.h"
#include "service/AuthManager.h"
#include "service/TranscriptionSession.h"
#include "core/PendingInputStore.h"
#include "core/PlaybackEngine.h"
#include "core/RequestWaits.h"
#include "core/ResultPlayer.h"

/** The audio processor that the VST3 and standalone wrappers create, one per plug-in instance.
    It publishes the plug-in's identity and buses, keeps the user's options in the host's project
    and owns every long-lived object; the editor is a view that borrows them. */
class QuorvexProcessor : public juce::AudioProcessor
{
public:
    QuorvexProcessor();
    ~QuorvexProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Fixes the playback route for the wrapper (the plug-in previews through an output device
        of its own) and writes the start-up line of the log once per processor; called by
        prepareToPlay and createEditor, whichever comes first. */
    void configureForWrapper();

    /** Asks the service for the current app version unless an answer is pending or known. A
        check cut off by a cancel of every request is asked again. */
    void startVersionCheck();
    bool isVersionCheckInFlight() const { return requestWaits.isWaiting (versionCheck); }

    /** Cancels every request of the client and ends every wait for an answer, the window's and
        the version check's: a cancelled request never answers. */
    void cancelAllRequests();

    /** Set before start-up by code that only the standalone program links (its wrapper's window
        lies outside this library); called on the message thread each time the standalone
        wrapper opens the editor. */
    static inline std::function<void()> onStandaloneEditorCreated;

    //==============================================================================
    // Public to the editor, which reads and writes them directly.
    std::optional<qx::AppVersionResult> cachedAppVersion;
    std::function<void()> onAppVersionResult;
    bool updateBannerDismissed = false;
    qx::ConversionOptions options;
    double sampleRate = 0.0;
    int blockSize = 0;
    bool startupLogged = false;
    qx::ApiClient api;
    qx::RequestWaits requestWaits;
    juce::String appId { "com.orvanel.quorvex" };
    qx::AuthManager auth;
    qx::TranscriptionSession session;
    qx::CaptureEngine capture;
    qx::PlaybackEngine playback;
    qx::ResultPlayer player { playback };
    qx::PendingInputStore pendingInput;
    // The pending take whose capture fell behind: every window says so until the take is acted on.
    juce::File takeCapturedWithOverruns;
    juce::String accountEmail;

private:
    void selectRememberedInstrument();
    qx::RequestWaits::Ticket versionCheck = 0;
    bool hostIsPlaying();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvexProcessor)
};
