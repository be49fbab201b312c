/*
 * Turns a MIDI file into a time-sorted list of note and program events and mixes its sound, made
 * by a SoundFont synthesiser, into the buffer that process is given. The message thread builds
 * songs and leaves transport requests in atomics; the audio thread picks them up at the start of
 * process and, once the synthesiser is published, is the one that plays it. A loader thread builds
 * that synthesiser, and until then process adds no sound. A replaced song is freed after the audio
 * thread has let go of it. With an output device of its own, play opens it and a delayed call
 * closes it again.
 */
#include "core/PlaybackEngine.h"

#include "core/Log.h"
#include "core/soundfont/SoundFontFileStream.h"
#include "core/soundfont/SoundFontUnits.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

namespace qx
{

namespace
{
const char* const soundFontFileName = "GeneralUser-GS.sf2";
// Channels count from 0 here, so 9 is MIDI channel 10, the General MIDI percussion channel.
constexpr int drumChannel = 9;
constexpr int channelCount = 16;

/** JUCE's tempo-map conversion gives infinite or NaN times for some time divisions (an SMPTE
    division with no ticks per frame): such a file cannot be played. */
bool isPlayableTime (double seconds)
{
    // NaN would also break the strict ordering that the sort in loadMidi needs: it differs from
    // every number and yet is not less than any.
    return std::isfinite (seconds) && seconds >= 0.0;
}

/** A sample count, saturated below 2^63: a hostile file's times can lie beyond any count. */
juce::int64 toSampleCount (double samples)
{
    // The gap up to 2^63 (about 9.223e18) leaves room for process to add a chunk length to a
    // saturated position without overflow.
    constexpr double largest = 9.2e18;

    // The negated comparison sends NaN to 0 along with zero and negative values.
    if (! (samples > 0.0))
        return 0;

    return samples < largest ? (juce::int64) samples : (juce::int64) largest;
}

/** The loader's view of the file: reads stop as soon as the engine is being destroyed, so a
    large SoundFont never holds up its destructor. */
struct InterruptibleStream
{
    SoundFontStream& inner;
    juce::Thread& thread;
    SoundFontStream outer;

