#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace qx
{

/** Keeps the preview below full scale. A stereo-linked peak limiter: its gain falls ahead of a
    peak within the block (the block is rendered whole before it is heard, so this adds no
    latency) and recovers slowly, so a dense passage is held down without distortion and a
    sparse one passes untouched. Owned by the playback engine; sized outside the audio thread. */
class PreviewLimiter
{
public:
    /** The highest level let through: half a decibel below full scale. */
    static constexpr float ceiling = 0.944f;

    /** Sizes the gain buffer for blocks of up to maxBlockSize frames. */
    void prepare (double sampleRate, int maxBlockSize);

    /** Forgets any reduction in progress. */
    void reset() { gain = 1.0f; }

    /** Limits one block in place; at most the prepared number of frames. Audio thread. */
    void process (float* left, float* right, int frames);

    float getGain() const { return gain; }

private:
    std::vector<float> gains;
    float gain = 1.0f;
    float attackStep = 1.0f;
    float releaseFactor = 0.0f;
};

} // namespace qx
