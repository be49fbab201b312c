#pragma once

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace qx::test
{

/** A software image of the given size, filled with one colour (transparent by default). */
juce::Image makeCanvas (int width, int height, juce::Colour fill = juce::Colours::transparentBlack);

/** Passes when each channel of the pixel is within tolerance of the expected colour. */
::testing::AssertionResult pixelNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 2);

/** How many pixels of the image satisfy the predicate. */
int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& predicate);

/** How many pixels differ by more than tolerance in any channel between two images of one size. */
int countDifferentPixels (const juce::Image& a, const juce::Image& b, int tolerance = 8);

/** Writes the image as a PNG under the test output folder and returns the file. */
juce::File writeTestOutputPng (const juce::Image& image, const juce::String& fileName);

} // namespace qx::test