    InterruptibleStream (SoundFontStream& in, juce::Thread& t) : inner (in), thread (t)
    {
        // The callbacks find their object through this address, so the struct must stay where it
        // was constructed: a copy would still call back into the original.
        outer.user = this;
        outer.read = [] (void* user, void* destination, unsigned int byteCount)
        {
            auto& self = *static_cast<InterruptibleStream*> (user);
            // Once exit is requested, a read delivers 0 bytes and a skip returns false, both
            // without touching the inner stream.
            return self.thread.threadShouldExit() ? 0 : self.inner.read (self.inner.user, destination, byteCount);
        };
        outer.skip = [] (void* user, unsigned int byteCount)
        {
            auto& self = *static_cast<InterruptibleStream*> (user);
            return ! self.thread.threadShouldExit() && self.inner.skip (self.inner.user, byteCount);
        };
    }
};

// Ranks events that share a time. Ending notes first lets a note repeated at the same instant
// start afresh, where the reverse order would release the new note at once; a program change must
// come before the notes meant to sound with it.
int rankOf (juce::uint8 status)
{
    switch (status)
    {
        case 0x80: return 0;
        case 0xC0: return 1;
        default: return 2;
    }
}

void setBankZeroPreset (SoundFontSynth& s, int channel, int program)
{
    if (auto* ch = s.channel (channel))
    {
        ch->bank = 0;
        // A negative index means bank 0 has no such program; the channel then keeps the preset it
        // had.
        const auto index = s.findPreset (0, program);

        if (index >= 0)
            ch->presetIndex = (juce::uint16) index;
    }
}
} // namespace

//==============================================================================
juce::String findSoundFontFile (const juce::File& moduleFile, const juce::File& workingDirectory)
{
    const auto first = moduleFile.getChildFile ("Contents/Resources").getChildFile (soundFontFileName);

    if (first.existsAsFile())
        return first.getFullPathName();

    const auto beside = moduleFile.getParentDirectory().getChildFile (soundFontFileName);

    if (beside.existsAsFile())
        return beside.getFullPathName();

    // Level 0 is the working directory itself and levels 1 to 5 are its parents, so at most six
    // folders are searched.
    auto folder = workingDirectory;

    for (int level = 0; level < 6; ++level)
    {
        const auto candidate = folder.getChildFile ("resources").getChildFile (soundFontFileName);

        if (candidate.existsAsFile())
            return candidate.getFullPathName();

        const auto parent = folder.getParentDirectory();

        // The root folder is its own parent, which ends the walk early.
        if (parent == folder)
            break;

        folder = parent;
    }

    // A failed search still gives a non-empty path; the loader finds no file there and logs the
    // SoundFont as missing.
    return first.getFullPathName();
}

juce::String findSoundFontFile()
{
    // On Linux this is the shared library when running as a plug-in, else the program.
    return findSoundFontFile (juce::File::getSpecialLocation (juce::File::currentExecutableFile),
                              juce::File::getCurrentWorkingDirectory());
}

//==============================================================================
PlaybackEngine::PlaybackEngine() : juce::Thread ("QX SoundFont Loader") {}

// The order matters. Closing the device ends its callbacks and stopping the thread ends the
// loader, so neither can touch the synthesiser or the song when they are deleted. The weak
// references are cleared after the loader has stopped, because run creates one. A caller that
// drives process itself must have ceased to do so before the engine is destroyed.
PlaybackEngine::~PlaybackEngine()
{
    closeOwnOutputDevice();
    songEndWatch.stopTimer();
    stopThread (15000);

    delete synth.exchange (nullptr);
    delete currentEventList.exchange (nullptr);

    masterReference.clear();
    deviceManager.reset();
}

//==============================================================================
bool PlaybackEngine::eventBefore (const Event& a, const Event& b)
{
    if (a.timeSeconds != b.timeSeconds)
        return a.timeSeconds < b.timeSeconds;

    return rankOf (a.status) < rankOf (b.status);
}

PlaybackEngine::ChannelMode PlaybackEngine::channelModeOf (const EventList& list)
{
    if (list.drums)
        return ChannelMode::drumKit;

    return list.multiChannel ? ChannelMode::fileChannels : ChannelMode::singleProgram;
}

bool PlaybackEngine::loadMidi (const juce::File& file, int program, bool drums)
{
    // The key holds the program as passed in: -1 and 0 are both stored as program 0 below, but -1
    // means the file's own channels and so must count as a different load.
    const auto key = file.getFullPathName() + "|" + juce::String (program) + "|" + (drums ? "d" : "m");

    // Asking again for the current song leaves its position and playback untouched.
    if (key == lastLoadKey && currentEventList.load() != nullptr)
        return true;

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return false;

    juce::MidiFile midi;

    if (! midi.readFrom (stream))
        return false;

    // Events are kept in seconds, so a later change of sample rate needs no reload.
    midi.convertTimestampTicksToSeconds();

    auto list = std::make_unique<EventList>();
    list->program = std::max (program, 0);
    list->drums = drums;
    list->multiChannel = program < 0 && ! drums;

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        const auto& track = *midi.getTrack (t);

        for (const auto* holder : track)
        {
            const auto& m = holder->message;
            const auto time = m.getTimeStamp();

            // One unusable time refuses the whole file. Every failing return comes before the swap
            // further down, so the current song stays loaded.
            if (! isPlayableTime (time))
                return false;

            // getChannel gives 1 to 16, or 0 for messages without a channel; the floor keeps that
            // 0 from wrapping round to 255. Channel 10 becomes 9.
            const auto channel = (juce::uint8) juce::jmax (0, m.getChannel() - 1);

            if (m.isNoteOn())
            {
                list->events.push_back ({ time, 0x90, (juce::uint8) m.getNoteNumber(), m.getVelocity(), channel });
                // The duration grows with notes alone, so a late meta event or program change does
                // not lengthen the song.
                list->durationSeconds = std::max (list->durationSeconds, time);
            }
            else if (m.isNoteOff()) // a note-on with velocity 0 counts as a note-off
            {
                list->events.push_back ({ time, 0x80, (juce::uint8) m.getNoteNumber(), 0, channel });
                list->durationSeconds = std::max (list->durationSeconds, time);
            }
            else if (m.isProgramChange() && list->multiChannel)
            {
                list->events.push_back ({ time, 0xC0, (juce::uint8) m.getProgramChangeNumber(), 0, channel });
            }
        }
    }

