/*
 * Drives the preview engine without a sound card by calling its audio callback by hand and looking
 * at positions, voices and samples. The fixture writes a small sine SoundFont and short MIDI files
 * to a temporary folder, so pitch, timing and presets are known exactly. A test prepares the
 * engine, waits for the font to load in the background, loads a song, gives a command and renders
 * blocks of 512 samples at 48 kHz; expected positions are multiples of these. Two tests use the
 * engine's own output device instead, whose thread makes the calls.
 */
#include <gtest/gtest.h>

#include "core/PlaybackEngine.h"
#include "support/LogWatch.h"
#include "support/MessageLoop.h"
#include "support/MidiFiles.h"
#include "support/NullAudioOutput.h"
#include "support/SoundFontWriter.h"

using qx::test::SoundFontWriter;
using qx::test::TestNote;
using W = SoundFontWriter;
using Engine = qx::PlaybackEngine;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int sampleModes = 54;
// A full-velocity note of the sine font peaks at a few tenths of the preview's level.
constexpr float audible = 0.1f * Engine::outputGain;

/** A looped 1 kHz sine at key 60 (48 samples a period at 48 kHz) under the presets 0:0, 0:5,
    0:7 and the drum kit 128:0. */
juce::MemoryBlock sineFont()
{
    W writer;
    // The loop spans 4800 samples, exactly 100 periods of 48, so it joins up without a jump.
    const auto sample = writer.addSample ("sine", W::sine (4800, 48), 48000, 60, 0, 0, 4800);

    // A sample mode of 1 loops for as long as the note lasts. The sample alone would end after
    // 4800 / 48,000 = 0.1 seconds, and the tests hold notes for seconds.
    for (const auto& [bank, number] : { std::pair { 0, 0 }, { 0, 5 }, { 0, 7 }, { 128, 0 } })
        writer.addSimplePreset ("p" + juce::String (bank) + "-" + juce::String (number), number, bank, sample, { W::gen (sampleModes, 1) });

    return writer.build();
}

struct PlaybackTest : ::testing::Test
{
    juce::File folder;
    juce::File font;
    qx::test::LogWatch log;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();

    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qx-playback", "", false);
        ASSERT_TRUE (folder.createDirectory());
        font = folder.getChildFile ("sine.sf2");
        const auto bytes = sineFont();
        ASSERT_TRUE (font.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    void TearDown() override
    {
        // The engine goes first, so that nothing of it is still at work when its font and songs
        // are deleted.
        engine.reset();
        folder.deleteRecursively();
    }

    // Sets the rate, starts the load and runs the message loop until the font is ready, as play()
    // does nothing before that. A failed assertion in here leaves only this helper: the calling
    // test carries on without a font.
    void loadFont()
    {
        engine->prepare (rate, block);
        engine->startSoundFontLoad (font.getFullPathName());
        ASSERT_TRUE (qx::test::runMessageLoopUntil ([this] { return engine->soundFontLoaded.load(); }, 10000));
    }

    juce::File song (const juce::String& name, const std::vector<TestNote>& notes)
    {
        const auto file = folder.getChildFile (name + ".mid");
        EXPECT_TRUE (qx::test::writeMidiFile (file, notes));
        return file;
    }

    juce::File messageSong (const juce::String& name, const std::vector<juce::MidiMessage>& messages)
    {
        const auto file = folder.getChildFile (name + ".mid");
        EXPECT_TRUE (qx::test::writeMidiFile (file, messages));
        return file;
    }

    /** Renders blocks onto zeroed buffers, as the standalone program's callback would. */
    juce::AudioBuffer<float> render (int blocks, int channels = 2)
    {
        juce::AudioBuffer<float> all (channels, blocks * block);
        juce::AudioBuffer<float> buffer (channels, block);

        // Each block starts from silence because the engine adds to what the buffer holds; without
        // the clear, earlier blocks would pile up in the result.
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            engine->process (buffer);

            for (int c = 0; c < channels; ++c)
                all.copyFrom (c, b * block, buffer, c, 0, block);
        }

        return all;
    }

    // Looks at the last 512 samples only, so a test can render past a change and judge what is
    // heard at the end. The audio must hold at least one block.
    float lastBlockPeak (const juce::AudioBuffer<float>& audio)
    {
        return audio.getMagnitude (0, audio.getNumSamples() - block, block);
    }

    // Voices in their release phase may still count, which is why the tests render a few blocks
    // before they expect 0.
    int sounding()
    {
        return engine->getSynth()->activeVoiceCount();
    }

    /** Key: channel and preset of every sounding voice. */
    std::map<int, std::pair<int, int>> soundingVoices()
    {
        // Two voices on one key would share an entry and the later one would win, so the songs
        // checked this way give each instrument a key of its own.
        std::map<int, std::pair<int, int>> voices;

        for (const auto& v : engine->getSynth()->getVoices())
            if (v.isPlaying())
                voices[v.playingKey] = { v.playingChannel, v.playingPreset };

        return voices;
    }
};
} // namespace

