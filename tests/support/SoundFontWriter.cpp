/*
 * Builds a SoundFont 2 file in memory from the samples, instruments and presets a test adds, and
 * finds and patches bytes in the result. The add calls append to the writer's lists and return
 * indices that later calls refer to, so a sample comes before the instrument that plays it, and an
 * instrument before its preset. build() turns the lists into nested RIFF chunks and leaves them
 * unchanged. findChunkData and the patch functions work on the finished block, which loadSoundFont
 * reads back.
 */
#include "support/SoundFontWriter.h"

#include "core/soundfont/SoundFontMemoryStream.h"

namespace qx::test
{

namespace
{
// Collects the bytes of one chunk or table; MemoryOutputStream writes integers little-endian, as
// RIFF needs. The casts keep the low bits, so a pitch correction of -5 goes out as the byte 0xfb.
struct Bytes
{
    juce::MemoryOutputStream out;

    void u8 (int v) { out.writeByte ((char) v); }
    void u16 (int v) { out.writeShort ((short) v); }
    void u32 (juce::uint32 v) { out.writeInt ((int) v); }
    void id (const char* fourCharacters) { out.write (fourCharacters, 4); }

    void name (const juce::String& text)
    {
        // Zeroed first, so a short name leaves zeros up to the full 20 bytes. copyToUTF8 counts
        // its terminator, so at most 19 bytes of text fit.
        char field[20] = {};
        text.copyToUTF8 (field, 20);
        out.write (field, 20);
    }

