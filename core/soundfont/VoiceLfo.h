#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** A triangle LFO between -1 and 1 that starts at 0 rising after its delay. */
struct VoiceLfo
{
    int samplesUntil = 0;
    float level = 0.0f;
    float delta = 0.0f;

    void setup (float delaySeconds, int frequencyCents, float outputRate);
    void advance (int sampleCount);
};

} // namespace qx