    // The tracks were appended one after another, so their events must be merged by time. A stable
    // sort keeps file order among events of equal time and rank: of two simultaneous program
    // changes on a channel, the later one in the file still wins.
    std::stable_sort (list->events.begin(), list->events.end(), eventBefore);

    if (list->events.empty())
        return false;

    lastLoadKey = key;
    playWhenLoaded.store (false);
    playing.store (false);
    // The audio thread recognises a new song by its id, not its address, since a new list may
    // reuse the memory of a freed one. Ids start at 1 and appliedListId at 0, so the first song
    // counts as new.
    list->id = nextListId++;

    // A seek made in the old song is meaningless in the new one, which starts at 0.
    pendingSeek.store (-1);

    auto* previous = currentEventList.exchange (list.release());
    // The reset must follow the swap: requested earlier, it could be spent on the old song, and
    // the new one would then start from the old render position.
    resetRequested.store (true);
    positionSamples.store (0);

    if (previous != nullptr)
    {
        // The audio thread may still be reading the old song: free it only once it lets go.
        while (inUseByAudio.load() == previous)
            std::this_thread::yield();

        delete previous;
    }

    if (useOwnOutputDevice && ownOutputOpen)
        scheduleOwnDeviceClose();

    // The first song to play is what the bank is needed for.
    if (deferredSoundFontPath.isNotEmpty())
        startSoundFontLoad (std::exchange (deferredSoundFontPath, {}));

    return true;
}

double PlaybackEngine::getDurationSeconds() const
{
    // Only loadMidi, on this same thread, frees a song.
    const auto* list = currentEventList.load();
    return list != nullptr ? list->durationSeconds : 0.0;
}

void PlaybackEngine::play()
{
    if (currentEventList.load() == nullptr)
        return;

    if (! soundFontLoaded.load (std::memory_order_acquire))
    {
        // The bank loads with the first song: a press meanwhile plays once it is there.
        playWhenLoaded.store (loaderStarted);
        return;
    }

    if (useOwnOutputDevice)
    {
        openOwnOutputDevice();

        // The open has failed and already been reported, so playing stays false.
        if (! ownOutputOpen)
            return;
    }

    playing.store (true);
}

// Held notes fade through their release, while the render position and event cursor stay put, so
// play continues from the same place. Notes cut by the pause are not started again.
void PlaybackEngine::pause()
{
    playWhenLoaded.store (false);
    playing.store (false);
    releaseRequested.store (true);
}

void PlaybackEngine::stop()
{
    playWhenLoaded.store (false);
    playing.store (false);
    // process handles a seek after a reset, so a seek left pending here would undo the rewind.
    pendingSeek.store (-1);
    resetRequested.store (true);
    // Written here as well as in process, so the playhead returns to 0 even when no audio callback
    // is running.
    positionSamples.store (0);

    if (useOwnOutputDevice && ownOutputOpen)
        scheduleOwnDeviceClose();
}

void PlaybackEngine::seek (double seconds)
{
    const auto rate = sampleRate.load();

    // Without a known rate, seconds cannot be turned into samples, so the seek is dropped.
    if (rate <= 0.0)
        return;

    // With a 10 s song at 48000 Hz, a seek to 12 s is held to 10 s and becomes sample 480000.
    // Without a song the duration is 0, and so is the target.
    const auto clamped = juce::jlimit (0.0, getDurationSeconds(), seconds);
    const auto samples = toSampleCount (clamped * rate);

    // The seek first, so that an audio thread that sees the new position also sees the seek.
    pendingSeek.store (samples);
    positionSamples.store (samples);
}

