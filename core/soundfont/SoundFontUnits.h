#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

namespace qx
{

inline float gainToDecibels (float gain)
{
    return gain <= 0.00001f ? -100.0f : 20.0f * std::log10 (gain);
}

inline float decibelsToGain (float decibels)
{
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

inline float centsToHertz (float cents)
{
    return 8.176f * std::pow (2.0f, cents / 1200.0f);
}

inline float timecentsToSeconds (float timecents)
{
    return std::pow (2.0f, timecents / 1200.0f);
}

/** A length in samples, truncated. Key-scaled envelope times can reach far beyond what an int
    holds, so the count saturates instead of overflowing. */
inline int secondsToSamples (float seconds, float sampleRate)
{
    const auto samples = seconds * sampleRate;

    if (! (samples > -2147483648.0f))
        return samples != samples ? 0 : std::numeric_limits<int>::min();

    if (samples >= 2147483647.0f)
        return std::numeric_limits<int>::max();

    return (int) samples;
}

} // namespace qx
