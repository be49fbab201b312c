#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace qx::test
{

struct ReferencePreset
{
    int bank;
    int program;
    juce::String name;
};

/** The presets that FluidSynth finds in a SoundFont file, the reference for our own reader. */
std::vector<ReferencePreset> listPresetsWithFluidSynth (const juce::File& soundFont);

} // namespace qx::test
