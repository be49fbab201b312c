#include "ui/DesktopScale.h"

#include <gtest/gtest.h>

#include <limits>

TEST (DesktopScale, FontResolutionRoundsToTheScaleAsTheFrameworkRoundsAScreens)
{
    const struct
    {
        double dpi;
        int scale;
    } cases[] = {
        { 96.0, 1 }, { 120.0, 1 }, { 143.0, 1 }, { 144.0, 2 }, { 192.0, 2 }, { 239.0, 2 },
        { 240.0, 3 }, { 288.0, 3 }, { 384.0, 4 },
        // Nothing set, nonsense, or a value no screen has: never a window too large to use.
        { 0.0, 1 }, { -192.0, 1 }, { std::numeric_limits<double>::quiet_NaN(), 1 },
        { std::numeric_limits<double>::infinity(), 1 }, { 100000.0, 4 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (qx::desktopScaleFromFontResolution (c.dpi), c.scale) << c.dpi << " dpi";
}
