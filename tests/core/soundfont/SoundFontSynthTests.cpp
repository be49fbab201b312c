/*
 * Plays notes from small generated fonts and measures the rendered audio: its frequency, level,
 * balance between the channels, and how long voices live. Most tests follow one path: build a
 * font, pass it to prepare, send note events to a channel, render some frames, then look at the
 * samples or at the voice list. Envelopes and sample positions advance only while frames are
 * rendered, so the number of frames rendered between two events is the time between them. The
 * fonts mostly use a looped sine with known root key and period, which lets expected results be
 * worked out by hand.
 */
#include <gtest/gtest.h>

#include "core/soundfont/SoundFontSynth.h"
#include "core/soundfont/SoundFontUnits.h"
#include "support/AllocationCounter.h"
#include "support/SoundFontWriter.h"

using qx::test::SoundFontWriter;
using W = SoundFontWriter;

namespace
{
constexpr int sineLength = 1000; // ten periods of 100 samples: 441 Hz at 44,100 Hz

/** A looped sine (root key 69) under preset 0:0 with the given instrument generators. */
juce::MemoryBlock loopedSineFont (std::vector<W::Generator> generators = {}, juce::uint32 sampleRate = 44100, int correction = 0, int loopMode = 1)
{
    W writer;
    // The loop spans the whole sample, ten full periods, so the wrap from the last sample to the
    // first continues the sine without a jump that would disturb the measurements.
    const auto sample = writer.addSample ("sine", W::sine (sineLength, 100), sampleRate, 69, correction, 0, sineLength);
    generators.push_back (W::gen (W::sampleModes, loopMode));
    writer.addSimplePreset ("sine", 0, 0, sample, generators);
    return writer.build();
}

// Loads a font and makes it ready to play with 64 voices, the given output and 0 dB of gain. A
// font that fails to load comes back as null, and the caller has to deal with it.
std::unique_ptr<qx::SoundFontSynth> prepare (const juce::MemoryBlock& font, int mode = qx::SoundFontSynth::stereoPlanar, float rate = 44100.0f)
{
    auto synth = qx::test::loadSoundFont (font);

    if (synth != nullptr)
    {
        synth->setMaxVoices (64);
        synth->setOutput (mode, rate, 0.0f);

        // Asking for a channel creates it. Notes sent to a channel that does not exist are
        // ignored, so all 16 are made before any test plays.
        for (int c = 0; c < 16; ++c)
            synth->channel (c);
    }

    return synth;
}

/** Planar stereo: the left samples, then the right. */
struct Stereo
{
    std::vector<float> left, right;
};

// Splits the buffer in the middle, which fits planar output. In mono the second half keeps the
// zeros it was created with, so right is silent. Interleaved output can't be split this way.
Stereo render (qx::SoundFontSynth& synth, int frames)
{
    std::vector<float> buffer ((size_t) frames * 2);
    synth.renderFloat (buffer.data(), frames);
    return { { buffer.begin(), buffer.begin() + frames }, { buffer.begin() + frames, buffer.end() } };
}

// Root mean square from index from to the end, which lets a test leave out the start of a note.
// The index must be smaller than the size, or the division has nothing to divide by.
double rms (const std::vector<float>& x, size_t from = 0)
{
    double sum = 0;
    for (auto i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (x.size() - from));
}

// Measures pitch from the upward zero crossings, placing each between two samples by linear
// interpolation: from -1 to 3 the crossing lies 1 / (1 + 3) = 0.25 of the way. There must be at
// least two crossings, or last - first is zero.
double frequencyOf (const std::vector<float>& x, double rate)
{
    double first = -1, last = -1;
    int crossings = 0;

    for (size_t i = 1; i < x.size(); ++i)
    {
        if (x[i - 1] < 0 && x[i] >= 0)
        {
            const auto t = (double) (i - 1) + x[i - 1] / (x[i - 1] - x[i]);

            if (first < 0)
                first = t;

            last = t;
            ++crossings;
        }
    }

    // A number of crossings encloses one period fewer, hence the minus one. Averaging over all
    // periods makes the result far finer than a single period could give.
    return (crossings - 1) * rate / (last - first);
}

double cents (double measured, double expected)
{
    return 1200.0 * std::log2 (measured / expected);
}

// One entry per voice, so a key with two layers appears twice. Sorting makes the result
// independent of which voice slots were used and puts the highest key at the back.
std::vector<int> keysOfPlayingVoices (qx::SoundFontSynth& synth)
{
    std::vector<int> keys;
    for (const auto& v : synth.getVoices())
        if (v.isPlaying())
            keys.push_back (v.playingKey);
    std::sort (keys.begin(), keys.end());
    return keys;
}
} // namespace

