/*
 * Drives a QuorvexProcessor the way a host would, calling prepareToPlay and then processBlock by
 * hand, to check both the capture of incoming audio and the playback of a MIDI file through a
 * SoundFont. The wrapper type given to makeProcessor at construction selects standalone or plug-in
 * behaviour. Blocks run synchronously on the test's own thread, while finished captures and a
 * loaded SoundFont are awaited by running the message loop. Playback tests write a file, load it,
 * wait for the SoundFont, press play and then render, in some cases comparing the result with
 * FluidSynth. The capture folder on disk is shared state, so the fixture empties it around each
 * test.
 */
#include <gtest/gtest.h>

#include "core/AppSettings.h"
#include "core/QuorvexProcessor.h"
#include "support/AudioAnalysis.h"
#include "support/AudioFiles.h"
#include "support/FluidSynthRender.h"
#include "support/LogWatch.h"
#include "support/MessageLoop.h"
#include "support/MidiFiles.h"
#include "support/NullAudioOutput.h"

namespace
{
using Engine = qx::CaptureEngine;

/** A host transport that the test sets: playing, stopped, or no position at all. */
struct ScriptedPlayHead : juce::AudioPlayHead
{
    // A stopped transport and a missing position are separate answers because a host may give
    // either, and the processor has to cope with both.
    enum class Answer
    {
        playing,
        stopped,
        noPosition
    };

    Answer answer = Answer::playing;

    juce::Optional<PositionInfo> getPosition() const override
    {
        // An empty Optional means the host knows no position at all, unlike a PositionInfo whose
        // playing flag is false.
        if (answer == Answer::noPosition)
            return {};

        PositionInfo info;
        info.setIsPlaying (answer == Answer::playing);
        return info;
    }
};

std::unique_ptr<QuorvexProcessor> makeProcessor (juce::AudioProcessor::WrapperType type)
{
    // JUCE's AudioProcessor constructor reads this setting into the new object's wrapperType, so
    // it must be set before make_unique runs. It is put back to undefined afterwards, or the next
    // processor built on this thread would inherit the type.
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto processor = std::make_unique<QuorvexProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

struct ProcessorAudioTest : ::testing::Test
{
    qx::test::LogWatch log;
    juce::AudioBuffer<float> signal { 2, 512 };
    juce::MidiBuffer midi;

    void SetUp() override
    {
        // Files left by an earlier run would upset the check that a cancelled capture leaves the
        // folder empty.
        Engine::capturesFolder().deleteRecursively();
        signal.clear();
        // The channels hold different constants so that a mix of the two can be told from either
        // one: (0.5 + 0.25) / 2 = 0.375, the value expected in the captured file.
        juce::FloatVectorOperations::fill (signal.getWritePointer (0), 0.5f, 512);
        juce::FloatVectorOperations::fill (signal.getWritePointer (1), 0.25f, 512);
    }

    void TearDown() override { Engine::capturesFolder().deleteRecursively(); }

    void blocks (QuorvexProcessor& p, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // processBlock works in place, so each round gets a fresh copy and the input stays the
            // same however many blocks are sent.
            auto buffer = signal;
            p.processBlock (buffer, midi);
        }
    }
};
} // namespace

