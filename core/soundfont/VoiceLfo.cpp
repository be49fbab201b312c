/*
 * Moves a voice's triangle modulation a chunk at a time, once its delay is nearly used up.
 */
#include "core/soundfont/VoiceLfo.h"
#include "core/soundfont/SoundFontUnits.h"

namespace qx
{

void VoiceLfo::setup (float delaySeconds, int frequencyCents, float outputRate)
{
    samplesUntil = secondsToSamples (delaySeconds, outputRate);
    level = 0.0f;
    // A period covers four units: 0 to 1, down to -1 and back.
    delta = 4.0f * centsToHertz ((float) frequencyCents) / outputRate;
}

void VoiceLfo::advance (int sampleCount)
{
    if (samplesUntil > sampleCount)
    {
        samplesUntil -= sampleCount;
        return;
    }

    level += delta * (float) sampleCount;

    if (level > 1.0f)
    {
        delta = -delta;
        // Reflects the overshoot: 1.1 becomes 0.9.
        level = 2.0f - level;
    }
    else if (level < -1.0f)
    {
        delta = -delta;
        level = -2.0f - level;
    }
}

} // namespace qx
