/*
 * Checks how long the envelope stays in each segment, how key and velocity change that, what level
 * a release starts from, and the shape of the LFO's triangle. Most envelope checks build their
 * settings with parameters, hand them to setup, then step with advance and read the public segment
 * and level fields. A note-off is played by calling nextSegment with sustain, whatever segment is
 * running.
 */
#include <gtest/gtest.h>

#include "core/soundfont/VoiceEnvelope.h"
#include "core/soundfont/VoiceLfo.h"
#include "core/soundfont/SoundFontUnits.h"

namespace
{
// One sample is one millisecond here, so a time of 0.2 s must show up as 200 samples.
constexpr float rate = 1000.0f;

/** The segments an envelope passes through, each with the number of samples it lasted, when
    advanced one sample at a time and released after releaseAt samples. */
std::vector<std::pair<int, int>> segmentLengths (qx::VoiceEnvelope& env, int releaseAt, int total)
{
    // The list opens with the segment setup chose, at a count of 0, so stages that setup skips do
    // not appear.
    std::vector<std::pair<int, int>> result { { env.segment, 0 } };

    for (int i = 0; i < total; ++i)
    {
        // Releasing before the segment is compared makes sample releaseAt the first one counted as
        // release.
        if (i == releaseAt)
            env.nextSegment (qx::VoiceEnvelope::sustain, rate);

        if (env.segment != result.back().first)
            result.push_back ({ env.segment, 0 });

        // The sample is counted before advance moves on, so it belongs to the segment in force
        // when it began.
        ++result.back().second;
        env.advance (1, rate);
    }

    return result;
}

qx::SoundFontRegion::Envelope parameters (float delay, float attack, float hold, float decay, float sustain, float release)
{
    qx::SoundFontRegion::Envelope e;
    // The last two members start at 0; ScalesHoldAndDecayByKey sets keynumToHold afterwards.
    e = { delay, attack, hold, decay, sustain, release, 0.0f, 0.0f };
    return e;
}
} // namespace