void PlaybackEngine::scheduleOwnDeviceClose()
{
    // Callbacks continue during the delay, so the audio thread can still act on a reset. Whether
    // to close is decided when the call fires: if play was pressed in the meantime, the device
    // stays open. The weak reference covers an engine destroyed before then.
    juce::Timer::callAfterDelay (ownDeviceCloseDelayMs,
                                 [weak = juce::WeakReference<PlaybackEngine> (this)]
                                 {
                                     if (auto* engine = weak.get())
                                         if (! engine->playing.load())
                                             engine->closeOwnOutputDevice();
                                 });
}

void PlaybackEngine::SongEndWatch::timerCallback()
{
    // Taking the flag with exchange makes one song end schedule one close, although the timer
    // keeps ticking.
    if (engine.songEnded.exchange (false))
        engine.scheduleOwnDeviceClose();
}

//==============================================================================
void PlaybackEngine::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate.store (newSampleRate);
    sizeRenderBuffer (newSampleRate, newBlockSize);
}

// Holds a chunk as two planar halves, all of the left channel and then all of the right: 512
// frames need 1024 floats. Resizing may move the memory, so this must not run while process is
// rendering.
void PlaybackEngine::sizeRenderBuffer (double rate, int frames)
{
    // At least one frame, because process advances by this capacity and its loop would never end
    // with 0.
    blockSize = std::max (frames, 1);
    renderBuffer.resize ((size_t) blockSize * 2);
    limiter.prepare (rate, blockSize);
}

void PlaybackEngine::startSoundFontLoad (const juce::String& path)
{
    if (loaderStarted)
        return;

    // Never set back to false, so a failed load is not tried again by this engine.
    loaderStarted = true;
    // Must be set before the thread starts, since run reads it without a lock.
    soundFontPath = path;
    deferredSoundFontPath.clear();

    // The loader takes a weak reference when it is done; its shared anchor is made here, on this
    // thread, so the two threads never both create it.
    const juce::WeakReference<PlaybackEngine> anchor (this);
    startThread();
}

void PlaybackEngine::startSoundFontLoadWhenNeeded (const juce::String& path)
{
    if (loaderStarted)
        return;

    if (currentEventList.load() != nullptr)
        return startSoundFontLoad (path);

    // Kept until loadMidi succeeds; a further call before then replaces the path.
    deferredSoundFontPath = path;
}

void PlaybackEngine::setUseOwnOutputDevice (bool shouldUse)
{
    if (shouldUse == useOwnOutputDevice)
        return;

    useOwnOutputDevice = shouldUse;

    if (shouldUse)
        startSoundFontLoadWhenNeeded (findSoundFontFile());
    else
        closeOwnOutputDevice();
}

void PlaybackEngine::openOwnOutputDevice()
{
    if (ownOutputOpen)
        return;

    if (deviceManager == nullptr)
        deviceManager = std::make_unique<juce::AudioDeviceManager>();

    const auto error = deviceManager->initialise (0, 2, nullptr, true, {}, nullptr);
    auto* device = deviceManager->getCurrentAudioDevice();

    // Initialisation can finish without an error text and still leave no device, so both are
    // checked.
    if (error.isNotEmpty() || device == nullptr)
    {
        logLine ("playback: own output device unavailable");

        if (onOutputUnavailable)
            onOutputUnavailable();

        return;
    }

    sampleRate.store (device->getCurrentSampleRate());
    // The buffer and limiter are sized before the callback is registered, so the first block
    // already finds them ready.
    sizeRenderBuffer (device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples());
    deviceManager->addAudioCallback (this);
    ownOutputOpen = true;
    // A flag left over from earlier playback would be taken for the end of this song on the first
    // timer tick.
    songEnded.store (false);
    songEndWatch.startTimer (10);
}

