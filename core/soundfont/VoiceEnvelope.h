#pragma once

#include "core/soundfont/SoundFontRegion.h"

namespace qx
{

/** The DAHDSR envelope of one voice: the volume envelope, or the modulation envelope that
    drives pitch and filter. Advanced once per rendering chunk. */
struct VoiceEnvelope
{
    enum Segment : juce::uint8
    {
        notStarted = 0,
        delay,
        attack,
        hold,
        decay,
        sustain,
        release,
        done
    };

    juce::uint8 segment = notStarted;
    bool exponential = false;
    bool isAmp = false;
    juce::int16 velocity = 0;
    float level = 0.0f;
    float slope = 0.0f;
    int samplesUntilNextSegment = 0;
    SoundFontRegion::Envelope parameters;

    // An exponential segment's factor over a chunk, with the slope and length it was made for:
    // chunks are mostly of one length, and a power at each was a share of a voice's cost.
    float chunkSlope = 0.0f, chunkFactor = 1.0f;
    int chunkSamples = 0;

    void setup (const SoundFontRegion::Envelope& regionEnvelope, int key, int midiVelocity, bool isAmpEnvelope, float outputRate);

    /** Enters the segment after segmentToLeave, skipping every segment that would last no
        samples. A release request leaves the sustain. */
    void nextSegment (int segmentToLeave, float outputRate);

    void advance (int sampleCount, float outputRate);
};

} // namespace qx