TEST_F (ProcessorAudioTest, StandaloneCapturesToAWavThatAReaderOpens)
{
    // JUCE's standalone wrapper installs a play head that never reports playing.
    ScriptedPlayHead playHead;
    // With the transport stopped throughout, reaching the capturing state shows that the
    // standalone program does not wait for the play head.
    playHead.answer = ScriptedPlayHead::Answer::stopped;
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    p->setPlayHead (&playHead);

    juce::File file;
    // The callback hands over the finished file. An empty juce::File therefore means "not done
    // yet", which is what the wait after requestStop polls for.
    p->capture.onCaptured = [&file] (juce::File f, double, bool) { file = f; };
    p->prepareToPlay (48000.0, 512);
    p->capture.arm();
    blocks (*p, 250);
    EXPECT_EQ (p->capture.state.load(), Engine::capturing);

    p->capture.requestStop();
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&file] { return file != juce::File(); }, 10000));

    const auto wav = qx::test::readAudioFile (file);
    ASSERT_TRUE (wav.opened);
    EXPECT_EQ (wav.sampleRate, 48000.0);
    // Every block sent after arming must be in the file: 250 * 512 = 128000 frames, about 2.67 s,
    // with none lost at the start or at the stop.
    EXPECT_EQ (wav.samples.getNumSamples(), 250 * 512);
    // The tolerance is one step of a 16-bit sample, enough for rounding but far too small to let
    // 0.5 or 0.25 pass for the mix.
    EXPECT_NEAR (wav.samples.getSample (0, 1000), 0.375f, 1.0f / 32768.0f);
}

TEST_F (ProcessorAudioTest, PlayHeadDecidesWhetherAPluginIsPlaying)
{
    struct Case
    {
        const char* what;
        std::optional<ScriptedPlayHead::Answer> answer; // none: no play head at all
        bool records;
    };

    // Having no play head counts as playing, since there is no transport to wait for. A play head
    // that is present but gives no position counts as stopped.
    const Case cases[] = {
        { "no play head", std::nullopt, true },
        { "transport playing", ScriptedPlayHead::Answer::playing, true },
        { "transport stopped", ScriptedPlayHead::Answer::stopped, false },
        { "no position", ScriptedPlayHead::Answer::noPosition, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Declared before the processor, which keeps a raw pointer to it, so that it is destroyed
        // after the processor.
        ScriptedPlayHead playHead;
        auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);

        if (c.answer.has_value())
        {
            playHead.answer = *c.answer;
            p->setPlayHead (&playHead);
        }

        p->prepareToPlay (48000.0, 512);
        p->capture.arm();
        blocks (*p, 4);

        // When the transport does not play, the engine must stay armed with nothing counted, ready
        // for a later start, rather than fall back to idle. When it plays, all four blocks count:
        // 4 * 512 = 2048 samples.
        EXPECT_EQ (p->capture.state.load(), c.records ? Engine::capturing : Engine::armed);
        EXPECT_EQ (p->capture.samplesCaptured.load(), c.records ? 4 * 512 : 0);
        p->capture.cancel();
    }
}

TEST_F (ProcessorAudioTest, AudioPassesThroughWhileCapturing)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    p->prepareToPlay (44100.0, 512);
    p->capture.arm();

    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    juce::Random random (7);
    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        const juce::AudioBuffer<float> original (buffer);
        p->processBlock (buffer, midi);

        // Comparing bytes demands bit-identical output. Even a gain of 1.0 that turned -0.0 into
        // 0.0 would fail, which a float comparison would let through.
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch), 512 * sizeof (float)), 0);
    }

    // Without this the test could pass on a processor that never started capturing.
    EXPECT_EQ (p->capture.state.load(), Engine::capturing);
}

