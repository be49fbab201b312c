/*
 * Turns the preset tables of a SoundFont into flat lists of regions. readTable fills one vector
 * per table; once isComplete holds, buildPresets checks the indices between the tables, sorts the
 * presets and lets PresetBuilder follow each one through its zones and instruments down to the
 * samples. Generator amounts are first gathered in the file's own units, then preset and
 * instrument values are added, and only then are they turned into seconds, factors and sample
 * positions. That order matters, because the offsets of a preset are meant for the file's units.
 */
#include "core/soundfont/SoundFontHydra.h"
#include "core/soundfont/SoundFontChunk.h"
#include "core/soundfont/SoundFontUnits.h"

#include <algorithm>

namespace qx
{

namespace
{
//==============================================================================
// Record decoding, field by field, little-endian.
struct RecordReader
{
    // Moves forward with each field and checks no bounds; readRecords makes sure that whole
    // records lie behind it.
    const juce::uint8* p;

    juce::uint8 u8() { return *p++; }
    juce::int8 s8() { return (juce::int8) *p++; }
    juce::uint16 u16() { const auto v = juce::ByteOrder::littleEndianShort (p); p += 2; return v; }
    juce::int16 s16() { return (juce::int16) u16(); }
    juce::uint32 u32() { const auto v = juce::ByteOrder::littleEndianInt (p); p += 4; return v; }
    // The 20 bytes may lack a terminating zero; buildPresets adds one to the copy it hands out.
    void name (char* destination) { std::memcpy (destination, p, 20); p += 20; }
};

// The order and widths of the fields are the file layout and must add up to the record size in
// readTable: here 20 + 3 × 2 + 3 × 4 = 38.
void decode (RecordReader& r, SoundFontHydra::PresetHeader& h)
{
    r.name (h.name);
    h.preset = r.u16();
    h.bank = r.u16();
    h.bagIndex = r.u16();
    h.library = r.u32();
    h.genre = r.u32();
    h.morphology = r.u32();
}

void decode (RecordReader& r, SoundFontHydra::Bag& b)
{
    b.generatorIndex = r.u16();
    b.modulatorIndex = r.u16();
}

void decode (RecordReader& r, SoundFontHydra::Modulator& m)
{
    m.source = r.u16();
    m.destination = r.u16();
    m.amount = r.s16();
    m.amountSource = r.u16();
    m.transform = r.u16();
}

// The amount stays raw, because only the operation tells whether it is a signed number or a pair
// of bytes.
void decode (RecordReader& r, SoundFontHydra::Generator& g)
{
    g.operation = r.u16();
    g.amount = r.u16();
}

void decode (RecordReader& r, SoundFontHydra::InstrumentHeader& h)
{
    r.name (h.name);
    h.bagIndex = r.u16();
}

void decode (RecordReader& r, SoundFontHydra::SampleHeader& h)
{
    r.name (h.name);
    h.start = r.u32();
    h.end = r.u32();
    h.loopStart = r.u32();
    h.loopEnd = r.u32();
    h.sampleRate = r.u32();
    h.originalPitch = r.u8();
    h.pitchCorrection = r.s8();
    h.sampleLink = r.u16();
    h.sampleType = r.u16();
}

/** Reads the records in bounded pieces, so a chunk size that claims more than the file holds
    costs no more memory than the bytes that are really there. */
template <typename Record>
bool readRecords (SoundFontStream& stream, juce::uint32 size, juce::uint32 recordSize, std::vector<Record>& records)
{
    constexpr juce::uint32 recordsPerPiece = 1024;
    juce::HeapBlock<juce::uint8> piece (recordsPerPiece * recordSize);
    // A remainder would be left unread in the stream; readTable passes only sizes that are a
    // multiple of recordSize.
    auto remaining = size / recordSize;

    records.clear();

    while (remaining > 0)
    {
        const auto count = juce::jmin (remaining, recordsPerPiece);

        if (! readSoundFontBytes (stream, piece.get(), count * recordSize))
            return false;

        RecordReader reader { piece.get() };

        for (juce::uint32 i = 0; i < count; ++i)
        {
            Record record {};
            decode (reader, record);
            records.push_back (record);
        }

        remaining -= count;
    }

    return true;
}

//==============================================================================
// Generator numbers of the SoundFont 2.04 format.
enum GeneratorNumber
{
    startAddrsOffset = 0,
    endAddrsOffset = 1,
    startloopAddrsOffset = 2,
    endloopAddrsOffset = 3,
    startAddrsCoarseOffset = 4,
    modLfoToPitch = 5,
    vibLfoToPitch = 6,
    modEnvToPitch = 7,
    initialFilterFc = 8,
    initialFilterQ = 9,
    modLfoToFilterFc = 10,
    modEnvToFilterFc = 11,
    endAddrsCoarseOffset = 12,
    modLfoToVolume = 13,
    pan = 17,
    delayModLFO = 21,
    freqModLFO = 22,
    delayVibLFO = 23,
    freqVibLFO = 24,
    delayModEnv = 25,
    keynumToModEnvDecay = 32,
    delayVolEnv = 33,
    keynumToVolEnvDecay = 40,
    instrument = 41,
    keyRange = 43,
    velRange = 44,
    startloopAddrsCoarseOffset = 45,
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

// The fields stand in the order of the generator numbers, so the distance from the envelope's
// first generator is the index: 28 - 25 = 3 is the decay. The index must be 0 to 7.
float* envelopeField (SoundFontRegion::Envelope& e, int index)
{
    float* fields[] = { &e.delay, &e.attack, &e.hold, &e.decay, &e.sustain, &e.release, &e.keynumToHold, &e.keynumToDecay };
    return fields[index];
}

// Address offsets add up, so that fine and coarse parts combine; the other generators overwrite,
// so a later one replaces an earlier one or a value taken from the global zone. Operations not
// handled here are ignored.
void applyGenerator (SoundFontRegion& r, const SoundFontHydra::Generator& g)
{
    const auto amount = (int) g.signedAmount();

    switch (g.operation)
    {
        // A negative amount wraps when made unsigned, and the later addition wraps back: -2 on a
        // sample that starts at 100 gives 98.
        case startAddrsOffset: r.offset += (juce::uint32) amount; break;
        case endAddrsOffset: r.end += (juce::uint32) amount; break;
        case startloopAddrsOffset: r.loopStart += (juce::uint32) amount; break;
        case endloopAddrsOffset: r.loopEnd += (juce::uint32) amount; break;
        // Coarse offsets count in steps of 32768 samples, so 2 moves the start by 65536.
        case startAddrsCoarseOffset: r.offset += (juce::uint32) amount * 32768u; break;
        case endAddrsCoarseOffset: r.end += (juce::uint32) amount * 32768u; break;
        case startloopAddrsCoarseOffset: r.loopStart += (juce::uint32) amount * 32768u; break;
        case endloopAddrsCoarseOffset: r.loopEnd += (juce::uint32) amount * 32768u; break;
        case modLfoToPitch: r.modLfoToPitch = amount; break;
        case vibLfoToPitch: r.vibLfoToPitch = amount; break;
        case modEnvToPitch: r.modEnvToPitch = amount; break;
        case initialFilterFc: r.initialFilterFc = amount; break;
        case initialFilterQ: r.initialFilterQ = amount; break;
        case modLfoToFilterFc: r.modLfoToFilterFc = amount; break;
        case modEnvToFilterFc: r.modEnvToFilterFc = amount; break;
        case modLfoToVolume: r.modLfoToVolume = amount; break;
        case freqModLFO: r.freqModLFO = amount; break;
        case freqVibLFO: r.freqVibLFO = amount; break;
        case coarseTune: r.transpose = amount; break;
        case fineTune: r.tune = amount; break;
        case scaleTuning: r.pitchKeytrack = amount; break;
        case pan: r.pan = (float) amount; break;
        case delayModLFO: r.delayModLFO = (float) amount; break;
        case delayVibLFO: r.delayVibLFO = (float) amount; break;
        case initialAttenuation: r.attenuation = (float) amount; break;
        // A range packs two numbers into one amount: the low byte is the lowest key, the high byte
        // the highest.
        case keyRange: r.loKey = g.lowByte(); r.hiKey = g.highByte(); break;
        case velRange: r.loVel = g.lowByte(); r.hiVel = g.highByte(); break;
        case exclusiveClass: r.group = (juce::uint32) amount; break;
        case overridingRootKey: r.pitchKeycenter = amount; break;

        case sampleModes:
        {
            // Only the two lowest bits count: 1 loops throughout, 3 loops until release, 0 and 2
            // do not loop.
            const auto mode = amount & 3;
            r.loopMode = mode == 3 ? SoundFontRegion::loopUntilRelease
                                   : (mode == 1 ? SoundFontRegion::loopContinuous : SoundFontRegion::noLoop);
            break;
        }

        default:
            if (g.operation >= delayModEnv && g.operation <= keynumToModEnvDecay)
                *envelopeField (r.modEnv, g.operation - delayModEnv) = (float) amount;
            else if (g.operation >= delayVolEnv && g.operation <= keynumToVolEnvDecay)
                *envelopeField (r.ampEnv, g.operation - delayVolEnv) = (float) amount;
            break;
    }
}

//==============================================================================
template <typename T>
void addClamped (T& value, T presetValue, T low, T high)
{
    value = juce::jlimit (low, high, (T) (value + presetValue));
}

// Both envelopes are still in file units here. The sustain limit is a parameter because the volume
// envelope counts it in centibels and the modulation envelope in tenths of a percent.
void mergeEnvelope (SoundFontRegion::Envelope& e, const SoundFontRegion::Envelope& p, float sustainHigh)
{
    addClamped (e.delay, p.delay, -12000.0f, 5000.0f);
    addClamped (e.attack, p.attack, -12000.0f, 8000.0f);
    addClamped (e.hold, p.hold, -12000.0f, 5000.0f);
    addClamped (e.decay, p.decay, -12000.0f, 8000.0f);
    addClamped (e.sustain, p.sustain, 0.0f, sustainHigh);
    addClamped (e.release, p.release, -12000.0f, 8000.0f);
    addClamped (e.keynumToHold, p.keynumToHold, -1200.0f, 1200.0f);
    addClamped (e.keynumToDecay, p.keynumToDecay, -1200.0f, 1200.0f);
}

// Adds the preset's offsets to the instrument's values and limits the sums. Pan and attenuation
// are also scaled to their final units here, so this must run only once for a region.
void mergePresetRegion (SoundFontRegion& r, const SoundFontRegion& p)
{
    mergeEnvelope (r.ampEnv, p.ampEnv, 1440.0f);
    mergeEnvelope (r.modEnv, p.modEnv, 1000.0f);
    addClamped (r.delayModLFO, p.delayModLFO, -12000.0f, 5000.0f);
    addClamped (r.delayVibLFO, p.delayVibLFO, -12000.0f, 5000.0f);

    // Pan comes in tenths of a percent: 300 from the instrument and 100 from the preset give 0.4;
    // a sum beyond 500 stays at 0.5.
    r.pan = juce::jlimit (-0.5f, 0.5f, (r.pan + p.pan) * 0.001f);
    // 0.01, not the 0.1 that turns centibels into decibels: the font's loudness as it is heard.
    r.attenuation = juce::jlimit (0.0f, 14.4f, (r.attenuation + p.attenuation) * 0.01f);

    addClamped (r.modLfoToPitch, p.modLfoToPitch, -12000, 12000);
    addClamped (r.vibLfoToPitch, p.vibLfoToPitch, -12000, 12000);
    addClamped (r.modEnvToPitch, p.modEnvToPitch, -12000, 12000);
    addClamped (r.modLfoToFilterFc, p.modLfoToFilterFc, -12000, 12000);
    addClamped (r.modEnvToFilterFc, p.modEnvToFilterFc, -12000, 12000);
    // The sum is limited, not its parts: 13000 with a preset offset of 1000 gives 13500.
    addClamped (r.initialFilterFc, p.initialFilterFc, 1500, 13500);
    addClamped (r.initialFilterQ, p.initialFilterQ, 0, 960);
    addClamped (r.modLfoToVolume, p.modLfoToVolume, -960, 960);
    addClamped (r.freqModLFO, p.freqModLFO, -16000, 4500);
    addClamped (r.freqVibLFO, p.freqVibLFO, -16000, 4500);

    r.transpose += p.transpose;
    r.tune += p.tune;
    r.pitchKeytrack += p.pitchKeytrack;
    // These four are still offsets that may have wrapped below zero, so they are not limited here;
    // bindSample adds the sample's own positions.
    r.offset += p.offset;
    r.end += p.end;
    r.loopStart += p.loopStart;
    r.loopEnd += p.loopEnd;
}

// The format's lowest value, -12000, stands for no time at all, so values near it become exactly 0
// instead of about a millisecond.
float timecentsOrZero (float t)
{
    return t < -11950.0f ? 0.0f : timecentsToSeconds (t);
}

// Must come after the merge, since seconds cannot take an offset in timecents.
void convertEnvelope (SoundFontRegion::Envelope& e, bool isAmp)
{
    e.delay = timecentsOrZero (e.delay);
    e.attack = timecentsOrZero (e.attack);
    e.release = timecentsOrZero (e.release);

    // Key-scaled hold and decay stay in timecents; the voice scales them by key at note start.
    if (e.keynumToHold == 0.0f)
        e.hold = timecentsOrZero (e.hold);

    if (e.keynumToDecay == 0.0f)
        e.decay = timecentsOrZero (e.decay);

    // Volume sustain is an attenuation in centibels: 200 is -20 dB, a factor of 0.1, and from 1000
    // on it is silence. Modulation sustain is a decrease from full level: 250 gives 0.75.
    if (isAmp)
        e.sustain = -e.sustain / 10.0f > -100.0f ? std::pow (10.0f, -e.sustain / 200.0f) : 0.0f;
    else
        e.sustain = 1.0f - e.sustain / 1000.0f;
}

// Turns the region's offsets into positions in the bank's sample array and fills in what the
// sample header supplies. Before this call the region holds offsets only.
void bindSample (SoundFontRegion& r, const SoundFontHydra::SampleHeader& h, juce::uint32 total)
{
    r.offset += h.start;

    // With no offset, a header end of 2000 becomes 2001. A sum of zero, or one at or past the end
    // of the data, falls back to the total.
    const auto endSum = r.end + h.end;
    r.end = (endSum != 0 && endSum < total) ? endSum + 1 : total;

    r.loopStart += h.loopStart;

    // A header loop end of 1900 with no offset gives 1899; a header without a loop end leaves the
    // region's offset as it is.
    if (h.loopEnd != 0)
        r.loopEnd = juce::jmin (r.loopEnd + h.loopEnd - 1, total);

    // Still -1 means that no generator gave a root key, so the sample's own pitch is used.
    if (r.pitchKeycenter == -1)
        r.pitchKeycenter = h.originalPitch;

    r.tune += h.pitchCorrection;
    r.sampleRate = h.sampleRate;
}

//==============================================================================
// Index checks: every index the file gives is in range before it is followed.
template <typename Header>
bool bagRangesAreValid (const std::vector<Header>& headers, size_t bagCount)
{
    // The next index must be strictly below bagCount, because the zone loops also read the bag
    // after the last one they use. With 5 bags the highest index allowed is 4.
    for (size_t i = 0; i + 1 < headers.size(); ++i)
        if (headers[i].bagIndex > headers[i + 1].bagIndex || (size_t) headers[i + 1].bagIndex >= bagCount)
            return false;

    return true;
}

bool bagsAreValid (const std::vector<SoundFontHydra::Bag>& bags, size_t generatorCount, size_t modulatorCount)
{
    for (size_t i = 0; i + 1 < bags.size(); ++i)
    {
        const auto& bag = bags[i];
        const auto& next = bags[i + 1];

        // Here the next index may equal the count, since it is only an exclusive end: with 10
        // generators, a last zone of 7 to 10 uses 7, 8 and 9.
        if (bag.generatorIndex > next.generatorIndex || (size_t) next.generatorIndex > generatorCount
            || bag.modulatorIndex > next.modulatorIndex || (size_t) next.modulatorIndex > modulatorCount)
            return false;
    }

    return true;
}

bool sampleHeadersAreValid (const SoundFontHydra& hydra, juce::uint32 total)
{
    for (size_t i = 0; i + 1 < hydra.shdr.size(); ++i)
    {
        const auto& h = hydra.shdr[i];

        if (h.start > h.end || h.end > total || h.loopStart > total || h.loopEnd > total)
            return false;
    }

    return true;
}

bool sampleIdsAreValid (const SoundFontHydra& hydra)
{
    // The terminal record is not a sample, so with 3 headers only the ids 0 and 1 pass.
    for (const auto& g : hydra.igen)
        if (g.operation == sampleID && (size_t) g.amount + 1 >= hydra.shdr.size())
            return false;

    return true;
}

bool tablesAreConsistent (const SoundFontHydra& h, juce::uint32 total)
{
    // Each table ends with a terminal record that only closes the previous entry.
    if (h.phdr.empty() || h.inst.empty() || h.pbag.empty() || h.ibag.empty() || h.shdr.empty())
        return false;

    // The empty tables are ruled out first, as the checks below and buildPresets count on a
    // terminal record.
    return bagRangesAreValid (h.phdr, h.pbag.size())
        && bagRangesAreValid (h.inst, h.ibag.size())
        && bagsAreValid (h.pbag, h.pgen.size(), h.pmod.size())
        && bagsAreValid (h.ibag, h.igen.size(), h.imod.size())
        && sampleIdsAreValid (h)
        && sampleHeadersAreValid (h, total);
}

/** A looping region must loop inside the sample data. */
bool regionIsPlayable (const SoundFontRegion& r, juce::uint32 total)
{
    // A loop whose start is not before its end counts as no loop and does not make the region
    // fail.
    const auto loops = r.loopMode != SoundFontRegion::noLoop && r.loopStart < r.loopEnd;
    return ! loops || r.loopEnd <= total;
}

// More regions than any real font holds; beyond this a small file could demand gigabytes.
constexpr size_t maxRegionsInFont = 1u << 20;

//==============================================================================
class PresetBuilder
{
public:
    // Keeps a reference to the tables, so they must outlive the builder and stay unchanged while
    // it works.
    PresetBuilder (const SoundFontHydra& h, juce::uint32 total) : hydra (h), totalSamples (total) {}

