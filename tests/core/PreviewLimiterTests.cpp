#include <gtest/gtest.h>

#include "core/PreviewLimiter.h"

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

/** A stereo sine at 220 Hz whose amplitude follows the given function of time in seconds,
    passed through a fresh limiter block by block. */
struct Limited
{
    juce::AudioBuffer<float> in, out;
};

template <typename Amplitude>
Limited limit (double seconds, Amplitude amplitude)
{
    const auto frames = (int) (seconds * rate) / block * block;
    Limited result { juce::AudioBuffer<float> (2, frames), juce::AudioBuffer<float> (2, frames) };

    for (int i = 0; i < frames; ++i)
    {
        const auto t = i / rate;
        const auto x = (float) (amplitude (t) * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t));
        result.in.setSample (0, i, x);
        result.in.setSample (1, i, -0.5f * x);
    }

    result.out.makeCopyOf (result.in);
    qx::PreviewLimiter limiter;
    limiter.prepare (rate, block);

    for (int offset = 0; offset < frames; offset += block)
        limiter.process (result.out.getWritePointer (0, offset), result.out.getWritePointer (1, offset), block);

    return result;
}
} // namespace

TEST (PreviewLimiter, LeavesAQuietSignalUntouched)
{
    const auto quiet = limit (1.0, [] (double) { return 0.9; });

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < quiet.in.getNumSamples(); ++i)
            ASSERT_EQ (quiet.out.getSample (c, i), quiet.in.getSample (c, i)) << c << ":" << i;
}

TEST (PreviewLimiter, HoldsLoudPassagesBelowFullScaleAndRecovers)
{
    // A second at four times full scale, struck in the middle of a block, then quiet again.
    const auto loud = limit (3.0, [] (double t) { return t >= 0.5053 && t < 1.5 ? 4.0 : 0.5; });
    const auto frames = loud.in.getNumSamples();

    // (Within float rounding of the ceiling, itself half a decibel below full scale.)
    EXPECT_LE (loud.out.getMagnitude (0, 0, frames), qx::PreviewLimiter::ceiling * 1.00001f);
    EXPECT_LE (loud.out.getMagnitude (1, 0, frames), qx::PreviewLimiter::ceiling * 0.50001f);

    // The gain glides down ahead of the first loud peak rather than dropping in one step.
    const auto onset = (int) (0.5053 * rate);
    double largestStep = 0.0, previous = 1.0;

    for (int i = onset - 200; i < onset + 200; ++i)
    {
        const auto x = loud.in.getSample (0, i);

        if (std::abs (x) < 0.05f)
            continue;

        const auto g = (double) loud.out.getSample (0, i) / x;
        largestStep = std::max (largestStep, std::abs (g - previous));
        previous = g;
    }

    EXPECT_LT (largestStep, 0.1);

    // Half a second after the loud passage the quiet signal is back within 0.1 dB.
    const auto later = (int) (2.5 * rate);
    EXPECT_NEAR (loud.out.getMagnitude (0, later, block) / loud.in.getMagnitude (0, later, block), 1.0f, 0.012f);
}