//==============================================================================
TEST (SoundFontSearch, TakesTheFirstCandidateThatIsAFile)
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qx-search", "", false);
    const auto bin = root.getChildFile ("bin");
    const auto module = bin.getChildFile ("Program");
    // Seven levels deep, so that the parents can be counted: f is the first, c the fourth, b the
    // fifth and a the sixth.
    const auto cwd = root.getChildFile ("a/b/c/d/e/f/g");
    const juce::String name ("GeneralUser-GS.sf2");

    struct Case
    {
        const char* what;
        std::vector<juce::String> files;   // made as files, relative to root
        std::vector<juce::String> folders; // made as folders
        juce::String expected;
    };

    const Case cases[] = {
        { "the module's own resources first", { "bin/Program/Contents/Resources/" + name, "bin/" + name }, {}, "bin/Program/Contents/Resources/" + name },
        { "beside the module", { "bin/" + name, "a/b/c/d/e/f/g/resources/" + name }, {}, "bin/" + name },
        { "the working directory", { "a/b/c/d/e/f/g/resources/" + name, "a/b/resources/" + name }, {}, "a/b/c/d/e/f/g/resources/" + name },
        { "the nearest parent", { "a/b/c/resources/" + name, "a/b/resources/" + name }, {}, "a/b/c/resources/" + name },
        { "the fifth parent is the last", { "a/b/resources/" + name }, {}, "a/b/resources/" + name },
        { "the sixth parent is not searched", { "a/resources/" + name }, {}, "bin/Program/Contents/Resources/" + name },
        { "a folder of that name does not count", { "a/b/c/resources/" + name }, { "bin/" + name, "a/b/c/d/e/f/g/resources/" + name }, "a/b/c/resources/" + name },
        { "nothing found: the first candidate", {}, {}, "bin/Program/Contents/Resources/" + name },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Starts each case from an empty tree, as a file left by the case before could be found
        // first.
        root.deleteRecursively();
        ASSERT_TRUE (cwd.createDirectory());

        for (const auto& f : c.files)
            ASSERT_TRUE (root.getChildFile (f).create());

        for (const auto& f : c.folders)
            ASSERT_TRUE (root.getChildFile (f).createDirectory());

        // The module is a folder only when its own resources are to be found inside it.
        if (! module.isDirectory())
        {
            ASSERT_TRUE (module.create());
        }

        EXPECT_EQ (qx::findSoundFontFile (module, cwd), root.getChildFile (c.expected).getFullPathName());
    }

    root.deleteRecursively();
}

TEST_F (PlaybackTest, ReportsAMissingOrCorruptSoundFontAndNeverPlays)
{
    const auto corrupt = folder.getChildFile ("corrupt.sf2");
    ASSERT_TRUE (corrupt.replaceWithText (juce::String::repeatedString ("x", 1000)));
    ASSERT_TRUE (folder.getChildFile ("folder.sf2").createDirectory());
    const auto file = song ("one", { { 0.0, 0.5, 60 } });

    struct Case
    {
        juce::String path;
        const char* line;
    };

    // An empty path, a path with nothing there and a folder all count as missing. A file that
    // exists but cannot be read as a SoundFont is corrupt, and its size goes into the message.
    const Case cases[] = {
        { "", "audio: preview engine FAILED (soundfont missing)" },
        { folder.getChildFile ("none.sf2").getFullPathName(), "audio: preview engine FAILED (soundfont missing)" },
        { folder.getChildFile ("folder.sf2").getFullPathName(), "audio: preview engine FAILED (soundfont missing)" },
        { corrupt.getFullPathName(), "audio: preview engine FAILED (soundfont corrupt, 1000 bytes)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const qx::test::LogWatch watch;
        Engine failing;
        failing.prepare (rate, block);
        failing.startSoundFontLoad (c.path);
        ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return watch.has (c.line); }, 10000)) << watch.text();
        EXPECT_FALSE (failing.soundFontLoaded.load());

        // The song still loads; playing does nothing and the output stays untouched.
        EXPECT_TRUE (failing.loadMidi (file, 0, false));
        failing.play();
        EXPECT_FALSE (failing.playing.load());
        juce::AudioBuffer<float> buffer (2, block);
        buffer.clear();
        failing.process (buffer);
        EXPECT_EQ (buffer.getMagnitude (0, block), 0.0f);
    }
}

