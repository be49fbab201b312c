/*
 * Turns a font resolution into a whole window scale between 1 and 4, so 480 dpi, five times 96,
 * still gives 4.
 */
#include "ui/DesktopScale.h"

#include <cmath>

namespace qx
{

int desktopScaleFromFontResolution (double dpi)
{
    if (! std::isfinite (dpi) || dpi <= 0.0)
        return 1;

    return juce::jlimit (1, 4, (int) std::round (dpi / 96.0));
}

} // namespace qx