TEST (VoiceEnvelope, RunsEachStageForItsTime)
{
    using S = qx::VoiceEnvelope;
    using Lengths = std::vector<std::pair<int, int>>;

    const struct
    {
        const char* what;
        qx::SoundFontRegion::Envelope parameters;
        bool isAmp;
        // Velocity shortens the modulation attack: 250 samples at velocity 127 become 250 * 18 /
        // 144 = 31.25, counted as 31, while velocity 1 keeps all 200.
        int key, velocity;
        // Lengths before the release add up to 1000 and the whole row to 2000. The volume decay is
        // exponential, falling about 80 dB over its full time, so from 1 to 0.5 (6 dB) takes about
        // 300 * 6 / 80 = 22 samples. The modulation decay is linear and needs half of 300, which
        // is 150.
        Lengths expected;
    } cases[] = {
        { "volume: decay ends where the level meets the sustain", parameters (0.1f, 0.2f, 0.05f, 0.3f, 0.5f, 0.4f), true, 60, 100,
          { { S::delay, 100 }, { S::attack, 200 }, { S::hold, 50 }, { S::decay, 22 }, { S::sustain, 628 }, { S::release, 400 }, { S::done, 600 } } },
        { "volume: sustain 0 runs the whole decay, then holds silence", parameters (0, 0, 0, 0.3f, 0.0f, 0.1f), true, 60, 100,
          { { S::decay, 300 }, { S::sustain, 700 }, { S::release, 100 }, { S::done, 900 } } },
        { "a release time of 0 lasts 0.01 s", parameters (0, 0, 0, 0, 1.0f, 0.0f), true, 60, 100,
          { { S::sustain, 1000 }, { S::release, 10 }, { S::done, 990 } } },
        { "modulation: decay falls linearly to the sustain", parameters (0, 0.2f, 0, 0.3f, 0.5f, 0.4f), false, 60, 1,
          { { S::attack, 200 }, { S::hold, 0 }, { S::decay, 150 }, { S::sustain, 650 }, { S::release, 400 }, { S::done, 600 } } },
        { "modulation attack at velocity 127 lasts 18/144 of its time", parameters (0, 0.25f, 0, 0, 1.0f, 0.1f), false, 60, 127,
          { { S::attack, 31 }, { S::sustain, 969 }, { S::release, 100 }, { S::done, 900 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        qx::VoiceEnvelope env;
        env.setup (c.parameters, c.key, c.velocity, c.isAmp, rate);
        auto lengths = segmentLengths (env, 1000, 2000);

        // A zero-length hold is skipped, so it never shows.
        auto expected = c.expected;
        expected.erase (std::remove_if (expected.begin(), expected.end(), [] (auto& s) { return s.second == 0; }), expected.end());
        EXPECT_EQ (lengths, expected);
    }
}

TEST (VoiceEnvelope, ScalesHoldAndDecayByKey)
{
    // With key scaling the hold is in timecents, not seconds: -1200 + (60 - 72) * 100 = -2400,
    // which is 2^-2 = 0.25 s or 250 samples.
    auto p = parameters (0, 0, -1200.0f, 0, 1.0f, 0.1f);
    p.keynumToHold = 100.0f;

    qx::VoiceEnvelope env;
    env.setup (p, 72, 100, true, rate);
    EXPECT_EQ (env.segment, qx::VoiceEnvelope::hold);
    EXPECT_EQ (env.samplesUntilNextSegment, 250);

    // A key far from 60 with a steep scaling asks for more samples than an int holds.
    p.keynumToHold = 1200.0f;
    // 5000 + 60 * 1200 = 77000 timecents is more than 2^64 seconds, so the count must stop at the
    // largest int.
    p.hold = 5000.0f;
    env.setup (p, 0, 100, true, 44100.0f);
    EXPECT_EQ (env.samplesUntilNextSegment, std::numeric_limits<int>::max());
}

TEST (VoiceEnvelope, ReleasesFromItsCurrentLevel)
{
    qx::VoiceEnvelope env;
    env.setup (parameters (0, 0.1f, 0, 0, 1.0f, 0.1f), 60, 100, true, rate);
    // Half of the 100-sample attack, which rises linearly, gives 0.5.
    env.advance (50, rate);
    EXPECT_NEAR (env.level, 0.5f, 1e-5f);

    env.nextSegment (qx::VoiceEnvelope::sustain, rate);
    EXPECT_EQ (env.segment, qx::VoiceEnvelope::release);
    EXPECT_NEAR (env.level, 0.5f, 1e-5f);
    // One sample short of the 100-sample release, so the level is read before the envelope is
    // done.
    env.advance (99, rate);
    // Dividing by 0.5 measures the fall from where the release began, not from full level.
    EXPECT_NEAR (qx::gainToDecibels (env.level / 0.5f), -80.1f, 1.0f);
}

TEST (VoiceLfo, IsATriangleStartingAtZeroRisingAfterItsDelay)
{
    qx::VoiceLfo lfo;
    lfo.setup (0.01f, 0, 1000.0f); // 8.176 Hz, after 10 samples
    EXPECT_EQ (lfo.samplesUntil, 10);

    std::vector<float> levels;
    for (int i = 0; i < 200; ++i)
    {
        lfo.advance (1);
        levels.push_back (lfo.level);
    }

    // Index 8 holds the level after nine steps, still inside the 10-sample delay.
    EXPECT_EQ (levels[8], 0.0f);
    EXPECT_GT (levels[12], 0.0f);
    const auto [lowest, highest] = std::minmax_element (levels.begin(), levels.end());
    // The level moves about 4 * 8.176 / 1000 = 0.033 a sample, so the sampled peak can miss 1 by a
    // little.
    EXPECT_NEAR (*highest, 1.0f, 0.04f);
    EXPECT_NEAR (*lowest, -1.0f, 0.04f);

    // A quarter period after the delay the triangle is at its peak.
    const auto quarter = (int) (1000.0f / 8.176f / 4.0f);
    // Index 9 is the last delay sample; quarter is 30.58 cut to 30, which gives about 0.98.
    EXPECT_NEAR (levels[(size_t) (9 + quarter)], 1.0f, 0.05f);
}
