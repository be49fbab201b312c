#include "support/AudioAnalysis.h"

#include <vector>

namespace qx::test
{

namespace
{
std::pair<int, int> window (const juce::AudioBuffer<float>& audio, double sampleRate, double from, double to)
{
    const auto n = audio.getNumSamples();
    return { juce::jlimit (0, n, (int) (from * sampleRate)), juce::jlimit (0, n, (int) (to * sampleRate)) };
}
} // namespace

float peakIn (const juce::AudioBuffer<float>& audio, int channel, double sampleRate, double from, double to)
{
    const auto [start, end] = window (audio, sampleRate, from, to);
    return end > start ? audio.getMagnitude (channel, start, end - start) : 0.0f;
}

double onsetSeconds (const juce::AudioBuffer<float>& audio, int channel, double sampleRate, double from, double to)
{
    const auto [start, end] = window (audio, sampleRate, from, to);
    const auto peak = peakIn (audio, channel, sampleRate, from, to);

    if (peak < 1.0e-4f)
        return -1.0;

    const auto* x = audio.getReadPointer (channel);

    for (int i = start; i < end; ++i)
        if (std::abs (x[i]) >= 0.25f * peak)
            return i / sampleRate;

    return -1.0;
}

double pitchHz (const juce::AudioBuffer<float>& audio, int channel, double sampleRate, double from)
{
    constexpr int length = 4096;
    const auto start = (int) (from * sampleRate);
    const auto minLag = (int) (sampleRate / 2000.0);
    const auto maxLag = (int) (sampleRate / 50.0);

    if (start < 0 || start + length + maxLag + 1 > audio.getNumSamples())
        return 0.0;

    const auto* x = audio.getReadPointer (channel) + start;
    std::vector<double> r ((size_t) maxLag + 2, 0.0);
    double energy = 0.0;

    for (int i = 0; i < length; ++i)
        energy += (double) x[i] * x[i];

    if (energy <= 0.0)
        return 0.0;

    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double sum = 0.0;

        for (int i = 0; i < length; ++i)
            sum += (double) x[i] * x[i + lag];

        r[(size_t) lag] = sum / energy;
    }

    double best = 0.0;

    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::max (best, r[(size_t) lag]);

    // The first strong peak, so that a period twice as long does not win over the true one.
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const auto a = r[(size_t) lag - 1], b = r[(size_t) lag], c = r[(size_t) lag + 1];

        if (b >= 0.85 * best && b >= a && b >= c)
        {
            const auto denominator = a - 2.0 * b + c;
            const auto shift = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
            return sampleRate / (lag + shift);
        }
    }

    return 0.0;
}

} // namespace qx::test
