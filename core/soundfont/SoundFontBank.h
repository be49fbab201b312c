#pragma once

#include "core/soundfont/SoundFontPreset.h"
#include "core/soundfont/SoundFontStream.h"

#include <functional>
#include <memory>
#include <vector>

namespace qx
{

/** The read-only part of a loaded SoundFont: its presets and its samples, kept as the file's
    own 16-bit values. Never changed once loaded, so every synthesiser of the process that plays
    the same file shares one bank; the last one to let go frees it. */
struct SoundFontBank
{
    /** The bank read from a stream; nothing when the stream is not a usable SoundFont. */
    static std::shared_ptr<const SoundFontBank> load (SoundFontStream& stream);

    /** The bank of a file, shared with everyone else in the process who holds the same file (by
        path, size and modification time); loaded with loadFile when nobody holds it. Loads run
        one at a time, so two users of a file that is not yet loaded still share one bank. */
    static std::shared_ptr<const SoundFontBank> shared (const juce::File& file,
                                                        const std::function<std::shared_ptr<const SoundFontBank>()>& loadFile);

    std::vector<SoundFontPreset> presets;
    // One zero past the last sample, so interpolating at a region's very end stays in the data.
    juce::HeapBlock<juce::int16> samples;
    juce::uint32 sampleCount = 0;

    /** The factor that brings a stored sample to -1 … 1. */
    static constexpr float sampleScale = 1.0f / 32767.0f;
};

} // namespace qx
