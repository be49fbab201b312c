#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qx::test
{

/** FluidSynth's rendering of a MIDI file with a SoundFont: stereo, no reverb or chorus, the
    file's player driven by the rendered samples. The reference for our own synthesiser. */
juce::AudioBuffer<float> renderWithFluidSynth (const juce::File& soundFont, const juce::File& midiFile, double sampleRate, double seconds);

} // namespace qx::test
