#pragma once

#include "core/soundfont/SoundFontSynth.h"

#include <juce_core/juce_core.h>

#include <map>
#include <set>
#include <vector>

namespace qx::test
{

/** Writes small SoundFont 2 files for tests: samples, instruments with zones and presets with
    zones, laid out as the format says (each sample followed by 46 zero points). */
class SoundFontWriter
{
public:
    struct Generator
    {
        juce::uint16 operation;
        juce::uint16 amount;
    };

    static Generator gen (int operation, int amount) { return { (juce::uint16) operation, (juce::uint16) (juce::int16) amount }; }
    static Generator range (int operation, int low, int high) { return { (juce::uint16) operation, (juce::uint16) (low | (high << 8)) }; }

    /** Returns the sample's index; loop points are relative to the sample's first point. */
    int addSample (const juce::String& name, const std::vector<juce::int16>& data, juce::uint32 sampleRate, int rootKey,
                   int pitchCorrection = 0, juce::uint32 loopStart = 0, juce::uint32 loopEnd = 0);

    int addInstrument (const juce::String& name);
    void addInstrumentZone (int instrument, std::vector<Generator> generators);

    int addPreset (const juce::String& name, int presetNumber, int bank);
    void addPresetZone (int preset, std::vector<Generator> generators);

    /** One preset "name" with one instrument playing the sample over the whole keyboard. */
    int addSimplePreset (const juce::String& name, int presetNumber, int bank, int sample, std::vector<Generator> instrumentGenerators = {});

    /** Chunks left out of the file ("pmod", "smpl", ...), for broken files. */
    std::set<juce::String> omittedChunks;
    bool withSm24 = false;

    /** False leaves out the 46 zero points after each sample, so a sample can end the data. */
    bool padSamples = true;

    /** Zero bytes added to the end of a table, so that it no longer holds whole records. */
    std::map<juce::String, int> paddedChunks;

    juce::MemoryBlock build() const;

    /** Where the data of the first chunk with this id begins in a built file; -1 when none. */
    static int findChunkData (const juce::MemoryBlock& file, const char* id);

    static std::vector<juce::int16> sine (int length, double period, double amplitude = 0.5);

    /** Generator numbers of the format that the tests use. */
    enum GeneratorNumber
    {
        startAddrsOffset = 0,
        endAddrsOffset = 1,
        endloopAddrsOffset = 3,
        vibLfoToPitch = 6,
        initialFilterFc = 8,
        initialFilterQ = 9,
        modLfoToFilterFc = 10,
        modEnvToFilterFc = 11,
        pan = 17,
        freqModLfo = 22,
        freqVibLfo = 24,
        decayModEnv = 28,
        sustainModEnv = 29,
        attackVolEnv = 34,
        holdVolEnv = 35,
        sustainVolEnv = 37,
        releaseVolEnv = 38,
        keynumToVolEnvHold = 39,
        instrumentGenerator = 41,
        keyRange = 43,
        velRange = 44,
        initialAttenuation = 48,
        endloopAddrsCoarseOffset = 50,
        coarseTune = 51,
        fineTune = 52,
        sampleID = 53,
        sampleModes = 54,
        scaleTuning = 56,
        exclusiveClass = 57,
        overridingRootKey = 58
    };

private:
    struct Zone
    {
        std::vector<Generator> generators;
    };

    struct Instrument
    {
        juce::String name;
        std::vector<Zone> zones;
    };

    struct Preset
    {
        juce::String name;
        int presetNumber, bank;
        std::vector<Zone> zones;
    };

    struct Sample
    {
        juce::String name;
        juce::uint32 start, end, loopStart, loopEnd, sampleRate;
        int rootKey, correction;
    };

    std::vector<juce::int16> sampleData;
    std::vector<Sample> samples;
    std::vector<Instrument> instruments;
    std::vector<Preset> presets;
};

/** Loads a built file through the reader, as the playback engine would from disk. */
std::unique_ptr<SoundFontSynth> loadSoundFont (const juce::MemoryBlock& file);

/** Writes a little-endian field into a built file. */
void patchU16 (juce::MemoryBlock& file, int offset, int value);
void patchU32 (juce::MemoryBlock& file, int offset, juce::uint32 value);

} // namespace qx::test