void PlaybackEngine::closeOwnOutputDevice()
{
    if (! ownOutputOpen || deviceManager == nullptr)
        return;

    songEndWatch.stopTimer();
    // The callback is removed before the device closes. The device manager itself is kept, so the
    // next open can reuse it.
    deviceManager->removeAudioCallback (this);
    deviceManager->closeAudioDevice();
    ownOutputOpen = false;
}

void PlaybackEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    sampleRate.store (device->getCurrentSampleRate());
    sizeRenderBuffer (device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples());
}

void PlaybackEngine::audioDeviceIOCallbackWithContext (const float* const*,
                                                       int,
                                                       float* const* outputChannelData,
                                                       int numOutputChannels,
                                                       int numSamples,
                                                       const juce::AudioIODeviceCallbackContext&)
{
    // process adds to the buffer instead of overwriting it, so whatever the device left there
    // would be heard. Channels without a buffer are null and skipped.
    for (int ch = 0; ch < numOutputChannels; ++ch)
        if (outputChannelData[ch] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[ch], numSamples);

    juce::AudioBuffer<float> output (outputChannelData, numOutputChannels, numSamples);
    process (output);
}

//==============================================================================
void PlaybackEngine::run()
{
    const juce::File file (soundFontPath);
    std::unique_ptr<SoundFontSynth> loaded;

    if (soundFontPath.isNotEmpty() && file.existsAsFile())
    {
        // Every engine of the process playing this file shares its one read-only bank.
        loaded = SoundFontSynth::create (SoundFontBank::shared (file, [this, &file]() -> std::shared_ptr<const SoundFontBank>
        {
            SoundFontFileStream source (file);

            if (! source.openedOk())
                return nullptr;

            InterruptibleStream stream (source.getStream(), *this);
            return SoundFontBank::load (stream.outer);
        }));
    }

    // Checked before the result, because a load cut short by shutdown also yields no synthesiser
    // and would be logged as a corrupt file.
    if (threadShouldExit())
        return; // the engine is going away: nothing to report

    if (loaded == nullptr)
    {
        logLoadFailure();
        return;
    }

    // The rate may still be 0 here, and 44100 then stands in. synthRate starts at 0, so the first
    // block that process renders with a positive rate sets the output again.
    const auto rate = sampleRate.load();
    loaded->setMaxVoices (voicePoolSize);
    loaded->setOutput (SoundFontSynth::stereoPlanar, rate > 0.0 ? (float) (int) rate : 44100.0f, gainToDecibels (outputGain));

    for (int c = 0; c < channelCount; ++c)
    {
        if (c == drumChannel)
            loaded->channelSetDrumKit (c);
        else
            setBankZeroPreset (*loaded, c, 0);
    }

    // The pointer goes out before the flag, so a thread that sees soundFontLoaded as true also
    // finds the synthesiser. From here on the audio thread may be using it, so all setup must be
    // done above.
    synth.store (loaded.release(), std::memory_order_release);
    soundFontLoaded.store (true, std::memory_order_release);

    // The destructor waits for this thread before it clears the weak references.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<PlaybackEngine> (this)]
                                     {
                                         // play also runs on the message thread, so a press either
                                         // came before the flag was set and is picked up here, or
                                         // saw the flag and started by itself. The exchange uses
                                         // up the press; a pause, a stop or a new song in the
                                         // meantime has already cancelled it.
                                         if (auto* engine = weak.get())
                                             if (engine->playWhenLoaded.exchange (false))
                                                 engine->play();
                                     });
}

void PlaybackEngine::logLoadFailure()
{
    const juce::File file (soundFontPath);
    juce::String reason;

    if (soundFontPath.isEmpty() || ! file.existsAsFile())
        reason = " (soundfont missing)";
    else
        reason = " (soundfont corrupt, " + juce::String (file.getSize()) + " bytes)";

    logLine ("audio: preview engine FAILED" + reason);
}

