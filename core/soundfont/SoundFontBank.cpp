/*
 * Reads a SoundFont from a stream into a bank and lets users of the same file share it. load walks
 * the RIFF chunks in whatever order they come, collecting the preset tables in a SoundFontHydra
 * and the samples in one array. Presets are built only after that walk, because their checks need
 * both the tables and the sample count. A failure on the way gives a null pointer, not a partly
 * filled bank.
 */
#include "core/soundfont/SoundFontBank.h"
#include "core/soundfont/SoundFontChunk.h"
#include "core/soundfont/SoundFontHydra.h"

#include <map>
#include <mutex>

namespace qx
{

namespace
{
/** Reads the 16-bit sample data as it is, plus one zero guard sample. The array grows with the
    data actually read, so a chunk size larger than the file costs nothing up front. */
bool readSamples (SoundFontStream& stream, juce::uint32 size, juce::HeapBlock<juce::int16>& samples, juce::uint32& count)
{
    constexpr juce::uint32 samplesPerPiece = 32768;
    constexpr juce::uint32 firstCapacity = 1u << 20;

    const auto total = size / 2;
    juce::uint32 capacity = 0;
    count = 0;

    while (count < total)
    {
        const auto n = juce::jmin (samplesPerPiece, total - count);

        // The + 1 keeps room for the guard sample. For 3,000,000 samples the capacity goes
        // 1,048,576, then 2,097,152, then 3,000,001.
        if (count + n + 1 > capacity)
        {
            // realloc grows large blocks in place, so the peak stays near the final size.
            capacity = (juce::uint32) juce::jmin ((juce::uint64) total + 1,
                                                  juce::jmax ((juce::uint64) firstCapacity, (juce::uint64) capacity * 2));
            samples.realloc (capacity);

            if (samples == nullptr)
                return false;
        }

        if (! readSoundFontBytes (stream, samples.get() + count, n * 2))
            return false;

        for (juce::uint32 i = 0; i < n; ++i)
            samples[count + i] = (juce::int16) juce::ByteOrder::swapIfBigEndian ((juce::uint16) samples[count + i]);

        count += n;
    }

    if (capacity == 0)
    {
        samples.realloc (1);

        if (samples == nullptr)
            return false;
    }

    samples[count] = 0;
    // An odd size leaves one byte that is no whole sample; it is passed over so that the next
    // chunk header is read from the right place.
    return (size & 1) == 0 || stream.skip (stream.user, 1);
}
} // namespace

std::shared_ptr<const SoundFontBank> SoundFontBank::load (SoundFontStream& stream)
{
    SoundFontChunk riff;

    if (! riff.read (stream, nullptr) || ! riff.hasId ("sfbk"))
        return nullptr;

    SoundFontHydra hydra;
    juce::HeapBlock<juce::int16> samples;
    juce::uint32 sampleCount = 0;
    auto haveSamples = false;

    try
    {
        // A chunk header takes 8 bytes, so 7 or fewer left cannot hold another chunk. Each read
        // below lowers its parent's size, which is what ends these loops.
        while (riff.size > 7)
        {
            SoundFontChunk chunk;

            if (! chunk.read (stream, &riff))
                break;

            if (chunk.hasId ("pdta"))
            {
                while (chunk.size > 7)
                {
                    SoundFontChunk table;

                    if (! table.read (stream, &chunk))
                        break;

                    if (! hydra.readTable (table.id, table.size, stream))
                        return nullptr;
                }
            }
            else if (chunk.hasId ("sdta"))
            {
                while (chunk.size > 7)
                {
                    SoundFontChunk sub;

                    if (! sub.read (stream, &chunk))
                        break;

                    // Only the first usable sample chunk is kept; a later one is skipped like an
                    // unknown chunk.
                    if (! haveSamples && sub.hasId ("smpl") && sub.size >= 2)
                    {
                        if (! readSamples (stream, sub.size, samples, sampleCount))
                            return nullptr;

                        haveSamples = true;
                    }
                    else if (! stream.skip (stream.user, sub.size))
                    {
                        return nullptr;
                    }
                }
            }
            else if (! stream.skip (stream.user, chunk.size))
            {
                return nullptr;
            }
        }

        // A header that could not be read only ends its loop, so this is where a file cut short
        // between chunks is refused.
        if (! haveSamples || ! hydra.isComplete())
            return nullptr;

        auto bank = std::make_shared<SoundFontBank>();

        if (! buildPresets (hydra, sampleCount, bank->presets))
            return nullptr;

        bank->samples = std::move (samples);
        bank->sampleCount = sampleCount;
        return bank;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

std::shared_ptr<const SoundFontBank> SoundFontBank::shared (const juce::File& file,
                                                            const std::function<std::shared_ptr<const SoundFontBank>()>& loadFile)
{
    static std::mutex lock;
    static std::map<juce::String, std::weak_ptr<const SoundFontBank>> banks;

    const auto key = file.getFullPathName() + "|" + juce::String (file.getSize()) + "|"
                   + juce::String (file.getLastModificationTime().toMilliseconds());
    // Held during loadFile too, so loadFile must not call shared itself: the mutex is not
    // recursive.
    const std::scoped_lock hold (lock);

    // The map holds weak pointers and keeps no bank alive; entries whose bank is gone are dropped
    // here on each call.
    for (auto it = banks.begin(); it != banks.end();)
        it = it->second.expired() ? banks.erase (it) : std::next (it);

    if (auto it = banks.find (key); it != banks.end())
        if (auto bank = it->second.lock())
            return bank;

    auto bank = loadFile();

    // A failed load is not remembered, so the next call tries again.
    if (bank != nullptr)
        banks[key] = bank;

    return bank;
}

} // namespace qx