TEST (SoundFontSynth, PlaysKeysAtTheirPitchFromTheRootKey)
{
    // The sine has 100 samples per period, so at the root key it sounds at sample rate / 100: 441
    // Hz for 44100 and 220.5 Hz for 22050. Each semitone multiplies that by 2^(1/12). With scale
    // tuning 50 a key counts for half a semitone, so the 12 keys from 69 to 81 make 600 cents, a
    // factor of 2^0.5.
    const struct
    {
        const char* what;
        std::vector<W::Generator> generators;
        int key;
        juce::uint32 sampleRate;
        int correction;
        float outputRate;
        double expectedHz;
    } cases[] = {
        { "the root key plays the sample as recorded", {}, 69, 44100, 0, 44100.0f, 441.0 },
        { "an octave up", {}, 81, 44100, 0, 44100.0f, 882.0 },
        { "an octave down", {}, 57, 44100, 0, 44100.0f, 220.5 },
        { "a semitone up", {}, 70, 44100, 0, 44100.0f, 441.0 * std::pow (2.0, 1.0 / 12.0) },
        { "coarse tune", { W::gen (W::coarseTune, 2) }, 69, 44100, 0, 44100.0f, 441.0 * std::pow (2.0, 2.0 / 12.0) },
        { "fine tune", { W::gen (W::fineTune, -50) }, 69, 44100, 0, 44100.0f, 441.0 * std::pow (2.0, -0.5 / 12.0) },
        { "the sample's pitch correction", {}, 69, 44100, 10, 44100.0f, 441.0 * std::pow (2.0, 0.1 / 12.0) },
        { "half a semitone per key", { W::gen (W::scaleTuning, 50) }, 81, 44100, 0, 44100.0f, 441.0 * std::pow (2.0, 0.5) },
        { "an overriding root key", { W::gen (W::overridingRootKey, 60) }, 60, 44100, 0, 44100.0f, 441.0 },
        { "a sample recorded at half the rate", {}, 69, 22050, 0, 44100.0f, 220.5 },
        { "another output rate", {}, 69, 44100, 0, 48000.0f, 441.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto synth = prepare (loopedSineFont (c.generators, c.sampleRate, c.correction), qx::SoundFontSynth::stereoPlanar, c.outputRate);
        ASSERT_NE (synth, nullptr);
        synth->channelNoteOn (0, c.key, 1.0f);
        // Renders one second whatever the output rate, which holds at least about 220 periods in
        // these cases. The tolerance of one cent is roughly 0.25 Hz at 441 Hz.
        const auto out = render (*synth, (int) c.outputRate);
        EXPECT_NEAR (cents (frequencyOf (out.left, c.outputRate), c.expectedHz), 0.0, 1.0);
    }
}

TEST (SoundFontSynth, FollowsTheVelocityAndAttenuationCurves)
{
    // Returns the level of a held note in decibels, leaving out the first 1024 frames. The checks
    // compare it with the level at full velocity, so the sine's own level and the pan gain cancel
    // out.
    const auto level = [] (float velocity, int attenuation)
    {
        auto synth = prepare (loopedSineFont ({ W::gen (W::initialAttenuation, attenuation) }));
        synth->channelNoteOn (0, 69, velocity);
        return qx::gainToDecibels ((float) rms (render (*synth, 8192).left, 1024));
    };

    const auto full = level (1.0f, 0);
    // Velocity acts as a linear gain: 20 * log10 (1 / 127) = -42.08 dB and 20 * log10 (0.5) =
    // -6.02 dB. Attenuation counts in tenths of a decibel, so 100 and 600 take off 10 units per
    // decibel times ten: the region values 1.0 and 6.0.
    EXPECT_NEAR (level (1.0f / 127.0f, 0) - full, -42.08, 0.05);
    EXPECT_NEAR (level (0.5f, 0) - full, -6.02, 0.05);
    EXPECT_NEAR (level (1.0f, 100) - full, -1.0, 0.05);
    EXPECT_NEAR (level (1.0f, 600) - full, -6.0, 0.05);
}

TEST (SoundFontSynth, PansWithTheSquareRootLaw)
{
    const auto play = [] (int panAmount, int mode)
    {
        auto synth = prepare (loopedSineFont ({ W::gen (W::pan, panAmount) }), mode);
        synth->channelNoteOn (0, 69, 1.0f);
        return render (*synth, 4096);
    };

    const auto hardLeft = play (-500, qx::SoundFontSynth::stereoPlanar);
    EXPECT_GT (rms (hardLeft.left), 0.1);
    // Exactly zero, not merely small: at the far left the right gain is the square root of 0.
    EXPECT_EQ (rms (hardLeft.right), 0.0);

    const auto centre = play (0, qx::SoundFontSynth::stereoPlanar);
    EXPECT_NEAR (rms (centre.left) / rms (centre.right), 1.0, 1e-6);

    const auto quarterRight = play (250, qx::SoundFontSynth::stereoPlanar);
    // A pan of 250 is 0.25 on a scale from -0.5 to 0.5. The right gain is then sqrt (0.5 + 0.25)
    // and the left sqrt (0.5 - 0.25), a ratio of about 1.73. In the centre both are sqrt (0.5).
    EXPECT_NEAR (rms (quarterRight.right) / rms (quarterRight.left), std::sqrt (0.75 / 0.25), 1e-4);
    EXPECT_NEAR (rms (quarterRight.left), rms (centre.left) * std::sqrt (0.25 / 0.5), 1e-4);

    // Mono ignores pan: the full note, in the first half of the buffer only.
    const auto mono = play (-500, qx::SoundFontSynth::mono);
    EXPECT_NEAR (rms (mono.left), rms (centre.left) / std::sqrt (0.5), 1e-4);

    // Interleaved: left and right alternate.
    auto synth = prepare (loopedSineFont ({ W::gen (W::pan, -500) }), qx::SoundFontSynth::stereoInterleaved);
    synth->channelNoteOn (0, 69, 1.0f);
    std::vector<float> frames (2 * 512);
    synth->renderFloat (frames.data(), 512);
    for (size_t i = 0; i < 512; ++i)
        EXPECT_EQ (frames[2 * i + 1], 0.0f);
    // Frame 25 is a quarter of the 100-sample period, the crest of the sine, so the comparison is
    // made where the signal is large. The left sample of frame i sits at 2 * i.
    EXPECT_NEAR (frames[2 * 25], hardLeft.left[25], 1e-6);
}

TEST (SoundFontSynth, EndsOrLoopsAsTheLoopModeSays)
{
    // Returns how many voices are left after holding a note and, if asked, releasing it. The
    // release lasts 1200 timecents, two seconds or 88200 frames, so no case here ends because its
    // release ran out.
    const auto activeAfter = [] (int loopMode, int heldFrames, int releasedFrames)
    {
        auto synth = prepare (loopedSineFont ({ W::gen (W::releaseVolEnv, 1200) }, 44100, 0, loopMode));
        synth->channelNoteOn (0, 69, 1.0f);
        render (*synth, heldFrames);

        if (releasedFrames > 0)
        {
            synth->channelNoteOff (0, 69);
            render (*synth, releasedFrames);
        }

        return synth->activeVoiceCount();
    };

    // Without a loop the voice ends at the sample's end, though its envelope still sustains.
    EXPECT_EQ (activeAfter (0, 900, 0), 1);
    // At the root key one sample is used per frame, so the 1000 samples last 1000 frames: the
    // voice is there after 900 and gone after 1100.
    EXPECT_EQ (activeAfter (0, 1100, 0), 0);
    EXPECT_EQ (activeAfter (1, 20000, 0), 1);
    // A plain loop goes on through the release, so the voice outlives 2000 further frames. With
    // mode 3, at most 1000 samples remain once looping stops, and 1200 frames are enough to finish
    // them.
    EXPECT_EQ (activeAfter (1, 20000, 2000), 1);
    EXPECT_EQ (activeAfter (3, 20000, 0), 1);
    // Loop until release stops looping at the note-off and plays on to the sample's end.
    EXPECT_EQ (activeAfter (3, 20000, 1200), 0);
}

TEST (SoundFontSynth, EndsAReleaseOnceItFallsBelowTheNoiseFloor)
{
    // A two-second release falls 80 dB: at full level it plays out whole; 20 dB down it crosses
    // the -90 dB floor after 70.5 of them, about 1.76 s.
    const struct
    {
        float gainDB;
        double releasedSeconds;
        // The times lie just before and just after each expected end. At 1.82 seconds the
        // full-level voice still sounds while the one 20 dB lower is gone, so that pair shows that
        // the floor, and not the release time, ended it.
        int expectedVoices;
    } cases[] = { { 0.0f, 1.82, 1 }, { 0.0f, 2.02, 0 }, { -20.0f, 1.70, 1 }, { -20.0f, 1.82, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.gainDB) + " dB, " + juce::String (c.releasedSeconds) + " s");
        auto synth = prepare (loopedSineFont ({ W::gen (W::releaseVolEnv, 1200) }));
        // Replaces the 0 dB set by prepare. It comes before the note so that the voice has this
        // gain from its first frame.
        synth->setOutput (qx::SoundFontSynth::stereoPlanar, 44100.0f, c.gainDB);
        synth->channelNoteOn (0, 69, 1.0f);
        render (*synth, 4410);
        synth->channelNoteOff (0, 69);
        render (*synth, (int) (c.releasedSeconds * 44100.0));
        EXPECT_EQ (synth->activeVoiceCount(), c.expectedVoices);
    }
}