//==============================================================================
void PlaybackEngine::applyChannelMode (SoundFontSynth& s, const EventList& list)
{
    switch (channelModeOf (list))
    {
        // Only this channel needs setting up, because dispatch sends every event of a drum song to
        // it.
        case ChannelMode::drumKit:
            s.channelSetDrumKit (drumChannel);
            break;

        // Putting the melodic channels back to program 0 keeps programs of the previous song, or
        // of the part before a seek, from carrying over; the file's own changes then apply on top.
        case ChannelMode::fileChannels:
            s.channelSetDrumKit (drumChannel);

            for (int c = 0; c < channelCount; ++c)
                if (c != drumChannel)
                    setBankZeroPreset (s, c, 0);

            break;

        // dispatch plays such a song on channel 0 whatever channel the file names, so the other
        // channels can keep their presets.
        case ChannelMode::singleProgram:
            setBankZeroPreset (s, 0, list.program);
            break;
    }
}

void PlaybackEngine::dispatch (SoundFontSynth& s, const EventList& list, const Event& event)
{
    // An event stored with channel 4 plays on 9 in a drum song, on 4 in a multi-channel song and
    // on 0 otherwise.
    const int channel = list.drums ? drumChannel : (list.multiChannel ? (int) event.channel : 0);

    switch (event.status)
    {
        case 0x80:
            s.channelNoteOff (channel, event.data1);
            break;

        case 0x90:
            if (s.channel (channel) != nullptr)
                s.channelNoteOn (channel, event.data1, (float) event.data2 / 127.0f);

            break;

        case 0xC0:
            // Only multi-channel songs contain program changes. The last argument marks the drum
            // channel, where the number selects a kit instead of an instrument.
            s.channelSetProgram (channel, event.data1, channel == drumChannel);
            break;

        default:
            break;
    }
}

void PlaybackEngine::releaseAllVoices (SoundFontSynth& s)
{
    // Voices already in their release segment are left alone, so a fade under way is not started
    // over.
    for (auto& voice : s.getVoices())
        if (voice.isPlaying() && voice.ampEnv.segment < VoiceEnvelope::release)
            s.releaseVoice (voice);
}

juce::int64 PlaybackEngine::sampleTimeOf (const Event& event, double rate) const
{
    // Adding 0.5 before the cut rounds to the nearest sample: 0.12349 s at 48000 Hz is 5927.52,
    // which becomes 5928. Playback and seeking both use this value, so they agree on which side of
    // a position an event lies.
    return toSampleCount (event.timeSeconds * rate + 0.5);
}

