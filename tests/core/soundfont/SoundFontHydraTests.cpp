/*
 * Builds small SoundFont files in memory, loads them through the synth's loader and checks the
 * presets, regions and sample data that come out. The writer hands back an index for each sample
 * and instrument, so a test adds samples first, then the instruments that name them, then the
 * presets that name those. Loading flattens preset zones and instrument zones into one list of
 * regions per preset, and most checks read that list. A file the loader refuses gives a null
 * pointer, so tests assert on the pointer before they look inside. The last tests read from disk,
 * and one compares real fonts with FluidSynth's own listing.
 */
#include <gtest/gtest.h>

#include "core/soundfont/SoundFontFileStream.h"
#include "core/soundfont/SoundFontSynth.h"
#include "support/FluidSynthPresets.h"
#include "support/SoundFontWriter.h"

#include <functional>

using qx::test::SoundFontWriter;
using W = SoundFontWriter;

namespace
{
// The at() calls throw when there is no preset or no region, so a bad load fails the test instead
// of reading out of bounds. The reference points into the synth, which must outlive it. Nothing
// here checks that the region is the only one.
const qx::SoundFontRegion& onlyRegion (const qx::SoundFontSynth& synth)
{
    return synth.getPresets().at (0).regions.at (0);
}

// Makes a font of one sample, one instrument zone and one preset zone, so a test can vary just the
// generators at either level. The vectors are taken by value because the link generators are
// appended to them.
std::unique_ptr<qx::SoundFontSynth> loadOneZone (std::vector<W::Generator> instrumentGenerators, std::vector<W::Generator> presetGenerators = {})
{
    W writer;
    const auto sample = writer.addSample ("sine", W::sine (1000, 100), 44100, 69, 0, 100, 900);
    const auto instrument = writer.addInstrument ("inst");
    // The sample link goes in last, as does the instrument link below: the SoundFont format ends a
    // zone's generator list with it, and generators placed after it are to be ignored.
    instrumentGenerators.push_back (W::gen (W::sampleID, sample));
    writer.addInstrumentZone (instrument, instrumentGenerators);
    const auto preset = writer.addPreset ("preset", 0, 0);
    presetGenerators.push_back (W::gen (W::instrumentGenerator, instrument));
    writer.addPresetZone (preset, presetGenerators);
    return qx::test::loadSoundFont (writer.build());
}
} // namespace

TEST (SoundFontReader, SortsPresetsByBankThenNumberThenFileOrder)
{
    // The presets are added out of order on purpose. Number comes before bank in addSimplePreset,
    // so "Brass", 1, 0 is preset 1 of bank 0 and is listed as "Brass 0:1".
    W writer;
    const auto sample = writer.addSample ("s", W::sine (200, 100), 44100, 60);
    writer.addSimplePreset ("Brass", 1, 0, sample);
    writer.addSimplePreset ("Kit", 0, 128, sample);
    writer.addSimplePreset ("Piano", 0, 0, sample);
    writer.addSimplePreset ("Piano twin", 0, 0, sample);
    // This name has 20 characters and fills the whole name field of a preset record. The loader
    // keeps 19 of them, leaving room for the terminator, so the final "a" is missing from the
    // expected list.
    writer.addSimplePreset ("A name of twenty cha", 5, 0, sample);

    const auto synth = qx::test::loadSoundFont (writer.build());
    ASSERT_NE (synth, nullptr);

    std::vector<juce::String> names;
    for (const auto& p : synth->getPresets())
        names.push_back (juce::String (p.name) + " " + juce::String (p.bank) + ":" + juce::String (p.presetNumber));

    EXPECT_EQ (names, (std::vector<juce::String> { "Piano 0:0", "Piano twin 0:0", "Brass 0:1", "A name of twenty ch 0:5", "Kit 128:0" }));
    // findPreset takes the bank first, the reverse of addSimplePreset, and returns an index into
    // the sorted list. Two presets share 0:0, and the one that came first in the file is found.
    EXPECT_EQ (synth->findPreset (0, 0), 0);
    EXPECT_EQ (synth->findPreset (128, 0), 4);
    // No preset has bank 1 and number 1, and a miss is reported as -1, so callers must test the
    // result before using it as an index.
    EXPECT_EQ (synth->findPreset (1, 1), -1);
    EXPECT_EQ (synth->getOutputSampleRate(), 44100.0f);
    EXPECT_EQ (synth->activeVoiceCount(), 0);
}

