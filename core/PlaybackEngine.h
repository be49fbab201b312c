#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include "core/PreviewLimiter.h"
#include "core/soundfont/SoundFontSynth.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace qx
{

/** The SoundFont to play with: the first "GeneralUser-GS.sf2" found beside the running module
    (the program or the plug-in library) or in a "resources" folder of the working directory or
    one of its first five parents; otherwise a path that does not exist. */
juce::String findSoundFontFile();

/** The same search from a given module file and working directory. */
juce::String findSoundFontFile (const juce::File& moduleFile, const juce::File& workingDirectory);

//==============================================================================
/** Plays a MIDI file through the General MIDI SoundFont synthesiser. In the standalone program
    the processor's audio callback calls process, which adds the preview to the host's output; in
    the plug-in the engine renders through an output device of its own, so the host's audio is
    never touched. Songs are handed to the audio thread lock-free. */
class PlaybackEngine : public juce::Thread,
                       public juce::AudioIODeviceCallback
{
public:
    struct Event
    {
        double timeSeconds = 0.0;
        juce::uint8 status = 0; // 0x80 note off, 0x90 note on, 0xC0 program change
        juce::uint8 data1 = 0;
        juce::uint8 data2 = 0;
        juce::uint8 channel = 0;
    };

    /** One loaded song; never changed once handed to the audio thread. */
    struct EventList
    {
        std::vector<Event> events;
        double durationSeconds = 0.0;
        int program = 0;
        bool drums = false;
        bool multiChannel = false;
        int id = 0;
    };

    enum class ChannelMode
    {
        drumKit,
        fileChannels,
        singleProgram
    };

    static constexpr int voicePoolSize = 64;
    /** The preview's level: FluidSynth's default loudness on a dense band piece (our voices
        follow velocity linearly and attenuate less, so at unity they play some 18 dB hotter). */
    static constexpr float outputGain = 0.1f;
    static constexpr int ownDeviceCloseDelayMs = 150;
    static constexpr double songTailSeconds = 2.0;

    PlaybackEngine();
    ~PlaybackEngine() override;

    //==============================================================================
    // Message thread.

    /** Loads a song; true when it is (already) loaded. A program below 0 plays the file's own
        channels and programs; drums plays every note on the drum kit. */
    bool loadMidi (const juce::File& file, int program, bool drums);

    void play();
    void pause();
    void stop();
    void seek (double seconds);

    void prepare (double newSampleRate, int newBlockSize);

    /** Starts the loader thread; only the first call per engine has an effect. */
    void startSoundFontLoad (const juce::String& path);

    /** Starts the loader thread once a song is loaded (at once when one already is), so an
        engine that nobody plays holds no SoundFont. */
    void startSoundFontLoadWhenNeeded (const juce::String& path);

    void setUseOwnOutputDevice (bool shouldUse);
    void openOwnOutputDevice();
    void closeOwnOutputDevice();

    /** The current song's duration in seconds, 0 without a song. */
    double getDurationSeconds() const;

    /** The current song, or nothing; valid until the next loadMidi. */
    const EventList* getCurrentSong() const { return currentEventList.load(); }

    bool isOwnOutputOpen() const { return ownOutputOpen; }
    int getBlockSize() const { return blockSize; }

    //==============================================================================
    // Audio thread.

    /** Adds the preview to channels 0 and 1 of the buffer. */
    void process (juce::AudioBuffer<float>& buffer);

    /** The synthesiser once loaded; the audio thread alone plays it. */
    SoundFontSynth* getSynth() const { return synth.load (std::memory_order_acquire); }

    static ChannelMode channelModeOf (const EventList& list);

    /** The order of simultaneous events: note-offs, then program changes, then note-ons. */
    static bool eventBefore (const Event& a, const Event& b);

    //==============================================================================
    void run() override;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override {}

    //==============================================================================
    std::function<void()> onOutputUnavailable;

private:
    juce::String lastLoadKey;
    int nextListId = 1;

    // Written once by the loader thread, before soundFontLoaded; read by the audio thread.
    std::atomic<SoundFontSynth*> synth { nullptr };

public:
    std::atomic<bool> soundFontLoaded { false };

private:
    std::atomic<EventList*> currentEventList { nullptr };
    std::atomic<EventList*> inUseByAudio { nullptr };

public:
    std::atomic<bool> playing { false };

private:
    std::atomic<bool> playWhenLoaded { false };
    std::atomic<bool> resetRequested { false };
    std::atomic<bool> releaseRequested { false };
    std::atomic<juce::int64> pendingSeek { -1 };

public:
    /** The playback position in samples, for the playhead. */
    std::atomic<juce::int64> positionSamples { 0 };
    std::atomic<double> sampleRate { 0.0 };

private:
    int blockSize = 0;
    std::vector<float> renderBuffer;
    PreviewLimiter limiter;
    juce::String soundFontPath;
    juce::String deferredSoundFontPath;
    bool loaderStarted = false;
    int appliedListId = 0;
    size_t nextEvent = 0;
    double synthRate = 0.0;
    // The audio thread's own position; positionSamples is its published copy.
    juce::int64 renderPosition = 0;

public:
    bool useOwnOutputDevice = false;

private:
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    bool ownOutputOpen = false;

    // Set by the audio thread when a song ends by itself; the message thread then closes the
    // own device as after a stop.
    std::atomic<bool> songEnded { false };

    struct SongEndWatch : juce::Timer
    {
        explicit SongEndWatch (PlaybackEngine& e) : engine (e) {}
        void timerCallback() override;
        PlaybackEngine& engine;
    };

    SongEndWatch songEndWatch { *this };

    void applyChannelMode (SoundFontSynth& s, const EventList& list);
    void dispatch (SoundFontSynth& s, const EventList& list, const Event& event);
    void releaseAllVoices (SoundFontSynth& s);
    juce::int64 sampleTimeOf (const Event& event, double rate) const;
    void scheduleOwnDeviceClose();
    void logLoadFailure();
    void sizeRenderBuffer (double rate, int frames);

    JUCE_DECLARE_WEAK_REFERENCEABLE (PlaybackEngine)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaybackEngine)
};

} // namespace qx
