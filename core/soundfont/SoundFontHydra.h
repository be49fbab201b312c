#pragma once

#include "core/soundfont/SoundFontPreset.h"
#include "core/soundfont/SoundFontStream.h"

namespace qx
{

/** The nine tables of a SoundFont's "pdta" list, held only while the presets are built. Records
    keep the file's own fields; indices are checked by buildPresets before they are followed. */
struct SoundFontHydra
{
    struct PresetHeader
    {
        char name[20];
        juce::uint16 preset, bank, bagIndex;
        juce::uint32 library, genre, morphology;
    };

    struct Bag
    {
        juce::uint16 generatorIndex, modulatorIndex;
    };

    struct Modulator
    {
        juce::uint16 source, destination;
        juce::int16 amount;
        juce::uint16 amountSource, transform;
    };

    struct Generator
    {
        juce::uint16 operation;
        juce::uint16 amount; // signed amount or two range bytes, as the operation says

        juce::int16 signedAmount() const { return (juce::int16) amount; }
        juce::uint8 lowByte() const { return (juce::uint8) (amount & 0xff); }
        juce::uint8 highByte() const { return (juce::uint8) (amount >> 8); }
    };

    struct InstrumentHeader
    {
        char name[20];
        juce::uint16 bagIndex;
    };

    struct SampleHeader
    {
        char name[20];
        juce::uint32 start, end, loopStart, loopEnd, sampleRate;
        juce::uint8 originalPitch;
        juce::int8 pitchCorrection;
        juce::uint16 sampleLink, sampleType;
    };

    std::vector<PresetHeader> phdr;
    std::vector<Bag> pbag;
    std::vector<Modulator> pmod;
    std::vector<Generator> pgen;
    std::vector<InstrumentHeader> inst;
    std::vector<Bag> ibag;
    std::vector<Modulator> imod;
    std::vector<Generator> igen;
    std::vector<SampleHeader> shdr;

    /** Which of the nine tables were found, in the order above. */
    bool found[9] = {};

    bool isComplete() const;

    /** Reads one "pdta" sub-chunk when it is one of the nine tables with a whole number of
        records; anything else is skipped. False on a read error. */
    bool readTable (const char id[4], juce::uint32 size, SoundFontStream& stream);
};

/** Builds the sorted presets and their regions from the tables. False when the tables are not
    consistent with each other or with the sample data, or when memory runs out. */
bool buildPresets (const SoundFontHydra& hydra, juce::uint32 totalSamples, std::vector<SoundFontPreset>& presets);

} // namespace qx