TEST (SoundFontReader, GlobalZonesApplyToLaterZonesWithoutTheirOwnValues)
{
    W writer;
    const auto sample = writer.addSample ("s", W::sine (200, 100), 44100, 60);
    const auto instrument = writer.addInstrument ("layers");
    // A first zone without a sample is the instrument's global zone. Its attenuation of 100
    // reaches the second zone, which sets none, and is replaced, not added to, by the third zone's
    // own 200.
    writer.addInstrumentZone (instrument, { W::gen (W::initialAttenuation, 100) });
    writer.addInstrumentZone (instrument, { W::gen (W::sampleID, sample) });
    writer.addInstrumentZone (instrument, { W::gen (W::initialAttenuation, 200), W::gen (W::sampleID, sample) });
    const auto preset = writer.addPreset ("p", 0, 0);
    // The preset's global zone works the same way: the next zone inherits both the key range and
    // the attenuation, while the one after it brings its own range of 50 to 80 and inherits only
    // the attenuation.
    writer.addPresetZone (preset, { W::range (W::keyRange, 40, 60), W::gen (W::initialAttenuation, 50) });
    writer.addPresetZone (preset, { W::gen (W::instrumentGenerator, instrument) });
    writer.addPresetZone (preset, { W::range (W::keyRange, 50, 80), W::gen (W::instrumentGenerator, instrument) });
    // There is no instrument 7. The loader drops such a zone and still accepts the file, which is
    // why four regions are expected: two live preset zones times two instrument zones.
    writer.addPresetZone (preset, { W::range (W::keyRange, 90, 100), W::gen (W::instrumentGenerator, 7) });

    const auto synth = qx::test::loadSoundFont (writer.build());
    ASSERT_NE (synth, nullptr);
    const auto& regions = synth->getPresets()[0].regions;
    ASSERT_EQ (regions.size(), 4u);
    ASSERT_EQ (synth->getPresets()[0].regionCount, 4);

    // Preset zones form the outer loop and instrument zones the inner one. Preset and instrument
    // attenuation add up, and a hundred units make 1.0: (100 + 50) / 100 = 1.5 and (200 + 50) /
    // 100 = 2.5.
    const struct
    {
        int loKey, hiKey;
        float attenuation;
    } expected[] = { { 40, 60, 1.5f }, { 40, 60, 2.5f }, { 50, 80, 1.5f }, { 50, 80, 2.5f } };

    for (size_t i = 0; i < regions.size(); ++i)
    {
        EXPECT_EQ (regions[i].loKey, expected[i].loKey) << i;
        EXPECT_EQ (regions[i].hiKey, expected[i].hiKey) << i;
        EXPECT_FLOAT_EQ (regions[i].attenuation, expected[i].attenuation) << i;
    }
}

TEST (SoundFontReader, ZonesWhoseRangesDoNotOverlapMakeNoRegion)
{
    // A region covers the intersection of the two key ranges. Keys 10 to 20 and 30 to 40 share
    // none, so the preset loads but stays empty.
    const auto synth = loadOneZone ({ W::range (W::keyRange, 10, 20) }, { W::range (W::keyRange, 30, 40) });
    ASSERT_NE (synth, nullptr);
    EXPECT_TRUE (synth->getPresets()[0].regions.empty());
}