void PlaybackEngine::process (juce::AudioBuffer<float>& buffer)
{
    auto* s = synth.load (std::memory_order_acquire);

    // Leaving before any request is taken keeps a reset or seek pending until there is a
    // synthesiser to apply it to.
    if (s == nullptr || renderBuffer.empty())
        return;

    const auto rate = sampleRate.load (std::memory_order_relaxed);

    // synthRate is the rate last given to the synthesiser, so its output is set up again only when
    // the rate has changed. The fraction is cut off, and a rate below 1 falls back to 44100.
    if (rate > 0.0 && rate != synthRate)
    {
        const auto whole = (int) rate;
        s->setOutput (SoundFontSynth::stereoPlanar, whole < 1 ? 44100.0f : (float) whole, gainToDecibels (outputGain));
        synthRate = rate;
    }

    // Publish the song in use, then check that it is still current (a hazard pointer): once the
    // check passes, loadMidi cannot free it until inUseByAudio is cleared below.
    EventList* list = nullptr;

    // Goes round again only if loadMidi swapped songs between the load and the store. The default
    // sequentially consistent order is needed: with a weaker one the second load could overtake
    // the store, and loadMidi might miss the claim and free the list.
    for (;;)
    {
        list = currentEventList.load();
        inUseByAudio.store (list);

        if (currentEventList.load() == list)
            break;
    }

    if (list != nullptr && list->id != appliedListId)
    {
        appliedListId = list->id;
        nextEvent = 0;
        applyChannelMode (*s, *list);
    }

    // Handled before the seek, so that a seek made after a stop or a load is not wiped out by the
    // reset. The exchange makes each request act once.
    if (resetRequested.exchange (false))
    {
        for (int c = 0; c < channelCount; ++c)
            s->channelSoundsOff (c);

        renderPosition = 0;
        nextEvent = 0;
        positionSamples.store (0, std::memory_order_relaxed);
        limiter.reset();
    }

    if (releaseRequested.exchange (false))
        releaseAllVoices (*s);

    // -1 means no seek is waiting. Of several seeks between two blocks, only the last takes
    // effect.
    const auto seekTo = pendingSeek.exchange (-1);

    if (seekTo >= 0)
    {
        for (int c = 0; c < channelCount; ++c)
            s->channelSoundsOff (c);

        renderPosition = seekTo;
        nextEvent = 0;

        // Events at the seek position itself still play: a seek to 0 keeps the first notes. The
        // skipped program changes still set up their channels, as playing up to here would have.
        if (list != nullptr)
        {
            applyChannelMode (*s, *list);

            // With a seek to sample 48000, an event at 47999 is skipped and one at 48000 is left
            // for the chunk rendered next.
            while (nextEvent < list->events.size() && sampleTimeOf (list->events[nextEvent], rate) < seekTo)
            {
                const auto& event = list->events[nextEvent++];

                if (event.status == 0xC0)
                    dispatch (*s, *list, event);
            }
        }
    }

    const bool dispatching = playing.load() && list != nullptr;

    // Rendering goes on without dispatching while voices still sound, which lets notes fade out
    // after a pause.
    if (dispatching || s->activeVoiceCount() > 0)
    {
        const int chunkCapacity = (int) (renderBuffer.size() / 2);
        const int numSamples = buffer.getNumSamples();
        const int numChannels = buffer.getNumChannels();

        for (int offset = 0; offset < numSamples;)
        {
            // A block larger than the render buffer is split: with a capacity of 512, a block of
            // 1200 samples runs as 512, 512 and 176.
            const int length = std::min (chunkCapacity, numSamples - offset);

            if (dispatching)
            {
                const auto end = renderPosition + length;

                // Everything due before the end of the chunk is dispatched before the chunk is
                // rendered, so events take effect at its start and their timing is as fine as the
                // chunk length.
                while (nextEvent < list->events.size() && sampleTimeOf (list->events[nextEvent], rate) < end)
                    dispatch (*s, *list, list->events[nextEvent++]);

                renderPosition = end;
            }

            // The synthesiser plays at the preview's level (its global gain); the limiter keeps
            // what a dense passage adds up to below full scale.
            s->renderFloat (renderBuffer.data(), length);
            limiter.process (renderBuffer.data(), renderBuffer.data() + length, length);

            if (numChannels > 0)
                buffer.addFrom (0, offset, renderBuffer.data(), length);

            if (numChannels > 1)
                buffer.addFrom (1, offset, renderBuffer.data() + length, length);

            offset += length;
        }

        if (dispatching)
        {
            // The tail lets the last notes ring out: a 10 s song at 48000 Hz ends at sample
            // 576000, 12 s in.
            if (renderPosition >= toSampleCount ((list->durationSeconds + songTailSeconds) * rate))
            {
                // The position and cursor go back to the start, so the next play begins the song
                // again.
                playing.store (false);
                renderPosition = 0;
                nextEvent = 0;
                positionSamples.store (0, std::memory_order_relaxed);
                songEnded.store (true);
            }
            else
            {
                positionSamples.store (renderPosition, std::memory_order_relaxed);
            }
        }
    }

    // Every path past the claim above must reach this line: an early return would leave the claim
    // standing, and loadMidi would wait forever to free that song.
    inUseByAudio.store (nullptr);
}

} // namespace qx
