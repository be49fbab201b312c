#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qx::test
{

/** The first time, in seconds, in [from, to) at which the signal reaches a quarter of its peak
    in that window; -1 when the window is silent. */
double onsetSeconds (const juce::AudioBuffer<float>& audio, int channel, double sampleRate, double from, double to);

/** The fundamental frequency of the signal in [from, from + 4096 samples), by autocorrelation;
    0 when there is none. */
double pitchHz (const juce::AudioBuffer<float>& audio, int channel, double sampleRate, double from);

/** The largest absolute sample of a channel in [from, to) seconds. */
float peakIn (const juce::AudioBuffer<float>& audio, int channel, double sampleRate, double from, double to);

inline double keyToHz (int key) { return 440.0 * std::pow (2.0, (key - 69) / 12.0); }

} // namespace qx::test
