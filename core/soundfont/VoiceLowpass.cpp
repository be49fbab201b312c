/*
 * Turns a cutoff in cents into the coefficients that process uses; qInv must be set before setup.
 */
#include "core/soundfont/VoiceLowpass.h"
#include "core/soundfont/SoundFontUnits.h"

namespace qx
{

double VoiceLowpass::normalisedCutoff (float cutoffCents, float outputRate)
{
    return cutoffCents <= 13500.0f ? (double) centsToHertz (cutoffCents) / (double) outputRate : 1.0;
}

void VoiceLowpass::setCutoff (double g)
{
    // The tangent in setup grows without bound towards 0.5, half the output rate, so the filter is
    // switched off just below it.
    active = g < 0.499;

    if (active)
        setup (g);
}

void VoiceLowpass::setup (double g)
{
    const auto k = std::tan (juce::MathConstants<double>::pi * g);
    const auto kk = k * k;
    const auto norm = 1.0 / (1.0 + k * qInv + kk);
    a0 = kk * norm;
    a1 = 2.0 * a0;
    b1 = 2.0 * (kk - 1.0) * norm;
    b2 = (1.0 - k * qInv + kk) * norm;
}

} // namespace qx