TEST_F (ProcessorAudioTest, PrepareToPlayKeepsOrCancelsTheCapture)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    p->prepareToPlay (48000.0, 512);
    p->capture.arm();
    blocks (*p, 10);

    // Hosts may call prepareToPlay again with unchanged settings, and that must not cost the user
    // a running capture.
    p->prepareToPlay (48000.0, 512);
    EXPECT_EQ (p->capture.state.load(), Engine::capturing);
    EXPECT_EQ (p->sampleRate, 48000.0);
    EXPECT_EQ (p->blockSize, 512);

    // One recording cannot hold two sample rates, so a new rate ends the capture, and the ten
    // blocks already taken must leave no file behind.
    p->prepareToPlay (96000.0, 512);
    EXPECT_EQ (p->capture.state.load(), Engine::idle);
    EXPECT_EQ (p->sampleRate, 96000.0);
    EXPECT_EQ (Engine::capturesFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (ProcessorAudioTest, WritesTheStartUpLineOncePerProcessor)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_FALSE (p->startupLogged);

    // Three calls could each write the line: two prepareToPlay calls with different settings and
    // an explicit configureForWrapper. The startupLogged flag lets just the first do so.
    p->prepareToPlay (48000.0, 512);
    p->prepareToPlay (44100.0, 256);
    p->configureForWrapper();
    EXPECT_TRUE (p->startupLogged);

    const auto expected = juce::String ("app: 0.26.2 / Standalone / host ") + juce::PluginHostType().getHostDescription()
                        + " / " + juce::SystemStats::getOperatingSystemName()
                        + " / env " + qx::environmentName (qx::loadAppSettings());

    const auto lines = juce::StringArray::fromLines (log.text());
    auto count = 0;

    // Everything up to and including the first space of a log line is dropped before comparing, so
    // the prefix the log puts there does not matter.
    for (const auto& line : lines)
        if (line.fromFirstOccurrenceOf (" ", false, false) == expected)
            ++count;

    EXPECT_EQ (count, 1) << log.text();

    // A second processor writes its own line.
    auto second = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    second->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (log.has (" app: 0.26.2 / VST3 / host "));
}

//==============================================================================
namespace
{
struct ProcessorPlaybackTest : ProcessorAudioTest
{
    juce::File folder;

