/*
 * Finds the splash's name and status text by looking for bright pixels in horizontal bands of the
 * picture, with the window's middle at y 270 as the border between the two.
 */
#include <gtest/gtest.h>

#include "support/UiHarness.h"
#include "ui/gates/LaunchSplashComponent.h"

using namespace qx::test;

TEST (LaunchSplashComponent, DrawsTheNameJustAboveTheMiddleAndTheStatusBelowIt)
{
    LaunchSplashComponent splash;
    splash.statusText = juce::String (juce::CharPointer_UTF8 ("Starting\xe2\x80\xa6"));
    UiWindow window (splash, 560, 540);

    const auto image = window.snapshot();
    // Counts a row once, at its first bright pixel between x 180 and 379. The end row is excluded,
    // so neighbouring bands share no row.
    const auto litRows = [&] (int y0, int y1)
    {
        int rows = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 180; x < 380; ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                {
                    ++rows;
                    break;
                }
        return rows;
    };

    EXPECT_EQ (litRows (0, 240), 0);
    EXPECT_GT (litRows (240, 270), 5);
    EXPECT_GT (litRows (270, 318), 5);
    EXPECT_EQ (litRows (318, 540), 0);
}
