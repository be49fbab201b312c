#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qx
{

/** Draws a picture made at the screen's resolution (one of its pixels to each device pixel) with
    its top left at a device-pixel position of the context's own coordinates, and only the part the
    clip lets through: JUCE sizes the work of an image draw by the image, not by the clip, so a
    thin repaint over a large picture would otherwise pay for all of it. Each run of columns the
    clip reaches is drawn by itself. */
void drawAtDevicePixels (juce::Graphics& g, const juce::Image& image, juce::Point<int> deviceOrigin, float scale);

} // namespace qx