TEST (SoundFontReader, ConvertsAndClampsGeneratorValues)
{
    using Check = std::function<void (const qx::SoundFontRegion&)>;

    // Preset values are added to instrument values before the limit applies: 6000 + 3000 = 9000
    // timecents becomes 8000, and 2^(8000 / 1200) is 101.594 seconds. Sustain is a level, not a
    // drop: 60 centibels give 10^(-60 / 200), about 0.5, and a modulation sustain of 250 gives 1 -
    // 0.25 = 0.75. A hold time that scales with the key has to stay in timecents, since the key is
    // known only when a note starts.
    const struct
    {
        const char* what;
        std::vector<W::Generator> instrument, preset;
        Check check;
    } cases[] = {
        { "attack summed to 9000 timecents is clamped to 8000", { W::gen (W::attackVolEnv, 6000) }, { W::gen (W::attackVolEnv, 3000) }, [] (auto& r) { EXPECT_NEAR (r.ampEnv.attack, 101.594f, 0.01f); } },
        { "default times are zero seconds", {}, {}, [] (auto& r) { EXPECT_EQ (r.ampEnv.attack, 0.0f); EXPECT_EQ (r.ampEnv.release, 0.0f); EXPECT_EQ (r.delayVibLFO, 0.0f); } },
        { "1200 timecents are two seconds", { W::gen (W::attackVolEnv, 1200) }, {}, [] (auto& r) { EXPECT_NEAR (r.ampEnv.attack, 2.0f, 1e-5f); } },
        { "100 centibels of attenuation give 1.0", { W::gen (W::initialAttenuation, 100) }, {}, [] (auto& r) { EXPECT_FLOAT_EQ (r.attenuation, 1.0f); } },
        { "attenuation is clamped to 14.4", { W::gen (W::initialAttenuation, 1440) }, { W::gen (W::initialAttenuation, 500) }, [] (auto& r) { EXPECT_FLOAT_EQ (r.attenuation, 14.4f); } },
        { "pan is in thousandths", { W::gen (W::pan, -250) }, {}, [] (auto& r) { EXPECT_FLOAT_EQ (r.pan, -0.25f); } },
        { "pan is clamped", { W::gen (W::pan, 500) }, { W::gen (W::pan, 200) }, [] (auto& r) { EXPECT_FLOAT_EQ (r.pan, 0.5f); } },
        { "volume sustain of 60 centibels is a level", { W::gen (W::sustainVolEnv, 60) }, {}, [] (auto& r) { EXPECT_NEAR (r.ampEnv.sustain, std::pow (10.0f, -0.3f), 1e-5f); } },
        { "volume sustain of 100 dB is silence", { W::gen (W::sustainVolEnv, 1000) }, {}, [] (auto& r) { EXPECT_EQ (r.ampEnv.sustain, 0.0f); } },
        { "modulation sustain is in tenths of a percent", { W::gen (W::sustainModEnv, 250) }, {}, [] (auto& r) { EXPECT_FLOAT_EQ (r.modEnv.sustain, 0.75f); } },
        { "cutoff clamped high", { W::gen (W::initialFilterFc, 20000) }, {}, [] (auto& r) { EXPECT_EQ (r.initialFilterFc, 13500); } },
        { "cutoff clamped low", { W::gen (W::initialFilterFc, 100) }, {}, [] (auto& r) { EXPECT_EQ (r.initialFilterFc, 1500); } },
        { "key-scaled hold stays in timecents", { W::gen (W::holdVolEnv, -1200), W::gen (W::keynumToVolEnvHold, 100) }, {}, [] (auto& r) { EXPECT_EQ (r.ampEnv.hold, -1200.0f); } },
        { "sample modes 3 loop until release", { W::gen (W::sampleModes, 3) }, {}, [] (auto& r) { EXPECT_EQ (r.loopMode, 2); } },
        { "sample modes 2 do not loop", { W::gen (W::sampleModes, 2) }, {}, [] (auto& r) { EXPECT_EQ (r.loopMode, 0); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case loads its own font, so no generator carries over to the next one.
        const auto synth = loadOneZone (c.instrument, c.preset);
        ASSERT_NE (synth, nullptr);
        c.check (onlyRegion (*synth));
    }
}

TEST (SoundFontReader, BindsTheSampleHeader)
{
    W writer;
    // This sample is never played. It pushes the second one away from position 0, so that a loader
    // which forgot to add the sample's start would be caught.
    writer.addSample ("first", W::sine (500, 100), 22050, 60);
    const auto sample = writer.addSample ("sine", W::sine (1000, 100), 32000, 69, -7, 100, 900);
    const auto instrument = writer.addInstrument ("inst");
    // The zone shifts the start by 10 and the end by -20, and its fine tune of 12 combines with
    // the header's correction of -7 to give the 5 expected below.
    writer.addInstrumentZone (instrument, { W::gen (W::startAddrsOffset, 10), W::gen (W::endAddrsOffset, -20), W::gen (W::fineTune, 12), W::gen (W::sampleID, sample) });
    writer.addInstrumentZone (instrument, { W::gen (W::overridingRootKey, 50), W::gen (W::sampleID, sample) });
    writer.addPresetZone (writer.addPreset ("p", 0, 0), { W::gen (W::instrumentGenerator, instrument) });

    const auto synth = qx::test::loadSoundFont (writer.build());
    ASSERT_NE (synth, nullptr);
    const auto& r = synth->getPresets()[0].regions;
    ASSERT_EQ (r.size(), 2u);

    // The writer puts 46 zero samples after each sample, so the second one starts at 500 + 46 =
    // 546. The total count further down includes the padding after both.
    const auto start = 500u + 46u;
    EXPECT_EQ (r[0].offset, start + 10);
    // The region's end lies one past the header's end plus the zone's offset, 546 + 1000 - 20 + 1
    // = 1527, whereas loopEnd is one less than the header's loop end: 546 + 900 - 1 = 1445.
    EXPECT_EQ (r[0].end, start + 1000 - 20 + 1);
    EXPECT_EQ (r[0].loopStart, start + 100);
    EXPECT_EQ (r[0].loopEnd, start + 900 - 1);
    EXPECT_EQ (r[0].pitchKeycenter, 69);
    EXPECT_EQ (r[0].tune, 5);
    EXPECT_EQ (r[0].sampleRate, 32000u);
    // The second zone's own root key wins over the 69 in the sample header.
    EXPECT_EQ (r[1].pitchKeycenter, 50);
    EXPECT_EQ (synth->getFontSampleCount(), 500u + 46u + 1000u + 46u);
}

TEST (SoundFontReader, SampleWithoutLoopEndKeepsTheZoneLoopEnd)
{
    W writer;
    const auto sample = writer.addSample ("one shot", W::sine (1000, 100), 44100, 60);
    // The sample is added without loop points, so the loop end is the zone's 400 alone: nothing is
    // added from the header and the usual one is not taken off.
    writer.addSimplePreset ("p", 0, 0, sample, { W::gen (W::endloopAddrsOffset, 400) });

    const auto synth = qx::test::loadSoundFont (writer.build());
    ASSERT_NE (synth, nullptr);
    EXPECT_EQ (onlyRegion (*synth).loopEnd, 400u);
}

TEST (SoundFontReader, KeepsSixteenBitSamplesWhenTheFileHasAnSm24Chunk)
{
    W writer;
    writer.withSm24 = true;
    // The values include both ends of the range used here, so a loader that mixed the extra low
    // bytes into the 16-bit data, or scaled it, would show up.
    writer.addSimplePreset ("p", 0, 0, writer.addSample ("s", { 0, 16384, -32767, 32767 }, 44100, 60));

    const auto synth = qx::test::loadSoundFont (writer.build());
    ASSERT_NE (synth, nullptr);
    const auto* s = synth->getFontSamples();
    EXPECT_EQ (s[1], 16384);
    EXPECT_EQ (s[2], -32767);
    EXPECT_EQ (s[3], 32767);
}

TEST (SoundFontReader, PutsAZeroGuardSampleAfterTheSampleData)
{
    W writer;
    // Without padding the data stops right at the last sample, so the zero read at index 2 can
    // only come from the loader.
    writer.padSamples = false;
    writer.addSimplePreset ("p", 0, 0, writer.addSample ("s", { 1000, 2000 }, 44100, 60));

    const auto synth = qx::test::loadSoundFont (writer.build());
    ASSERT_NE (synth, nullptr);
    EXPECT_EQ (synth->getFontSampleCount(), 2u);
    // Header end plus one would be 3, but the region's end is held to the number of samples, 2.
    // The guard sample is not part of that count.
    EXPECT_EQ (onlyRegion (*synth).end, 2u);
    EXPECT_EQ (synth->getFontSamples()[2], 0);
}

TEST (SoundFontReader, IgnoresZonesThatNameNoInstrument)
{
    const auto synth = loadOneZone ({}, {});
    ASSERT_NE (synth, nullptr);
    EXPECT_EQ (synth->getPresets()[0].regions.size(), 1u);
}

TEST (SoundFontReader, RefusesBrokenFiles)
{
    // Describes a font that loads, which each case then damages in one respect. The loop end
    // offset of 0 changes nothing by itself: it is there as a generator record that the last case
    // can rewrite.
    const auto base = []
    {
        W writer;
        const auto sample = writer.addSample ("s", W::sine (1000, 100), 44100, 60, 0, 100, 900);
        writer.addSimplePreset ("p", 0, 0, sample, { W::gen (W::sampleModes, 1), W::gen (W::endloopAddrsOffset, 0) });
        return writer;
    };

    using WriterEdit = std::function<void (W&)>;
    using FileEdit = std::function<void (juce::MemoryBlock&)>;
    using qx::test::patchU16;
    using qx::test::patchU32;
    // Gives the place where a chunk's data begins, eight bytes after its id. The size field is
    // therefore at -4 for a plain chunk. For a list the name found is the form type, so the list's
    // size is at -12.
    const auto at = [] (juce::MemoryBlock& f, const char* id) { return W::findChunkData (f, id); };
    // Generator records are four bytes, a type and an amount. The sample link is the third record,
    // after the two generators from base, so its amount is at 2 * 4 + 2.
    const auto sampleIdAmount = [at] (juce::MemoryBlock& f) { return at (f, "igen") + 8 + 2; };

    // The offsets follow the record sizes: 38 bytes in phdr with the bag index at 24, 22 in inst
    // with it at 20, 4 in the bag tables, 46 in shdr. Adding one record size reaches the terminal
    // record, whose index closes the range of the record before it. In the last case the header's
    // loop end is cleared and the spare generator becomes a coarse offset of 3, that is 3 * 32768
    // = 98304 samples, far past the data.
    const struct
    {
        const char* what;
        // A writer edit changes what gets built, and a file edit patches the finished bytes. A
        // case leaves the one it does not need empty, and the loop below skips it.
        WriterEdit writerEdit;
        FileEdit fileEdit;
    } cases[] = {
        { "not a RIFF file", {}, [] (auto& f) { std::memcpy (f.getData(), "RIFX", 4); } },
        { "not a SoundFont", {}, [] (auto& f) { std::memcpy (static_cast<char*> (f.getData()) + 8, "WAVE", 4); } },
        { "no pmod table", [] (W& w) { w.omittedChunks.insert ("pmod"); }, {} },
        { "no shdr table", [] (W& w) { w.omittedChunks.insert ("shdr"); }, {} },
        { "no sample data", [] (W& w) { w.omittedChunks.insert ("smpl"); }, {} },
        { "no pdta list", [] (W& w) { w.omittedChunks.insert ("pdta"); }, {} },
        { "a table that is not whole records", [] (W& w) { w.paddedChunks["igen"] = 2; }, {} },
        { "a file cut short", {}, [] (auto& f) { f.setSize (f.getSize() - 30); } },
        { "a chunk larger than its list", {}, [at] (auto& f) { patchU32 (f, at (f, "shdr") - 4, 1000000); } },
        { "a list too short for its form type", {}, [at] (auto& f) { patchU32 (f, at (f, "pdta") - 12, 2); } },
        { "preset bag index past the bags", {}, [at] (auto& f) { patchU16 (f, at (f, "phdr") + 38 + 24, 50); } },
        { "preset bag indices going backwards", {}, [at] (auto& f) { patchU16 (f, at (f, "phdr") + 24, 1); patchU16 (f, at (f, "phdr") + 38 + 24, 0); } },
        { "generator index past the generators", {}, [at] (auto& f) { patchU16 (f, at (f, "pbag") + 4, 9); } },
        { "modulator index past the modulators", {}, [at] (auto& f) { patchU16 (f, at (f, "ibag") + 4 + 2, 3); } },
        { "instrument bag index past the bags", {}, [at] (auto& f) { patchU16 (f, at (f, "inst") + 22 + 20, 40); } },
        { "instrument generator index past the generators", {}, [at] (auto& f) { patchU16 (f, at (f, "ibag") + 4, 60); } },
        { "sample index past the samples", {}, [sampleIdAmount] (auto& f) { patchU16 (f, sampleIdAmount (f), 9); } },
        { "sample index naming the terminal record", {}, [sampleIdAmount] (auto& f) { patchU16 (f, sampleIdAmount (f), 1); } },
        { "sample start after its end", {}, [at] (auto& f) { patchU32 (f, at (f, "shdr") + 20, 1001); } },
        { "sample end past the data", {}, [at] (auto& f) { patchU32 (f, at (f, "shdr") + 24, 5000); } },
        { "loop end past the data", {}, [at] (auto& f) { patchU32 (f, at (f, "shdr") + 32, 5000); } },
        { "loop start past the data", {}, [at] (auto& f) { patchU32 (f, at (f, "shdr") + 28, 0xffffff00u); } },
        { "a zone looping past the data", {}, [at] (auto& f)
          {
              patchU32 (f, at (f, "shdr") + 32, 0);
              patchU16 (f, at (f, "igen") + 4, W::endloopAddrsCoarseOffset);
              patchU16 (f, at (f, "igen") + 6, 3);
          } },
    };

    {
        // The undamaged font has to load. Otherwise each case below would pass for a reason that
        // has nothing to do with its damage.
        auto writer = base();
        ASSERT_NE (qx::test::loadSoundFont (writer.build()), nullptr);
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto writer = base();

        if (c.writerEdit)
            c.writerEdit (writer);

        auto file = writer.build();

        if (c.fileEdit)
            c.fileEdit (file);

        EXPECT_EQ (qx::test::loadSoundFont (file), nullptr);
    }
}

TEST (SoundFontReader, SurvivesEveryTruncationAndSingleByteChange)
{
    W writer;
    const auto sample = writer.addSample ("s", W::sine (100, 50), 44100, 60, 0, 10, 90);
    writer.addSimplePreset ("p", 0, 0, sample, { W::gen (W::sampleModes, 1) });
    const auto file = writer.build();

    // Every proper prefix must be refused, from the empty file up to one byte short of the whole.
    for (size_t size = 0; size < file.getSize(); ++size)
        EXPECT_EQ (qx::test::loadSoundFont (juce::MemoryBlock (file.getData(), size)), nullptr) << size;

    for (size_t i = 0; i < file.getSize(); ++i)
    {
        for (const auto value : { 0x00, 0x7f, 0xff })
        {
            // A fresh copy each time keeps the changes from piling up, so exactly one byte differs
            // at most.
            auto changed = file;
            static_cast<juce::uint8*> (changed.getData())[i] = (juce::uint8) value;

            const auto synth = qx::test::loadSoundFont (changed);

            // Either outcome is allowed, because a changed byte in a name, for example, leaves a
            // valid font. Only the fonts that load have a rule to keep.
            if (synth == nullptr)
                continue;

            for (const auto& p : synth->getPresets())
            {
                for (const auto& r : p.regions)
                {
                    // Playback reads samples up to the region's end, so no accepted file may place
                    // it past the sample data.
                    EXPECT_LE (r.end, synth->getFontSampleCount());
                }
            }
        }
    }
}

TEST (SoundFontReader, ReadsFromAFile)
{
    W writer;
    writer.addSimplePreset ("Piano", 0, 0, writer.addSample ("s", W::sine (100, 50), 44100, 60));
    const auto bytes = writer.build();
    // Declared before the stream so that it is destroyed after it: the stream closes first, and
    // then the temporary file is deleted.
    juce::TemporaryFile temp (".sf2");
    ASSERT_TRUE (temp.getFile().replaceWithData (bytes.getData(), bytes.getSize()));

    qx::SoundFontFileStream file (temp.getFile());
    ASSERT_TRUE (file.openedOk());
    const auto synth = qx::SoundFontSynth::load (file.getStream());
    ASSERT_NE (synth, nullptr);
    EXPECT_STREQ (synth->getPresets()[0].name, "Piano");
}

// The parameter is the path of a font installed on the machine.
class GeneralMidiSoundFont : public ::testing::TestWithParam<const char*>
{
};

TEST_P (GeneralMidiSoundFont, HoldsEveryPresetThatFluidSynthLists)
{
    const juce::File path (GetParam());
    // A missing font fails the test instead of skipping it, so the machine running the tests needs
    // both files.
    ASSERT_TRUE (path.existsAsFile()) << path.getFullPathName();

    const auto reference = qx::test::listPresetsWithFluidSynth (path);
    // Guards against a listing that failed or came back nearly empty, which would leave the loop
    // below with little to compare.
    ASSERT_GT (reference.size(), 100u);

    qx::SoundFontFileStream file (path);
    ASSERT_TRUE (file.openedOk());
    const auto synth = qx::SoundFontSynth::load (file.getStream());
    ASSERT_NE (synth, nullptr);
    EXPECT_EQ ((size_t) synth->getPresetCount(), reference.size());

    for (const auto& expected : reference)
    {
        const auto index = synth->findPreset (expected.bank, expected.program);
        // Stops the test on a miss, because -1 cast to size_t would index far outside the preset
        // list.
        ASSERT_GE (index, 0) << expected.bank << ":" << expected.program << " " << expected.name;
        const auto& preset = synth->getPresets()[(size_t) index];
        // FluidSynth may report a full 20-character name, while the loader keeps 19, so the
        // reference is cut to the same length.
        EXPECT_EQ (juce::String (preset.name), expected.name.substring (0, 19)) << expected.bank << ":" << expected.program;
        EXPECT_GT (preset.regionCount, 0) << preset.name;
    }
}

INSTANTIATE_TEST_SUITE_P (DebianPackages,
                          GeneralMidiSoundFont,
                          ::testing::Values ("/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"));
