/*
 * Limits stereo blocks in place with one gain shared by both channels, worked out in two passes
 * over a gain buffer. prepare sizes that buffer and must run before process, which allocates
 * nothing itself. The gain a block ends on is kept, so a release carries on into the next block.
 */
#include "core/PreviewLimiter.h"

#include <cmath>

namespace qx
{

namespace
{
constexpr double attackSeconds = 0.001;
constexpr double releaseSeconds = 0.12;

float peakOf (const float* left, const float* right, int frames)
{
    const auto l = juce::FloatVectorOperations::findMinAndMax (left, frames);
    const auto r = juce::FloatVectorOperations::findMinAndMax (right, frames);
    return juce::jmax (-l.getStart(), l.getEnd(), -r.getStart(), r.getEnd());
}
} // namespace

void PreviewLimiter::prepare (double sampleRate, int maxBlockSize)
{
    const auto rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    gains.resize ((size_t) juce::jmax (maxBlockSize, 1));
    // The largest rise per frame going backward from a peak: at 44100 Hz the attack spans 44.1
    // frames, so about 0.0227 a frame.
    attackStep = (float) (1.0 / (attackSeconds * rate));
    releaseFactor = (float) std::exp (-1.0 / (releaseSeconds * rate));
    gain = 1.0f;
}

void PreviewLimiter::process (float* left, float* right, int frames)
{
    frames = juce::jmin (frames, (int) gains.size());

    if (frames <= 0 || (gain >= 1.0f && peakOf (left, right, frames) <= ceiling))
        return;

    // Forward: the gain each frame needs, recovering towards unity between peaks.
    auto g = gain;

    for (int i = 0; i < frames; ++i)
    {
        const auto peak = juce::jmax (std::abs (left[i]), std::abs (right[i]));
        // A peak of 1.888 needs 0.944 / 1.888 = 0.5 and gets it at once; after it, the distance to
        // unity shrinks by releaseFactor each frame.
        const auto needed = peak > ceiling ? ceiling / peak : 1.0f;
        g = juce::jmin (needed, 1.0f - (1.0f - g) * releaseFactor);
        gains[(size_t) i] = g;
    }

    gain = g;

    // Backward: start falling before each peak, so the gain never drops in a single step
    // within the block.
    for (int i = frames - 2; i >= 0; --i)
        gains[(size_t) i] = juce::jmin (gains[(size_t) i], gains[(size_t) i + 1] + attackStep);

    juce::FloatVectorOperations::multiply (left, gains.data(), frames);
    juce::FloatVectorOperations::multiply (right, gains.data(), frames);
}

} // namespace qx