TEST (SoundFontSynth, SkipsTheFilterOnlyWhenItIsWideOpen)
{
    // An 11 kHz tone at its root key: each output sample is a stored sample, filtered or not.
    const struct
    {
        const char* what;
        std::vector<W::Generator> generators;
        // Whether the output must match the stored samples. An empty generator list leaves the
        // cutoff at its default, which is also the highest value the loader lets through.
        bool unfiltered;
    } cases[] = {
        { "the highest cutoff", {}, true },
        { "a resonance", { W::gen (W::initialFilterQ, 100) }, false },
        { "a lower cutoff", { W::gen (W::initialFilterFc, 13000) }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        W writer;
        // Four samples per period at 44100 Hz give 11025 Hz, high enough for a lowpass to leave a
        // clear mark on it.
        const auto tone = W::sine (1000, 4.0);
        auto generators = c.generators;
        generators.push_back (W::gen (W::sampleModes, 1));
        writer.addSimplePreset ("tone", 0, 0, writer.addSample ("tone", tone, 44100, 69, 0, 0, 1000), generators);
        auto synth = prepare (writer.build());
        synth->channelNoteOn (0, 69, 1.0f);
        const auto out = render (*synth, 256);
        double largestDifference = 0.0;

        // The expected output is the stored sample scaled to a range of 1 and multiplied by the
        // centre pan gain, sqrt (0.5). The comparison needs one stored sample per frame, which the
        // root key and equal rates ensure.
        for (size_t i = 0; i < out.left.size(); ++i)
            largestDifference = std::max (largestDifference, std::abs (out.left[i] - std::sqrt (0.5) * tone[i] / 32767.0));

        // Compares two truth values, so the test fails both when the open filter alters the sound
        // and when a filter that should act leaves it as it was.
        EXPECT_EQ (largestDifference < 1.0e-6, c.unfiltered) << largestDifference;
    }
}

TEST (SoundFontSynth, MixesManyVoicesInPlanarStereoAsInInterleaved)
{
    // Planar stereo mixes the voices several at a time, interleaved one at a time: the same
    // notes must sound the same. Loops long and shorter than a step, samples that end within a
    // block, moving cutoffs with resonance and vibrato, at pitches from an octave down to two up.
    W writer;
    const auto longLoop = writer.addSample ("long", W::sine (1000, 100.0), 44100, 60, 0, 0, 1000);
    // The loop from 500 to 503 is three samples long, exactly one period of this sine, so a voice
    // may pass the loop end more than once in a single step.
    const auto shortLoop = writer.addSample ("short", W::sine (600, 3.0), 44100, 60, 0, 500, 503);
    const auto once = writer.addSample ("once", W::sine (1500, 37.0), 44100, 60);
    const auto instrument = writer.addInstrument ("mixed");
    writer.addInstrumentZone (instrument, { W::range (W::keyRange, 0, 127), W::gen (W::initialFilterFc, 6000), W::gen (W::initialFilterQ, 60),
                                            W::gen (W::modEnvToFilterFc, 3000), W::gen (W::decayModEnv, -1200), W::gen (W::sustainModEnv, 500),
                                            W::gen (W::vibLfoToPitch, 30), W::gen (W::freqVibLfo, 0), W::gen (W::releaseVolEnv, -1200),
                                            W::gen (W::sampleModes, 1), W::gen (W::sampleID, longLoop) });
    // The key ranges overlap, so one note can start several regions: key 48 starts two, and key 60
    // starts all three. That mixes voices with different loops and filters in the same block.
    writer.addInstrumentZone (instrument, { W::range (W::keyRange, 40, 90), W::gen (W::initialFilterFc, 9000), W::gen (W::modLfoToFilterFc, 1200),
                                            W::gen (W::freqModLfo, 1200), W::gen (W::sampleModes, 1), W::gen (W::sampleID, shortLoop) });
    writer.addInstrumentZone (instrument, { W::range (W::keyRange, 50, 127), W::gen (W::sampleID, once) });
    const auto preset = writer.addPreset ("mixed", 0, 0);
    writer.addPresetZone (preset, { W::gen (W::instrumentGenerator, instrument) });
    const auto font = writer.build();

    const auto play = [&font] (int mode)
    {
        auto synth = prepare (font, mode);
        std::vector<float> block (2 * 300), out;

        // Blocks 0 to 11 start notes on channel b % 4, and from block 6 on notes are released on
        // the channel used six blocks earlier. The last eight blocks only release, so the mix
        // thins out as voices end at different times.
        for (int b = 0; b < 20; ++b)
        {
            // Blocks of 300 frames: the chunks do not line up with them.
            for (int key = 48 + b % 3; key <= 84 && b < 12; key += 5)
                synth->channelNoteOn (b % 4, key + b, 0.5f + 0.02f * (float) b);

            for (int key = 48; key <= 100 && b >= 6; ++key)
                synth->channelNoteOff ((b - 6) % 4, key);

            synth->renderFloat (block.data(), 300);

            for (int i = 0; i < 300; ++i)
            {
                const auto interleaved = mode == qx::SoundFontSynth::stereoInterleaved;
                // Both layouts are put into the same order, left then right for each frame, so
                // equal positions in the two results mean the same sample.
                out.push_back (interleaved ? block[(size_t) (2 * i)] : block[(size_t) i]);
                out.push_back (interleaved ? block[(size_t) (2 * i + 1)] : block[(size_t) (300 + i)]);
            }
        }

        return out;
    };

    const auto planar = play (qx::SoundFontSynth::stereoPlanar);
    const auto interleaved = play (qx::SoundFontSynth::stereoInterleaved);
    ASSERT_EQ (planar.size(), interleaved.size());
    float peak = 0.0f, largestDifference = 0.0f;

    for (size_t i = 0; i < planar.size(); ++i)
    {
        peak = std::max (peak, std::abs (interleaved[i]));
        largestDifference = std::max (largestDifference, std::abs (planar[i] - interleaved[i]));

    }

    // Shows that there was plenty of sound to compare, since two silent outputs would also agree.
    // The limit below is relative to the peak and leaves room for rounding when the voices are
    // summed in another order.
    EXPECT_GT (peak, 1.0f);
    EXPECT_LT (largestDifference, peak * 1.0e-5f);
}

TEST (SoundFontSynth, ReleasesLayeredRegionsTogetherAndRepeatedKeysOldestFirst)
{
    W writer;
    const auto sample = writer.addSample ("sine", W::sine (sineLength, 100), 44100, 69, 0, 0, sineLength);
    const auto instrument = writer.addInstrument ("layers");
    // The two zones are identical and cover the same keys, so each note takes two voices.
    writer.addInstrumentZone (instrument, { W::gen (W::sampleModes, 1), W::gen (W::releaseVolEnv, 1200), W::gen (W::sampleID, sample) });
    writer.addInstrumentZone (instrument, { W::gen (W::sampleModes, 1), W::gen (W::releaseVolEnv, 1200), W::gen (W::sampleID, sample) });
    writer.addPresetZone (writer.addPreset ("layers", 0, 0), { W::gen (W::instrumentGenerator, instrument) });
    auto synth = prepare (writer.build());

    // Lists the playing voices in slot order, each with the number of the note that started it and
    // whether its envelope is in release. Both layers of a note carry the same playIndex, which is
    // what ties them together.
    const auto releasing = [&synth]
    {
        std::vector<std::pair<juce::uint32, bool>> states;
        for (const auto& v : synth->getVoices())
            if (v.isPlaying())
                states.push_back ({ v.playIndex, v.ampEnv.segment == qx::VoiceEnvelope::release });
        return states;
    };

    synth->channelNoteOn (0, 60, 1.0f);
    synth->channelNoteOn (0, 60, 1.0f);
    render (*synth, 256);
    using States = std::vector<std::pair<juce::uint32, bool>>;
    EXPECT_EQ (releasing(), (States { { 0, false }, { 0, false }, { 1, false }, { 1, false } }));

    // One note-off releases both layers of the older note and leaves the newer note on the same
    // key alone. It takes a second one to release that.
    synth->channelNoteOff (0, 60);
    EXPECT_EQ (releasing(), (States { { 0, true }, { 0, true }, { 1, false }, { 1, false } }));

    synth->channelNoteOn (0, 60, 0.0f); // velocity 0 is a note-off
    EXPECT_EQ (releasing(), (States { { 0, true }, { 0, true }, { 1, true }, { 1, true } }));
}

TEST (SoundFontSynth, ExclusiveClassCutsTheOtherNoteWithinTenMilliseconds)
{
    W writer;
    const auto sample = writer.addSample ("hat", W::sine (sineLength, 100), 44100, 60, 0, 0, sineLength);
    const auto kit = writer.addInstrument ("kit");
    // Each zone answers to a single key. Keys 42 and 46 share exclusive class 1, while 49 has 0,
    // which means no class, so nothing cuts it.
    for (const auto key : { 42, 46, 49 })
        writer.addInstrumentZone (kit, { W::range (W::keyRange, key, key), W::gen (W::sampleModes, 1), W::gen (W::releaseVolEnv, 1200),
                                         W::gen (W::exclusiveClass, key == 49 ? 0 : 1), W::gen (W::sampleID, sample) });
    writer.addPresetZone (writer.addPreset ("Standard", 0, 128), { W::gen (W::instrumentGenerator, kit) });
    auto synth = prepare (writer.build());
    ASSERT_TRUE (synth->channelSetDrumKit (9));

    synth->channelNoteOn (9, 46, 1.0f); // open hi-hat
    synth->channelNoteOn (9, 49, 1.0f); // a cymbal outside the class
    render (*synth, 1000);
    synth->channelNoteOn (9, 42, 1.0f); // closed hi-hat
    // Key 46 is still in the list because being cut starts a short fade and doesn't stop the voice
    // at once, which would click.
    EXPECT_EQ (keysOfPlayingVoices (*synth), (std::vector<int> { 42, 46, 49 }));

    // 441 frames are 10 ms at 44100 Hz, with 64 more as a margin. Key 46 has a looped sample and a
    // two-second release, so only the cut can have ended it by now.
    render (*synth, 441 + 64);
    EXPECT_EQ (keysOfPlayingVoices (*synth), (std::vector<int> { 42, 49 }));
}

TEST (SoundFontSynth, StealsTheVoiceLongestInReleaseWhenAllSixtyFourAreBusy)
{
    // A release of 2400 timecents lasts four seconds, so the released voices below are still busy
    // when the new note arrives.
    auto synth = prepare (loopedSineFont ({ W::gen (W::releaseVolEnv, 2400) }));

    for (int key = 0; key < 64; ++key)
        synth->channelNoteOn (0, key, 1.0f);

    // All 64 voices are held and none is in release, so there is nothing to steal and the new note
    // is dropped. The highest playing key stays 63.
    synth->channelNoteOn (0, 100, 1.0f);
    render (*synth, 64);
    EXPECT_EQ (synth->activeVoiceCount(), 64);
    EXPECT_EQ (keysOfPlayingVoices (*synth).back(), 63) << "the 65th note found no voice";

    synth->channelNoteOff (0, 10);
    render (*synth, 640);
    // Key 10 has been in release 640 frames longer than key 20, so its voice is the one that goes
    // to key 101. The total stays at 64.
    synth->channelNoteOff (0, 20);
    render (*synth, 640);
    synth->channelNoteOn (0, 101, 1.0f);

    const auto keys = keysOfPlayingVoices (*synth);
    EXPECT_EQ (keys.size(), 64u);
    EXPECT_EQ (std::count (keys.begin(), keys.end(), 10), 0);
    EXPECT_EQ (std::count (keys.begin(), keys.end(), 20), 1);
    EXPECT_EQ (keys.back(), 101);
}

TEST (SoundFontSynth, ChoosesProgramsAndTheDrumKit)
{
    W writer;
    const auto sample = writer.addSample ("s", W::sine (200, 100), 44100, 60);
    writer.addSimplePreset ("Piano", 0, 0, sample);
    writer.addSimplePreset ("Organ", 16, 0, sample);
    writer.addSimplePreset ("Room kit", 8, 128, sample);
    writer.addSimplePreset ("Standard kit", 0, 128, sample);
    auto synth = prepare (writer.build());

    const auto presetOf = [&synth] (int c) { return juce::String (synth->getPresets()[synth->channel (c)->presetIndex].name); };

    EXPECT_TRUE (synth->channelSetProgram (0, 16, false));
    EXPECT_EQ (presetOf (0), "Organ");
    // A program the font lacks returns false and leaves the channel on the preset it had.
    EXPECT_FALSE (synth->channelSetProgram (0, 40, false));
    EXPECT_EQ (presetOf (0), "Organ");
    EXPECT_TRUE (synth->channelSetProgram (9, 8, true));
    EXPECT_EQ (presetOf (9), "Room kit");
    // For drums a missing kit is not a failure: the channel falls back to kit 0 of bank 128 and
    // the call returns true.
    EXPECT_TRUE (synth->channelSetProgram (9, 40, true));
    EXPECT_EQ (presetOf (9), "Standard kit");
    EXPECT_TRUE (synth->channelSetDrumKit (10));
    EXPECT_EQ (presetOf (10), "Standard kit");
    EXPECT_EQ (synth->channel (10)->bank, 128);

    W plain;
    plain.addSimplePreset ("Piano", 0, 0, plain.addSample ("s", W::sine (200, 100), 44100, 60));
    auto noKit = prepare (plain.build());
    // Without any preset in bank 128 there is no kit to fall back on, so the call returns false
    // and the channel's bank remains 0.
    EXPECT_FALSE (noKit->channelSetDrumKit (9));
    EXPECT_EQ (noKit->channel (9)->bank, 0);
}

TEST (SoundFontSynth, IgnoresNotesOnMissingChannels)
{
    // Loads the font directly because prepare would create all 16 channels. Only channel 3 is
    // asked for, so 4 is missing and -1 is outside any range.
    auto synth = qx::test::loadSoundFont (loopedSineFont());
    synth->setMaxVoices (64);
    synth->channel (3);
    synth->channelNoteOn (4, 60, 1.0f);
    synth->channelNoteOn (-1, 60, 1.0f);
    EXPECT_EQ (synth->activeVoiceCount(), 0);
    synth->channelNoteOn (3, 60, 1.0f);
    EXPECT_EQ (synth->activeVoiceCount(), 1);
}

TEST (SoundFontSynth, SoundsOffEndsEveryVoiceOfTheChannelQuickly)
{
    auto synth = prepare (loopedSineFont ({ W::gen (W::releaseVolEnv, 2400) }));
    synth->channelNoteOn (0, 60, 1.0f);
    synth->channelNoteOn (0, 62, 1.0f);
    synth->channelNoteOn (1, 64, 1.0f);
    // Puts one voice into its four-second release first, to show that channelSoundsOff shortens
    // voices already in release as well as held ones. The note on channel 1 has to go on.
    synth->channelNoteOff (0, 62);
    synth->channelSoundsOff (0);
    render (*synth, 441 + 64);
    EXPECT_EQ (keysOfPlayingVoices (*synth), (std::vector<int> { 64 }));
}

TEST (SoundFontSynth, StartsAndRendersNotesWithoutAllocating)
{
    auto synth = prepare (loopedSineFont ({ W::gen (W::releaseVolEnv, 1200) }));
    std::vector<float> buffer (2 * 512);

    // Checks that counting works in this build, since otherwise a count of zero would prove
    // nothing.
    ASSERT_TRUE (qx::test::allocationsAreCounted());
    // Counting starts here, after the synth and the buffer have made their own allocations.
    const qx::test::AllocationCounter allocations;

    // 70 notes are more than the 64 voices, and the looped notes outlast the 70 * 512 frames
    // rendered here, so the run also covers notes that arrive when no voice is free.
    for (int key = 30; key < 100; ++key)
    {
        synth->channelNoteOn (key % 16, key, 0.8f);
        synth->renderFloat (buffer.data(), 512);
        synth->channelNoteOff (key % 16, key - 3);
    }

    synth->channelSoundsOff (0);
    synth->renderFloat (buffer.data(), 512);
    EXPECT_EQ (allocations.count(), 0);
}
