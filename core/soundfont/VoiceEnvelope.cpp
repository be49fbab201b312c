/*
 * Runs a voice's envelope as a chain of segments, each with a start level, a per-sample slope and
 * a countdown in samples. setup fits the region's times to the key and enters the first segment,
 * so it must come before advance. advance then moves the level a whole chunk at a time and enters
 * the next segment once the countdown runs out, so segments change only at chunk ends.
 */
#include "core/soundfont/VoiceEnvelope.h"
#include "core/soundfont/SoundFontUnits.h"

namespace qx
{

namespace
{
// Key 60 leaves the time as it is; with a scaling of 100, key 72 takes off 1200 timecents, which
// halves it.
float keyScaledSeconds (float timecents, float keynumScaling, int key)
{
    const auto t = (float) (60 - key) * keynumScaling + timecents;
    return t < -10000.0f ? 0.0f : timecentsToSeconds (t);
}
} // namespace

void VoiceEnvelope::setup (const SoundFontRegion::Envelope& regionEnvelope, int key, int midiVelocity, bool isAmpEnvelope, float outputRate)
{
    parameters = regionEnvelope;

    // Hold and decay are in timecents when their key scaling is non-zero and already in seconds
    // otherwise, so only the scaled ones are converted.
    if (parameters.keynumToHold != 0.0f)
        parameters.hold = keyScaledSeconds (parameters.hold, parameters.keynumToHold, key);

    if (parameters.keynumToDecay != 0.0f)
        parameters.decay = keyScaledSeconds (parameters.decay, parameters.keynumToDecay, key);

    velocity = (juce::int16) midiVelocity;
    isAmp = isAmpEnvelope;
    nextSegment (notStarted, outputRate);
}

void VoiceEnvelope::nextSegment (int segmentToLeave, float outputRate)
{
    const auto enter = [this] (Segment s, int n, float newLevel, float newSlope, bool isExponential)
    {
        segment = s;
        samplesUntilNextSegment = n;
        level = newLevel;
        slope = newSlope;
        exponential = isExponential;
    };

    for (auto leaving = segmentToLeave;; ++leaving)
    {
        switch (leaving)
        {
            case notStarted:
            {
                const auto n = secondsToSamples (parameters.delay, outputRate);

                if (n > 0)
                    return enter (delay, n, 0.0f, 0.0f, false);

                break;
            }

            case delay:
            {
                auto n = secondsToSamples (parameters.attack, outputRate);

                // Louder notes reach the modulation peak sooner.
                if (n > 0 && ! isAmp)
                    n = secondsToSamples ((145.0f - (float) velocity) / 144.0f * parameters.attack, outputRate);

                // Tested again because velocity scales the modulation attack, from 1 at velocity 1
                // down to 0.125 at 127, which may leave no samples.
                if (n > 0)
                    return enter (attack, n, 0.0f, 1.0f / (float) n, false);

                break;
            }

            case attack:
            {
                const auto n = secondsToSamples (parameters.hold, outputRate);

                if (n > 0)
                    return enter (hold, n, 1.0f, 0.0f, false);

                break;
            }

            case hold:
            {
                const auto n = secondsToSamples (parameters.decay, outputRate);

                if (n <= 0)
                    break;

                if (isAmp)
                {
                    // The volume falls by about 80 dB over the full decay time, so a sustain of
                    // 0.5 is reached after ln 0.5 / -9.226, or 7.5% of it. The rate of 1 below
                    // keeps that quotient in samples.
                    const auto perSample = -9.226f / (float) n;
                    const auto length = parameters.sustain > 0.0f
                                          ? secondsToSamples (std::log (parameters.sustain) / perSample, 1.0f)
                                          : n;
                    return enter (decay, length, 1.0f, std::exp (perSample), true);
                }

                // The linear fall would take the full decay time to reach 0, so a sustain of 0.25
                // ends it after three quarters.
                return enter (decay,
                              secondsToSamples ((1.0f - parameters.sustain) * parameters.decay, outputRate),
                              1.0f,
                              -1.0f / (float) n,
                              false);
            }

            case decay:
                // Sets the exact sustain level, dropping any overshoot of the last decay chunk.
                return enter (sustain, std::numeric_limits<int>::max(), parameters.sustain, 0.0f, false);

            case sustain:
            {
                const auto releaseTime = parameters.release > 0.0f ? parameters.release : 0.01f;
                const auto n = secondsToSamples (releaseTime, outputRate);

                if (n <= 0)
                    break;

                // Falls from the current level, so a release during the attack makes no jump.
                if (isAmp)
                    return enter (release, n, level, std::exp (-9.226f / (float) n), true);

                return enter (release, n, level, -level / (float) n, false);
            }

            default:
                return enter (done, 134217727, 0.0f, 0.0f, false);
        }
    }
}

void VoiceEnvelope::advance (int sampleCount, float outputRate)
{
    if (slope != 0.0f)
    {
        // Here the slope is a per-sample multiplier, hence its power over the chunk.
        if (exponential)
        {
            if (slope != chunkSlope || sampleCount != chunkSamples)
            {
                chunkFactor = std::pow (slope, (float) sampleCount);
                chunkSlope = slope;
                chunkSamples = sampleCount;
            }
            level *= chunkFactor;
        }
        else
            level += slope * (float) sampleCount;
    }

    samplesUntilNextSegment -= sampleCount;

    if (samplesUntilNextSegment <= 0)
        nextSegment (segment, outputRate);
}

} // namespace qx
