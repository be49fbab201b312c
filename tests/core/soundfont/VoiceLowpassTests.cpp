/*
 * Checks when the low-pass filter switches itself on, and its gain below, above and at the cutoff.
 * Cutoffs and frequencies are fractions of the sample rate, as normalisedCutoff yields them from
 * cents.
 */
#include <gtest/gtest.h>

#include "core/soundfont/VoiceLowpass.h"

TEST (VoiceLowpass, FiltersOnlyBelowHalfTheOutputRate)
{
    // 13500 cents is about 19913 Hz: just above half of 39800, so inactive, and just below half of
    // 40000, so active. One cent more turns the filter off even at 44100.
    const struct
    {
        float cents, rate;
        bool active;
    } cases[] = {
        { 13500.0f, 44100.0f, true }, // about 19.9 kHz
        { 13500.0f, 22050.0f, false },
        { 13501.0f, 44100.0f, false },
        { 1500.0f, 44100.0f, true },
        { 13500.0f, 39800.0f, false },
        { 13500.0f, 40000.0f, true },
    };

    for (const auto& c : cases)
    {
        qx::VoiceLowpass filter;
        filter.qInv = 1.0;
        filter.setCutoff (qx::VoiceLowpass::normalisedCutoff (c.cents, c.rate));
        EXPECT_EQ (filter.active, c.active) << c.cents << " cents at " << c.rate;
    }
}

TEST (VoiceLowpass, PassesLowFrequenciesAndCutsHighOnes)
{
    const auto peakAfterFilter = [] (double cutoff, double frequency, double qInv)
    {
        qx::VoiceLowpass filter;
        filter.qInv = qInv;
        filter.setCutoff (cutoff);
        double peak = 0;

        for (int i = 0; i < 20000; ++i)
        {
            const auto y = filter.process (std::sin (juce::MathConstants<double>::twoPi * frequency * i));

            // The first half is left out so that the filter's start-up does not count towards the
            // peak.
            if (i > 10000)
                peak = std::max (peak, std::abs (y));
        }

        return peak;
    };

    EXPECT_NEAR (peakAfterFilter (0.1, 0.005, 1.0), 1.0, 0.01);
    EXPECT_LT (peakAfterFilter (0.02, 0.4, 1.0), 0.01);
    // At the cutoff the gain is the resonance: 1 / qInv.
    EXPECT_NEAR (peakAfterFilter (0.05, 0.05, 1.0 / std::pow (10.0, 120 / 200.0)), std::pow (10.0, 0.6), 0.05);
}