    // Adds the regions of one preset, with the zones in file order. The index must not be that of
    // the terminal record, since the next header marks the end of the zones. False means the whole
    // font is refused.
    bool buildRegions (size_t presetIndex, std::vector<SoundFontRegion>& regions)
    {
        const auto& pbag = hydra.pbag;
        auto presetBase = SoundFontRegion::presetLevelBase();

        for (size_t bag = hydra.phdr[presetIndex].bagIndex; bag < hydra.phdr[presetIndex + 1].bagIndex; ++bag)
        {
            auto zone = presetBase;
            auto hasInstrument = false;

            for (size_t gi = pbag[bag].generatorIndex; gi < pbag[bag + 1].generatorIndex; ++gi)
            {
                const auto& g = hydra.pgen[gi];

                if (g.operation == instrument)
                {
                    hasInstrument = true;

                    // A number that names no real instrument is passed over without failing. The
                    // instrument gets the zone as gathered so far, so generators after it in the
                    // same zone have no effect on its regions.
                    if ((size_t) g.amount + 1 < hydra.inst.size() && ! addInstrumentRegions (g.amount, zone, regions))
                        return false;
                }
                else
                {
                    applyGenerator (zone, g);
                }
            }

            // A first zone without an instrument is the global zone: its values become the
            // starting point for the preset's later zones.
            if (bag == hydra.phdr[presetIndex].bagIndex && ! hasInstrument)
                presetBase = zone;
        }

        return true;
    }

private:
    // Makes one region for each sample of the instrument whose key and velocity ranges overlap
    // those of the preset zone.
    bool addInstrumentRegions (size_t instrumentIndex, const SoundFontRegion& presetZone, std::vector<SoundFontRegion>& regions)
    {
        const auto& ibag = hydra.ibag;
        SoundFontRegion instrumentBase;

        for (size_t bag = hydra.inst[instrumentIndex].bagIndex; bag < hydra.inst[instrumentIndex + 1].bagIndex; ++bag)
        {
            auto zone = instrumentBase;
            auto hasSample = false;

            for (size_t gi = ibag[bag].generatorIndex; gi < ibag[bag + 1].generatorIndex; ++gi)
            {
                const auto& g = hydra.igen[gi];

                if (g.operation != sampleID)
                {
                    applyGenerator (zone, g);
                    continue;
                }

                hasSample = true;

                // Ranges that do not meet give no region: an instrument zone for keys 0 to 59 is
                // never heard through a preset zone for 60 to 127.
                if (zone.hiKey < presetZone.loKey || presetZone.hiKey < zone.loKey
                    || zone.hiVel < presetZone.loVel || presetZone.hiVel < zone.loVel)
                    continue;

                // Works on a copy, because the zone must stay in file units: it may still become
                // the base for later zones.
                auto region = zone;
                // Keeps the overlap of both ranges: keys 36 to 72 within a preset zone of 60 to 96
                // leave 60 to 72.
                region.loKey = juce::jmax (region.loKey, presetZone.loKey);
                region.hiKey = juce::jmin (region.hiKey, presetZone.hiKey);
                region.loVel = juce::jmax (region.loVel, presetZone.loVel);
                region.hiVel = juce::jmin (region.hiVel, presetZone.hiVel);
                mergePresetRegion (region, presetZone);
                convertEnvelope (region.ampEnv, true);
                convertEnvelope (region.modEnv, false);
                region.delayModLFO = timecentsOrZero (region.delayModLFO);
                region.delayVibLFO = timecentsOrZero (region.delayVibLFO);
                bindSample (region, hydra.shdr[g.amount], totalSamples);

                // The count goes up only for playable regions, and one region too many fails the
                // font instead of cutting its list short.
                if (! regionIsPlayable (region, totalSamples) || ++regionTotal > maxRegionsInFont)
                    return false;

                regions.push_back (region);
            }

            // The same rule as for presets: a first zone without a sample holds the defaults for
            // the rest of the instrument.
            if (bag == hydra.inst[instrumentIndex].bagIndex && ! hasSample)
                instrumentBase = zone;
        }

        return true;
    }