    void SetUp() override
    {
        ProcessorAudioTest::SetUp();
        // Picks a name not yet in use, so the recursive delete in TearDown removes just what this
        // test created.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qx-preview", "", false);
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override
    {
        folder.deleteRecursively();
        ProcessorAudioTest::TearDown();
    }

    static bool waitForSoundFont (QuorvexProcessor& p)
    {
        // The message loop has to run while waiting. The result is false if the SoundFont has not
        // arrived when the limit is reached, so callers assert on it.
        return qx::test::runMessageLoopUntil ([&p] { return p.playback.soundFontLoaded.load(); }, 30000);
    }

    /** The host's side of the standalone program: zeroed blocks through processBlock. */
    juce::AudioBuffer<float> renderSeconds (QuorvexProcessor& p, double seconds)
    {
        // Rounds up to whole blocks, so the result can be slightly longer than asked: 5.0 s needs
        // 468.75 blocks and gives 469, or 240128 samples. The processor must have been prepared at
        // 48000 Hz with blocks of 512.
        const auto blocks = (int) std::ceil (seconds * 48000.0 / 512.0);
        juce::AudioBuffer<float> all (2, blocks * 512);
        juce::AudioBuffer<float> buffer (2, 512);

        for (int b = 0; b < blocks; ++b)
        {
            // The previous round left rendered audio in this buffer, which would otherwise go back
            // in as input.
            buffer.clear();
            p.processBlock (buffer, midi);
            all.copyFrom (0, b * 512, buffer, 0, 0, 512);
            all.copyFrom (1, b * 512, buffer, 1, 0, 512);
        }

        return all;
    }
};
} // namespace

TEST_F (ProcessorPlaybackTest, StandalonePlaysTheFileThroughTheSoundFontAsFluidSynthDoes)
{
    const juce::File soundFont (qx::findSoundFontFile());
    ASSERT_TRUE (soundFont.existsAsFile()) << soundFont.getFullPathName() << ": tools/install-deps links the SoundFont";

    // Each note ends 0.6 s before the next begins, so the search window around an onset, from 0.1
    // s before to 0.3 s after, holds one note alone.
    const std::vector<qx::test::TestNote> notes = { { 0.5, 0.4, 60 }, { 1.5, 0.4, 67 }, { 2.5, 0.4, 72 }, { 3.5, 0.4, 55 } };
    const auto file = folder.getChildFile ("melody.mid");
    ASSERT_TRUE (qx::test::writeMidiFile (file, notes));

    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    p->prepareToPlay (48000.0, 512);
    // Loading a song is what sets off the loading of the SoundFont, so waiting for the SoundFont
    // first would run into the time limit.
    ASSERT_TRUE (p->playback.loadMidi (file, 0, false));
    ASSERT_TRUE (waitForSoundFont (*p));
    p->playback.play();

    const auto ours = renderSeconds (*p, 5.0);
    const auto fluid = qx::test::renderWithFluidSynth (soundFont, file, 48000.0, 5.0);
    constexpr double blockSeconds = 512.0 / 48000.0;

    for (const auto& n : notes)
    {
        SCOPED_TRACE (n.key);
        const auto onset = qx::test::onsetSeconds (ours, 0, 48000.0, n.start - 0.1, n.start + 0.3);
        const auto fluidOnset = qx::test::onsetSeconds (fluid, 0, 48000.0, n.start - 0.1, n.start + 0.3);

        // Events are dispatched at the start of the block that holds them.
        EXPECT_GE (onset, std::floor (n.start / blockSeconds) * blockSeconds - 0.001);
        // For the note at 0.5 s, sample 24000 falls in block 46, which starts at sample 23552, or
        // 0.4907 s. An onset from about 0.4897 s to 0.51 s is accepted.
        EXPECT_LE (onset, n.start + 0.01);
        EXPECT_NEAR (fluidOnset, n.start, 0.01);
        EXPECT_NEAR (onset, fluidOnset, blockSeconds + 0.01);

        const auto expected = qx::test::keyToHz (n.key);
        const auto pitch = qx::test::pitchHz (ours, 0, 48000.0, n.start + 0.05);
        const auto fluidPitch = qx::test::pitchHz (fluid, 0, 48000.0, n.start + 0.05);
        // Within a quarter of a semitone of the key (the piano's samples are tuned a little
        // sharp), and within a twentieth of a semitone of FluidSynth.
        EXPECT_NEAR (pitch / expected, 1.0, 0.029) << pitch;
        // The neighbouring key is a ratio of about 1.059 away, so a wrong key fails on either
        // renderer.
        EXPECT_NEAR (fluidPitch / expected, 1.0, 0.029) << fluidPitch;
        EXPECT_NEAR (pitch / fluidPitch, 1.0, 0.003);
    }

    // Between the notes, and after the song, the preview falls silent.
    EXPECT_LT (qx::test::peakIn (ours, 0, 48000.0, 0.0, 0.45), 1.0e-4f);
    EXPECT_LT (qx::test::peakIn (ours, 0, 48000.0, 4.6, 5.0), 1.0e-3f);
    // The checks above read channel 0 alone; this one makes sure the right channel carries sound
    // too.
    EXPECT_GT (qx::test::peakIn (ours, 1, 48000.0, 0.5, 0.9), 0.01f);
}

namespace
{
/** A dense band: piano chords, a string pad, bass, guitar and drums on their own channels,
    enough to keep most of the 64-voice pool sounding. */
std::vector<juce::MidiMessage> denseBand (double seconds)
{
    std::vector<qx::test::TestNote> notes;

    // Stops two seconds early so that the longest notes, the 2.0 s pads, end within the song. The
    // step of 0.25 is exact in binary, so t * 4 gives whole step numbers.
    for (double t = 0.0; t < seconds - 2.0; t += 0.25)
    {
        const auto step = (int) (t * 4.0);
        // The root rises two semitones every eight steps and wraps after five: steps 0 to 7 give
        // 48, step 9 gives 50, step 39 gives 56 and step 40 gives 48 again.
        const int root = 48 + (step / 8) % 5 * 2;

        // Chords last 1.0 s but start every 0.25 s, so about four overlap at a time, which is
        // where much of the voice load comes from.
        for (int k : { 0, 4, 7, 12 })
            notes.push_back ({ t, 1.0, root + 12 + k, 110, 1 });

        if (step % 8 == 0)
            for (int k : { 0, 7, 16, 19 })
                notes.push_back ({ t, 2.0, root + k, 110, 2 });

        notes.push_back ({ t, 0.25, root - 12, 120, 3 });

        if (step % 2 == 0)
            for (int k : { 0, 7, 12 })
                notes.push_back ({ t, 0.5, root + k, 110, 4 });

        notes.push_back ({ t, 0.1, 42, 110, 10 });
        notes.push_back ({ t + 0.125, 0.1, 42, 100, 10 });
        notes.push_back ({ t, 0.2, step % 2 == 0 ? 36 : 38, 127, 10 });
    }

    auto messages = qx::test::noteMessages (notes);

    // Inserted ahead of the notes that also start at 0.0, so each channel has its program before
    // its first note. Channel 10 needs none, being the General MIDI drum channel.
    for (const auto& [channel, program] : { std::pair { 1, 0 }, { 2, 48 }, { 3, 33 }, { 4, 25 } })
        messages.insert (messages.begin(), juce::MidiMessage::programChange (channel, program).withTimeStamp (0.0));

    return messages;
}

double rmsDecibels (const juce::AudioBuffer<float>& audio)
{
    double sum = 0.0;

    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sum += (double) audio.getSample (c, i) * audio.getSample (c, i);

    // The small addend keeps the logarithm finite for silence, which comes out as -300 dB. A
    // constant 0.5 in both channels gives 10 * log10 (0.25), about -6 dB.
    return 10.0 * std::log10 (sum / (double) (audio.getNumChannels() * audio.getNumSamples()) + 1.0e-30);
}
} // namespace

TEST_F (ProcessorPlaybackTest, ADenseBandNeverClipsAndPlaysAsLoudAsFluidSynth)
{
    const juce::File soundFont (qx::findSoundFontFile());
    ASSERT_TRUE (soundFont.existsAsFile()) << soundFont.getFullPathName() << ": tools/install-deps links the SoundFont";

    constexpr double seconds = 24.0;
    const auto file = folder.getChildFile ("band.mid");
    ASSERT_TRUE (qx::test::writeMidiFile (file, denseBand (seconds)));

    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    p->prepareToPlay (48000.0, 512);
    ASSERT_TRUE (p->playback.loadMidi (file, -1, false));
    ASSERT_TRUE (waitForSoundFont (*p));
    p->playback.play();

    const auto ours = renderSeconds (*p, seconds);
    const auto fluid = qx::test::renderWithFluidSynth (soundFont, file, 48000.0, seconds);

    EXPECT_LE (ours.getMagnitude (0, ours.getNumSamples()), 1.0f);
    // The peak limit alone could be met by turning the preview far down, so the loudness must also
    // lie within 3 dB of FluidSynth's.
    EXPECT_NEAR (rmsDecibels (ours), rmsDecibels (fluid), 3.0)
        << "ours " << rmsDecibels (ours) << " dB, FluidSynth " << rmsDecibels (fluid) << " dB; peaks "
        << ours.getMagnitude (0, ours.getNumSamples()) << " and " << fluid.getMagnitude (0, fluid.getNumSamples());
}

TEST_F (ProcessorPlaybackTest, LoadsOneSharedSoundFontOnlyOnceThereIsASongToPlay)
{
    const auto file = folder.getChildFile ("note.mid");
    ASSERT_TRUE (qx::test::writeMidiFile (file, std::vector<qx::test::TestNote> { { 0.0, 1.0, 60 } }));

    // Neither the standalone program nor a plug-in reads the SoundFont before a song comes.
    auto standalone = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    standalone->prepareToPlay (48000.0, 512);
    auto plugin = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    plugin->configureForWrapper();
    plugin->prepareToPlay (48000.0, 512);

    for (auto* p : { standalone.get(), plugin.get() })
    {
        EXPECT_FALSE (p->playback.isThreadRunning());
        EXPECT_FALSE (p->playback.soundFontLoaded.load());
    }

    // Play pressed while the SoundFont is still loading plays as soon as it is there.
    ASSERT_TRUE (standalone->playback.loadMidi (file, 0, false));
    standalone->playback.play();
    EXPECT_TRUE (qx::test::runMessageLoopUntil ([&standalone] { return standalone->playback.playing.load(); }, 30000));

    // The plug-in plays from the same samples in memory, and the last one to go frees them.
    ASSERT_TRUE (plugin->playback.loadMidi (file, 0, false));
    ASSERT_TRUE (waitForSoundFont (*plugin));
    EXPECT_EQ (plugin->playback.getSynth()->getFontSamples(), standalone->playback.getSynth()->getFontSamples());

    // A weak pointer watches the bank without keeping it alive, so it expires exactly when the
    // last processor lets go.
    const std::weak_ptr<const qx::SoundFontBank> bank = plugin->playback.getSynth()->getBank();
    standalone.reset();
    EXPECT_FALSE (bank.expired());
    plugin.reset();
    EXPECT_TRUE (bank.expired());
}

TEST_F (ProcessorPlaybackTest, PrepareToPlaySizesTheStandalonePreviewOnly)
{
    auto standalone = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    standalone->prepareToPlay (48000.0, 512);
    EXPECT_FALSE (standalone->playback.useOwnOutputDevice);
    EXPECT_EQ (standalone->playback.sampleRate.load(), 48000.0);
    EXPECT_EQ (standalone->playback.getBlockSize(), 512);
    // A block size of 0 must be raised to 1, while the new rate is taken over as given.
    standalone->prepareToPlay (44100.0, 0);
    EXPECT_EQ (standalone->playback.sampleRate.load(), 44100.0);
    EXPECT_EQ (standalone->playback.getBlockSize(), 1);

    // The plug-in takes its rate from its own device, when that opens.
    auto plugin = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    EXPECT_FALSE (plugin->playback.useOwnOutputDevice);
    plugin->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (plugin->playback.useOwnOutputDevice);
    // Zero stands for "not known yet": the host's 48000 Hz and 512 must not leak into a preview
    // that runs on another device.
    EXPECT_EQ (plugin->playback.sampleRate.load(), 0.0);
    EXPECT_EQ (plugin->playback.getBlockSize(), 0);
}

TEST_F (ProcessorPlaybackTest, PluginNeverAddsThePreviewToTheHostsAudio)
{
    // The preview really plays meanwhile, on an output device of its own (the null device, which
    // runs far faster than real time): an organ chord held for hours keeps sounding throughout.
    const qx::test::ScopedNullAudioOutput nullOutput;
    const auto file = folder.getChildFile ("held.mid");
    ASSERT_TRUE (qx::test::writeMidiFile (file, std::vector<qx::test::TestNote> { { 0.0, 36000.0, 60 }, { 0.0, 36000.0, 64 } }));
    // An organ tone sustains for as long as its key is held, where a piano would decay and leave
    // the silence check below proving nothing.
    constexpr int drawbarOrgan = 16;

    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    p->configureForWrapper();
    ASSERT_TRUE (p->playback.loadMidi (file, drawbarOrgan, false));
    ASSERT_TRUE (waitForSoundFont (*p));
    p->prepareToPlay (48000.0, 512);

    p->playback.play();
    ASSERT_TRUE (p->playback.isOwnOutputOpen()) << "the null ALSA device must open";
    ASSERT_TRUE (p->playback.playing.load());
    // Waiting until the position has passed 48000 samples shows that the device is really pulling
    // audio before the host's side is examined.
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&p] { return p->playback.positionSamples.load() > 48000; }, 10000));

    const auto audio = renderSeconds (*p, 0.5);
    // The input blocks were zeroed, so an exact zero is expected here, with no tolerance.
    EXPECT_EQ (audio.getMagnitude (0, audio.getNumSamples()), 0.0f);
    EXPECT_TRUE (p->playback.playing.load());
    // Still playing with voices active after the render, so the silence above did not come from a
    // song that had ended.
    EXPECT_GT (p->playback.getSynth()->activeVoiceCount(), 0);
    p->playback.stop();
}
