/*
 * Lays the veil over a button and checks that it takes the clicks and tints what lies beneath,
 * then hides it and checks that the same button answers again.
 */
#include <gtest/gtest.h>

#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/Palette.h"
#include "ui/gates/SelectorsVeilComponent.h"

using namespace qx::test;

TEST (SelectorsVeilComponent, DimsThePanelBeneathAndKeepsItsClicks)
{
    UiWindow window (560, 540);
    juce::TextButton option ("Electric");
    int clicks = 0;
    option.onClick = [&] { ++clicks; };
    SelectorsVeilComponent veil;
    window.root().addAndMakeVisible (option);
    window.root().addAndMakeVisible (veil);
    option.setBounds (22, 100, 516, 60);
    veil.setBounds (option.getBounds().expanded (4));

    window.click (option);
    // Lands at (20, 98) in the window, on the 4 px rim where the veil extends past the button.
    window.click (window.pointIn (veil, { 2, 2 }));
    EXPECT_EQ (clicks, 0);

    // The veil's colour over the button's middle, a little transparent.
    const auto veiled = window.snapshot();
    // The veiled picture is taken first; hiding the veil then gives the bare colour from which the
    // expected blend is worked out.
    veil.setVisible (false);
    const auto bare = window.snapshot().getPixelAt (280, 110);
    EXPECT_FALSE (pixelNear (veiled, 280, 110, bare, 3));
    EXPECT_TRUE (pixelNear (veiled, 280, 110, bare.overlaidWith (Palette::veil), 3));

    window.click (option);
    EXPECT_EQ (clicks, 1);
}