    void block (const juce::MemoryBlock& b) { out.write (b.getData(), b.getSize()); }
};

/** Appends the bags and generators of some zones, counting both across calls. */
template <typename Zones>
void writeZones (const Zones& zones, Bytes& bags, Bytes& generators, int& bagCount, int& generatorCount)
{
    for (const auto& z : zones)
    {
        // A bag holds the index of its first generator and ends where the next bag begins. Zones
        // of 2 and 3 generators give bags 0 and 2, and a count of 5 for the closing bag.
        bags.u16 (generatorCount);
        bags.u16 (0);
        ++bagCount;

        for (const auto& g : z.generators)
        {
            generators.u16 (g.operation);
            generators.u16 (g.amount);
            ++generatorCount;
        }
    }
}

juce::MemoryBlock chunk (const char* id, const juce::MemoryBlock& data)
{
    Bytes b;
    b.id (id);
    b.u32 ((juce::uint32) data.getSize());
    b.block (data);
    return b.out.getMemoryBlock();
}

// The form counts as data: the INFO list below has 4 bytes of form, 12 of ifil and 14 of INAM, so
// its size field says 30.
juce::MemoryBlock list (const char* type, const char* form, const std::vector<juce::MemoryBlock>& children)
{
    Bytes body;
    body.id (form);

    for (const auto& c : children)
        body.block (c);

    return chunk (type, body.out.getMemoryBlock());
}
} // namespace

int SoundFontWriter::addSample (const juce::String& name, const std::vector<juce::int16>& data, juce::uint32 rate, int rootKey,
                                int correction, juce::uint32 loopStart, juce::uint32 loopEnd)
{
    const auto start = (juce::uint32) sampleData.size();
    sampleData.insert (sampleData.end(), data.begin(), data.end());
    const auto end = (juce::uint32) sampleData.size();
    // The end is taken before these zeros, so they belong to no sample. With padding, a first
    // sample of 100 points has start 0 and end 100, and the next starts at 146.
    sampleData.insert (sampleData.end(), padSamples ? 46 : 0, 0);

    // Loop points become positions in the whole pool: 10 to 50 in a sample starting at 146 is
    // stored as 156 to 196. A loopEnd of 0 means no loop and drops loopStart too.
    samples.push_back ({ name, start, end, loopEnd != 0 ? start + loopStart : 0, loopEnd != 0 ? start + loopEnd : 0, rate, rootKey, correction });
    return (int) samples.size() - 1;
}

int SoundFontWriter::addInstrument (const juce::String& name)
{
    instruments.push_back ({ name, {} });
    return (int) instruments.size() - 1;
}

void SoundFontWriter::addInstrumentZone (int instrument, std::vector<Generator> generators)
{
    instruments[(size_t) instrument].zones.push_back ({ std::move (generators) });
}

int SoundFontWriter::addPreset (const juce::String& name, int presetNumber, int bank)
{
    presets.push_back ({ name, presetNumber, bank, {} });
    return (int) presets.size() - 1;
}

void SoundFontWriter::addPresetZone (int preset, std::vector<Generator> generators)
{
    presets[(size_t) preset].zones.push_back ({ std::move (generators) });
}

int SoundFontWriter::addSimplePreset (const juce::String& name, int presetNumber, int bank, int sample, std::vector<Generator> generators)
{
    const auto instrument = addInstrument (name);
    // The format wants sampleID as the last generator of its zone, so it goes after the caller's.
    generators.push_back (gen (sampleID, sample));
    addInstrumentZone (instrument, generators);
    const auto preset = addPreset (name, presetNumber, bank);
    addPresetZone (preset, { gen (instrumentGenerator, instrument) });
    return preset;
}

juce::MemoryBlock SoundFontWriter::build() const
{
    Bytes phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
    int bagCount = 0, generatorCount = 0;

    for (const auto& p : presets)
    {
        phdr.name (p.name);
        phdr.u16 (p.presetNumber);
        phdr.u16 (p.bank);
        phdr.u16 (bagCount);
        phdr.u32 (0);
        phdr.u32 (0);
        phdr.u32 (0);
        writeZones (p.zones, pbag, pgen, bagCount, generatorCount);
    }

    // Closing record: its bag index is the total, which gives the last preset's zones their end.
    // The closing bag does the same for the last zone's generators.
    phdr.name ("EOP");
    phdr.u16 (0);
    phdr.u16 (0);
    phdr.u16 (bagCount);
    phdr.u32 (0);
    phdr.u32 (0);
    phdr.u32 (0);
    pbag.u16 (generatorCount);
    pbag.u16 (0);
    pgen.u32 (0);

    // Instruments index their own ibag and igen tables, so both counts start again from 0.
    bagCount = generatorCount = 0;

    for (const auto& i : instruments)
    {
        inst.name (i.name);
        inst.u16 (bagCount);
        writeZones (i.zones, ibag, igen, bagCount, generatorCount);
    }

    inst.name ("EOI");
    inst.u16 (bagCount);
    ibag.u16 (generatorCount);
    ibag.u16 (0);
    igen.u32 (0);

    for (auto* m : { &pmod, &imod })
        for (int i = 0; i < 10; ++i)
            m->u8 (0);

    for (const auto& s : samples)
    {
        shdr.name (s.name);
        shdr.u32 (s.start);
        shdr.u32 (s.end);
        shdr.u32 (s.loopStart);
        shdr.u32 (s.loopEnd);
        shdr.u32 (s.sampleRate);
        shdr.u8 (s.rootKey);
        shdr.u8 (s.correction);
        shdr.u16 (0);
        shdr.u16 (1);
    }

    shdr.name ("EOS");

    for (int i = 0; i < 26; ++i)
        shdr.u8 (0);

    const auto keep = [this] (const char* id) { return omittedChunks.count (id) == 0; };

    std::vector<juce::MemoryBlock> tables;
    const std::pair<const char*, Bytes*> order[] = { { "phdr", &phdr }, { "pbag", &pbag }, { "pmod", &pmod }, { "pgen", &pgen }, { "inst", &inst }, { "ibag", &ibag }, { "imod", &imod }, { "igen", &igen }, { "shdr", &shdr } };

    for (const auto& [id, bytes] : order)
    {
        auto data = bytes->out.getMemoryBlock();

        // Done before chunk() takes the size, so the size field covers the added zeros.
        if (const auto extra = paddedChunks.find (id); extra != paddedChunks.end())
            data.setSize (data.getSize() + (size_t) extra->second, true);

        if (keep (id))
            tables.push_back (chunk (id, data));
    }

    std::vector<juce::MemoryBlock> sampleChunks;
    juce::MemoryBlock smpl (sampleData.data(), sampleData.size() * 2);

    if (keep ("smpl"))
        sampleChunks.push_back (chunk ("smpl", smpl));

    if (withSm24)
    {
        juce::MemoryBlock low (sampleData.size(), true);
        low.fillWith (0x7f);
        sampleChunks.push_back (chunk ("sm24", low));
    }

    Bytes info;
    info.u16 (2);
    info.u16 (1);

    std::vector<juce::MemoryBlock> top;
    top.push_back (list ("LIST", "INFO", { chunk ("ifil", info.out.getMemoryBlock()), chunk ("INAM", juce::MemoryBlock ("Test\0\0", 6)) }));

    if (keep ("sdta"))
        top.push_back (list ("LIST", "sdta", sampleChunks));

    if (keep ("pdta"))
        top.push_back (list ("LIST", "pdta", tables));

    return list ("RIFF", "sfbk", top);
}

int SoundFontWriter::findChunkData (const juce::MemoryBlock& file, const char* id)
{
    const auto* bytes = static_cast<const char*> (file.getData());

    // Steps byte by byte, so it finds ids at any depth; the same four letters inside a name or
    // sample data match too.
    for (size_t i = 0; i + 8 <= file.getSize(); ++i)
        if (std::memcmp (bytes + i, id, 4) == 0)
            return (int) i + 8;

    return -1;
}

std::vector<juce::int16> SoundFontWriter::sine (int length, double period, double amplitude)
{
    std::vector<juce::int16> data ((size_t) length);

    // The period is in points: a period of 4 at amplitude 1 gives 0, 32767, 0, -32767.
    for (int i = 0; i < length; ++i)
        data[(size_t) i] = (juce::int16) std::lround (amplitude * 32767.0 * std::sin (juce::MathConstants<double>::twoPi * i / period));

    return data;
}

std::unique_ptr<SoundFontSynth> loadSoundFont (const juce::MemoryBlock& file)
{
    SoundFontMemoryStream stream (file.getData(), file.getSize());
    return SoundFontSynth::load (stream.getStream());
}

void patchU16 (juce::MemoryBlock& file, int offset, int value)
{
    auto* p = static_cast<juce::uint8*> (file.getData()) + offset;
    p[0] = (juce::uint8) (value & 0xff);
    p[1] = (juce::uint8) ((value >> 8) & 0xff);
}

void patchU32 (juce::MemoryBlock& file, int offset, juce::uint32 value)
{
    // Low half first: 0x12345678 becomes the bytes 78 56 34 12. The offset counts from the start
    // of the file and is not checked against its size.
    patchU16 (file, offset, (int) (value & 0xffff));
    patchU16 (file, offset + 2, (int) (value >> 16));
}

} // namespace qx::test