    const SoundFontHydra& hydra;
    const juce::uint32 totalSamples;
    // Counts across the presets, since buildPresets uses one builder for the whole font; the limit
    // is not per preset.
    size_t regionTotal = 0;
};
} // namespace

//==============================================================================
bool SoundFontHydra::isComplete() const
{
    return std::all_of (std::begin (found), std::end (found), [] (bool f) { return f; });
}

// Reads one table, or skips it when the id is unknown. Either way a successful call leaves the
// stream just past the table, ready for the next header.
bool SoundFontHydra::readTable (const char id[4], juce::uint32 size, SoundFontStream& stream)
{
    const auto is = [id] (const char* name) { return std::memcmp (id, name, 4) == 0; };

    const auto read = [&] (int index, juce::uint32 recordSize, auto& records)
    {
        // Set before the records are read, so it is meaningful only if the read succeeds; load
        // gives up when it does not. A repeated table replaces the earlier one.
        found[index] = true;
        return readRecords (stream, size, recordSize, records);
    };

    const struct
    {
        const char* name;
        juce::uint32 recordSize;
    } tables[] = { { "phdr", 38 }, { "pbag", 4 }, { "pmod", 10 }, { "pgen", 4 }, { "inst", 22 },
                   { "ibag", 4 }, { "imod", 10 }, { "igen", 4 }, { "shdr", 46 } };

    for (int i = 0; i < 9; ++i)
    {
        if (! is (tables[i].name))
            continue;

        // A size that is not a whole number of records, such as 80 bytes of phdr, skips the table.
        // It then stays unfound, and isComplete refuses the font unless a proper one follows.
        if (size % tables[i].recordSize != 0)
            break;

        // The vectors hold different record types, so the choice cannot be made through the table
        // above.
        switch (i)
        {
            case 0: return read (i, 38, phdr);
            case 1: return read (i, 4, pbag);
            case 2: return read (i, 10, pmod);
            case 3: return read (i, 4, pgen);
            case 4: return read (i, 22, inst);
            case 5: return read (i, 4, ibag);
            case 6: return read (i, 10, imod);
            case 7: return read (i, 4, igen);
            default: return read (i, 46, shdr);
        }
    }

    return stream.skip (stream.user, size);
}

// Fills the list with presets sorted by bank and then number. On failure the list is left empty,
// never half built.
bool buildPresets (const SoundFontHydra& hydra, juce::uint32 totalSamples, std::vector<SoundFontPreset>& presets)
{
    presets.clear();

    if (! tablesAreConsistent (hydra, totalSamples))
        return false;

    try
    {
        // Leaves out the terminal record; the check above made sure that there is one, so this
        // cannot wrap below zero.
        const auto presetCount = hydra.phdr.size() - 1;
        std::vector<size_t> order (presetCount);

        for (size_t i = 0; i < presetCount; ++i)
            order[i] = i;

        // Sorts indices and leaves the headers in place, because a preset's zones end where the
        // next header in file order begins. Presets with the same bank and number keep their file
        // order.
        std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b)
                          {
                              const auto& x = hydra.phdr[a];
                              const auto& y = hydra.phdr[b];
                              return x.bank != y.bank ? x.bank < y.bank : x.preset < y.preset;
                          });

        presets.resize (presetCount);
        PresetBuilder builder (hydra, totalSamples);

        for (size_t i = 0; i < presetCount; ++i)
        {
            const auto& header = hydra.phdr[order[i]];
            auto& preset = presets[i];
            std::memcpy (preset.name, header.name, 20);
            preset.name[19] = 0;
            preset.presetNumber = header.preset;
            preset.bank = header.bank;

            if (! builder.buildRegions (order[i], preset.regions))
            {
                presets.clear();
                return false;
            }

            // Frees the spare room left by push_back, since the regions stay in memory as long as
            // the bank.
            preset.regions.shrink_to_fit();
            preset.regionCount = (int) preset.regions.size();
        }
    }
    catch (const std::bad_alloc&)
    {
        presets.clear();
        return false;
    }

    return true;
}

} // namespace qx
