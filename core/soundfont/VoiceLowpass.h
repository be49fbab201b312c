#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** The resonant two-pole low-pass of one voice, run in double precision. */
struct VoiceLowpass
{
    double qInv = 0, a0 = 0, a1 = 0, b1 = 0, b2 = 0, z1 = 0, z2 = 0;
    bool active = false;

    /** The cutoff as a fraction of the output rate; 1 (no filtering) above 13500 cents. */
    static double normalisedCutoff (float cutoffCents, float outputRate);

    /** Sets active and, when active, the coefficients; the state carries on. */
    void setCutoff (double normalised);

    void setup (double normalised);

    double process (double x)
    {
        const auto y = x * a0 + z1;
        z1 = x * a1 + z2 - b1 * y;
        z2 = x * a0 - b2 * y;
        return y;
    }
};

} // namespace qx
