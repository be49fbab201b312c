#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** One MIDI channel of the synthesiser: its preset and the settings a new voice takes from it. */
struct SynthChannel
{
    juce::uint16 presetIndex = 0;
    juce::uint16 bank = 0;
    juce::uint16 pitchWheel = 8192;
    float pitchRange = 2.0f;
    float tuning = 0.0f;
    float panOffset = 0.0f;
    float gainDB = 0.0f;
};

} // namespace qx