TEST_F (PlaybackTest, LoadsTheFileIntoASortedEventList)
{
    using M = juce::MidiMessage;
    const auto file = messageSong ("mixed", std::vector<M> {
                                         M::noteOn (1, 60, (juce::uint8) 90).withTimeStamp (0.0),
                                         M::controllerEvent (1, 7, 100).withTimeStamp (0.5),
                                         M::noteOn (2, 64, (juce::uint8) 80).withTimeStamp (1.0),
                                         M::programChange (2, 5).withTimeStamp (1.0),
                                         M::noteOn (1, 60, (juce::uint8) 0).withTimeStamp (1.0), // a note-off
                                         M::noteOff (2, 64).withTimeStamp (2.0),
                                         M::programChange (1, 9).withTimeStamp (3.0),
                                     });

    struct Expected
    {
        double time;
        int status, data1, data2, channel;
    };

    // What the loader should make of the file: channels count from 0, the controller is left out
    // and the note-on with velocity 0 has become a note-off. The three events at 1.0 come as
    // note-off, program change, note-on, so a repeated key is released before it sounds again and
    // a note starts with its new program.
    const std::vector<Expected> band = {
        { 0.0, 0x90, 60, 90, 0 },
        { 1.0, 0x80, 60, 0, 0 },
        { 1.0, 0xC0, 5, 0, 1 },
        { 1.0, 0x90, 64, 80, 1 },
        { 2.0, 0x80, 64, 0, 1 },
        { 3.0, 0xC0, 9, 0, 0 },
    };

    struct Case
    {
        int program;
        bool drums;
        bool multiChannel;
        int storedProgram;
    };

    // Program -1 without drums takes the programs from the file; a program number or the drum kit
    // applies to the whole song. Where no program applies, 0 is stored.
    for (const auto& c : { Case { -1, false, true, 0 }, Case { 7, false, false, 7 }, Case { -1, true, false, 0 } })
    {
        SCOPED_TRACE (juce::String (c.program) + (c.drums ? " drums" : ""));
        ASSERT_TRUE (engine->loadMidi (file, c.program, c.drums));
        const auto* list = engine->getCurrentSong();
        ASSERT_NE (list, nullptr);
        EXPECT_EQ (list->multiChannel, c.multiChannel);
        EXPECT_EQ (list->drums, c.drums);
        EXPECT_EQ (list->program, c.storedProgram);
        // The program change after the last note does not lengthen the song.
        EXPECT_DOUBLE_EQ (list->durationSeconds, 2.0);

        std::vector<Expected> expected;

        // Outside the multi-channel mode the two program changes are dropped, leaving four of the
        // six events. The notes keep the file's channels in each mode, so moving them to one
        // channel or the kit happens only while playing.
        for (const auto& e : band)
            if (e.status != 0xC0 || c.multiChannel)
                expected.push_back (e);

        ASSERT_EQ (list->events.size(), expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
        {
            SCOPED_TRACE (i);
            const auto& e = list->events[i];
            EXPECT_NEAR (e.timeSeconds, expected[i].time, 1.0e-9);
            EXPECT_EQ (e.status, expected[i].status);
            EXPECT_EQ (e.data1, expected[i].data1);
            EXPECT_EQ (e.data2, expected[i].data2);
            EXPECT_EQ (e.channel, expected[i].channel);
        }
    }
}

TEST_F (PlaybackTest, RefusesFilesWithoutNotesAndKeepsTheSong)
{
    using M = juce::MidiMessage;
    ASSERT_TRUE (engine->loadMidi (song ("good", { { 0.0, 1.0, 60 } }), 0, false));
    // A load that succeeds gives the song a new id, so an unchanged id shows that a refused file
    // has not replaced it.
    const auto id = engine->getCurrentSong()->id;

    // A valid MIDI file, but without a note there is nothing to play, so it is refused like the
    // text and the absent file.
    const auto controllers = messageSong ("controllers", std::vector<M> { M::controllerEvent (1, 7, 100).withTimeStamp (0.0),
                                                                   M::pitchWheel (1, 100).withTimeStamp (0.5) });
    const auto text = folder.getChildFile ("text.mid");
    ASSERT_TRUE (text.replaceWithText ("not a MIDI file"));

    for (const auto& file : { controllers, text, folder.getChildFile ("missing.mid") })
    {
        SCOPED_TRACE (file.getFileName());
        EXPECT_FALSE (engine->loadMidi (file, 0, false));
        ASSERT_NE (engine->getCurrentSong(), nullptr);
        EXPECT_EQ (engine->getCurrentSong()->id, id);
    }
}

TEST_F (PlaybackTest, PlayDoesNothingBeforeASongOrTheSoundFont)
{
    const auto file = song ("one", { { 0.0, 1.0, 60 } });
    engine->prepare (rate, block);
    ASSERT_TRUE (engine->loadMidi (file, 0, false));
    engine->play();
    EXPECT_FALSE (engine->playing.load());

    // The first half had a song and no font; a new engine gives the opposite, a font and no song.
    engine = std::make_unique<Engine>();
    loadFont();
    engine->play();
    EXPECT_FALSE (engine->playing.load());
}

TEST_F (PlaybackTest, PlayPauseStopAndSeekMoveThePosition)
{
    loadFont();
    ASSERT_TRUE (engine->loadMidi (song ("long", { { 0.0, 3.0, 60 } }), 0, false));
    engine->play();
    ASSERT_TRUE (engine->playing.load());

    render (10);
    // Ten blocks of 512 make 5120 samples; the position moves by whole blocks, and only while the
    // song plays.
    EXPECT_EQ (engine->positionSamples.load(), 10 * block);

    engine->pause();
    EXPECT_FALSE (engine->playing.load());
    EXPECT_GT (lastBlockPeak (render (1)), 0.0f); // the release tail is still rendered
    // Ten more blocks, about 0.11 seconds, let the release run out. The position must not move
    // meanwhile, though the engine is still rendering.
    render (10);
    EXPECT_EQ (engine->positionSamples.load(), 10 * block);
    EXPECT_EQ (sounding(), 0);

    engine->play();
    render (1);
    EXPECT_EQ (engine->positionSamples.load(), 11 * block);

    engine->seek (1.0);
    // The position is right as soon as seek() returns, before a block has been rendered.
    EXPECT_EQ (engine->positionSamples.load(), 48000);
    render (1);
    EXPECT_EQ (engine->positionSamples.load(), 48000 + block);

    engine->seek (100.0);
    // Clamped to the end of the last note, 3 x 48,000 = 144,000, and not to the end of the two
    // seconds the song runs on after it.
    EXPECT_EQ (engine->positionSamples.load(), 3 * 48000);
    engine->seek (-5.0);
    EXPECT_EQ (engine->positionSamples.load(), 0);
    render (2);
    EXPECT_EQ (engine->positionSamples.load(), 2 * block);

    engine->stop();
    EXPECT_FALSE (engine->playing.load());
    EXPECT_EQ (engine->positionSamples.load(), 0);
    render (3);
    EXPECT_EQ (engine->positionSamples.load(), 0);
    EXPECT_EQ (sounding(), 0);

    // Without a sample rate a seek has nothing to count in.
    Engine unprepared;
    unprepared.seek (1.0);
    EXPECT_EQ (unprepared.positionSamples.load(), 0);
}

TEST_F (PlaybackTest, SeekToZeroStillPlaysTheNotesAtZero)
{
    loadFont();
    ASSERT_TRUE (engine->loadMidi (song ("two", { { 0.0, 0.2, 60 }, { 2.0, 0.2, 62 } }), 0, false));
    engine->play();
    // 94 blocks are 48,128 samples, just over a second: the first note ended at sample 9600 and
    // the second starts at 96,000.
    EXPECT_EQ (lastBlockPeak (render (94)), 0.0f); // past the first note, before the second

    // An event exactly at the seek point counts as still to come. If it were taken as already
    // past, the first note would be lost whenever a song is restarted.
    engine->seek (0.0);
    EXPECT_GT (lastBlockPeak (render (1)), audible);
}

TEST_F (PlaybackTest, ANoteStartedBeforeTheSeekPointIsNotHeard)
{
    loadFont();
    ASSERT_TRUE (engine->loadMidi (song ("held", { { 0.0, 3.0, 60 } }), 0, false));
    engine->play();
    EXPECT_GT (lastBlockPeak (render (10)), audible);

    // The note runs until 3.0, but its note-on lies before the seek point. It is silenced and not
    // started again, while the song itself plays on.
    engine->seek (1.0);
    EXPECT_EQ (lastBlockPeak (render (3)), 0.0f);
    EXPECT_EQ (sounding(), 0);
    EXPECT_TRUE (engine->playing.load());
}

TEST_F (PlaybackTest, AnEventOnAChunkEndPlaysWithTheNextChunk)
{
    // Tick 512 at 1920 ticks a second is sample 12,800 at 48 kHz: the end of block 25.
    loadFont();
    ASSERT_TRUE (engine->loadMidi (song ("edge", { { 512.0 / 1920.0, 0.5, 60 } }), 0, false));
    engine->play();
    // Block 25 covers samples 12,288 to 12,799. A block takes its start and leaves out its end, so
    // the event at 12,800 waits for the next block and is not played twice.
    render (25);
    EXPECT_EQ (sounding(), 0);
    render (1);
    EXPECT_EQ (sounding(), 1);
}

TEST_F (PlaybackTest, SongEndsTwoSecondsAfterItsLastNote)
{
    // The last note ends at 0.5 s: the song ends at sample 120,000, within block 235.
    loadFont();
    ASSERT_TRUE (engine->loadMidi (song ("short", { { 0.0, 0.5, 60 } }), 0, false));
    engine->play();
    // 234 blocks end at sample 119,808, still 192 short of the end; the next block reaches 120,320
    // and passes it.
    render (234);
    EXPECT_TRUE (engine->playing.load());
    EXPECT_EQ (engine->positionSamples.load(), 234 * block);

    render (1);
    // Reaching the end stops the song and winds it back within the same block, with no stop()
    // needed.
    EXPECT_FALSE (engine->playing.load());
    EXPECT_EQ (engine->positionSamples.load(), 0);

    // Played again, it starts over.
    engine->play();
    EXPECT_GT (lastBlockPeak (render (1)), audible);
}

TEST_F (PlaybackTest, AddsThePreviewOnlyToChannelsZeroAndOneAtItsGain)
{
    loadFont();
    ASSERT_TRUE (engine->loadMidi (song ("note", { { 0.0, 0.3, 60, 127 } }), 0, false));

    // The same note from a synthesiser of our own, set up as the engine sets up its own.
    const auto reference = qx::test::loadSoundFont (sineFont());
    ASSERT_NE (reference, nullptr);
    reference->setMaxVoices (64);
    reference->setOutput (qx::SoundFontSynth::stereoPlanar, 48000.0f, 0.0f);
    reference->channelSetDrumKit (9);
    for (int c = 0; c < 16; ++c)
        if (reference->channel (c) != nullptr && c != 9)
            reference->channel (c)->presetIndex = (juce::uint16) reference->findPreset (0, 0);

    reference->channelNoteOn (0, 60, 1.0f);
    // Planar output: the first 512 values are the left channel and the next 512 the right.
    std::vector<float> planar (2 * block);

    engine->play();
    juce::AudioBuffer<float> buffer (4, block);
    juce::AudioBuffer<float> mono (1, block);
    auto heard = 0.0f;

    // 20 blocks are 10,240 samples, or 0.21 seconds. The note lasts 0.3, so its note-off never
    // comes and the reference synthesiser needs none.
    for (int b = 0; b < 20; ++b)
    {
        // The channels start at 0.1, 0.2, 0.3 and 0.4 so that adding can be told from overwriting:
        // the first two must keep their level under the preview, and the last two must stay
        // exactly as they were.
        for (int c = 0; c < 4; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.1f * (float) (c + 1), block);

        engine->process (buffer);
        reference->renderFloat (planar.data(), block);

        for (int i = 0; i < block; ++i)
        {
            ASSERT_NEAR (buffer.getSample (0, i), 0.1f + Engine::outputGain * planar[(size_t) i], 1.0e-6f) << b << ":" << i;
            ASSERT_NEAR (buffer.getSample (1, i), 0.2f + Engine::outputGain * planar[(size_t) (block + i)], 1.0e-6f) << b << ":" << i;
            ASSERT_EQ (buffer.getSample (2, i), 0.3f);
            ASSERT_EQ (buffer.getSample (3, i), 0.4f);
            heard = std::max (heard, std::abs (planar[(size_t) i]));
        }
    }

    // Two silent renderings would agree as well, so this makes sure that the comparison was made
    // on real sound.
    EXPECT_GT (heard, 0.1f);

    // A one-channel output gets the left half of the rendering alone.
    engine->seek (0.0);
    mono.clear();
    engine->process (mono);
    EXPECT_GT (mono.getMagnitude (0, block), audible);
}

TEST_F (PlaybackTest, ChannelModesChooseTheKitTheFilesProgramsOrOneProgram)
{
    using M = juce::MidiMessage;
    loadFont();
    const auto file = messageSong ("band", std::vector<M> {
                                        M::programChange (1, 5).withTimeStamp (0.0),
                                        M::programChange (2, 7).withTimeStamp (0.0),
                                        M::noteOn (1, 60, (juce::uint8) 100).withTimeStamp (0.1),
                                        M::noteOn (2, 62, (juce::uint8) 100).withTimeStamp (0.1),
                                        M::noteOn (10, 36, (juce::uint8) 100).withTimeStamp (0.1),
                                        M::noteOff (1, 60).withTimeStamp (1.0),
                                        M::noteOff (2, 62).withTimeStamp (1.0),
                                        M::noteOff (10, 36).withTimeStamp (1.0),
                                    });

    auto* synth = engine->getSynth();
    const auto kit = synth->findPreset (128, 0);

    struct Voice
    {
        int channel, preset;
    };

    // Each case lists by key the channel and preset its voice should have. Channels count from 0
    // here, so the file's channel 10 is 9.
    struct Case
    {
        const char* what;
        int program;
        bool drums;
        std::map<int, Voice> byKey;
    };

    // The last case repeats the first because the single-program cases change the presets of the
    // channels, and none of that may remain when the file's own programs apply again.
    const Case cases[] = {
        { "band app: the file's channels and programs, channel 10 on the kit", -1, false, { { 60, { 0, synth->findPreset (0, 5) } }, { 62, { 1, synth->findPreset (0, 7) } }, { 36, { 9, kit } } } },
        { "drums app: every note on the kit", 0, true, { { 60, { 9, kit } }, { 62, { 9, kit } }, { 36, { 9, kit } } } },
        { "one program for every note", 7, false, { { 60, { 0, synth->findPreset (0, 7) } }, { 62, { 0, synth->findPreset (0, 7) } }, { 36, { 0, synth->findPreset (0, 7) } } } },
        { "the band app again, after a single program", -1, false, { { 60, { 0, synth->findPreset (0, 5) } }, { 62, { 1, synth->findPreset (0, 7) } }, { 36, { 9, kit } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (engine->loadMidi (file, c.program, c.drums));
        engine->play();
        // 20 blocks reach 0.21 seconds, inside the notes that sound from 0.1 to 1.0.
        render (20);

        std::map<int, std::pair<int, int>> expected;

        for (const auto& [key, voice] : c.byKey)
            expected[key] = { voice.channel, voice.preset };

        EXPECT_EQ (soundingVoices(), expected);
    }
}

TEST_F (PlaybackTest, LoadingTheSameSongAgainDoesNotInterruptIt)
{
    loadFont();
    const auto file = song ("long", { { 0.0, 3.0, 60 } });
    ASSERT_TRUE (engine->loadMidi (file, 0, false));
    const auto id = engine->getCurrentSong()->id;
    engine->play();
    render (20);

    // The same file, program and drum setting make the same song, so this call reports success and
    // changes nothing: id, position and sounding note all stay.
    EXPECT_TRUE (engine->loadMidi (file, 0, false));
    EXPECT_EQ (engine->getCurrentSong()->id, id);
    EXPECT_TRUE (engine->playing.load());
    EXPECT_GT (lastBlockPeak (render (1)), audible);
    EXPECT_EQ (engine->positionSamples.load(), 21 * block);

    // Another program is another song: a full reload that stops and starts again from 0.
    EXPECT_TRUE (engine->loadMidi (file, 5, false));
    EXPECT_NE (engine->getCurrentSong()->id, id);
    EXPECT_FALSE (engine->playing.load());
    EXPECT_EQ (engine->positionSamples.load(), 0);
    render (3);
    EXPECT_EQ (sounding(), 0);
    engine->play();
    render (1);
    EXPECT_EQ (engine->positionSamples.load(), block);
}

TEST_F (PlaybackTest, OwnOutputDeviceUnavailableIsReportedAndNothingPlays)
{
    // With a configuration of its own in place, a device may well open, and the failure this test
    // needs would not happen.
    if (juce::SystemStats::getEnvironmentVariable ("ALSA_CONFIG_PATH", {}).isNotEmpty())
        GTEST_SKIP() << "a private audio configuration is in place";

    loadFont();
    ASSERT_TRUE (engine->loadMidi (song ("one", { { 0.0, 1.0, 60 } }), 0, false));
    auto reports = 0;
    engine->onOutputUnavailable = [&reports] { ++reports; };
    engine->setUseOwnOutputDevice (true);
    // The device is opened within play(), so a failure has already been reported and playback
    // called off when the call returns.
    engine->play();

    if (engine->isOwnOutputOpen())
        GTEST_SKIP() << "this machine has an audio output";

    EXPECT_FALSE (engine->playing.load());
    EXPECT_EQ (reports, 1);
    EXPECT_TRUE (log.has ("playback: own output device unavailable"));

    // Without the callback installed it is only logged.
    engine->onOutputUnavailable = nullptr;
    engine->play();
    EXPECT_EQ (reports, 1);
}

TEST_F (PlaybackTest, OwnOutputDeviceOpensOnPlayAndClosesAfterTheSongStops)
{
    const qx::test::ScopedNullAudioOutput nullOutput;
    loadFont();
    // The second note, ten hours in, keeps the song from ending by itself while the closing times
    // are measured.
    const auto hours = song ("hours", { { 0.0, 1.0, 60 }, { 36000.0, 1.0, 62 } });
    const auto shortSong = song ("short", { { 0.0, 0.1, 60 } });
    ASSERT_TRUE (engine->loadMidi (hours, 0, false));
    auto unavailable = 0;
    engine->onOutputUnavailable = [&unavailable] { ++unavailable; };
    engine->setUseOwnOutputDevice (true);

    engine->play();

    if (! engine->isOwnOutputOpen())
        GTEST_SKIP() << "the null ALSA device cannot be opened here";

    EXPECT_EQ (unavailable, 0);
    EXPECT_TRUE (engine->playing.load());
    EXPECT_GT (engine->sampleRate.load(), 0.0);
    // The device's own thread plays the song.
    EXPECT_TRUE (qx::test::runMessageLoopUntil ([this] { return engine->positionSamples.load() > 10 * block; }, 5000));

    // Checks that the device closes, but not too early. The lower bound is 140 where 150 ms are
    // expected, which leaves room for timer inaccuracy; the upper one only keeps the test from
    // hanging.
    const auto closesWithin = [this] (int fromMs, int toMs)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto closed = qx::test::runMessageLoopUntil ([this] { return ! engine->isOwnOutputOpen(); }, toMs);
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        EXPECT_TRUE (closed) << "still open after " << toMs << " ms";
        EXPECT_GE (elapsed, fromMs);
    };

    // Stop: closed 150 ms later.
    engine->stop();
    EXPECT_TRUE (engine->isOwnOutputOpen());
    closesWithin (140, 2000);

    // Played again within the 150 ms, the device stays open.
    engine->play();
    ASSERT_TRUE (engine->isOwnOutputOpen());
    engine->stop();
    qx::test::runMessageLoopFor (50);
    // Playing again has to call off the close that is already due. The 300 ms that follow go well
    // past it, so a close still pending would be seen.
    engine->play();
    qx::test::runMessageLoopFor (300);
    EXPECT_TRUE (engine->isOwnOutputOpen());
    EXPECT_TRUE (engine->playing.load());

    // Replaced by another song: closed as after a stop.
    ASSERT_TRUE (engine->loadMidi (shortSong, 0, false));
    EXPECT_FALSE (engine->playing.load());
    closesWithin (140, 2000);

    // A song that ends by itself closes the device too.
    engine->play();
    ASSERT_TRUE (engine->isOwnOutputOpen());
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([this] { return ! engine->playing.load(); }, 10000));
    // The wait starts only when the loop notices that the song has ended, by which time part of
    // the 150 ms may be over, hence the lower bound of 100.
    closesWithin (100, 2000);

    // Switching the own device off closes it at once.
    engine->play();
    ASSERT_TRUE (engine->isOwnOutputOpen());
    // The song is still playing here, so this path must close the device without the delay that
    // follows a stop.
    engine->setUseOwnOutputDevice (false);
    EXPECT_FALSE (engine->isOwnOutputOpen());
}

TEST_F (PlaybackTest, RefusesAFileWhoseTimeDivisionGivesNoTimes)
{
    ASSERT_TRUE (engine->loadMidi (song ("good", { { 0.0, 1.0, 60 } }), 0, false));
    const auto id = engine->getCurrentSong()->id;

    // A valid file but for its time division: SMPTE, 25 frames a second, 0 ticks per frame.
    const juce::uint8 bytes[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0xE7, 0x00,
                                  'M', 'T', 'r', 'k', 0, 0, 0, 12,
                                  0x00, 0x90, 60, 100,
                                  0x60, 0x80, 60, 0,
                                  0x00, 0xFF, 0x2F, 0x00 };
    const auto file = folder.getChildFile ("smpte.mid");
    ASSERT_TRUE (file.replaceWithData (bytes, sizeof (bytes)));

    // The three pairs stand for one program, the file's own programs and the drum kit; the refusal
    // must not depend on the mode.
    for (const auto& [program, drums] : { std::pair { 0, false }, { -1, false }, { 0, true } })
    {
        SCOPED_TRACE (program);
        EXPECT_FALSE (engine->loadMidi (file, program, drums));
        ASSERT_NE (engine->getCurrentSong(), nullptr);
        EXPECT_EQ (engine->getCurrentSong()->id, id);
        EXPECT_DOUBLE_EQ (engine->getDurationSeconds(), 1.0);
    }
}

TEST_F (PlaybackTest, ANewSongStartsAtZeroWhateverWasSeekedBefore)
{
    loadFont();
    const auto first = song ("first", { { 0.0, 5.0, 60 } });
    const auto second = song ("second", { { 0.0, 5.0, 62 } });

    struct Case
    {
        const char* what;
        std::function<void()> beforePlaying;
    };

    // Both cases leave a seek to 3.0 that no audio block has carried out. Loading another song or
    // stopping must cancel it.
    const Case cases[] = {
        { "stop, seek, load another song", [&] { engine->stop(); engine->seek (3.0); ASSERT_TRUE (engine->loadMidi (second, 0, false)); } },
        { "seek, then stop", [&] { engine->seek (3.0); engine->stop(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (engine->loadMidi (first, 0, false));
        engine->play();
        render (4);

        // No audio block between the commands, as in the plug-in once its own device is closed.
        c.beforePlaying();
        engine->play();
        const auto audio = render (1);
        // If the old seek survived, the position would be 144,000 + 512 = 144,512 here, and the
        // note at 0 would be skipped.
        EXPECT_EQ (engine->positionSamples.load(), block);
        EXPECT_GT (lastBlockPeak (audio), audible); // the note at 0 is heard
    }
}

TEST_F (PlaybackTest, ASeekIntoABandSongKeepsEveryInstrumentsProgram)
{
    using M = juce::MidiMessage;
    loadFont();
    // The program changes are laid out around the two seek points: the second channel goes 7, 5,
    // 7, so only the last one before 1.9 may count, and the third channel plays once before its
    // first program change at 1.0.
    const auto file = messageSong ("band", std::vector<M> {
                                        M::programChange (1, 5).withTimeStamp (0.0),
                                        M::programChange (2, 7).withTimeStamp (0.0),
                                        M::noteOn (3, 67, (juce::uint8) 100).withTimeStamp (0.2),
                                        M::noteOff (3, 67).withTimeStamp (0.6),
                                        M::programChange (3, 7).withTimeStamp (1.0),
                                        M::programChange (2, 5).withTimeStamp (1.0),
                                        M::programChange (2, 7).withTimeStamp (1.5),
                                        M::noteOn (1, 64, (juce::uint8) 100).withTimeStamp (2.0),
                                        M::noteOn (2, 65, (juce::uint8) 100).withTimeStamp (2.0),
                                        M::noteOn (3, 69, (juce::uint8) 100).withTimeStamp (2.0),
                                        M::noteOn (10, 36, (juce::uint8) 100).withTimeStamp (2.0),
                                        M::noteOff (1, 64).withTimeStamp (3.0),
                                        M::noteOff (2, 65).withTimeStamp (3.0),
                                        M::noteOff (3, 69).withTimeStamp (3.0),
                                        M::noteOff (10, 36).withTimeStamp (3.0),
                                    });

    auto* synth = engine->getSynth();
    using Heard = std::map<int, std::pair<int, int>>;

    ASSERT_TRUE (engine->loadMidi (file, -1, false));

    // Clicked into before playing: the programs set before the seek point still hold.
    engine->seek (1.9);
    engine->play();
    // From 1.9 seconds, sample 91,200, 20 blocks lead to 101,440, just past the chord at 96,000.
    render (20);
    EXPECT_EQ (soundingVoices(), (Heard { { 64, { 0, synth->findPreset (0, 5) } },
                                 { 65, { 1, synth->findPreset (0, 7) } },
                                 { 69, { 2, synth->findPreset (0, 7) } },
                                 { 36, { 9, synth->findPreset (128, 0) } } }));

    // Back before a channel's first program change: it has the song's starting preset again.
    engine->seek (0.15);
    // From sample 7200, ten blocks lead to 12,320, past the note at 9600. The voices of the chord
    // must have died away by then, as the map has to hold this one key alone.
    render (10);
    EXPECT_EQ (soundingVoices(), (Heard { { 67, { 2, synth->findPreset (0, 0) } } }));
}

TEST_F (PlaybackTest, ASongLongerThanAnySampleCountSeeksAndEndsWithoutWrappingRound)
{
    // One tick a beat at the slowest tempo, and 45,000 of the longest deltas between note
    // events: about 2 * 10^14 s, whose sample count at 48 kHz lies past 2^63.
    juce::MemoryOutputStream track;
    // Sets the tempo to 0xffffff microseconds a beat, about 16.8 seconds. The lengths are given by
    // hand because these strings contain zero bytes, where a plain string would end.
    track.write ("\x00\xff\x51\x03\xff\xff\xff", 7);

    for (int i = 0; i < 45000; ++i)
        track.write (i % 2 == 0 ? "\xff\xff\xff\x7f\x90\x3c\x64" : "\xff\xff\xff\x7f\x80\x3c\x00", 7);

    track.write ("\x00\xff\x2f\x00", 4);

    juce::MemoryOutputStream file;
    file.write ("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x01MTrk", 18);
    file.writeIntBigEndian ((int) track.getDataSize());
    file << track.getMemoryBlock();

    const auto song = folder.getChildFile ("endless.mid");
    ASSERT_TRUE (song.replaceWithData (file.getData(), file.getDataSize()));

    loadFont();
    ASSERT_TRUE (engine->loadMidi (song, 0, false));
    // 2^63 is about 9.22 x 10^18, so the song's end cannot be held as a 64-bit sample count; this
    // makes sure that the test really gets there.
    ASSERT_GT (engine->getDurationSeconds() * rate, 9.3e18);

    engine->seek (engine->getDurationSeconds());
    // The position must stop at a huge positive value. A conversion that wrapped round would give
    // a negative one, and the song would start somewhere else.
    EXPECT_GT (engine->positionSamples.load(), (juce::int64) 1 << 62);

    // Played from there, it ends at once, as any song does past its last note.
    engine->play();
    render (1);
    EXPECT_FALSE (engine->playing.load());
    EXPECT_EQ (engine->positionSamples.load(), 0);
}
