#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qx::test
{

/** What a reader finds in an audio file: its format and every sample. */
struct DecodedAudio
{
    bool opened = false;
    double sampleRate = 0.0;
    int numChannels = 0;
    int bitsPerSample = 0;
    juce::StringPairArray metadata;
    juce::AudioBuffer<float> samples;
};

/** Opens the file through the framework's basic formats and reads it whole. */
DecodedAudio readAudioFile (const juce::File& file);

/** Writes a quiet sine of the given length with one of the framework's writers. */
bool writeToneFile (const juce::File& file, juce::AudioFormat& format, double sampleRate, int numChannels, int numSamples);

} // namespace qx::test
