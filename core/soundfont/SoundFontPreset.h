#pragma once

#include "core/soundfont/SoundFontRegion.h"

#include <vector>

namespace qx
{

/** One preset of a SoundFont with its flattened regions, held by the synthesiser. */
struct SoundFontPreset
{
    char name[20] = {};
    juce::uint16 presetNumber = 0;
    juce::uint16 bank = 0;
    int regionCount = 0;
    std::vector<SoundFontRegion> regions;
};

} // namespace qx
